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
#include "estimating/dbadmin/config_upgrade.h"
#include "platform/db/database.h"
#include "platform/db/value.h"
#include "platform/zip/archive.h"
#include "tests/support/article_databases.h"
#include "tests/support/local_web_server.h"
#include "tests/support/page_text_writer.h"

#include <QDir>
#include <QFile>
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
                QTest::qWaitFor([&dialog] { return !dialog.databaseText().isEmpty(); }, 2000);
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
        QTest::qWaitFor([&dialog] { return dialog.isHidden(); }, 20000);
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
        QTest::qWaitFor([&] { return !m_prompts->messageTexts().isEmpty(); }, 20000);
        QTest::qWaitFor([&dialog] { return dialog.internetChoice().isEnabled(); }, 2000);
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

} // namespace
} // namespace kz
