/*
 * Links two tasks so that they share one minute: the user starts from one task, then clicks the
 * other. LinkThisTask checks the starting task and remembers its row in the link mode state;
 * LinkByPointing takes that row and the clicked one, writes the link and leaves link mode on each
 * of its returns. Linked tasks carry the same group number, in the WordProc table and in the tree
 * sheet, and the code of one master, which holds the minute lines while the others keep an empty
 * line. The database is written first, in one transaction, and the sheets follow after the commit.
 */
#include "link_by_pointing.h"
#include "link_mode.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/task_prices.h"
#include "estimating/quotation/tree_row_writer.h"
#include "estimating/taskcommands/task_links.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

namespace kz {

namespace {

constexpr int kMsgParentChosen = 7146, kMsgLinkTitle = 7147, kMsgSameTask = 7148, kMsgAskFirst = 7149,
              kMsgAskSecond = 7150, kMsgAskTitle = 7151, kMsgAskLast = 7152, kMsgByTotal = 7153,
              kMsgAlreadyLinked = 7164;
// Written into WPRBordText02 of each task that linkRecord links.
const QString kLinked = QStringLiteral("LINKED");

void warn(int message)
{
    MessageRequest request;
    request.text = msg(message);
    request.title = msg(kMsgLinkTitle);
    request.icon = MessageIcon::Exclamation;
    prompts().message(request);
}

QString codeOfRow(const sheet::Workbook &book, int row)
{
    return book.text(kTreeSheet, row, TreeColumn::Code).trimmed();
}

// Tests the length alone, which is enough to tell a code from an empty cell or field; it does not
// show that the task exists.
bool isTaskCode(const QString &code)
{
    return code.size() == kTaskCodeLength;
}

// The tree-sheet row the click chose: the row itself in view A; in view B
// the nearest leaf task at or above the bill row clicked.
int targetOfClick(EstimateContext &estimate, int clickedRow)
{
    const sheet::Workbook &book = estimate.quotation();
    // Row 0 means no target throughout, being above the first task row.
    if (estimate.view() == View::A)
        return clickedRow >= kFirstTaskRow ? clickedRow : 0;
    if (estimate.view() != View::B || clickedRow < kFirstTaskRow)
        return 0;
    // Climbs past rows without a code and past tasks that have subtasks. If row 12 is clicked, row
    // 9 holds a parent task and row 8 a leaf whose tree row is 5, the result is 5.
    for (int row = clickedRow; row >= kFirstTaskRow; --row) {
        if (!isTaskCode(book.text(kBillSheet, row, BillColumn::Code).trimmed()))
            continue;
        const int treeRow = int(book.number(kBillSheet, row, BillColumn::TreeRow));
        if (treeRow >= kFirstTaskRow && !positionHasSubTasks(estimate, positionOfTreeSheetRow(treeRow)))
            return treeRow;
    }
    return 0;
}

// The task record of tree-sheet row `row`, read without moving the current task.
struct TaskOfRow
{
    // Stays false when no record has the position of the row; the other fields then keep their
    // defaults, so this is to be tested first.
    bool found = false;
    QString code;
    bool byTotal = false;
    // The code of the group's master. The master's own record holds its own code, so a full code
    // here means the task is already linked.
    QString master; // WPRBordText01
};

TaskOfRow taskOfRow(EstimateContext &estimate, int row)
{
    TaskOfRow task;
    db::Recordset record = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRIndex, WPRByTotal, WPRBordText01 FROM WordProc WHERE WPRPosOnScreen = ?"),
        {positionOfTreeSheetRow(row)}, db::RecordsetType::Snapshot);
    if (record.eof())
        return task;
    task.found = true;
    task.code = record.value(0).toString().trimmed();
    task.byTotal = record.value(1).toBool();
    task.master = record.value(2).toString().trimmed();
    return task;
}

// The link's writes, in the order the user's minutes need them.
class LinkWrites
{
public:
    // The callback is kept by reference and has to outlive this object; it may be empty.
    LinkWrites(db::Database &database, const std::function<void()> &betweenWrites)
        : m_database(database), m_between(betweenWrites)
    {
    }
    // Reaches the records already in the group, the old master included. The task now joining does
    // not carry the group number yet, so linkRecord has to give it the master separately.
    void followMaster(int group, const QString &master)
    {
        step();
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = ? WHERE WPRBordValue01 = ?"),
                           {master, group});
    }
    void emptyMinute(const QString &code)
    {
        step();
        m_database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber > 0"), {code});
    }
    // The receiving task must have been emptied first, or the lines of both would be mixed under
    // one code with the same numbers. Lines numbered 0 or less stay where they are.
    void moveMinute(const QString &from, const QString &to)
    {
        step();
        m_database.execute(QStringLiteral("UPDATE Minute SET TaskIndex = ? WHERE TaskIndex = ? AND LineNumber > 0"),
                           {to, from});
    }
    void addEmptyLine(const QString &code)
    {
        step();
        m_database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, "
                                          "Supplier, Reference, Familly, UserDefinedField, DatabaseSource, "
                                          "FreeField, IndexForWholeMinute) "
                                          "VALUES (?, 1, '', '', '', '', '', '', '', '', '', 0)"),
                           {code});
    }
    // Sets the group, the master and the mark together, and flags the task's data as wrong with
    // -1, since its minute is no longer its own.
    void linkRecord(const QString &code, int group, const QString &master)
    {
        step();
        m_database.execute(QStringLiteral("UPDATE WordProc SET WPRBordValue01 = ?, WPRBordText01 = ?, "
                                          "WPRBordText02 = ?, WPRDataIsWrong = -1 WHERE WPRIndex = ?"),
                           {group, master, kLinked, code});
    }

private:
    // Called at the start of each write and runs the callback before each one but the first: three
    // writes give two calls.
    void step()
    {
        if (m_steps++ > 0 && m_between)
            m_between();
    }
    db::Database &m_database;
    const std::function<void()> &m_between;
    int m_steps = 0;
};

// The rows 3 to the last task's row holding `group` in column 47.
int firstRowOfGroup(const sheet::Workbook &book, int group, int lastRow)
{
    // Searching from the top makes the result the highest member, which is the master's place. An
    // empty range gives 0, as when the source is row 3 and the search ends at row 2.
    for (int row = kFirstTaskRow; row <= lastRow; ++row) {
        if (int(book.number(kTreeSheet, row, TreeColumn::LinkGroup)) == group)
            return row;
    }
    return 0;
}

// Clears the flag and the source row together, so that a later click cannot use an old source. The
// row and group of the link last shown are left alone.
void endLinkMode(EstimateContext &estimate)
{
    estimate.window().CurrentlyLinking = 0;
    linkModeState(estimate).LinkSourceRow = 0;
}

} // namespace

LinkModeState &linkModeState(EstimateContext &estimate)
{
    return estimate.subsystemState<LinkModeState>();
}

// Does no checking of its own: LinkThisTask makes sure first that the row is an unlinked task
// without subtasks.
void enterLinkMode(EstimateContext &estimate, int sourceRow)
{
    linkModeState(estimate).LinkSourceRow = sourceRow;
    estimate.window().CurrentlyLinking = -1;
}

bool AnyMinuteLineHasContent(EstimateContext &estimate, const QString &taskCode)
{
    db::Recordset line = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 AND LineNumber < 10000 "
                       "AND ((Description IS NOT NULL AND Description <> '') OR (Reference IS NOT NULL AND "
                       "Reference <> '') OR Quantity <> 0 OR PricePerUnit <> 0 OR TimePerUnit <> 0)"),
        {taskCode}, db::RecordsetType::Snapshot);
    return !line.eof() && line.value(0).toInt() > 0;
}

// An outcome returned early keeps linked at its default, and no link has been written. The same
// holds after a database error, which is also reported to the user.
LinkPickOutcome LinkByPointing(EstimateContext &estimate, int clickedRow, const std::function<void()> &betweenWrites)
{
    LinkPickOutcome outcome;
    EstimateWindowState &w = estimate.window();
    const int source = linkModeState(estimate).LinkSourceRow;
    if ((w.EnvirWord & kBillCoefficientModeBit) || source < kFirstTaskRow) {
        endLinkMode(estimate);
        return outcome;
    }
    w.InternalQTIsOk = 0;
    sheet::Workbook &book = estimate.quotation();
    int target = targetOfClick(estimate, clickedRow);
    TaskOfRow chosen;
    // The first test that fails gives its warning and sets the target to 0, which leads to the
    // common exit below. A row without a record goes there without a message.
    if (target > 0) {
        chosen = taskOfRow(estimate, target);
        if (!chosen.found) {
            target = 0;
        } else if (chosen.byTotal) {
            warn(kMsgByTotal);
            target = 0;
        } else if (target == source) {
            warn(kMsgSameTask);
            target = 0;
        } else if (positionHasSubTasks(estimate, positionOfTreeSheetRow(target))) {
            warn(kMsgParentChosen);
            target = 0;
        }
    }
    // The source is read again although LinkThisTask checked it, since the click comes later; its
    // code is also needed for the writes.
    const TaskOfRow linking = target > 0 ? taskOfRow(estimate, source) : TaskOfRow{};
    if (target == 0 || !linking.found || !isTaskCode(linking.code) || !isTaskCode(chosen.code)) {
        endLinkMode(estimate);
        return outcome;
    }
    // The minute of the task being linked is lost: asked whenever a line of it holds something.
    if (AnyMinuteLineHasContent(estimate, linking.code)) {
        MessageRequest request;
        request.text = msg(kMsgAskFirst) + book.text(kTreeSheet, source, TreeColumn::Label) + msg(kMsgAskSecond)
                       + book.text(kTreeSheet, target, TreeColumn::Label) + QStringLiteral("].\r\r")
                       + msg(kMsgAskLast);
        request.title = msg(kMsgAskTitle);
        request.icon = MessageIcon::Question;
        request.buttons = MessageButtons::OkCancel;
        // Asked before the transaction opens, so that no write is pending while the user thinks it
        // over.
        if (prompts().message(request) != MessageAnswer::Ok) {
            endLinkMode(estimate);
            return outcome;
        }
    }

    const int lastTaskRow = estimate.Catalog().count() + kFirstTaskRow;
    const int targetGroup = int(book.number(kTreeSheet, target, TreeColumn::LinkGroup));
    int group = targetGroup;
    try {
        db::TransactionGuard transaction(estimate.MyWorkspace());
        LinkWrites writes(estimate.WPRObject(), betweenWrites);
        // A group number above 0 means the clicked task is already linked, so the other task joins
        // that group; otherwise the two form a new one.
        if (targetGroup > 0) {
            // Joining a group: the task becomes its master when it lies above every member.
            const int oldMaster = firstRowOfGroup(book, targetGroup, lastTaskRow);
            // With a group on rows 8 and 11 and a click on row 11, a source on row 5 becomes
            // master because the old master, row 8, lies below it. A source on row 9 does not, and
            // takes over the master of the clicked task.
            const bool newMaster = source < target && oldMaster > source
                                   && firstRowOfGroup(book, targetGroup, source - 1) == 0;
            QString master;
            if (newMaster) {
                master = linking.code;
                const QString oldMasterCode = codeOfRow(book, oldMaster);
                // The order matters: the joining task is emptied before the old master's lines
                // move into it, and the old master gets its blank line once its own lines are
                // gone.
                writes.followMaster(targetGroup, master);
                writes.emptyMinute(linking.code);
                writes.moveMinute(oldMasterCode, linking.code);
                writes.addEmptyLine(oldMasterCode);
            } else {
                master = chosen.master;
            }
            // Can fail just for a master read from the clicked task's record, as the joining
            // task's code was checked above. In that case nothing has been written yet.
            if (!isTaskCode(master)) {
                QApplication::beep();
                endLinkMode(estimate);
                return outcome;
            }
            writes.linkRecord(linking.code, targetGroup, master);
            if (!newMaster) {
                writes.emptyMinute(linking.code);
                writes.addEmptyLine(linking.code);
            }
        } else {
            // A new group: its number follows the largest one of the sheet.
            group = 1;
            // Takes one more than the highest number in use: with groups 1 and 4 the new one is 5,
            // and without groups it is 1. Gaps are not filled.
            for (int row = kFirstTaskRow; row <= lastTaskRow; ++row)
                group = std::max(group, int(book.number(kTreeSheet, row, TreeColumn::LinkGroup)) + 1);
            // The higher task on the sheet becomes master, whichever was clicked, but the minute
            // kept is that of the clicked task. With source 4 and target 9, the task on row 4
            // receives the lines of row 9; with source 9 and target 4, row 4 keeps its own.
            const bool linkingIsHigher = source < target;
            const QString master = linkingIsHigher ? linking.code : chosen.code;
            writes.emptyMinute(linking.code);
            if (linkingIsHigher) {
                // The minute kept is the one of the task clicked, held by the higher task.
                writes.moveMinute(chosen.code, linking.code);
                writes.addEmptyLine(chosen.code);
            } else {
                writes.addEmptyLine(linking.code);
            }
            writes.linkRecord(linking.code, group, master);
            writes.linkRecord(chosen.code, group, master);
        }
        transaction.commit();
    } catch (const db::Error &error) {
        endLinkMode(estimate);
        ReportOperationFailure(error.number(), error.description());
        return outcome;
    }
    // Done after the commit, so a failed write leaves the group numbers on the sheet as they were.
    book.setNumber(kTreeSheet, source, TreeColumn::LinkGroup, group);
    book.setNumber(kTreeSheet, target, TreeColumn::LinkGroup, group);
    // Both rows are brought up to date, since either task may have lost or received minute lines.
    // The bill row starts from 0 again for each.
    for (const int row : {source, target}) {
        int billRow = 0;
        X_PullBasicDataInSheet1(estimate, row, true, billRow, true);
    }
    estimate.SetNeedToSave();
    // These two values outlast link mode, as endLinkMode does not reset them.
    LinkModeState &state = linkModeState(estimate);
    state.ShownLinkRow = clickedRow;
    state.ShownLinkGroup = group;
    endLinkMode(estimate);
    outcome.linked = true;
    outcome.group = group;
    outcome.shownRow = clickedRow;
    return outcome;
}

// Returns true once link mode has been entered and the next click is expected to choose the other
// task. The refusals answer with a beep, a warning or, when there is no record or the coefficient
// mode is on, silently.
bool LinkThisTask(EstimateContext &estimate)
{
    EstimateWindowState &w = estimate.window();
    if (w.EnvirWord & kBillCoefficientModeBit)
        return false;
    const View view = estimate.view();
    if (view != View::A && view != View::B) {
        QApplication::beep();
        return false;
    }
    const GridCursor cursor = estimate.quotationCursor();
    const int row = view == View::A ? (cursor.row >= kFirstTaskRow ? cursor.row : 0) : targetOfClick(estimate, cursor.row);
    // Cleared before the remaining checks, so that a refused start leaves no earlier source for
    // LinkByPointing to use.
    linkModeState(estimate).LinkSourceRow = 0;
    if (row < kFirstTaskRow || positionHasSubTasks(estimate, positionOfTreeSheetRow(row))) {
        QApplication::beep();
        return false;
    }
    const TaskOfRow task = taskOfRow(estimate, row);
    if (!task.found)
        return false;
    // A full master code means the task belongs to a group, possibly as its master; it may be the
    // target of a link but not its start.
    if (isTaskCode(task.master)) {
        warn(kMsgAlreadyLinked);
        return false;
    }
    if (task.byTotal) {
        warn(kMsgByTotal);
        return false;
    }
    enterLinkMode(estimate, row);
    return true;
}

// Enables at most one of the two tools: removing the link for a task in a group, linking for a
// leaf task outside one. Both are disabled in coefficient mode or where no such task is found.
void showLinkToolsOfCell(EstimateContext &estimate)
{
    const sheet::Workbook &book = estimate.quotation();
    const GridCursor cursor = estimate.quotationCursor();
    // On other sheets the tools keep the state they had.
    if (cursor.sheet != kTreeSheet && cursor.sheet != kBillSheet)
        return;
    bool link = false, unlink = false;
    if (!(estimate.window().EnvirWord & kBillCoefficientModeBit)) {
        int treeRow = 0;
        if (cursor.sheet == kTreeSheet) {
            treeRow = cursor.row;
        } else {
            // Stops at the first coded row above the cursor that has a tree row, even if that task
            // has subtasks, and both tools are then disabled. targetOfClick would climb further to
            // a leaf task.
            for (int row = cursor.row; row > 2 && treeRow == 0; --row)
                if (book.text(kBillSheet, row, BillColumn::Code).size() == kTaskCodeLength)
                    treeRow = int(book.number(kBillSheet, row, BillColumn::TreeRow));
        }
        if (treeRow >= kFirstTaskRow && !positionHasSubTasks(estimate, positionOfTreeSheetRow(treeRow))) {
            unlink = book.number(kTreeSheet, treeRow, TreeColumn::LinkGroup) != 0;
            link = !unlink;
        }
    }
    MainBarChanges tools;
    tools.setEnabled("ID_LinkThisTask", link);
    tools.setEnabled("ID_RemoveLink", unlink);
}

} // namespace kz
