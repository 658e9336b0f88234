// The report window on a hand-off left in a fresh data folder: a start-up
// that cannot go on ends with one message and a failure status, the marker
// freed; a profile that cannot be used is set aside and the default report
// comes back; the after-build check asks for or hands back the selling
// prices; the layout chosen is found again at the next start; the bar's
// guards come back after every command.

#include "reports/window/report_gen.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/program_end.h"
#include "common/report_hand_off_format.h"
#include "common/scripted_prompts.h"
#include "platform/bar/command_bar_view.h"
#include "platform/db/database.h"
#include "platform/sheetview/pager_bar.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"
#include "reports/engine/running_marker.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

class ReportWindowTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        loadLanguageFileForTests();
        DataPath = folders.data();
        QDir().mkpath(DataPath);
        EstimatesRoot = folders.temp() + QStringLiteral("estimates");
        QDir().mkpath(cacheFolder());
        emptyHandOffNumberWarned() = false;
    }
    void TearDown() override
    {
        delete window.data();
        runningMarker().release();
    }

    static bool waitUntil(const std::function<bool()> &condition, int ms = 15000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // The bill of three tasks as the main program hands it over, and the
    // hand-off naming its working copy.
    void leaveHandOff(bool pricesOutOfDate, int envirWord = 0, int lines = kReportHandOffLines)
    {
        const QString database = cacheFolder() + QStringLiteral("Dupont.DEV");
        if (!QFile::exists(database))
            db::Workspace::defaultWorkspace().createDatabase(database).close();
        sheet::Workbook quotation;
        quotation.insertSheets(2, 1);
        const char *labels[] = {"Terrassement", "Maçonnerie", "Charpente"};
        for (int task = 0; task < 3; ++task) {
            const int row = 3 + task;
            quotation.setText(2, row, 1, QStringLiteral("1.%1").arg(task + 1));
            quotation.setText(2, row, 2, QString::fromUtf8(labels[task]));
            quotation.setNumber(2, row, 4, 1);
            quotation.setNumber(2, row, 8, 4160);
            quotation.setFormula(2, row, 9, QStringLiteral("D%1*H%1").arg(row));
            quotation.setText(2, row, 10, QStringLiteral("010%1000000000000").arg(task + 1));
        }
        quotation.setNumber(2, 1, 13, 7);
        // The bill's two heading rows.
        quotation.setText(2, 1, 1, QStringLiteral("N°"));
        quotation.setText(2, 1, 2, QStringLiteral("Désignation"));
        quotation.setText(2, 2, 8, QStringLiteral("Unitaire"));
        quotation.setText(2, 7, 2, QStringLiteral("MONTANT TOTAL H.T."));
        quotation.setFormula(2, 7, 9, QStringLiteral("SUM(I3:I5)"));
        quotation.setMaxRow(2, 20);
        ASSERT_EQ(quotation.write(reportWorkbookPath()), sheet::SheetError::None);
        QStringList handOff{QString(), database, handOffFlag(pricesOutOfDate), QStringLiteral(",")};
        while (handOff.size() < 24)
            handOff << handOffWhole(0);
        handOff[13] = handOffWhole(envirWord);
        handOff << DataPath + QStringLiteral("Dupont.DVZ");
        while (handOff.size() < lines)
            handOff << (handOff.size() >= 932 && handOff.size() < 1832 ? handOffReal(1) : handOffWhole(0));
        ASSERT_TRUE(writeHandOffLines(reportHandOffPath(), handOff).isEmpty());
    }

    ReportGen &start()
    {
        QString failure;
        EXPECT_TRUE(runningMarker().take(failure)) << failure.toStdString();
        try {
            window = new ReportGen;
        } catch (const ProgramEnd &) {
            ADD_FAILURE() << prompts->messageTexts().join('|').toStdString();
            throw;
        }
        window->show();
        EXPECT_TRUE(waitUntil([&] { return window && window->isBuilt(); }));
        return *window;
    }

    // The after-build check done, the tools in reach.
    bool settled() { return window && window->Timer4IsOver; }

    void click(const char *id) { window->commandBar().notifyToolClick(QString::fromUtf8(id)); }
    void choose(const char *id, int entry) { window->commandBar().notifyComboChange(QString::fromUtf8(id), entry); }
    bool enabled(const char *id) { return window->commandBar().tool(QString::fromUtf8(id))->isEnabled(); }

    TestFolders folders;
    ScopedScriptedPrompts prompts;
    QPointer<ReportGen> window;
};

TEST_F(ReportWindowTest, AStartThatCannotGoOnEndsWithOneMessageTheMarkerFreed)
{
    const struct
    {
        const char *name;
        std::function<void(ReportWindowTest &)> leave;
        QString named;
    } cases[] = {
        {"no hand-off", [](ReportWindowTest &) {}, reportHandOffPath()},
        {"a short hand-off", [](ReportWindowTest &t) { t.leaveHandOff(false, 0, 1200); }, reportHandOffPath()},
        {"an estimate that is no database",
         [](ReportWindowTest &t) {
             t.leaveHandOff(false);
             QFile database(cacheFolder() + QStringLiteral("Dupont.DEV"));
             database.open(QIODevice::WriteOnly | QIODevice::Truncate);
             database.write(QByteArray(4096, 'x'));
         },
         cacheFolder() + QStringLiteral("Dupont.DEV")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(reportHandOffPath());
        prompts->clear();
        c.leave(*this);
        QString failure;
        ASSERT_TRUE(runningMarker().take(failure));
        int exitCode = 0;
        try {
            ReportGen refused;
        } catch (const ProgramEnd &end) {
            exitCode = end.exitCode();
        }
        EXPECT_EQ(exitCode, 1);
        ASSERT_EQ(prompts->messageTexts().size(), 1) << prompts->messageTexts().join('|').toStdString();
        EXPECT_TRUE(prompts->messageTexts().first().contains(c.named))
            << prompts->messageTexts().first().toStdString();
        EXPECT_FALSE(runningMarker().isHeld());
    }
}

TEST_F(ReportWindowTest, TheFirstBuildShowsTheBillAndFreesTheTools)
{
    leaveHandOff(false);
    ReportGen &report = start();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(report.reportType().entry(), ReportType::kBillEntry);
    EXPECT_EQ(report.commandBar().tool(QStringLiteral("ID_Type"))->text(), msg(1282));
    EXPECT_EQ(report.commandBar().tool(QStringLiteral("ID_Level"))->text(), msg(6355));
    // The bill's heading rows left the report: the first page opens with the
    // first-page block of the layout, which holds them, and the tasks follow.
    EXPECT_EQ(report.Book(1).text(1, 1, 2), QStringLiteral("Désignation"));
    EXPECT_EQ(report.Book(1).text(1, 2, 8), QStringLiteral("Unitaire"));
    EXPECT_EQ(report.Book(1).text(1, 3, 2), QStringLiteral("Terrassement"));
    EXPECT_EQ(report.Book(1).text(1, 4, 2), QStringLiteral("Maçonnerie"));
    EXPECT_EQ(report.Book(1).text(1, 7, 2), QStringLiteral("MONTANT TOTAL H.T."));
    EXPECT_EQ(report.Book(2).text(1, 7, 2), QStringLiteral("Désignation"));
    EXPECT_TRUE(enabled("ID_Fermer"));
    EXPECT_TRUE(enabled("ID_Type"));
    EXPECT_FALSE(enabled("ID_CalcPV")); // the prices are up to date
    EXPECT_EQ(report.commandBar().tool(QStringLiteral("ID_ZoomAvant"))->toolTip(), msg(6998));
    // Column 27 is headed by the character after "Z".
    EXPECT_EQ(report.sheetView().columnHeadingText(27), QStringLiteral("["));
    EXPECT_TRUE(prompts->messageTexts().isEmpty()) << prompts->messageTexts().join('|').toStdString();
    EXPECT_FALSE(report.commandBar().redrawHolds());
    // The report shows as it prints, without grid lines, until the user asks
    // for them.
    EXPECT_FALSE(report.sheetView().display().gridLines);
    EXPECT_FALSE(report.commandBar().tool(QStringLiteral("ID_ShowGrid"))->isChecked());
    click("ID_ShowGrid");
    EXPECT_TRUE(report.sheetView().display().gridLines);
}

TEST_F(ReportWindowTest, PricesOutOfDateAreAskedForAfterTheBillAndHandedBackWithoutAQuestionForMinutes)
{
    // The bill: after the first build the tools stay locked, then the
    // question; No leaves the report and frees the tools.
    leaveHandOff(true);
    prompts->queueAnswer(MessageAnswer::No);
    start();
    EXPECT_FALSE(enabled("ID_Fermer"));
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(prompts->messageTexts(), QStringList{msg(3684) + QStringLiteral("\r\r") + msg(6827)});
    EXPECT_TRUE(enabled("ID_Fermer"));
    EXPECT_TRUE(enabled("ID_CalcPV"));
    EXPECT_FALSE(QFile::exists(requestRecalcPath()));
    window->close();
    delete window.data();

    // A profile of the bill with minutes, the estimate priced by its
    // minutes (so the detail's prices are its own): handed back at once, the
    // recalculation request alone.
    leaveHandOff(true, 0x2000);
    sheet::Workbook profile;
    ASSERT_EQ(profile.read(DataPath + QStringLiteral("Generic.PFL")), sheet::SheetError::None);
    profile.setNumber(2, 1, 1, -1);
    profile.setNumber(2, 1, 2, -1);
    ASSERT_EQ(profile.write(DataPath + QStringLiteral("Generic.PFL")), sheet::SheetError::None);
    prompts->clear();
    QString failure;
    ASSERT_TRUE(runningMarker().take(failure));
    window = new ReportGen;
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window.isNull() || !window->isVisible(); }));
    EXPECT_TRUE(QFile::exists(requestRecalcPath()));
    for (const QString &other : {requestOptionsPath(), requestMinuteModePath(), requestNoCompensationPath()})
        EXPECT_FALSE(QFile::exists(other)) << other.toStdString();
    EXPECT_TRUE(prompts->messageTexts().isEmpty()) << prompts->messageTexts().join('|').toStdString();
    EXPECT_FALSE(runningMarker().isHeld());
}

TEST_F(ReportWindowTest, TheLayoutChosenIsFoundAgainAtTheNextStart)
{
    leaveHandOff(false);
    start();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    // The detailed type, zeros masked, zoomed in twice.
    window->commandBar().tool(QStringLiteral("ID_Type"))->setListIndex(0);
    const int built = window->buildsEnded();
    choose("ID_Type", 0);
    ASSERT_TRUE(waitUntil([&] { return window->buildsEnded() > built && settled(); }));
    click("ID_NSZero");
    ASSERT_TRUE(waitUntil([&] { return window->buildsEnded() > built + 1 && settled(); }));
    click("ID_ZoomAvant");
    click("ID_ZoomAvant");
    EXPECT_EQ(window->zoom(), 121);
    click("ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return window.isNull() || !window->isVisible(); }));
    EXPECT_TRUE(QFile::exists(DataPath + QStringLiteral("Generic.PFL")));
    delete window.data();

    start();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(window->reportType().entry(), 0);
    EXPECT_EQ(window->commandBar().tool(QStringLiteral("ID_Type"))->text(), msg(1275));
    EXPECT_TRUE(window->commandBar().tool(QStringLiteral("ID_NSZero"))->isChecked());
    EXPECT_EQ(window->zoom(), 121);
}

TEST_F(ReportWindowTest, AProfileThatBreaksTheBuildIsSetAsideAndTheDefaultReportComesBack)
{
    // A profile of a report type this version cannot build.
    leaveHandOff(false);
    sheet::Workbook profile;
    profile.insertSheets(1, 4);
    profile.setNumber(2, 104, 1, -1); // the spreadsheet edition
    profile.setText(2, 4, 1, QStringLiteral("broken"));
    ASSERT_EQ(profile.write(DataPath + QStringLiteral("Generic.PFL")), sheet::SheetError::None);
    prompts->queueAnswer(MessageAnswer::No); // no copy of the layout kept
    ReportGen &report = start();
    ASSERT_TRUE(waitUntil([&] { return settled() && report.buildsEnded() == 1; }));
    ASSERT_GE(prompts->messageTexts().size(), 1);
    EXPECT_TRUE(prompts->messageTexts().first().startsWith(msg(2481)));
    EXPECT_FALSE(QFile::exists(DataPath + QStringLiteral("Generic.PFL")));
    sheet::Workbook kept;
    ASSERT_EQ(kept.read(DataPath + QStringLiteral("Generic.BAK")), sheet::SheetError::None);
    EXPECT_EQ(kept.text(2, 4, 1), QStringLiteral("broken"));
    EXPECT_EQ(report.reportType().entry(), ReportType::kBillEntry);
    EXPECT_EQ(report.Book(1).text(1, 5, 2), QStringLiteral("Charpente"));
    EXPECT_TRUE(report.isVisible());
}

TEST_F(ReportWindowTest, ZoomStopsAtItsBoundsAndTheToolsComeBackAfterEveryCommand)
{
    leaveHandOff(false);
    ReportGen &report = start();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    for (int step = 0; step < 20; ++step)
        click("ID_ZoomArrière");
    EXPECT_EQ(report.zoom(), kMinimumZoom);
    for (int step = 0; step < 30; ++step)
        click("ID_ZoomAvant");
    EXPECT_EQ(report.zoom(), kMaximumZoom);
    // A command refused (No to the reset) leaves the next one working.
    prompts->queueAnswer(MessageAnswer::No);
    click("ID_Reinit");
    click("ID_ZoomArrière");
    EXPECT_EQ(report.zoom(), 364);
    // A command that cannot act says why in one message: one cell sent to a document.
    prompts->clear();
    report.sheetView().setSelection({3, 2, 3, 2});
    click("ID_Word");
    EXPECT_EQ(prompts->messageTexts(), QStringList{msg(5946)});
}

TEST_F(ReportWindowTest, MacroToolsComeFromTheMacroFilesAndEveryToolOfTheBarHasAPicture)
{
    leaveHandOff(false);
    QByteArray macros;
    for (const char *title : {"", "Totaux par lot"})
        macros += QByteArray("Sub Macro\r\n") + title + "\r\n" + QByteArray("x\r\n").repeated(13);
    for (const auto &[file, bytes] : {std::pair{"KZXLMacr.INI", macros}, std::pair{"KZXLMac2.INI", QByteArray("-1\r\n-1\r\n")}}) {
        QFile out(DataPath + QString::fromLatin1(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    ReportGen &report = start();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    bar::CommandBar &bar = report.commandBar();
    // Entry 1 has no title: hidden; entry 2 is shown under its title.
    EXPECT_FALSE(bar.tool(QStringLiteral("ID_Macro1"))->isVisible());
    EXPECT_TRUE(bar.tool(QStringLiteral("ID_Macro2"))->isVisible());
    EXPECT_EQ(bar.tool(QStringLiteral("ID_Macro2"))->caption(), QStringLiteral("Totaux par lot"));
    EXPECT_EQ(bar.tool(QStringLiteral("ID_Macro2"))->toolTip(), QStringLiteral("Totaux par lot"));
    EXPECT_FALSE(bar.tool(QStringLiteral("ID_Macro3"))->isVisible());
    // Run, a macro whose entry names no export file says so, and nothing else happens.
    prompts->clear();
    click("ID_Macro2");
    EXPECT_EQ(prompts->messageTexts(), QStringList{msg(4128)});
    // Every tool the bar shows as a button has a picture of the theme.
    for (int n = 0; n < bar.toolCount(); ++n) {
        const bar::Tool *tool = bar.toolAt(n);
        if (tool->kind() != bar::ToolKind::Combo) {
            EXPECT_FALSE(bar::toolPicture(tool->picture()).isNull()) << tool->id().toStdString();
        }
    }
}

TEST_F(ReportWindowTest, TheWordsChosenInTheLettersDialogAreWrittenUnderTheTotalAndKeptWithTheLayout)
{
    leaveHandOff(false);
    ReportGen &report = start();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    const auto wordsRow = [&] { return report.Book(1).text(1, 8, 2); };
    EXPECT_FALSE(wordsRow().endsWith(QStringLiteral("francs."))) << wordsRow().toStdString();
    // The dialog, answered as the user does: other currency words, OK.
    bool shown = false;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QStringLiteral("LettersSums"))
            return;
        answer.stop();
        shown = true;
        dialog->findChild<QLineEdit *>(QStringLiteral("MonnaiePluriel"))->setText(QStringLiteral("francs"));
        dialog->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    });
    answer.start();
    const int built = report.buildsEnded();
    click("ID_Letters");
    ASSERT_TRUE(shown);
    ASSERT_TRUE(waitUntil([&] { return report.buildsEnded() > built && settled(); }));
    EXPECT_TRUE(wordsRow().endsWith(QStringLiteral("francs."))) << wordsRow().toStdString();
    // Kept with the layout: the next start writes the same words.
    click("ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return window.isNull() || !window->isVisible(); }));
    delete window.data();
    ReportGen &again = start();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_TRUE(again.Book(1).text(1, 8, 2).endsWith(QStringLiteral("francs."))) << again.Book(1).text(1, 8, 2).toStdString();
}

TEST_F(ReportWindowTest, KeysWheelAndPagerMoveThroughThePageView)
{
    leaveHandOff(false);
    ReportGen &report = start();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    sheet::SheetView &view = report.sheetView();
    view.setActiveCell(1, 1);
    // The pager's lower arrow: one row down, the bar back in its middle.
    report.pager().triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view.activeRow(), 2);
    EXPECT_EQ(report.pager().value(), sheet::PagerBar::kMiddle);
    // One notch of the wheel towards the user: three rows.
    QWheelEvent notch(QPointF(20, 20), view.mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &notch);
    EXPECT_EQ(view.activeRow(), 5);
    // Ctrl+End does nothing; End alone moves as usual.
    view.pressKey(35, 2);
    EXPECT_EQ(view.activeRow(), 5);
}

TEST_F(ReportWindowTest, APageLeftUnchangedIsNotRebuiltATooNarrowOneIsWidenedAndTheTotalMarkerSwitches)
{
    leaveHandOff(false);
    start();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    const int builds = window->buildsEnded();
    click("ID_FirstPage");
    ASSERT_TRUE(window->pageEditingActive());
    EXPECT_TRUE(window->layoutView().isVisible());
    EXPECT_FALSE(enabled("ID_Imprimer"));
    click("ID_FirstPage");
    EXPECT_FALSE(window->pageEditingActive());
    EXPECT_EQ(window->buildsEnded(), builds) << "nothing changed, nothing rebuilt";
    EXPECT_TRUE(window->sheetView().isVisible());

    // The total marker of a report column switched from its cell.
    click("ID_FirstPage");
    sheet::Workbook &layout = window->Book(2);
    layout.setColumnsHidden(1, 10, 10, false);
    window->layoutView().setActiveCell(5, 10);
    ASSERT_TRUE(enabled("ID_AddTotal"));
    click("ID_AddTotal");
    EXPECT_EQ(layout.text(1, 5, 10), msg(6333));
    EXPECT_TRUE(window->commandBar().tool(QStringLiteral("ID_AddTotal"))->isChecked());
    click("ID_AddTotal");
    EXPECT_EQ(layout.text(1, 5, 10), msg(6332));

    // Delete on the sample of a report column sets it back; on the fixed
    // block it is refused.
    layout.setNumber(1, 4, 10, 1);
    window->layoutView().setActiveCell(4, 10);
    window->layoutView().pressKey(46);
    EXPECT_DOUBLE_EQ(layout.number(1, 4, 10), 12345.6789);
    EXPECT_EQ(layout.format(1, 4, 10).numberFormat, QStringLiteral("#,##0.00"));
    const int refused = int(prompts->messageTexts().size());
    window->layoutView().setActiveCell(2, 3);
    window->layoutView().pressKey(46);
    ASSERT_GT(int(prompts->messageTexts().size()), refused);
    EXPECT_EQ(prompts->messageTexts().at(refused), msg(3296));
    EXPECT_FALSE(layout.text(1, 2, 3).isEmpty());

    // Every column but a narrow first one hidden: widened on leaving.
    for (int column = 2; column <= 50; ++column)
        layout.setColumnsHidden(1, column, column, true);
    layout.setColumnWidth(1, 1, 1, 5);
    const int told = int(prompts->messageTexts().size());
    click("ID_FirstPage");
    ASSERT_GT(int(prompts->messageTexts().size()), told);
    EXPECT_EQ(prompts->messageTexts().at(told), msg(4004));
    EXPECT_GE(sheet::columnWidthTwips(window->Book(1), 1, 2), 9900);
    ASSERT_TRUE(waitUntil([&] { return settled() && window->sheetView().isVisible(); }));
}

} // namespace
} // namespace kz::report

namespace kz::report {
namespace {

// A snapshot is shown as it was printed: its first-page block cut to 50 rows
// and its page headers to 10, the tools that would change it off, nothing
// paginated again; rebuilt with the current values, it is a report again.
TEST_F(ReportWindowTest, ASnapshotShownAgainKeepsItsPrintedBoundsAndItsToolsOff)
{
    leaveHandOff(false);
    ReportGen &report = start();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    sheet::Workbook profile;
    ASSERT_EQ(profile.fromBytes(report.Book(2).toBytes()), sheet::SheetError::None);
    profile.setMaxRow(1, 80);
    profile.setMaxRow(3, 12);
    const QByteArray shown = report.Book(1).toBytes();
    report.Book(3).setText(1, 4, 256, QStringLiteral("COLLAPSED"));
    report.Book(3).setText(1, 3, 10, QStringLiteral("0100000000000000"));
    report.Book(3).setText(1, 4, 10, QStringLiteral("0101000000000000"));
    ASSERT_TRUE(report.SetValForLoadingExternal(shown, profile.toBytes()));
    EXPECT_EQ(profileSheetRows(report.Book(2), 1), 50);
    EXPECT_EQ(profileSheetRows(report.Book(2), 3), 10);
    EXPECT_EQ(report.profileBlockSizes().titleRows, 44);
    EXPECT_TRUE(report.pagination().complete());
    EXPECT_TRUE(report.WeReGettingAnOldOne);
    EXPECT_TRUE(report.Book(3).text(1, 4, 256).isEmpty());
    for (const char *id : {"ID_Type", "ID_MatchTree", "ID_Photo", "ID_NSZero", "ID_InsertPageBreak", "ID_LastPage"})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled("ID_ApplyCurrentValues"));
    EXPECT_FALSE(report.sheetView().display().gridLines);
}

} // namespace
} // namespace kz::report

#include "reports/window/select_tree.h"

#include <QTreeWidget>

namespace kz::report {
namespace {

// In the minutes report, "Choisir les minutes à imprimer" opens the bill
// tree in its branch mode: the code prefix of the branch chosen is what the
// next build of the minutes report keeps its lines to.
TEST_F(ReportWindowTest, TheBranchChosenForTheMinutesReportGivesItsBuildTheTaskPrefix)
{
    leaveHandOff(false);
    {
        db::Database estimate =
            db::Workspace::defaultWorkspace().openDatabase(cacheFolder() + QStringLiteral("Dupont.DEV"));
        estimate.execute(QStringLiteral("CREATE TABLE WordProc (WPRIndex VARCHAR(16), WPRPosOnScreen INTEGER, "
                                        "WPRLabel VARCHAR(255), WPRThirdLines TEXT, WPRForcedMode INTEGER, "
                                        "WPRByTotal INTEGER, WPRIsAnOption INTEGER)"));
        const char *tasks[][2] = {{"0100000000000000", "Dupont"},
                                  {"0101000000000000", "Terrassement"},
                                  {"0102000000000000", "Maçonnerie"},
                                  {"0103000000000000", "Charpente"}};
        for (int position = 0; position < 4; ++position)
            estimate.execute(QStringLiteral("INSERT INTO WordProc VALUES (?, ?, ?, NULL, 0, 0, 0)"),
                             {QString::fromLatin1(tasks[position][0]), position,
                              QString::fromUtf8(tasks[position][1])});
        estimate.close();
    }
    ReportGen &report = start();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    for (int position = 0; position < 4; ++position)
        report.Book(3).setText(1, position + 3, 10,
                               position == 0 ? QStringLiteral("0100000000000000")
                                             : QStringLiteral("010%1000000000000").arg(position));
    prompts->queueAnswer(MessageAnswer::Yes);
    const int built = report.buildsEnded();
    choose("ID_Type", ReportType::kMinutesEntry);
    ASSERT_TRUE(waitUntil([&] { return report.buildsEnded() > built && settled(); }));
    ASSERT_TRUE(report.reportType().ShowOnlyTheMinutes);
    EXPECT_TRUE(enabled("ID_Conformer"));

    bool chosen = false;
    std::function<void()> choose = [&] {
        auto *tree = qobject_cast<SelectTree *>(QApplication::activeModalWidget());
        if (!tree || !tree->built()) {
            QTimer::singleShot(50, choose);
            return;
        }
        const auto items = tree->tree().findItems(QString::fromUtf8("Maçonnerie"),
                                                  Qt::MatchStartsWith | Qt::MatchRecursive);
        if (!items.isEmpty())
            tree->tree().setCurrentItem(items.first());
        chosen = !items.isEmpty();
        tree->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    };
    QTimer::singleShot(0, choose);
    const int before = report.buildsEnded();
    click("ID_Conformer");
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(waitUntil([&] { return report.buildsEnded() > before && settled(); }));
    EXPECT_EQ(report.TheMinutesToPrint, QStringLiteral("0102"));
}

} // namespace
} // namespace kz::report

namespace kz::report {
namespace {

// The spreadsheet edition is kept beside the layout: a sheet of his own
// added to it is there again at the next start, over the estimate's sheets
// refreshed.
TEST_F(ReportWindowTest, TheSpreadsheetEditionKeepsItsOwnSheetsBesideTheLayout)
{
    leaveHandOff(false);
    sheet::Workbook expenses;
    expenses.insertSheets(2, 8);
    expenses.setText(3, 2, 2, QStringLiteral("Ciment"));
    ASSERT_EQ(expenses.write(reportEnvironmentWorkbookPath()), sheet::SheetError::None);
    start();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    const int built = window->buildsEnded();
    choose("ID_Type", 8);
    ASSERT_TRUE(waitUntil([&] { return window->buildsEnded() > built && settled(); }));
    ASSERT_TRUE(window->reportType().ShowSpreadSheetEdition) << prompts->messageTexts().join('|').toStdString();
    sheet::Workbook &edition = window->Book(1);
    edition.insertSheets(edition.sheetCount() + 1, 1);
    const int own = edition.sheetCount();
    edition.setText(own, 1, 1, QStringLiteral("Mes métrés"));
    click("ID_Fermer");
    ASSERT_TRUE(waitUntil([&] { return window.isNull() || !window->isVisible(); }));
    EXPECT_TRUE(QFile::exists(DataPath + QStringLiteral("Generic.PFL2")));
    delete window.data();

    start();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    ASSERT_TRUE(window->reportType().ShowSpreadSheetEdition);
    ASSERT_GE(window->Book(1).sheetCount(), own);
    EXPECT_EQ(window->Book(1).text(own, 1, 1), QStringLiteral("Mes métrés"));
    EXPECT_TRUE(prompts->messageTexts().isEmpty()) << prompts->messageTexts().join('|').toStdString();
}

} // namespace
} // namespace kz::report
