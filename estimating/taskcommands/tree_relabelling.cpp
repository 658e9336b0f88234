/*
 * Carries out three commands on the whole task tree. Relabelling and clearing the options ask
 * first, change the WordProc records by SQL and then have the window rebuilt at the current task's
 * position. Expanding changes no task record: it opens the nodes and unhides the rows directly.
 * The new labels are worked out from the levels alone before the transaction opens, so a label
 * that cannot be stored ends the command with nothing written.
 */
#include "tree_relabelling.h"
#include "estimating/estimate/wait_cursor.h"

#include "task_deletion.h"
#include "tree_commands.h"

#include "common/error_text.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/quotation/task_record.h"
#include "estimating/quotation/tree_sheet_sync.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_labels.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <QCursor>
#include <QGuiApplication>
#include <array>

namespace kz {

namespace {

// The error number of a text too long for its field.
constexpr int kFieldTooSmall = 3163;


bool confirmed(const MessageRequest &request)
{
    return prompts().message(request) == MessageAnswer::Yes;
}

} // namespace

// Walks the tasks once and remembers the last label given at each level. Levels 2, 3, 3, 2 with
// "A" and ".1" give A, then A.1 from its parent, A.2 from the label before it at level 3, and B
// from the A remembered at level 2.
std::vector<QString> relabelledLabels(const std::vector<int> &levels, const QString &taskText, const QString &suffix)
{
    // A first label that is too long is refused, not cut. An empty list of levels also gives an
    // empty result, so the caller has to compare sizes to tell the two apart.
    if (taskText.size() > kMaxTaskLabelLength)
        return {};
    std::vector<QString> labels;
    labels.reserve(levels.size());
    std::array<QString, kMaxTaskLevel + 1> lastOfLevel;
    int previous = 0;
    for (const int raw : levels) {
        // The level indexes lastOfLevel, so it must stay within the array.
        const int level = std::clamp(raw, 2, kMaxTaskLevel);
        QString label;
        if (labels.empty()) {
            label = taskText;
        } else if (level > previous) {
            // The parent is looked up at `previous`, not at level - 1: with levels 2, 4 nothing
            // was stored for level 3, and the label must come from level 2.
            QString parent = lastOfLevel[size_t(previous)];
            label = Intelligence_key(parent, true, suffix);
        } else {
            QString sibling = lastOfLevel[size_t(level)];
            label = Intelligence_key(sibling, false, suffix);
        }
        // The cut label is the one remembered, so the labels that follow are derived from what is
        // really stored.
        label = label.left(kMaxTaskLabelLength);
        lastOfLevel[size_t(level)] = label;
        labels.push_back(label);
        previous = level;
    }
    return labels;
}

void Renumerote(EstimateContext &estimate)
{
    MessageRequest question;
    question.title = msg(1122);
    question.text = msg(1095) + QStringLiteral("\r\n") + msg(6837) + QStringLiteral("\r\n") + msg(6171)
                    + QStringLiteral(" \r\n ") + msg(551) + QLatin1Char(' ') + NewTaskText + QStringLiteral("\r\n ")
                    + msg(552) + QLatin1Char(' ') + NewSubTaskText + QStringLiteral("\r\n\r\n") + msg(6109);
    question.icon = MessageIcon::Question;
    question.buttons = MessageButtons::YesNo;
    // The second button, No, is the default, so pressing Enter by habit changes nothing.
    question.defaultButton = 2;
    if (!confirmed(question))
        return;
    std::vector<TreeTask> tasks;
    {
        WaitCursor wait;
        // Shows the error number padded to six digits, 3163 as 003163.
        const auto fail = [](int number) {
            showMessage(msg(6576) + QStringLiteral("\r\n") + msg(3188) + QStringLiteral("\r\r") + msg(2538)
                            + QLatin1Char(' ') + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')),
                        MessageIcon::Exclamation);
        };
        try {
            tasks = tasksInScreenOrder(estimate);
            std::vector<int> levels;
            // tasks[0] is the total line, which keeps its label; labels[k] therefore belongs to
            // tasks[k + 1] in the loop below.
            for (size_t k = 1; k < tasks.size(); ++k)
                levels.push_back(ReturnIndent(tasks[k].code));
            const std::vector<QString> labels = relabelledLabels(levels, NewTaskText, NewSubTaskText);
            if (labels.size() != levels.size()) {
                fail(kFieldTooSmall);
                return;
            }
            // A database error leaves this block before the commit, so either all changed labels
            // are stored or none.
            db::TransactionGuard transaction(estimate.MyWorkspace());
            for (size_t k = 0; k < labels.size(); ++k) {
                if (labels[k] != tasks[k + 1].label)
                    estimate.WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRLabel = ? WHERE WPRIndex = ?"),
                                                 {labels[k], tasks[k + 1].code});
            }
            transaction.commit();
        } catch (const db::Error &error) {
            fail(error.number());
            return;
        }
    }
    const TreeTask current = currentTask(estimate);
    estimate.SetNeedToSave();
    // The window is rebuilt from the records, and calculated again.
    CompleteStructuralChange(estimate, current.position);
}

void KillOptions(EstimateContext &estimate)
{
    MessageRequest question;
    question.text = msg(6351) + QStringLiteral("\r\r") + msg(1710);
    question.icon = MessageIcon::Question;
    question.buttons = MessageButtons::YesNo;
    question.defaultButton = 2;
    if (!confirmed(question))
        return;
    // Noted before anything changes, so that the rebuild at the end can be given the same
    // position.
    const TreeTask current = currentTask(estimate);
    {
        WaitCursor wait;
        estimate.SetNeedToSave();
        estimate.window().NeedEnvirRefresh = -1;
        try {
            estimate.WPRObject().execute(QStringLiteral("UPDATE WordProc SET WPRIsAnOption = 0"));
        } catch (const db::Error &error) {
            showMessage(msg(9901) + QStringLiteral("\r\r") + engineErrorText(error.number()), MessageIcon::Critical);
            return;
        }
        // Reached only when the update succeeded; after an error the command ends without touching
        // the prices or rebuilding the window.
        SetGlobalPVIsWrong(estimate, true);
    }
    ReadInformation(estimate, false);
    CompleteStructuralChange(estimate, current.position);
}

void DevelopTheTask(EstimateContext &estimate)
{
    estimate.showProgress(msg(2169), QString());
    estimate.processEvents();
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
    TreeSheetSync &sync = treeSheetSync(estimate);
    // While this flag is set collapseOrExpand ignores the nodes opened below; otherwise each of
    // them could adjust its own rows and reset the tree position. The former value is put back at
    // the end because the flag may already have been set on entry.
    const bool wasBusy = sync.OutlineSyncBusy;
    sync.OutlineSyncBusy = true;
    tree::TreeModel &catalog = estimate.Catalog();
    for (const TreeTask &task : tasksInScreenOrder(estimate)) {
        const tree::Node node = catalog.find(nodeKeyOfPosition(task.position));
        if (node && catalog.childCount(node) > 0 && !catalog.isExpanded(node))
            catalog.setExpanded(node, true);
    }
    sync.OutlineSyncBusy = wasBusy;
    sheet::Workbook &book = estimate.quotation();
    const int sheet = book.currentSheet();
    const int last = book.lastRow(sheet);
    // Rows 1 and 2 are left alone, and a sheet that ends above row 3 would give a reversed range.
    if (last >= 3)
        book.setRowsHidden(sheet, 3, last, false);
    estimate.redrawQuotation();
    estimate.showProgress(QString(), QString());
    estimate.GiveFocusTOActiveControl();
}

} // namespace kz
