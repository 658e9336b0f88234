// The minute's Edit menu on real estimate windows: lines inserted, deleted,
// copied, cut and pasted (also from one open estimate into another through
// the buffer database), copied down, grouped for printing and found; each
// command is one undo step.

#include "minute_menu_commands.h"
#include "minute_view.h"
#include "poste.h"

#include "estimate_window_test_support.h"
#include "window_hooks.h"
#include "common/pricedb/transfer_buffer.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "common/number_text.h"
#include "common/field_catalogue.h"
#include "estimating/minute/line_clipboard.h"
#include "estimating/minute/like_lines_carry.h"
#include "estimating/minute/line_find.h"
#include "estimating/minute/minute_bookmarks.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_menus.h"
#include "estimating/minute/minute_state.h"
#include "estimating/minute/minute_statistics.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/db/database.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/tree/tree_model.h"

#include <QTest>
#include <gtest/gtest.h>

namespace kz {
namespace {

// These keys go into the `TaskIndex` column of the `Minute` table. In the tree of the test
// estimates, node "2A" opens the first task and node "3A" the second; the tests move between the
// two through those nodes.
const QString kFondations = QStringLiteral("0101010000000000");
const QString kMurs = QStringLiteral("0101020000000000");

// Lines 1 to `count` of `task`, "<prefix>1", "<prefix>2"...; line k costs k.
void addLines(const QString &path, const QString &task, const QString &prefix, int count)
{
    // The rows are written through a connection of their own, closed at the end, before any window
    // loads the file. Called on an estimate already loaded, it would change rows behind the back
    // of the window's open transaction.
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {task});
    for (int line = 0; line <= count; ++line)
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, "
                                        "Supplier, Reference, Familly, UserDefinedField, DatabaseSource, FreeField, "
                                        "IndexForWholeMinute, Quantity, PricePerUnit, TotalSupply, TotalCost) "
                                        "VALUES (?, ?, ?, 'u', '', '', '', '', '', '', '', ?, 1, ?, ?, ?)"),
                         {task, line, line ? prefix + QString::number(line) : QString(), line, line, line, line});
    database.close();
}

// Base of the tests in this program. A test opens estimates with `openMinute`, sends a command
// with `run`, then compares what the database holds (`lines`), what the grid shows (`shown`) and
// what the buffer keeps (`bufferLines`). The three are read separately because a command can
// update one and forget another.
class MinuteEditMenuTest : public ::testing::Test
{
protected:
    // Declared before `windows`, so it is destroyed after them: the estimates and the queued
    // answers it looks after outlive every window.
    EstimateWindowTestBed bed;
    std::vector<std::unique_ptr<Poste>> windows;

    MinuteEditMenuTest()
    {
        BuildFieldCatalogue();
        CreateBufferDatabase(bufferDatabasePath());
    }
    ~MinuteEditMenuTest() override
    {
        // Every window is unloaded while all the windows and their slots still exist, then the
        // windows are destroyed, and the slot table, which holds plain pointers to them, is
        // emptied last. The next test then starts without slots from this one.
        for (auto &window : windows)
            window->unloadWindow();
        windows.clear();
        EstimateWindows.reset();
    }

    // An estimate whose "Fondations" has `count` lines, shown in view M in a
    // window of its own, which becomes the active one.
    Poste &openMinute(const QString &name, const QString &prefix, int count)
    {
        // The lines go into the file before the estimate is registered and loaded, so the window
        // reads them like those of any saved estimate.
        const QString path = bed.makeEstimate(name, kSmallTree);
        addLines(path, kFondations, prefix, count);
        addLines(path, kMurs, QStringLiteral("Mur "), 2);
        const int slot = bed.registerEstimate(path);
        // The windows are held by pointer so that the reference returned stays valid when a second
        // estimate is opened and the vector moves its elements; the copy from one estimate to
        // another keeps two such references.
        windows.push_back(std::make_unique<Poste>(slot));
        Poste &window = *windows.back();
        // The slot must know its window before the estimate is loaded, and it is marked in use (-1
        // stands for true in these flags) only once loading is over.
        EstimateWindows[slot].SlotWindow = &window;
        window.resize(1200, 800);
        window.loadEstimate();
        EstimateWindows[slot].WindowInUse = -1;
        activate(window);
        tree::TreeModel &catalog = window.estimate().Catalog();
        // The node is selected first because `Catalog_NodeClick` takes no argument and works on
        // the selected node. Only with "Fondations" open does the change to view M show its
        // minute.
        catalog.setSelectedNode(catalog.node(QStringLiteral("2A")));
        window.Catalog_NodeClick();
        window.MenuStrip(View::M);
        return window;
    }
    // The user's undo: back to the undo point, the grid shown again.
    void undo(Poste &window)
    {
        // Each command starts with an undo point of its own, so one rollback takes back exactly
        // the last command. The copy buffer is a separate database and is not part of this
        // transaction.
        RollBackTheTrans(window.estimate());
        window.minuteView().reload();
    }
    // The active window is a value shared by the whole program, and the window opened last holds
    // it. A helper acting for the user sets it again first, otherwise a command meant for the
    // first of two estimates would run with the second one active.
    void activate(Poste &window) { CurrentWindowIndex = qint16(window.QuotationID()); }

    // The user's command: Edit menu item `item` with the cursor on line
    // `line` of "Fondations" (whole rows `line` to `last` when `last` > 0).
    void run(Poste &window, int item, int line, int last = 0, MinuteViewEditGrid::AskText ask = {})
    {
        activate(window);
        sheet::SheetView &grid = window.minuteView().grid();
        const sheet::Workbook &book = window.estimate().workbook(kMinuteWorkbook);
        // The row is looked up at each call, because earlier insertions and deletions move the
        // lines to other rows.
        const int row = rowOfMinuteLine(book, kFondations, line);
        // The column is asked of the grid's layout and not written as a number, since its place
        // depends on the columns shown.
        const int column = GetTheColFromField(minuteGridState(window.estimate()), MinuteField::Description);
        if (last > 0)
            grid.setSelection({row, 1, rowOfMinuteLine(book, kFondations, last), sheet::kMaxColumns}, row, column);
        else
            grid.setActiveCell(row, column);
        // The grid adapter is built after the cursor is placed and lives for this one command. An
        // empty `ask` leaves the normal find dialog in place, so tests of the search must give
        // their own.
        MinuteViewEditGrid edit(window.estimate(), window.minuteView(), std::move(ask));
        runMinuteEditItem(window.estimate(), edit, item);
    }

    // The descriptions of "Fondations" in line order ("-" for a blank line);
    // the numbers must run 1, 2, 3... without gap.
    QStringList lines(Poste &window, const QString &task = kFondations)
    {
        QStringList texts;
        db::Recordset rows = window.estimate().WPRObject().openRecordset(
            QStringLiteral("SELECT LineNumber, Description FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 "
                           "ORDER BY LineNumber"),
            {task}, db::RecordsetType::Snapshot);
        // `expected` goes up with each row: numbers 1, 2, 4 would fail at the third row, where 3
        // is awaited. A failure does not stop the loop, so the whole list of texts still comes
        // back for the comparison.
        for (int expected = 1; !rows.eof(); rows.moveNext(), ++expected) {
            EXPECT_EQ(rows.value(0).toInt(), expected);
            texts << (rows.value(1).toString().isEmpty() ? QStringLiteral("-") : rows.value(1).toString());
        }
        return texts;
    }
    // What the grid shows in the description column of line `line`.
    QString shown(Poste &window, int line)
    {
        const sheet::Workbook &book = window.estimate().workbook(kMinuteWorkbook);
        // Taken from the workbook behind the grid and not from the database: a command that
        // changed the rows but did not write the grid again is caught here.
        return book.text(kMinuteSheet, rowOfMinuteLine(book, kFondations, line),
                         GetTheColFromField(minuteGridState(window.estimate()), MinuteField::Description));
    }
    QString bufferLines()
    {
        // A fresh connection at each call reads what is stored in the buffer file, independently
        // of the estimates that wrote it.
        db::Workspace workspace;
        db::Database buffer = workspace.openDatabase(bufferDatabasePath());
        db::Recordset rows = buffer.openRecordset(
            QStringLiteral("SELECT LineNumber, Description, PricePerUnit FROM Minute WHERE TaskIndex = ? "
                           "ORDER BY LineNumber"),
            {kCopyBufferKey}, db::RecordsetType::Snapshot);
        QStringList texts;
        for (; !rows.eof(); rows.moveNext())
            texts << QStringLiteral("%1:%2").arg(rows.value(0).toInt()).arg(
                rows.value(0).toInt() ? rows.value(1).toString() : rows.value(2).toString());
        return texts.join(QLatin1Char(' '));
    }
};

// Whether a range of lines may be handed to a configuration tool (or be
// changed at all): whole blocks of a tool (head "T", further lines "S" or
// "R"), none, a cut block, or a head alone; a locked group (head "V",
// members "U") counts as a block while groups are locked.
TEST_F(MinuteEditMenuTest, ARangeOfLinesIsWholeToolBlocksNoneACutBlockOrAHeadAlone)
{
    Poste &window = openMinute(QStringLiteral("Blocs.DEV"), QStringLiteral("Ligne "), 9);
    // Lines 1 free; 2 to 4 a tool's block (its price missing on 4); 5 free;
    // 6 to 7 a locked group; 8 a tool's head alone; 9 free.
    const char *marks[] = {"", "   T", "   S", "   R", "", "   V", "   U", "   T", ""};
    db::Database &database = window.estimate().WPRObject();
    // The mark is the fourth character of `FreeField`, which is why each one has three blanks
    // before it. `marks` counts from 0 and the lines from 1, hence `line - 1`.
    for (int line = 1; line <= 9; ++line)
        database.execute(QStringLiteral("UPDATE Minute SET FreeField = ? WHERE TaskIndex = ? AND LineNumber = ?"),
                         {QString::fromLatin1(marks[line - 1]), kFondations, line});
    MinuteViewEditGrid grid(window.estimate(), window.minuteView());
    const struct
    {
        int first, last;
        bool locked;
        int expected;
    } cases[] = {
        {1, 1, false, 0},  {5, 5, false, 0},  {2, 4, false, 1},  {1, 5, false, 1},  {2, 2, false, -2},
        {3, 4, false, -1}, {2, 3, false, -1}, {3, 5, false, -1}, {8, 8, false, 1},  {8, 9, false, 1},
        {6, 7, true, 1},   {6, 6, true, -2},  {7, 7, true, -1},  {6, 7, false, 0},  {1, 9, true, 1},
    };
    for (const auto &c : cases) {
        // The lock is set anew for each case, since it stays in the state of the grid between
        // calls and alone decides whether "V" and "U" count.
        minuteGridState(window.estimate()).GroupChangeIsLocked = c.locked ? -1 : 0;
        EXPECT_EQ(OnAconfig(window.estimate(), grid, c.first, c.last), c.expected)
            << "lines " << c.first << " to " << c.last << (c.locked ? ", groups locked" : "");
    }
}

TEST_F(MinuteEditMenuTest, InsertionAndDeletionKeepTheLinesDenseAndEachUndoesInOneStep)
{
    Poste &window = openMinute(QStringLiteral("Insert.DEV"), QStringLiteral("L"), 5);
    // Taken once before the loop and compared after each undo; every case therefore starts from
    // the same five lines, and a faulty undo shows in the case that caused it.
    const QStringList original = lines(window);
    const struct {
        const char *story;
        int item, line, last;
        // No value means the user cancels the question, or that no question is asked in this case.
        std::optional<QString> answer;
        QStringList after;
    } cases[] = {
        {"two lines before line 3", MinuteEditItem::InsertBefore, 3, 0, QStringLiteral("2"),
         {"L1", "L2", "-", "-", "L3", "L4", "L5"}},
        {"as many lines as rows selected", MinuteEditItem::InsertBefore, 2, 3, std::nullopt,
         {"L1", "-", "-", "L2", "L3", "L4", "L5"}},
        {"a cancelled count inserts nothing", MinuteEditItem::InsertBefore, 2, 0, std::nullopt, original},
        {"one line after line 2", MinuteEditItem::InsertAfter, 2, 0, std::nullopt,
         {"L1", "L2", "-", "L3", "L4", "L5"}},
        {"one line after the last", MinuteEditItem::InsertAfter, 5, 0, std::nullopt,
         {"L1", "L2", "L3", "L4", "L5", "-"}},
        {"the selected lines deleted", MinuteEditItem::Delete, 2, 3, std::nullopt, {"L1", "L4", "L5"}},
        {"a count past the end is cut at the last line", MinuteEditItem::Delete, 4, 0, QStringLiteral("5"),
         {"L1", "L2", "L3"}},
        {"every line deleted leaves a blank line 1", MinuteEditItem::Delete, 1, 5, std::nullopt, {"-"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        // `InsertAfter` adds one line without asking, and selected rows already give the count. An
        // answer queued for those cases would not be used and would be taken by the next question
        // instead.
        if (c.item != MinuteEditItem::InsertAfter && !c.last)
            bed.prompts().queueInput(c.answer); // the count the user is asked
        run(window, c.item, c.line, c.last);
        EXPECT_EQ(lines(window), c.after);
        // `lines` writes a blank description as "-", but the grid shows nothing there, so the mark
        // is turned back into an empty text before comparing.
        EXPECT_EQ(shown(window, 1), c.after.first() == QLatin1String("-") ? QString() : c.after.first())
            << "the grid shows the lines again";
        EXPECT_EQ(window.estimate().document().NeedToSave, -1);
        undo(window);
        EXPECT_EQ(lines(window), original) << "one undo takes the command back";
    }
}

// Undo puts the user back where the undone command found him: the cursor's
// cell, the first row shown and the lines he had selected, whatever he did
// with the grid after it.
TEST_F(MinuteEditMenuTest, UndoPutsBackTheCursorTheRowsShownAndTheSelectionOfTheUndoPoint)
{
    // Forty lines make the minute long enough for the grid to be scrolled to each of the places
    // tested.
    Poste &window = openMinute(QStringLiteral("Place.DEV"), QStringLiteral("L"), 40);
    sheet::SheetView &grid = window.minuteView().grid();
    const sheet::Workbook &book = window.estimate().workbook(kMinuteWorkbook);
    const int column = GetTheColFromField(minuteGridState(window.estimate()), MinuteField::Description);
    const struct
    {
        const char *story;
        int item, line, last; // the cursor on `line`, whole rows to `last` when above 0
    } cases[] = {
        {"a line inserted under the cursor", MinuteEditItem::InsertAfter, 12, 0},
        {"lines selected and deleted", MinuteEditItem::Delete, 20, 24},
        {"one whole line deleted", MinuteEditItem::Delete, 30, 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        // The row is noted before the command runs; after the rollback the same line must be found
        // on this same row again.
        const int row = rowOfMinuteLine(book, kFondations, c.line);
        const int last = c.last ? rowOfMinuteLine(book, kFondations, c.last) : 0;
        // The grid scrolled so that the line above the cursor is shown first.
        const int top = row - 1;
        ASSERT_GT(row, 0);
        // The cursor is placed before the scrolling, because moving it may scroll the grid by
        // itself. The line above it is then shown first, so the cursor's row is in view and
        // setting it again in `run` has no reason to move the grid.
        grid.setActiveCell(row, column);
        grid.setTopLeft(top, grid.leftColumn());
        ASSERT_EQ(grid.topRow(), top);
        run(window, c.item, c.line, c.last);
        EXPECT_EQ(minuteState(window.estimate()).undoPlace.topRow, top) << "the undo point keeps the rows shown";
        // Elsewhere afterwards: the top of the grid, another cell.
        grid.setTopLeft(1, grid.leftColumn());
        grid.setActiveCell(2, column);
        // The rollback is called directly and not through `undo`, whose extra reload could hide
        // what is checked here: that the rollback itself writes the grid again and puts back the
        // place.
        RollBackTheTrans(window.estimate());
        ASSERT_EQ(rowOfMinuteLine(book, kFondations, c.line), row) << "the grid shows the lines as they were";
        EXPECT_EQ(grid.activeRow(), row);
        EXPECT_EQ(grid.activeColumn(), column);
        EXPECT_EQ(grid.topRow(), top);
        const sheet::Area selected = grid.selection();
        if (c.last) {
            EXPECT_EQ(selected.firstRow, row);
            EXPECT_EQ(selected.lastRow, last);
            EXPECT_EQ(selected.firstColumn, 1);
            EXPECT_EQ(selected.lastColumn, sheet::kMaxColumns);
        } else {
            EXPECT_EQ(selected.firstRow, selected.lastRow) << "the cursor's cell alone";
            EXPECT_EQ(selected.firstColumn, selected.lastColumn);
        }
        EXPECT_FALSE(minuteState(window.estimate()).undoToolEnabled) << "nothing left to undo";
    }
}

// Another task opened from the tree: its minute shows with the cursor on its
// first line, in the column the user was working in.
TEST_F(MinuteEditMenuTest, AMinuteOpensInTheColumnTheLastOneClosedIn)
{
    Poste &window = openMinute(QStringLiteral("Column.DEV"), QStringLiteral("L"), 5);
    EstimateContext &estimate = window.estimate();
    EXPECT_EQ(minuteState(estimate).MasterLastTask, 4) << "the last task's screen position";
    sheet::SheetView &grid = window.minuteView().grid();
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const int quantity = GetTheColFromField(minuteGridState(estimate), MinuteField::Quantity);
    const int description = GetTheColFromField(minuteGridState(estimate), MinuteField::Description);
    ASSERT_GT(quantity, 3);
    // The two columns must differ, otherwise the last check would also pass if a minute opened in
    // the description column whatever the user did before.
    ASSERT_NE(quantity, description);
    grid.setActiveCell(rowOfMinuteLine(book, kFondations, 3), quantity);
    tree::TreeModel &catalog = estimate.Catalog();
    catalog.setSelectedNode(catalog.node(QStringLiteral("3A")));
    window.Catalog_NodeClick();
    ASSERT_EQ(estimate.document().TaskCurrentlyOpen, kMurs);
    EXPECT_EQ(grid.activeRow(), rowOfMinuteLine(book, kMurs, 1));
    EXPECT_EQ(grid.activeColumn(), quantity);
}

// Lines 2 to 4 of five form a configuration block ("T" then "S" in the
// fourth character of FreeField). Lines go in before the block, after it and
// at the total row, never inside it, whatever the cursor is.
TEST_F(MinuteEditMenuTest, InsertionsAndPastesGoAroundAConfigurationBlockAndAtTheTotalRow)
{
    Poste &window = openMinute(QStringLiteral("Block.DEV"), QStringLiteral("L"), 5);
    // Copied before the block is marked, so that the buffer holds a plain line "L5". The undos in
    // the loop do not touch the buffer, hence this one copy serves all the pastes.
    run(window, MinuteEditItem::Copy, 5, 5); // one plain line in the buffer
    const QStringList original = lines(window);
    window.estimate().WPRObject().execute(
        QStringLiteral("UPDATE Minute SET FreeField = CASE LineNumber WHEN 2 THEN '   T      ' ELSE '   S      ' END "
                       "WHERE TaskIndex = ? AND LineNumber BETWEEN 2 AND 4"),
        {kFondations});
    // The marks are committed before the loop. Without this, the first undo could take them back
    // with the command, and the later cases would run on lines that form no block.
    CommitAndBeginTrans(window.estimate(), false, QString());
    window.minuteView().reload();
    constexpr int kTotalRow = 0; // the cursor on "Total de la minute"
    const struct {
        const char *story;
        int item, line;
        std::optional<QString> count; // asked by "Insérer avant" with a cell cursor
        QString refusal;               // the message shown, empty when none
        QStringList after;
    } cases[] = {
        {"after the line before the block", MinuteEditItem::InsertAfter, 1, {}, {},
         {"L1", "-", "L2", "L3", "L4", "L5"}},
        {"after the block's first line", MinuteEditItem::InsertAfter, 2, {}, QStringLiteral("<3346>"), original},
        {"after a line inside the block", MinuteEditItem::InsertAfter, 3, {}, QStringLiteral("<3346>"), original},
        {"after the block's last line", MinuteEditItem::InsertAfter, 4, {}, {},
         {"L1", "L2", "L3", "L4", "-", "L5"}},
        {"before the block's first line", MinuteEditItem::InsertBefore, 2, QStringLiteral("1"), {},
         {"L1", "-", "L2", "L3", "L4", "L5"}},
        {"before a line inside the block", MinuteEditItem::InsertBefore, 3, QStringLiteral("1"),
         QStringLiteral("<3346>"), original},
        {"pasted at a cell inside the block", MinuteEditItem::Paste, 3, {}, QStringLiteral("<3374>"), original},
        {"pasted at the block's last line", MinuteEditItem::Paste, 4, {}, QStringLiteral("<3374>"), original},
        {"pasted before the block", MinuteEditItem::Paste, 2, {}, {}, {"L1", "L5", "L2", "L3", "L4", "L5"}},
        {"two lines before the total", MinuteEditItem::InsertBefore, kTotalRow, QStringLiteral("2"), {},
         {"L1", "L2", "L3", "L4", "L5", "-", "-"}},
        {"one line at the total", MinuteEditItem::InsertAfter, kTotalRow, {}, {},
         {"L1", "L2", "L3", "L4", "L5", "-"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        // Messages pile up from case to case, so they are dropped here; the comparison below then
        // sees only those of this command.
        bed.prompts().clear();
        if (c.count)
            bed.prompts().queueInput(c.count);
        // The total row is not a line of the minute and `run` cannot reach it by number, so the
        // cursor is placed and the command run by hand, with the same steps.
        if (c.line == kTotalRow) {
            activate(window);
            const sheet::Workbook &book = window.estimate().workbook(kMinuteWorkbook);
            // The total stands directly under the last line, the fifth. The assertion after it
            // stops the test if the layout differs, before a command runs on the wrong row.
            const int total = rowOfMinuteLine(book, kFondations, 5) + 1;
            ASSERT_TRUE(isMinuteTotalRow(book, total));
            window.minuteView().grid().setActiveCell(
                total, GetTheColFromField(minuteGridState(window.estimate()), MinuteField::Description));
            MinuteViewEditGrid edit(window.estimate(), window.minuteView(), {});
            runMinuteEditItem(window.estimate(), edit, c.item);
        } else {
            run(window, c.item, c.line);
        }
        EXPECT_EQ(lines(window), c.after);
        // All the messages are joined, so a second one makes the comparison fail as well, and an
        // empty `refusal` demands that none was shown.
        EXPECT_EQ(bed.prompts().messageTexts().join(QLatin1Char('|')), c.refusal);
        undo(window);
        EXPECT_EQ(lines(window), original);
    }
}

TEST_F(MinuteEditMenuTest, LinesCopiedInOneEstimateArePastedIntoAnotherAndTheBufferKeepsThem)
{
    // Two estimates are open at once, and the target, opened last, is the active one. The copy
    // from the source works because `run` activates the window it is given.
    Poste &source = openMinute(QStringLiteral("Source.DEV"), QStringLiteral("S"), 6);
    Poste &target = openMinute(QStringLiteral("Target.DEV"), QStringLiteral("T"), 3);

    run(source, MinuteEditItem::Copy, 3, 5);
    EXPECT_EQ(bufferLines(), QStringLiteral("0:3 1:S3 2:S4 3:S5")) << "renumbered from 1 under a header";
    EXPECT_EQ(lines(source).size(), 6) << "a copy leaves the source";

    run(target, MinuteEditItem::Paste, 2);
    // With only a cell active the lines go in before the cursor's line: with the cursor on T2,
    // they stand between T1 and T2, and nothing is replaced.
    EXPECT_EQ(lines(target), QStringList({"T1", "S3", "S4", "S5", "T2", "T3"}));
    EXPECT_EQ(shown(target, 2), QStringLiteral("S3"));
    EXPECT_EQ(bufferLines(), QStringLiteral("0:3 1:S3 2:S4 3:S5")) << "the buffer keeps its lines";
    // Lines in the buffer are stored under `kCopyBufferKey`. Once pasted they must bear the key of
    // the open task; a row left under the buffer's key would belong to no task and would never be
    // shown.
    db::Recordset keyed = target.estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ?"), {kCopyBufferKey}, db::RecordsetType::Snapshot);
    EXPECT_EQ(keyed.value(0).toInt(), 0) << "no row of the estimate keeps the buffer's key";

    // Pasting over selected rows replaces them; undo brings them back and
    // leaves the buffer alone.
    run(target, MinuteEditItem::PasteButton, 5, 6);
    // Rows 5 and 6 were T2 and T3, the last of the minute. The three lines take their place and
    // one blank line stays at the end.
    EXPECT_EQ(lines(target), QStringList({"T1", "S3", "S4", "S5", "S3", "S4", "S5", "-"}));
    undo(target);
    // Only the second paste is taken back, since the first had its own undo point: S3 to S5 stay,
    // and T2 and T3 return.
    EXPECT_EQ(lines(target), QStringList({"T1", "S3", "S4", "S5", "T2", "T3"}));
    EXPECT_EQ(bufferLines(), QStringLiteral("0:3 1:S3 2:S4 3:S5"));

    // A cut takes the lines out of the source into the buffer.
    run(source, MinuteEditItem::Cut, 1, 2);
    EXPECT_EQ(lines(source), QStringList({"S3", "S4", "S5", "S6"}));
    // The cut replaces what the buffer held instead of adding to it: its header now counts 2, and
    // the three lines copied earlier are gone.
    EXPECT_EQ(bufferLines(), QStringLiteral("0:2 1:S1 2:S2"));
    undo(source);
    EXPECT_EQ(lines(source).size(), 6);
    EXPECT_EQ(bufferLines(), QStringLiteral("0:2 1:S1 2:S2")) << "an undo never reaches the buffer";
}

TEST_F(MinuteEditMenuTest, AnEmptyBufferPastesNothingAndTheSelectedLinesStay)
{
    Poste &window = openMinute(QStringLiteral("Empty.DEV"), QStringLiteral("L"), 4);
    // Rows 2 and 3 are selected, so a paste would replace them. The empty buffer has to be noticed
    // before they are deleted, or the user would lose two lines and get nothing back.
    run(window, MinuteEditItem::Paste, 2, 3);
    EXPECT_EQ(lines(window), QStringList({"L1", "L2", "L3", "L4"}));
    // `value` gives an empty text when the list is too short, so a message that was not shown
    // fails the comparison instead of reading past the end.
    EXPECT_EQ(bed.prompts().messageTexts().value(0), QStringLiteral("<4287>"));

    // Without whole rows nothing is copied, and the buffer stays empty.
    run(window, MinuteEditItem::Copy, 2);
    EXPECT_EQ(bed.prompts().messageTexts().value(1), QStringLiteral("<6867>"));
    EXPECT_EQ(BufferLineCount(kCopyBufferKey), 0);
}

TEST_F(MinuteEditMenuTest, CopyDownWritesTheFollowingLinesAndPrintGroupsMarkTheirLines)
{
    Poste &window = openMinute(QStringLiteral("Down.DEV"), QStringLiteral("L"), 5);
    bed.prompts().queueInput(QStringLiteral("9"));
    run(window, MinuteEditItem::CopyDown, 3);
    EXPECT_EQ(lines(window), QStringList({"L1", "L2", "L3", "L3", "L3"})) << "stopped at the task's last line";

    run(window, MinuteEditItem::GroupForPrinting, 2, 4);
    auto marks = [&] {
        QString text;
        db::Recordset rows = window.estimate().WPRObject().openRecordset(
            QStringLiteral("SELECT FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 ORDER BY LineNumber"),
            {kFondations}, db::RecordsetType::Snapshot);
        // The print mark is the third character of `FreeField`. The text is padded to three
        // characters first, because on a line never marked it can be shorter or empty, and reading
        // its third character would be out of range.
        for (; !rows.eof(); rows.moveNext())
            text += rows.value(0).toString().leftJustified(3).at(2);
        return text;
    };
    EXPECT_EQ(marks(), QStringLiteral(" FGG "));
    run(window, MinuteEditItem::SeparateForPrinting, 2, 2);
    EXPECT_EQ(marks(), QStringLiteral("  FG ")) << "the group starts again at its next line";
    run(window, MinuteEditItem::GroupForPrinting, 2);
    EXPECT_EQ(bed.prompts().messageTexts().last(), QStringLiteral("<1420>")) << "whole rows are needed";
}

TEST_F(MinuteEditMenuTest, FindPutsTheCursorOnTheNextLineHoldingTheText)
{
    Poste &window = openMinute(QStringLiteral("Find.DEV"), QStringLiteral("Vis M"), 4);
    // Makes an answer to the find dialog. The text belongs to the state of one estimate, but
    // `FindOptions` is shared by the whole program and stays set after the search, so each call
    // gives both. Returning true means that the user confirmed.
    auto ask = [](const QString &text, int options) {
        return [text, options](LineFindState &state) {
            state.SharedTextToFind = text;
            FindOptions = options;
            return true;
        };
    };
    run(window, MinuteEditItem::Find, 1, 0, ask(QStringLiteral("m3"), FindOption::Description));
    const sheet::Workbook &book = window.estimate().workbook(kMinuteWorkbook);
    // The search text is "m3" and the line reads "Vis M3": case is ignored, and the text is found
    // anywhere in the description.
    EXPECT_EQ(window.minuteView().grid().activeRow(), rowOfMinuteLine(book, kFondations, 3));
    // Nothing found in the open task: the walk comes back with its message.
    run(window, MinuteEditItem::Find, 1, 0, ask(QStringLiteral("Mur"), FindOption::Description));
    // "Mur" is only in the other task. Without `AllTasks` the walk stays in the open one and ends
    // with a message naming the text.
    EXPECT_EQ(bed.prompts().messageTexts().last(), QStringLiteral("<4300> Mur <2594>"));
    // Across all tasks it opens the task of the line found.
    run(window, MinuteEditItem::Find, 1, 0, ask(QStringLiteral("Mur 2"), FindOption::Description | FindOption::AllTasks));
    EXPECT_EQ(window.estimate().document().TaskCurrentlyOpen, kMurs);
}

TEST_F(MinuteEditMenuTest, TheSearchForAnomaliesStopsOnTheNextLineFailingAChosenCheck)
{
    Poste &window = openMinute(QStringLiteral("Checks.DEV"), QStringLiteral("L"), 5);
    // Line 4 has a price but no supply kind and no quantity; line 2 a price
    // without a quantity.
    db::Database &database = window.estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE Minute SET SupplyKind = 1 WHERE TaskIndex = ?"), {kFondations});
    database.execute(QStringLiteral("UPDATE Minute SET SupplyKind = 0, Quantity = 0 WHERE TaskIndex = ? AND LineNumber = 4"),
                     {kFondations});
    database.execute(QStringLiteral("UPDATE Minute SET Quantity = 0 WHERE TaskIndex = ? AND LineNumber = 2"), {kFondations});
    const sheet::Workbook &book = window.estimate().workbook(kMinuteWorkbook);
    // Makes an answer to the checks dialog: it leaves the chosen checks in `LineCheckOptions`,
    // shared by the whole program, and confirms. F9 reads the same value later without asking.
    auto checks = [](int mask) { return [mask] { LineCheckOptions = mask; return true; }; };
    // Starts a search from `fromLine` and returns the line where the cursor is afterwards, which
    // is `fromLine` itself when nothing was found.
    auto search = [&](int mask, int fromLine) {
        activate(window);
        window.minuteView().grid().setActiveCell(rowOfMinuteLine(book, kFondations, fromLine), 5);
        MinuteViewEditGrid grid(window.estimate(), window.minuteView(), {}, checks(mask));
        runMinuteCalcItem(window.estimate(), grid, MinuteCalcItem::Anomalies);
        return lineKeyOfRow(book, window.minuteView().grid().activeRow()).line;
    };
    EXPECT_EQ(search(2 | 8 | kCheckOpenTaskOnly, 2), 4);
    EXPECT_EQ(bed.prompts().messageTexts().last(), QStringLiteral("<4810>")) << "the first failing check in order";
    EXPECT_EQ(window.minuteView().grid().activeColumn(), 5) << "the cursor keeps its column";
    EXPECT_EQ(search(8 | kCheckOpenTaskOnly, 4), 2) << "the walk wraps around to the task's first lines";
    // No line fails this check, so the walk goes once round the task, and the cursor must be left
    // where it was.
    EXPECT_EQ(search(16 | kCheckOpenTaskOnly, 1), 1);
    EXPECT_EQ(bed.prompts().messageTexts().last(), QStringLiteral("<1163>")) << "nothing found in the open task";

    // F9 searches again with the same checks, F3 with the same text.
    LineCheckOptions = 2 | kCheckOpenTaskOnly;
    window.minuteView().grid().setActiveCell(rowOfMinuteLine(book, kFondations, 1), 5);
    QTest::keyClick(&window.minuteView().grid(), Qt::Key_F9);
    EXPECT_EQ(lineKeyOfRow(book, window.minuteView().grid().activeRow()).line, 4);
    lineFindState(window.estimate()).SharedTextToFind = QStringLiteral("L5");
    FindOptions = FindOption::Description;
    QTest::keyClick(&window.minuteView().grid(), Qt::Key_F3);
    EXPECT_EQ(lineKeyOfRow(book, window.minuteView().grid().activeRow()).line, 5);
}

TEST_F(MinuteEditMenuTest, TheSumOfTheMinuteRecalculatesTheOpenTask)
{
    Poste &window = openMinute(QStringLiteral("Sum.DEV"), QStringLiteral("L"), 3);
    window.estimate().WPRObject().execute(
        QStringLiteral("UPDATE Minute SET Quantity = 2 WHERE TaskIndex = ? AND LineNumber = 3"), {kFondations});
    MinuteViewEditGrid grid(window.estimate(), window.minuteView());
    runMinuteCalcItem(window.estimate(), grid, MinuteCalcItem::Sum);
    db::Recordset line = window.estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT TotalSupply FROM Minute WHERE TaskIndex = ? AND LineNumber = 3"), {kFondations},
        db::RecordsetType::Snapshot);
    EXPECT_EQ(line.value(0).toDouble(), 6) << "the line's total follows its new quantity";
}

TEST_F(MinuteEditMenuTest, ALineIsCarriedToTheLikeLinesOfEveryTask)
{
    Poste &window = openMinute(QStringLiteral("Carry.DEV"), QStringLiteral("L"), 3);
    db::Database &database = window.estimate().WPRObject();
    // An empty `db::Value` writes Null, which is not the same as an empty reference and is needed
    // for the line that must never be found alike.
    const auto setReference = [&](const QString &task, int line, const db::Value &reference) {
        database.execute(QStringLiteral("UPDATE Minute SET Reference = ? WHERE TaskIndex = ? AND LineNumber = ?"),
                         {reference, task, line});
    };
    setReference(kFondations, 1, QStringLiteral("ab"));
    setReference(kFondations, 2, db::Value());
    setReference(kMurs, 1, QStringLiteral("AB  "));
    setReference(kMurs, 2, QStringLiteral("Ab"));
    // "(none)" tells a missing line from a line whose field is empty; otherwise a deleted line
    // could pass for one with an empty unit.
    const auto value = [&](const QString &sql, const QString &task, int line) {
        db::Recordset rows = database.openRecordset(sql, {task, line}, db::RecordsetType::Snapshot);
        return rows.eof() ? QStringLiteral("(none)") : rows.value(0).toString();
    };
    const auto price = [&](const QString &task, int line) {
        return value(QStringLiteral("SELECT PricePerUnit FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), task,
                     line);
    };
    // `value` always passes two parameters, but the task's own row is found with one. The
    // condition "? = 0" uses up the second and is true because 0 is given for it.
    const auto taskCost = [&](const QString &task) {
        return value(QStringLiteral("SELECT WPRPRDataFromMinute FROM WordProc WHERE WPRIndex = ? AND ? = 0"), task, 0);
    };

    // Prices start at 1 and 2 in both tasks. Case-blind from the first line, "ab", "AB" and "Ab"
    // match and take price 1, so the walls cost 1 + 1 = 2. From the walls' second line they take
    // price 2 and the walls cost 4. With exact case "Ab" matches only itself and the cost stays 1
    // + 2 = 3.
    const struct
    {
        const char *name;
        MinuteLineKey source;
        bool exactCase;
        // Counts the source line too, since it is like itself: with exact case, where no other
        // line matches, the result is 1 and not 0.
        int written;
        const char *fondations1, *fondations2, *murs1, *murs2;
        const char *mursCost; // nullptr: the walls' task is not touched
    } cases[] = {
        // Trailing blanks and case are ignored; a Null reference is never alike.
        {"case-blind", {kFondations, 1}, false, 3, "1", "2", "1", "1", "2"},
        {"exact", {kFondations, 1}, true, 1, "1", "2", "1", "2", nullptr},
        {"exact from the walls", {kMurs, 2}, true, 1, "1", "2", "1", "2", "3"},
        {"case-blind from the walls", {kMurs, 2}, false, 3, "2", "2", "2", "2", "4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Opens the undo point that the end of the loop goes back to. `carryToLikeLines` is called
        // directly, without the menu command that would have set one.
        CommitAndBeginTrans(window.estimate(), false, QStringLiteral("carry"));
        LikeLinesChoice choice;
        // Lines are compared on this one field, the reference, and on no other; the arrays of the
        // choice allow several fields for comparing and for carrying.
        choice.alike[1] = true;
        choice.exactCase = c.exactCase;
        choice.carried[3] = true; // the unit price
        EXPECT_EQ(carryToLikeLines(window.estimate(), c.source, choice), c.written);
        EXPECT_EQ(price(kFondations, 1), QString::fromLatin1(c.fondations1));
        EXPECT_EQ(price(kFondations, 2), QString::fromLatin1(c.fondations2));
        EXPECT_EQ(price(kMurs, 1), QString::fromLatin1(c.murs1));
        EXPECT_EQ(price(kMurs, 2), QString::fromLatin1(c.murs2));
        // The walls' task was recalculated and its cost written back.
        if (c.mursCost) {
            EXPECT_EQ(taskCost(kMurs), QString::fromLatin1(c.mursCost));
            EXPECT_EQ(value(QStringLiteral("SELECT Unit FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), kMurs, 0),
                      QString());
        }
        undo(window);
    }
}

TEST_F(MinuteEditMenuTest, CarryingOverTheEstimateIsRefusedWhileLinesWithoutQuantityAreHidden)
{
    Poste &window = openMinute(QStringLiteral("Hidden.DEV"), QStringLiteral("L"), 3);
    minuteGridState(window.estimate()).HideNonQtyRows = -1;
    bool asked = false;
    // Notes the call instead of carrying the line, so the test sees whether the command got that
    // far without going through its dialog.
    struct Grid : MinuteViewEditGrid
    {
        using MinuteViewEditGrid::MinuteViewEditGrid;
        // A local class cannot use the variables of the function around it, so it reaches the flag
        // through this pointer. It must be set before the first command, since the override writes
        // through it unchecked.
        bool *asked = nullptr;
        void carryLineToLikeLines() override { *asked = true; }
    } grid(window.estimate(), window.minuteView());
    grid.asked = &asked;
    window.minuteView().grid().setActiveCell(
        rowOfMinuteLine(window.estimate().workbook(kMinuteWorkbook), kFondations, 2), 5);
    // The refusal must come before the carrying is started: lines without quantity are hidden from
    // the user, who would not see that they were changed too.
    runMinuteCalcItem(window.estimate(), grid, MinuteCalcItem::CarryOverEstimate);
    EXPECT_FALSE(asked);
    EXPECT_EQ(bed.prompts().messageTexts().last(), QStringLiteral("<7510>"));
    minuteGridState(window.estimate()).HideNonQtyRows = 0;
    runMinuteCalcItem(window.estimate(), grid, MinuteCalcItem::CarryOverEstimate);
    EXPECT_TRUE(asked);
    // Once the command is accepted, the undo point bears its caption, so the undo tool can name
    // what it would take back.
    EXPECT_EQ(minuteState(window.estimate()).undoCommandText, QStringLiteral("<5830>"));
}

// The window's grid, keeping what the statistics hand over instead of showing them.
class StatisticsGrid : public MinuteViewEditGrid
{
public:
    using MinuteViewEditGrid::MinuteViewEditGrid;
    // The range is copied, because the test reads it after the command has ended.
    void showStatistics(const RecapRange &range) override { handed = range; }
    RecapRange handed;
};

TEST_F(MinuteEditMenuTest, StatisticsHandOverTheSelectedLinesOrTheWholeMinute)
{
    Poste &window = openMinute(QStringLiteral("Stats.DEV"), QStringLiteral("L"), 3);
    const struct { int first, last; int handedFirst, handedLast; } cases[] = {{2, 0, 0, 0}, {2, 3, 2, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.last);
        sheet::SheetView &view = window.minuteView().grid();
        const sheet::Workbook &book = window.estimate().workbook(kMinuteWorkbook);
        const int row = rowOfMinuteLine(book, kFondations, c.first);
        // Whole rows are selected from the first to the last column; otherwise the cursor is
        // placed in one cell, which also clears the selection left by an earlier case.
        if (c.last)
            view.setSelection({row, 1, rowOfMinuteLine(book, kFondations, c.last), sheet::kMaxColumns}, row, 1);
        else
            view.setActiveCell(row, 4);
        StatisticsGrid grid(window.estimate(), window.minuteView());
        runMinuteCalcItem(window.estimate(), grid, MinuteCalcItem::Statistics);
        EXPECT_EQ(grid.handed.task, kFondations);
        EXPECT_EQ(grid.handed.RecapFirstLine, c.handedFirst);
        EXPECT_EQ(grid.handed.RecapLastLine, c.handedLast);
        EXPECT_EQ(grid.handed.RecapSellingTotal, 0) << "the grid shows no selling price";
    }
}

// Bookmarks on the lines of a real window: each marks its line with its
// stamp, the slots stay packed in the order the bookmarks were made, and the
// bar's list follows.
class MinuteBookmarkTest : public MinuteEditMenuTest
{
protected:
    // Read from the command bar and not from the estimate, so the tests also see that the list
    // shown was refreshed after each change.
    QStringList listed() { return mainCommandBar()->tool(QStringLiteral("ID_Bookmark"))->listEntries(); }
    // The stamp stored on the line is what ties it to its bookmark. -1 means that the line does
    // not exist, while 0 means a line without a bookmark.
    double stampOf(Poste &window, const QString &task, int line)
    {
        db::Recordset row = window.estimate().WPRObject().openRecordset(
            QStringLiteral("SELECT FreeUSERNumField60 FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
            {task, line}, db::RecordsetType::Snapshot);
        return row.eof() ? -1 : row.value(0).toDouble();
    }
    void bookmark(Poste &window, int line)
    {
        const sheet::Workbook &book = window.estimate().workbook(kMinuteWorkbook);
        window.minuteView().grid().setActiveCell(rowOfMinuteLine(book, kFondations, line), 5);
        MinuteViewEditGrid grid(window.estimate(), window.minuteView());
        AddBookmark(window.estimate(), grid);
    }
    void reach(Poste &window, int slot)
    {
        // `slot` counts from 0 in the order of the list, so slot 1 is the second bookmark.
        MinuteViewEditGrid grid(window.estimate(), window.minuteView());
        reachBookmark(window.estimate(), grid, slot);
    }
};

TEST_F(MinuteBookmarkTest, ABookmarkMarksItsLineOnceAndTheSlotsStayPacked)
{
    Poste &window = openMinute(QStringLiteral("Bookmarks.DEV"), QStringLiteral("Ligne "), 4);
    // The text has 47 characters, above the limit of 40, so its label is cut to 37 characters
    // followed by three dots. The reload brings the text into the grid before the bookmark is
    // made.
    window.estimate().WPRObject().execute(
        QStringLiteral("UPDATE Minute SET Description = ? WHERE TaskIndex = ? AND LineNumber = 4"),
        {QStringLiteral("Béton de propreté dosé à 150 kg, coulé en place"), kFondations});
    window.minuteView().reload();
    EXPECT_FALSE(mainCommandBar()->tool(QStringLiteral("ID_Bookmark"))->isEnabled());

    bookmark(window, 1);
    bookmark(window, 4);
    const QString line1 = QStringLiteral("Ligne 1 [Fondations]");
    // The bar's list writes each word with a capital, whereas the slot keeps the description as it
    // was typed, as the check of slot 0 shows further down.
    const QString line4 = QStringLiteral("Béton De Propreté Dosé À 150 Kg, Coul... [Fondations]");
    EXPECT_EQ(listed(), (QStringList{line1, line4})) << "41 characters and more are cut to 37";
    // The bookmark made last is the one selected in the list: index 1 is the second entry.
    EXPECT_EQ(mainCommandBar()->tool(QStringLiteral("ID_Bookmark"))->listIndex(), 1);
    EXPECT_TRUE(mainCommandBar()->tool(QStringLiteral("ID_Bookmark"))->isEnabled());
    EXPECT_EQ(window.estimate().document().NeedToSave, -1);
    const double first = stampOf(window, kFondations, 1);
    EXPECT_GT(first, 0);
    // The two stamps must differ even when the bookmarks are made one right after the other,
    // otherwise one bookmark could lead to the other's line.
    EXPECT_NE(first, stampOf(window, kFondations, 4));

    // Marked again, line 1 keeps one bookmark, with a new stamp, in the slot it freed.
    bookmark(window, 1);
    EXPECT_EQ(listed(), (QStringList{line1, line4}));
    EXPECT_NE(stampOf(window, kFondations, 1), first);
    EXPECT_EQ(ReadSignetsDeCetteForme(window.estimate(), 2), QString());

    // The task's line 0 takes no bookmark.
    const sheet::Workbook &book = window.estimate().workbook(kMinuteWorkbook);
    window.minuteView().grid().setActiveCell(rowOfMinuteLine(book, kFondations, 0), 5);
    MinuteViewEditGrid grid(window.estimate(), window.minuteView());
    AddBookmark(window.estimate(), grid);
    EXPECT_EQ(listed().size(), 2);

    // The first removed, the second moves to slot 0.
    removeBookmark(window.estimate(), 0);
    EXPECT_EQ(listed(), QStringList{line4});
    // A slot holds the stamp, a bar and the label. The stamp differs from run to run, so only the
    // end of the text is compared.
    EXPECT_TRUE(ReadSignetsDeCetteForme(window.estimate(), 0)
                    .endsWith(QStringLiteral("|Béton de propreté dosé à 150 kg, coul... [Fondations]")))
        << ReadSignetsDeCetteForme(window.estimate(), 0).toStdString();
    // Slot 1 is emptied when its bookmark moves down to slot 0; left as it was, it would show the
    // same bookmark twice.
    EXPECT_EQ(ReadSignetsDeCetteForme(window.estimate(), 1), QString());

    // All 25 slots used: the 26th is refused and nothing changes.
    for (int slot = 1; slot < kBookmarkSlots; ++slot)
        WriteSignetsDeCetteForme(window.estimate(), slot, QStringLiteral("1,000000|Autre %1").arg(slot));
    bookmark(window, 2);
    EXPECT_EQ(bed.prompts().messageTexts().last(), QStringLiteral("<6842>"));
    // The refusal comes before the line is stamped; a stamp without a slot would mark a line that
    // no bookmark leads to.
    EXPECT_EQ(stampOf(window, kFondations, 2), 0);
    removeAllBookmarks(window.estimate());
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(mainCommandBar()->tool(QStringLiteral("ID_Bookmark"))->isEnabled());
}

TEST_F(MinuteBookmarkTest, ABookmarkLeadsToItsLineInAnotherTaskAndALostOneGoes)
{
    Poste &window = openMinute(QStringLiteral("Reach.DEV"), QStringLiteral("Ligne "), 30);
    // This bookmark takes slot 0 and the next one slot 1; the calls to `reach` below rely on that
    // order.
    bookmark(window, 3);
    bookmark(window, 25);
    // The line moves: the stamp travels with it.
    window.estimate().WPRObject().execute(
        QStringLiteral("UPDATE Minute SET TaskIndex = ?, LineNumber = 3 WHERE TaskIndex = ? AND LineNumber = 25"),
        {kMurs, kFondations});
    window.minuteView().reload();

    reach(window, 1);
    EXPECT_EQ(window.estimate().document().TaskCurrentlyOpen, kMurs);
    const sheet::Workbook &book = window.estimate().workbook(kMinuteWorkbook);
    EXPECT_EQ(window.minuteView().grid().activeRow(), rowOfMinuteLine(book, kMurs, 3));

    // The way back tries the same from the other side: the walls are open, and the bookmark has to
    // open "Fondations" again before it can place the cursor.
    reach(window, 0);
    EXPECT_EQ(window.estimate().document().TaskCurrentlyOpen, kFondations);
    EXPECT_EQ(window.minuteView().grid().activeRow(), rowOfMinuteLine(book, kFondations, 3));

    // Its line deleted, the bookmark is told lost and leaves the list.
    window.estimate().WPRObject().execute(
        QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber = 3"), {kFondations});
    // The grid is not reloaded after the deletion and could still show the line. The bookmark must
    // be looked up in the database, where its stamp is gone.
    reach(window, 0);
    EXPECT_EQ(bed.prompts().messageTexts().last(), QStringLiteral("<4281>"));
    // The remaining label still names "Fondations" although its line is now among the walls: it is
    // composed when the bookmark is made and does not follow the line.
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Ligne 25 [Fondations]")});
}

// Articles in place of selected lines: each new line takes the grouped-rows
// value of the line it replaces (0 beyond them), whatever else it takes.
TEST_F(MinuteEditMenuTest, ReplacingLinesCarriesTheirGroupedRowsValues)
{
    // The hooks are needed because `transferIntoMinute` is given no window: it has to find the
    // active one and its minute by itself.
    installWindowHooks();
    Poste &window = openMinute(QStringLiteral("Grouped.DEV"), QStringLiteral("Ligne "), 4);
    // The layout of this window is changed by hand so that it shows a grouped-rows column. Without
    // a caption and a position the column would not count, and there would be no values to carry.
    MinuteColumnDescriptor &grouped = columnLayouts(window.estimate()).MinuteColumns[36];
    grouped.ShownFieldName = msg(7460);
    grouped.PositionOfField = 40;
    db::Database &database = window.estimate().WPRObject();
    database.execute(QStringLiteral("UPDATE Minute SET FreeUSERNumField01 = LineNumber * 2 WHERE TaskIndex = ?"),
                     {kFondations});
    // Lines 2 and 3 selected; three articles come in their place.
    activate(window);
    sheet::SheetView &grid = window.minuteView().grid();
    const sheet::Workbook &book = window.estimate().workbook(kMinuteWorkbook);
    const int row = rowOfMinuteLine(book, kFondations, 2);
    grid.setSelection({row, 1, rowOfMinuteLine(book, kFondations, 3), sheet::kMaxColumns}, row, 4);
    // One article more than the lines selected, to see what the one without a line to replace
    // gets.
    QList<TransferRecord> records;
    for (const char *description : {"Vis", "Cheville", "Rondelle"}) {
        TransferRecord r = emptyTransferRecord();
        r[kTransferDescription] = QString::fromLatin1(description);
        r[kTransferQuantity] = transferNumber(1);
        records << r;
    }
    QString error;
    // The articles travel through a file, which must be written before the transfer reads it. The
    // assertion keeps a failed write from looking like a fault of the transfer.
    ASSERT_TRUE(writeTransferBuffer(transferBufferPath(), records, &error)) << error.toStdString();
    bed.prompts().queueAnswer(MessageAnswer::No); // the articles keep their own quantities
    // With true the articles take the place of the selected rows; the test of the currencies
    // passes false, and there they are inserted without removing a line.
    ASSERT_TRUE(transferIntoMinute({QStringLiteral("01 - Quincaillerie.kzb"), true, 0}));
    db::Recordset rows = database.openRecordset(
        QStringLiteral("SELECT Description, FreeUSERNumField01 FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 "
                       "ORDER BY LineNumber"),
        {kFondations}, db::RecordsetType::Snapshot);
    QStringList found;
    for (; !rows.eof(); rows.moveNext())
        found << rows.value(0).toString() + QLatin1Char('/') + QString::number(rows.value(1).toDouble());
    EXPECT_EQ(found, (QStringList{QStringLiteral("Ligne 1/2"), QStringLiteral("Vis/4"), QStringLiteral("Cheville/6"),
                                  QStringLiteral("Rondelle/0"), QStringLiteral("Ligne 4/8")}));
}

// Articles into the minute: a currency is an index, a blank (the estimate's
// own) or a code of the estimate, in any case; a code the estimate does not
// have refuses the articles before anything changes, with its message. The
// quantity is the one written, decimals kept.
TEST_F(MinuteEditMenuTest, ArticlesComeInWithTheirCurrencyAndQuantityOrAreRefused)
{
    installWindowHooks();
    Poste &window = openMinute(QStringLiteral("Currencies.DEV"), QStringLiteral("Ligne "), 2);
    // Currencies 2 and 5 of the estimate, as its environment holds them.
    db::Database &database = window.estimate().WPRObject();
    // The window has already loaded its rates, so each code is written both in the table and in
    // the loaded rates, to keep the two in agreement.
    EstimateRates &rates = estimateRates(window.estimate());
    for (const auto &[slot, code] : {std::pair{2, "USD"}, std::pair{5, "CHF"}}) {
        database.execute(QStringLiteral("UPDATE CurrencyTable SET MoneyDescription = ?, KMoneyVersusBasis = 1, "
                                        "KBasisVersusMoney = 1 WHERE LineNumberDouble = ?"),
                         {QString::fromLatin1(code), slot});
        rates.CurrencyCode[size_t(slot)] = QString::fromLatin1(code);
    }
    const auto lineCount = [&database] {
        db::Recordset rows = database.openRecordset(
            QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ?"), {kFondations}, db::RecordsetType::Snapshot);
        return rows.value(0).toInt();
    };
    // A code is recognised by its first three characters in any case: "chf suisse" gives CHF,
    // index 5, and "usdollars" gives USD, index 2. "3" is taken as an index although no code was
    // given to that slot here, and a blank is 0. The quantities 0.05 and 0.25 would show any
    // rounding.
    const struct
    {
        const char *what, *currency;
        double quantity;
        int index; // -1: refused
    } cases[] = {
        {"a code of the estimate", "USD", 0.05, 2},
        {"in lower case, with more after it", "chf suisse", 12.5, 5},
        {"blank: the estimate's own", "", 1, 0},
        {"an index", "3", 2, 3},
        {"a code the estimate does not have", "XYZ", 4, -1},
        {"its first three characters", "usdollars", 0.25, 2},
    };
    // Numbers the articles, so that each has a description of its own and the query below finds
    // the line of this case and not one from an earlier case.
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        activate(window);
        sheet::SheetView &grid = window.minuteView().grid();
        const int row = rowOfMinuteLine(window.estimate().workbook(kMinuteWorkbook), kFondations, 1);
        grid.setActiveCell(row, 4);
        TransferRecord r = emptyTransferRecord();
        r[kTransferDescription] = QStringLiteral("Article %1").arg(++made);
        r[kTransferCurrency] = QString::fromLatin1(c.currency);
        r[kTransferPrice] = transferNumber(10);
        r[kTransferQuantity] = transferNumber(c.quantity);
        QString error;
        ASSERT_TRUE(writeTransferBuffer(transferBufferPath(), {r}, &error)) << error.toStdString();
        // Counted just before the transfer, because the lines of the earlier cases stay in the
        // minute: nothing is undone between the cases.
        const int before = lineCount();
        bed.prompts().clear();
        const bool inserted = transferIntoMinute({QStringLiteral("01 - Quincaillerie.kzb"), false, 0});
        db::Recordset line = database.openRecordset(
            QStringLiteral("SELECT LocalDouble, Quantity FROM Minute WHERE TaskIndex = ? AND Description = ?"),
            {kFondations, r[kTransferDescription]}, db::RecordsetType::Snapshot);
        if (c.index < 0) {
            EXPECT_FALSE(inserted);
            // Both checks are needed: no line bears the article's description, and the number of
            // lines is unchanged, so no blank or half-written line was left either.
            EXPECT_TRUE(line.eof());
            EXPECT_EQ(lineCount(), before);
            // The message quotes the code as it was given, between two fixed texts, and it is the
            // only one shown.
            EXPECT_EQ(bed.prompts().messageTexts(),
                      QStringList{msg(3915) + QLatin1Char(' ') + QString::fromLatin1(c.currency) + QLatin1Char(' ')
                                  + msg(527)});
            continue;
        }
        EXPECT_TRUE(inserted);
        ASSERT_FALSE(line.eof());
        EXPECT_EQ(line.value(0).toInt(), c.index);
        // The currency must not change the quantity, which comes through as written, without
        // rounding or conversion.
        EXPECT_DOUBLE_EQ(line.value(1).toDouble(), c.quantity);
        EXPECT_EQ(lineCount(), before + 1);
        // Questions and warnings would both appear here; an article with a currency the estimate
        // knows goes in without any.
        EXPECT_TRUE(bed.prompts().messageTexts().isEmpty()) << bed.prompts().messageTexts().join('|').toStdString();
    }
}

} // namespace
} // namespace kz
