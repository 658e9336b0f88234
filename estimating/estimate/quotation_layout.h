#pragma once
// The layout of the quotation workbook every subsystem relies on: sheet 1
// "Arborescence" (the tree sheet, one row per task, position p on row p + 3)
// and sheet 2 "Edition" (the bill, whose cells refer to the tree sheet through
// formulas). The columns are named here once; formulas are written in the
// engine's own syntax without "=".

#include <cstring>
#include <QString>
#include <QtGlobal>

namespace kz {

inline constexpr int kTreeSheet = 1;
inline constexpr int kBillSheet = 2;
inline const QString kTreeSheetName = QStringLiteral("Arborescence");
inline const QString kBillSheetName = QStringLiteral("Edition");
inline constexpr int kFirstTaskRow = 3;

// Columns of the tree sheet.
namespace TreeColumn {
enum : int {
    Label = 1,             // trimmed WPRLabel
    Description = 2,       // Edition!B{b}: the first memo row's text
    Unit = 3,
    Quantity = 4,
    UnitPrice = 5,
    TotalPrice = 6,
    Coefficient = 7,
    UnitSelling = 8,       // IF($M$1=0,AM{r},NA())
    TotalSelling = 9,      // IF($M$1=0,AN{r},NA())
    Code = 10,
    Position = 11,
    PriceBillRow = 12,     // Edition!M{b} of the row carrying the task's price
    FirstBillRow = 13,     // Edition!M{b} of the task's first bill row
    ByTotal = 14,
    Forced = 15,
    Option = 16,
    PVFromMinute = 17,     // also how the price cell was last coloured
    LevelTotalBase = 18,   // 18 + n: the task's total at level n
    ChildSum = 27,         // AA: a parent's sum of its children's totals
    ShownTotalBase = 27,   // 27 + n: the task's shown total at level n
    ShownChildSum = 36,    // AJ
    SellingUnit = 37,
    SellingTotal = 38,
    ForcedSellingUnit = 39,
    ForcedSellingTotal = 40,
    Owner = 41,
    FirstAlternateQty = 42,
    LinkGroup = 47,
};
}

// Columns of the bill sheet read by other code.
namespace BillColumn {
enum : int {
    Label = 1,
    Text = 2,
    Code = 10,             // task code, "NODE" on a heading row, "LAST ROW"
    Position = 11,
    TreeRow = 12,
    OwnRow = 13,           // Row()
    FirstStyleCell = 21,   // rows 1 and 2 of columns 21 to 26 are the style cells
    LastHiddenColumn = 26,
    FirstSpecialColumn = 27,
    LastSpecialColumn = 256,
};
}

// Row 1 cells of the bill.
inline constexpr int kBillLastRowCell = 11;     // K1: the bill's last row
inline constexpr int kBillTotalRowCell = 13;    // M1: the grand total row
inline constexpr int kBillVatRateColumn = 11;   // K2: the VAT rate
inline constexpr int kBillGridLinesCell = 23;   // W1: the bill shows grid lines (not 0)
inline constexpr int kTreeGridLinesCell = 24;   // X1: the tree sheet does
inline constexpr int kTreeStaleFlagCell = 13;   // tree M1: GlobalPVIsWrong
// Sample cells of the bill's text styles ST, MT, NT (row 1).
inline constexpr int kStyleSampleColumns[3] = {17, 18, 19};

inline const QString kNodeMark = QStringLiteral("NODE");
inline const QString kLastRowMark = QStringLiteral("LAST ROW");

// Palette entries of the window's three colours.
inline constexpr int kPaletteHeader = 56, kPaletteForced = 55, kPaletteUnforced = 54;

// A stored colour (0x00BBGGRR) as the workbook takes it.
inline quint32 rgbOfStoredColour(quint32 stored)
{
    return 0xff000000u | ((stored & 0xffu) << 16) | (stored & 0xff00u) | ((stored >> 16) & 0xffu);
}

// "{r}" replaced by the row: the formula templates of the layout.
// Built in one buffer: the window's rebuild writes some 150,000 of them.
inline QString rowFormula(const char *pattern, int row)
{
    char digits[16];
    int count = 0;
    for (unsigned value = row < 0 ? 0u - unsigned(row) : unsigned(row); count == 0 || value != 0; value /= 10)
        digits[count++] = char('0' + value % 10);
    if (row < 0)
        digits[count++] = '-';
    const qsizetype length = qsizetype(std::strlen(pattern));
    QString text(length + 4 * (count + 1), Qt::Uninitialized);
    QChar *out = text.data();
    qsizetype size = 0;
    for (qsizetype k = 0; k < length; ++k) {
        if (pattern[k] == '{' && k + 2 < length && pattern[k + 1] == 'r' && pattern[k + 2] == '}') {
            if (size + count > text.size() - length + k) {
                text.resize(size);
                return text + QString::fromLatin1(pattern + k).replace(QStringLiteral("{r}"), QString::number(row));
            }
            for (int d = count - 1; d >= 0; --d)
                out[size++] = QLatin1Char(digits[d]);
            k += 2;
        } else {
            out[size++] = QLatin1Char(pattern[k]);
        }
    }
    text.resize(size);
    return text;
}

} // namespace kz
