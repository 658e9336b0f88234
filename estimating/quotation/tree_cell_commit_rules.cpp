// The rules both sheets' commits share: typed numbers, the label and unit of
// a task, its quantities as the sheet shows them, and forcing its prices.

#include "tree_cell_commit.h"
#include "rollup_memory.h"
#include "quotation_settings.h"
#include "tree_cell_commit_p.h"

#include "price_rounding.h"
#include "task_prices.h"
#include "estimating/estimate/quotation_layout.h"
#include "task_record.h"
#include "estimating/tasktree/task_labels.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/typed_formula.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/database.h"
#include "platform/sheet/typed_entry.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <QLocale>
#include <cmath>

namespace kz {

namespace {

constexpr int kMaxUnitLength = 10;
// The pause after a committed price before the totals roll up: typing on
// does not wait for each roll-up.
constexpr int kDeferredRollUpDelay = 250; // ms
// Bounds only the part taken from WPRThirdLines; the label and the " - " between them come on top,
// so the whole Description can be longer than 210 characters.
constexpr int kMaxDescriptionInMinute = 210;
constexpr QRgb kRed = 0xffff0000, kBlack = 0xff000000, kWhite = 0xffffffff;
// A coefficient outside what the prices can honour, and the title of a refusal.
constexpr int kMsgCoefficientBounds = 9996, kMsgTypingRefused = 1093;

// The forced field of each forcible column.
const char16_t *forcedField(int column)
{
    // Any column other than the two prices falls through to the coefficient's field, so callers
    // must pass only columns 5, 6 or 7.
    switch (column) {
    case TreeColumn::UnitPrice:
        return u"WPRForcedPricePerUnit";
    case TreeColumn::TotalPrice:
        return u"WPRForcedTotalPrice";
    default:
        return u"WPRForcedCoeff";
    }
}

void setArial8(sheet::CellFormat &f, bool bold, QRgb colour)
{
    f.fontName = QStringLiteral("Arial");
    // Font sizes here are in twentieths of a point: 160 is 8 pt, as pSize * 20 is in restyle.
    f.fontSize = 160;
    f.bold = bold;
    f.fontColor = colour;
}

// The look of a price or coefficient cell of the tree, copied onto the bill
// cell of the task's price row in the task font.
void restyle(EstimateContext &estimate, int treeRow, int column, bool bold, QRgb colour, quint8 pattern, QRgb fill)
{
    sheet::Workbook &book = estimate.quotation();
    const auto look = [&](sheet::CellFormat &f) {
        setArial8(f, bold, colour);
        f.pattern = pattern;
        f.patternForeground = fill;
    };
    book.changeFormat(kTreeSheet, {treeRow, column, treeRow, column}, look);
    // The tree row itself stores which bill row shows the task's price; zero or less means there
    // is no bill cell to style. The column number is the same on both sheets.
    const int billRow = int(book.number(kTreeSheet, treeRow, TreeColumn::PriceBillRow));
    if (billRow <= 0)
        return;
    const TextStyle &task = quotationSettings(estimate).NT;
    book.changeFormat(kBillSheet, {billRow, column, billRow, column}, [&](sheet::CellFormat &f) {
        // The tree's look goes on first, then the task font replaces its Arial 8. In the other
        // order the bill cell would lose the user's font. Bold stays on when either the forcing or
        // the task style asks for it.
        look(f);
        f.fontName = task.pName;
        f.fontSize = task.pSize * 20;
        f.bold = bold || task.pBold;
    });
}

void setForcedFlag(EstimateContext &estimate, db::Recordset &task, int treeRow, bool forced)
{
    // Only sets the field: the caller must have called edit() on the record and must call update()
    // afterwards. The sheet's flag cell changes at once, with -1 for true.
    task.setValue(u"WPRForcedMode", forced);
    estimate.quotation().setNumber(kTreeSheet, treeRow, TreeColumn::Forced, forced ? -1 : 0);
}

} // namespace

std::optional<double> typedNumber(const QString &text)
{
    if (const std::optional<double> typed = sheet::plainTypedNumber(text.trimmed()))
        return typed;
    // Fallback when the sheet's own reading refuses the text. Ordinary, no-break and narrow
    // no-break spaces go, and every comma becomes a dot, so "1 234,5" would give 1234.5, while
    // "1.234,5" would become "1.234.5" and give nothing.
    QString plain = text.trimmed();
    plain.remove(QLatin1Char(' '));
    plain.remove(QChar(0x00A0));
    plain.remove(QChar(0x202F));
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    // The conversion accepts words such as "inf" and "nan", which must not reach a price or a
    // quantity.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void refuseTypedNumber(QString &text)
{
    // The message quotes the typed text, so it is built before the text is emptied.
    showMessage(text + QLatin1Char(' ') + msg(4866), MessageIcon::Critical);
    text.clear();
}

QString valueOfTypedFormula(EstimateContext &estimate, int sheetNumber, int row, int column, const QString &text)
{
    // The first character, the formula's leading sign, is dropped before evaluation. Without a
    // value the typed text comes back unchanged, so the caller can still refuse it.
    const std::optional<double> value = valueOfFormulaInCell(estimate.quotation(), sheetNumber, row, column, text.mid(1));
    return value ? NumberTextNoTrailingZeros(*value) : text;
}

QString sixDecimals(double value)
{
    return DotToDecimalSeparator(QString::number(value, 'f', 6));
}

QString formattedQuantity(EstimateContext &estimate, double value)
{
    const int setting = quotationSettings(estimate).RoundedQtyInBordereau;
    if (setting != 3)
        return DotToDecimalSeparator(QString::number(value, 'f', GetNbDecRoundedQtyInBordereau(setting)));
    // Setting 3 shows up to six decimals without trailing zeros: 2.5 goes from "2.500000" to
    // "2.5", and 100 from "100.000000" to "100." and then "100". The dot stops the loop before the
    // zeros of the whole part, so the user's decimal mark is put in last.
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return DotToDecimalSeparator(text);
}

bool moveToTaskOfTreeRow(EstimateContext &estimate, int treeRow)
{
    const int position = positionOfTreeSheetRow(treeRow);
    if (position < 0)
        return false;
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    // A recordset already on the task is left alone, which spares the seek and keeps its current
    // index.
    if (!tasks.eof() && !tasks.bof() && tasks.value(u"WPRPosOnScreen").toInt() == position)
        return true;
    tasks.setIndex(QStringLiteral("ScreenIndex"));
    // The seek stops at the first key not below the position, which may belong to a later task
    // when none sits there, hence the second comparison. After a false return the recordset may
    // have moved.
    return tasks.seek(db::SeekComparison::GreaterOrEqual, {position, QString()})
        && tasks.value(u"WPRPosOnScreen").toInt() == position;
}

void commitLabel(EstimateContext &estimate, QString &text)
{
    text = text.trimmed();
    if (text.size() > kMaxTaskLabelLength) {
        showMessage(msg(1360), MessageIcon::Critical);
        // An overlong label is shortened, not refused: the cut text is what gets stored and what
        // the grid receives back.
        text = text.left(kMaxTaskLabelLength);
    }
    db::Recordset &task = estimate.WPRCloneRecordset();
    const QString code = task.value(u"WPRIndex").toString();
    tree::TreeModel &catalog = estimate.Catalog();
    if (const tree::Node node = catalog.find(nodeKeyOfPosition(task.value(u"WPRPosOnScreen").toInt())))
        catalog.setText(node, text);
    const QString third = trimmedText(task.value(u"WPRThirdLines")).left(kMaxDescriptionInMinute);
    task.edit();
    task.setValue(u"WPRLabel", text);
    task.update();
    estimate.WPRObject().execute(
        QStringLiteral("UPDATE Minute SET Description = ? WHERE TaskIndex = ? AND LineNumber = 0"),
        {text + QStringLiteral(" - ") + third, code});
}

void commitUnit(EstimateContext &estimate, QString &text)
{
    text = text.trimmed();
    if (text.size() > kMaxUnitLength) {
        showMessage(msg(1361), MessageIcon::Critical);
        text = text.left(kMaxUnitLength);
    }
    db::Recordset &task = estimate.WPRCloneRecordset();
    task.edit();
    task.setValue(u"WPRUnit", text);
    task.update();
}

// Works on the recordset's current record, so it must already be on the task of `treeRow` (see
// moveToTaskOfTreeRow).
bool forceOrUnforce(EstimateContext &estimate, int column, QString &text, int treeRow)
{
    db::Recordset &task = estimate.WPRCloneRecordset();
    sheet::Workbook &book = estimate.quotation();
    const QuotationSettings &qs = quotationSettings(estimate);
    // Checked before edit(), so a refusal leaves no edit open and no cell restyled.
    if (column == TreeColumn::Coefficient && !text.trimmed().isEmpty() && !typedCoefficientAccepted(text))
        return false;
    task.edit();
    if (!text.trimmed().isEmpty()) {
        restyle(estimate, treeRow, column, true, kRed, 1, rgbOfStoredColour(qs.ForcedCellsColor));
        setForcedFlag(estimate, task, treeRow, true);
        // A price that cannot be read would be stored as a forced 0, so callers need to check it
        // with typedNumber first; a coefficient has already passed its check above.
        const double typed = typedNumber(text).value_or(0);
        // The record keeps the margin rate the typed coefficient gives.
        task.setValue(QString::fromUtf16(forcedField(column)),
                      column == TreeColumn::Coefficient ? marginOfCoefficient(typed) : typed);
    } else if (column != TreeColumn::Coefficient) {
        // A price whose PVFromMinute cell holds -1 stays red even when it is no longer forced.
        const QRgb colour = book.number(kTreeSheet, treeRow, TreeColumn::PVFromMinute) == -1 ? kRed : kBlack;
        restyle(estimate, treeRow, column, false, colour, 1, rgbOfStoredColour(qs.UnForcedCellsColor));
        text = sixDecimals(task.value(u"WPRPRDataFromMinute").toDouble());
        // Unit and total price are released together, whichever of the two cells was emptied. The
        // task still counts as forced while a forced coefficient remains.
        task.setValue(u"WPRForcedPricePerUnit", db::Value());
        task.setValue(u"WPRForcedTotalPrice", db::Value());
        if (task.value(u"WPRForcedCoeff").isNull())
            setForcedFlag(estimate, task, treeRow, false);
    } else {
        restyle(estimate, treeRow, column, false, kBlack, 0, kWhite);
        // WPRCoeff holds a margin rate, while the cell shows the factor from cost to selling
        // price, so it is converted back for display.
        text = sixDecimals(coefficientOfMargin(task.value(u"WPRCoeff").toDouble()));
        task.setValue(u"WPRForcedCoeff", db::Value());
        // Only the price the task is calculated by decides whether it remains forced: with
        // WPRByTotal set and a forced total of 500, the flag stays up after the coefficient is
        // released.
        const bool byTotal = task.value(u"WPRByTotal").toBool();
        if (task.value(byTotal ? u"WPRForcedTotalPrice" : u"WPRForcedPricePerUnit").isNull())
            setForcedFlag(estimate, task, treeRow, false);
    }
    task.update();
    ReadInformation(estimate, false);
    return true;
}

bool typedCoefficientAccepted(QString &text)
{
    // Both bounds are themselves accepted. Unreadable text gets the same message as a value out of
    // range, and the text is left as typed.
    const std::optional<double> typed = typedNumber(text);
    if (typed && *typed >= kLowestTypedCoefficient && *typed <= kHighestTypedCoefficient)
        return true;
    showMessage(msg(kMsgCoefficientBounds), MessageIcon::Exclamation, msg(kMsgTypingRefused));
    return false;
}

void afterForcing(EstimateContext &estimate)
{
    // Out-of-date selling prices stay marked until the roll-up has run; the
    // totals roll up in any case.
    if (estimate.window().GlobalPVIsWrong == -1)
        SetGlobalPVIsWrong(estimate, true);
    startDeferredRollUp(estimate);
}

void startDeferredRollUp(EstimateContext &estimate)
{
    QuotationEditState &edit = quotationEditState(estimate);
    // A commit made while a roll-up is due does not restart the pause: prices committed at 0 and
    // 200 ms share one roll-up at about 250 ms. runDeferredRollUp lowers the flag as it starts, so
    // a later commit schedules a new one.
    if (edit.deferredRollUpDue)
        return;
    edit.deferredRollUpDue = true;
    // Made and connected once, then reused; connecting at each start would run the roll-up several
    // times per timeout.
    if (!edit.deferredRollUpTimer) {
        edit.deferredRollUpTimer = std::make_unique<QTimer>();
        edit.deferredRollUpTimer->setSingleShot(true);
        edit.deferredRollUpTimer->setInterval(kDeferredRollUpDelay);
        // The timer lives in the estimate's own state: it never outlives it.
        QObject::connect(edit.deferredRollUpTimer.get(), &QTimer::timeout, [&estimate] {
            // Qt does not support exceptions leaving a slot, so a database error that gets past
            // runDeferredRollUp's own handler is reported here.
            try {
                runDeferredRollUp(estimate);
            } catch (const db::Error &error) {
                ReportOperationFailure(error.number(), error.description());
            }
        });
    }
    edit.deferredRollUpTimer->start();
}

void stopDeferredRollUp(EstimateContext &estimate)
{
    QuotationEditState &edit = quotationEditState(estimate);
    if (edit.deferredRollUpTimer)
        edit.deferredRollUpTimer->stop();
    // The flag must fall with the timer: left up, it would make startDeferredRollUp return early
    // and no later price would roll up.
    edit.deferredRollUpDue = false;
    stopIdleFlush(estimate);
}

void finishDeferredRollUp(EstimateContext &estimate)
{
    QuotationEditState &edit = quotationEditState(estimate);
    if (edit.deferredRollUpDue) {
        // Stopped first, so that the timer does not fire a second roll-up after the one run here.
        if (edit.deferredRollUpTimer)
            edit.deferredRollUpTimer->stop();
        runDeferredRollUp(estimate);
    }
    // Outside the test on purpose: a roll-up whose timer has already fired may still have records
    // waiting for the idle moment.
    flushRollupMemoryNow(estimate);
}

} // namespace kz
