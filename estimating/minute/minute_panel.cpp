/*
 * Fills the text record that the window's labels display and keeps it per window, so whatever is
 * not rewritten stays from the previous call. The task part comes from the task's database record
 * when a minute is opened; the totals come from the running minute state, and the line part from
 * the cells of the minute sheet. While the totals are in error, showing them also writes into the
 * sheet itself: the block's total row receives error values. Fields are found through their
 * current column, because the grid's layout can vary.
 */
#include "minute_panel.h"

#include "minute_grid.h"
#include "minute_state.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "platform/sheet/number_format.h"
#include "platform/sheet/workbook.h"

namespace kz {

namespace {

const QString kOwnerSeparator = QStringLiteral("[\\");
// The fields whose cells in the total row are replaced by "#N/A" while the minute is in error.
constexpr int kSummedTotals[] = {MinuteField::TotalSupply, MinuteField::TotalTime, MinuteField::TotalAmountForTime,
                                 MinuteField::TotalCost, MinuteField::LineSellingPrice};

QString twoDecimals(double value)
{
    return sheet::formatValue(sheet::Value(value), QStringLiteral("0.00"), sheet::localSeparators());
}

// The owner label: the part before "[\", red when it is the window's sharing user.
void ownerText(EstimateContext &estimate, const QString &owner, MinutePanelTexts &texts)
{
    const QString trimmed = owner.trimmed();
    // Reset first, because the record outlives the call and the early return below would otherwise
    // leave the previous task's red mark.
    texts.ownerInRed = false;
    if (trimmed.isEmpty() || trimmed == kOwnerSeparator) {
        texts.owner = msg(6341);
        return;
    }
    const int separator = owner.indexOf(kOwnerSeparator);
    texts.owner = separator < 0 ? owner : owner.left(separator);
    // Case and outer blanks do not count in the comparison, and an empty sharing name never turns
    // the label red.
    const QString sharing = estimate.document().TheGlobalSharingUSER.trimmed().toUpper();
    texts.ownerInRed = !sharing.isEmpty() && texts.owner.trimmed().toUpper() == sharing;
}

// In error state, "#N/A" in the summed columns of the block's total row at
// or below `row` (the first row without a line index, right after a line).
void markTotalRowInError(EstimateContext &estimate, int row)
{
    const MinuteGridState &grid = minuteGridState(estimate);
    sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    if (row <= 1)
        return;
    const int last = book.maxRow(kMinuteSheet);
    // Column 1 is filled on lines and empty on a total row. With lines in rows 5 to 7 and `row` 6,
    // the walk stops at row 8, which is marked since row 7 is a line.
    int totalRow = row;
    while (totalRow <= last && !book.text(kMinuteSheet, totalRow, 1).isEmpty())
        ++totalRow;
    // Nothing is marked when the walk runs past the last row, or when the row above the one found
    // is no line either.
    if (totalRow > last || totalRow < 2 || book.text(kMinuteSheet, totalRow - 1, 1).isEmpty())
        return;
    auto markColumn = [&](int column) {
        // Columns 1 to 3 are not field columns, so a field whose column falls outside 4 to 254 is
        // passed over.
        if (column >= 4 && column <= 254)
            book.setValue(kMinuteSheet, totalRow, column, sheet::Value(sheet::ErrorCode::NA));
    };
    for (int field : kSummedTotals)
        markColumn(GetTheColFromField(grid, field));
    // Of the added fields, only those whose column formula starts with "@" are marked.
    if (grid.ThereAreAddedColsInODBC == -1) {
        const MinuteColumnLayout &layout = columnLayouts(estimate).MinuteColumns;
        for (int f = MinuteField::FirstAddedField; f <= MinuteField::LastAddedField; ++f) {
            if (layout[size_t(f)].ColumnFormula.startsWith(QLatin1Char('@')))
                markColumn(GetTheColFromField(grid, f));
        }
    }
}

} // namespace

MinutePanelTexts &minutePanelTexts(EstimateContext &estimate)
{
    return estimate.subsystemState<MinutePanelTexts>();
}

QString amountText(double value, const QString &unit)
{
    return sheet::formatValue(sheet::Value(value), QStringLiteral("#,##0.00"), sheet::localSeparators())
           + QLatin1Char(' ') + unit;
}

void EmulateMinuteForm_Activate(EstimateContext &estimate, const QString &code)
{
    MinutePanelTexts &texts = minutePanelTexts(estimate);
    // Takes the first task at or after `code`, so a code without a record of its own gives the
    // next one in order. When none follows, the texts stay as they were.
    db::Recordset task = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRQuantity, WPRUnit, WPRByTotal, TheTaskOwner FROM WordProc "
                       "WHERE WPRIndex >= ? ORDER BY WPRIndex LIMIT 1"),
        {code}, db::RecordsetType::Snapshot);
    if (task.eof())
        return;
    texts.quantity = twoDecimals(task.value(0).toDouble());
    texts.unit = task.value(1).toString().trimmed();
    texts.pricedBy = msg(task.value(2).toBool() ? 6316 : 6603);
    ownerText(estimate, task.value(3).toString(), texts);
    // Cut to ten characters before trimming, so the caption may end up shorter than ten.
    const QString caption = columnLayouts(estimate).MinuteColumns[MinuteField::UserDefinedField].ShownFieldName;
    texts.userFieldCaption = caption.left(10).trimmed();
}

void ShowMinuteTotals(EstimateContext &estimate, int row)
{
    MinutePanelTexts &texts = minutePanelTexts(estimate);
    const MinuteState &state = minuteState(estimate);
    const MinuteGridState &grid = minuteGridState(estimate);
    const QString money = estimate.window().MasterMoney;
    texts.totalsInError = state.MinuteInErrorCalc == -1;
    if (texts.totalsInError) {
        texts.totals.fill(msg(5658));
        // The mark goes into the sheet's cells, not only into the panel's texts.
        markTotalRowInError(estimate, row);
    } else {
        texts.totals = {amountText(state.PxTotalFo, money), amountText(state.NbHrsTotal, msg(3084)),
                        amountText(state.PxTotalMo, money), amountText(state.PRtotal, money)};
    }
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    // Gives an empty text for a field without a column or when there is no current row, so the
    // line texts are cleared rather than left over.
    auto cell = [&](int field) {
        const int column = GetTheColFromField(grid, field);
        return column > 0 && row > 0 ? book.text(kMinuteSheet, row, column) : QString();
    };
    texts.line[0] = cell(MinuteField::Reference);
    texts.line[1] = cell(MinuteField::Familly);
    texts.line[2] = cell(MinuteField::Supplier);
    texts.line[3] = cell(MinuteField::UserDefinedField);
    texts.line[4] = cell(MinuteField::Description);
    const QString hoursKind = cell(MinuteField::TimeKind);
    // A stored "0" is shown as blank.
    texts.line[5] = hoursKind == QLatin1String("0") ? QString() : hoursKind;
    texts.debugDisplay = grid.DebugDisplay == -1;
    texts.line[7] = texts.debugDisplay ? QStringLiteral("DEBUG MODE ACTIVATED")
                                       : (row > 0 ? book.text(kMinuteSheet, row, 3) : QString());
}

} // namespace kz
