#include "poste.h"

#include "estimate_window_test_support.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "platform/sheet/workbook.h"

#include "estimating/quotation/tree_cell_commit.h"
#include "estimating/quotation/rollup_memory.h"
#include "estimating/documents/estimate_saving.h"
#include "estimating/quotation/tree_row_writer.h"
#include "estimating/taskcommands/tree_commands.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/tree/tree_model.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/quotation/task_record.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

namespace kz {
namespace {

// An estimate window opened as the documents open one: a slot, the window,
// its path in the registry, then its loading.
Poste *openWindow(EstimateWindowTestBed &bed, const QString &name)
{
    return bed.openWindow(bed.makeEstimate(name, kSmallTree));
}

// The same with costs that come from the tasks' minutes; its loading rebuilt
// the window, so the user runs the calculation before reading prices.
Poste *openCalculatedWindow(EstimateWindowTestBed &bed, const QString &name)
{
    const int slot = bed.registerEstimate(bed.makePricedEstimate(name, kSmallTree));
    auto *window = new Poste(slot);
    EstimateWindows[slot].SlotWindow = window;
    window->loadEstimate();
    EstimateWindows[slot].WindowInUse = -1;
    CurrentWindowIndex = qint16(slot);
    if (!window->loadingFailed())
        EstimateWindowTestBed::calculate(window->estimate());
    return window;
}

TEST(Poste, TwoWindowsKeepTheirOwnSlotsWorkbooksAndViews)
{
    EstimateWindowTestBed bed;
    QPointer<Poste> first = openWindow(bed, QStringLiteral("One.DEV"));
    QPointer<Poste> second = openWindow(bed, QStringLiteral("Two.DEV"));
    ASSERT_FALSE(first->loadingFailed());
    ASSERT_FALSE(second->loadingFailed());
    EXPECT_EQ(first->QuotationID(), 0);
    EXPECT_EQ(second->QuotationID(), 1);
    EXPECT_EQ(first->estimate().workspaceName(), QStringLiteral("#Workspace001#"));
    EXPECT_EQ(second->estimate().workspaceName(), QStringLiteral("#Workspace002#"));
    EXPECT_NE(&first->estimate().quotation(), &second->estimate().quotation());

    second->estimate().window().TheWhereAmI = View::B;
    second->estimate().quotation().setText(kTreeSheet, 5, 1, QStringLiteral("changed"));
    EXPECT_EQ(first->TheWhereAmI(), View::A);
    EXPECT_EQ(WhereAmI(), View::B);
    EXPECT_EQ(first->estimate().quotation().text(kTreeSheet, 5, 1), QStringLiteral("Fondations"));

    FreeEstimateWindowSlot(1);
    EXPECT_FALSE(EstimateWindows.isInUse(1));
    EXPECT_TRUE(EstimateWindows.isInUse(0));
    EXPECT_EQ(CurrentWindowIndex, 0);
    EXPECT_EQ(WhereAmI(), View::A);
    EXPECT_EQ(first->estimate().quotation().text(kTreeSheet, 5, 1), QStringLiteral("Fondations"));
    FreeEstimateWindowSlot(0);
    delete first;
    delete second;
}

TEST(Poste, TheCoreReachesTheCurrentTaskTheRollUpAndTheSavedFlagThroughTheWindow)
{
    EstimateWindowTestBed bed;
    QPointer<Poste> window = openWindow(bed, QStringLiteral("Core.DEV"));
    ASSERT_FALSE(window->loadingFailed());
    EstimateContext &estimate = window->estimate();
    tree::TreeModel &catalog = estimate.Catalog();
    catalog.setSelectedNode(catalog.node(nodeKeyOfPosition(3)));
    estimate.readCurrentTask();
    EXPECT_EQ(taskRecordState(estimate).CurrentTaskCode, QStringLiteral("0101020000000000"));
    estimate.rollUpPrices();
    db::Recordset root = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRTotalPrice FROM WordProc WHERE WPRPosOnScreen = 0"));
    EXPECT_EQ(root.value(u"WPRTotalPrice").toDouble(), 280.0);
    estimate.document().NeedToSave = 0;
    estimate.SetNeedToSave();
    EXPECT_EQ(estimate.document().NeedToSave, -1);
    FreeEstimateWindowSlot(0);
    delete window;
}

TEST(Poste, ABornWindowDeletesTheStaleFileOfItsSlotOnly)
{
    EstimateWindowTestBed bed;
    for (const char *name : {"DATS0000.TMP", "DATS0003.TMP"}) {
        QFile file(TempPath + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Poste window(0);
    EXPECT_FALSE(QFile::exists(TempPath + QStringLiteral("DATS0000.TMP")));
    EXPECT_TRUE(QFile::exists(TempPath + QStringLiteral("DATS0003.TMP")));
}

TEST(Poste, ACloseFromTheControlBoxOfAnInactiveWindowDoesNothing)
{
    EstimateWindowTestBed bed;
    QPointer<Poste> first = openWindow(bed, QStringLiteral("One.DEV"));
    QPointer<Poste> second = openWindow(bed, QStringLiteral("Two.DEV"));
    first->close();          // not the active window: refused, no timer
    QCoreApplication::processEvents();
    EXPECT_TRUE(EstimateWindows.isInUse(0));
    bed.prompts().queueAnswer(MessageAnswer::No); // not saved
    first->Timer7_Timer();   // the deferred close of the window itself
    EXPECT_FALSE(EstimateWindows.isInUse(0));
    EXPECT_TRUE(EstimateWindows.isInUse(1));
    FreeEstimateWindowSlot(1);
    delete first;
    delete second;
}

} // namespace
} // namespace kz

namespace kz {
namespace {

TEST(Poste, TheEnvironmentTabsFollowTheDisplayWords)
{
    EstimateWindowTestBed bed;
    Poste window(0);
    sheet::Workbook &environment = window.estimate().workbook(1);
    environment.insertSheets(2, 36);
    environment.setCurrentSheet(15);
    window.FillTheSheetBar();
    EXPECT_EQ(window.sheetTabKeys(), QStringList({"A1", "A2", "A3", "A4", "A8", "A9"}));
    EXPECT_EQ(environment.currentSheet(), 1); // sheet 15 is never shown
    window.estimate().window().EnvirWord = 0x2;
    window.FillTheSheetBar();
    EXPECT_EQ(window.sheetTabKeys(), QStringList({"A1", "A2", "A3", "A4", "A6", "A8", "A9"}));
}

} // namespace
} // namespace kz

namespace kz {
namespace {

TEST(Poste, AnEstimateWhoseTreeCannotBeReadFailsAloneAndFreesItsSlot)
{
    EstimateWindowTestBed bed;
    QPointer<Poste> good = openWindow(bed, QStringLiteral("Good.DEV"));
    const int slot = bed.registerEstimate(bed.makeEstimate(
        QStringLiteral("Orphan.DEV"), {{"0100000000000000", 0, "", "", 1, 0}, {"0101010000000000", 1, "Orphan", "", 1, 0}}));
    auto *bad = new Poste(slot);
    EstimateWindows[slot].SlotWindow = bad;
    bad->loadEstimate();
    EstimateWindows[slot].WindowInUse = -1;
    EXPECT_TRUE(bad->loadingFailed());
    ASSERT_FALSE(bed.prompts().messageTexts().isEmpty());
    EXPECT_TRUE(bed.prompts().messageTexts().last().contains(QStringLiteral("<6753>")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(EstimateWindows.isInUse(slot));
    EXPECT_TRUE(EstimateWindows.isInUse(0));
    EXPECT_FALSE(good->loadingFailed());
    FreeEstimateWindowSlot(0);
    delete good;
    delete bad;
}

} // namespace
} // namespace kz

namespace kz {
namespace {

TEST(Poste, ARebuildWithoutItsTemplateIsToldAndLeavesTheRecords)
{
    EstimateWindowTestBed bed;
    QPointer<Poste> window = openWindow(bed, QStringLiteral("One.DEV"));
    QFile::remove(ProgramPath + kQuotationTemplateName);
    window->ReindexCurrentFile(true, false, false);
    ASSERT_FALSE(bed.prompts().messageTexts().isEmpty());
    EXPECT_TRUE(bed.prompts().messageTexts().last().contains(QStringLiteral("<3507>")));
    db::Recordset rs = window->estimate().WPRObject().openRecordset(QStringLiteral("SELECT COUNT(*) AS Tasks FROM WordProc"));
    EXPECT_EQ(rs.value(u"Tasks").toInt(), 5);
    FreeEstimateWindowSlot(0);
    delete window;
}

// A typed quantity reaches the task records through the roll-up: the task's
// and the root's totals and selling prices, which no formula of the sheet
// computes.
TEST(Poste, AQuantityTypedIntoTheTreeSheetIsCommittedAndRolledUp)
{
    EstimateWindowTestBed bed;
    QPointer<Poste> window = openCalculatedWindow(bed, QStringLiteral("Typed.DEV"));
    ASSERT_FALSE(window->loadingFailed());
    EstimateContext &estimate = window->estimate();
    sheet::Workbook &book = estimate.quotation();
    const int paintRow = 4 + kFirstTaskRow;
    ASSERT_EQ(book.text(kTreeSheet, paintRow, TreeColumn::Label), QStringLiteral("Peinture"));
    const auto record = [&estimate](const char *field, const char *code) {
        db::Recordset rs = estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT %1 FROM WordProc WHERE WPRIndex = ?").arg(QLatin1String(field)),
            {QString::fromLatin1(code)}, db::RecordsetType::Snapshot);
        return rs.value(0).toDouble();
    };
    const double rootBefore = record("WPRTotalPrice", "0100000000000000");
    const double sellingBefore = book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalSelling);

    sheet::SheetView &view = window->quotationView();
    view.setActiveCell(paintRow, TreeColumn::Quantity);
    view.show();
    QTest::keyClicks(&view, QStringLiteral("5"));
    QTest::keyClick(&view, Qt::Key_Return);
    runDeferredRollUp(estimate);

    EXPECT_EQ(record("WPRQuantity", "0102000000000000"), 5);
    EXPECT_EQ(record("WPRTotalPrice", "0102000000000000"), 50) << "10 a square metre";
    EXPECT_EQ(record("WPRTotalPrice", "0100000000000000"), rootBefore + 20) << "3 m2 became 5";
    EXPECT_EQ(book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalSelling), sellingBefore + 20)
        << "the selling price shown is the roll-up's";
    EXPECT_EQ(estimate.document().options.number(QStringLiteral("MainUnforcedPR")), rootBefore + 20)
        << "the estimate's computed total is kept with its options";
    FreeEstimateWindowSlot(0);
    delete window;
}

// A rebuild of the window puts the grid back where the user left it, a zoom
// outside 50 to 150 % at 100 %, and offers a save first when the last one is
// old.
TEST(Poste, ARebuildKeepsTheGridsPlaceAndAReasonableZoom)
{
    EstimateWindowTestBed bed;
    QPointer<Poste> window = openWindow(bed, QStringLiteral("Place.DEV"));
    ASSERT_FALSE(window->loadingFailed());
    sheet::SheetView &view = window->quotationView();
    view.show();
    const struct { int zoom, kept; } zooms[] = {{40, 100}, {120, 120}, {160, 100}};
    for (const auto &c : zooms) {
        view.setViewScale(c.zoom);
        view.setActiveCell(6, 4);
        bed.prompts().queueAnswer(MessageAnswer::Yes); // remove the forced task prices: a rebuild
        MnuSubEditItem_Click(window->estimate(), 0);
        EXPECT_EQ(view.viewScale(), c.kept) << c.zoom;
        EXPECT_EQ(view.activeRow(), 6) << c.zoom;
        EXPECT_EQ(view.activeColumn(), 4) << c.zoom;
    }

    window->estimate().window().LastSaveTime -= 0.01;
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    bed.prompts().queueAnswer(MessageAnswer::No); // no save first
    MnuSubEditItem_Click(window->estimate(), 0);
    EXPECT_TRUE(bed.prompts().messageTexts().last().startsWith(QStringLiteral("<6749>")))
        << bed.prompts().messageTexts().join('|').toStdString();
    EXPECT_EQ(view.activeRow(), 6) << "the rebuild went on";
    FreeEstimateWindowSlot(0);
    delete window;
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// The cells of the tree sheet's task rows, values and formats, as text.
QStringList treeRows(const sheet::Workbook &book, int lastRow)
{
    QStringList rows;
    for (int row = kFirstTaskRow; row <= lastRow; ++row)
        for (int column = 1; column <= TreeColumn::LinkGroup; ++column) {
            const sheet::CellFormat f = book.format(kTreeSheet, row, column);
            rows << QStringLiteral("%1,%2 %3 %4 b%5 l%6 c%7 p%8")
                        .arg(row)
                        .arg(column)
                        .arg(book.text(kTreeSheet, row, column))
                        .arg(book.formula(kTreeSheet, row, column))
                        .arg(f.bold)
                        .arg(f.locked)
                        .arg(f.fontColor, 0, 16)
                        .arg(f.patternForeground, 0, 16);
        }
    return rows;
}

// Every field of every task record, as text.
QStringList taskRecords(EstimateContext &estimate)
{
    QStringList records;
    db::Recordset rs = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT * FROM WordProc ORDER BY WPRPosOnScreen"), {}, db::RecordsetType::Snapshot);
    for (; !rs.eof(); rs.moveNext()) {
        QStringList fields;
        for (int k = 0; k < rs.fieldCount(); ++k)
            fields << rs.value(k).toString();
        records << fields.join(QLatin1Char('|'));
    }
    return records;
}

// After a typed price the roll-up redraws only the rows of the tasks it
// changed: the sheet is what redrawing every row gives, and the records of
// the tasks off the typed task's branch are as they were.
TEST(Poste, ATypedPriceRedrawsOnlyTheChangedRowsAndGivesWhatAWholeRedrawGives)
{
    EstimateWindowTestBed bed;
    QPointer<Poste> window = openCalculatedWindow(bed, QStringLiteral("Priced.DEV"));
    ASSERT_FALSE(window->loadingFailed());
    EstimateContext &estimate = window->estimate();
    sheet::Workbook &book = estimate.quotation();
    const int wallsRow = 3 + kFirstTaskRow, lastRow = 4 + kFirstTaskRow;
    ASSERT_EQ(book.text(kTreeSheet, wallsRow, TreeColumn::Label), QStringLiteral("Murs"));
    const QStringList recordsBefore = taskRecords(estimate);

    sheet::SheetView &view = window->quotationView();
    view.setActiveCell(wallsRow, TreeColumn::UnitPrice);
    view.show();
    QTest::keyClicks(&view, QStringLiteral("80"));
    QTest::keyClick(&view, Qt::Key_Return);
    runDeferredRollUp(estimate);
    EXPECT_EQ(book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice), 200 + 80 + 30)
        << "2 m3 at 100, 1 m2 at 80, 3 m2 at 10";
    // The window's next idle moment writes the records and reads the current task.
    QTest::qWait(1);

    const QStringList redrawn = treeRows(book, lastRow);
    const QStringList records = taskRecords(estimate);
    for (int row = kFirstTaskRow; row <= lastRow; ++row) {
        int billRow = 0;
        X_PullBasicDataInSheet1(estimate, row, false, billRow, true);
    }
    book.recalc();
    EXPECT_EQ(treeRows(book, lastRow), redrawn);
    EXPECT_EQ(taskRecords(estimate), records) << "a whole redraw finds nothing to correct";
    EXPECT_EQ(records.at(2), recordsBefore.at(2)) << "Fondations, off the branch";
    EXPECT_EQ(records.at(4), recordsBefore.at(4)) << "Peinture, off the branch";
    EXPECT_NE(records.at(3), recordsBefore.at(3)) << "Murs";
    FreeEstimateWindowSlot(0);
    delete window;
}

// A roll-up still due when its window closes never runs on the closed
// database: closing within the timer's delay ends nothing.
TEST(Poste, ARollUpDueWhenTheWindowClosesDoesNotRun)
{
    EstimateWindowTestBed bed;
    QPointer<Poste> window = openWindow(bed, QStringLiteral("Closing.DEV"));
    ASSERT_FALSE(window->loadingFailed());
    sheet::SheetView &view = window->quotationView();
    view.setActiveCell(4 + kFirstTaskRow, TreeColumn::UnitPrice);
    view.show();
    QTest::keyClicks(&view, QStringLiteral("12"));
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(quotationEditState(window->estimate()).deferredRollUpDue);
    window->unloadWindow();
    EXPECT_FALSE(quotationEditState(window->estimate()).deferredRollUpDue);
    QTest::qWait(400);        // past the timer's 250 ms
    EXPECT_NO_THROW(runDeferredRollUp(window->estimate()));
    EXPECT_TRUE(bed.prompts().messageTexts().isEmpty()) << bed.prompts().messageTexts().join('|').toStdString();
    FreeEstimateWindowSlot(0);
    delete window;
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// The point of the view at the centre of cell (row, column), or in its
// heading for row 0 (the column's heading).
QPoint pointOf(sheet::SheetView &view, int row, int column)
{
    const sheet::RangeRect rect = view.rangeToTwips({std::max(row, 1), column, std::max(row, 1), column});
    const int y = row == 0 ? view.display().headingHeight / 2 : rect.top + rect.height / 2;
    return QPoint((rect.left + rect.width / 2) / 15, y / 15);
}

// The bill shown (view B), with a cell in bold Verdana 10.5 centred across
// its selection and the cell beside it in italic Courier: the format tools of
// the bar show the cell the user clicks.
TEST(Poste, TheFormatToolsOfTheBarFollowTheCellClickedInTheBill)
{
    EstimateWindowTestBed bed;
    QPointer<Poste> window = openWindow(bed, QStringLiteral("Format.DEV"));
    window->resize(900, 600);
    window->show();
    sheet::Workbook &book = window->estimate().quotation();
    book.changeFormat(kBillSheet, {3, 3, 3, 3}, [](sheet::CellFormat &f) {
        f.fontName = QStringLiteral("Verdana");
        f.fontSize = 210;
        f.bold = true;
        f.italic = false;
        f.underline = true;
        f.horizontal = sheet::HorizontalAlignment::CenterAcrossSelection;
    });
    book.changeFormat(kBillSheet, {3, 2, 3, 2}, [](sheet::CellFormat &f) {
        f.fontName = QStringLiteral("Courier New");
        f.fontSize = 160;
        f.bold = false;
        f.italic = true;
        f.underline = false;
        f.horizontal = sheet::HorizontalAlignment::Right;
    });
    window->estimate().window().TheWhereAmI = View::B;
    sheet::SheetView &view = window->quotationView();
    view.setSheet(kBillSheet);
    sheet::SheetDisplay display = view.display(); // the bill shows its headings
    display.rowHeadings = display.columnHeadings = true;
    view.setDisplay(display);
    view.setTopLeft(1, 1);
    bar::CommandBar &bar = bed.commandBar();
    const struct { int column; const char *font, *size; bool bold, italic, underline, merged, right; } cases[] = {
        {3, "Verdana", " 10.5", true, false, true, true, false},
        {2, "Courier New", " 8", false, true, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.font);
        view.setTopLeft(1, c.column); // the user scrolls to the column
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointOf(view, 3, c.column));
        ASSERT_EQ(view.activeColumn(), c.column);
        EXPECT_EQ(bar.tool("ID_Font")->text(), QString::fromLatin1(c.font));
        EXPECT_EQ(bar.tool("ID_Size")->text(), QString::fromLatin1(c.size));
        EXPECT_EQ(bed.pressed("ID_Bold"), c.bold);
        EXPECT_EQ(bed.pressed("ID_Italic"), c.italic);
        EXPECT_EQ(bed.pressed("ID_Underline"), c.underline);
        EXPECT_EQ(bed.pressed("ID_Fusionneretcentrer"), c.merged);
        EXPECT_EQ(bed.pressed("ID_AlignRight"), c.right);
        EXPECT_FALSE(bed.pressed("ID_Center"));
    }

    // Over the column headings of the bill the sheet's protection is off, so
    // that a click selects whole columns; over the cells it is on again.
    view.setTopLeft(1, 3);
    QTest::mouseMove(view.viewport(), pointOf(view, 0, 3));
    EXPECT_FALSE(book.isSheetProtected(kBillSheet));
    QTest::mouseMove(view.viewport(), pointOf(view, 9, 3));
    EXPECT_TRUE(book.isSheetProtected(kBillSheet));
    FreeEstimateWindowSlot(0);
    delete window;
}

// Activating a window gives the bar its link tools: none while the bill
// takes coefficients (linking off), else the removal of every link, with
// linking one task waiting for a task to be chosen.
TEST(Poste, ActivationSetsTheLinkToolsOfTheEstimate)
{
    const struct { qint32 envirWord; bool autoLinks, linkThis, removeLink, removeAll; } cases[] = {
        {0x800, false, false, false, false},
        {0, true, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.envirWord);
        EstimateWindowTestBed bed;
        QPointer<Poste> window = openWindow(bed, QStringLiteral("Links.DEV"));
        window->estimate().window().EnvirWord = c.envirWord;
        window->Form_Activate();
        EXPECT_EQ(bed.commandBar().tool("ID_CreateAutoLinks")->isEnabled(), c.autoLinks);
        EXPECT_EQ(bed.commandBar().tool("ID_LinkThisTask")->isEnabled(), c.linkThis);
        EXPECT_EQ(bed.commandBar().tool("ID_RemoveLink")->isEnabled(), c.removeLink);
        EXPECT_EQ(bed.commandBar().tool("ID_RemoveAllLinks")->isEnabled(), c.removeAll);
        FreeEstimateWindowSlot(0);
        delete window;
    }
}

// The records a typed price's roll-up keeps in memory reach the file before
// anything else uses it: the save, the close, an undo point. Another
// connection reads the file as another program would.
TEST(Poste, RecordsKeptByTheRollUpReachTheFileOnSaveCloseAndUndoPoint)
{
    const struct
    {
        const char *name;
        std::function<void(Poste &)> use;
    } cases[] = {
        {"Save.DEV", [](Poste &) { EXPECT_EQ(SaveEstimate(), SaveResult::Saved); }},
        {"Close.DEV", [](Poste &window) { window.unloadWindow(); }},
        {"Undo.DEV",
         [](Poste &window) {
             db::Workspace &workspace = window.estimate().MyWorkspace();
             workspace.beginTrans(); // the minute's undo point
             workspace.rollback();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EstimateWindowTestBed bed;
        QPointer<Poste> window = openCalculatedWindow(bed, QString::fromLatin1(c.name));
        ASSERT_FALSE(window->loadingFailed());
        EstimateContext &estimate = window->estimate();
        const QString path = EstimateWindows[0].WindowFilePath;
        const auto storedTotal = [&path](const char *code) {
            db::Workspace elsewhere;
            db::OpenOptions readOnly;
            readOnly.readOnly = true;
            db::Database file = elsewhere.openDatabase(path, readOnly);
            db::Recordset rs = file.openRecordset(QStringLiteral("SELECT WPRForcedTotalPrice FROM WordProc WHERE WPRIndex = ?"),
                                                  {QString::fromLatin1(code)}, db::RecordsetType::Snapshot);
            return rs.value(0).toDouble();
        };
        sheet::SheetView &view = window->quotationView();
        view.setActiveCell(3 + kFirstTaskRow, TreeColumn::UnitPrice);
        view.show();
        QTest::keyClicks(&view, QStringLiteral("80"));
        QTest::keyClick(&view, Qt::Key_Return);
        runDeferredRollUp(estimate);
        ASSERT_TRUE(rollupMemory(estimate)->hasPendingWrites());
        EXPECT_EQ(storedTotal("0100000000000000"), 200 + 50 + 30) << "not written yet";
        c.use(*window);
        EXPECT_EQ(storedTotal("0100000000000000"), 200 + 80 + 30);
        EXPECT_FALSE(rollupMemory(estimate)->hasPendingWrites());
        FreeEstimateWindowSlot(0);
        delete window;
    }
}

// Prices typed one after the other, each rolled up from the memory, leave
// the records a roll-up from the file gives.
TEST(Poste, RollUpsFromMemoryLeaveTheRecordsAFullRollUpGives)
{
    EstimateWindowTestBed bed;
    QPointer<Poste> window = openCalculatedWindow(bed, QStringLiteral("Memory.DEV"));
    ASSERT_FALSE(window->loadingFailed());
    EstimateContext &estimate = window->estimate();
    sheet::SheetView &view = window->quotationView();
    view.show();
    const struct
    {
        int row, column;
        const char *typed;
    } entries[] = {{3, TreeColumn::UnitPrice, "80"}, {4, TreeColumn::Quantity, "5"}, {2, TreeColumn::UnitPrice, "90"}};
    for (const auto &entry : entries) {
        view.setActiveCell(entry.row + kFirstTaskRow, entry.column);
        QTest::keyClicks(&view, QString::fromLatin1(entry.typed));
        QTest::keyClick(&view, Qt::Key_Return);
        runDeferredRollUp(estimate);
    }
    const QStringList fromMemory = taskRecords(estimate);
    const QStringList shown = treeRows(estimate.quotation(), 4 + kFirstTaskRow);
    // A fresh memory reads every record from the file.
    installRollupMemory(estimate);
    rollUpWindowPrices(estimate, false);
    EXPECT_EQ(taskRecords(estimate), fromMemory);
    EXPECT_EQ(treeRows(estimate.quotation(), 4 + kFirstTaskRow), shown);
    FreeEstimateWindowSlot(0);
    delete window;
}

// The tab strips change the view or the sheet by a click only: the wheel and
// the keys over them leave the tabs as they are, and they never take the
// keyboard from the view's grid.
TEST(Poste, TheTabStripsTurnOnlyByAClick)
{
    EstimateWindowTestBed bed;
    QPointer<Poste> window = openWindow(bed, QStringLiteral("Tabs.DEV"));
    ASSERT_FALSE(window->loadingFailed());
    window->show();
    auto *viewTabs = window->findChild<QTabBar *>(QStringLiteral("TabStrip1_1"));
    ASSERT_TRUE(viewTabs);
    const int shownTab = viewTabs->currentIndex();
    const View shownView = window->TheWhereAmI();
    for (const int delta : {-120, 120, -120}) {
        QWheelEvent wheel(QPointF(10, 5), viewTabs->mapToGlobal(QPointF(10, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewTabs, &wheel);
    }
    for (const int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_End}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(viewTabs, &press);
    }
    EXPECT_EQ(viewTabs->currentIndex(), shownTab);
    EXPECT_EQ(window->TheWhereAmI(), shownView);
    EXPECT_EQ(viewTabs->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(window->sheetTabs().focusPolicy(), Qt::NoFocus);
    FreeEstimateWindowSlot(0);
    delete window;
}

// The environment takes the quotation's totals two seconds after the
// estimate's row was written, not only at the next calculation.
TEST(Poste, TheEnvironmentTakesTheNewTotalsOnceTheirWritingIsOver)
{
    EstimateWindowTestBed bed;
    setMessageForTests(1272, QStringLiteral("BORD_TotalPrix"));
    setMessageForTests(1273, QStringLiteral("BORD_TotalVente"));
    setMessageForTests(1693, QStringLiteral("BORD_TotalRevientNonForce"));
    QPointer<Poste> window = openCalculatedWindow(bed, QStringLiteral("Totals.DEV"));
    ASSERT_FALSE(window->loadingFailed());
    EstimateContext &estimate = window->estimate();
    ASSERT_GT(estimate.workbook(1).sheetCount(), 0);
    window->Timer14_Timer();
    sheet::Workbook &environment = estimate.workbook(1);
    const sheet::Workbook &book = estimate.quotation();
    EXPECT_EQ(environment.nameDefinition(QStringLiteral("BORD_TotalPrix")),
              QString::number(book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice), 'g', 15));

    sheet::SheetView &view = window->quotationView();
    view.setActiveCell(4 + kFirstTaskRow, TreeColumn::Quantity);
    view.show();
    QTest::keyClicks(&view, QStringLiteral("5"));
    QTest::keyClick(&view, Qt::Key_Return);
    runDeferredRollUp(estimate);
    const double total = book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice);
    ASSERT_EQ(total, 300) << "3 m2 of paint became 5";
    EXPECT_TRUE(window->finishingPutOffWork()) << "the totals' row written, the environment's turn is due";
    EXPECT_NE(environment.nameDefinition(QStringLiteral("BORD_TotalPrix")), QStringLiteral("300"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->finishingPutOffWork(); }, 10000));
    EXPECT_EQ(environment.nameDefinition(QStringLiteral("BORD_TotalPrix")), QStringLiteral("300"));
    FreeEstimateWindowSlot(0);
    delete window;
}

// The EnabledChange events a widget receives.
class EnabledChanges : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            ++count;
        return false;
    }
};

// A silent pass of the engine disables the interface without switching the
// window's widgets off and on again: they take the state the pass leaves,
// and take the disabling at once should an event loop run during the pass.
TEST(Poste, AQuietPassLeavesTheWidgetsInTheStateItEndsIn)
{
    EstimateWindowTestBed bed;
    QPointer<Poste> window = openWindow(bed, QStringLiteral("Quiet.DEV"));
    ASSERT_FALSE(window->loadingFailed());
    window->show();
    SetWindowsEnabled(-1);
    QCoreApplication::processEvents();
    sheet::SheetView &grid = window->quotationView();
    EnabledChanges changes;
    grid.installEventFilter(&changes);

    {
        const QuietWindowsDisabledGuard quiet;
        EXPECT_EQ(WindowsDisabled, -1);
        EXPECT_TRUE(grid.isEnabled());
    }
    EXPECT_EQ(WindowsDisabled, 0);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(grid.isEnabled());
    EXPECT_EQ(changes.count, 0);

    {
        const QuietWindowsDisabledGuard quiet;
        OperationInProgress = -1;
    }
    EXPECT_FALSE(window->isEnabled()) << "the operation around the pass keeps the window disabled";
    EXPECT_FALSE(grid.isEnabled());
    OperationInProgress = 0;
    SetWindowsEnabled(-1);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(grid.isEnabled());

    {
        const QuietWindowsDisabledGuard quiet;
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->isEnabled()) << "events handled during the pass find the window disabled";
        EXPECT_FALSE(grid.isEnabled());
        SetWindowsEnabled(0);
    }
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(grid.isEnabled());
    grid.removeEventFilter(&changes);
    FreeEstimateWindowSlot(0);
    delete window;
}

} // namespace
} // namespace kz
