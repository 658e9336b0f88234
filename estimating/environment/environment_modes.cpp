/*
 * Rewrites the coefficient columns of the hours and supply-kind sheets for the three selling-price
 * modes: one global coefficient in mode 0, a distribution by shares in mode 1, one typed
 * coefficient per row in mode 2. On a mode change CopyRateColumnsForPVMode first saves the mode
 * being left in hidden cells, then WritePVModeFormulas reads them back while writing the new mode.
 * In mode 1, WriteTypedCoefficientRow takes a single row out of the distribution and
 * ResetModeOneRow puts it back. Both sheets share this code through two column tables.
 */
#include "environment_modes.h"

#include "environment_layout.h"

#include "common/message_table.h"
#include "platform/sheet/formula.h"
#include "platform/sheet/workbook.h"

namespace kz {

namespace {

using sheet::Area;

constexpr int kFirstRow = 4, kLastRow = 103;
// Holds NOCOEFF until formulas are first written, then COEFF.
constexpr int kMarkerRow = 115, kMarkerColumn = 14;   // hours sheet N115
// Keeps the totals sheet's C7 while mode 2 puts its own formula there.
constexpr int kStoredC7Row = 115, kStoredC7Column = 12; // hours sheet L115

// The columns of one sheet's coefficients: the typed one, the effective
// one, the selling amount, the share, and the two stored ones.
struct ModeColumns
{
    int sheet, typed, effective, selling, share, storedA, storedB;
    int sellingTotalRow; // C110 of the hours sheet, C108 of the supply-kind sheet
    int costTotalRow;    // C108, C106
    int shareTotalColumn; // the multiplier's column (row 111)
};
// On the hours sheet the columns run from I (typed) to N (second stored); on the supply-kind sheet
// from G to L.
constexpr ModeColumns kHours{EnvSheet::Hours, 9, 10, 11, 12, 13, 14, 110, 108, 12};
constexpr ModeColumns kSupplies{EnvSheet::SupplyKinds, 7, 8, 9, 10, 11, 12, 108, 106, 10};

// Columns count from 1, hence the minus one at each step: 26 gives Z, 27 gives AA, and 30 gives D,
// then A in front, so AD.
QString letters(int column)
{
    QString text;
    for (int c = column; c > 0; c = (c - 1) / 26)
        text.prepend(QChar(u'A' + (c - 1) % 26));
    return text;
}

// Takes the column first, the reverse of the workbook's row, column order: cell(10, 5) is J5.
QString cell(int column, int row) { return letters(column) + QString::number(row); }

void fillArea(sheet::Workbook &book, int s, const Area &area, QRgb colour)
{
    book.changeFormat(s, area, [colour](sheet::CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = colour;
        f.patternBackground = colour;
    });
}

void setLocked(sheet::Workbook &book, int s, const Area &area, bool locked)
{
    book.changeFormat(s, area, [locked](sheet::CellFormat &f) { f.locked = locked; });
}

void setPlainFont(sheet::Workbook &book, int s, const Area &area, bool bold, QRgb colour)
{
    book.changeFormat(s, area, [bold, colour](sheet::CellFormat &f) {
        f.fontName = QStringLiteral("Arial");
        f.fontSize = 200;
        f.bold = bold;
        f.fontColor = colour;
    });
}

// An empty or text cell yields the fallback, so a mode whose values were never saved starts from a
// usable coefficient.
double storedNumber(const sheet::Workbook &book, int s, int row, int column, double otherwise)
{
    return book.cellType(s, row, column) == sheet::CellType::Number ? book.number(s, row, column) : otherwise;
}

// Writes one sheet's rows 4 to 103 for the given mode, then its column visibility, locks, colours
// and selling total. It reads the stored columns, so they must already hold the coefficients of
// the mode being left. The caller has stopped automatic recalculation and recalculates afterwards.
void writeSheetMode(sheet::Workbook &book, const ModeColumns &c, int mode, const QString &totals, bool fromGlobal)
{
    const int s = c.sheet;
    const QString global = totals + QStringLiteral("!$C$10");
    const double globalValue = book.number(EnvSheet::Totals, kGlobalCoefficientRow, kGlobalCoefficientColumn);
    for (int row = kFirstRow; row <= kLastRow; ++row) {
        const QString r = QString::number(row);
        switch (mode) {
        case 0:
            // The typed coefficient is restored even though mode 0 hides and ignores it, so that
            // it is saved again unchanged when the mode is left.
            book.setNumber(s, row, c.typed, storedNumber(book, s, row, c.storedA, 1));
            book.setFormula(s, row, c.effective, global);
            book.setFormula(s, row, c.selling, cell(3, row) + QLatin1Char('*') + cell(c.effective, row));
            break;
        case 1: {
            book.setNumber(s, row, c.typed, storedNumber(book, s, row, c.storedA, 1));
            // Whether the share cell is filled decides, not its value: a filled one puts the row
            // in the distribution, an empty one leaves it with a coefficient of its own.
            const bool shared = book.cellType(s, row, c.share) != sheet::CellType::Empty
                                || book.hasFormula(s, row, c.share);
            if (shared) {
                // Here the coefficient is a result of the selling amount. With a cost of 100, a
                // share of 20 and a multiplier of 1.5 in row 111, the selling amount is 20*1.5+100
                // = 130 and the coefficient 1.3. A zero cost shows the global coefficient instead
                // of dividing by zero.
                book.setFormula(s, row, c.effective,
                                QStringLiteral("IF(C%1<>0,%2/C%1,%3!C10)").arg(r, cell(c.selling, row), totals));
                book.setFormula(s, row, c.selling,
                                QStringLiteral("(%1*$%2$111)+C%3").arg(cell(c.share, row), letters(c.shareTotalColumn), r));
                fillArea(book, s, Area{row, c.effective, row, c.effective}, kDistributedColour);
            } else {
                book.setNumber(s, row, c.effective, storedNumber(book, s, row, c.storedB, globalValue));
                book.setFormula(s, row, c.storedB,
                                QStringLiteral("(%1*C%2)-C%2").arg(cell(c.effective, row), r));
                book.setFormula(s, row, c.selling, cell(c.effective, row) + QStringLiteral("*C") + r);
                fillArea(book, s, Area{row, c.effective, row, c.effective}, kEntryColour);
                setPlainFont(book, s, Area{row, c.effective, row, c.effective}, true, qRgb(255, 0, 0));
            }
            break;
        }
        default:
            // With the NOCOEFF marker each row starts from the global coefficient; otherwise from
            // its stored one, or 1 if there is none.
            book.setNumber(s, row, c.typed, fromGlobal ? globalValue : storedNumber(book, s, row, c.storedB, 1));
            // Mode 2 multiplies the cost by the typed column directly, so the effective column is
            // zeroed and hidden below.
            book.setNumber(s, row, c.effective, 0);
            book.setFormula(s, row, c.selling, cell(3, row) + QLatin1Char('*') + cell(c.typed, row));
            break;
        }
    }
    // Visibility, locks and colours of the coefficient columns.
    book.setColumnsHidden(s, c.typed, c.selling, mode == 0);
    // Has to follow the line above, which in mode 2 has just shown the whole range, the effective
    // column included.
    if (mode == 2)
        book.setColumnsHidden(s, c.effective, c.effective, true);
    book.setColumnsHidden(s, c.storedA, c.storedB, true);
    // The typed column is open in modes 1 and 2, the effective and share columns in mode 1 only.
    setLocked(book, s, Area{kFirstRow, c.typed, kLastRow, c.typed}, mode == 0);
    setLocked(book, s, Area{kFirstRow, c.effective, kLastRow, c.effective}, mode != 1);
    setLocked(book, s, Area{kFirstRow, c.share, kLastRow, c.share}, mode != 1);
    // In mode 1 the effective cells were coloured row by row in the loop, so they are whitened
    // only for the other modes.
    if (mode == 1)
        fillArea(book, s, Area{kFirstRow, c.share, kLastRow, c.share}, kEntryColour);
    else
        fillArea(book, s, Area{kFirstRow, c.effective, kLastRow, c.effective}, kComputedColour);
    book.setText(s, 3, c.typed, msg(mode == 2 ? 3665 : 6657));
    // On the hours sheet mode 0 gives C108 times the global coefficient, while modes 1 and 2 take
    // the sum in K104. The sheet name is inserted last, so a percent sign in it is not taken for a
    // marker.
    const QString sellingTotal = mode == 0 ? QStringLiteral("C%1*%2!C10").arg(c.costTotalRow).arg(totals)
                                           : letters(c.selling) + QStringLiteral("104");
    book.setFormula(s, c.sellingTotalRow, 3, sellingTotal);
}

// The coefficient columns of the hours or supply-kind sheet when `row` is one
// of its rows of coefficients (the basis row to the last number); none else.
const ModeColumns *modeColumnsOfRow(const sheet::Workbook &book, int sheetNumber, int row)
{
    const ModeColumns *columns = sheetNumber == kHours.sheet ? &kHours
                                 : sheetNumber == kSupplies.sheet ? &kSupplies
                                                                  : nullptr;
    if (!columns || row < kFirstRow || row > kLastRow || sheetNumber > book.sheetCount())
        return nullptr;
    return columns;
}

} // namespace

// The mode passed is the one being left. Modes 0 and 1 keep the typed column in the first stored
// column; the second takes the effective column in mode 1 and the typed one in mode 2. Values are
// copied as numbers, so a coefficient entered as a formula is kept only as its result.
void CopyRateColumnsForPVMode(sheet::Workbook &book, int mode, bool resumeStopped)
{
    if (book.sheetCount() < EnvSheet::SupplyKinds)
        return;
    const bool wasAuto = book.autoRecalc();
    book.setAutoRecalc(false);
    // In mode 2 C7 holds that mode's own formula, so it is not saved and the copy from the earlier
    // mode stays in place.
    if (mode != 2) {
        const int s = EnvSheet::Totals;
        const int r = kSellingTotalRow, col = kSellingTotalColumn;
        // The formula is kept as its text, so that it reads the totals sheet when it comes back.
        if (book.hasFormula(s, r, col))
            book.setText(EnvSheet::Hours, kStoredC7Row, kStoredC7Column, QLatin1Char('=') + book.formula(s, r, col));
        else
            book.setNumber(EnvSheet::Hours, kStoredC7Row, kStoredC7Column, book.number(s, r, col));
    }
    for (const ModeColumns &c : {kHours, kSupplies}) {
        for (int row = kFirstRow; row <= kLastRow; ++row) {
            if (mode == 2) {
                book.setNumber(c.sheet, row, c.storedB, book.number(c.sheet, row, c.typed));
                continue;
            }
            book.setNumber(c.sheet, row, c.storedA, book.number(c.sheet, row, c.typed));
            if (mode == 1)
                book.setNumber(c.sheet, row, c.storedB, book.number(c.sheet, row, c.effective));
        }
    }
    book.setAutoRecalc(wasAuto);
    // A calculation that was interrupted is started again only if the caller asks for it.
    if (resumeStopped || !book.calculationInterrupted())
        book.recalc();
}

// Expects the old mode's coefficients to have been saved already. Automatic recalculation is off
// throughout, so half-written formulas are not evaluated, and a single recalculation ends the
// work.
void WritePVModeFormulas(sheet::Workbook &book, int mode)
{
    if (book.sheetCount() < EnvSheet::SupplyKinds)
        return;
    const bool wasAuto = book.autoRecalc();
    book.setAutoRecalc(false);
    const QString totals = sheet::quotedSheetName(GetEnvironSheet2Name(book));
    const int t = EnvSheet::Totals;
    // Read once before both sheets are written and reset after them, so both start from the global
    // coefficient alike.
    const bool fromGlobal = book.text(EnvSheet::Hours, kMarkerRow, kMarkerColumn) == QLatin1String("NOCOEFF");

    // Totals sheet: C7 and the notes of the mode.
    book.setSheetProtected(t, true);
    // Clears the notes in H2 to H5, since the modes fill different rows and an old note would
    // otherwise remain.
    for (int row = 2; row <= 5; ++row)
        book.clearRange(t, Area{row, 8, row, 8}, sheet::ClearKind::All);
    if (mode == 2) {
        book.setFormula(t, kSellingTotalRow, kSellingTotalColumn, msg(5305));
        setLocked(book, t, Area{7, 3, 7, 3}, true);
        fillArea(book, t, Area{7, 3, 7, 3}, kComputedColour);
        book.setText(t, 2, 8, msg(1118));
        book.setText(t, 3, 8, msg(4253));
        book.setText(t, 4, 8, msg(5362));
        book.setText(t, 5, 8, msg(476));
        setPlainFont(book, t, Area{2, 8, 2, 8}, true, qRgb(255, 0, 0));
        setPlainFont(book, t, Area{3, 8, 5, 8}, false, qRgb(255, 0, 0));
    } else {
        const QString stored = book.text(EnvSheet::Hours, kStoredC7Row, kStoredC7Column);
        const sheet::CellType type = book.cellType(EnvSheet::Hours, kStoredC7Row, kStoredC7Column);
        // CopyRateColumnsForPVMode put the equals sign in front to mark a formula kept as text; it
        // is taken off again here. If nothing was stored, C7 keeps its present content.
        if (type == sheet::CellType::Text && stored.startsWith(QLatin1Char('=')))
            book.setFormula(t, kSellingTotalRow, kSellingTotalColumn, stored.mid(1));
        else if (type == sheet::CellType::Number)
            book.setNumber(t, kSellingTotalRow, kSellingTotalColumn,
                           book.number(EnvSheet::Hours, kStoredC7Row, kStoredC7Column));
        setLocked(book, t, Area{7, 3, 7, 3}, false);
        if (mode == 1) {
            book.setFormula(t, 3, 8, msg(2956));
            book.setFormula(t, 4, 8, msg(2957));
            setPlainFont(book, t, Area{3, 8, 3, 8}, true, qRgb(255, 0, 0));
            setPlainFont(book, t, Area{4, 8, 4, 8}, false, qRgb(255, 0, 0));
        }
    }

    writeSheetMode(book, kHours, mode, totals, fromGlobal);
    writeSheetMode(book, kSupplies, mode, totals, fromGlobal);
    const int h = EnvSheet::Hours, k = EnvSheet::SupplyKinds;
    // These cells are filled only in mode 1, so they are emptied first and stay empty in the other
    // modes.
    book.clearRange(h, Area{106, 5, 107, 5}, sheet::ClearKind::Contents);
    book.clearRange(k, Area{106, 5, 107, 5}, sheet::ClearKind::Contents);
    book.clearRange(h, Area{109, 12, 109, 12}, sheet::ClearKind::Contents);
    book.clearRange(k, Area{109, 10, 109, 10}, sheet::ClearKind::Contents);
    if (mode == 1) {
        book.setFormula(h, 109, 12, totals + QStringLiteral("!C7-") + totals + msg(103));
        book.setFormula(k, 109, 10,
                        totals + QStringLiteral("!C7-") + totals + QStringLiteral("!H7-(M104+") + msg(7167)
                            + QStringLiteral("O104)"));
        // Compares the two selling sums with C7 after rounding to tens: 1226 and 1234 both give
        // 1230 and show nothing, while 1236 gives 1240 and brings up the message. E107 adds its
        // text only when E106 shows one.
        book.setFormula(k, 106, 5,
                        QStringLiteral("IF(ROUND(I104+%1K104,-1)<>ROUND(%2!C7,-1),\"%3\",\"\")")
                            .arg(msg(7167), totals, msg(1093)));
        book.setFormula(k, 107, 5, QStringLiteral("IF(E106<>\"\",\"%1\",\"\")").arg(msg(3385)));
    }
    if (fromGlobal)
        book.setText(h, kMarkerRow, kMarkerColumn, QStringLiteral("COEFF"));
    SetFormulasInWorkForce(book, mode);
    book.setAutoRecalc(wasAuto);
    book.recalc();
}

void SetFormulasInWorkForce(sheet::Workbook &book, int mode)
{
    if (book.sheetCount() < EnvSheet::Hours)
        return;
    const int h = EnvSheet::Hours;
    const QString totals = sheet::quotedSheetName(GetEnvironSheet2Name(book));
    book.setNumber(h, 4, 18, 0);
    book.setNumber(h, 4, 19, 0);
    for (int row = 5; row <= kLastRow; ++row) {
        const QString r = QString::number(row);
        switch (mode) {
        case 0:
            book.setFormula(h, row, 18, QStringLiteral("C%1*%2!C10").arg(r, totals));
            book.setFormula(h, row, 19, QStringLiteral("T%1*%2!C10").arg(r, totals));
            break;
        case 1:
            book.setNumber(h, row, 18, 0);
            book.setFormula(h, row, 19, QStringLiteral("T%1*J%1").arg(r));
            break;
        default:
            book.setNumber(h, row, 18, 0);
            book.setFormula(h, row, 19, QStringLiteral("T%1*I%1").arg(r));
            break;
        }
    }
    if (mode == 0)
        book.setFormula(h, 104, 18, QStringLiteral("SUM(R4:R103)"));
    else
        book.setNumber(h, 104, 18, 0);
}

// Returns a row to the distribution with a typed weight of 100 and undoes the colours, font and
// margin left by WriteTypedCoefficientRow. Returns false, with nothing written, for another sheet
// or a row outside 4 to 103.
bool ResetModeOneRow(sheet::Workbook &book, int sheetNumber, int row)
{
    const ModeColumns *columns = modeColumnsOfRow(book, sheetNumber, row);
    if (!columns)
        return false;
    const ModeColumns &c = *columns;
    const QString r = QString::number(row);
    const QString totals = sheet::quotedSheetName(GetEnvironSheet2Name(book));
    book.setNumber(c.sheet, row, c.typed, 100);
    // A row that had left the distribution shows its share again.
    const sheet::CellFormat typedFormat = book.format(c.sheet, row, c.typed);
    // Black is the fill WriteTypedCoefficientRow gives the typed cell; a cell with another fill is
    // left as it is.
    if (typedFormat.pattern == 1 && typedFormat.patternForeground == qRgb(0, 0, 0))
        book.changeFormat(c.sheet, Area{row, c.typed, row, c.typed}, [](sheet::CellFormat &f) { f.pattern = 0; });
    book.setFormula(c.sheet, row, c.effective,
                    QStringLiteral("IF(C%1<>0,%2/C%1,%3!C10)").arg(r, cell(c.selling, row), totals));
    book.setNumber(c.sheet, row, c.typed + 6, 0);
    book.setFormula(c.sheet, row, c.selling,
                    QStringLiteral("(%1*$%2$111)+C%3").arg(cell(c.share, row), letters(c.shareTotalColumn), r));
    // The share is weight times cost times the global margin: 100, a cost of 50 and a coefficient
    // of 1.2 give about 1000. Subtracting 1.0000001 instead of 1 keeps the factor from being zero
    // when the coefficient is exactly 1.
    book.setFormula(c.sheet, row, c.share,
                    QStringLiteral("%1*C%2*(%3!$C$10-1.0000001)").arg(cell(c.typed, row), r, totals));
    fillArea(book, c.sheet, Area{row, c.effective, row, c.effective}, kDistributedColour);
    setPlainFont(book, c.sheet, Area{row, c.effective, row, c.effective}, false, qRgb(0, 0, 0));
    return true;
}

// Fixes a row's own coefficient in mode 1, turning the dependency round: the selling amount is now
// computed from the coefficient. The typed cell goes black and the share becomes zero, so the row
// no longer takes part in the distribution. It refuses the same rows as ResetModeOneRow.
bool WriteTypedCoefficientRow(sheet::Workbook &book, int sheetNumber, int row)
{
    const ModeColumns *columns = modeColumnsOfRow(book, sheetNumber, row);
    if (!columns)
        return false;
    const ModeColumns &c = *columns;
    const int s = c.sheet;
    const int margin = c.typed + 6;
    const QString r = QString::number(row);
    const QString effective = letters(c.effective);
    const bool wasAuto = book.autoRecalc();
    book.setAutoRecalc(false);
    fillArea(book, s, Area{row, c.typed, row, c.typed}, qRgb(0, 0, 0));
    fillArea(book, s, Area{row, c.effective, row, c.effective}, kEntryColour);
    setPlainFont(book, s, Area{row, c.effective, row, c.effective}, true, qRgb(255, 0, 0));
    // The effective cell stops reading the selling amount, which now reads it.
    if (book.hasFormula(s, row, c.effective))
        book.setNumber(s, row, c.effective, book.number(s, row, c.effective));
    // What the row earns above its cost: 100 at a coefficient of 1.3 gives 30. The sum in row 104
    // lets the amount left to distribute take these fixed margins into account.
    book.setFormula(s, row, margin, QStringLiteral("(%1%2*C%2)-C%2").arg(effective, r));
    book.setFormula(s, row, c.selling, QStringLiteral("%1%2*C%2").arg(effective, r));
    book.setFormula(s, 104, margin,
                    QStringLiteral("SUM(%1%2:%1%3)").arg(letters(margin)).arg(kFirstRow).arg(kLastRow));
    book.setNumber(s, row, c.share, 0);
    const QString totals = sheet::quotedSheetName(GetEnvironSheet2Name(book));
    if (s == kHours.sheet)
        book.setFormula(s, 109, c.share, totals + QStringLiteral("!C7-") + totals + msg(103));
    else
        book.setFormula(s, 109, c.share,
                        totals + QStringLiteral("!C7-") + totals + QStringLiteral("!H7-(M104+") + msg(7167)
                            + QStringLiteral("O104)"));
    book.setAutoRecalc(wasAuto);
    book.recalc();
    return true;
}

// An exclamation mark in a typed coefficient's formula is taken as a reference to another sheet. A
// formula that stays on its own sheet does not count, and a sheet the book lacks is skipped.
bool coefficientsReadOtherSheets(const sheet::Workbook &book)
{
    for (const ModeColumns &c : {kHours, kSupplies}) {
        if (c.sheet > book.sheetCount())
            continue;
        for (int row = kFirstRow; row <= kLastRow; ++row)
            if (book.hasFormula(c.sheet, row, c.typed) && book.formula(c.sheet, row, c.typed).contains(QLatin1Char('!')))
                return true;
    }
    return false;
}

} // namespace kz
