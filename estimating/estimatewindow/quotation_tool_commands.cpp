/*
 * Carries out tool bar commands on the quotation and the minute, each registered under a tool id,
 * in most cases with the letters of the views it serves. A command looks up the active estimate
 * window when it runs, so nothing is bound to a window at registration. Quotation commands mostly
 * pass through onActive, which tests the view and reports database errors; minute commands take
 * the Poste window and work on the grid of its MinuteView. Those that change what the minute shows
 * follow one order: leave the cell edit, reload with the windows disabled, then put the cursor
 * back. The grid state they change must be set before the reload.
 */
#include "quotation_tool_commands.h"

#include "auto_links_dialog.h"
#include "minute_view.h"
#include "poste.h"
#include "environment_variables_dialog.h"
#include "transfer_minutes_dialog.h"

#include "common/estimatefile/task_codes.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/sheettools/paste_name_dialog.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/commandbar/view_tool_sets.h"
#include "estimating/environment/environment_variables.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/run_choices.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/line_edit.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_lists.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/minute/work_tracking.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/quotation/pricing_toggles.h"
#include "estimating/quotation/quotation_clipboard.h"
#include "estimating/quotation/task_record.h"
#include "estimating/quotation/tree_cell_commit.h"
#include "estimating/quotation/tree_row_writer.h"
#include "estimating/quotation/trouble_rows.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/taskcommands/task_links.h"
#include "estimating/taskcommands/tree_events.h"
#include "estimating/taskcommands/tree_relabelling.h"
#include "grid_edit_routing.h"
#include "line_checks_dialog.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace kz {

namespace {

// The captions of the boxes, box n for check bit 2^n.
constexpr int kCheckCaptions[] = {7320, 7319, 7318, 7317, 7316, 7315, 7314, 7313};

// Does nothing without an active estimate or when its view is not in the list, so a command is
// tested again even after the registry has chosen it by view. Only db::Error is caught here; any
// other exception goes on to the caller.
void onActive(std::initializer_list<View> views, const std::function<void(EstimateContext &)> &command)
{
    EstimateContext *estimate = activeEstimateContext();
    if (!estimate || !viewIsOneOf(estimate->view(), views))
        return;
    try {
        command(*estimate);
    } catch (const db::Error &error) {
        ReportOperationFailure(error.number(), error.description());
    }
}

// The row of a tool of the tree (its copy and paste of a task), run as a
// click on that tool runs it.
void runTreeTool(const char *toolId, View view)
{
    // A tool with no row for this view is passed over silently.
    if (const CommandRegistry::Action *row = commandRegistry().find(QString::fromUtf8(toolId), view))
        (*row)();
}

bool toolPressed(const char *toolId)
{
    // A missing bar or an unknown tool counts as not pressed, so callers need no null test of
    // their own.
    const bar::CommandBar *bar = mainCommandBar();
    const bar::Tool *tool = bar ? bar->tool(QString::fromUtf8(toolId)) : nullptr;
    return tool && tool->isChecked();
}

// A state tool of the current task: its new pressed state chooses the index.
void stateTool(const char *toolId, int pressedIndex)
{
    // Each tool owns two neighbouring indexes, the lower for pressed. ID_Force comes with 2, so it
    // selects 2 when pressed and 3 when released; ID_Total_Unite has 0 and 1, ID_Variante 4 and 5.
    const bool pressed = toolPressed(toolId);
    onActive({View::A, View::B, View::M, View::N, View::T, View::E},
             [&](EstimateContext &e) { ModeSelected(e, pressed ? pressedIndex : pressedIndex + 1); });
}

// The value copied from the tree sheet: a text or a number (0 counts as none).
struct SingleValueCopy
{
    // A copy fills one of the two and empties the other, so an old text cannot be pasted after a
    // number was copied.
    QString text;
    double number = 0;
};

SingleValueCopy &singleValueCopy(EstimateContext &estimate)
{
    // Kept with the estimate, unlike the minute's copied value, which is one static string for the
    // program.
    return estimate.subsystemState<SingleValueCopy>();
}

bool isTextColumn(int column)
{
    return column == TreeColumn::Label || column == TreeColumn::Description || column == TreeColumn::Unit
           || column == TreeColumn::Owner;
}

bool isNumberColumn(int column)
{
    // The alternate quantities are five columns in a row, the upper bound excluded: if the first
    // were column 20, columns 20 to 24 would count.
    return column == TreeColumn::Quantity || column == TreeColumn::UnitPrice || column == TreeColumn::Coefficient
           || (column >= TreeColumn::FirstAlternateQty && column < TreeColumn::FirstAlternateQty + 5);
}

// The value copied from a minute cell: one for every estimate window, kept
// after a paste.
QString &copiedMinuteValue()
{
    static QString value;
    return value;
}

Poste *activeMinuteWindow()
{
    // The cast of a null pointer gives null, so the one test covers both no active window and a
    // window of another type.
    auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
    return window && window->TheWhereAmI() == View::M ? window : nullptr;
}

bool oneCellSelected(const sheet::SheetView &grid)
{
    const sheet::Area selection = grid.selection();
    return selection.firstRow == selection.lastRow && selection.firstColumn == selection.lastColumn;
}

} // namespace

// Takes the code out of a list text by position, not by searching. With two digits, "Labour [12]"
// gives "12" when the name comes first, and "12 - Labour" gives "12" when the code does. A text
// without the closing bracket or the " - " in its place gives "0". The five added blanks keep the
// positions inside the string when the text is very short.
QString codeOfCopiedMinuteCell(const QString &text, bool nameFirst, int digits)
{
    const QString blanks(5, QLatin1Char(' '));
    if (nameFirst) {
        const QString padded = blanks + text;
        return padded.endsWith(QLatin1Char(']')) ? padded.mid(padded.size() - 1 - digits, digits) : QStringLiteral("0");
    }
    const QString padded = text + blanks;
    return padded.mid(digits, 3) == QLatin1String(" - ") ? padded.left(digits) : QStringLiteral("0");
}

void CopyOneCell(Poste &window)
{
    EstimateContext &estimate = window.estimate();
    sheet::SheetView &grid = window.minuteView().grid();
    // A refused copy leaves the value copied earlier in place, so it can still be pasted.
    if (!oneCellSelected(grid)) {
        showMessage(msg(6595), MessageIcon::Exclamation);
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const int column = grid.activeColumn();
    // Read as the cell's text, since the paste enters it again as if typed.
    const QString text = estimate.workbook(kMinuteWorkbook).text(kMinuteSheet, grid.activeRow(), column);
    // A coded list value is copied as its code alone.
    const int list = listOfColumn(estimate, column);
    // Lists numbered 20 and above have codes of three digits, the others of two. From list 21,
    // "105 - Paint" is copied as "105" when codes come first.
    copiedMinuteValue() = list == NoList ? text
                                         : codeOfCopiedMinuteCell(text, kindTextsNameFirst(estimate), list >= 20 ? 3 : 2);
    estimate.GiveFocusTOActiveControl();
}

void PasteOneCell(Poste &window)
{
    EstimateContext &estimate = window.estimate();
    sheet::SheetView &grid = window.minuteView().grid();
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const int row = grid.activeRow(), column = grid.activeColumn();
    // Such a row takes no paste; the command ends without a message and only gives the focus back.
    if (OnLineZero(lineKeyOfRow(book, row))) {
        estimate.GiveFocusTOActiveControl();
        return;
    }
    // Taken as a copy and written back at the end, so that whatever the entry does to the shared
    // value, the same text can be pasted again into the next cell.
    const QString copied = copiedMinuteValue();
    // The tests run in order and the first that fails decides the message. A cell is refused as
    // locked only when its sheet is also protected; a locked format alone does not stop the paste.
    // The entry goes through the view and not straight into the workbook, so it is handled as
    // typed text.
    if (copied.trimmed().isEmpty())
        showMessage(msg(4288) + QLatin1Char('\r') + msg(1818), MessageIcon::Exclamation);
    else if (!oneCellSelected(grid))
        showMessage(msg(6595), MessageIcon::Exclamation);
    else if (book.isSheetProtected(kMinuteSheet) && book.format(kMinuteSheet, row, column).locked)
        QApplication::beep();
    else
        window.minuteView().enterAsTyped(copied);
    copiedMinuteValue() = copied;
    estimate.GiveFocusTOActiveControl();
}

// Gives the minute line under the cursor the description and unit of its own task, with a quantity
// of 1. The caller opens the undo point beforehand, because the line's former values are
// overwritten.
void TransferLineFromBordToMin(Poste &window)
{
    EstimateContext &estimate = window.estimate();
    sheet::SheetView &grid = window.minuteView().grid();
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const MinuteLineKey line = lineKeyOfRow(book, grid.activeRow());
    // Rows that carry no complete task code belong to no task that could be looked up.
    if (line.task.size() != kTaskCodeLength) {
        QApplication::beep();
        estimate.GiveFocusTOActiveControl();
        return;
    }
    db::Database &database = estimate.WPRObject();
    // The database is asked only for the task's position; the texts come from the tree sheet at
    // the row derived from it.
    db::Recordset task = database.openRecordset(
        QStringLiteral("SELECT WPRPosOnScreen FROM WordProc WHERE WPRIndex = ?"), {line.task}, db::RecordsetType::Snapshot);
    if (task.eof()) {
        QApplication::beep();
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const int treeRow = treeSheetRowOfPosition(task.value(0).toInt());
    const sheet::Workbook &quotation = estimate.quotation();
    // Longer texts are cut, the description to 250 characters and the unit to 10, before they go
    // into the Minute table.
    const QString description = quotation.text(kTreeSheet, treeRow, TreeColumn::Description).left(250);
    const QString unit = quotation.text(kTreeSheet, treeRow, TreeColumn::Unit).left(10);
    if (line.line <= 0) {
        QApplication::beep();
        estimate.GiveFocusTOActiveControl();
        return;
    }
    // The recalculation stands in the same block as the update: if the update throws, the task is
    // not recalculated. The grid is reloaded in either case and so shows what the table really
    // holds.
    try {
        database.execute(QStringLiteral("UPDATE Minute SET Description = ?, Unit = ?, Quantity = 1 "
                                        "WHERE TaskIndex = ? AND LineNumber = ?"),
                         {description, unit, line.task, line.line});
        MinuteRecalcTask(estimate, false, false);
    } catch (const db::Error &error) {
        ReportOperationFailure(error.number(), error.description());
    }
    estimate.SetNeedToSave();
    const int column = grid.activeColumn();
    window.minuteView().reload();
    // The row is held at 1 or above, so the cursor lands on a real row even if the grid reports
    // none.
    window.minuteView().grid().setActiveCell(std::max(1, grid.activeRow()), column);
    estimate.GiveFocusTOActiveControl();
}

// Sets the quantity of the lines to 0 or to the value of the tracking column: for the open task
// when the minute is shown, for every task of the estimate otherwise. Nothing is written until the
// user has answered Yes.
void Reach100percent(Poste &window, bool ToZero)
{
    EstimateContext &estimate = window.estimate();
    const bool inMinute = estimate.view() == View::M;
    // A field number of 0 means that the column layout has no tracking column, and both directions
    // are then refused.
    const int field = TrackingField(columnLayouts(estimate).MinuteColumns);
    if (!field) {
        showMessage(msg(7464) + QLatin1Char(' ') + msg(7461) + QStringLiteral(" dans le devis !"),
                    MessageIcon::Exclamation);
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const QString question = msg(ToZero ? 7492 : 7487) + QLatin1Char(' ') + msg(inMinute ? 7488 : 7489);
    if (showMessage(question, MessageIcon::Question, msg(ToZero ? 7491 : 7490), MessageButtons::YesNo, 2)
        != MessageAnswer::Yes) {
        estimate.GiveFocusTOActiveControl();
        return;
    }
    // In the minute the update is limited to this task, so a code of the wrong length stops the
    // command before any SQL is run.
    const QString openTask = estimate.document().TaskCurrentlyOpen.trimmed();
    if (inMinute && openTask.size() != kTaskCodeLength) {
        QApplication::beep();
        estimate.GiveFocusTOActiveControl();
        return;
    }
    {
        const WindowsDisabledGuard disabled;
        // For full progress the right side of the assignment is a column name, so each line
        // receives its own value from that column. A column name cannot be a bound parameter,
        // which is why it is put into the SQL text; the task code is bound.
        const QString quantity = ToZero ? QStringLiteral("0") : minuteFieldName(field);
        const QString sql = QStringLiteral("UPDATE Minute SET Quantity = %1 WHERE LineNumber >= 1 AND LineNumber <= 9999")
                                .arg(quantity);
        try {
            // The commit is reached only if the update did not throw. Recalculation comes after
            // it, so an error there is reported but the new quantities stay.
            db::TransactionGuard transaction(estimate.MyWorkspace());
            if (inMinute)
                estimate.WPRObject().execute(sql + QStringLiteral(" AND TaskIndex = ?"), {openTask});
            else
                estimate.WPRObject().execute(sql);
            transaction.commit();
            if (inMinute)
                MinuteRecalcTask(estimate, false, false);
            else
                // Every task's lines changed: their totals wait for the next calculation.
                MarkAllTasksForRecalc(estimate);
        } catch (const db::Error &error) {
            ReportOperationFailure(error.number(), error.description());
        }
        estimate.SetNeedToSave();
    }
    // Outside the block above, so the windows are enabled again before the minute is reloaded.
    if (inMinute)
        window.minuteView().reload();
    estimate.GiveFocusTOActiveControl();
}

void CopyAValueIn1(EstimateContext &estimate)
{
    const GridCursor cursor = estimate.quotationCursor();
    const sheet::Workbook &book = estimate.quotation();
    SingleValueCopy &copied = singleValueCopy(estimate);
    // The column decides what is kept, a text or a number. In any other column the earlier copy
    // survives and the user gets a message.
    if (isTextColumn(cursor.column)) {
        copied.text = book.text(cursor.sheet, cursor.row, cursor.column);
        copied.number = 0;
    } else if (isNumberColumn(cursor.column)) {
        // A cell holding 0 is copied as 0, which the paste then treats as nothing copied.
        copied.number = book.number(cursor.sheet, cursor.row, cursor.column);
        copied.text.clear();
    } else {
        showMessage(msg(3395), MessageIcon::Exclamation);
    }
    estimate.GiveFocusTOActiveControl();
}

// Enters the copied value through the same start and end of an edit as typing does, so the checks
// of the tree apply to it too. The place is taken first because the steps that follow can move the
// cursor.
void PasteAValueIn1(EstimateContext &estimate)
{
    const GridPlace place = estimate.quotationPlace();
    const int row = place.cursor.row, column = place.cursor.column;
    sheet::Workbook &book = estimate.quotation();
    const SingleValueCopy &copied = singleValueCopy(estimate);
    QString text;
    // The target column chooses which half of the copy is used, and nothing is converted between
    // them: a description pasted on a quantity finds number 0, becomes an empty text and brings
    // the message for an empty copy. A number is written with up to 15 significant digits, so
    // 1234567.5 becomes "1234567,5" where the comma is the decimal separator.
    if (isTextColumn(column)) {
        text = copied.text;
    } else if (isNumberColumn(column)) {
        // Written as the user types it: the program's decimal separator and
        // no thousands separator, whatever the desktop's locale groups with.
        text = copied.number == 0 ? QString() : DotToDecimalSeparator(QString::number(copied.number, 'g', 15));
    } else {
        showMessage(msg(3379), MessageIcon::Exclamation);
        estimate.GiveFocusTOActiveControl();
        return;
    }
    if (text.isEmpty()) {
        showMessage(msg(5256), MessageIcon::Exclamation);
    } else if (column == TreeColumn::Owner && book.format(kTreeSheet, row, column).locked) {
        // Only the owner column is tested for a lock here; for the others the outcome of
        // QuotationStartEdit decides whether the edit may begin.
        showMessage(msg(3163), MessageIcon::Exclamation);
    } else {
        // As if typed: the start and the end of an edit with the copied text.
        QString typed = text;
        // An edit that did not start is still cancelled, so that no half-open edit state is left
        // behind.
        if (QuotationStartEdit(estimate, typed, row, column) != QuotationStartOutcome::Started) {
            QuotationCancelEdit(estimate);
        } else {
            estimate.processEvents();
            qint16 cancel = 0;
            applyEditTools(F1Book1_EndEdit(estimate, typed, cancel));
            // The end of the edit can refuse the value through this flag, and the cell is then not
            // written. Otherwise the value is entered as typed input, and if the workbook rejects
            // it in that form it is stored as plain text.
            if (cancel) {
                QuotationCancelEdit(estimate);
            } else if (book.setEntry(kTreeSheet, row, column, typed) != sheet::SheetError::None) {
                // What the commit hands back is kept as the grid keeps a typed entry.
                book.setText(kTreeSheet, row, column, typed);
            }
        }
    }
    // Also reached after a message or a cancelled edit, so the row is brought up to date whether
    // or not something was pasted.
    ReadInformation(estimate, false);
    int billRow = 0;
    X_PullBasicDataInSheet1(estimate, row, false, billRow, true);
    // Restores the cursor and selection held at the start, before the redraw shows them.
    estimate.setQuotationPlace(place);
    estimate.redrawQuotation();
    estimate.GiveFocusTOActiveControl();
}

// Ties a variable's name to one cell of the bill, which then supplies its value. The conditions
// are tested from the general to the particular: environment not locked, bill shown, one cell
// selected, a column where this is allowed, and at least one name to offer.
void WriteVariableInBordereau(EstimateContext &estimate)
{
    if (estimate.document().options.number(QStringLiteral("EnvironIsLocked")) != 0) {
        showMessage(msg(7495), MessageIcon::Exclamation);
        estimate.GiveFocusTOActiveControl();
        return;
    }
    if (estimate.view() != View::B) {
        QApplication::beep();
        return;
    }
    const GridPlace place = estimate.quotationPlace();
    if (place.selectionFirstRow != place.selectionLastRow || place.selectionFirstColumn != place.selectionLastColumn) {
        showMessage(msg(1415), MessageIcon::Exclamation);
        estimate.GiveFocusTOActiveControl();
        return;
    }
    // Columns before the first special one belong to the bill itself and cannot carry a variable.
    if (place.cursor.column < BillColumn::FirstSpecialColumn) {
        showMessage(msg(4371), MessageIcon::Exclamation);
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const QStringList names = OfferedWriteNames(estimate);
    if (names.isEmpty()) {
        showMessage(msg(1179), MessageIcon::Exclamation);
        return;
    }
    sheet::Workbook &book = estimate.quotation();
    // Builds an absolute reference: on a sheet named Bill, column L and row 7 give 'Bill'!$L$7.
    // The quotes let the sheet name contain blanks.
    const QString reference = QLatin1Char('\'') + book.sheetName(place.cursor.sheet) + QStringLiteral("'!$")
                              + sheet::columnName(place.cursor.column) + QLatin1Char('$')
                              + QString::number(place.cursor.row);
    PasteNameDialog dialog(names, reference, QApplication::activeWindow());
    // Accepting without a chosen name changes nothing and does not mark the estimate for saving.
    if (dialog.exec() == QDialog::Accepted && !dialog.chosenName().isEmpty()) {
        // One cell writes a variable: the name leaves the environment's cells.
        estimate.workbook(1).deleteName(dialog.chosenName());
        // The old definition in this workbook goes before the new one is made, so a name already
        // used on another cell moves here.
        book.deleteName(dialog.chosenName());
        book.defineName(dialog.chosenName(), reference);
        estimate.SetNeedToSave();
    }
    estimate.GiveFocusTOActiveControl();
}

// Lays the minute out again after the grouping was switched. The caller must have set
// TheRowsAreShownGrouped before, since this method only reads it. An edit in progress is
// cancelled, so text typed but not yet entered is lost.
void ShowTheRowsGrouped(Poste &window)
{
    MinuteView &minute = window.minuteView();
    sheet::SheetView &grid = minute.grid();
    if (grid.isEditing())
        grid.cancelEdit();
    const MinuteGridState &state = minuteGridState(window.estimate());
    {
        WindowsDisabledGuard disabled;
        // Read before the reload, so that the horizontal scroll position can be put back
        // afterwards.
        const int left = grid.leftColumn();
        minute.reload();
        // The line the cursor stood on, or the nearest row still in sight.
        const sheet::Workbook &book = window.estimate().workbook(2);
        const int sheetNumber = book.currentSheet();
        int row = grid.activeRow();
        const int last = std::max(book.lastRow(sheetNumber), 1);
        // Grouping can hide the cursor's row, so the nearest visible row above is sought first.
        // With rows 5 to 8 hidden and the cursor on 7, the search stops at 4. If rows 1 to 8 are
        // hidden, it ends on row 1, still hidden, and the search goes down from 7 to 9 instead.
        int up = row;
        while (up > 1 && book.isRowHidden(sheetNumber, up))
            --up;
        if (book.isRowHidden(sheetNumber, up)) {
            while (row < last && book.isRowHidden(sheetNumber, row))
                ++row;
        } else {
            row = up;
        }
        // The scroll position is set before the cursor, and showActiveCell comes last, so the
        // cursor's row is in sight even if that position would leave it out.
        grid.setTopLeft(grid.topRow(), left);
        grid.setActiveCell(row, grid.activeColumn());
        grid.showActiveCell();
        minute.followCursor();
    }
    MainBarChanges tools;
    // The button follows the stored state, where -1 is on and 0 is off, and so agrees with the
    // grid however the method was called.
    tools.setPressed("ID_Masquerledétaildesgroupes", state.TheRowsAreShownGrouped == -1);
    window.GiveFocusTOActiveControl();
}

TroubleBordereau::TroubleBordereau(QWidget *parent) : QDialog(parent)
{
    // Checked when compiling: a caption added without a box, or a box without a caption, stops the
    // build.
    static_assert(std::size(kCheckCaptions) == std::tuple_size_v<decltype(m_boxes)>);
    // The boxes start from the shared mask, so the dialog opens with the choices confirmed last.
    QVBoxLayout *layout = buildCheckList(*this, m_boxes, kCheckCaptions, TaskCheckOptions);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(msg(380), this);
    auto *cancel = new QPushButton(msg(143), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TroubleBordereau::confirm);
    // Cancelling leaves the shared mask untouched, because only confirm writes it.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

// Expects the value of the bit, not the number of the box: 4 is 1 << 2 and gives the third box. A
// value that matches no single box, such as 0 or 3, gives the first one.
QCheckBox &TroubleBordereau::box(int bit)
{
    for (size_t n = 0; n < m_boxes.size(); ++n)
        if (bit == (1 << n))
            return *m_boxes[n];
    return *m_boxes[0];
}

void TroubleBordereau::confirm()
{
    // Rebuilt from nothing, so a cleared box also clears its bit. With boxes 0 and 3 ticked the
    // mask is 1 + 8 = 9.
    int mask = 0;
    for (size_t n = 0; n < m_boxes.size(); ++n)
        mask |= m_boxes[n]->isChecked() ? 1 << n : 0;
    // Stored before the dialog closes, because the search for the next row starts as soon as exec
    // returns.
    TaskCheckOptions = mask;
    accept();
}

void TroublesBordereau(EstimateContext &estimate)
{
    TroubleBordereau dialog(QApplication::activeWindow());
    // One confirmation leads to one search; after a cancel the cursor of the quotation is not
    // moved from here.
    if (dialog.exec() == QDialog::Accepted)
        FindNextTroubleRow(estimate);
    estimate.GiveFocusTOActiveControl();
}

void HideLinesWithoutQuantity()
{
    auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
    if (!window)
        return; // no estimate window: nothing to hide
    MinuteGridState &state = minuteGridState(window->estimate());
    // The tool has already changed when the command runs, so its pressed state is the new choice.
    // It is stored before the view is tested and therefore holds for minutes opened later.
    state.HideNonQtyRows = toolPressed("ID_HideNonQtyRows") ? -1 : 0;
    if (window->TheWhereAmI() != View::M) {
        // The minute follows the choice when it is next shown.
        if (bar::CommandBar *bar = mainCommandBar())
            ApplyViewToolSet(*bar, false);
        return;
    }
    MinuteView &minute = window->minuteView();
    sheet::SheetView &grid = minute.grid();
    if (grid.isEditing())
        grid.cancelEdit();
    // Only the column is kept; the row is worked out anew below, because hiding lines shifts the
    // rows.
    const int column = grid.activeColumn();
    {
        WindowsDisabledGuard disabled;
        minute.reload();
    }
    if (bar::CommandBar *bar = mainCommandBar())
        ApplyViewToolSet(*bar, false);
    // The cursor two rows above the first line, so that the heading rows show.
    const sheet::Workbook &book = *grid.workbook();
    const int sheetNumber = book.currentSheet();
    // The first row with a complete task code in column 2 marks the first line. If that is row 6,
    // the cursor goes to row 4. Found in row 1 or 2, or not found at all, the cursor stays on row
    // 1.
    int row = 1;
    for (int r = 1; r <= book.lastRow(sheetNumber); ++r) {
        if (book.text(sheetNumber, r, 2).size() == kTaskCodeLength) {
            if (r > 2)
                row = r - 2;
            break;
        }
    }
    grid.setActiveCell(row, column);
    grid.showActiveCell();
    minute.followCursor();
    window->GiveFocusTOActiveControl();
}

// Switches the chapter rows in the block headers. State and recalculation come first and apply in
// any view; the layout is renewed only when the minute is on screen.
void ShowFirstLineOfTheBill()
{
    auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
    if (!window)
        return; // no estimate window to act on
    EstimateContext &estimate = window->estimate();
    minuteGridState(estimate).DisplayFullBord = toolPressed("ID_PremiereLigne") ? -1 : 0;
    // Must follow the change of DisplayFullBord and precede the reload, so that the grid is laid
    // out from recalculated data.
    MinuteRecalcTask(estimate, false, false);
    if (window->TheWhereAmI() == View::M) {
        // The block headers are laid out again with or without their chapter rows.
        MinuteView &minute = window->minuteView();
        sheet::SheetView &grid = minute.grid();
        if (grid.isEditing())
            grid.cancelEdit();
        // Taken after the edit is cancelled and before the reload, to return the cursor to the
        // same cell.
        const int row = grid.activeRow(), column = grid.activeColumn();
        {
            WindowsDisabledGuard disabled;
            minute.reload();
        }
        grid.setActiveCell(row, column);
        grid.showActiveCell();
        minute.followCursor();
    }
    window->GiveFocusTOActiveControl();
}

// Switches between the minute of one task and those of all tasks; without an active window showing
// the minute it does nothing.
void ShowOneOrAllMinutes(bool onlyOne)
{
    Poste *window = activeMinuteWindow();
    if (!window)
        return;
    MinuteView &minute = window->minuteView();
    sheet::SheetView &grid = minute.grid();
    // The edit is ended here, not cancelled as in the other display commands, so what the user has
    // typed is entered before the rows change.
    if (grid.isEditing())
        grid.endEdit();
    commitOnlyInMinuteViews();
    minuteGridState(window->estimate()).OnlyOneMinute = onlyOne ? -1 : 0;
    const int top = grid.topRow(), left = grid.leftColumn();
    int row = grid.activeRow();
    const int column = grid.activeColumn();
    {
        WindowsDisabledGuard disabled;
        minute.reload();
        // The cursor stays where it was, or on the last row when the minutes
        // that followed it are no longer shown.
        const sheet::Workbook &book = *grid.workbook();
        // From all minutes to one, the sheet can become much shorter: with the cursor on row 120
        // and only 40 rows left, it goes to row 40. An empty sheet still gives row 1. The top row
        // is limited to the cursor's row for the same reason.
        row = std::min(row, std::max(book.lastRow(book.currentSheet()), 1));
        grid.setTopLeft(std::min(top, row), left);
        grid.setActiveCell(row, column);
        grid.showActiveCell();
        minute.followCursor();
    }
    if (bar::CommandBar *bar = mainCommandBar())
        ApplyViewToolSet(*bar, false);
    window->GiveFocusTOActiveControl();
}

// Fills the command registry. The letters after a tool id name the views for which a row applies,
// and one id may have several rows with different views. The commands find the window themselves,
// so registration needs no open estimate.
void registerQuotationToolCommands()
{
    CommandRegistry &registry = commandRegistry();
    // This command and the next are added without view letters and test the view themselves, since
    // their choice is stored even when the minute is not shown.
    registry.add(QStringLiteral("ID_HideNonQtyRows"), &HideLinesWithoutQuantity);
    registry.add(QStringLiteral("ID_PremiereLigne"), &ShowFirstLineOfTheBill);
    registry.add(QStringLiteral("ID_RenumAllTasks"), "AB", [] { onActive({View::A, View::B}, &Renumerote); });
    registry.add(QStringLiteral("ID_Supprimertouteslesoptions..."), "AB", [] { onActive({View::A, View::B}, &KillOptions); });
    registry.add(QStringLiteral("ID_Développertouteslesbranches"), "AB", [] { onActive({View::A, View::B}, &DevelopTheTask); });
    registry.add(QStringLiteral("ID_CreateAutoLinks"), "AB", [] { onActive({View::A, View::B}, &CreateAutoLinks); });
    registry.add(QStringLiteral("ID_Transfer2Detail"), "AB", [] { onActive({View::A, View::B}, &TransferBord2Detail); });
    registry.add(QStringLiteral("ID_WriteVar"), "B", [] { onActive({View::B}, &WriteVariableInBordereau); });
    registry.add(QStringLiteral("ID_Masquerledétaildesgroupes"), "M", [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window || window->estimate().view() != View::M)
            return;
        MinuteGridState &grid = minuteGridState(window->estimate());
        // Grouping is refused while ThereAreRowInColsShown is not zero. The tool has already gone
        // down by then, so both the state and the button must be set back, or they would disagree.
        if (toolPressed("ID_Masquerledétaildesgroupes") && grid.ThereAreRowInColsShown != 0) {
            showMessage(msg(2065) + QStringLiteral("\r\r") + msg(1897), MessageIcon::Exclamation);
            grid.TheRowsAreShownGrouped = 0;
            MainBarChanges tools;
            tools.setPressed("ID_Masquerledétaildesgroupes", false);
            return;
        }
        // The state comes first, because ShowTheRowsGrouped reads it both for the reload and for
        // the button.
        grid.TheRowsAreShownGrouped = toolPressed("ID_Masquerledétaildesgroupes") ? -1 : 0;
        ShowTheRowsGrouped(*window);
    });
    registry.add(QStringLiteral("ID_Afficherqu'uneminute"), "M", [] { ShowOneOrAllMinutes(true); });
    registry.add(QStringLiteral("ID_Affichertouteslesminutes"), "M", [] { ShowOneOrAllMinutes(false); });
    registry.add(QStringLiteral("ID_RemoveLink"), "AB", [] { onActive({View::A, View::B}, &RemoveLink); });
    registry.add(QStringLiteral("ID_RemoveAllLinks"), "AB", [] { onActive({View::A, View::B}, &RemoveAllLinks); });
    registry.add(QStringLiteral("ID_ReachParent"), "ABM",
                 [] { onActive({View::A, View::B, View::M}, &ReachParent); });
    registry.add(QStringLiteral("ID_Total_Unite"), "XABTMNE", [] { stateTool("ID_Total_Unite", 0); });
    registry.add(QStringLiteral("ID_Force"), "XABTMNE", [] { stateTool("ID_Force", 2); });
    registry.add(QStringLiteral("ID_Variante"), "XABTMNE", [] { stateTool("ID_Variante", 4); });
    registry.add(QStringLiteral("ID_Rechercherdesanomalies"), "AB", [] { onActive({View::A, View::B}, &TroublesBordereau); });
    // The clipboard commands act on what the user chose last: the task he
    // clicked in the tree (with its branch, as the tree's own tools do), or
    // one value of the tree sheet, or cells of the bill.
    for (const char *tool : {"ID_Copy", "ID_ButtonCopy"})
        registry.add(QString::fromUtf8(tool), "AB", [] {
            // When the quotation did not have the focus, the tree's own tool does the copy.
            // Otherwise view A copies one value and view B the selected cells.
            onActive({View::A, View::B}, [](EstimateContext &e) {
                if (!treeEventState(e).QuotationHadFocus)
                    runTreeTool("ID_Copierunposteouunebranche", e.view());
                else
                    e.view() == View::A ? CopyAValueIn1(e) : C_Copy(e);
            });
        });
    for (const char *tool : {"ID_Paste", "ID_ButtonPaste"})
        registry.add(QString::fromUtf8(tool), "AB", [] {
            onActive({View::A, View::B}, [](EstimateContext &e) {
                if (!treeEventState(e).QuotationHadFocus) {
                    // Returns before the save mark below, which is meant for the two pastes made
                    // here.
                    runTreeTool("ID_Collerunposteouunebranche", e.view());
                    return;
                }
                e.view() == View::A ? PasteAValueIn1(e) : C_Paste(e);
                e.SetNeedToSave();
            });
        });
    registry.add(QStringLiteral("ID_Cut"), "B", [] { onActive({View::B}, &C_Cut); });
    // One value of a minute cell, pasted as if typed.
    registry.add(QStringLiteral("ID_CopyCell"), "M", [] {
        if (Poste *window = activeMinuteWindow())
            CopyOneCell(*window);
    });
    registry.add(QStringLiteral("ID_PasteCell"), "M", [] {
        if (Poste *window = activeMinuteWindow()) {
            // The undo point is opened before the paste, so that undoing takes back this paste and
            // not the work before it. It is opened even if the paste is then refused.
            CommitAndBeginTrans(window->estimate(), false, msg(1623));
            PasteOneCell(*window);
        }
    });
    registry.add(QStringLiteral("ID_Premierelignedubordereau"), "M", [] {
        if (Poste *window = activeMinuteWindow()) {
            CommitAndBeginTrans(window->estimate(), false, msg(1813));
            TransferLineFromBordToMin(*window);
        }
    });
    // Full or zero progress of the lines: in the minute, an undo point first.
    for (const auto &[tool, toZero] : {std::pair{"ID_Reach100", false}, std::pair{"ID_Reach0", true}})
        registry.add(QString::fromLatin1(tool), "ABM", [toZero = toZero] {
            auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
            if (!window)
                return;
            const View view = window->estimate().view();
            // Views A and B go on without an undo point; there the update covers the lines of all
            // tasks. Any other view ends the command.
            if (view == View::M)
                CommitAndBeginTrans(window->estimate(), false, QString());
            else if (view != View::A && view != View::B)
                return;
            Reach100percent(*window, toZero);
        });
    for (const char *tool : {"ID_Insérer", "ID_InsérerAvant"})
        registry.add(QString::fromUtf8(tool), "B", [] { onActive({View::B}, &C_Insert); });
    for (const char *tool : {"ID_Détruire", "ID_Détruireligne_Minutes"})
        registry.add(QString::fromUtf8(tool), "B", [] { onActive({View::B}, &C_Kill); });
    // This tool has two rows: in the minute it acts as the Delete key in the grid, while in views
    // A and B the next row clears through C_Clear.
    registry.add(QStringLiteral("ID_Effacer"), "M", [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (window && window->TheWhereAmI() == View::M)
            window->minuteView().pressDelete();
    });
    registry.add(QStringLiteral("ID_Effacer"), "AB", [] {
        onActive({View::A, View::B}, [](EstimateContext &e) {
            // Only the bill gets an undo point before clearing; view A goes straight to C_Clear.
            if (e.view() == View::B)
                CommitAndBeginTrans(e, false, msg(2315));
            C_Clear(e);
        });
    });
}

} // namespace kz
