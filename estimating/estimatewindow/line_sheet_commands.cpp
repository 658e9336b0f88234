// The calculation sheet of a minute line (view M): "ID_CreateArray" opens the
// line's sheet, a new one when it has none; "ID_EditArray" and
// "ID_EditArrayCalc" open the sheet it has; "ID_KillArray" removes it. A
// sheet handed back is stored in the line's attachment field with the
// values it returns, and the open task is recalculated.

#include "calculation_sheet_window.h"
#include "line_sheet_commands.h"
#include "minute_view.h"
#include "poste.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "common/secrets.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/documents/window_file_names.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/line_redisplay.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>

namespace kz {

namespace {

// What one reading of the line yields, kept while the sheet window is open so that the answer goes
// back to the same task, line number and grid row.
struct LineRecord
{
    MinuteLineKey key;
    int row = 0;
    db::Value field;
    QString freeField;
    LineFieldValues values;
    bool fromDatabase = false;
};

// The line under the minute grid's cursor; nothing (told) on line 0 or off the lines.
std::optional<LineRecord> currentLine(Poste &window)
{
    EstimateContext &estimate = window.estimate();
    sheet::SheetView &grid = window.minuteView().grid();
    // A cell still being edited is closed first, before the active row and the line's record are
    // read.
    if (grid.isEditing())
        grid.endEdit();
    LineRecord record;
    record.row = grid.activeRow();
    record.key = lineKeyOfRow(estimate.workbook(kMinuteWorkbook), record.row);
    if (OnLineZero(record.key))
        return std::nullopt;
    std::optional<LineRecord> found;
    estimate.WPRObject().readRows(
        QStringLiteral("SELECT DataTextString, FreeField, Description, Unit, Quantity, Reference, Supplier, Familly, "
                       "UserDefinedField, FreeUSERTextField, DatabaseSource FROM Minute "
                       "WHERE TaskIndex = ? AND LineNumber = ?"),
        {record.key.task, record.key.line}, [&](const db::RowValues &row) {
            record.field = row.value(0);
            // Padded to at least ten characters so that the marks can be addressed by position:
            // "AB" gains eight spaces, while longer text is kept whole.
            record.freeField = row.value(1).toString().leftJustified(10, QLatin1Char(' '));
            // The order must follow the members of LineFieldValues, as the list is filled by
            // position. The quantity becomes text with six decimals, 2.5 giving "2.500000".
            record.values = {row.value(2).toString(), row.value(3).toString(),
                             QString::number(row.value(4).toDouble(), 'f', 6), row.value(5).toString(),
                             row.value(6).toString(), row.value(7).toString(), row.value(8).toString(),
                             row.value(9).toString()};
            record.fromDatabase = !row.value(10).toString().trimmed().isEmpty();
            found = record;
        });
    // No row came back for this task and line number, so the user is told and the caller gets
    // nothing.
    if (!found)
        showMessage(msg(2550), MessageIcon::Exclamation);
    return found;
}

// The sheet handed back, stored in the line with the values it returns.
void storeAnswer(Poste &window, const LineRecord &line, CalculationSheetAnswer answer)
{
    // Works in three steps: the returned values are prepared, the record is written in one UPDATE,
    // then the grid row is redrawn and the task recalculated. A failure in packing the attachment
    // or an UPDATE that matches no row ends it before the grid is touched.
    EstimateContext &estimate = window.estimate();
    estimate.SetNeedToSave();
    SheetReturns returns;
    if (answer.prices) {
        returns.price = answer.price;
        // The sheet gives the discount as a fraction and the line holds a percentage: 0.15 becomes
        // 15. This comes before the clamping, which therefore sees the percentage.
        returns.discount = answer.discount * 100;
        returns.time = answer.time;
    }
    if (answer.quantity)
        returns.quantity = answer.amount;
    // The result is kept for later: the user is warned about clamped values only once the line has
    // been stored and recalculated.
    const bool clamped = clampSheetReturns(returns);
    const bool feeds = answer.prices || answer.quantity;
    QString error;
    std::optional<StoredAttachments> stored =
        StoreLineAttachment(line.field, line.freeField, AttachmentKind::Sheet, answer.sheet, feeds, &error);
    if (!stored) {
        showMessage(error, MessageIcon::Critical);
        return;
    }
    QString freeField = stored->freeField;
    // The mark records what the sheet feeds: 1 for prices and quantity, 2 for the quantity alone,
    // a space for prices alone. When it feeds nothing, the mark stays as StoreLineAttachment
    // returned it.
    if (answer.prices && answer.quantity)
        freeField[kSheetReturnMark] = QLatin1Char('1');
    else if (answer.quantity)
        freeField[kSheetReturnMark] = QLatin1Char('2');
    else if (answer.prices)
        freeField[kSheetReturnMark] = QLatin1Char(' ');
    // The statement grows with what the sheet returns, and each added column appends its
    // parameters in the same order. The task and line number must come last, for the WHERE clause.
    // Values the sheet does not return are left out, so the line keeps its own.
    QString sql = QStringLiteral("UPDATE Minute SET DataTextString = ?, FreeField = ?");
    db::Params params{stored->field, freeField};
    if (answer.prices) {
        sql += QStringLiteral(", PricePerUnit = ?, PriceOff = ?, TimePerUnit = ?");
        // These optionals are filled under the same answer.prices test above, so they hold values
        // here; the quantity below follows its own test in the same way.
        params << *returns.price << *returns.discount << *returns.time;
    }
    if (answer.quantity) {
        sql += QStringLiteral(", Quantity = ?");
        params << *returns.quantity;
    }
    params << line.key.task << line.key.line;
    // Zero rows changed means the line is no longer there under that task and number.
    if (estimate.WPRObject().execute(sql + QStringLiteral(" WHERE TaskIndex = ? AND LineNumber = ?"), params) == 0) {
        showMessage(msg(2550), MessageIcon::Exclamation);
        return;
    }
    // The line shows its marker, and its description a red bottom line.
    ShowMinuteLineInRow(estimate, line.row);
    // A column number of zero or less means the field is not displayed, so the free field and the
    // description are touched in the grid only when they have a column.
    const MinuteGridState &grid = minuteGridState(estimate);
    sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const int freeFieldColumn = GetTheColFromField(grid, MinuteField::FreeField);
    if (freeFieldColumn > 0)
        book.setText(kMinuteSheet, line.row, freeFieldColumn, freeField);
    const int description = GetTheColFromField(grid, MinuteField::Description);
    if (description > 0)
        book.changeFormat(kMinuteSheet, {line.row, description, line.row, description}, [](sheet::CellFormat &f) {
            f.bottom.style = 5;
            f.bottom.color = qRgb(255, 0, 0);
        });
    // A sheet that returns neither prices nor quantity changes no figure of the line, so the
    // recalculation is skipped.
    if (feeds) {
        MinuteRecalcTask(estimate, true, false);
        if (clamped)
            showMessage(msg(1383), MessageIcon::Critical);
    }
}

void openSheet(Poste &window, bool create)
{
    // The line is read once and passed on to storeAnswer, which packs the new sheet into the
    // attachment field as it stood before the window opened.
    const std::optional<LineRecord> line = currentLine(window);
    if (!line) {
        window.GiveFocusTOActiveControl();
        return;
    }
    EstimateContext &estimate = window.estimate();
    QString error;
    const std::optional<QByteArray> sheet =
        ExtractLineAttachment(line->field, line->freeField, AttachmentKind::Sheet, &error);
    // Nothing returned has two meanings: with an error text the attachment could not be read,
    // without one the line has no sheet.
    if (!sheet && !error.isEmpty())
        showMessage(error + QStringLiteral("\n\n") + msg(3310), MessageIcon::Exclamation);
    // Without the right to create, the command ends here, with a beep if no message has already
    // been shown.
    if (!sheet && !create) {
        if (error.isEmpty())
            QApplication::beep();
        window.GiveFocusTOActiveControl();
        return;
    }
    CalculationSheetRequest request;
    request.caption = msg(7224) + QString::number(line->key.line);
    if (!line->values.description.trimmed().isEmpty())
        request.caption += QStringLiteral(" [") + line->values.description.trimmed() + QLatin1Char(']');
    // The empty array is reached only when create is true, as the other case has returned above.
    request.sheet = sheet.value_or(QByteArray());
    request.fromDatabaseLine = line->fromDatabase;
    const QString password = Settings.customisationPassword.trimmed();
    // The check is handed over as a function holding its own copy of the password. With no
    // customisation password set, the function stays empty.
    if (!password.isEmpty())
        request.checkPassword = [password](const QString &answer) { return secretMatches(password, answer); };
    request.line = line->values;
    request.estimatePath = GetWindowFileName(CurrentWindowIndex);
    request.task = line->key.task;
    request.lineNumber = line->key.line;
    request.variables = namedEnvironmentVariables(estimate);
    std::optional<CalculationSheetAnswer> answer;
    {
        // The inner block ends the guard before storeAnswer runs, since that may show messages of
        // its own.
        const WindowsDisabledGuard disabled;
        answer = ShowCalculationSheet(request, &window);
    }
    // No answer means there is nothing to store, and the line stays as it was.
    if (answer)
        storeAnswer(window, *line, std::move(*answer));
    window.GiveFocusTOActiveControl();
}

// Takes the sheet out of the attachment field and clears its mark. The line's price, discount,
// time and quantity are not in the UPDATE, so they keep the last values the sheet gave and no
// recalculation follows.
void killSheet(Poste &window)
{
    const std::optional<LineRecord> line = currentLine(window);
    if (!line) {
        window.GiveFocusTOActiveControl();
        return;
    }
    // The mark in the free field decides here, before the user is asked anything; the attachment
    // itself is not unpacked.
    if (!markHoldsSheet(line->freeField)) {
        QApplication::beep();
        return;
    }
    if (showMessage(msg(7222), MessageIcon::Question, msg(7223), MessageButtons::YesNo, 2) != MessageAnswer::Yes) {
        window.GiveFocusTOActiveControl();
        return;
    }
    EstimateContext &estimate = window.estimate();
    QString error;
    const std::optional<StoredAttachments> stored =
        RemoveLineAttachment(line->field, line->freeField, AttachmentKind::Sheet, &error);
    // A refusal without an error text ends the command silently, with the record unchanged.
    if (!stored) {
        if (!error.isEmpty())
            showMessage(error, MessageIcon::Critical);
        return;
    }
    QString freeField = stored->freeField;
    // The return mark goes with the sheet, otherwise the line would still claim to be fed by one.
    freeField[kSheetReturnMark] = QLatin1Char(' ');
    estimate.WPRObject().execute(
        QStringLiteral("UPDATE Minute SET DataTextString = ?, FreeField = ? WHERE TaskIndex = ? AND LineNumber = ?"),
        {stored->field, freeField, line->key.task, line->key.line});
    estimate.SetNeedToSave();
    ShowMinuteLineInRow(estimate, line->row);
    const int freeFieldColumn = GetTheColFromField(minuteGridState(estimate), MinuteField::FreeField);
    if (freeFieldColumn > 0)
        estimate.workbook(kMinuteWorkbook).setText(kMinuteSheet, line->row, freeFieldColumn, freeField);
    window.GiveFocusTOActiveControl();
}

// Runs a command on the active estimate window when that is a Poste; for another kind of window,
// or none, the cast gives null and nothing happens.
void onWindow(void (*command)(Poste &))
{
    if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
        command(*window);
}

} // namespace

void registerLineSheetCommands()
{
    CommandRegistry &registry = commandRegistry();
    // Create and edit share openSheet and differ only in the flag, so creating on a line that
    // already has a sheet opens the existing one.
    registry.add(QStringLiteral("ID_CreateArray"), "M", [] { onWindow([](Poste &w) { openSheet(w, true); }); });
    registry.add(QStringLiteral("ID_EditArray"), "M", [] { onWindow([](Poste &w) { openSheet(w, false); }); });
    registry.add(QStringLiteral("ID_EditArrayCalc"), "M", [] { onWindow([](Poste &w) { openSheet(w, false); }); });
    registry.add(QStringLiteral("ID_KillArray"), "M", [] { onWindow(&killSheet); });
}

} // namespace kz
