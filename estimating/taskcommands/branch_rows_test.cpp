// Deleting, cutting and pasting a branch moves its rows in place; the sheets
// must then read exactly as a rebuild from the records gives them, and the
// totals as a full calculation gives them.

#include "branch_rows.h"

#include "task_clipboard.h"
#include "task_deletion.h"
#include "tree_commands.h"

#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minute/line_clipboard.h"
#include "estimating/quotation/pricing_toggles.h"
#include "estimating/quotation/rollup_memory.h"
#include "estimating/quotation/task_prices_table.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "common/estimatefile/task_codes.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Three levels under the root, leaves priced by their minutes; a child's
// quantity counts per unit of its parent (A 2, A.2 3).
const std::vector<FixtureTask> kTree = {
    {"0100000000000000", 0, "", "", 1, 0},
    {"0101000000000000", 1, "A", "", 2, 0},
    {"0101010000000000", 2, "A.1", "m3", 2, 100},
    {"0101020000000000", 3, "A.2", "", 3, 0},
    {"0101020100000000", 4, "A.2.1", "m2", 3, 40},
    {"0101020200000000", 5, "A.2.2", "m2", 1, 25},
    {"0101030000000000", 6, "A.3", "u", 4, 10},
    {"0102000000000000", 7, "B", "", 1, 0},
    {"0102010000000000", 8, "B.1", "m2", 2, 70},
    {"0102020000000000", 9, "B.2", "kg", 5, 3},
    {"0103000000000000", 10, "C", "h", 2, 55},
};

// Cell columns picture() compares on the tree sheet. A column left out of this list can differ
// between the in-place change and the rebuild without failing a test.
constexpr int kTreeColumns[] = {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 16, 27, 36, 47};
// The first special column is in the list, so a note typed beside a bill row is compared with the
// rebuild as well.
constexpr int kBillColumns[] = {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, BillColumn::FirstSpecialColumn};

// One string per compared cell, row by row and then column by column, each starting with its row
// and column. Two pictures can therefore be compared index by index, and a row that moved too far
// shows up with its place.
struct SheetPicture
{
    QStringList tree, bill;
};

// Each test starts from a freshly opened and calculated kTree estimate, changes it through the
// same commands a user runs, and then calls expectAsRebuilt. The fixture owns the window through a
// raw pointer that TearDown deletes.
class BranchRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The buffer database is made before the window opens. If loading fails, the fatal
        // assertion below keeps the test body from running, though TearDown still runs.
        CreateBufferDatabase(bufferDatabasePath());
        window = bed.openWindow(bed.makePricedEstimate(QStringLiteral("Rows.DEV"), kTree));
        ASSERT_FALSE(window->loadingFailed());
        // A full calculation first, so that every in-place change starts from finished prices. By
        // hand: A is (200 + 3 * 145 + 40) * 2 = 1350, B is 140 + 15 = 155 and C is 110, which
        // makes 1615 at the root.
        CalculPr(estimate());
    }
    void TearDown() override
    {
        // The slot is released while the window still exists; the delete comes last.
        FreeEstimateWindowSlot(0);
        delete window;
    }
    EstimateContext &estimate() { return window->estimate(); }
    // Puts the tree's selection and the sheet's cursor on the same task, then has the estimate
    // read it. The commands under test receive only the estimate, so this state is what tells them
    // which task to act on. The position is the one the task has now, after any earlier change.
    void select(int position)
    {
        tree::TreeModel &catalog = estimate().Catalog();
        catalog.setSelectedNode(catalog.node(nodeKeyOfPosition(position)));
        // Position 0, the root, stands on row kFirstTaskRow, so a task's row is always its
        // position plus that constant.
        estimate().setQuotationCursor({kTreeSheet, position + kFirstTaskRow, 1});
        estimate().readCurrentTask();
    }
    // What the sheets show, cell by cell: formulas where there are, else values.
    SheetPicture picture()
    {
        sheet::Workbook &book = estimate().quotation();
        // Formulas are brought up to date first; otherwise the text taken beside each formula
        // could be a result from before the change.
        book.recalc();
        SheetPicture p;
        const auto cell = [&book](int sheet, int row, int column) {
            const QString formula = book.formula(sheet, row, column);
            // A formula cell gives both its formula and its result, so a reference to the wrong
            // row is caught even when it happens to yield the same value.
            return formula.isEmpty() ? book.text(sheet, row, column) : formula + QLatin1Char('=') + book.text(sheet, row, column);
        };
        for (int row = 1; row <= book.lastRow(kTreeSheet); ++row)
            for (int column : kTreeColumns)
                p.tree << QStringLiteral("%1,%2 %3").arg(row).arg(column).arg(cell(kTreeSheet, row, column));
        // The bill's length comes from a cell in its own first row, so a change that leaves this
        // cell behind shows up as missing or surplus lines.
        for (int row = 1; row <= int(book.number(kBillSheet, 1, kBillLastRowCell)); ++row)
            for (int column : kBillColumns) {
                // The four borders are part of the bill's picture: a row inserted with the right
                // contents but the frame of its neighbour still counts as a difference.
                const sheet::CellFormat look = book.format(kBillSheet, row, column);
                p.bill << QStringLiteral("%1,%2 %3 [%4%5%6%7]")
                              .arg(row)
                              .arg(column)
                              .arg(cell(kBillSheet, row, column))
                              .arg(look.left.style)
                              .arg(look.right.style)
                              .arg(look.top.style)
                              .arg(look.bottom.style);
            }
        return p;
    }
    // The cells that differ, as "in place | rebuilt" lines (empty when none).
    static std::string differences(const QStringList &inPlace, const QStringList &rebuilt)
    {
        QStringList lines;
        // Runs to the longer of the two lists. QStringList::value gives an empty string past the
        // end, so if one side has two cells more, they are listed with nothing on the other side
        // of the bar.
        for (qsizetype k = 0; k < std::max(inPlace.size(), rebuilt.size()); ++k) {
            const QString a = inPlace.value(k), b = rebuilt.value(k);
            if (a != b)
                lines << a + QStringLiteral(" | ") + b;
        }
        return lines.join(QLatin1Char('\n')).toStdString();
    }
    QStringList nodes()
    {
        QStringList out;
        tree::TreeModel &catalog = estimate().Catalog();
        for (int k = 1; k <= catalog.count(); ++k)
            out << catalog.key(catalog.node(k)) + QLatin1Char(' ') + catalog.text(catalog.node(k));
        // Sorted, so two trees are equal when they hold the same pairs of key and text; the order
        // in which the model numbers its nodes does not count.
        out.sort();
        return out;
    }
    // The picture after the change, and the one a rebuild and a full calculation give.
    void expectAsRebuilt(const char *story)
    {
        SCOPED_TRACE(story);
        // The roll-up's memory followed the change: it holds what the table holds.
        db::Database &database = estimate().WPRObject();
        // Writes still held back go to the table first, since the next two statements compare the
        // memory with what is read from it.
        database.flushDeferredWrites();
        const std::vector<TaskPrices> remembered = rollupMemory(estimate())->rollup(database, false).tasks();
        EXPECT_TRUE(remembered == readTaskPrices(database, false).tasks);
        // Everything the in-place change produced is taken here, before the rebuild below
        // overwrites the sheets and the tree. Moving any of these three reads after it would
        // compare the rebuild with itself.
        const SheetPicture inPlace = picture();
        const QStringList inPlaceNodes = nodes();
        const double total = estimate().quotation().number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice);
        // The window stays rebuilt after this helper returns, so the next step of a test starts
        // from rebuilt sheets and not from the previous in-place result. A failed rebuild leaves
        // only this helper, not the calling test.
        ASSERT_TRUE(RebuildWindowFromRecords(estimate()));
        CalculPr(estimate());
        const SheetPicture rebuilt = picture();
        EXPECT_EQ(differences(inPlace.tree, rebuilt.tree), std::string());
        EXPECT_EQ(differences(inPlace.bill, rebuilt.bill), std::string());
        EXPECT_EQ(inPlaceNodes, nodes());
        EXPECT_DOUBLE_EQ(total, estimate().quotation().number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice));
    }

    EstimateWindowTestBed bed;
    Poste *window = nullptr;
};

TEST_F(BranchRows, ADeletedLeafOrBranchLeavesTheSheetsAsARebuildDoes)
{
    const struct
    {
        const char *story;
        // Positions count in the estimate the earlier cases left. B.2 starts at 9, loses one place
        // with A.2.1 and two with A.2 and A.2.2, and so is deleted at 6; C then drops from 7 to 6
        // for the last case.
        int position;
        // Worked by hand from kTree. Without A.2.1, A.2 is worth 3 * 25 = 75, so A is (200 + 75 +
        // 40) * 2 = 630 and the root 630 + 155 + 110 = 895.
        double total;
    } cases[] = {
        {"a leaf in the middle", 4, (200 + 3 * 25 + 40) * 2 + 140 + 15 + 110},
        {"a branch with sub-tasks", 3, (200 + 40) * 2 + 140 + 15 + 110},
        {"a last sub-task of its parent", 6, (200 + 40) * 2 + 140 + 110},
        // The root's sums then end at its new last sub-task's row.
        {"the last sub-task of the root", 6, (200 + 40) * 2 + 140},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        select(c.position);
        bed.prompts().queueAnswer(MessageAnswer::Ok);
        ASSERT_EQ(KillTask(estimate()), TaskDeletionOutcome::Deleted);
        // Checked against the hand-worked figure before the rebuild comparison, which could not
        // see an error shared by the roll-up and the full calculation.
        EXPECT_DOUBLE_EQ(estimate().quotation().number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice), c.total);
        expectAsRebuilt(c.story);
    }
}

TEST_F(BranchRows, TheTasksAfterADeletedBranchCloseUpBeforeAnyoneReadsThem)
{
    // A.2 and its two sub-tasks (positions 3 to 5) go: A.3, B, B.1, B.2 and C
    // wait to move up by three while the task before the branch is read.
    select(3);
    bed.prompts().queueAnswer(MessageAnswer::Ok);
    ASSERT_EQ(KillTask(estimate()), TaskDeletionOutcome::Deleted);
    const std::shared_ptr<RollupMemory> memory = rollupMemory(estimate());
    // Must be asked before anything reads the tasks after the branch, since such a read writes the
    // waiting positions.
    EXPECT_TRUE(memory->closeUpPending());
    // A.1 stands at 2, before the deleted positions, so its record is already right and can be
    // read while the others wait.
    const TreeTask selected = currentTask(estimate());
    EXPECT_EQ(selected.code, QStringLiteral("0101010000000000"));
    EXPECT_EQ(selected.position, 2);
    EXPECT_TRUE(memory->closeUpPending()) << "the task before the branch is read without the close-up";
    // The next deletion (B.1, now at 5) reads the table: the first close-up is written before.
    select(5);
    bed.prompts().queueAnswer(MessageAnswer::Ok);
    ASSERT_EQ(KillTask(estimate()), TaskDeletionOutcome::Deleted);
    const QStringList expected = {"0100000000000000", "0101000000000000", "0101010000000000", "0101030000000000",
                                  "0102000000000000", "0102020000000000", "0103000000000000"};
    QStringList codes;
    for (const TreeTask &task : tasksInScreenOrder(estimate())) {
        // codes.size() is the number of tasks already listed, so this demands positions 0, 1, 2
        // and so on, with no gap or duplicate left by the two deletions.
        EXPECT_EQ(task.position, codes.size()) << task.code.toStdString();
        codes << task.code;
    }
    EXPECT_EQ(codes, expected);
    // Listing every task needed the final positions, so nothing may be waiting any more.
    EXPECT_FALSE(memory->closeUpPending());
    EXPECT_DOUBLE_EQ(estimate().quotation().number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice),
                     (200 + 40) * 2 + 15 + 110);
    expectAsRebuilt("two deletions");
}

TEST_F(BranchRows, TheParentOfADeletedFirstSubTaskIsReadWithoutWaitingForTheCloseUp)
{
    // A.1 goes: A, the task before it, takes a new total and is read next;
    // the tasks after A.1 still wait to move up.
    select(2);
    bed.prompts().queueAnswer(MessageAnswer::Ok);
    ASSERT_EQ(KillTask(estimate()), TaskDeletionOutcome::Deleted);
    const std::shared_ptr<RollupMemory> memory = rollupMemory(estimate());
    const TreeTask selected = currentTask(estimate());
    EXPECT_EQ(selected.code, QStringLiteral("0101000000000000"));
    EXPECT_EQ(selected.position, 1);
    EXPECT_TRUE(memory->closeUpPending()) << "the parent's new total is written beside the close-up";
    // Pending price writes and the pending close-up are tracked apart: the first must be finished
    // here while the second still waits.
    EXPECT_FALSE(memory->hasPendingWrites());
    // A.2 keeps 3 * (120 + 25) = 435 and A.3 its 40, so A is 475 * 2 = 950 and the root 950 + 155
    // + 110 = 1215.
    const double total = (3 * (3 * 40 + 25) + 40) * 2 + 140 + 15 + 110;
    EXPECT_DOUBLE_EQ(estimate().quotation().number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice), total);
    expectAsRebuilt("a first sub-task");
}

TEST_F(BranchRows, ABranchCutAndPastedBackLeavesTheSheetsAsARebuildDoes)
{
    // A note in the special column beside A.2.1's row goes with the branch
    // to each place it is pasted.
    sheet::Workbook &book = estimate().quotation();
    // The tree sheet holds the bill row of each task. A.2.1 is at position 4, and its bill row is
    // looked up here because headings and subtotals keep bill rows from matching tree rows.
    const int noteRow = int(book.number(kTreeSheet, 4 + kFirstTaskRow, TreeColumn::FirstBillRow));
    // Protection is lifted so that the test can type into the bill sheet directly.
    book.setSheetProtected(kBillSheet, false);
    book.setText(kBillSheet, noteRow, BillColumn::FirstSpecialColumn, QStringLiteral("note A.2.1"));
    // Counts the copies of the note and checks that each one still sits beside a bill row whose
    // tree row is labelled A.2.1. A note that survived but slid to a neighbouring row fails the
    // inner check, not the count.
    const auto notes = [&book] {
        int found = 0;
        for (int row = kFirstTaskRow; row <= int(book.number(kBillSheet, 1, kBillLastRowCell)); ++row)
            if (book.text(kBillSheet, row, BillColumn::FirstSpecialColumn) == QLatin1String("note A.2.1")) {
                EXPECT_EQ(book.text(kTreeSheet, int(book.number(kBillSheet, row, BillColumn::TreeRow)), TreeColumn::Label),
                          QStringLiteral("A.2.1"));
                ++found;
            }
        return found;
    };
    select(3); // A.2 with its two sub-tasks
    ASSERT_EQ(CutTheTask(estimate()), ClipboardOutcome::Done);
    // The note leaves the sheet with the cut rows; from here on it can only come back through a
    // paste.
    EXPECT_EQ(notes(), 0);
    expectAsRebuilt("cut");
    select(6); // B, now at 6: beside it
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    ASSERT_EQ(PasteTheTask(estimate()), ClipboardOutcome::Done);
    // The branch keeps its own quantity of 3, so it adds 3 * 145 = 435: 480 + 155 + 435 + 110 =
    // 1180.
    EXPECT_DOUBLE_EQ(estimate().quotation().number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice),
                     (200 + 40) * 2 + 140 + 15 + 3 * (120 + 25) + 110);
    EXPECT_EQ(notes(), 1);
    expectAsRebuilt("pasted beside a task with sub-tasks");
    select(1); // A: first under it
    bed.prompts().queueAnswer(MessageAnswer::No);
    ASSERT_EQ(PasteTheTask(estimate()), ClipboardOutcome::Done);
    // Under A the second copy counts twice, for A's quantity of 2: 1180 + 435 * 2 = 2050.
    EXPECT_DOUBLE_EQ(estimate().quotation().number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice),
                     (3 * (120 + 25) + 200 + 40) * 2 + 140 + 15 + 3 * (120 + 25) + 110);
    // Two copies also means that the first note came through the rebuild made by the previous
    // expectAsRebuilt.
    EXPECT_EQ(notes(), 2);
    expectAsRebuilt("pasted under a task with sub-tasks");
    select(2); // a leaf: beside it
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    ASSERT_EQ(PasteTheTask(estimate()), ClipboardOutcome::Done);
    EXPECT_EQ(notes(), 3);
    expectAsRebuilt("pasted beside a leaf");
}

// The tasks in screen order as `read` lists them (code, position): they must
// stand at 0, 1, 2 ... in the order of the tree sheet's rows.
void expectPositionsOfTheSheet(const sheet::Workbook &book, const std::vector<std::pair<QString, int>> &read)
{
    std::vector<std::pair<QString, int>> expected;
    // The first row with a blank code ends the tasks. The sheet serves as the reference because
    // reading it does not touch the table, and so cannot trigger the renumbering under test.
    for (int row = kFirstTaskRow; !book.text(kTreeSheet, row, TreeColumn::Code).trimmed().isEmpty(); ++row)
        expected.emplace_back(book.text(kTreeSheet, row, TreeColumn::Code).trimmed(), row - kFirstTaskRow);
    // Fatal on purpose: the loop below indexes both lists with the same k.
    ASSERT_EQ(read.size(), expected.size());
    for (size_t k = 0; k < read.size(); ++k) {
        EXPECT_EQ(read[k].first, expected[k].first) << "at " << k;
        EXPECT_EQ(read[k].second, expected[k].second) << read[k].first.toStdString();
    }
}

// Reads from the current record to the end and leaves the recordset there; the caller must have
// put it in screen order and on its first record.
std::vector<std::pair<QString, int>> positionsOf(db::Recordset &rows)
{
    std::vector<std::pair<QString, int>> read;
    for (; !rows.eof(); rows.moveNext())
        read.emplace_back(rows.value(u"WPRIndex").toString(), rows.value(u"WPRPosOnScreen").toInt());
    return read;
}

// The tree's tasks as a statement on `database` reads them, in screen order.
std::vector<std::pair<QString, int>> positionsReadBy(db::Database &database)
{
    db::Recordset rows = database.openRecordset(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen FROM WordProc WHERE WPRPosOnScreen < 20000 "
                       "ORDER BY WPRPosOnScreen"),
        {}, db::RecordsetType::Snapshot);
    return positionsOf(rows);
}

TEST_F(BranchRows, EveryReaderSeesThePositionsAPasteGivesEvenWhileTheirRenumberingWaits)
{
    enum class Reader { Statement, TableRecordset, PeerAfterIdle, Transaction };
    const struct
    {
        const char *story;
        // Labels, not positions, because each case pastes into the estimate the earlier ones left.
        // An empty destination stands for the root.
        const char *copied, *destination;
        bool beside;
        // The renumbering after the paste waits for a reader. The parents of
        // this estimate's records carry no forced state: the rows written
        // for them correct their records, a write, which renumbers first.
        bool waits;
        Reader reader;
    } cases[] = {
        {"a leaf beside a leaf in the middle", "A.2.1", "A.1", true, true, Reader::Statement},
        {"a branch beside a task with sub-tasks", "A.2", "B", true, false, Reader::TableRecordset},
        {"a leaf as the last task", "B.2", "C", true, true, Reader::PeerAfterIdle},
        {"a leaf first under a task with sub-tasks", "B.1", "A", false, true, Reader::Transaction},
        {"a branch first under a task with sub-tasks", "B", "A.2", false, false, Reader::Statement},
        {"a leaf under the root", "A.1", "", false, false, Reader::Statement},
    };
    sheet::Workbook &book = estimate().quotation();
    // Returns the first task from the top with this label. Pastes leave duplicates, such as a
    // second A.2.1 after the first case, and the upper one is then taken. An unknown label fails
    // the test but returns 0, so the case goes on with the root.
    const auto positionOfLabel = [&book](const QString &label) {
        if (label.isEmpty())
            return 0;
        for (int row = kFirstTaskRow; !book.text(kTreeSheet, row, TreeColumn::Code).trimmed().isEmpty(); ++row)
            if (book.text(kTreeSheet, row, TreeColumn::Label) == label)
                return row - kFirstTaskRow;
        ADD_FAILURE() << "no task " << label.toStdString();
        return 0;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        select(positionOfLabel(QString::fromUtf8(c.copied)));
        ASSERT_EQ(CopyTheTask(estimate()), ClipboardOutcome::Done);
        select(positionOfLabel(QString::fromUtf8(c.destination)));
        // The paste asks where to put the task: Yes places it beside the selected one, No first
        // under it.
        bed.prompts().queueAnswer(c.beside ? MessageAnswer::Yes : MessageAnswer::No);
        ASSERT_EQ(PasteTheTask(estimate()), ClipboardOutcome::Done);
        const std::shared_ptr<RollupMemory> memory = rollupMemory(estimate());
        // Checked before the switch, because each reader below makes the waiting positions get
        // written.
        EXPECT_EQ(memory->closeUpPending(), c.waits);
        db::Database &database = estimate().WPRObject();
        switch (c.reader) {
        case Reader::Statement:
            expectPositionsOfTheSheet(book, positionsReadBy(database));
            break;
        case Reader::TableRecordset: {
            db::Recordset rows = database.openTable(QStringLiteral("WordProc"));
            // A table recordset has no ORDER BY; the index supplies the screen order that the
            // comparison relies on, so it is chosen before moving to the first record.
            rows.setIndex(QStringLiteral("ScreenIndex"));
            rows.moveFirst();
            expectPositionsOfTheSheet(book, positionsOf(rows));
            break;
        }
        case Reader::PeerAfterIdle: {
            // Another program reads the file once the window is idle.
            QTRY_VERIFY(!memory->closeUpPending());
            db::Workspace peerWorkspace;
            db::Database peer = peerWorkspace.openDatabase(database.path(), {false, true, {}});
            expectPositionsOfTheSheet(book, positionsReadBy(peer));
            break;
        }
        case Reader::Transaction: {
            // A transaction begun (a save, a minute's write) writes what
            // waits first: another program then reads it from the file.
            estimate().MyWorkspace().beginTrans();
            db::Workspace peerWorkspace;
            db::Database peer = peerWorkspace.openDatabase(database.path(), {false, true, {}});
            // Read between the begin and the commit: the positions must already be in the file for
            // others, not held inside the open transaction.
            expectPositionsOfTheSheet(book, positionsReadBy(peer));
            peer.close();
            estimate().MyWorkspace().commitTrans();
            break;
        }
        }
        EXPECT_FALSE(memory->closeUpPending());
        expectAsRebuilt(c.story);
    }
}

TEST_F(BranchRows, NotesBesideAPastedParentsHeadingAndSubtotalStayOnTheirRows)
{
    sheet::Workbook &book = estimate().quotation();
    // The heading row and the subtotal row of A.2: both carry its code.
    const auto rowsOf = [&book](const QString &label) {
        std::vector<int> rows;
        for (int row = kFirstTaskRow; row <= int(book.number(kBillSheet, 1, kBillLastRowCell)); ++row) {
            const int treeRow = int(book.number(kBillSheet, row, BillColumn::TreeRow));
            if (treeRow >= kFirstTaskRow && book.text(kTreeSheet, treeRow, TreeColumn::Label) == label
                && !book.text(kBillSheet, row, BillColumn::Code).trimmed().isEmpty())
                rows.push_back(row);
        }
        return rows;
    };
    std::vector<int> rows = rowsOf(QStringLiteral("A.2"));
    ASSERT_EQ(rows.size(), 2u);
    book.setSheetProtected(kBillSheet, false);
    book.setText(kBillSheet, rows[0], BillColumn::FirstSpecialColumn, QStringLiteral("tête A.2"));
    book.setText(kBillSheet, rows[1], BillColumn::FirstSpecialColumn, QStringLiteral("sous-total A.2"));
    select(3);
    ASSERT_EQ(CutTheTask(estimate()), ClipboardOutcome::Done);
    select(6); // B, now at 6: beside it
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    ASSERT_EQ(PasteTheTask(estimate()), ClipboardOutcome::Done);
    rows = rowsOf(QStringLiteral("A.2"));
    // Still two and not four, because the cut took the original rows away before the paste.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(book.text(kBillSheet, rows[0], BillColumn::FirstSpecialColumn), QStringLiteral("tête A.2"));
    EXPECT_EQ(book.text(kBillSheet, rows[1], BillColumn::FirstSpecialColumn), QStringLiteral("sous-total A.2"));
    expectAsRebuilt("pasted beside a task with sub-tasks");
}

TEST_F(BranchRows, AnOptionsBillRowsMoveWhereARebuildPutsThem)
{
    const struct
    {
        const char *story;
        // The same positions serve throughout: a task made an option keeps its place in the tree,
        // and only its bill rows move.
        int position;
        bool makeOption;
        // A task made normal again comes back with quantity 1, not its former one. A.2 returns as
        // 145 instead of 435, so A is (200 + 145 + 40) * 2 = 770; B.2 returns as 3 instead of 15,
        // so B is 143; A.3 returns as 10 instead of 40.
        double total;
    } cases[] = {
        {"a leaf made an option", 9, true, 1615 - 15},
        {"a branch made an option, before the first option", 3, true, 480 + 140 + 110},
        {"the branch made normal again, quantity 1", 3, false, (200 + 145 + 40) * 2 + 140 + 110},
        {"the leaf made normal again", 9, false, 770 + 143 + 110},
        {"a last sub-task made an option", 6, true, (200 + 145) * 2 + 143 + 110},
        {"and normal again", 6, false, (200 + 145 + 10) * 2 + 143 + 110},
    };
    sheet::Workbook &book = estimate().quotation();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        select(c.position);
        ToggleTaskOption(estimate(), c.makeOption);
        EXPECT_DOUBLE_EQ(book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice), c.total);
        const int firstBillRow = int(book.number(kTreeSheet, c.position + kFirstTaskRow, TreeColumn::FirstBillRow));
        // Holds in both directions: an option's bill rows stand below the bill's total row, and
        // those of a normal task above it.
        EXPECT_EQ(firstBillRow > book.number(kBillSheet, 1, kBillTotalRowCell), c.makeOption);
        expectAsRebuilt(c.story);
    }
}

} // namespace
} // namespace kz
