// A contractor keeps the article database of an external configuration tool
// up to date from its maker's price lists. From the data menu he upgrades it
// first from a references file on his disk (his own labour times and
// discounts of the old articles stay), then from the tool's upgrade page, an
// archive in two pieces whose list brings new prices. The same list offered
// again is applied only if he says so; a broken list leaves the database as
// it was.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/windows/config_upgrade.h"
#include "common/pricedb/windows/new_price_list_check.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/startup/program_state.h"
#include "estimating/startup/rorev.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/value.h"
#include "platform/zip/archive.h"
#include "tests/support/article_databases.h"
#include "tests/support/local_web_server.h"
#include "tests/support/page_text_writer.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

namespace kz {
namespace {

class PriceListUpgradeStory : public Story
{
protected:
    void describeTool()
    {
        const QString windows = qEnvironmentVariable("KZ_WINDOWS_DIR");
        QFile ini(windows + QStringLiteral("KZV-ACME.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[INSTALL]\nprogram=acme\n[MENUS]\nmenushortcut=Acme\n[EXCHANGE]\nshortname=ACME\n"
                                 "[UPGRADE]\nlocalfilereferences=REFERENCES.TXT\nlocalfilesuffix=txt\ndatabasename=AcmeTool\n"
                                 "RemoteHttpAddress=%1/upgrade.html\nallowlocalupgrade=YES\nallowremoteupgrade=yes\n"
                                 "[FIELDSREFERENCES]\nfieldsseparator=;\ndecimalseparator=.\nignorefirstline=YES\n"
                                 "label=2\nreference=1\nfamily=3\nmanufacturer=ACME\nunit=4\ncurrency=EUR\n"
                                 "kindofsupply=0\ntimeperunit=5\nkindoftime=0\npriceperunit=6\ndiscount=\n"
                                 "[FAMILY]\nusevalues=YES\nvalue001=EL:Electricite\n"
                                 "[FIELDSPRICES]\nfieldsseparator=;\ndecimalseparator=.\nreference=1\npriceperunit=2\n")
                      .arg(m_server.address())
                      .toUtf8());
    }
    QString toolDatabase() const { return PathTable.value(9) + QStringLiteral("AcmeTool.kzb"); }
    QList<QStringList> articles()
    {
        return databaseRows(toolDatabase(), QStringLiteral("SELECT Reference, Description, Familly, Supplier, HardPrice, "
                                                           "WorkTime, PriceOff, SupplyKind FROM Articles ORDER BY Reference"));
    }
    static QDate dateOf(const QString &path, const QString &reference)
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {false, true, {}});
        QDate date;
        database.readRows(QStringLiteral("SELECT BaseDate FROM Articles WHERE Reference = ?"), {db::Value(reference)},
                          [&date](const db::RowValues &row) { date = db::dateTimeFromSerial(row.value(0).toDouble()).date(); });
        return date;
    }
    // The source dialog: `act` clicks in it.
    void upgrade(std::function<void(UpgradeConfig &)> act)
    {
        bool shown = false;
        inNextModalWindow(
            [&](QWidget &window) {
                shown = true;
                auto &dialog = dynamic_cast<UpgradeConfig &>(window);
                EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.databaseText().isEmpty(); }, 15000));
                act(dialog);
            },
            "kz::UpgradeConfig");
        click("ID_ConfigUpgrade00");
        settle();
        EXPECT_TRUE(shown);
    }
    // `text` as the body of an HTML page.
    static QByteArray asPageBody(QByteArray text)
    {
        text.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
        return "<html><head><title>Tarif</title></head><body>" + text + "</body></html>";
    }
    static void writeText(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    LocalWebServer m_server;
};

TEST_F(PriceListUpgradeStory, AToolsDatabaseIsRebuiltFromDiskThenRepricedFromItsUpgradePage)
{
    describeTool();
    startProgram();
    PathTable[9] = dataFile(QStringLiteral("Internet/"));
    QDir().mkpath(PathTable.value(9));
    // The old database, with the contractor's own values for ab-12.
    makeArticleDatabase(PathTable.value(9), QStringLiteral("AcmeTool.kzb"),
                        {{"Câble ancien", "ab-12", "EL", "", "ACME", 9}, {"Article retiré", "ZZ-1", "EL", "", "ACME", 1}});
    setArticleField(toolDatabase(), QStringLiteral("Câble ancien"), QStringLiteral("WorkTime"), 2.5);
    setArticleField(toolDatabase(), QStringLiteral("Câble ancien"), QStringLiteral("PriceOff"), 10);
    setArticleField(toolDatabase(), QStringLiteral("Câble ancien"), QStringLiteral("SupplyKind"), 3);

    // 1. From the disk: a dated references file.
    const QString lists = dataFile(QStringLiteral("Listes/"));
    QDir().mkpath(lists);
    writeText(lists + QStringLiteral("REFERENCES[03152026].TXT"),
              "Ref;Label;Family;Unit;Time;Price;\r\nAB-12;Cable 3G2.5;EL;m;0.5;12.50;\r\nCD-7;Gaine;GA;m;0.1;1.20;\r\n");
    upgrade([&](UpgradeConfig &dialog) {
        EXPECT_EQ(dialog.databaseText(), "ACMETOOL.KZB");
        EXPECT_TRUE(dialog.localChoice().isEnabled());
        EXPECT_TRUE(dialog.internetChoice().isEnabled());
        snapshotOf(dialog, "upgrade_source");
        m_prompts->queueFile(lists + QStringLiteral("REFERENCES[03152026].TXT"));
        dialog.localChoice().click();
    });
    EXPECT_EQ(articles(), (QList<QStringList>{{"AB-12", "Cable 3G2.5", "Electricite", "ACME", "12.5", "2.5", "10", "3"},
                                              {"CD-7", "Gaine", "GA", "ACME", "1.2", "0.1", "0", "0"}}));
    EXPECT_EQ(dateOf(toolDatabase(), QStringLiteral("CD-7")), QDate(2026, 3, 15));
    // The old database stays beside as its backup; the date applied is kept.
    EXPECT_TRUE(QFile::exists(PathTable.value(9) + QStringLiteral("AcmeTool..bak")));
    EXPECT_EQ(readLastUpgradeDay(PathTable.value(9) + QStringLiteral("KZV-ACME.LUD")), dayNumber(QDate(2026, 3, 15)));

    // 2. From the upgrade page: the marker link, then two pieces of one archive,
    // the first over 250,000 bytes.
    const QString work = dataFile(QStringLiteral("maker/"));
    QDir().mkpath(work);
    writeText(work + QStringLiteral("PRICES(EUR0100)[04012026].TXT"), "AB-12;1500;\r\nXX-9;99;\r\n");
    QByteArray noise(400000, Qt::Uninitialized);
    for (char &c : noise)
        c = char(QRandomGenerator::global()->generate() & 0xff);
    writeText(work + QStringLiteral("notes.bin"), noise);
    const QString archive = work + QStringLiteral("list.zip");
    ASSERT_EQ(zip::addFile(archive, work + QStringLiteral("PRICES(EUR0100)[04012026].TXT")), zip::WriteResult::Ok);
    ASSERT_EQ(zip::addFile(archive, work + QStringLiteral("notes.bin")), zip::WriteResult::Ok);
    QFile whole(archive);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    ASSERT_GT(bytes.size(), 300000);
    // The pieces come as the maker's transport text: the first plain, the
    // second as the body of a page.
    m_server.serve(QStringLiteral("/upgrade.html"),
                   "<html><body><a href='news.html'>News</a><a href='kzpricelist04012026.html'>List of April</a>"
                   "<a href='kzdata01.txt'>1</a><a href='pieces/second.htm'>2</a></body></html>");
    m_server.serve(QStringLiteral("/kzdata01.txt"), writePageText(bytes.left(300000)));
    m_server.serve(QStringLiteral("/pieces/second.htm"), asPageBody(writePageText(bytes.mid(300000))));
    upgrade([&](UpgradeConfig &dialog) {
        dialog.internetChoice().click();
        EXPECT_TRUE(QTest::qWaitFor([&dialog] { return dialog.isHidden(); }, 20000));
    });
    EXPECT_FALSE(m_server.requests().contains(QStringLiteral("/news.html")));
    EXPECT_FALSE(m_server.requests().contains(QStringLiteral("/kzpricelist04012026.html")));
    const QList<QStringList> repriced = articles();
    ASSERT_EQ(repriced.size(), 2);
    EXPECT_EQ(repriced[0], (QStringList{"AB-12", "Cable 3G2.5", "Electricite", "ACME", "15", "2.5", "10", "3"}));
    EXPECT_EQ(dateOf(toolDatabase(), QStringLiteral("AB-12")), QDate(2026, 4, 1));
    EXPECT_EQ(dateOf(toolDatabase(), QStringLiteral("CD-7")), QDate(2026, 3, 15));
    EXPECT_EQ(readLastUpgradeDay(PathTable.value(9) + QStringLiteral("KZV-ACME.LUD")), dayNumber(QDate(2026, 4, 1)));

    // 3. The same list again: not newer, so asked; No keeps the dialog open.
    m_prompts->clear();
    upgrade([&](UpgradeConfig &dialog) {
        m_prompts->queueAnswer(MessageAnswer::No);
        dialog.internetChoice().click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_prompts->messageTexts().isEmpty(); }, 20000));
        EXPECT_TRUE(QTest::qWaitFor([&dialog] { return dialog.internetChoice().isEnabled(); }, 15000));
        EXPECT_FALSE(dialog.isHidden());
        dialog.reject();
    });
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().first().startsWith(msg(3972)));
    EXPECT_TRUE(m_prompts->messageTexts().first().contains(QStringLiteral("01/04/2026 - 01/04/2026")));

    // 4. A broken references file stops the run: the database stays as it was.
    writeText(lists + QStringLiteral("REFERENCES[05012026].TXT"), "Ref;Label;\r\nEF-1;Short;\r\n");
    m_prompts->clear();
    upgrade([&](UpgradeConfig &dialog) {
        m_prompts->queueFile(lists + QStringLiteral("REFERENCES[05012026].TXT"));
        dialog.localChoice().click();
    });
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().first().startsWith(msg(3749)));
    EXPECT_EQ(articles(), repriced);
    EXPECT_EQ(readLastUpgradeDay(PathTable.value(9) + QStringLiteral("KZV-ACME.LUD")), dayNumber(QDate(2026, 4, 1)));
    EXPECT_GE(ConfigurationGlobalCountCheck, 10);
    quitProgram();
}

// The contractor keeps his references files in one folder under dated names
// and the configured name. Choosing the file of the configured name takes
// the newest dated list of the folder; that list offered again is applied
// only when he says so.
TEST_F(PriceListUpgradeStory, TheReferencesFileChosenByItsNameTakesTheNewestDatedListOfItsFolder)
{
    describeTool();
    ROREV &program = startProgram();
    // The data menu's entry shows the picture of the data access tool.
    const bar::CommandBar &bar = program.commandBar().bar();
    EXPECT_FALSE(bar.tool(QStringLiteral("ID_ConfigUpgrade00"))->picture().isEmpty());
    EXPECT_EQ(bar.tool(QStringLiteral("ID_ConfigUpgrade00"))->picture(), bar.tool(QStringLiteral("ID_AccessData"))->picture());
    // A new user's folder 9, not made yet.
    PathTable[9] = defaultDatabaseFolder(9);
    ASSERT_FALSE(QDir(PathTable.value(9)).exists());
    const QString lists = dataFile(QStringLiteral("Listes/"));
    QDir().mkpath(lists);
    const QByteArray header = "Ref;Label;Family;Unit;Time;Price;\r\n";
    writeText(lists + QStringLiteral("REFERENCES.TXT"), header + "AB-12;Sans date;EL;m;0.5;1;\r\n");
    writeText(lists + QStringLiteral("REFERENCES[02012026].TXT"), header + "AB-12;Fevrier;EL;m;0.5;2;\r\n");
    writeText(lists + QStringLiteral("REFERENCES[03152026].TXT"), header + "AB-12;Mars;EL;m;0.5;3;\r\nCD-7;Gaine;GA;m;0.1;1.2;\r\n");
    writeText(lists + QStringLiteral("REFERENCES[13402026].TXT"), header + "AB-12;Pas une date;EL;m;0.5;4;\r\n");
    writeText(lists + QStringLiteral("notes[12312026].doc"), "not a list");
    const auto chooseReferences = [&](UpgradeConfig &dialog) {
        m_prompts->queueFile(lists + QStringLiteral("REFERENCES.TXT"));
        dialog.localChoice().click();
    };

    upgrade(chooseReferences);
    const QList<QStringList> march{{"AB-12", "Mars", "Electricite", "ACME", "3", "0.5", "0", "0"},
                                   {"CD-7", "Gaine", "GA", "ACME", "1.2", "0.1", "0", "0"}};
    EXPECT_EQ(articles(), march) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(readLastUpgradeDay(PathTable.value(9) + QStringLiteral("KZV-ACME.LUD")), dayNumber(QDate(2026, 3, 15)));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty());

    // The same choice again: the newest list is the one applied; No keeps the database.
    setArticleField(toolDatabase(), QStringLiteral("Mars"), QStringLiteral("WorkTime"), 4.0);
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::No);
    upgrade(chooseReferences);
    ASSERT_EQ(m_prompts->calls().size(), 2); // the file, then the question
    const MessageRequest asked = m_prompts->calls().last().message;
    EXPECT_EQ(asked.text, msg(540) + QStringLiteral("\n\n15/03/2026 - 15/03/2026\n\n") + msg(544));
    EXPECT_EQ(asked.title, msg(583));
    EXPECT_EQ(asked.defaultButton, 2);
    EXPECT_EQ(articles().first().at(5), "4");
    EXPECT_FALSE(QFile::exists(PathTable.value(9) + QStringLiteral("AcmeTool..bak")));

    // Yes applies it again, the contractor's labour time kept.
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    upgrade(chooseReferences);
    EXPECT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_EQ(articles().first(), (QStringList{"AB-12", "Mars", "Electricite", "ACME", "3", "4", "0", "0"}));
    EXPECT_TRUE(QFile::exists(PathTable.value(9) + QStringLiteral("AcmeTool..bak")));

    // A dated file chosen by its own name is taken as it is (older: asked first).
    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    upgrade([&](UpgradeConfig &dialog) {
        m_prompts->queueFile(lists + QStringLiteral("REFERENCES[02012026].TXT"));
        dialog.localChoice().click();
    });
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().first().contains(QStringLiteral("01/02/2026 - 15/03/2026")));
    EXPECT_EQ(articles().first().at(1), "Fevrier");
    EXPECT_EQ(readLastUpgradeDay(PathTable.value(9) + QStringLiteral("KZV-ACME.LUD")), dayNumber(QDate(2026, 2, 1)));
    quitProgram();
}

// The upgrade page names a piece the server does not have: it is asked for
// twice and the run stops, saying so. Then a piece that never comes: after
// six minutes the run asks whether to go on waiting, and No stops it. The
// tool's database stays as it was both times.
TEST_F(PriceListUpgradeStory, APieceThatCannotBeHadOrTakesTooLongStopsTheRun)
{
    describeTool();
    startProgram();
    PathTable[9] = dataFile(QStringLiteral("Internet/"));
    QDir().mkpath(PathTable.value(9));
    makeArticleDatabase(PathTable.value(9), QStringLiteral("AcmeTool.kzb"), {{"Câble", "AB-12", "EL", "", "ACME", 9}});
    const QList<QStringList> before = articles();

    m_server.serve(QStringLiteral("/upgrade.html"),
                   "<html><body><a href='kzpricelist05012026.html'>Mai</a><a href='missing.txt'>1</a></body></html>");
    upgrade([&](UpgradeConfig &dialog) { dialog.internetChoice().click(); });
    EXPECT_EQ(m_server.requests().count(QStringLiteral("/missing.txt")), 2);
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().first().startsWith(msg(6689) + QStringLiteral(" ") + m_server.address()
                                                             + QStringLiteral("/missing.txt")))
        << m_prompts->messageTexts().first().toStdString();
    EXPECT_EQ(m_prompts->calls().first().message.title, msg(2439));
    EXPECT_EQ(articles(), before);
    EXPECT_EQ(ConfigurationGlobalCountCheck, 10);

    m_prompts->clear();
    ConfigurationGlobalCountCheck = 0;
    m_server.serve(QStringLiteral("/upgrade.html"),
                   "<html><body><a href='kzpricelist05012026.html'>Mai</a><a href='slow.txt'>1</a></body></html>");
    m_server.hang(QStringLiteral("/slow.txt"));
    bool waited = false;
    inNextModalWindow(
        [&](QWidget &window) {
            auto &run = dynamic_cast<ConfigUpgrade &>(window);
            waited = QTest::qWaitFor(
                [&] { return run.loading() && m_server.requests().contains(QStringLiteral("/slow.txt")); }, 20000);
            snapshotOf(run, "upgrade_waiting");
            m_prompts->queueAnswer(MessageAnswer::No);
            // Six minutes of the watchdog.
            for (int minute = 0; minute < 6; ++minute)
                run.watchdog();
        },
        "kz::ConfigUpgrade");
    upgrade([&](UpgradeConfig &dialog) { dialog.internetChoice().click(); });
    EXPECT_TRUE(waited);
    ASSERT_EQ(m_prompts->messageTexts().size(), 2) << m_prompts->messageTexts().join('|').toStdString();
    const MessageRequest question = m_prompts->calls().first().message;
    EXPECT_EQ(question.text, msg(1366) + QStringLiteral("\n\n") + msg(6676) + QStringLiteral("\n\n") + msg(6816));
    EXPECT_EQ(question.title, msg(6267));
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_EQ(question.defaultButton, 2);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(6160));
    EXPECT_EQ(articles(), before);
    EXPECT_FALSE(QFile::exists(PathTable.value(9) + QStringLiteral("KZV-ACME.LUD")));
    EXPECT_EQ(ConfigurationGlobalCountCheck, 10);
    quitProgram();
}

// The rebuilt or repriced database cannot take the tool's database's name
// (the disk refuses the rename): the run says so and the old database is
// there as it was, under its name, with nothing of the run left beside it.
// Once the disk takes the rename again, the same list applies.
TEST_F(PriceListUpgradeStory, ADatabaseThatCannotBePutInPlaceLeavesTheOldOneWhole)
{
    describeTool();
    startProgram();
    PathTable[9] = dataFile(QStringLiteral("Internet/"));
    QDir().mkpath(PathTable.value(9));
    makeArticleDatabase(PathTable.value(9), QStringLiteral("AcmeTool.kzb"), {{"Câble", "AB-12", "EL", "", "ACME", 9}});
    setArticleField(toolDatabase(), QStringLiteral("Câble"), QStringLiteral("WorkTime"), 2.5);
    const QList<QStringList> before = articles();
    const QString references = dataFile(QStringLiteral("References/"));
    const QString prices = dataFile(QStringLiteral("Tarifs/"));
    QDir().mkpath(references);
    QDir().mkpath(prices);
    writeText(references + QStringLiteral("REFERENCES[03152026].TXT"),
              "Ref;Label;Family;Unit;Time;Price;\r\nAB-12;Cable 3G2.5;EL;m;0.5;12.50;\r\nCD-7;Gaine;GA;m;0.1;1.20;\r\n");
    writeText(prices + QStringLiteral("PRICES(EUR0100)[04012026].TXT"), "AB-12;1500;\r\n");
    const struct
    {
        const char *story;
        QString list;
    } runs[] = {
        {"rebuilt from a references file, the old values carried over", references + "REFERENCES[03152026].TXT"},
        {"repriced from a prices file", prices + "PRICES(EUR0100)[04012026].TXT"},
    };
    int renames = 0;
    setConfigDatabaseRenameForTests([&renames](const QString &, const QString &target) {
        ++renames;
        throw db::Error(db::engine::kCannotOpenForWriting, QStringLiteral("Cannot rename to '%1'").arg(target));
    });
    for (const auto &run : runs) {
        SCOPED_TRACE(run.story);
        m_prompts->clear();
        const int renamesBefore = renames;
        upgrade([&](UpgradeConfig &dialog) {
            m_prompts->queueFile(run.list);
            dialog.localChoice().click();
        });
        EXPECT_EQ(renames, renamesBefore + 1) << "the run reached the rename";
        ASSERT_EQ(m_prompts->messageTexts().size(), 1) << m_prompts->messageTexts().join('|').toStdString();
        EXPECT_TRUE(m_prompts->messageTexts().first().startsWith(msg(3397)));
        EXPECT_EQ(articles(), before) << "the old database, whole, under its name";
        EXPECT_FALSE(QFile::exists(toolDatabase() + QStringLiteral(".new")));
        EXPECT_FALSE(QFile::exists(PathTable.value(9) + QStringLiteral("KZV-ACME.LUD")));
        EXPECT_EQ(ConfigurationGlobalCountCheck, 10);
    }
    setConfigDatabaseRenameForTests({});
    m_prompts->clear();
    upgrade([&](UpgradeConfig &dialog) {
        m_prompts->queueFile(runs[0].list);
        dialog.localChoice().click();
    });
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(articles(), (QList<QStringList>{{"AB-12", "Cable 3G2.5", "Electricite", "ACME", "12.5", "2.5", "0", "3"},
                                              {"CD-7", "Gaine", "GA", "ACME", "1.2", "0.1", "0", "0"}}));
    EXPECT_TRUE(QFile::exists(PathTable.value(9) + QStringLiteral("AcmeTool..bak")));
    quitProgram();
}

// The new price-list notice. The check is armed when a configuration tool's
// result is taken into an estimate; here the test arms it as that take-back
// does, then plays the timer's ticks (each re-arming is looked at, then the
// timer is stopped so that only the test moves the check on).
class NewPriceListNoticeStory : public PriceListUpgradeStory
{
protected:
    // One tick; whether the check will tick again.
    bool tick()
    {
        NewPriceListCheck &check = newPriceListCheck();
        check.HalvornTimer_Timer();
        const bool again = check.HalvornTimer().isActive();
        check.HalvornTimer().stop();
        return again;
    }
    // Arms the check and loads the page: the first tick asks for it, the
    // next ones wait for it.
    void armAndLoad()
    {
        NewPriceListCheck &check = newPriceListCheck();
        check.arm(QStringLiteral("KZV-ACME.INI"));
        EXPECT_TRUE(check.HalvornTimer().isActive());
        EXPECT_EQ(check.HalvornTimer().interval(), 50000);
        ASSERT_TRUE(tick());
        EXPECT_EQ(check.HalvornTimer().interval(), 5000);
        EXPECT_EQ(ConfigurationGlobalCountCheck, 1);
        ASSERT_TRUE(QTest::qWaitFor([&check] { return !check.pageLoading(); }, 20000));
    }
    void servePage(const char *listDate)
    {
        m_server.serve(QStringLiteral("/upgrade.html"),
                       QByteArray("<html><body><a href='kzpricelist") + listDate
                           + ".html'>Tarif</a><a href='kzdata01.txt'>1</a></body></html>");
    }
};

TEST_F(NewPriceListNoticeStory, ANewerListOnTheToolsPageIsOfferedAndAClickUpgradesTheDatabase)
{
    describeTool();
    ROREV &program = startProgram();
    PathTable[9] = dataFile(QStringLiteral("Internet/"));
    QDir().mkpath(PathTable.value(9));
    makeArticleDatabase(PathTable.value(9), QStringLiteral("AcmeTool.kzb"), {{"Câble", "AB-12", "EL", "", "ACME", 9}});
    writeText(PathTable.value(9) + QStringLiteral("KZV-ACME.LUD"),
              " " + QByteArray::number(qint64(dayNumber(QDate(2026, 4, 1)))) + "\r\n");
    // The page offers a list a month later than the one applied last.
    const QString work = dataFile(QStringLiteral("maker/"));
    QDir().mkpath(work);
    writeText(work + QStringLiteral("PRICES(EUR0100)[05012026].TXT"), "AB-12;1500;\r\n");
    const QString archive = work + QStringLiteral("list.zip");
    ASSERT_EQ(zip::addFile(archive, work + QStringLiteral("PRICES(EUR0100)[05012026].TXT")), zip::WriteResult::Ok);
    QFile zipped(archive);
    ASSERT_TRUE(zipped.open(QIODevice::ReadOnly));
    m_server.serve(QStringLiteral("/kzdata01.txt"), writePageText(zipped.readAll()));
    servePage("05012026");
    NewPriceListCheck &check = newPriceListCheck();

    // Without communication nothing is loaded.
    NoCommunication = true;
    check.arm(QStringLiteral("KZV-ACME.INI"));
    EXPECT_FALSE(tick());
    EXPECT_TRUE(m_server.requests().isEmpty());
    NoCommunication = false;

    // A long operation holds the windows: the notice waits for them.
    armAndLoad();
    SetWindowsEnabled(0);
    EXPECT_TRUE(tick());
    EXPECT_EQ(check.notice(), nullptr);
    SetWindowsEnabled(-1);
    EXPECT_FALSE(tick());
    NewConfig *notice = check.notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->label1().text(), msg(1688) + QStringLiteral(" AcmeTool ") + msg(1689));
    EXPECT_EQ(notice->label2().text(), msg(1561));
    EXPECT_EQ(notice->configFileName(), "KZV-ACME.INI");
    EXPECT_TRUE(notice->timer1().isActive());
    EXPECT_EQ(notice->timer1().interval(), 8000);
    // In the main window's lower right corner.
    const QRect corner = program.frameGeometry();
    EXPECT_LT(notice->frameGeometry().right(), corner.right());
    EXPECT_GT(notice->frameGeometry().left(), corner.center().x());
    EXPECT_GT(notice->frameGeometry().top(), corner.center().y());
    notice->timer1().stop();
    snapshotOf(*notice, "new_list_notice");
    EXPECT_EQ(m_server.requests(), QStringList{"/upgrade.html"});

    // A click while a long operation runs does nothing; afterwards it upgrades.
    SetWindowsEnabled(0);
    QTest::mouseClick(&notice->label2(), Qt::LeftButton);
    EXPECT_EQ(articles().first().at(4), "9");
    SetWindowsEnabled(-1);
    QTest::mouseClick(&notice->label2(), Qt::LeftButton);
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(articles().first().at(4), "15");
    EXPECT_EQ(readLastUpgradeDay(PathTable.value(9) + QStringLiteral("KZV-ACME.LUD")), dayNumber(QDate(2026, 5, 1)));
    EXPECT_TRUE(m_server.requests().contains(QStringLiteral("/kzdata01.txt")));
    // The notice stays until its eight seconds are over.
    EXPECT_TRUE(notice->isVisible());
    notice->Timer1_Timer();
    EXPECT_FALSE(notice->isVisible());

    // The list just applied, or an earlier one: no notice.
    for (const char *listDate : {"05012026", "03012026"}) {
        servePage(listDate);
        armAndLoad();
        EXPECT_FALSE(tick());
        EXPECT_FALSE(check.notice() && check.notice()->isVisible()) << listDate;
    }

    // A page without the list's link is looked at ten times, then left.
    m_server.serve(QStringLiteral("/upgrade.html"), "<html><body><a href='news.html'>News</a></body></html>");
    armAndLoad();
    int looks = 0;
    while (looks < 20 && tick())
        ++looks;
    EXPECT_EQ(looks, 9);
    EXPECT_FALSE(check.notice() && check.notice()->isVisible());

    // The tool's database gone from its folder: any list is offered; a failed
    // upgrade run then ends the checks until they are armed again.
    servePage("01012020");
    QFile::remove(toolDatabase());
    armAndLoad();
    EXPECT_FALSE(tick());
    ASSERT_TRUE(check.notice() && check.notice()->isVisible());
    check.notice()->timer1().stop();
    QTest::mouseClick(&check.notice()->picture2(), Qt::LeftButton);
    EXPECT_FALSE(check.notice()->isVisible());
    check.arm(QStringLiteral("KZV-ACME.INI"));
    ConfigurationGlobalCountCheck = 10; // as a failed run leaves it
    EXPECT_FALSE(tick());
    quitProgram();
}

} // namespace
} // namespace kz
