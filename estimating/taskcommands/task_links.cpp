/*
 * Maintains groups of linked tasks: it takes tasks out of their group, jumps from a follower to
 * its master, and draws red connector lines between the members. A group lives in two places that
 * must agree: the WordProc records (master code, LINKED mark, group number) and the link column of
 * the tree sheet, where position p sits on row p + kFirstTaskRow. Unlinking writes the records
 * first and then the sheet. The marks run through a delayed timer: a cursor move or scroll clears
 * the old lines and stores a request in TaskLinkState, and the timer checks that request again
 * before drawing.
 */
#include "task_links.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/task_record.h"
#include "estimating/quotation/tree_row_writer.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/drawn_objects.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>

namespace kz {

namespace {

// Read inverted by linksAreOn: while this bit is set in EnvirWord, links are off.
constexpr int kBillCoefficientBit = 0x800;
constexpr int kLinkMarkDelayMs = 500;
constexpr int kLastSheetRow = 65535;
const QString kLinked = QStringLiteral("LINKED");

struct LinkRecord
{
    bool found = false;
    QString code;
    int position = 0;
    bool byTotal = false;
    QString master;  // WPRBordText01
    QString mark;    // WPRBordText02
    double group = 0;
    // All three parts must hold: a master code of full length, the mark in either letter case, and
    // a positive group. A record cleared to '' and 0 therefore reads as unlinked.
    bool linked() const
    {
        return master.size() == kTaskCodeLength && mark.compare(kLinked, Qt::CaseInsensitive) == 0 && group > 0;
    }
    // The master's record carries its own code as master, so being linked is not enough to tell a
    // follower; the two codes must differ.
    bool follower() const { return linked() && master != code; }
};

// Null columns become empty text or 0, so a record that never had a link compares like a cleared
// one. With no record at the position, `found` stays false and the other fields keep their
// defaults.
LinkRecord recordAtPosition(EstimateContext &estimate, int position)
{
    LinkRecord record;
    db::Recordset rows = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRByTotal, WPRBordText01, WPRBordText02, WPRBordValue01 "
                       "FROM WordProc WHERE WPRPosOnScreen = ?"),
        {position}, db::RecordsetType::Snapshot);
    if (rows.eof())
        return record;
    record.found = true;
    record.code = rows.value(0).toString();
    record.position = rows.value(1).toInt();
    record.byTotal = rows.value(2).toBool();
    record.master = rows.value(3).isNull() ? QString() : rows.value(3).toString();
    record.mark = rows.value(4).isNull() ? QString() : rows.value(4).toString().trimmed();
    record.group = rows.value(5).isNull() ? 0 : rows.value(5).toDouble();
    return record;
}

// A row whose position has no node in the tree answers false, the same as a leaf task.
bool rowHasSubTasks(EstimateContext &estimate, int treeRow)
{
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node node = catalog.find(nodeKeyOfPosition(treeRow - kFirstTaskRow));
    return node && catalog.childCount(node) > 0;
}

// The loops that use this limit include it: with 10 nodes they scan 11 rows, starting at
// kFirstTaskRow.
int nodeRowLimit(EstimateContext &estimate)
{
    return estimate.Catalog().count() + kFirstTaskRow;
}

int groupOfRow(EstimateContext &estimate, int treeRow)
{
    return int(estimate.quotation().number(kTreeSheet, treeRow, TreeColumn::LinkGroup));
}

// The tree rows whose column 47 holds `group`, in sheet order.
std::vector<int> membersOf(EstimateContext &estimate, int group)
{
    std::vector<int> rows;
    // Rows without a link hold 0 in the column, so searching for group 0 would return the unlinked
    // rows as if they were one group.
    if (group <= 0)
        return rows;
    const int last = nodeRowLimit(estimate);
    for (int row = kFirstTaskRow; row <= last; ++row)
        if (groupOfRow(estimate, row) == group)
            rows.push_back(row);
    return rows;
}

QString codeOfRow(EstimateContext &estimate, int treeRow)
{
    return estimate.quotation().text(kTreeSheet, treeRow, TreeColumn::Code).trimmed();
}

// The task the command acts on: the current tree row in view A, the leaf
// task of the bill block in view B; 0 in other views or when none.
int currentLinkRow(EstimateContext &estimate)
{
    const GridCursor cursor = estimate.quotationCursor();
    if (estimate.view() == View::A)
        return cursor.row >= kFirstTaskRow ? cursor.row : 0;
    if (estimate.view() == View::B)
        return leafTreeRowOfBillRow(estimate, cursor.row);
    return 0;
}

// Refreshes a single row from its record after the link data changed. The bill row passed along is
// a local whose value is dropped here.
void rewriteRow(EstimateContext &estimate, int treeRow)
{
    int billRow = 0;
    X_PullBasicDataInSheet1(estimate, treeRow, true, billRow, true);
}

// The lines of `source` (line 1 on) replace those of `receiver`.
void copyMinuteLines(db::Database &database, const QString &source, const QString &receiver)
{
    database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber > 0"), {receiver});
    std::vector<std::vector<db::Value>> lines;
    QStringList fields;
    {
        // The lines are read into memory in a scope of their own, so the recordset is gone before
        // the inserts into the same table start.
        db::Recordset rows = database.openRecordset(
            QStringLiteral("SELECT * FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 ORDER BY LineNumber"), {source},
            db::RecordsetType::Snapshot);
        for (int f = 0; f < rows.fieldCount(); ++f)
            fields << rows.field(f).name;
        for (; !rows.eof(); rows.moveNext()) {
            std::vector<db::Value> values;
            for (int f = 0; f < rows.fieldCount(); ++f)
                values.push_back(rows.value(f));
            lines.push_back(std::move(values));
        }
    }
    // A source without lines leaves the receiver without lines too, since the deletion has already
    // run.
    if (lines.empty())
        return;
    const int taskField = int(fields.indexOf(QStringLiteral("TaskIndex")));
    QStringList marks;
    for (qsizetype k = 0; k < fields.size(); ++k)
        marks << QStringLiteral("?");
    // The statement follows the table's columns as they were read: fields A, B, C give "(A,B,C)
    // VALUES (?,?,?)". A new column in Minute is thus copied without a change here.
    const QString insert = QStringLiteral("INSERT INTO Minute (%1) VALUES (%2)").arg(fields.join(u','), marks.join(u','));
    for (std::vector<db::Value> &values : lines) {
        // The task code is the one value replaced; line numbers and the rest are taken over as
        // they are.
        if (taskField >= 0)
            values[size_t(taskField)] = receiver;
        database.execute(insert, db::Params(values.begin(), values.end()));
    }
}

// `unforce` is passed for a task that was a follower: it also leaves forced mode and has its data
// marked wrong. A former master keeps its forced mode.
void clearLinkRecord(db::Database &database, const QString &code, bool unforce)
{
    database.execute(QStringLiteral("UPDATE WordProc SET WPRBordValue01 = 0, WPRBordText01 = '', WPRBordText02 = '', "
                                    "WPRByTotal = 0 WHERE WPRIndex = ?"),
                     {code});
    if (unforce)
        database.execute(QStringLiteral("UPDATE WordProc SET WPRForcedMode = 0, WPRDataIsWrong = -1 WHERE WPRIndex = ?"),
                         {code});
}

} // namespace

TaskLinkState &taskLinkState(EstimateContext &estimate)
{
    return estimate.subsystemState<TaskLinkState>();
}

bool linksAreOn(const EstimateContext &estimate)
{
    return (estimate.window().EnvirWord & kBillCoefficientBit) == 0;
}

// Walks up from `billRow` to the nearest row with a full-length code whose task has no sub-tasks.
// A parent's row does not end the search: the walk goes on to the leaf above it. 0 means none was
// found.
int leafTreeRowOfBillRow(EstimateContext &estimate, int billRow)
{
    const sheet::Workbook &book = estimate.quotation();
    for (int row = billRow; row >= kFirstTaskRow; --row) {
        if (book.text(kBillSheet, row, BillColumn::Code).trimmed().size() != kTaskCodeLength)
            continue;
        const int treeRow = int(book.number(kBillSheet, row, BillColumn::TreeRow));
        if (treeRow >= kFirstTaskRow && !rowHasSubTasks(estimate, treeRow))
            return treeRow;
    }
    return 0;
}

// Takes the current task out of its group. The member highest on the tree sheet counts as the
// master. With members on rows 10, 14 and 20, removing 10 copies its minute lines to 14, which
// becomes the master of 20; removing 14 copies the lines of 10 to 14, so that it leaves with a
// minute of its own.
void RemoveLink(EstimateContext &estimate)
{
    if (!linksAreOn(estimate))
        return;
    if (!viewIsOneOf(estimate.view(), {View::A, View::B})) {
        QApplication::beep();
        return;
    }
    estimate.SetNeedToSave();
    estimate.window().InternalQTIsOk = 0;
    const int row = currentLinkRow(estimate);
    // The record is looked up by position, the tree row less kFirstTaskRow, while the group number
    // comes from the sheet's link column.
    const LinkRecord task = row >= kFirstTaskRow ? recordAtPosition(estimate, row - kFirstTaskRow) : LinkRecord{};
    const int group = task.found ? groupOfRow(estimate, row) : 0;
    if (row >= kFirstTaskRow && !task.found)
        QApplication::beep();
    if (task.found && group > 0) {
        sheet::Workbook &book = estimate.quotation();
        db::Database &database = estimate.WPRObject();
        const std::vector<int> before = membersOf(estimate, group);
        const bool wasMaster = !before.empty() && before.front() == row;
        std::vector<int> remaining = before;
        std::erase(remaining, row);
        try {
            db::TransactionGuard transaction(estimate.MyWorkspace());
            if (!remaining.empty()) {
                // `next` is the master after the removal: the first follower when the master
                // leaves, otherwise the unchanged master. The lines flow from the old master to
                // `next` in the first case and from `next` to the leaving task in the second.
                const QString next = codeOfRow(estimate, remaining.front());
                const QString source = wasMaster ? task.code : next;
                const QString receiver = wasMaster ? next : task.code;
                copyMinuteLines(database, source, receiver);
                database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = ? WHERE WPRBordValue01 = ?"),
                                 {next, group});
                database.execute(QStringLiteral("UPDATE Minute SET Unit = 'RECALC!' WHERE TaskIndex = ? AND LineNumber = 0"),
                                 {receiver});
                database.execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = -1 WHERE WPRIndex = ?"), {receiver});
            }
            clearLinkRecord(database, task.code, !wasMaster);
            // A single task is no group. With members 10 and 14, removing either one clears the
            // other as well; the one left is unforced just when it was the follower, that is when
            // the master left.
            const bool dissolve = remaining.size() == 1;
            if (dissolve)
                clearLinkRecord(database, codeOfRow(estimate, remaining.front()), wasMaster);
            transaction.commit();
            // The sheet changes after the commit, so a failed update above leaves its link column
            // in step with the unchanged records.
            book.setNumber(kTreeSheet, row, TreeColumn::LinkGroup, 0);
            rewriteRow(estimate, row);
            // The new master's row is rewritten here when a group remains; when one task is left,
            // the block below does it after resetting its link column.
            if (wasMaster && remaining.size() >= 2)
                rewriteRow(estimate, remaining.front());
            if (dissolve) {
                book.setNumber(kTreeSheet, remaining.front(), TreeColumn::LinkGroup, 0);
                rewriteRow(estimate, remaining.front());
            }
        } catch (const db::Error &error) {
            // Nothing was written: the group stands as it was.
            showMessage(msg(9901) + QStringLiteral("\r\r") + error.description(), MessageIcon::Critical);
            return;
        }
        // Set so that the unforced deletion does not return early: lines on the sheets are then
        // removed even if the state says none are drawn.
        taskLinkState(estimate).LinkLinesDrawn = true;
        DeleteLinkedLines(estimate, false);
    }
    SetGlobalPVIsWrong(estimate, true);
    estimate.quotationSelectionChanged();
}

// Dissolves all groups at once after a confirmation. Unlike RemoveLink it copies no minute lines
// and leaves forced mode untouched.
void RemoveAllLinks(EstimateContext &estimate)
{
    if (!linksAreOn(estimate)) {
        QApplication::beep();
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const int last = nodeRowLimit(estimate);
    bool any = false;
    // The sheet's link column decides whether there is something to remove; the scan stops at the
    // first linked row.
    for (int row = kFirstTaskRow; row <= last && !any; ++row)
        any = groupOfRow(estimate, row) > 0;
    if (!any) {
        showMessage(msg(9935), MessageIcon::Information, msg(7187));
        estimate.GiveFocusTOActiveControl();
        return;
    }
    MessageRequest question;
    question.text = msg(7185) + QStringLiteral("\r\r") + msg(7186);
    question.title = msg(7187);
    question.icon = MessageIcon::Question;
    question.buttons = MessageButtons::YesNo;
    // The second button, No, is preselected, so a hasty Enter removes nothing.
    question.defaultButton = 2;
    if (prompts().message(question) != MessageAnswer::Yes) {
        estimate.GiveFocusTOActiveControl();
        return;
    }
    estimate.SetNeedToSave();
    SetGlobalPVIsWrong(estimate, true);
    try {
        // Without a WHERE clause the update reaches each WordProc record. It runs before the
        // sheet's link column is touched, so an error leaves that column as it was.
        estimate.WPRObject().execute(
            QStringLiteral("UPDATE WordProc SET WPRBordText01 = '', WPRBordText02 = '', WPRBordValue01 = 0"));
    } catch (const db::Error &error) {
        showMessage(msg(9901) + QStringLiteral("\r\r") + error.description(), MessageIcon::Critical);
        return;
    }
    for (int row = 1; row <= last; ++row)
        estimate.quotation().setNumber(kTreeSheet, row, TreeColumn::LinkGroup, 0);
    DeleteLinkedLines(estimate, false);
    // The link column is zeroed for the whole range before the first row is rewritten; rows
    // without a code hold no task and are passed over.
    for (int row = kFirstTaskRow; row <= last; ++row)
        if (!codeOfRow(estimate, row).isEmpty())
            rewriteRow(estimate, row);
    estimate.GiveFocusTOActiveControl();
}

// Goes from a follower to its master. In view M the open minute is replaced by the master's; in
// views A and B the cursor moves to the master's row. A master, or a task without a link, gets the
// message instead.
void ReachParent(EstimateContext &estimate)
{
    if (!linksAreOn(estimate))
        return;
    const auto none = [&estimate] {
        showMessage(msg(7159), MessageIcon::Information, msg(4619));
        estimate.GiveFocusTOActiveControl();
    };
    if (estimate.view() == View::M) {
        TaskRecordState &state = taskRecordState(estimate);
        const QString code = estimate.document().TaskCurrentlyOpen;
        // The open task is known by its code, so its position is fetched first and the link record
        // is then read through it.
        db::Recordset rows = estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT WPRPosOnScreen FROM WordProc WHERE WPRIndex = ?"), {code}, db::RecordsetType::Snapshot);
        const LinkRecord task = rows.eof() ? LinkRecord{} : recordAtPosition(estimate, rows.value(0).toInt());
        if (!task.follower() || !state.minute) {
            none();
            return;
        }
        // The follower's minute is closed while TaskCurrentlyOpen still names it; both code fields
        // then switch to the master before its minute opens. `task` is a copy, so the master's
        // code survives the closing.
        state.minute->CloseTheTask(false, false, false);
        state.MinuteViewTaskCode = task.master;
        estimate.document().TaskCurrentlyOpen = task.master;
        state.minute->OpenQuotation(task.master, false);
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const int row = currentLinkRow(estimate);
    if (row < kFirstTaskRow || groupOfRow(estimate, row) == 0) {
        none();
        return;
    }
    const LinkRecord task = recordAtPosition(estimate, row - kFirstTaskRow);
    if (!task.found || task.master.isEmpty() || task.master == task.code || task.mark.isEmpty()) {
        none();
        return;
    }
    if (task.mark.compare(kLinked, Qt::CaseInsensitive) != 0)
        return;
    db::Recordset master = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRPosOnScreen FROM WordProc WHERE WPRIndex = ?"), {task.master},
        db::RecordsetType::Snapshot);
    if (master.eof())
        return;
    const int masterRow = master.value(0).toInt() + kFirstTaskRow;
    GridCursor cursor = estimate.quotationCursor();
    // In view A the master's tree row is the target; in the bill it is translated through that
    // row's PriceBillRow column. The cursor keeps its column.
    cursor.row = estimate.view() == View::A
                     ? masterRow
                     : int(estimate.quotation().number(kTreeSheet, masterRow, TreeColumn::PriceBillRow));
    estimate.setQuotationCursor(cursor);
    estimate.quotationSelectionChanged();
    estimate.GiveFocusTOActiveControl();
}

// Removes lines and rectangles from the tree and bill sheets by kind, whatever drew them.
// `ForceDeletion` skips both the check that links are on and the check that marks are drawn. The
// requested group and row stay in the state, which linkMarksScrolled relies on to ask for the same
// marks again.
void DeleteLinkedLines(EstimateContext &estimate, bool ForceDeletion)
{
    TaskLinkState &state = taskLinkState(estimate);
    if (!linksAreOn(estimate) && !ForceDeletion) {
        estimate.GiveFocusTOActiveControl();
        return;
    }
    if (!state.LinkLinesDrawn && !ForceDeletion)
        return;
    estimate.window().InternalQTIsOk = 0;
    sheet::Workbook &book = estimate.quotation();
    for (int sheet = kTreeSheet; sheet <= std::min(book.sheetCount(), kBillSheet); ++sheet) {
        for (const sheet::DrawnObject &object : book.objects(sheet))
            if (object.kind == sheet::DrawnObjectKind::Line || object.kind == sheet::DrawnObjectKind::Rectangle)
                book.deleteObject(sheet, object.id);
    }
    state.LinkLinesDrawn = false;
    // Without this reset followLinkMarks would take the deleted marks for present and not ask for
    // new ones.
    state.LinkMarksShownRow = 0;
    estimate.redrawQuotation();
}

void startLinkMarks(EstimateContext &estimate, int group, int row)
{
    TaskLinkState &state = taskLinkState(estimate);
    // Asked again for the same marks while the delay runs (the grid reports
    // its cell once more): the marks keep their time.
    if (state.TimerLink && state.TimerLink->isActive() && state.LinkMarkGroup == group && state.LinkMarkRow == row)
        return;
    state.LinkMarkGroup = group;
    state.LinkMarkRow = row;
    // One single-shot timer serves all requests, and starting it again restarts the delay. A
    // request at 0 ms followed by another cell at 300 ms draws once, at 800 ms, for the second
    // cell. The handler holds a reference to the estimate, which must outlive the timer.
    if (!state.TimerLink) {
        state.TimerLink = std::make_shared<QTimer>();
        state.TimerLink->setSingleShot(true);
        state.TimerLink->setInterval(kLinkMarkDelayMs);
        QObject::connect(state.TimerLink.get(), &QTimer::timeout, state.TimerLink.get(),
                         [&estimate] { TimerLink_Timer(estimate); });
    }
    state.TimerLink->start();
}

// Reacts to a cursor move: finds the task under the cursor, keeps marks that still fit, and
// otherwise clears them and requests new ones if the task is linked.
void followLinkMarks(EstimateContext &estimate)
{
    if (!linksAreOn(estimate) || !viewIsOneOf(estimate.view(), {View::A, View::B}))
        return;
    const GridCursor cursor = estimate.quotationCursor();
    const sheet::Workbook &book = estimate.quotation();
    int row = 0, treeRow = 0;
    if (cursor.sheet == kTreeSheet) {
        row = treeRow = cursor.row;
    } else {
        // The task's row of the bill: the nearest one above with a task code.
        for (int r = cursor.row; r > 2 && !row; --r)
            if (book.text(kBillSheet, r, BillColumn::Code).trimmed().size() == kTaskCodeLength) {
                row = r;
                treeRow = int(book.number(kBillSheet, r, BillColumn::TreeRow));
            }
    }
    const int group = row >= kFirstTaskRow && treeRow >= kFirstTaskRow ? groupOfRow(estimate, treeRow) : 0;
    TaskLinkState &state = taskLinkState(estimate);
    // The marks drawn for this very row stay as they are.
    if (group > 0 && state.LinkMarksShownRow == row && state.LinkMarkGroup == group
        && state.LinkMarkTopRow == estimate.quotationPlace().topRow)
        return;
    DeleteLinkedLines(estimate, false);
    if (group > 0)
        startLinkMarks(estimate, group, row);
}

// Further scrolls during the delay return at once, because the deletion has cleared
// LinkLinesDrawn. The timer reads the top row when it fires, so the drawing still fits the final
// place.
void linkMarksScrolled(EstimateContext &estimate, int topRow)
{
    TaskLinkState &state = taskLinkState(estimate);
    if (!linksAreOn(estimate) || !state.LinkLinesDrawn || state.LinkMarkGroup < 1 || topRow == state.LinkMarkTopRow)
        return;
    DeleteLinkedLines(estimate, false);
    startLinkMarks(estimate, state.LinkMarkGroup, state.LinkMarkRow);
}

// Expects ascending row numbers above 0. Each row gets a short tick, and each one after the first
// a vertical connector from the first row, shortened when the distance is large. On the tree sheet
// with topRow 4, rows 10 and 14 give a connector from 9.5 to 13.5 and ticks at both ends.
std::vector<LinkMarkLine> linkMarkLines(const std::vector<int> &rows, int topRow, int currentRow, bool bill)
{
    constexpr double kConnectorX = 4.08, kTickEndX = 4.25;
    const double offset = bill ? 0.25 : 0.5;
    const int directLimit = bill ? 131 : 101; // rows apart drawn directly
    const int stub = bill ? 131 : 101;
    const int windowTop = std::max(4, topRow - 10);
    const int windowBottom = std::min(kLastSheetRow, topRow + (bill ? 121 : 91));
    const int spanLimit = topRow + (bill ? 130 : 100);
    std::vector<LinkMarkLine> lines;
    const auto connector = [&lines](double from, double to) {
        lines.push_back({kConnectorX, from, kConnectorX, to});
    };
    int first = 0;
    for (const int m : rows) {
        if (first > 0) {
            const int f = first;
            // The link runs right through the window, so just the visible stretch is drawn. Tree
            // sheet, topRow 200, rows 50 and 400: from 190 to 291.
            if (f < topRow && m > spanLimit) {
                connector(std::max(f - offset, double(windowTop)), std::min(m - offset, double(windowBottom)));
            } else if (m - f <= directLimit) {
                connector(f - offset, m - offset);
            } else if (f > topRow && f < windowBottom) {
                connector(f - offset, std::min(f + stub, kLastSheetRow));
            } else if (m < windowBottom) {
                connector(std::max(m - stub, 4), m - offset);
            } else if (std::abs(currentRow - f) < std::abs(currentRow - m)) {
                connector(f - offset, std::min(f + stub, kLastSheetRow));
            } else {
                connector(std::max(m - stub, 4), m - offset);
            }
        } else {
            first = m;
        }
        lines.push_back({kConnectorX, m - offset, kTickEndX, m - offset});
    }
    return lines;
}

// Draws the requested marks. The delay may have changed the view, the cursor or the links, so each
// condition is tested again before the sheets are touched.
void TimerLink_Timer(EstimateContext &estimate)
{
    TaskLinkState &state = taskLinkState(estimate);
    if (state.TimerLink)
        state.TimerLink->stop();
    if (!linksAreOn(estimate)) {
        estimate.GiveFocusTOActiveControl();
        return;
    }
    if (state.LinkMarkGroup < 1 || state.LinkMarkRow < 1)
        return;
    if (!viewIsOneOf(estimate.view(), {View::A, View::B}))
        return;
    sheet::Workbook &book = estimate.quotation();
    const GridPlace place = estimate.quotationPlace();
    state.LinkMarkTopRow = place.topRow;
    const bool bill = place.cursor.sheet == kBillSheet;
    // The request must still hold.
    const int askingTreeRow = bill ? int(book.number(kBillSheet, state.LinkMarkRow, BillColumn::TreeRow))
                                   : state.LinkMarkRow;
    // On the tree sheet the cursor must still be on the requested row. On the bill that row may
    // lie above the cursor, so there just its task and group are compared.
    if ((!bill && place.cursor.row != state.LinkMarkRow) || askingTreeRow < kFirstTaskRow
        || groupOfRow(estimate, askingTreeRow) != state.LinkMarkGroup) {
        estimate.GiveFocusTOActiveControl();
        return;
    }
    // Column 5 must be in sight and wide enough.
    const int sheet = bill ? kBillSheet : kTreeSheet;
    if (place.leftColumn > 5 || book.isColumnHidden(sheet, 5)) {
        estimate.GiveFocusTOActiveControl();
        return;
    }
    std::vector<int> rows;
    for (const int treeRow : membersOf(estimate, state.LinkMarkGroup))
        rows.push_back(bill ? int(book.number(kTreeSheet, treeRow, TreeColumn::PriceBillRow)) : treeRow);
    // linkMarkLines takes the first entry as the start of the connectors, so the bill rows, which
    // come in tree order, must be sorted.
    std::sort(rows.begin(), rows.end());
    // Forced, so leftovers go even when the state says nothing is drawn. It also resets the shown
    // row, which is why that is set after the loop.
    DeleteLinkedLines(estimate, true);
    for (const LinkMarkLine &line : linkMarkLines(rows, std::max(place.topRow, kFirstTaskRow), place.cursor.row, bill)) {
        sheet::DrawnObject object;
        object.kind = sheet::DrawnObjectKind::Line;
        object.column1 = line.column1;
        object.row1 = line.row1;
        object.column2 = line.column2;
        object.row2 = line.row2;
        object.color = qRgb(255, 0, 0);
        book.addObject(sheet, object);
        state.LinkLinesDrawn = true;
    }
    state.LinkMarksShownRow = state.LinkLinesDrawn ? state.LinkMarkRow : 0;
    estimate.redrawQuotation();
    estimate.GiveFocusTOActiveControl();
}

} // namespace kz
