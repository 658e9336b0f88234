/*
 * Drives a SheetView with simulated keys, clicks, wheel turns and drags, then compares the
 * listener's log, the workbook's cells and the view's state with what is expected. The fixture
 * joins three objects: the view works on the workbook and raises its events to the recording
 * listener, which asks the view for the active cell when the selection changes. Because events
 * arrive synchronously, the log is complete as soon as the simulated input returns, so the tests
 * read it without waiting. Positions come from the view's own twip rectangles, turned into pixels,
 * so clicks still hit their cells after a scroll or a zoom. Tests that look at one step clear the
 * log just before it.
 */
#include "control_drag.h"
#include "fitted_sizes.h"
#include "object_properties_dialog.h"
#include "platform/sheet/cell_address.h"
#include "sheet_view.h"
#include "platform/sheet/picture_objects.h"
#include "sheet_view_listener.h"
#include "test_printers.h"

#include <QLineEdit>
#include <QTabBar>
#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace kz::sheet {
namespace {

// Writes every event as one line, so a test compares whole sequences.
class RecordingListener : public SheetViewListener
{
public:
    // Must be set before the selection can change, as selectionChanged() reads the active cell
    // through it; SetUp() does so before installing the listener.
    SheetView *view = nullptr;
    // Both refuseEnd and cancelInEnd refuse the end of the edit; cancelInEnd also closes the edit
    // from inside the handler.
    bool refuseStart = false, refuseEnd = false, cancelInEnd = false;
    // An empty string means no replacement, so this switch cannot ask for an empty text to be
    // stored.
    QString replaceEnd;                       // stored instead of the typed text when set
    QStringList log;

    void startEdit(QString &text, bool &cancel) override
    {
        // Logged before the answer is given, so a refused start leaves its line in the log too.
        log << QStringLiteral("StartEdit ") + text;
        cancel = refuseStart;
    }
    void endEdit(QString &text, bool &cancel) override
    {
        // The typed text is logged before it is replaced: after typing 42 with replaceEnd "forty",
        // the log says "EndEdit 42" while the cell holds "forty".
        log << QStringLiteral("EndEdit ") + text;
        if (!replaceEnd.isEmpty())
            text = replaceEnd;
        // The refusal is set in the cancelling case as well: it tells the view to store nothing,
        // whereas cancelEdit() closes the edit. The nested call raises its own event at once, so
        // "CancelEdit" follows "EndEdit" in the log before this handler returns.
        cancel = refuseEnd || cancelInEnd;
        if (cancelInEnd)
            view->cancelEdit();
    }
    void cancelEdit() override { log << QStringLiteral("CancelEdit"); }
    void selectionChanged() override
    {
        // The event carries no position, so the line shows what the view answers at that moment; a
        // selection event raised before the active cell had moved would log the old cell.
        log << QStringLiteral("SelChange %1 %2").arg(view->activeRow()).arg(view->activeColumn());
    }
    void topLeftChanged() override { log << QStringLiteral("TopLeftChanged"); }
    void keyDown(int &keyCode, int shift) override { log << QStringLiteral("KeyDown %1 %2").arg(keyCode).arg(shift); }
    void keyPress(int &keyAscii) override { log << QStringLiteral("KeyPress %1").arg(keyAscii); }
    void keyUp(int &keyCode, int shift) override { log << QStringLiteral("KeyUp %1").arg(keyCode); }
    void mouseDown(int button, int, int, int) override { log << QStringLiteral("MouseDown %1").arg(button); }
    void mouseUp(int button, int, int, int) override { log << QStringLiteral("MouseUp %1").arg(button); }
    void click(int row, int column) override { log << QStringLiteral("Click %1 %2").arg(row).arg(column); }
    // Answer given to wheel(): true keeps the view from scrolling itself.
    bool takeWheel = false;
    void wheel(int notches, bool &handled) override
    {
        log << QStringLiteral("Wheel %1").arg(notches);
        handled = takeWheel;
    }
    void doubleClick(int row, int column, bool &) override { log << QStringLiteral("DblClick %1 %2").arg(row).arg(column); }
    void objectClicked(int id) override { log << QStringLiteral("ObjectClicked %1").arg(id); }
    void objectValueChanged(int id) override { log << QStringLiteral("ObjectValueChanged %1").arg(id); }
    void dragOver(QWidget *source, int, int, int state) override
    {
        // Logs the source's object name, so a test must name its widget to recognise it in the
        // log.
        log << QStringLiteral("DragOver %1 %2").arg(source->objectName()).arg(state);
    }
    void dragDrop(QWidget *source, int, int) override { log << QStringLiteral("DragDrop %1").arg(source->objectName()); }
    void modified() override { log << QStringLiteral("Modified"); }
    void recalcEnded() override { log << QStringLiteral("RecalcEnded"); }
};

// Common ground of the tests: a 640 by 400 view on an empty workbook, the cursor on row 2, column
// 2, and an empty log. The workbook is declared before the view and is therefore destroyed after
// it, so the address given to the view stays valid for the view's whole life.
class SheetViewTest : public ::testing::Test
{
protected:
    Workbook workbook;
    SheetView view;
    RecordingListener listener;

    void SetUp() override
    {
        // The size matters: at 15 twips a pixel, 400 pixels hold about 22 rows of 255 twips under
        // the headings, so the low rows the tests click are on screen.
        view.resize(640, 400);
        view.setWorkbook(&workbook);
        listener.view = &view;
        view.setListener(&listener);
        view.setActiveCell(2, 2);
        // Comes last because placing the cursor with the listener installed raises an event;
        // without it every expected sequence would have to begin with "SelChange 2 2".
        listener.log.clear();
    }

    // The centre of a cell in viewport pixels.
    QPoint centreOf(int row, int column) const
    {
        // Twips become pixels by dividing by 15 (1440 twips to the inch, 96 pixels to the inch).
        // For cell (2, 2) in the default layout, left is 600 + 960 = 1560 and width 960, so x is
        // 2040 / 15 = 136; top is 510 and height 255, so y is 637 / 15 = 42.
        const RangeRect rect = view.rangeToTwips({row, column, row, column});
        return {(rect.left + rect.width / 2) / 15, (rect.top + rect.height / 2) / 15};
    }
};

// Fixes the order of a whole entry: the first character opens the edit and is its starting text,
// and Enter stores and recalculates before the cursor moves. Enter ends the edit at its KeyDown,
// so no KeyPress is expected for it.
TEST_F(SheetViewTest, TypingIntoACellRaisesTheEditCycleInOrder)
{
    QTest::keyClick(&view, Qt::Key_5);
    QTest::keyClick(&view, Qt::Key_Return);
    const QStringList expected{"KeyDown 53 0", "KeyPress 53", "StartEdit 5", "KeyUp 53",
                               "KeyDown 13 0", "EndEdit 5",   "Modified",    "RecalcEnded",
                               "SelChange 3 2", "KeyUp 13"};
    EXPECT_EQ(listener.log, expected);
    EXPECT_EQ(workbook.number(1, 2, 2), 5);
    EXPECT_FALSE(view.isEditing());
}

// The first key opens the edit and the second goes on in it; Tab then ends it and moves one column
// right. The cell must hold the handler's text, not 42.
TEST_F(SheetViewTest, TheTextLeftByTheEndHandlerIsStored)
{
    listener.replaceEnd = QStringLiteral("forty");
    QTest::keyClicks(&view, QStringLiteral("42"));
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(workbook.text(1, 2, 2), QStringLiteral("forty"));
    EXPECT_EQ(view.activeColumn(), 3);
}

TEST_F(SheetViewTest, EscapeCancelsTheEditAndKeepsTheCell)
{
    workbook.setText(1, 2, 2, QStringLiteral("old"));
    QTest::keyClick(&view, Qt::Key_7);
    // Drops the events of opening the edit, so the comparison below covers Escape alone and proves
    // that no EndEdit is raised.
    listener.log.clear();
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(listener.log, (QStringList{"KeyDown 27 0", "CancelEdit", "KeyUp 27"}));
    EXPECT_EQ(workbook.text(1, 2, 2), QStringLiteral("old"));
    EXPECT_FALSE(view.isEditing());
}

// A refusal also stops what would follow the end: no Modified, no RecalcEnded and no move, so the
// cursor is still on row 2.
TEST_F(SheetViewTest, ARefusedEndKeepsTheOldContentAndTheEditOpen)
{
    workbook.setText(1, 2, 2, QStringLiteral("old"));
    listener.refuseEnd = true;
    QTest::keyClick(&view, Qt::Key_9);
    listener.log.clear();
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(listener.log, (QStringList{"KeyDown 13 0", "EndEdit 9", "KeyUp 13"}));
    EXPECT_EQ(workbook.text(1, 2, 2), QStringLiteral("old"));
    EXPECT_TRUE(view.isEditing());
    EXPECT_EQ(view.activeRow(), 2);
}

// Calls back into the view while it is raising endEdit. The view must notice on return that the
// edit is gone: it neither stores the 9 nor moves the cursor, and CancelEdit appears once.
TEST_F(SheetViewTest, AnEndHandlerThatCancelsClosesTheEdit)
{
    workbook.setText(1, 2, 2, QStringLiteral("old"));
    listener.cancelInEnd = true;
    QTest::keyClick(&view, Qt::Key_9);
    listener.log.clear();
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(listener.log, (QStringList{"KeyDown 13 0", "EndEdit 9", "CancelEdit", "KeyUp 13"}));
    EXPECT_EQ(workbook.text(1, 2, 2), QStringLiteral("old"));
    EXPECT_FALSE(view.isEditing());
}

TEST_F(SheetViewTest, ARefusedStartOpensNoEdit)
{
    listener.refuseStart = true;
    QTest::keyClick(&view, Qt::Key_A);
    EXPECT_FALSE(view.isEditing());
    EXPECT_TRUE(workbook.text(1, 2, 2).isEmpty());
}

// The formula is stored without its equals sign and the edit shows it with one. From "=1+2" with
// the caret at the end, Left steps before the 2, Backspace removes the plus and "=12" is left;
// Down must then leave both the edit and the cursor's row alone.
TEST_F(SheetViewTest, F2StartsFromTheEntryAndTheArrowsStayInTheText)
{
    workbook.setFormula(1, 2, 2, QStringLiteral("1+2"));
    QTest::keyClick(&view, Qt::Key_F2);
    ASSERT_TRUE(view.isEditing());
    EXPECT_TRUE(listener.log.contains(QStringLiteral("StartEdit =1+2"))) << listener.log.join(u',').toStdString();
    QTest::keyClick(&view, Qt::Key_Left);
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_TRUE(view.isEditing());
    EXPECT_EQ(view.editText(), QStringLiteral("=12"));
    EXPECT_EQ(view.activeRow(), 2);
}

TEST_F(SheetViewTest, KeysMoveTheActiveCell)
{
    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Tried both ways for Enter, and false for Tab to show that Tab moves right whatever it
        // says.
        bool enterMovesDown;
        int row, column;
    } cases[] = {
        {"down", Qt::Key_Down, Qt::NoModifier, true, 3, 2},
        {"up", Qt::Key_Up, Qt::NoModifier, true, 1, 2},
        {"left", Qt::Key_Left, Qt::NoModifier, true, 2, 1},
        {"right", Qt::Key_Right, Qt::NoModifier, true, 2, 3},
        {"enter moves down", Qt::Key_Return, Qt::NoModifier, true, 3, 2},
        {"enter stays", Qt::Key_Return, Qt::NoModifier, false, 2, 2},
        {"shift enter moves up", Qt::Key_Return, Qt::ShiftModifier, true, 1, 2},
        {"tab", Qt::Key_Tab, Qt::NoModifier, false, 2, 3},
        {"home", Qt::Key_Home, Qt::NoModifier, true, 2, 1},
        {"ctrl home", Qt::Key_Home, Qt::ControlModifier, true, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same cell, so the expected positions don't depend on the order
        // of the table.
        view.setActiveCell(2, 2);
        SheetInteraction interaction = view.interaction();
        interaction.enterMovesDown = c.enterMovesDown;
        view.setInteraction(interaction);
        // Cleared after the cursor was put back, since that may itself log a selection change.
        listener.log.clear();
        QTest::keyClick(&view, c.key, c.modifiers);
        EXPECT_EQ(view.activeRow(), c.row);
        EXPECT_EQ(view.activeColumn(), c.column);
        // Where the cursor is expected to stay, as in "enter stays", the check turns round:
        // "SelChange 2 2" must be missing from the log.
        const bool moved = c.row != 2 || c.column != 2;
        EXPECT_EQ(listener.log.contains(QStringLiteral("SelChange %1 %2").arg(c.row).arg(c.column)), moved);
    }
}

TEST_F(SheetViewTest, EnterAfterAnEditStaysWhenEnterDoesNotMoveDown)
{
    SheetInteraction interaction = view.interaction();
    interaction.enterMovesDown = false;
    view.setInteraction(interaction);
    QTest::keyClick(&view, Qt::Key_4);
    // Key_Enter is the keypad's key, while the other tests press Key_Return; both must end the
    // edit.
    QTest::keyClick(&view, Qt::Key_Enter);
    EXPECT_EQ(workbook.number(1, 2, 2), 4);
    EXPECT_EQ(view.activeRow(), 2);
    // The lines are joined because contains() on a list compares whole lines, while here any line
    // with SelChange in it, whatever its position, must fail.
    EXPECT_FALSE(listener.log.join(u',').contains(QStringLiteral("SelChange")));
}

TEST_F(SheetViewTest, MovesSkipHiddenRows)
{
    // Hides rows 3 to 4 of sheet 1, so one step down from row 2 has to land on row 5.
    workbook.setRowsHidden(1, 3, 4, true);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.activeRow(), 5);
}

// The anchor stays put and the far edge moves. From (4, 3), three steps right take the last column
// from 3 to 6 and one step down takes the last row to 5. Five steps left bring that edge from 6 to
// 1, past the anchor's column, which then becomes the last column of the area.
TEST_F(SheetViewTest, EachShiftArrowGrowsTheSelectionFromTheAnchorByOneMore)
{
    view.setActiveCell(4, 3);
    for (int press = 0; press < 3; ++press)
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view.selection(), (Area{4, 3, 5, 6}));
    EXPECT_EQ(view.activeColumn(), 3) << "the cursor stays on the anchor";
    for (int press = 0; press < 5; ++press)
        QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(view.selection(), (Area{4, 1, 5, 3})) << "back over the anchor to its left";
}

TEST_F(SheetViewTest, CodeChangingTheSelectionRaisesSelChangeOnce)
{
    view.setActiveCell(4, 3);
    EXPECT_EQ(listener.log, QStringList{"SelChange 4 3"});
    // Choosing the cell that is already active must add no line to the log.
    view.setActiveCell(4, 3);
    EXPECT_EQ(listener.log.size(), 1);
    ASSERT_TRUE(view.setSelectionText(QStringLiteral("B2:C5,E1")));
    // With several areas the cursor goes to the first cell of the first one, B2 here, not to the
    // area named last.
    EXPECT_EQ(listener.log.last(), QStringLiteral("SelChange 2 2"));
    EXPECT_EQ(view.selectionText(), QStringLiteral("B2:C5,E1"));
    // A text that names no range is answered with false.
    EXPECT_FALSE(view.setSelectionText(QStringLiteral("nowhere")));
}

// The selection changes on the press, so a handler of click already finds the new active cell; the
// click itself is reported after the button is released.
TEST_F(SheetViewTest, AMouseClickSelectsThenReportsTheClick)
{
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(4, 3));
    EXPECT_EQ(listener.log, (QStringList{"MouseDown 1", "SelChange 4 3", "MouseUp 1", "Click 4 3"}));
}

TEST_F(SheetViewTest, ShiftAndAClickOnARowHeadingSelectsWholeRowsFromTheAnchor)
{
    // Two pixels from the left edge lies in the row headings, which are 600 / 15 = 40 pixels wide;
    // the height is taken from a cell of the same row.
    auto heading = [this](int row) { return QPoint(2, centreOf(row, 1).y()); };
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, heading(3));
    EXPECT_EQ(view.selection().firstRow, 3);
    EXPECT_EQ(view.selection().lastColumn, kMaxColumns);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, heading(6));
    const Area rows = view.selection();
    EXPECT_EQ(rows.firstRow, 3);
    EXPECT_EQ(rows.lastRow, 6);
    EXPECT_EQ(rows.firstColumn, 1);
    EXPECT_EQ(rows.lastColumn, kMaxColumns);
    EXPECT_EQ(view.activeRow(), 3) << "the cursor stays on the anchor's row";
}

TEST_F(SheetViewTest, ShiftAndAClickOnAColumnHeadingSelectsWholeColumnsFromTheAnchor)
{
    // Two pixels from the top lies in the column headings, which are 255 / 15 = 17 pixels high.
    auto heading = [this](int column) { return QPoint(centreOf(1, column).x(), 2); };
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, heading(5));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, heading(2));
    // The second click is left of the first, so the anchor's column 5 ends up as the last column
    // of the area and 2 as the first.
    EXPECT_EQ(view.selection(), (Area{1, 2, kMaxRows, 5}));
    EXPECT_EQ(view.activeColumn(), 5) << "the cursor stays on the anchor's column";
}

TEST_F(SheetViewTest, RowsChosenWholeByAClickOnACellAndMoreAreasAddedWithCtrl)
{
    SheetInteraction interaction = view.interaction();
    // Rows below row 1 are taken whole when one of their cells is clicked; row 1 still selects
    // single cells, as in a list under a title row.
    interaction.wholeRowsBelow = 1;
    interaction.addAreas = true;
    view.setInteraction(interaction);
    const struct
    {
        int row, column;
        Qt::KeyboardModifiers modifiers;
        const char *selection;
    } clicks[] = {
        {1, 3, Qt::NoModifier, "C1"},                     // the first row keeps its cells
        {3, 2, Qt::NoModifier, "3:3"},                     // a cell below it: its whole row
        {5, 4, Qt::ShiftModifier, "3:5"},                  // Shift: whole rows from the anchor
        {9, 1, Qt::ControlModifier, "3:5,9:9"},            // Ctrl: one more area
        {2, 2, Qt::NoModifier, "2:2"},                     // a plain click starts again
    };
    // The clicks build on one another: the Shift click extends from row 3 of the click before it
    // and the Ctrl click adds to the result, so the order of the table matters.
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.selection);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, c.modifiers, centreOf(c.row, c.column));
        QStringList areas;
        // An area across all columns is written by its row numbers, another one by its first cell.
        // The letter is counted from A, so column 3 gives 'A' + 3 - 1 = C; one letter is enough up
        // to column 26.
        for (const Area &area : view.selections()) {
            if (area.firstColumn == 1 && area.lastColumn == kMaxColumns)
                areas << QStringLiteral("%1:%2").arg(area.firstRow).arg(area.lastRow);
            else
                areas << QStringLiteral("%1%2").arg(QChar(u'A' + area.firstColumn - 1)).arg(area.firstRow);
        }
        EXPECT_EQ(areas.join(u','), QString::fromLatin1(c.selection));
    }
    // Without the choices, Ctrl and a click on a cell select that cell alone.
    view.setInteraction(SheetInteraction());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(4, 2));
    EXPECT_EQ(view.selections().size(), 1u);
    // The last click of the table had left row 2 selected whole, so a last column of 2 shows that
    // the row choice is gone as well as the added areas.
    EXPECT_EQ(view.selection().lastColumn, 2);
}

// The open edit is stored between the press and the selection change, while the old cell is still
// the active one; in the other order the 8 could land in the clicked cell.
TEST_F(SheetViewTest, ClickingAnotherCellEndsTheEditFirst)
{
    QTest::keyClick(&view, Qt::Key_8);
    listener.log.clear();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(5, 2));
    EXPECT_EQ(listener.log,
              (QStringList{"MouseDown 1", "EndEdit 8", "Modified", "RecalcEnded", "SelChange 5 2", "MouseUp 1",
                           "Click 5 2"}));
    EXPECT_EQ(workbook.number(1, 2, 2), 8);
}

TEST_F(SheetViewTest, ScrollingByCodeMovesTheTopLeftCell)
{
    view.setTopLeft(60000, 3);
    EXPECT_EQ(listener.log, QStringList{"TopLeftChanged"});
    EXPECT_EQ(view.topRow(), 60000);
    // The point asked for is 30 twips, or two pixels, inside the cell's corner, so the answer
    // doesn't hang on which cell owns the border.
    const CellPosition cell = view.cellAt(view.rangeToTwips({60000, 3, 60000, 3}).left + 30,
                                          view.rangeToTwips({60000, 3, 60000, 3}).top + 30);
    EXPECT_EQ(cell, (CellPosition{60000, 3}));
    view.setActiveCell(2, 2);
    view.showActiveCell();
    // Coming back from below, the view scrolls just far enough to show the cursor: row 2 becomes
    // the top row, not row 1.
    EXPECT_EQ(view.topRow(), 2);
}

// A wheel turn is reported with its direction; the view scrolls unless the
// listener takes it.
TEST_F(SheetViewTest, AWheelTurnIsReportedAndScrollsUnlessTaken)
{
    view.show();
    // Qt gives the turn in eighths of a degree, and 120 of them are one notch: -120 is logged as
    // -1 and -240 as -2, negative being towards the user. The position is worked out anew at each
    // turn because the view may have scrolled in between.
    auto turn = [this](int delta) {
        const QPoint at = centreOf(3, 3);
        QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    };
    turn(-120);
    // value(0) gives an empty string when the log is empty, so a missing event fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(listener.log.value(0), QStringLiteral("Wheel -1"));
    EXPECT_GT(view.topRow(), 1);
    view.setTopLeft(1, 1);
    listener.takeWheel = true;
    // Cleared after setTopLeft(), which logs a line of its own and would otherwise sit before the
    // wheel's.
    listener.log.clear();
    turn(-240);
    EXPECT_EQ(listener.log.value(0), QStringLiteral("Wheel -2"));
    EXPECT_EQ(view.topRow(), 1);
}

// A heading shows the view's own text, else the workbook's, else the default.
TEST_F(SheetViewTest, HeadingsShowTheWorkbooksTextsUnlessTheViewHasItsOwn)
{
    workbook.setColumnHeading(1, 3, QStringLiteral("Prix"));
    workbook.setRowHeading(1, 4, QStringLiteral("C"));
    view.setColumnHeadingText(2, QStringLiteral("Own"));
    // Stored in the workbook after the view got its own text for the same column: the view's text
    // must win by rank, not by being set last.
    workbook.setColumnHeading(1, 2, QStringLiteral("Stored"));
    EXPECT_EQ(view.columnHeadingText(1), QStringLiteral("A"));
    EXPECT_EQ(view.columnHeadingText(2), QStringLiteral("Own"));
    EXPECT_EQ(view.columnHeadingText(3), QStringLiteral("Prix"));
    EXPECT_EQ(view.rowHeadingText(4), QStringLiteral("C"));
    EXPECT_EQ(view.rowHeadingText(5), QStringLiteral("5"));
}

TEST_F(SheetViewTest, RangeRectangleIsInTwipsWithAShownFlag)
{
    const RangeRect rect = view.rangeToTwips({1, 1, 2, 2});
    EXPECT_EQ(rect.left, 600);                // the row headings' width
    EXPECT_EQ(rect.top, 255);                 // the column headings' height
    EXPECT_EQ(rect.height, 510);
    EXPECT_EQ(rect.width, 2 * 960);
    EXPECT_TRUE(rect.shown);
    // 500 rows of 255 twips make 8500 pixels, far more than the view's 400, so the range isn't
    // shown in full.
    EXPECT_FALSE(view.rangeToTwips({1, 1, 500, 1}).shown);
    // 300 twips below the 255 of the headings: row 1 covers the first 255 of them, so the height
    // falls in row 2.
    EXPECT_EQ(view.rowAtHeight(255 + 300), 2);
}

TEST_F(SheetViewTest, ZoomScalesTheScreenTwipsOfRangesAndHeadings)
{
    view.setViewScale(200);
    const RangeRect rect = view.rangeToTwips({2, 1, 2, 1});
    // At 200 percent the heading and row 1, both 255 twips high, count double: 510 + 510 = 1020 is
    // the top of row 2.
    EXPECT_EQ(rect.top, 2 * 255 + 2 * 255);
    EXPECT_EQ(rect.height, 2 * 255);
    EXPECT_EQ(rect.left, 2 * 600);
    EXPECT_EQ(view.cellAt(rect.left + 30, rect.top + 30), (CellPosition{2, 1}));
    // Checks the way back as well: the mouse position must be divided by the same scale that
    // rangeToTwips() multiplied with, or another cell would be chosen.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(5, 3));
    EXPECT_EQ((CellPosition{view.activeRow(), view.activeColumn()}), (CellPosition{5, 3}));
}

// The cell's format is never touched, so this also relies on cells being locked by default. Delete
// and a typed character are two separate ways to change a cell, and both must leave it as it is.
TEST_F(SheetViewTest, DeleteLeavesLockedCellsOfAProtectedSheet)
{
    workbook.setText(1, 2, 2, QStringLiteral("kept"));
    workbook.setSheetProtected(1, true);
    QTest::keyClick(&view, Qt::Key_Delete);
    QTest::keyClick(&view, Qt::Key_X);
    EXPECT_EQ(workbook.text(1, 2, 2), QStringLiteral("kept"));
    EXPECT_FALSE(view.isEditing());
}

// The grid edits with the effective format: an empty cell of a range
// unlocked as a whole takes what is typed on a protected sheet, a locked one
// does not.
TEST_F(SheetViewTest, TypingFollowsTheLockedFlagOfTheRangeAnEmptyCellLiesIn)
{
    // Unlocks rows 1 to 11227 from column 27 onwards. Column 30 below lies inside, and column 26
    // is the last one left of the range.
    workbook.changeFormat(1, {1, 27, 11227, kMaxColumns}, [](CellFormat &f) { f.locked = false; });
    workbook.setSheetProtected(1, true);
    // The format has to be kept for the range and not in its cells; otherwise the test would read
    // the flag from a cell and prove nothing about empty ones.
    ASSERT_EQ(workbook.lastRow(1), 0) << "no cell was made for the range";
    view.setActiveCell(5000, 30);
    QTest::keyClicks(&view, QStringLiteral("12"));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(workbook.number(1, 5000, 30), 12);
    view.setActiveCell(5000, 26);
    QTest::keyClicks(&view, QStringLiteral("12"));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(workbook.cellType(1, 5000, 26), CellType::Empty);
}

TEST_F(SheetViewTest, FrozenRowsAndColumnsStayWhileTheRestScrolls)
{
    SheetDisplay display = view.display();
    display.frozenRows = 2;
    display.frozenColumns = 1;
    view.setDisplay(display);
    view.setTopLeft(100, 10);
    const RangeRect frozen = view.rangeToTwips({2, 1, 2, 1});
    EXPECT_EQ(view.cellAt(frozen.left + 30, frozen.top + 30), (CellPosition{2, 1}));
    const RangeRect scrolled = view.rangeToTwips({100, 10, 100, 10});
    // The scrolled part begins right where the frozen one ends: row 100 touches row 2, and column
    // 10 touches column 1.
    EXPECT_EQ(scrolled.top, frozen.top + frozen.height);
    EXPECT_EQ(scrolled.left, frozen.left + frozen.width);
    EXPECT_EQ(view.cellAt(scrolled.left + 30, scrolled.top + 30), (CellPosition{100, 10}));
    view.setTopLeft(1, 1);
    // The top-left cell belongs to the scrolling part, so asking for (1, 1) stops at the first
    // cell that isn't frozen: row 3 and column 2.
    EXPECT_EQ(view.topRow(), 3);
    EXPECT_EQ(view.leftColumn(), 2);
}

TEST_F(SheetViewTest, DraggingAHeadingBorderResizesTheColumn)
{
    const RangeRect b = view.rangeToTwips({1, 2, 1, 2});
    // One pixel before the column's right edge and five down, inside the headings: for column 2,
    // (1560 + 960) / 15 - 1 = 167.
    const QPoint border((b.left + b.width) / 15 - 1, 5);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, border);
    // Built by hand so that it carries the left button as held down, which is what makes the move
    // a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(border + QPoint(40, 0)), QPointF(), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, border + QPoint(40, 0));
    // 40 pixels are 600 twips, so 960 should become about 1560. The 40 twips allowed cover two
    // pixels of grip and the rounding of the column width.
    EXPECT_NEAR(view.rangeToTwips({1, 2, 1, 2}).width, b.width + 40 * 15, 2 * 15 + 10);
    EXPECT_EQ(view.activeColumn(), 2);
}

TEST_F(SheetViewTest, ClickingACheckBoxTogglesItAndReportsTheChange)
{
    // Put in first so that the check box isn't the first object. If a toggle removed the box and
    // added it again, its id or its place after this one could change, which the checks below
    // would show.
    DrawnObject under;   // drawn first, beneath the check box
    under.kind = DrawnObjectKind::Rectangle;
    under.column1 = 8;
    under.row1 = 8;
    under.column2 = 9;
    under.row2 = 9;
    const int underId = workbook.addObject(1, under);
    DrawnObject box;
    box.kind = DrawnObjectKind::CheckBox;
    box.column1 = 4;
    box.row1 = 4;
    box.column2 = 6;
    box.row2 = 5;
    box.text = QStringLiteral("Option");
    const int id = workbook.addObject(1, box);
    const RangeRect cell = view.rangeToTwips({4, 4, 4, 4});
    // Object edges are counted in columns and rows, so the box begins at the corner of cell (4,
    // 4); 20 pixels across and 8 down is well inside it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left / 15 + 20, cell.top / 15 + 8));
    // The same object, in the same place of the drawing order.
    ASSERT_EQ(workbook.objects(1).size(), 2u);
    EXPECT_EQ(workbook.objects(1)[0].id, underId);
    EXPECT_EQ(workbook.objects(1)[1].id, id);
    EXPECT_EQ(workbook.objects(1)[1].state, 1);
    // The order is fixed for the first two events only; the change of value may come anywhere
    // after them.
    EXPECT_EQ(listener.log.mid(0, 2),
              (QStringList{"MouseDown 1", QStringLiteral("ObjectClicked %1").arg(id)}));
    EXPECT_TRUE(listener.log.contains(QStringLiteral("ObjectValueChanged %1").arg(id)));
    // A click on an object selects the object and leaves the cursor on its cell.
    EXPECT_EQ(view.activeRow(), 2);
    EXPECT_EQ(view.selectedObject(), id);
    // With an object selected, Delete removes that object; afterwards 0 means that none is
    // selected.
    QTest::keyClick(&view, Qt::Key_Delete);
    ASSERT_EQ(workbook.objects(1).size(), 1u);
    EXPECT_EQ(workbook.objects(1)[0].id, underId);
    EXPECT_EQ(view.selectedObject(), 0);
}

// A picture is dragged to another place keeping its size, its bottom-right
// corner dragged resizes it, each drag is one change; Delete removes it. On a
// protected sheet it stays where it is.
TEST_F(SheetViewTest, APictureIsMovedByItsBodyResizedByItsCornerAndDeleted)
{
    DrawnObject picture;
    // The length is given explicitly and the escape ends before the P, which isn't a hexadecimal
    // digit, so the array has four bytes. The test compares places and sizes, not what the image
    // shows.
    setPictureImage(picture, QByteArray("\x89PNG", 4));
    picture.column1 = 3;
    picture.row1 = 4;
    picture.column2 = 4;
    picture.row2 = 6;
    const int id = workbook.addObject(1, picture);
    // Press, one move with the button held, release: a whole drag by the given number of pixels.
    const auto drag = [this](QPoint from, QPoint by) {
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + by), QPointF(), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, from + by);
    };
    const auto rectOf = [this](const DrawnObject &o) {
        // The rectangle of the cell holding the object's top-left corner; the casts cut off
        // fractions, such as row 4.5 to row 4.
        const RangeRect first = view.rangeToTwips({int(o.row1), int(o.column1), int(o.row1), int(o.column1)});
        return first;
    };
    const RangeRect cell = rectOf(picture);
    // In the default layout 960 / 15 = 64 and 255 / 15 = 17 pixels.
    const int columnWidth = cell.width / 15, rowHeight = cell.height / 15;
    listener.log.clear();
    // Grabbed 10 pixels across and 5 down, away from the corner that resizes. The move is 64
    // pixels right and 17 / 2 = 8 down, which is 0.47 of a row; the tolerance of 0.05 takes in the
    // difference from a half.
    drag(QPoint(cell.left / 15 + 10, cell.top / 15 + 5), QPoint(columnWidth, rowHeight / 2));
    ASSERT_EQ(workbook.objects(1).size(), 1u);
    DrawnObject moved = workbook.objects(1)[0];
    EXPECT_NEAR(moved.column1, 4, 0.05);
    EXPECT_NEAR(moved.row1, 4.5, 0.05);
    EXPECT_NEAR(moved.column2, 5, 0.05) << "the same width";
    EXPECT_NEAR(moved.row2, 6.5, 0.05) << "the same height";
    // The press, the move and the release together must count as one change of the workbook.
    EXPECT_EQ(listener.log.count(QStringLiteral("Modified")), 1);
    EXPECT_EQ(view.selectedObject(), id);

    // The bottom-right corner, pulled a column wider and a row higher.
    const RangeRect corner = view.rangeToTwips({6, 5, 6, 5});
    // The moved picture ends where column 5 begins and halfway down row 6, and the grip is one
    // pixel inside that corner. Pulling it 64 pixels right and 17 up should give column 6 and row
    // 5.5, with the top-left corner unmoved.
    drag(QPoint(corner.left / 15 - 1, corner.top / 15 + rowHeight / 2 - 1), QPoint(columnWidth, -rowHeight));
    moved = workbook.objects(1)[0];
    EXPECT_NEAR(moved.column1, 4, 0.05);
    EXPECT_NEAR(moved.row1, 4.5, 0.05);
    EXPECT_NEAR(moved.column2, 6, 0.1);
    EXPECT_NEAR(moved.row2, 5.5, 0.1);
    EXPECT_EQ(listener.log.count(QStringLiteral("Modified")), 2);

    workbook.setSheetProtected(1, true);
    // The press falls inside the picture, which covers columns 4 to 6 and rows 4.5 to 5.5. Three
    // columns are far beyond any tolerance, and the whole object is compared, so even a small
    // shift would show.
    drag(QPoint(view.rangeToTwips({5, 4, 5, 4}).left / 15 + 5, view.rangeToTwips({5, 4, 5, 4}).top / 15 + 2),
         QPoint(3 * columnWidth, 0));
    EXPECT_EQ(workbook.objects(1)[0], moved);
    workbook.setSheetProtected(1, false);

    // Selected by code, so the deletion doesn't depend on what the refused drag left selected.
    view.selectObject(id);
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_TRUE(workbook.objects(1).empty());
}

TEST_F(SheetViewTest, ARightClickSetsUpACheckBoxWhoseClicksGoIntoItsLinkedCell)
{
    DrawnObject box;
    box.kind = DrawnObjectKind::CheckBox;
    box.column1 = 4;
    box.row1 = 4;
    box.column2 = 6;
    box.row2 = 5;
    const int id = workbook.addObject(1, box);
    // A formula that reads the linked cell: its result shows that a click on the box also
    // recalculates the sheet.
    workbook.setFormula(1, 1, 1, QStringLiteral("C8*2"));
    const RangeRect cell = view.rangeToTwips({4, 4, 4, 4});
    const QPoint on(cell.left / 15 + 20, cell.top / 15 + 8);

    // Not offered by the view unless asked, nor on a protected sheet.
    QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::NoModifier, on);
    // The caption is still empty, so the click changed nothing. No timer is waiting at this point
    // to close a dialog.
    EXPECT_EQ(workbook.objects(1)[0].text, QString());
    SheetInteraction interaction = view.interaction();
    interaction.objectProperties = true;
    view.setInteraction(interaction);
    workbook.setSheetProtected(1, true);
    QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::NoModifier, on);
    EXPECT_EQ(workbook.objects(1)[0].text, QString());
    workbook.setSheetProtected(1, false);

    bool shown = false;
    // Set before the click because the click doesn't return while the modal dialog is open; the
    // timer fires inside the dialog's own event loop and fills it in from there.
    QTimer::singleShot(0, [&shown] {
        auto *dialog = qobject_cast<ObjectPropertiesDialog *>(QApplication::activeModalWidget());
        // With no such dialog open, `shown` stays false and the assertion after the click reports
        // it.
        if (!dialog)
            return;
        shown = true;
        // A range of two cells can't hold one state. accept() has to leave the dialog open here,
        // so that the caption and the single cell set next still count.
        dialog->linkedCell().setText(QStringLiteral("C8:C9"));
        dialog->accept(); // refused: no single cell
        dialog->caption().setText(QStringLiteral("Porte vitrée"));
        dialog->linkedCell().setText(QStringLiteral("C8"));
        dialog->accept();
    });
    QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::NoModifier, on);
    ASSERT_TRUE(shown);
    EXPECT_EQ(workbook.objects(1)[0].text, QStringLiteral("Porte vitrée"));
    EXPECT_EQ(workbook.objects(1)[0].sourceRange, QStringLiteral("C8"));
    EXPECT_EQ(workbook.number(1, 8, 3), 0) << "the box's state is in its cell at once";
    EXPECT_EQ(view.selectedObject(), id);

    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, on);
    // The tick is written to C8 as 1, and A1 follows with 1 * 2 = 2; the second click writes 0
    // again.
    EXPECT_EQ(workbook.number(1, 8, 3), 1);
    EXPECT_EQ(workbook.number(1, 1, 1), 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, on);
    EXPECT_EQ(workbook.number(1, 8, 3), 0);
}

TEST_F(SheetViewTest, TypingInTheEditBarRunsTheEditCycle)
{
    SheetDisplay display = view.display();
    display.editBar = true;
    view.setDisplay(display);
    view.show();
    workbook.setText(1, 2, 2, QStringLiteral("old"));
    // The text was put straight into the workbook, so the view is told to read it again before the
    // bar is compared.
    view.refresh();
    QLineEdit *bar = view.findChild<QLineEdit *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("old"));
    // The keys go to the bar, not to the grid. The edit therefore starts from the cell's present
    // text and "er" is added to it, whereas a key typed on the grid starts with that character
    // alone.
    QTest::keyClicks(bar, QStringLiteral("er"));
    EXPECT_TRUE(view.isEditing());
    QTest::keyClick(bar, Qt::Key_Return);
    EXPECT_EQ(workbook.text(1, 2, 2), QStringLiteral("older"));
    EXPECT_TRUE(listener.log.contains(QStringLiteral("StartEdit old")));
    EXPECT_TRUE(listener.log.contains(QStringLiteral("EndEdit older")));
}

TEST_F(SheetViewTest, SheetTabsSwitchTheSheet)
{
    // Adds a second sheet after the first. Tabs count from 0 and sheets from 1, so tab 1 is sheet
    // 2.
    workbook.insertSheets(2, 1);
    workbook.setSheetName(2, QStringLiteral("Totaux"));
    SheetDisplay display = view.display();
    display.sheetTabs = true;
    view.setDisplay(display);
    QTabBar *tabs = view.findChild<QTabBar *>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Totaux"));
    listener.log.clear();
    tabs->setCurrentIndex(1);
    EXPECT_EQ(view.sheet(), 2);
    EXPECT_EQ(listener.log.size(), 1);
    // The other direction: changing the sheet by code must move the tab along.
    view.setSheet(1);
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(SheetViewTest, AControlDraggedOverAndDroppedIsReported)
{
    QWidget tree;
    tree.setObjectName(QStringLiteral("Catalog"));
    // The test owns the data, since the drag events built below merely point to it; it has to live
    // until the drop has been sent.
    std::unique_ptr<QMimeData> data(controlDragData(&tree));
    const QPoint at = centreOf(3, 2);
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &drop);
    // Entering gives state 0 and moving gives 2; the drop is reported on its own, with no leaving
    // state before it.
    EXPECT_EQ(listener.log, (QStringList{"DragOver Catalog 0", "DragOver Catalog 2", "DragDrop Catalog"}));
    // Data that carries no control of the program must raise nothing, so the log keeps its three
    // lines.
    QMimeData foreign;
    foreign.setText(QStringLiteral("text from elsewhere"));
    QDragEnterEvent other(at, Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &other);
    EXPECT_EQ(listener.log.size(), 3);
}

// A place the listener refuses shows the drag's refusal; the next place may take it again.
TEST_F(SheetViewTest, APlaceTheListenerRefusesIgnoresTheDragMove)
{
    struct Refusing : RecordingListener
    {
        SheetView *view = nullptr;
        void dragOver(QWidget *, int, int y, int) override
        {
            // The listener gets twips, which cellAt() takes as well. An x of 0 is enough because
            // only the row is looked at.
            if (y < 0 || view->cellAt(0, y).row == 3)
                view->refuseDrop();
        }
    } refusing;
    refusing.view = &view;
    view.setListener(&refusing);
    QWidget tree;
    std::unique_ptr<QMimeData> data(controlDragData(&tree));
    QDragEnterEvent enter(centreOf(4, 2), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &enter);
    const auto moveTo = [&](int row) {
        QDragMoveEvent move(centreOf(row, 2), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // Starts out refused, so a true result can come only from the view accepting the move.
        move.setAccepted(false);
        QApplication::sendEvent(view.viewport(), &move);
        return move.isAccepted();
    };
    // Row 3 is refused first and row 4 taken next, which shows that a refusal holds for one move
    // and isn't carried over.
    EXPECT_FALSE(moveTo(3));
    EXPECT_TRUE(moveTo(4));
    // `refusing` ends with this test's body while the view lives on, so the view mustn't keep its
    // address.
    view.setListener(&listener);
}


// A date or a time typed into a general cell of a narrow column widens the
// column to show it whole rather than hashes; a plain number or a text does
// not, nor does a cell formatted by the user.
TEST_F(SheetViewTest, ADateTypedIntoANarrowColumnWidensIt)
{
    const struct
    {
        const char *typed;
        bool formatted;   // the cell already had a date format of its own
        bool widens;
    } cases[] = {
        {"15/01/2024", false, true},
        {"15/01/2024 8:30", false, true},
        {"1234", false, false},
        {"abcdefghijklmnop", false, false},
        {"15/01/2024", true, false},
    };
    // Every case gets a column of its own, so a width or a format left by one can't help or spoil
    // the next.
    int column = 3;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        workbook.setColumnWidth(1, column, column, 3);
        if (c.formatted)
            workbook.changeFormat(1, {2, column, 2, column}, [](CellFormat &f) { f.numberFormat = QStringLiteral("dd/mm/yy"); });
        view.setActiveCell(2, column);
        QTest::keyClicks(&view, QString::fromUtf8(c.typed));
        QTest::keyClick(&view, Qt::Key_Return);
        EXPECT_EQ(workbook.columnWidth(1, column) > 3, c.widens) << workbook.columnWidth(1, column);
        if (c.widens) {
            // Wider than before isn't enough: the column must be at least as wide as the content
            // of row 2 needs.
            EXPECT_GE(workbook.columnWidth(1, column), fittedColumnWidth(workbook, 1, column, 2, 2));
        }
        ++column;
    }
}

// The apostrophe marks an entry as text. It comes back where the bare text would be read as
// something else ('123 a number, '=A1 a formula, '8:30 a time) and is dropped for 'abc. In ''abc
// the first one is the mark and the second belongs to the text, so both return. Dates, times and
// numbers come back in one fixed form: 8:30 gains its seconds and 1 234,5 loses its space.
TEST_F(SheetViewTest, TheEditorStartsFromWhatTypingWouldGiveBack)
{
    const struct
    {
        const char *typed;
        const char *shown;   // in the editor F2 opens
    } cases[] = {
        {"12%", "12%"},
        {"15/01/2024", "15/01/2024"},
        {"'123", "'123"},
        {"'abc", "abc"},
        {"''abc", "''abc"},
        {"'=A1", "'=A1"},
        {"'VRAI", "'VRAI"},
        {"15.01.2024", "15/01/2024"},
        {"8:30", "08:30:00"},
        {"8:30:15", "08:30:15"},
        {"25:00", "25:00:00"},
        {"15/01/2024 8:30", "15/01/2024 08:30:00"},
        {"1 234,5", "1234,5"},
        {"'8:30", "'8:30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Clears formats along with contents, since a date or a percentage typed in one case may
        // leave a number format that would change how the next entry is read.
        workbook.clearRange(1, {2, 2, 2, 2}, ClearKind::All);
        view.setActiveCell(2, 2);
        QTest::keyClicks(&view, QString::fromUtf8(c.typed));
        QTest::keyClick(&view, Qt::Key_Return);
        // Enter has moved the cursor down, so it is put back before F2 is pressed.
        view.setActiveCell(2, 2);
        EXPECT_EQ(view.entryText(2, 2), QString::fromUtf8(c.shown));
        // Committed again unchanged, the cell keeps its value.
        const Value before = workbook.value(1, 2, 2);
        // Opening and closing the edit without typing must give the same value, of the same kind:
        // the text 123 may not turn into a number, nor a time lose its date part.
        QTest::keyClick(&view, Qt::Key_F2);
        QTest::keyClick(&view, Qt::Key_Return);
        EXPECT_EQ(workbook.value(1, 2, 2), before);
    }
    // In a cell formatted as text, a code reads back without the apostrophe.
    workbook.clearRange(1, {2, 2, 2, 2}, ClearKind::All);
    // The format @ marks the cell as text, so 0123 keeps its leading zero when typed.
    workbook.changeFormat(1, {2, 2, 2, 2}, [](CellFormat &f) { f.numberFormat = QStringLiteral("@"); });
    view.setActiveCell(2, 2);
    QTest::keyClicks(&view, QStringLiteral("0123"));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(workbook.value(1, 2, 2), Value(QStringLiteral("0123")));
    view.setActiveCell(2, 2);
    // No apostrophe is needed here, because the cell's format already makes the entry a text when
    // it is read again.
    EXPECT_EQ(view.entryText(2, 2), QStringLiteral("0123"));
    QTest::keyClick(&view, Qt::Key_F2);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(workbook.value(1, 2, 2), Value(QStringLiteral("0123")));
}

} // namespace
} // namespace kz::sheet
