// Deleting, copying, cutting and pasting branches of the task tree, on a
// fixture estimate without a screen: the records, codes, positions and
// minute lines afterwards, and the refusals that change nothing.

#include "task_clipboard.h"
#include "task_deletion.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/estimate_loading.h"
#include "estimating/estimatewindow/estimate_window_test_support.h"
#include "estimating/minute/line_clipboard.h"
#include "estimating/quotation/task_record.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/database.h"
#include "platform/tree/tree_model.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// Runs the deletion and clipboard commands on a small priced tree and compares the records with
// what should be left. A test picks a task by its label, queues the answers to the prompts in the
// order they will be asked, calls the command, then checks the full task list and the priced
// lines. The buffer database lies outside the estimate, so a branch copied or cut once can be
// pasted several times within a test. The large estimate at the end does without this fixture,
// since it needs positions beyond 12767.
class TaskClipboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Made before any command runs, because both bufferBranch and readBuffer open the buffer
        // by this path.
        CreateBufferDatabase(bufferDatabasePath());
        std::vector<FixtureTask> tasks = kSmallTree;
        // An option task that holds number 03 under the root: a branch pasted beside "Peinture"
        // must therefore be numbered 04, although it stands before this task on screen. It also
        // serves as the task that cannot be cut and that takes no paste.
        tasks.push_back({"0103000000000000", 5, "Options", "u", 1, 5, 1});
        const int slot = bed.registerEstimate(bed.makePricedEstimate(QStringLiteral("Branches.DEV"), tasks));
        context = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*context);
    }
    // Takes the first node whose text matches, so a label that a paste has duplicated finds the
    // copy with the lowest index. The empty label finds the estimate's total line.
    void select(const QString &label)
    {
        tree::TreeModel &catalog = context->Catalog();
        // Node indexes start at 1, hence the inclusive bound.
        for (int index = 1; index <= catalog.count(); ++index) {
            if (catalog.text(catalog.node(index)) == label) {
                catalog.setSelectedNode(catalog.node(index));
                ReadInformation(*context, false);
                return;
            }
        }
        FAIL() << label.toStdString();
    }
    // "code position label" of every task, in screen order.
    QStringList tasks()
    {
        QStringList rows;
        for (const TreeTask &task : tasksInScreenOrder(*context))
            rows << QStringLiteral("%1 %2 %3").arg(task.code).arg(task.position).arg(task.label);
        return rows;
    }
    // "task:line" of every minute line with a price.
    QStringList pricedLines()
    {
        QStringList rows;
        db::Recordset lines = context->WPRObject().openRecordset(
            QStringLiteral("SELECT TaskIndex, PricePerUnit FROM Minute WHERE LineNumber = 1 AND PricePerUnit <> 0 "
                           "ORDER BY TaskIndex"),
            {}, db::RecordsetType::Snapshot);
        for (; !lines.eof(); lines.moveNext())
            rows << lines.value(0).toString() + QLatin1Char(':') + lines.value(1).toString();
        return rows;
    }

    // Declared before the context so that it is destroyed after it: the context works on a slot
    // registered with this bed.
    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> context;
};

TEST_F(TaskClipboard, TheLastSubTaskDeletedLeavesItsMinuteToItsParent)
{
    select(QStringLiteral("Fondations"));
    bed.prompts().queueAnswer(MessageAnswer::Ok);
    ASSERT_EQ(KillTask(*context), TaskDeletionOutcome::Deleted);
    // Positions close up after a removal but codes do not: "Murs" moves from position 3 to 2 and
    // stays number 02 of its parent.
    EXPECT_EQ(tasks(), QStringList({"0100000000000000 0 ", "0101000000000000 1 Gros oeuvre",
                                    "0101020000000000 2 Murs", "0102000000000000 3 Peinture",
                                    "0103000000000000 4 Options"}));
    EXPECT_FALSE(pricedLines().join(' ').contains(QStringLiteral("0101010000000000")));

    // "Murs" is now the only sub-task left, so this deletion must hand its minute over to "Gros
    // oeuvre".
    select(QStringLiteral("Murs"));
    bed.prompts().queueAnswer(MessageAnswer::Ok);
    ASSERT_EQ(KillTask(*context), TaskDeletionOutcome::Deleted);
    // The price of 50 that stood under 010102 is now found under 0101, its parent's code.
    EXPECT_EQ(pricedLines(), QStringList({"0101000000000000:50", "0102000000000000:10", "0103000000000000:5"}))
        << "the parent owns the lines of its last sub-task";
    db::Recordset parent = context->WPRObject().openRecordset(
        QStringLiteral("SELECT WPRIsAMinute FROM WordProc WHERE WPRIndex = '0101000000000000'"));
    EXPECT_TRUE(parent.value(0).toBool());
    EXPECT_EQ(context->Catalog().text(context->Catalog().selectedNode()), QStringLiteral("Gros oeuvre"));
}

TEST_F(TaskClipboard, RefusedRemovalsAndPastesChangeNothing)
{
    // The total line is refused before the removal check is reached, with a different message for
    // each command. For "Options", deleting shows its question first, so that case expects two
    // messages where the cut gives one.
    const struct
    {
        const char *label;
        bool deleting; // deleting asks first, then refuses
        QStringList messages;
    } cases[] = {
        {"", false, {"<3151>"}},
        {"Options", false, {"<4237>"}},
        {"", true, {"<3431>"}},
        {"Options", true, {"<6835> Options <920>", "<4237>"}},
    };
    const QStringList before = tasks();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Forgets the messages of the previous case, so that the comparison below sees this case's
        // alone.
        bed.prompts().clear();
        select(QString::fromUtf8(c.label));
        if (c.deleting) {
            bed.prompts().queueAnswer(MessageAnswer::Ok);
            EXPECT_EQ(KillTask(*context), TaskDeletionOutcome::Refused);
        } else {
            EXPECT_EQ(CutTheTask(*context), ClipboardOutcome::Refused);
        }
        EXPECT_EQ(bed.prompts().messageTexts(), c.messages);
        EXPECT_EQ(tasks(), before);
    }
    // An empty buffer gives nothing to paste; nothing goes into an option task.
    {
        // The block closes this connection before the paste opens its own on the same file.
        db::Workspace workspace;
        workspace.openDatabase(bufferDatabasePath()).execute(QStringLiteral("DELETE FROM WordProc"));
    }
    select(QStringLiteral("Peinture"));
    bed.prompts().clear();
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    EXPECT_EQ(PasteTheTask(*context), ClipboardOutcome::Refused);
    // The place is asked before the buffer is read, so the question comes up even when there is
    // nothing to paste.
    EXPECT_EQ(bed.prompts().messageTexts(), QStringList({"<6815>", "<4286>\n<1175>"}));
    select(QStringLiteral("Murs"));
    // Fills the buffer again: with an empty one, the next paste would stop at message 4286 and
    // never reach the check on the destination.
    ASSERT_EQ(CopyTheTask(*context), ClipboardOutcome::Done);
    select(QStringLiteral("Options"));
    bed.prompts().clear();
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    EXPECT_EQ(PasteTheTask(*context), ClipboardOutcome::Refused);
    EXPECT_EQ(bed.prompts().messageTexts(), QStringList({"<6815>", "<3149>"}));
    EXPECT_EQ(tasks(), before);
}

TEST_F(TaskClipboard, APastedBranchTakesTheNextFreeCodeAndItsMinuteWhereverItGoes)
{
    select(QStringLiteral("Gros oeuvre"));
    context->document().NeedToSave = 0;
    ASSERT_EQ(CopyTheTask(*context), ClipboardOutcome::Done);
    // A copy only reads the estimate, so it must not mark it as needing to be saved; cutting and
    // pasting do.
    EXPECT_EQ(context->document().NeedToSave, 0);

    // Beside "Peinture": after it on screen, numbered after "Options".
    select(QStringLiteral("Peinture"));
    // Yes means beside. The parent's last code is 0103, so the root becomes 0104, and the buffered
    // FF01010000000000 keeps what follows its first two pairs and becomes 0104010000000000.
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    ASSERT_EQ(PasteTheTask(*context), ClipboardOutcome::Done) << bed.prompts().messageTexts().join('|').toStdString();
    // Again, under "Peinture", which gives up its minute once the user agrees.
    select(QStringLiteral("Peinture"));
    // No means under, and the Yes that follows accepts the loss of the minute. "Peinture" has no
    // sub-task yet, so the first number below it is 01, giving 010201.
    bed.prompts().queueAnswer(MessageAnswer::No);
    bed.prompts().queueAnswer(MessageAnswer::Yes);
    ASSERT_EQ(PasteTheTask(*context), ClipboardOutcome::Done) << bed.prompts().messageTexts().join('|').toStdString();
    // The second paste enters at position 5 and pushes the first one from 5-7 to 8-10. Both come
    // from a single copy, which shows that a paste leaves the buffer as it was.
    EXPECT_EQ(tasks(), QStringList({"0100000000000000 0 ", "0101000000000000 1 Gros oeuvre",
                                    "0101010000000000 2 Fondations", "0101020000000000 3 Murs",
                                    "0102000000000000 4 Peinture", "0102010000000000 5 Gros oeuvre",
                                    "0102010100000000 6 Fondations", "0102010200000000 7 Murs",
                                    "0104000000000000 8 Gros oeuvre", "0104010000000000 9 Fondations",
                                    "0104020000000000 10 Murs", "0103000000000000 11 Options"}));
    // The 10 of "Peinture" is gone, since a task that receives sub-tasks loses its minute.
    EXPECT_EQ(pricedLines(), QStringList({"0101010000000000:100", "0101020000000000:50", "0102010100000000:100",
                                          "0102010200000000:50", "0103000000000000:5", "0104010000000000:100",
                                          "0104020000000000:50"}));
    db::Recordset keyed = context->WPRObject().openRecordset(
        QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex LIKE 'FF%'"), {}, db::RecordsetType::Snapshot);
    EXPECT_EQ(keyed.value(0).toInt(), 0) << "no line keeps a buffer key";
}

TEST_F(TaskClipboard, ACutBranchLeavesTheEstimateWithItsLinesAndABranchTooDeepIsRefused)
{
    select(QStringLiteral("Murs"));
    // No answer is queued: unlike a deletion, a cut asks nothing.
    ASSERT_EQ(CutTheTask(*context), ClipboardOutcome::Done);
    EXPECT_EQ(tasks(), QStringList({"0100000000000000 0 ", "0101000000000000 1 Gros oeuvre",
                                    "0101010000000000 2 Fondations", "0102000000000000 3 Peinture",
                                    "0103000000000000 4 Options"}));
    EXPECT_EQ(pricedLines(), QStringList({"0101010000000000:100", "0102000000000000:10", "0103000000000000:5"}));

    // Level by level down to the eighth under "Fondations", then the cut
    // wall (one level) fits under the seventh only.
    select(QStringLiteral("Fondations"));
    // The buffered wall is a level 3 code, so pasting it under a level 3 task makes level 4. Each
    // destination is a task without sub-tasks, which is why every round needs the second answer.
    for (int level = 4; level <= 8; ++level) {
        bed.prompts().queueAnswer(MessageAnswer::No);
        bed.prompts().queueAnswer(MessageAnswer::Yes);
        // The pasted wall is selected: the next one goes under it.
        ASSERT_EQ(PasteTheTask(*context), ClipboardOutcome::Done) << level;
    }
    bed.prompts().clear();
    // One answer is enough, because the depth is checked before the user is asked about the
    // minute. Under level 8 the sum is 3 + 8 - 3 = 8, which reaches kMaxTaskLevel; under level 7
    // it was 7 and passed.
    bed.prompts().queueAnswer(MessageAnswer::No);
    EXPECT_EQ(PasteTheTask(*context), ClipboardOutcome::Refused);
    EXPECT_EQ(bed.prompts().messageTexts(), QStringList({"<6815>", "<2352>"}));
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// 60 chapters of 216 tasks each: 13,021 tasks with the root, written in one
// transaction.
QString largeEstimate(EstimateWindowTestBed &bed, int &lastPosition)
{
    // Only the total line comes from the small tree; it holds position 0, so the rows added below
    // start at 1.
    const QString path = bed.makeEstimate(QStringLiteral("Large.DEV"), {kSmallTree.front()});
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    db::TransactionGuard transaction(workspace);
    int position = 0;
    for (int chapter = 1; chapter <= 60; ++chapter) {
        // Numbers are written as two upper-case hexadecimal digits: chapter 60 is 3C and task 216
        // is D8, so the last code is 013CD80000000000. Staying below 254 leaves a free number for
        // the paste.
        const QString prefix = QStringLiteral("01%1").arg(chapter, 2, 16, QLatin1Char('0')).toUpper();
        // Round 0 writes the chapter itself, so a chapter takes 217 positions and the last one is
        // 60 x 217 = 13020.
        for (int task = 0; task <= 216; ++task) {
            const QString code = (task == 0 ? prefix : prefix + QStringLiteral("%1").arg(task, 2, 16, QLatin1Char('0')).toUpper())
                                     .leftJustified(kTaskCodeLength, QLatin1Char('0'));
            database.execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, "
                                            "WPRQuantity, WPRPRDataFromMinute, WPRIsAnOption, WPRByTotal, "
                                            "WPRForcedMode, WPRCoeff, WPRDataIsWrong) VALUES (?, ?, 'T', 'u', 1, ?, 0, "
                                            "0, 0, 0, 0)"),
                             {code, ++position, task == 0 ? 0.0 : 2.0});
        }
    }
    transaction.commit();
    database.close();
    lastPosition = position;
    return path;
}

TEST(TaskClipboardLarge, TheLastTaskOfAThirteenThousandTaskEstimateIsCopiedAndPasted)
{
    EstimateWindowTestBed bed;
    CreateBufferDatabase(bufferDatabasePath());
    int last = 0;
    const QString path = largeEstimate(bed, last);
    // Past 12767, a position + 20000 no longer fits in 16 bits: 13020 would give 33020, above
    // 32767.
    ASSERT_GT(last, 13000);
    EstimateContext context(bed.registerEstimate(path));
    EmulateFormLoading(context);
    tree::TreeModel &catalog = context.Catalog();
    // Found by its position, since all the tasks written by largeEstimate share the label "T".
    catalog.setSelectedNode(catalog.node(nodeKeyOfPosition(last)));
    ReadInformation(context, false);
    ASSERT_EQ(CopyTheTask(context), ClipboardOutcome::Done);
    {
        db::Workspace workspace;
        db::Database buffer = workspace.openDatabase(bufferDatabasePath());
        db::Recordset rows = buffer.openRecordset(QStringLiteral("SELECT WPRIndex, WPRPosOnScreen FROM WordProc"), {},
                                                  db::RecordsetType::Snapshot);
        ASSERT_FALSE(rows.eof());
        EXPECT_EQ(rows.value(0).toString(), QStringLiteral("FF3CD80000000000"));
        // The rank in the branch counts, not the position in the estimate: a single task has rank
        // 0 and lands exactly on the first buffered position.
        EXPECT_EQ(rows.value(1).toInt(), kFirstBufferedPosition);
    }
    bed.prompts().queueAnswer(MessageAnswer::Yes); // beside it
    ASSERT_EQ(PasteTheTask(context), ClipboardOutcome::Done) << bed.prompts().messageTexts().join('|').toStdString();
    const std::vector<TreeTask> after = tasksInScreenOrder(context);
    // Positions run from 0 to last + 1 once the copy is in, which makes last + 2 tasks.
    ASSERT_EQ(int(after.size()), last + 2);
    // The number after D8 in the same chapter, that is 216 + 1 = 217.
    EXPECT_EQ(after.back().code, QStringLiteral("013CD90000000000"));
    EXPECT_EQ(after.back().position, last + 1);
}

} // namespace
} // namespace kz
