/*
 * Lays out what follows the bill's total row: optional VAT rows, then free rows the user may fill
 * in. Both entry points decode the same ten-character setting. CheckTVAAndEuro stores how many
 * rows are needed and tells whether that number changed, while ImplanteTVAAndEuro writes captions,
 * formulas and unlocked cells around the total row, relying on the stored count for the range it
 * unlocks first.
 */
#include "vat_rows.h"
#include "quotation_settings.h"

#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/estimate_context.h"
#include "common/message_table.h"
#include "platform/sheet/workbook.h"

namespace kz {

namespace {

constexpr int kOptionLength = 10;
constexpr int kVatRowCount = 2;

struct VatOption
{
    bool valid = false;
    bool vatShown = false;
    int freeRows = 0;
};

// Character 0 switches the VAT rows, character 2 the free rows, and characters 8 and 9 give the
// free-row count. "1010000003" means VAT and 3 free rows; with character 2 at 0 the count is
// ignored. Any other length leaves the option invalid.
VatOption readOption(const QString &text)
{
    VatOption option;
    if (text.size() != kOptionLength)
        return option;
    option.valid = true;
    option.vatShown = text.at(0) != QLatin1Char('0');
    if (text.at(2) != QLatin1Char('0')) {
        bool ok = false;
        const int count = text.mid(8, 2).toInt(&ok);
        option.freeRows = ok && count >= 1 && count <= 99 ? count : 0;
    }
    return option;
}

// Only the closing parenthesis is added, so the message text has to bring the opening one.
QString captionWithMoney(const EstimateContext &estimate, int message)
{
    return msg(message) + estimate.window().MasterMoney.trimmed().toUpper() + QLatin1Char(')');
}

void boxRows(sheet::Workbook &book, int firstRow, int lastRow)
{
    book.changeFormat(kBillSheet, {firstRow, 1, lastRow, 9}, [](sheet::CellFormat &f) {
        f.left.style = f.right.style = f.top.style = f.bottom.style = 1;
    });
}

// Turns row t into the total before VAT, t + 1 into the VAT and t + 2 into their sum. With 1000 in
// F20 and a rate of 20, F21 gives 200 and F22 gives 1200. The total row is copied first because
// the later steps overwrite parts of the copies.
void writeVatRows(EstimateContext &estimate, sheet::Workbook &book, int t)
{
    for (int row : {t + 1, t + 2})
        book.copyRange(book, kBillSheet, {t, 1, t, 9}, kBillSheet, row, 1);
    boxRows(book, t, t + 2);
    book.setText(kBillSheet, t, BillColumn::Text, captionWithMoney(estimate, 4801));
    // A formula rather than plain text, so the caption shows whatever rate K2 holds.
    book.setFormula(kBillSheet, t + 1, BillColumn::Text, QStringLiteral("\"%1\"&K2&\" %)\"").arg(msg(6218)));
    book.setFormula(kBillSheet, t + 1, 6, QStringLiteral("Round(F%1*K2/100,2)").arg(t));
    book.setFormula(kBillSheet, t + 1, 9, QStringLiteral("Round(I%1*K2/100,2)").arg(t));
    book.setText(kBillSheet, t + 2, BillColumn::Text, captionWithMoney(estimate, 4805));
    book.setFormula(kBillSheet, t + 2, 6, QStringLiteral("F%1+F%2").arg(t).arg(t + 1));
    book.setFormula(kBillSheet, t + 2, 9, QStringLiteral("I%1+I%2").arg(t).arg(t + 1));
    // The copies of the total row carry its references; the VAT rows are not tasks.
    for (int row : {t + 1, t + 2})
        book.clearRange(kBillSheet, {row, BillColumn::Code, row, BillColumn::OwnRow}, sheet::ClearKind::Contents);
    // The formulas above name K2 literally, so this column constant must stay in step with them.
    book.setNumber(kBillSheet, 2, kBillVatRateColumn, quotationSettings(estimate).TVADouble);
}

} // namespace

void CheckTVAAndEuro(EstimateContext &estimate, bool &ShouldReindex)
{
    QuotationSettings &qs = quotationSettings(estimate);
    const VatOption option = readOption(qs.TVAEuroString);
    // "1010000003" needs 2 + 3 = 5 rows. The new count is stored at once, so a second call with
    // the same setting no longer asks for a reindex.
    const int count = option.valid ? (option.vatShown ? kVatRowCount : 0) + option.freeRows : 0;
    ShouldReindex = count != qs.FreeBottomLines;
    qs.FreeBottomLines = count;
}

void ImplanteTVAAndEuro(EstimateContext &estimate, bool JustForData)
{
    EstimateWindowState &w = estimate.window();
    QuotationSettings &qs = quotationSettings(estimate);
    if (qs.TVAEuroString.isEmpty())
        qs.TVAEuroString = QStringLiteral("0000000000");
    const VatOption option = readOption(qs.TVAEuroString);
    if (!option.valid) {
        qs.MaxiTotalLine = 0;
        qs.FreeBottomLines = 0;
        return;
    }
    qs.MaxiTotalLine = option.vatShown ? kVatRowCount : 0;
    if (JustForData)
        return;
    const FlagGuard recall(w.RunningRecall);
    sheet::Workbook &book = estimate.quotation();
    // A total row above the first task row leaves the sheet untouched, though MaxiTotalLine is
    // already set.
    const int t = int(book.number(kBillSheet, 1, kBillTotalRowCell));
    if (t >= kFirstTaskRow) {
        if ((option.vatShown || option.freeRows > 0) && qs.FreeBottomLines > 0)
            book.changeFormat(kBillSheet, {t + 1, 1, t + qs.FreeBottomLines, 9},
                              [](sheet::CellFormat &f) { f.locked = false; });
        if (option.vatShown) {
            writeVatRows(estimate, book, t);
        } else {
            boxRows(book, t, t);
            book.setText(kBillSheet, t, BillColumn::Text, captionWithMoney(estimate, 4796));
        }
        // With the total on row 20, free rows start at 23 below the VAT rows, or at 21 without
        // them.
        const int firstFree = t + qs.MaxiTotalLine + 1;
        if (option.freeRows > 0)
            book.changeFormat(kBillSheet, {firstFree, 1, firstFree + option.freeRows - 1, 9},
                              [](sheet::CellFormat &f) { f.locked = false; });
    }
}

} // namespace kz
