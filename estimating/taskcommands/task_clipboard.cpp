#include "task_clipboard.h"

#include "branch_rows.h"
#include "task_deletion.h"
#include "tree_events.h"

#include "common/error_text.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/minute/line_clipboard.h"
#include "estimating/minute/minute_buffer.h"
#include "estimating/minute/task_minute_removal.h"
#include "estimating/quotation/rollup_memory.h"
#include "estimating/quotation/tree_cell_commit.h"
#include "estimating/quotation/window_rebuild.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/tree/tree_model.h"

#include <algorithm>

namespace kz {

namespace {

constexpr int kHighestChildNumber = 254; // "FE"; "FF" marks the buffer's codes
constexpr int kLinkTextFields = 5;

// The estimate whose branch the buffer holds (its working copy): a paste
// into that same estimate keeps the totals the branch's minutes gave.
QString &bufferSource()
{
    static QString path;
    return path;
}

bool isRootNode(EstimateContext &estimate)
{
    const tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node selected = catalog.selectedNode();
    return selected && catalog.key(selected).compare(nodeKeyOfPosition(0), Qt::CaseInsensitive) == 0;
}

// The tasks of the branch of `code`, in screen order.
std::vector<TreeTask> branchOf(EstimateContext &estimate, const QString &code)
{
    return branchTasks(estimate, code);
}

// The branch's records replace what the buffer held, under their buffer
// codes at 20000 + their rank in the branch (a 16-bit position: the task's
// own position + 20000 would not fit past position 12767), then their
// minutes follow (leaving the estimate when `cutting`). The estimate's side
// is read as committed.
void bufferBranch(EstimateContext &estimate, const std::vector<TreeTask> &branch, bool cutting)
{
    {
        db::Workspace workspace;
        db::Database buffer = workspace.openDatabase(bufferDatabasePath());
        db::TransactionGuard guard(workspace);
        buffer.execute(QStringLiteral("DELETE FROM WordProc"));
        for (const TreeTask &task : branch)
            buffer.copyRowsFrom(QStringLiteral("WordProc"), estimate.WPRObject().path(), QStringLiteral("WordProc"),
                                QStringLiteral("WPRIndex = ?"), {task.code});
        for (size_t rank = 0; rank < branch.size(); ++rank)
            buffer.execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = ? WHERE WPRIndex = ?"),
                           {kFirstBufferedPosition + int(rank), branch[rank].code});
        buffer.execute(QStringLiteral("UPDATE WordProc SET WPRIndex = 'FF' || SUBSTR(WPRIndex, 3), "
                                      "WPRFullPath = NULL, TheTaskOwner = NULL"));
        guard.commit();
    }
    QHash<QString, QString> bufferCodes;
    for (const TreeTask &task : branch) {
        CopyFullMinuteToBuffer(estimate, task.code, cutting);
        bufferCodes.insert(task.code, QStringLiteral("FF") + task.code.mid(2));
    }
    KeepSpecialCellsOfBranch(estimate, bufferCodes);
    bufferSource() = estimate.WPRObject().path();
}

void showDatabaseFailure(const db::Error &error)
{
    showMessage(msg(9901) + QStringLiteral("\r\r") + engineErrorText(error.number()), MessageIcon::Critical);
}

/* Pasting */

struct BufferedTask
{
    QString code;
    int position = 0;
    int option = 0;
    bool linked = false; // it followed another task: the link does not survive a paste
};

// The buffered records in the source's screen order. A buffered root marked
// as under an option branch (3) becomes a plain option (1) in the buffer.
std::vector<BufferedTask> readBuffer()
{
    std::vector<BufferedTask> tasks;
    db::Workspace workspace;
    db::Database buffer = workspace.openDatabase(bufferDatabasePath());
    {
        db::Recordset rows = buffer.openRecordset(
            QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRIsAnOption, WPRBordText02 FROM WordProc "
                           "ORDER BY WPRPosOnScreen"),
            {}, db::RecordsetType::Snapshot);
        for (; !rows.eof(); rows.moveNext())
            tasks.push_back({rows.value(0).toString(), rows.value(1).toInt(), rows.value(2).toInt(),
                             rows.value(3).toString() == QLatin1String("LINKED")});
    }
    if (!tasks.empty() && tasks.front().option == 3) {
        buffer.execute(QStringLiteral("UPDATE WordProc SET WPRIsAnOption = 1 WHERE WPRIndex = ?"), {tasks.front().code});
        tasks.front().option = 1;
    }
    return tasks;
}

enum class PastePlace { Beside, Under, None };

PastePlace askPastePlace()
{
    MessageRequest request;
    request.text = msg(6815);
    request.title = msg(1622);
    request.icon = MessageIcon::Question;
    request.buttons = MessageButtons::YesNoCancel;
    request.buttonTexts = {msg(309), msg(4956), msg(143)};
    const MessageAnswer answer = prompts().message(request);
    return answer == MessageAnswer::Yes ? PastePlace::Beside : answer == MessageAnswer::No ? PastePlace::Under : PastePlace::None;
}

// A task without sub-tasks that receives some loses its minute: the user agrees first.
bool agreeToLoseMinute(const TreeTask &destination)
{
    MessageRequest request;
    request.text = msg(4390) + QStringLiteral(" '") + destination.label + QStringLiteral("' ") + msg(1905)
                   + QStringLiteral("\r\r") + msg(1711);
    request.icon = MessageIcon::Question;
    request.buttons = MessageButtons::YesNo;
    request.defaultButton = 2;
    return prompts().message(request) == MessageAnswer::Yes;
}

// The used pairs of the pasted root's code: its new parent's pairs and the
// number after the parent's last sub-task; empty, after message 3152, when
// the parent has used every number.
QString newRootPrefix(EstimateContext &estimate, const QString &destinationCode, int rootLevel)
{
    const QString parentPairs = destinationCode.left(2 * (rootLevel - 1));
    const QString bound = (parentPairs + QStringLiteral("FF")).leftJustified(kTaskCodeLength, QLatin1Char('0'));
    // The highest code of the parent's branch: the parent itself or its last descendant.
    const QString last = lastCodeOfBranch(estimate, parentPairs.leftJustified(kTaskCodeLength, QLatin1Char('0')));
    const int number = HexPairValue(last.mid(2 * (rootLevel - 1), 2));
    if (number + 1 > kHighestChildNumber) {
        showMessage(msg(3152), MessageIcon::Exclamation);
        return {};
    }
    return parentPairs + QStringLiteral("%1").arg(number + 1, 2, 16, QLatin1Char('0')).toUpper();
}

// The buffered records enter the estimate at positions `first`, first + 1,
// ... under codes below `rootPrefix`, each with its minute from the buffer.
// Runs in the caller's transaction; returns the new code of each buffered one.
// The tasks from `first` on make room for them at once or, `parking`, only
// those they take the place of step aside (parkTaskPositions): the rest of
// the renumbering is the caller's.
QHash<QString, QString> insertBufferedBranch(EstimateContext &estimate, const std::vector<BufferedTask> &buffered,
                          const QString &rootPrefix, int bufferedRootLevel, int first, bool besideDestination,
                          bool keepTotals, bool parking)
{
    db::Database &database = estimate.WPRObject();
    if (parking)
        parkTaskPositions(database, first, int(buffered.size()));
    else
        openUpTaskPositions(database, first, int(buffered.size()));
    QHash<QString, QString> pasted;
    database.copyRowsFrom(QStringLiteral("WordProc"), bufferDatabasePath(), QStringLiteral("WordProc"));
    int position = first;
    for (const BufferedTask &task : buffered) {
        const QString code = (rootPrefix + task.code.mid(2 * bufferedRootLevel)).leftJustified(kTaskCodeLength, QLatin1Char('0'))
                                 .left(kTaskCodeLength);
        // In the estimate it came from, the branch keeps the totals its
        // minutes gave there; elsewhere they are stale until calculated.
        if (keepTotals)
            database.execute(QStringLiteral("UPDATE WordProc SET WPRIndex = ?, WPRPosOnScreen = ? "
                                            "WHERE WPRIndex = ? AND WPRPosOnScreen = ?"),
                             {code, position, task.code, task.position});
        else
            database.execute(QStringLiteral("UPDATE WordProc SET WPRIndex = ?, WPRPosOnScreen = ?, WPRDataIsWrong = -1, "
                                            "WPRPRDataFromMinute = 0 WHERE WPRIndex = ? AND WPRPosOnScreen = ?"),
                             {code, position, task.code, task.position});
        if (besideDestination)
            database.execute(QStringLiteral("UPDATE WordProc SET WPRWholeMinuteIndex = 0 WHERE WPRIndex = ?"), {code});
        if (task.linked) {
            for (int n = 1; n <= kLinkTextFields; ++n)
                database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText%1 = '', WPRBordValue%1 = 0 "
                                                "WHERE WPRIndex = ?")
                                     .arg(n, 2, 10, QLatin1Char('0')),
                                 {code});
        }
        MoveBufferToFullMinute(estimate, task.code, code);
        pasted.insert(task.code, code);
        ++position;
    }
    return pasted;
}

} // namespace

ClipboardOutcome CopyTheTask(EstimateContext &estimate)
{
    const TreeTask task = currentTask(estimate);
    if (task.code.size() != kTaskCodeLength)
        return ClipboardOutcome::Failed;
    if (task.position == 0) {
        MessageRequest question;
        question.text = msg(3835) + QStringLiteral("\r\r") + msg(1712);
        question.icon = MessageIcon::Question;
        question.buttons = MessageButtons::YesNo;
        if (prompts().message(question) != MessageAnswer::Yes)
            return ClipboardOutcome::Cancelled;
    }
    settleBeforeStructuralChange(estimate);
    try {
        bufferBranch(estimate, branchOf(estimate, task.code), false);
    } catch (const db::Error &error) {
        showDatabaseFailure(error);
        return ClipboardOutcome::Failed;
    }
    estimate.GiveFocusTOActiveControl();
    return ClipboardOutcome::Done;
}

ClipboardOutcome CutTheTask(EstimateContext &estimate)
{
    if (isRootNode(estimate)) {
        showMessage(msg(3151), MessageIcon::Exclamation);
        estimate.GiveFocusTOActiveControl();
        return ClipboardOutcome::Refused;
    }
    const TreeTask task = currentTask(estimate);
    if (task.code.size() != kTaskCodeLength)
        return ClipboardOutcome::Failed;
    const RemovalCheck check = checkRemoval(estimate, task);
    if (check == RemovalCheck::OnlySubTaskOfRoot)
        showMessage(msg(4242) + QStringLiteral("\r\r") + msg(6945), MessageIcon::Information, msg(2049));
    showRemovalRefusal(check);
    if (check != RemovalCheck::Allowed)
        return ClipboardOutcome::Refused;
    settleBeforeStructuralChange(estimate);
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
    const int count = branchSize(estimate, task.code);
    bool inPlace = canRemoveBranchInPlace(estimate, task.position, count);
    const std::shared_ptr<RollupMemory> memory = rollupMemory(estimate);
    try {
        // The last sub-task of its parent leaves its minute to the parent
        // before it is buffered: the parent becomes a task with a minute.
        if (handOverMinuteToParent(estimate, task))
            inPlace = false;
        bufferBranch(estimate, branchOf(estimate, task.code), true);
        if (memory)
            memory->prepareStructuralChange(estimate.WPRObject());
        db::TransactionGuard transaction(estimate.MyWorkspace());
        std::optional<PositionsCloseUp> closeUp;
        DeleteTaskRecords(estimate, task.code, closeUpLater(estimate, memory.get(), inPlace) ? &closeUp : nullptr);
        transaction.commit();
        if (closeUp) {
            memory->closeUpPositionsLater(estimate.WPRObject(), closeUp->last, closeUp->count);
            flushRollupMemoryWhenIdle(estimate);
        }
    } catch (const db::Error &error) {
        showDatabaseFailure(error);
        CompleteStructuralChange(estimate, task.position);
        return ClipboardOutcome::Failed;
    }
    if (inPlace)
        SetGlobalPVIsWrongBeforeRollup(estimate);
    else
        SetGlobalPVIsWrong(estimate, true);
    if (inPlace) {
        if (memory)
            memory->tasksRemoved(estimate.WPRObject(), task.code, task.position, count);
        removeBranchRows(estimate, task.position, count);
        CompleteStructuralChangeInPlace(estimate, task.position);
    } else {
        CompleteStructuralChange(estimate, task.position);
    }
    return ClipboardOutcome::Done;
}

ClipboardOutcome PasteTheTask(EstimateContext &estimate)
{
    try {
        Catalog_Click(estimate);
    } catch (const db::Error &) {
    }
    estimate.processEvents();
    const PastePlace place = askPastePlace();
    if (place == PastePlace::None)
        return ClipboardOutcome::Cancelled;
    const bool beside = place == PastePlace::Beside;
    if (beside && isRootNode(estimate)) {
        showMessage(msg(3383), MessageIcon::Exclamation);
        estimate.GiveFocusTOActiveControl();
        return ClipboardOutcome::Refused;
    }
    const TreeTask destination = currentTask(estimate);
    if (destination.code.size() != kTaskCodeLength)
        return ClipboardOutcome::Failed;
    std::vector<BufferedTask> buffered;
    try {
        buffered = readBuffer();
    } catch (const db::Error &error) {
        showDatabaseFailure(error);
        return ClipboardOutcome::Failed;
    }
    if (buffered.empty()) {
        showMessage(msg(4286) + QLatin1Char('\n') + msg(1175), MessageIcon::Exclamation);
        return ClipboardOutcome::Refused;
    }
    const bool rootIsOption = buffered.front().option == 1;
    if (!beside && rootIsOption) {
        showMessage(msg(3147) + QStringLiteral("\r\r") + msg(1633), MessageIcon::Critical);
        return ClipboardOutcome::Refused;
    }
    if (destination.option != 0) {
        showMessage(msg(3149), MessageIcon::Critical);
        return ClipboardOutcome::Refused;
    }
    const int destinationLevel = ReturnIndent(destination.code);
    const int bufferedRootLevel = ReturnIndent(buffered.front().code);
    int deepest = 0;
    for (const BufferedTask &task : buffered)
        deepest = std::max(deepest, ReturnIndent(task.code));
    if (deepest + destinationLevel - bufferedRootLevel >= kMaxTaskLevel) {
        showMessage(msg(beside ? 2351 : 2352), MessageIcon::Exclamation);
        return ClipboardOutcome::Refused;
    }
    const bool destinationIsLeaf = !positionHasSubTasks(estimate, destination.position);
    if (!beside && destinationIsLeaf && !agreeToLoseMinute(destination))
        return ClipboardOutcome::Cancelled;
    const int rootLevel = beside ? destinationLevel : destinationLevel + 1;
    const QString rootPrefix = newRootPrefix(estimate, destination.code, rootLevel);
    if (rootPrefix.isEmpty())
        return ClipboardOutcome::Refused;
    const int first = beside ? lastDescendantPosition(estimate, destination.position) + 1 : destination.position + 1;
    // The pasted rows go in place where they are plain tasks pasted beside a
    // task or under one that already has sub-tasks; otherwise the window is
    // rebuilt from the records.
    const bool inPlace = destination.position > 0 && (beside || !destinationIsLeaf) && bufferedRootLevel >= 2
                         && std::none_of(buffered.begin(), buffered.end(),
                                         [](const BufferedTask &t) { return t.linked || t.option != 0; });
    const bool keepTotals = inPlace && bufferSource() == estimate.WPRObject().path();
    settleBeforeStructuralChange(estimate);
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
    const std::shared_ptr<RollupMemory> memory = rollupMemory(estimate);
    try {
        if (memory && inPlace)
            memory->prepareStructuralChange(estimate.WPRObject());
        db::TransactionGuard transaction(estimate.MyWorkspace());
        if (!beside)
            DeleteMinuteRecords(estimate, destination.code);
        // Renumbering the tasks after the paste rewrites half the records of
        // a wide table: the memory writes it later, with its records.
        const bool openUpLater = closeUpLater(estimate, memory.get(), inPlace)
                                 && mayParkTaskPositions(estimate.WPRObject(), first, int(buffered.size()));
        const QHash<QString, QString> pasted = insertBufferedBranch(estimate, buffered, rootPrefix, bufferedRootLevel,
                                                                    first, beside, keepTotals, openUpLater);
        transaction.commit();
        if (openUpLater) {
            memory->openUpPositionsLater(estimate.WPRObject(), first, int(buffered.size()));
            flushRollupMemoryWhenIdle(estimate);
        }
        if (memory && inPlace)
            memory->tasksInserted(estimate.WPRObject(), first, int(buffered.size()));
        NotePastedTaskCodes(estimate, pasted);
    } catch (const db::Error &error) {
        showDatabaseFailure(error);
        return ClipboardOutcome::Failed;
    }
    if (inPlace && keepTotals)
        SetGlobalPVIsWrongBeforeRollup(estimate);
    else
        SetGlobalPVIsWrong(estimate, true);
    if (inPlace && insertBranchRows(estimate, destination.position, !beside, first, int(buffered.size()))) {
        WritePastedSpecialCells(estimate, first + kFirstTaskRow, int(buffered.size()));
        // Totals kept roll up at once; stale ones are calculated first.
        if (keepTotals)
            rollUpWindowPricesAfterRowsMoved(estimate);
        else
            CalculPr(estimate);
        ShowGlobalPVFlag(estimate);
        selectTaskAtPosition(estimate, first);
        estimate.GiveFocusTOActiveControl();
    } else {
        CompleteStructuralChange(estimate, first);
        ShowGlobalPVFlag(estimate);
    }
    return ClipboardOutcome::Done;
}

} // namespace kz
