// A contractor uses a configuration tool of another maker (a test tool built
// with the tests, described by "KZV-Test.INI") from the minute of
// "Charpente" in his estimate "Ecole". The tool builds a small assembly and
// hands back its articles; they come in as a locked block of minute lines
// priced from the tool's database, the tool's own files kept with the
// block's head line. The report generator is not installed: the hand-off is
// written and he is told. Saved, closed and reopened, the block and the
// files are there.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/companion_wait.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimatewindow/report_hand_off.h"
#include "estimating/startup/rorev.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/zip/memory_archive.h"
#include "tests/support/article_databases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

namespace kz {
namespace {

// A file or folder of the tests' temporary root beside the suite's folders, none of them.
inline QString outsideFolders(const TestFolders &folders, const char *child)
{
    return QDir::cleanPath(folders.data() + QStringLiteral("../") + QLatin1String(child))
           + (QByteArray(child).endsWith('/') ? QStringLiteral("/") : QString());
}


class ConfigurationToolStory : public Story
{
protected:
    QString exchange() const { return outsideFolders(m_folders, "echange/"); }

    // The tool installed: its program, its description, the copy of its
    // article database it installs on first use.
    void installTool(const QString &rights = QStringLiteral("allowchangeall=NO"), const QString &exchangeKeys = QString())
    {
        const QString program = m_folders.program() + QStringLiteral("kzv-test-tool");
        QFile::remove(program);
        ASSERT_TRUE(QFile::copy(QStringLiteral(KZ_COMPANION_STUB), program));
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        const QString source = outsideFolders(m_folders, "livraison/");
        QDir().mkpath(source);
        if (!QFileInfo::exists(source + QStringLiteral("test.kzb")))
            makeArticleDatabase(source, QStringLiteral("test.kzb"),
                                {{"Disjoncteur 16 A", "DJ-16", "EL", "", "Test", 12.5, "u"},
                                 {"Coffret 13 modules", "CF-13", "EL", "", "Test", 40, "u"},
                                 {"Câble 3G2,5", "CA-25", "EL", "", "Test", 1.2, "m"},
                                 {"Interrupteur différentiel", "ID-40", "EL", "", "Test", 55, "u"}});
        QFile ini(qEnvironmentVariable("KZ_WINDOWS_DIR") + QStringLiteral("KZV-Test.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[INSTALL]\nprogram=%1\n[MENUS]\nmenuhandler=Outils Test\nmenushortcut=Tableau électrique\n"
                                 "[UPGRADE]\ndatabasename=KZV-TEST\n[INIDATABASE]\npathandfile=%2\n"
                                 "[EXCHANGE]\nshortname=Test\nexchangedir=%3\nexchangefile=resultat.txt\n"
                                 "usebinaryfile=YES\nbinaryfile1=tableau.bin\nbinaryfile2=schema.bin\n"
                                 "commandlinefromdetail=--projet \"Ecole primaire\" %4\nheadername= - Tableau\n%6\n"
                                 "[RIGHTS]\n%5\n")
                      .arg(program, source + QStringLiteral("test.kzb"), exchange(), dataFile(QStringLiteral("arguments.txt")),
                           rights, exchangeKeys)
                      .toUtf8());
    }

    // The tool installed, the program started, the minute of "Charpente" in
    // "Ecole" open: one line, a beam.
    void openCharpente()
    {
        ASSERT_NO_FATAL_FAILURE(installTool());
        startProgram();
        QDir().mkpath(PathTable.value(9));
        const QString path = estimateFile(QStringLiteral("Ecole.DEV"), {{"0100000000000000", 0, "Ecole"},
                                                                        {"0101000000000000", 1, "Charpente"},
                                                                        {"0102000000000000", 2, "Couverture"}});
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0}, {"0101000000000000", 1, "Poutre", "PO-1", 2, 50}});
        ASSERT_NO_FATAL_FAILURE(openMinuteOf(path, QStringLiteral("Charpente")));
    }

    void script(int run, const QString &orders)
    {
        QFile file(dataFile(QStringLiteral("companion-stub-%1.txt").arg(run)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(orders.toUtf8());
    }

    bool waitEnded()
    {
        return !CompanionWait::of(window()).waiting() && !waitPanelOf(window())->isVisible() && WindowsDisabled == 0;
    }

    // The lines of the minute of `task`: number, description, reference,
    // unit price, the block mark (FreeField character 4).
    QList<QStringList> minuteLines(const QString &task)
    {
        QList<QStringList> lines;
        estimate().WPRObject().readRows(
            QStringLiteral("SELECT LineNumber, Description, Reference, PricePerUnit, FreeField FROM Minute "
                           "WHERE TaskIndex = ? AND LineNumber > 0 ORDER BY LineNumber"),
            {task}, [&](const db::RowValues &row) {
                const QString freeField = row.value(4).toString();
                lines << QStringList{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                                     QString::number(row.value(3).toDouble()),
                                     freeField.size() >= 4 ? QString(freeField.at(3)) : QString()};
            });
        return lines;
    }

    QList<zip::MemoryEntry> storedFiles(const QString &task, int line)
    {
        QByteArray bytes;
        estimate().WPRObject().readRows(QStringLiteral("SELECT DataTextString FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
                                        {task, line}, [&](const db::RowValues &row) { bytes = row.value(0).toByteArray(); });
        return zip::unzipInMemory(bytes).value_or(QList<zip::MemoryEntry>());
    }

    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(ConfigurationToolStory, ABlockFromTheToolIsTakenBackOpenedAgainReplacedAndKept)
{
    ASSERT_NO_FATAL_FAILURE(openCharpente());
    const QString charpente = QStringLiteral("0101000000000000");

    // The tool is offered in the Tools menu, under its maker.
    const bar::CommandBar &bar = program().commandBar().bar();
    ASSERT_NE(bar.tool(QStringLiteral("ID_ConfigMenu00")), nullptr);
    EXPECT_EQ(bar.tool(QStringLiteral("ID_ConfigMenu00"))->caption(), QStringLiteral("Tableau électrique"));
    EXPECT_TRUE(bar.tool(QStringLiteral("ID_ConfigBranch00"))->menuEntries().contains(QStringLiteral("ID_ConfigMenu00")));
    EXPECT_TRUE(bar.tool(QStringLiteral("ID_Outils"))->menuEntries().contains(QStringLiteral("ID_ConfigBranch00")));

    // The tool writes three articles and two files of its own, then ends.
    script(1, QStringLiteral("args %1\nwaitfor go-1\nwrite %2resultat.txt Tableau\\n2\\tDJ-16\\tDisjoncteur\\n1\\tCF-13\\tCoffret\\n"
                             "12,5\\tCA-25\\tCâble\\n\nwrite %2tableau.bin premier tableau\nwrite %2schema.bin premier schéma\n")
                  .arg(dataFile(QStringLiteral("arguments.txt")), exchange()));
    clickCell(minuteRowShowing(QStringLiteral("Poutre")), 5);
    int shown = int(m_prompts->messageTexts().size());
    click("ID_ConfigMenu00");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(dataFile(QStringLiteral("arguments.txt"))); }));
    // While the tool works: the waiting panel, nothing else in reach.
    EXPECT_TRUE(waitPanelOf(window())->isVisible());
    EXPECT_EQ(WindowsDisabled, -1);
    // Its arguments reach it whole, blanks included, without a shell.
    EXPECT_EQ(QString::fromUtf8(readAll(dataFile(QStringLiteral("arguments.txt")))),
              QStringLiteral("--projet\nEcole primaire\n") + dataFile(QStringLiteral("arguments.txt")) + u'\n');
    QFile(dataFile(QStringLiteral("go-1"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitUntil([&] { return waitEnded(); }, 30000));
    EXPECT_EQ(int(m_prompts->messageTexts().size()), shown) << m_prompts->messageTexts().join('|').toStdString();

    // A locked block: its head line, then the three articles priced from the tool's database.
    QList<QStringList> lines = minuteLines(charpente);
    ASSERT_EQ(lines.size(), 5) << lines.size();
    EXPECT_TRUE(lines.at(0).at(1).contains(QStringLiteral("Tableau"))) << lines.at(0).at(1).toStdString();
    EXPECT_EQ(lines.at(0).at(4), QStringLiteral("T"));
    EXPECT_EQ(lines.at(1).mid(2), (QStringList{QStringLiteral("DJ-16"), QStringLiteral("12.5"), QStringLiteral("S")}));
    EXPECT_EQ(lines.at(2).mid(2), (QStringList{QStringLiteral("CF-13"), QStringLiteral("40"), QStringLiteral("S")}));
    EXPECT_EQ(lines.at(3).mid(2), (QStringList{QStringLiteral("CA-25"), QStringLiteral("1.2"), QStringLiteral("S")}));
    EXPECT_EQ(lines.at(4).at(1), QStringLiteral("Poutre"));
    const int head = lines.at(0).at(0).toInt();
    QList<zip::MemoryEntry> files = storedFiles(charpente, head);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(0).data, QByteArray("premier tableau"));
    // The exchange folder is left empty.
    EXPECT_TRUE(QDir(exchange()).entryList(QDir::Files).isEmpty());
    snapshot("block-taken-back");

    // The block's lines belong to the tool: they cannot become articles of a database.
    clickCell(minuteRowShowing(QStringLiteral("Disjoncteur 16 A")), 5);
    clickCell(minuteRowShowing(QStringLiteral("Câble 3G2,5")), 5, true);
    shown = int(m_prompts->messageTexts().size());
    click("ID_Enregistrerarticle(s)senbase");
    ASSERT_EQ(int(m_prompts->messageTexts().size()), shown + 1);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(3313));
    EXPECT_EQ(minuteLines(charpente), lines);

    // "Trouver l'article" on a line of the block opens it in its tool again:
    // the tool finds its two files back, and its four lines replace the block.
    script(2, QStringLiteral("copy %1tableau.bin %2\ncopy %1schema.bin %3\nwaitfor go-2\n"
                             "write %1resultat.txt Tableau\\n2\\tDJ-16\\tDisjoncteur\\n1\\tCF-13\\tCoffret\\n"
                             "20\\tCA-25\\tCâble\\n1\\tID-40\\tDifférentiel\\n\n"
                             "write %1tableau.bin second tableau\nwrite %1schema.bin second schéma\n")
                  .arg(exchange(), dataFile(QStringLiteral("rendu-tableau.bin")), dataFile(QStringLiteral("rendu-schema.bin"))));
    clickCell(minuteRowShowing(QStringLiteral("Coffret 13 modules")), 5);
    ASSERT_NE(PathIndex, 9);
    shown = int(m_prompts->messageTexts().size());
    click("ID_FindCurrentArticle");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(dataFile(QStringLiteral("rendu-schema.bin"))); }))
        << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(waitPanelOf(window())->isVisible());
    EXPECT_EQ(PathIndex, 9) << "the tool's database folder is the current one";
    EXPECT_EQ(readAll(dataFile(QStringLiteral("rendu-tableau.bin"))), QByteArray("premier tableau"));
    EXPECT_EQ(readAll(dataFile(QStringLiteral("rendu-schema.bin"))), QStringLiteral("premier schéma").toUtf8());
    QFile(dataFile(QStringLiteral("go-2"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitUntil([&] { return waitEnded(); }, 30000));
    EXPECT_EQ(int(m_prompts->messageTexts().size()), shown) << m_prompts->messageTexts().join('|').toStdString();
    lines = minuteLines(charpente);
    ASSERT_EQ(lines.size(), 6) << lines.size();
    EXPECT_EQ(lines.at(0).at(4), QStringLiteral("T"));
    EXPECT_EQ(lines.at(1).mid(2), (QStringList{QStringLiteral("DJ-16"), QStringLiteral("12.5"), QStringLiteral("S")}));
    EXPECT_EQ(lines.at(3).mid(2), (QStringList{QStringLiteral("CA-25"), QStringLiteral("1.2"), QStringLiteral("S")}));
    EXPECT_EQ(lines.at(4).mid(2), (QStringList{QStringLiteral("ID-40"), QStringLiteral("55"), QStringLiteral("S")}));
    EXPECT_EQ(lines.at(5).at(1), QStringLiteral("Poutre"));
    files = storedFiles(charpente, lines.at(0).at(0).toInt());
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(0).data, QByteArray("second tableau"));
    EXPECT_TRUE(QDir(exchange()).entryList(QDir::Files).isEmpty());
    // What the user sees: the four lines of the block, then the beam.
    EXPECT_GT(minuteRowShowing(QStringLiteral("Interrupteur différentiel")), 0);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Poutre")), minuteRowShowing(QStringLiteral("Interrupteur différentiel")) + 1);
    snapshot("block-replaced");
    // "Générateur d'états" while the selling prices are out of date: he is
    // told to calculate them first, nothing is handed off.
    shown = int(m_prompts->messageTexts().size());
    click("ID_Generateuretats");
    ASSERT_TRUE(waitUntil([&] { return waitEnded(); }));
    EXPECT_EQ(m_prompts->messageTexts().mid(shown), QStringList{msg(4402) + QStringLiteral("\r\n\r\n") + msg(5666)});
    EXPECT_FALSE(QFileInfo::exists(reportHandOffPath()));
    // Once they are calculated, the hand-off is written with the block's
    // prices and, the report generator not being installed, he is told so.
    click("ID_Bordereau");
    click("ID_SommePV");
    ASSERT_TRUE(waitForWindow());
    // Sold at cost, the estimate is first asked about; he prints all the same.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    shown = int(m_prompts->messageTexts().size());
    click("ID_Generateuretats");
    ASSERT_EQ(int(m_prompts->messageTexts().size()), shown + 2);
    EXPECT_TRUE(m_prompts->messageTexts().at(shown).startsWith(msg(7418)));
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(9562).arg(ProgramPath + QStringLiteral("KZ6RGN"), DataPath));
    EXPECT_TRUE(waitEnded());
    {
        sheet::Workbook handedOff;
        ASSERT_EQ(handedOff.read(reportWorkbookPath()), sheet::SheetError::None);
        EXPECT_DOUBLE_EQ(handedOff.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice), 244);
        QFile lines(reportHandOffPath());
        ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
        EXPECT_EQ(lines.readAll().split('\n').value(2), QByteArray("0\r")) << "selling prices up to date";
    }

    // Saved, closed, reopened: the block and the tool's files are there.
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Ecole.DVZ"))));
    lines = minuteLines(charpente);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.at(0).at(4), QStringLiteral("T"));
    EXPECT_EQ(lines.at(1).at(2), QStringLiteral("DJ-16"));
    EXPECT_EQ(lines.at(3).at(2), QStringLiteral("CA-25"));
    EXPECT_EQ(lines.at(4).at(2), QStringLiteral("ID-40"));
    files = storedFiles(charpente, lines.at(0).at(0).toInt());
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(0).data, QByteArray("second tableau"));
    EXPECT_EQ(files.at(1).data, QStringLiteral("second schéma").toUtf8());
}

// The tool's rights say whether the prices its database cannot give are
// marked as missing (only empty prices may be filled) or left alone.
TEST_F(ConfigurationToolStory, AMissingPriceIsMarkedOnlyWhereTheToolMayFillEmptyPricesAndOneUndoTakesABlockOut)
{
    ASSERT_NO_FATAL_FAILURE(openCharpente());
    const QString charpente = QStringLiteral("0101000000000000");
    struct Case
    {
        const char *rights;
        const char *mark;   // of the line whose article the database lacks
        double price;
    };
    const Case cases[] = {
        {"allowchangeall=NO\nallowchangeemptyprices=YES", "R", 999999999.99},
        {"allowchangeall=NO\nallowchangeemptyprices=NO", "S", 0},
    };
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rights);
        ASSERT_NO_FATAL_FAILURE(installTool(QString::fromUtf8(c.rights)));
        ++run;
        script(run, QStringLiteral("write %1resultat.txt Tableau\\n1\\tDJ-16\\tDisjoncteur\\n3\\tXX-99\\tAbsent\\n\n"
                                   "write %1tableau.bin tableau\nwrite %1schema.bin schéma\n")
                        .arg(exchange()));
        clickCell(minuteRowShowing(QStringLiteral("Poutre")), 5);
        const int shown = int(m_prompts->messageTexts().size());
        click("ID_ConfigMenu00");
        ASSERT_TRUE(waitUntil([&] { return waitEnded() && minuteLines(charpente).size() == 1 + 3 * run; }, 30000));
        EXPECT_EQ(int(m_prompts->messageTexts().size()), shown) << m_prompts->messageTexts().join('|').toStdString();
        // The newest block stands right above the beam.
        const QList<QStringList> lines = minuteLines(charpente);
        const qsizetype beam = lines.size() - 1;
        ASSERT_EQ(lines.at(beam).at(1), QStringLiteral("Poutre"));
        EXPECT_EQ(lines.at(beam - 2).mid(2), (QStringList{QStringLiteral("DJ-16"), QStringLiteral("12.5"), QStringLiteral("S")}));
        EXPECT_EQ(lines.at(beam - 1).at(2), QStringLiteral("XX-99"));
        EXPECT_EQ(lines.at(beam - 1).at(4), QLatin1String(c.mark));
        EXPECT_NEAR(lines.at(beam - 1).at(3).toDouble(), c.price, 0.5);
    }
    // A take-back is one step of the undo: the last block goes, whole; the
    // first stays as its prices made it.
    const QList<QStringList> before = minuteLines(charpente);
    click("ID_Annuler");
    ASSERT_TRUE(waitUntil([&] { return minuteLines(charpente).size() == 4; }))
        << minuteLines(charpente).size() << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(minuteLines(charpente).mid(0, 3), before.mid(0, 3));
    EXPECT_EQ(minuteLines(charpente).at(3).at(1), QStringLiteral("Poutre"));
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Poutre")), minuteRowShowing(QStringLiteral("Disjoncteur 16 A")) + 2);
}

// A tool that may be called outside the minute: from the task tree, once
// the user agrees, it runs behind the waiting panel like any other and the
// windows come back when it ends; its result has no minute place to go to.
TEST_F(ConfigurationToolStory, CalledFromTheTaskTreeTheToolIsAwaitedAndNothingIsInserted)
{
    ASSERT_NO_FATAL_FAILURE(openCharpente());
    const QString charpente = QStringLiteral("0101000000000000");
    showView("ID_Gestionnairedeposte");
    ASSERT_EQ(window().TheWhereAmI(), View::A);

    // Not allowed by its description: said, nothing started.
    int shown = int(m_prompts->messageTexts().size());
    click("ID_ConfigMenu00");
    ASSERT_EQ(int(m_prompts->messageTexts().size()), shown + 1);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(537));
    EXPECT_FALSE(QFileInfo::exists(dataFile(QStringLiteral("companion-runs.txt"))));

    // Allowed: asked first, then awaited.
    ASSERT_NO_FATAL_FAILURE(installTool(QStringLiteral("cancalloutsidedetail=YES"),
                                        QStringLiteral("commandlineoutsidedetail=--seul ") + dataFile(QStringLiteral("dehors.txt"))));
    script(1, QStringLiteral("args %1\nwaitfor go-1\nwrite %2resultat.txt Tableau\\n1\\tDJ-16\\tDisjoncteur\\n\n")
                  .arg(dataFile(QStringLiteral("dehors.txt")), exchange()));
    m_prompts->queueAnswer(MessageAnswer::Yes);
    shown = int(m_prompts->messageTexts().size());
    click("ID_ConfigMenu00");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(dataFile(QStringLiteral("dehors.txt"))); }))
        << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().at(shown).startsWith(msg(6876)));
    EXPECT_EQ(QString::fromUtf8(readAll(dataFile(QStringLiteral("dehors.txt")))),
              QStringLiteral("--seul\n") + dataFile(QStringLiteral("dehors.txt")) + u'\n');
    EXPECT_TRUE(waitPanelOf(window())->isVisible());
    EXPECT_EQ(WindowsDisabled, -1);
    QFile(dataFile(QStringLiteral("go-1"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitUntil([&] { return waitEnded(); }, 30000));
    EXPECT_EQ(int(m_prompts->messageTexts().size()), shown + 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(minuteLines(charpente).size(), 1);
}

// The tool, used on its own, hands its result to the program by a request
// on the command line: a new estimate is made for it and the block comes
// into its minute, priced, the tool's files kept with it. A request that
// names no description file of the tools, or a result whose file is
// missing, is said and takes nothing back.
TEST_F(ConfigurationToolStory, TheToolsRequestMakesANewEstimateHoldingItsBlock)
{
    ASSERT_NO_FATAL_FAILURE(installTool());
    QDir().mkpath(m_folders.data() + QStringLiteral("Bases de prix/09/"));
    QDir().mkpath(exchange());
    const auto leave = [&](const char *name, const QByteArray &bytes) {
        QFile file(exchange() + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    leave("resultat.txt", "Tableau\n2\tDJ-16\tDisjoncteur\n1\tCF-13\tCoffret\n");
    leave("tableau.bin", "tableau");
    leave("schema.bin", "schema");
    startProgram(QStringLiteral("{SIS}KZV-Test.INI"));
    ASSERT_EQ(openWindows(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(window().TheWhereAmI(), View::M);
    const QString task = estimate().document().TaskCurrentlyOpen;
    const QList<QStringList> lines = minuteLines(task);
    ASSERT_GE(lines.size(), 3) << task.toStdString();
    EXPECT_EQ(lines.at(0).at(4), QStringLiteral("T"));
    EXPECT_EQ(lines.at(1).mid(2), (QStringList{QStringLiteral("DJ-16"), QStringLiteral("12.5"), QStringLiteral("S")}));
    EXPECT_EQ(lines.at(2).mid(2), (QStringList{QStringLiteral("CF-13"), QStringLiteral("40"), QStringLiteral("S")}));
    const QList<zip::MemoryEntry> files = storedFiles(task, lines.at(0).at(0).toInt());
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(1).data, QByteArray("schema"));
    EXPECT_TRUE(QDir(exchange()).entryList(QDir::Files).isEmpty());
    EXPECT_GT(minuteRowShowing(QStringLiteral("Coffret 13 modules")), 0);
    snapshot("requested-block");
}

TEST_F(ConfigurationToolStory, ARequestNamingNoToolOrMissingItsFilesTakesNothingBack)
{
    ASSERT_NO_FATAL_FAILURE(installTool());
    QDir().mkpath(m_folders.data() + QStringLiteral("Bases de prix/09/"));
    QDir().mkpath(exchange());
    QFile result(exchange() + QStringLiteral("resultat.txt"));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write("Tableau\n2\tDJ-16\tDisjoncteur\n");
    result.close();
    startProgram();
    const struct
    {
        const char *request;
        QString said;
    } cases[] = {
        {"{SIS}../windows/KZV-Test.INI", msg(7194)},
        {"{SIS}Autre.INI", msg(7194)},
        {"{SIS}KZV-Test.INI", msg(3508) + QLatin1Char(' ') + exchange() + QStringLiteral("tableau.bin")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request);
        m_prompts->clear();
        QFile request(dataFile(QStringLiteral("MoreEstimate.TMP")));
        ASSERT_TRUE(request.open(QIODevice::WriteOnly));
        request.write(c.request);
        request.close();
        ASSERT_TRUE(waitUntil([&] { return !m_prompts->messageTexts().isEmpty(); }, 20000));
        EXPECT_TRUE(m_prompts->messageTexts().first().startsWith(c.said)) << m_prompts->messageTexts().join('|').toStdString();
        ASSERT_TRUE(activeEstimateWindow());
        EXPECT_EQ(estimate().WPRObject().readRows(QStringLiteral("SELECT 1 FROM Minute WHERE FreeField LIKE '___T%'"), {},
                                                  [](const db::RowValues &) {}),
                  0);
        EXPECT_TRUE(QFileInfo::exists(exchange() + QStringLiteral("resultat.txt")));
    }
}

TEST_F(ConfigurationToolStory, TheToolsMenuOffersEachInstalledToolOnceUnderItsMaker)
{
    const QString tool = m_folders.program() + QStringLiteral("kzv-test-tool");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KZ_COMPANION_STUB), tool));
    const QString windows = qEnvironmentVariable("KZ_WINDOWS_DIR");
    const auto describe = [&](const QString &name, const QString &installed, const QString &handler, const QString &shortcut) {
        QFile ini(windows + name);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[INSTALL]\nprogram=%1\n[MENUS]\nmenuhandler=%2\nmenushortcut=%3\n")
                      .arg(installed, handler, shortcut)
                      .toUtf8());
    };
    describe(QStringLiteral("KZV-A01.INI"), tool, QStringLiteral("Maker A"), QStringLiteral("Outil 1"));
    describe(QStringLiteral("KZV-A02.INI"), tool, QStringLiteral(" maker a "), QStringLiteral("Outil 2"));
    describe(QStringLiteral("KZV-A03.INI"), tool, QStringLiteral("Maker A"), QStringLiteral("Outil 1")); // the same entry
    describe(QStringLiteral("KZV-B01.INI"), m_folders.program() + QStringLiteral("absent"), QStringLiteral("Maker B"),
             QStringLiteral("Sans programme"));
    describe(QStringLiteral("KZV-C01.INI"), tool, QStringLiteral("Maker C"), QString());
    for (int n = 1; n <= 17; ++n)
        describe(QStringLiteral("KZV-D%1.INI").arg(n, 2, 10, QLatin1Char('0')), tool, QStringLiteral("Maker D"),
                 QStringLiteral("D%1").arg(n));
    startProgram();
    const bar::CommandBar &bar = program().commandBar().bar();
    const auto captions = [&](const QString &branch) {
        QStringList shown;
        for (const QString &entry : bar.tool(branch)->menuEntries())
            shown << bar.tool(entry)->caption();
        return shown;
    };
    ASSERT_NE(bar.tool(QStringLiteral("ID_ConfigBranch00")), nullptr);
    EXPECT_EQ(bar.tool(QStringLiteral("ID_ConfigBranch00"))->caption(), QStringLiteral("Maker A"));
    EXPECT_EQ(captions(QStringLiteral("ID_ConfigBranch00")), (QStringList{"Outil 1", "Outil 2"}));
    ASSERT_NE(bar.tool(QStringLiteral("ID_ConfigBranch01")), nullptr);
    EXPECT_EQ(bar.tool(QStringLiteral("ID_ConfigBranch01"))->caption(), QStringLiteral("Maker D"));
    QStringList fifteen;
    for (int n = 1; n <= 15; ++n)
        fifteen << QStringLiteral("D%1").arg(n);
    EXPECT_EQ(captions(QStringLiteral("ID_ConfigBranch01")), fifteen) << "the 21st file and after are not read";
    EXPECT_EQ(bar.tool(QStringLiteral("ID_ConfigBranch02")), nullptr);
    EXPECT_EQ(bar.tool(QStringLiteral("ID_ConfigMenu17")), nullptr);
    for (const char *menu : {"ID_Outils", "ID_OutilsMDI"}) {
        const QStringList entries = bar.tool(QLatin1String(menu))->menuEntries();
        EXPECT_TRUE(entries.contains(QStringLiteral("ID_ConfigBranch00")) && entries.contains(QStringLiteral("ID_ConfigBranch01")))
            << menu;
    }
}

} // namespace
} // namespace kz
