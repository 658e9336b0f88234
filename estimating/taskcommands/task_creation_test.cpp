/*
 * Runs the creation commands on small estimates and compares what they leave in the records, the
 * tree and the sheets. A test calls load for a fresh estimate, select to make a task current, then
 * a command; codeAt, labelOf and taskCount read the database, while treeCode and
 * expectSheetsJoined read the workbook. The cases cover numbering in depth and within a level,
 * defaults, minutes, the cursor and refusals.
 */
#include "task_creation.h"

#include "common/estimatefile/task_codes.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/task_record.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// The context is null until load has run, so a test calls load before select or any helper that
// reads the estimate.
class TaskCreation : public ::testing::Test
{
protected:
    EstimateContext &load(const std::vector<FixtureTask> &tasks = kSmallTree)
    {
        // The counter gives each estimate its own file name, because some tests load several in
        // one test bed.
        const QString name = QStringLiteral("Creation%1.DEV").arg(++m_estimates);
        const int slot = bed.registerEstimate(bed.makeEstimate(name, tasks));
        context = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*context);
        // Messages from loading are dropped, so messagesShown lists only what came after it.
        bed.prompts().clear();
        return *context;
    }

    // Selects the task at `position` and makes it current, as a click does.
    void select(int position)
    {
        // ReadInformation is given no position, so the node has to be selected before it is
        // called.
        tree::TreeModel &catalog = context->Catalog();
        catalog.setSelectedNode(catalog.node(nodeKeyOfPosition(position)));
        ReadInformation(*context, false);
    }

    // The task at `position`: code and label; empty when there is none.
    QString codeAt(int position)
    {
        db::Recordset tasks = context->WPRObject().openRecordset(
            QStringLiteral("SELECT WPRIndex FROM WordProc WHERE WPRPosOnScreen = ?"), {position});
        return tasks.eof() ? QString() : tasks.value(0).toString();
    }
    // Looks up by code, not position, so a label can be checked wherever its row has moved; an
    // unknown code gives an empty text.
    QString labelOf(const QString &code)
    {
        db::Recordset tasks = context->WPRObject().openRecordset(
            QStringLiteral("SELECT WPRLabel FROM WordProc WHERE WPRIndex = ?"), {code});
        return tasks.eof() ? QString() : tasks.value(0).toString();
    }
    int taskCount()
    {
        db::Recordset tasks = context->WPRObject().openRecordset(QStringLiteral("SELECT COUNT(*) FROM WordProc"));
        return tasks.value(0).toInt();
    }
    // Reads the sheet, not the record: comparing it with codeAt shows whether the two still agree.
    QString treeCode(int position)
    {
        return context->quotation().text(kTreeSheet, treeSheetRowOfPosition(position), TreeColumn::Code);
    }
    // Every task's first bill line names the task's tree row, and a task's
    // price row shows its code.
    void expectSheetsJoined()
    {
        sheet::Workbook &book = context->quotation();
        for (int position = 0; position < context->Catalog().count(); ++position) {
            const int row = treeSheetRowOfPosition(position);
            // The tree row names two bill rows. The first must point back to the tree row; the
            // code is checked on the price row, because the first line of a task with sub-tasks is
            // a heading that shows kNodeMark instead of a code.
            const int first = int(book.number(kTreeSheet, row, TreeColumn::FirstBillRow));
            const int price = int(book.number(kTreeSheet, row, TreeColumn::PriceBillRow));
            EXPECT_EQ(int(book.number(kBillSheet, first, BillColumn::TreeRow)), row) << position;
            EXPECT_EQ(book.text(kBillSheet, price, BillColumn::Code), codeAt(position)) << position;
        }
    }
    QList<int> messagesShown()
    {
        QList<int> numbers;
        // The number is taken from the four characters after the first one; a text without a
        // number there counts as 0.
        for (const QString &text : bed.prompts().messageTexts())
            numbers << text.mid(1, 4).toInt();
        return numbers;
    }

    // Declared before the context, so the context is destroyed first, while the test bed it was
    // registered in still exists.
    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> context;
    int m_estimates = 0;
};

TEST_F(TaskCreation, SubTasksGoDownToTheEighthLevelAndNoFurther)
{
    load();
    select(4); // "Peinture", level 2
    // Each code fills one more pair than the one before. Starting from level 2, six sub-tasks
    // reach level 8, where all eight pairs are used.
    const char *expected[] = {"0102010000000000", "0102010100000000", "0102010101000000",
                              "0102010101010000", "0102010101010100", "0102010101010101"};
    int position = 4;
    for (const char *code : expected) {
        SCOPED_TRACE(code);
        // There is no select between rounds: a created task becomes the selected and current one,
        // as the checks below confirm, so the next sub-task goes under it.
        ASSERT_EQ(NewUnderTask(*context), TaskCreationOutcome::Created);
        ++position;
        EXPECT_EQ(codeAt(position), QString::fromLatin1(code));
        EXPECT_EQ(treeCode(position), QString::fromLatin1(code));
        EXPECT_EQ(taskRecordState(*context).CurrentTaskCode, QString::fromLatin1(code));
        EXPECT_EQ(context->Catalog().key(context->Catalog().selectedNode()), nodeKeyOfPosition(position));
        EXPECT_EQ(messagesShown(), QList<int>());
        expectSheetsJoined();
        const sheet::Workbook &book = context->quotation();
        // Peinture is the last task, so each new one takes the last tree row, and the sheet must
        // end exactly there.
        EXPECT_EQ(book.maxRow(kTreeSheet), treeSheetRowOfPosition(position));
        // The bill keeps its own last row number in a cell of row 1; it has to follow the inserted
        // rows, and the closing mark must still stand on that row.
        EXPECT_EQ(book.maxRow(kBillSheet), int(book.number(kBillSheet, 1, kBillLastRowCell)));
        EXPECT_EQ(book.text(kBillSheet, book.maxRow(kBillSheet), BillColumn::Code), kLastRowMark);
    }
    // Labels are cut to 15 characters.
    EXPECT_EQ(labelOf(QStringLiteral("0102010101010101")), QStringLiteral("Peinture.1.1.1."));
    // Peinture's line became a heading; its subtotal line shows its label.
    sheet::Workbook &book = context->quotation();
    const int heading = int(book.number(kTreeSheet, treeSheetRowOfPosition(4), TreeColumn::FirstBillRow));
    const int subtotal = int(book.number(kTreeSheet, treeSheetRowOfPosition(4), TreeColumn::PriceBillRow));
    EXPECT_EQ(book.text(kBillSheet, heading, BillColumn::Code), kNodeMark);
    EXPECT_GT(subtotal, heading);
    EXPECT_EQ(book.text(kBillSheet, subtotal, BillColumn::Text), QStringLiteral("<6130> Peinture"));
    EXPECT_EQ(NewUnderTask(*context), TaskCreationOutcome::LevelEight);
    EXPECT_EQ(messagesShown().value(0), 2357);
    // Five tasks from the fixture and six created; the refused seventh attempt adds none.
    EXPECT_EQ(taskCount(), 5 + 6);
}

TEST_F(TaskCreation, RefusalsLeaveEverythingAsItWas)
{
    load();
    select(0);
    EXPECT_EQ(NewTask(*context), TaskCreationOutcome::BesideFirstLevel);
    // Set by hand to stand for a running creation. The Busy return leaves the flag alone, so the
    // test has to clear it itself.
    taskRecordState(*context).CreatingTask = true;
    EXPECT_EQ(NewUnderTask(*context), TaskCreationOutcome::Busy);
    taskRecordState(*context).CreatingTask = false;
    // Only the refused NewTask shows a message; Busy is silent.
    EXPECT_EQ(messagesShown(), QList<int>{3421});
    EXPECT_EQ(taskCount(), 5);
    EXPECT_EQ(context->Catalog().count(), 5);
    // A sub-task of the first-level task is a task of level 2.
    select(0);
    ASSERT_EQ(NewUnderTask(*context), TaskCreationOutcome::Created);
    // The root already has 0101 and 0102 below it, so the new code is 0103, although the task
    // stands before both on the screen. Position and code order are independent.
    EXPECT_EQ(codeAt(1), QStringLiteral("0103000000000000"));
    EXPECT_EQ(codeAt(2), QStringLiteral("0101000000000000"));
    // It is numbered as the first task of an estimate, not after the root's label.
    EXPECT_EQ(labelOf(codeAt(1)), QStringLiteral("A"));
    EXPECT_EQ(context->Catalog().text(context->Catalog().node(nodeKeyOfPosition(1))), QStringLiteral("A"));
    const sheet::Workbook &book = context->quotation();
    EXPECT_EQ(book.text(kTreeSheet, treeSheetRowOfPosition(1), TreeColumn::Label), QStringLiteral("A"));
}

TEST_F(TaskCreation, ANewTaskComesAfterTheSelectedTaskAndItsBranch)
{
    // The code follows the highest one in use at that level, not the selected one: beside 0101 the
    // next is 0103, since 0102 is taken. The label is the selected one with its last letter moved
    // on, s to t and e to f.
    const struct { int selected; int position; const char *code; const char *label; } cases[] = {
        {2, 3, "0101030000000000", "Fondationt"},  // beside a leaf: right after it
        {1, 4, "0103000000000000", "Gros oeuvrf"}, // beside a parent: after its last sub-task
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        load();
        select(c.selected);
        ASSERT_EQ(NewTask(*context), TaskCreationOutcome::Created);
        EXPECT_EQ(codeAt(c.position), QString::fromLatin1(c.code));
        EXPECT_EQ(labelOf(QString::fromLatin1(c.code)), QString::fromLatin1(c.label));
        // Both cases insert before position 4, so Peinture goes to 5 and keeps its code.
        EXPECT_EQ(codeAt(5), QStringLiteral("0102000000000000")); // "Peinture" moved down
        for (int position = 0; position <= 5; ++position)
            EXPECT_EQ(treeCode(position), codeAt(position)) << position;
        expectSheetsJoined();
        // The new line of the bill shows the new task's tree row.
        sheet::Workbook &book = context->quotation();
        const int billRow = int(book.number(kTreeSheet, treeSheetRowOfPosition(c.position), TreeColumn::FirstBillRow));
        EXPECT_EQ(book.text(kBillSheet, billRow, BillColumn::Code), QString::fromLatin1(c.code));
        EXPECT_EQ(book.text(kBillSheet, billRow, BillColumn::Label), QString::fromLatin1(c.label));
        // Without this, load would build the next context before the assignment destroyed the old
        // one.
        context.reset();
    }
}

TEST_F(TaskCreation, OptionModeQuantityAndUnitComeFromTheSelectedTask)
{
    // Beside the selected task, modes 1 and 3 both give 1 and mode 2 stays 2; under a mode 1 task
    // the sub-task gets 2. The quantity is 0 for an option and 1 otherwise.
    const struct { int selectedMode; bool subTask; int mode; double quantity; } cases[] = {
        {0, false, 0, 1}, {1, false, 1, 0}, {3, false, 1, 0}, {2, false, 2, 0}, {1, true, 2, 0}, {0, true, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selectedMode);
        // A copy, so that the changed mode does not reach kSmallTree and the other tests.
        std::vector<FixtureTask> tasks = kSmallTree;
        tasks[4].optionMode = c.selectedMode;
        load(tasks);
        select(4);
        ASSERT_EQ(c.subTask ? NewUnderTask(*context) : NewTask(*context), TaskCreationOutcome::Created);
        // Position 5 fits both commands, because the selected task is the last one and has no
        // sub-tasks.
        db::Recordset task = context->WPRObject().openRecordset(
            QStringLiteral("SELECT WPRIsAnOption, WPRQuantity, WPRUnit FROM WordProc WHERE WPRPosOnScreen = 5"));
        EXPECT_EQ(task.value(0).toInt(), c.mode);
        EXPECT_EQ(task.value(1).toDouble(), c.quantity);
        EXPECT_EQ(task.value(2).toString(), QStringLiteral("m2"));
        context.reset();
    }
}

TEST_F(TaskCreation, ALevelHoldsTwoHundredAndFiftyFourTasks)
{
    // Pairs are hexadecimal: FD is 253 and FE is 254. After FD one code is left, FE; after FE the
    // creation is refused, so FF is not given out.
    for (const char *highest : {"0102FD0000000000", "0102FE0000000000"}) {
        SCOPED_TRACE(highest);
        std::vector<FixtureTask> tasks = kSmallTree;
        tasks.push_back({highest, 5, "Z", "u", 1, 0});
        load(tasks);
        select(5);
        // QByteArray compares the characters; comparing the two plain pointers would not.
        const bool full = QByteArray(highest) == "0102FE0000000000";
        EXPECT_EQ(NewTask(*context), full ? TaskCreationOutcome::NotCreated : TaskCreationOutcome::Created);
        EXPECT_EQ(codeAt(6), full ? QString() : QStringLiteral("0102FE0000000000"));
        // The placeholder must be gone after a success and after a refusal.
        EXPECT_EQ(context->Catalog().find(QStringLiteral("AAA")), tree::Node());
        // Five fixture tasks and the added one make 6; a created task makes 7.
        EXPECT_EQ(context->Catalog().count(), full ? 6 : 7);
        if (full) {
            EXPECT_EQ(messagesShown().value(0), 3152);
        }
        context.reset();
    }
}

TEST_F(TaskCreation, AFirstSubTaskTakesItsParentsMinuteAndAnotherGetsFreshLines)
{
    load();
    db::Database &database = context->WPRObject();
    // Removes the fixture's own lines, so that the three inserted below are the only ones to
    // follow.
    database.execute(QStringLiteral("DELETE FROM Minute"));
    for (int line : {0, 1, 2})
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description) VALUES (?, ?, ?)"),
                         {QStringLiteral("0102000000000000"), line, QStringLiteral("line %1").arg(line)});
    const auto linesOf = [&](const char *code) {
        QStringList lines;
        db::Recordset minute = database.openRecordset(
            QStringLiteral("SELECT LineNumber, Description FROM Minute WHERE TaskIndex = ? ORDER BY LineNumber"),
            {QString::fromLatin1(code)});
        for (; !minute.eof(); minute.moveNext())
            lines << minute.value(0).toString() + QLatin1Char(':') + minute.value(1).toString();
        return lines;
    };
    select(4);
    ASSERT_EQ(NewUnderTask(*context), TaskCreationOutcome::Created);
    EXPECT_EQ(linesOf("0102010000000000"), (QStringList{"0:Peinture.1", "1:line 1", "2:line 2"}));
    EXPECT_TRUE(linesOf("0102000000000000").isEmpty());
    // A second sub-task comes first among its siblings with a code after theirs.
    select(4);
    ASSERT_EQ(NewUnderTask(*context), TaskCreationOutcome::Created);
    EXPECT_EQ(codeAt(5), QStringLiteral("0102020000000000"));
    EXPECT_EQ(codeAt(6), QStringLiteral("0102010000000000"));
    EXPECT_EQ(linesOf("0102020000000000"), (QStringList{"0:Peinture.1", "1:"}));
}

TEST_F(TaskCreation, TheReorganisationViewAddsABareNode)
{
    load();
    select(3);
    NewTaskTreeView(*context);
    tree::TreeModel &catalog = context->Catalog();
    const tree::Node added = catalog.next(catalog.node(nodeKeyOfPosition(3)));
    ASSERT_FALSE(added.isNull());
    // The tree holds positions 0 to 4, so 5 is the first free number. The ending differs from that
    // of nodes with a record, such as 4A.
    EXPECT_EQ(catalog.key(added), QStringLiteral("5_"));
    EXPECT_EQ(catalog.text(added), QStringLiteral("Murt"));
    EXPECT_EQ(taskCount(), 5);
}

TEST_F(TaskCreation, TheCursorFollowsTheNewTaskOnTheSheetItWasOn)
{
    for (int sheetNumber : {kTreeSheet, kBillSheet}) {
        SCOPED_TRACE(sheetNumber);
        load();
        select(4);
        const int row = sheetNumber == kTreeSheet ? 7 : 13;
        // Placed before the command, because the test is about which sheet and column survive it.
        context->setQuotationCursor({sheetNumber, row, 3});
        ASSERT_EQ(NewTask(*context), TaskCreationOutcome::Created);
        const GridCursor cursor = context->quotationCursor();
        EXPECT_EQ(cursor.sheet, sheetNumber);
        EXPECT_EQ(cursor.column, 3);
        const int treeRow = treeSheetRowOfPosition(5);
        const sheet::Workbook &book = context->quotation();
        // On the bill the expected row is the new task's price row, found through its tree row;
        // the column stays 3 on both sheets.
        EXPECT_EQ(cursor.row, sheetNumber == kTreeSheet
                                  ? treeRow
                                  : int(book.number(kTreeSheet, treeRow, TreeColumn::PriceBillRow)));
        context.reset();
    }
}

// The original carried on after these failures, which could give two tasks
// one code or leave rows without a record.
TEST_F(TaskCreation, AFailedProbeOrRecordStopsTheCreation)
{
    load();
    select(4);
    // The selected record still has a valid code, which is what NewUnderTask checks, so the
    // refusal has to come from WriteInformation.
    taskRecordState(*context).CurrentTaskCode = QStringLiteral("0109000000000000");
    EXPECT_EQ(NewUnderTask(*context), TaskCreationOutcome::NotCreated);
    EXPECT_EQ(messagesShown().value(0), 3233);
    EXPECT_EQ(taskCount(), 5);

    // A unit too long for its field makes the record fail to store.
    context->WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRUnit = NULL WHERE WPRPosOnScreen = 2"));
    // Since the selected task's unit is now NULL, prepareDefaults falls back on message 2411, and
    // this text becomes the new task's unit.
    setMessageForTests(2411, QStringLiteral("much too long a unit"));
    select(2);
    EXPECT_EQ(NewTask(*context), TaskCreationOutcome::NotCreated);
    // The list was not cleared, so the message of the first failure is still at index 0.
    EXPECT_EQ(messagesShown().value(1), 1229);
    EXPECT_EQ(taskCount(), 5);
    // Making room for a task at position 3 would move the ones after it; each must be back at its
    // old position after the failure.
    for (int position = 0; position < 5; ++position)
        EXPECT_EQ(codeAt(position), QString::fromLatin1(kSmallTree[size_t(position)].code)) << position;
    EXPECT_EQ(context->Catalog().count(), 5);
    // The last task must have its old key again, and no node may remain at the position that the
    // insertion would have added.
    EXPECT_EQ(context->Catalog().find(QStringLiteral("4A")).isNull(), false);
    EXPECT_EQ(context->Catalog().find(QStringLiteral("5A")), tree::Node());
}

} // namespace
} // namespace kz
