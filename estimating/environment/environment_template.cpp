/*
 * Builds the environment workbook in memory and can write it out as the template file.
 * makeEnvironmentTemplate empties the book, creates and names the sheets, then fills them with one
 * routine per sheet. Names come first because the formulas refer to other sheets through
 * sheetReference. The helpers each change a few properties of an area, and the last call wins for
 * a cell, so the order of fills, number formats and locks matters: broad areas first, exceptions
 * after. Selling-price formulas and the recalculation follow once the sheets are filled.
 */
#include "environment_template.h"

#include "environment_layout.h"
#include "environment_modes.h"

#include "common/message_table.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/formula.h"
#include "platform/sheet/workbook.h"

namespace kz {

namespace {

using sheet::Area;

// Widths in the control's units (1/256 of a character).
void width(sheet::Workbook &book, int s, int first, int last, double units)
{
    // 2560 units give a width of 10 characters.
    book.setColumnWidth(s, first, last, units / 256);
}

// Both pattern colours are the same, so the area shows one plain colour.
void fill(sheet::Workbook &book, int s, const Area &area, QRgb colour)
{
    book.changeFormat(s, area, [colour](sheet::CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = colour;
        f.patternBackground = colour;
    });
}

// A lock only has effect while the sheet is protected, so it can be set before the protection goes
// on.
void lock(sheet::Workbook &book, int s, const Area &area, bool locked)
{
    book.changeFormat(s, area, [locked](sheet::CellFormat &f) { f.locked = locked; });
}

void numberFormat(sheet::Workbook &book, int s, const Area &area, const QString &format)
{
    book.changeFormat(s, area, [&format](sheet::CellFormat &f) { f.numberFormat = format; });
}

void bold(sheet::Workbook &book, int s, const Area &area)
{
    book.changeFormat(s, area, [](sheet::CellFormat &f) { f.bold = true; });
}

// Thin lines: an outline with every inner line (boxed), or with the
// vertical inner lines only.
void lines(sheet::Workbook &book, int s, const Area &area, bool horizontalInside)
{
    // Lines are only added, never removed: a second call on part of an area already outlined keeps
    // the lines drawn before. kindSheetFrame relies on this for its title and total rows.
    book.changeFormat(s, area, [](sheet::CellFormat &f) {
        f.left.style = 1;
        f.right.style = 1;
    });
    book.changeFormat(s, Area{area.firstRow, area.firstColumn, area.firstRow, area.lastColumn},
                      [](sheet::CellFormat &f) { f.top.style = 1; });
    book.changeFormat(s, Area{area.lastRow, area.firstColumn, area.lastRow, area.lastColumn},
                      [](sheet::CellFormat &f) { f.bottom.style = 1; });
    if (horizontalInside)
        book.changeFormat(s, area, [](sheet::CellFormat &f) {
            f.top.style = 1;
            f.bottom.style = 1;
        });
}

// A summary row under a table: its caption in B (typed), its value in C
// (computed), boxed and bold.
void summaryRow(sheet::Workbook &book, int s, int row)
{
    fill(book, s, Area{row, 2, row, 2}, kEntryColour);
    fill(book, s, Area{row, 3, row, 3}, kComputedColour);
    lines(book, s, Area{row, 2, row, 3}, true);
    bold(book, s, Area{row, 2, row, 3});
}

// The titles are in row 3 on each sheet that calls this, and the data start in row 4.
void titleRow(sheet::Workbook &book, int s, int lastColumn)
{
    book.setRowHeight(s, 3, 3, 1200);
    book.changeFormat(s, Area{3, 1, 3, lastColumn}, [](sheet::CellFormat &f) {
        f.bold = true;
        f.wrapText = true;
        f.horizontal = sheet::HorizontalAlignment::Center;
        f.vertical = sheet::VerticalAlignment::Center;
    });
}

// Kind k sits in row k + 4: kind 0 in row 4, kind 99 in row 103. The cells stay numbers; the
// format alone shows 5 as 05.
void kindNumbers(sheet::Workbook &book, int s)
{
    for (int kind = 0; kind <= 99; ++kind)
        book.setNumber(s, kind + 4, 1, kind);
    numberFormat(book, s, Area{4, 1, 103, 1}, QStringLiteral("00"));
}

void buildUpSheet(sheet::Workbook &book)
{
    const int s = EnvSheet::BuildUp;
    const QString hours = sheetReference(book, EnvSheet::Hours);
    const QString supplies = sheetReference(book, EnvSheet::SupplyKinds);
    const QString totals = sheetReference(book, EnvSheet::Totals);
    book.setText(s, 1, 1, QStringLiteral("Décomposition du prix de vente"));
    book.changeFormat(s, Area{1, 1, 1, 1}, [](sheet::CellFormat &f) {
        f.bold = true;
        f.fontSize = 280;
    });
    book.setRowHeight(s, 1, 1, 420);
    struct Row
    {
        int row;
        const char *label;
        QString formula;
    };
    // The formulas name cells of this same column, so a row that moves takes the references to it
    // along. With labour at 100, supplies at 50 and a selling price of 180, B6 gives 150 and B12 a
    // margin of 30. Row 7 stays blank as a separator.
    const Row rows[] = {
        {3, "Heures de main-d'oeuvre", hours + QStringLiteral("!C106")},
        {4, "Main-d'oeuvre", hours + QStringLiteral("!C108")},
        {5, "Fournitures", supplies + QStringLiteral("!C106")},
        {6, "Prix de revient", QStringLiteral("B4+B5")},
        {8, "Coefficient global", totals + QStringLiteral("!C10")},
        {9, "Vente main-d'oeuvre", hours + QStringLiteral("!C110")},
        {10, "Vente fournitures", supplies + QStringLiteral("!C108")},
        {11, "Prix de vente", totals + QStringLiteral("!C7")},
        {12, "Marge", QStringLiteral("B11-B6")},
    };
    for (const Row &row : rows) {
        book.setText(s, row.row, 1, QString::fromUtf8(row.label));
        book.setFormula(s, row.row, 2, row.formula);
    }
    numberFormat(book, s, Area{3, 2, 3, 2}, QStringLiteral("#,##0.00"));
    numberFormat(book, s, Area{4, 2, 12, 2}, QStringLiteral("#,##0.00"));
    // The coefficient lies inside the range formatted just above, so its four decimals must be set
    // after it.
    numberFormat(book, s, Area{8, 2, 8, 2}, QStringLiteral("0.0000"));
    bold(book, s, Area{6, 1, 6, 2});
    bold(book, s, Area{11, 1, 11, 2});
    width(book, s, 1, 1, 9000);
    width(book, s, 2, 2, 4000);
    // The sheet is the user's own calculation: every cell takes an entry
    // but the amounts read from the other sheets, which the program's
    // protection (on while the pointer is over the cells) keeps.
    lock(book, s, Area{1, 1, sheet::kMaxRows, sheet::kMaxColumns}, false);
    // Must follow the unlocking of the whole sheet, which would otherwise open these amounts
    // again.
    lock(book, s, Area{3, 2, 12, 2}, true);
}

void totalsSheet(sheet::Workbook &book)
{
    const int s = EnvSheet::Totals;
    const QString hours = sheetReference(book, EnvSheet::Hours);
    const QString supplies = sheetReference(book, EnvSheet::SupplyKinds);
    // H7 is the cost price, labour plus supplies, from the same cells that the build-up sheet adds
    // up in B6.
    book.setFormula(s, 7, 8, hours + QStringLiteral("!C108+") + supplies + QStringLiteral("!C106"));
    // With a cost of 1000 in H7 and a coefficient of 1.25 in C10, C7 is 1250, the margin in C11 is
    // 250, H10 gives 20 (margin in % of the selling price) and H11 gives 25 (margin in % of the
    // cost).
    book.setFormula(s, 7, 3, QStringLiteral("H7*C10"));
    // Selling at cost until a coefficient is typed.
    book.setNumber(s, 10, 3, 1);
    // The test on zero here and in H11 gives 0 instead of a division error, as on an estimate that
    // has no cost yet.
    book.setFormula(s, 10, 8, QStringLiteral("IF(C10<>0,(1-1/C10)*100,0)"));
    book.setFormula(s, 11, 3, QStringLiteral("C7-H7"));
    book.setFormula(s, 11, 8, QStringLiteral("IF(H7<>0,(C7-H7)/H7*100,0)"));
    numberFormat(book, s, Area{7, 3, 7, 8}, QStringLiteral("#,##0.00"));
    numberFormat(book, s, Area{11, 3, 11, 3}, QStringLiteral("#,##0.00"));
    numberFormat(book, s, Area{10, 3, 10, 3}, QStringLiteral("0.0000"));
    numberFormat(book, s, Area{10, 8, 11, 8}, QStringLiteral("0.00"));
    width(book, s, 1, 1, 7000);
    width(book, s, 2, 2, 1000);
    width(book, s, 3, 3, 4000);
    width(book, s, 4, 4, 1000);
    width(book, s, 5, 5, 7000);
    width(book, s, 6, 7, 1500);
    width(book, s, 8, 8, 4000);
    // The two cells that are coloured for entry are the ones unlocked at the end of this routine.
    for (const Area &area : {Area{7, 3, 7, 3}, Area{10, 3, 10, 3}}) {
        fill(book, s, area, kEntryColour);
        lines(book, s, area, true);
    }
    bold(book, s, Area{7, 1, 7, 8});
    // The totals and the coefficient (A1:H11) are the program's, but for the
    // selling total and the coefficient the user types; the rest of the sheet
    // is the user's.
    lock(book, s, Area{1, 1, sheet::kMaxRows, sheet::kMaxColumns}, false);
    // Three layers: the sheet was opened, the block A1:H11 is closed over it, and C7 and C10 are
    // opened again. In another order the block would end all open or all locked.
    lock(book, s, Area{1, 1, 11, 8}, true);
    lock(book, s, Area{7, 3, 7, 3}, false);
    lock(book, s, Area{10, 3, 10, 3}, false);
    book.setSheetProtected(s, true);
}

// The rate and coefficient sheets share their frame: rows 3 to 104 boxed,
// the entry colour on the titles and the totals, white inside.
void kindSheetFrame(sheet::Workbook &book, int s, int lastColumn)
{
    kindNumbers(book, s);
    titleRow(book, s, lastColumn);
    fill(book, s, Area{3, 1, 3, lastColumn}, kEntryColour);
    fill(book, s, Area{104, 1, 104, lastColumn}, kEntryColour);
    fill(book, s, Area{4, 1, 103, lastColumn}, kComputedColour);
    // Column B takes the entry colour from row 5 on; kind 0 in row 4 keeps the computed colour,
    // since its caption is set by the program and locked.
    fill(book, s, Area{5, 2, 103, 2}, kEntryColour);
    // The body gets vertical lines only; the title and total rows are then boxed completely.
    lines(book, s, Area{3, 1, 104, lastColumn}, false);
    lines(book, s, Area{3, 1, 3, lastColumn}, true);
    lines(book, s, Area{104, 1, 104, lastColumn}, true);
    // C, D and E get their totals, C104 being SUM(C4:C103); the sheets add totals for further
    // columns themselves.
    for (int column = 3; column <= 5; ++column)
        book.setFormula(s, 104, column, QStringLiteral("SUM(%1:%2)")
                                            .arg(sheet::cellAddressText(4, column), sheet::cellAddressText(103, column)));
    bold(book, s, Area{104, 1, 104, lastColumn});
    width(book, s, 1, 1, 2000);
    width(book, s, 2, 2, 10000);
    width(book, s, 3, 5, 4000);
}

void hoursSheet(sheet::Workbook &book)
{
    const int s = EnvSheet::Hours;
    // The common frame comes first, so that the texts, formats and locks below can refine it.
    kindSheetFrame(book, s, 23);
    // Kinds 1 to 99 only, rows 5 to 103. Kind 0 gets just the three values of 1 set after the
    // loop, so its columns F, T, V and W are left empty.
    for (int kind = 1; kind <= 99; ++kind) {
        const int row = kind + 4;
        book.setText(s, row, 6, msg(3079));
        book.setNumber(s, row, 20, 0);
        book.setNumber(s, row, 22, 1);
        book.setNumber(s, row, 23, 0);
        for (int column : {9, 13, 14})
            book.setNumber(s, row, column, 1);
    }
    book.setNumber(s, 4, 9, 1);
    book.setNumber(s, 4, 13, 1);
    book.setNumber(s, 4, 14, 1);
    book.setFormula(s, 104, 11, QStringLiteral("SUM(K4:K103)"));
    book.setFormula(s, 104, 12, QStringLiteral("SUM(L4:L103)"));
    // The distribution of mode 1: the margin to share over the shares of both sheets.
    const QString totals = sheetReference(book, EnvSheet::Totals);
    const QString supplies = sheetReference(book, EnvSheet::SupplyKinds);
    // A margin of 100 over shares of 300 here and 200 on the supplies sheet gives 0.2 per unit of
    // share. Without shares the result is 0, not a division error. Both names go into a single
    // arg() call, so a "%1" or "%2" within a sheet name is not replaced in turn.
    book.setFormula(s, 111, 12,
                    QStringLiteral("IF(L104+%1!J104<>0,(%2!C7-%2!H7)/(L104+%1!J104),0)").arg(supplies, totals));
    book.setFormula(s, 104, 15, QStringLiteral("K104-C104"));
    book.setText(s, 115, 14, QStringLiteral("COEFF"));
    // The build-up and totals sheets read C106, C108 and C110 by address, so these rows cannot
    // move without the formulas there.
    for (int row : {106, 108, 110})
        summaryRow(book, s, row);
    numberFormat(book, s, Area{4, 3, 104, 3}, QStringLiteral("#,##0.00"));
    numberFormat(book, s, Area{4, 4, 104, 5}, QStringLiteral("#,##0.00"));
    numberFormat(book, s, Area{4, 9, 103, 10}, QStringLiteral("0.0000"));
    numberFormat(book, s, Area{4, 11, 104, 11}, QStringLiteral("#,##0.00"));
    numberFormat(book, s, Area{106, 3, 110, 3}, QStringLiteral("#,##0.00"));
    numberFormat(book, s, Area{4, 18, 104, 19}, QStringLiteral("0.00"));
    numberFormat(book, s, Area{4, 20, 103, 20}, QStringLiteral("0.00"));
    numberFormat(book, s, Area{4, 22, 103, 22}, QStringLiteral("0.0000"));
    numberFormat(book, s, Area{4, 23, 103, 23}, QStringLiteral("0.00"));
    width(book, s, 6, 6, 2560);
    width(book, s, 7, 10, 3000);
    width(book, s, 11, 11, 4000);
    width(book, s, 18, 18, 4000);
    width(book, s, 19, 20, 3000);
    width(book, s, 21, 21, 2560);
    width(book, s, 22, 23, 3000);
    book.setText(s, 3, 18, msg(5460));
    book.setText(s, 3, 19, msg(6239));
    book.setText(s, 3, 20, msg(6238));
    book.setText(s, 3, 21, msg(4761));
    book.setText(s, 3, 22, msg(5556));
    book.setText(s, 3, 23, msg(9961));
    book.setText(s, 4, 2, msg(6443));
    titleRow(book, s, 23);
    fill(book, s, Area{3, 18, 3, 23}, kEntryColour);
    fill(book, s, Area{5, 20, 103, 22}, kEntryColour);
    lines(book, s, Area{3, 18, 104, 23}, false);
    lines(book, s, Area{3, 18, 3, 23}, true);
    // Columns L to Q are hidden but still calculate: L104 and L111 are used by the distribution.
    book.setColumnsHidden(s, 12, 17, true);
    // Everything is locked first, then the entries of rows 5 to 103 are opened: B, G and H, T and
    // V. Row 4, kind 0, stays closed to the user.
    lock(book, s, Area{1, 1, 120, 25}, true);
    lock(book, s, Area{5, 2, 103, 2}, false);
    lock(book, s, Area{5, 7, 103, 8}, false);
    lock(book, s, Area{5, 20, 103, 20}, false);
    lock(book, s, Area{5, 22, 103, 22}, false);
    book.setSheetProtected(s, true);
}

void supplyKindSheet(sheet::Workbook &book)
{
    const int s = EnvSheet::SupplyKinds;
    kindSheetFrame(book, s, 9);
    // Unlike on the hours sheet, one loop serves kind 0 as well, from row 4 on.
    for (int row = 4; row <= 103; ++row)
        for (int column : {7, 11, 12})
            book.setNumber(s, row, column, 1);
    book.setFormula(s, 104, 9, QStringLiteral("SUM(I4:I103)"));
    book.setFormula(s, 104, 10, QStringLiteral("SUM(J4:J103)"));
    book.setFormula(s, 104, 13, QStringLiteral("I104-C104"));
    book.setFormula(s, 104, 17, QStringLiteral("SUM(Q4:Q103)"));
    // Takes over the rate worked out in L111 of the hours sheet, so both sheets share the margin
    // at the same rate and the division is written once.
    book.setFormula(s, 111, 10, sheetReference(book, EnvSheet::Hours) + QStringLiteral("!L111"));
    book.setText(s, 3, 17, msg(7574));
    book.setText(s, 4, 2, msg(6442));
    // C106 feeds the cost and C108 the selling price of supplies on the build-up sheet; the totals
    // sheet reads C106 too.
    for (int row : {106, 108})
        summaryRow(book, s, row);
    numberFormat(book, s, Area{4, 3, 104, 3}, QStringLiteral("#,##0.00"));
    numberFormat(book, s, Area{4, 5, 104, 5}, QStringLiteral("#,##0.00"));
    // The cell holds a fraction: 0.15 shows as 15.00%.
    numberFormat(book, s, Area{4, 6, 103, 6}, QStringLiteral("0.00%"));
    numberFormat(book, s, Area{4, 7, 103, 8}, QStringLiteral("0.0000"));
    numberFormat(book, s, Area{4, 9, 104, 9}, QStringLiteral("#,##0.00"));
    numberFormat(book, s, Area{4, 17, 104, 17}, QStringLiteral("#,##0.00"));
    numberFormat(book, s, Area{106, 3, 108, 3}, QStringLiteral("#,##0.00"));
    width(book, s, 6, 8, 3000);
    width(book, s, 9, 9, 4000);
    width(book, s, 17, 17, 4000);
    // Column Q lies outside the nine columns of the common frame, so its title, total and lines
    // are drawn separately.
    fill(book, s, Area{3, 17, 3, 17}, kEntryColour);
    fill(book, s, Area{104, 17, 104, 17}, kEntryColour);
    lines(book, s, Area{3, 17, 104, 17}, false);
    // J to P are hidden, so that Q appears directly beside I.
    book.setColumnsHidden(s, 10, 16, true);
    lock(book, s, Area{1, 1, 120, 25}, true);
    // B, D and F take entries from row 5 on; kind 0 in row 4 stays locked here as well.
    lock(book, s, Area{5, 2, 103, 2}, false);
    lock(book, s, Area{5, 4, 103, 4}, false);
    lock(book, s, Area{5, 6, 103, 6}, false);
    book.setSheetProtected(s, true);
}

// The tables by supplier (5), family (6) and user field (7).
void tableSheet(sheet::Workbook &book, int s, int lastColumn, int emptyCaption)
{
    titleRow(book, s, lastColumn);
    fill(book, s, Area{3, 1, 3, lastColumn}, kEntryColour);
    fill(book, s, Area{255, 1, 255, lastColumn}, kEntryColour);
    fill(book, s, Area{4, 1, 254, lastColumn}, kComputedColour);
    lines(book, s, Area{3, 1, 255, lastColumn}, false);
    lines(book, s, Area{3, 1, 3, lastColumn}, true);
    lines(book, s, Area{255, 1, 255, lastColumn}, true);
    // Row 254 is the last one summed and carries the caption given by the caller; rows 4 to 253
    // are left without one.
    book.setText(s, 254, 1, msg(emptyCaption));
    // B255 is SUM(B4:B254), and so on up to the last column.
    for (int column = 2; column <= lastColumn; ++column)
        book.setFormula(s, 255, column, QStringLiteral("SUM(%1:%2)")
                                            .arg(sheet::cellAddressText(4, column), sheet::cellAddressText(254, column)));
    numberFormat(book, s, Area{4, 2, 255, lastColumn}, QStringLiteral("#,##0.00"));
    bold(book, s, Area{255, 1, 255, lastColumn});
    width(book, s, 1, 1, 10000);
    width(book, s, 2, lastColumn, 4000);
    // The lock goes past the totals row, down to row 261.
    lock(book, s, Area{1, 1, 261, lastColumn}, true);
    book.setSheetProtected(s, true);
}

void tableSheets(sheet::Workbook &book)
{
    tableSheet(book, EnvSheet::Suppliers, 9, 7132);
    const int s = EnvSheet::Suppliers;
    book.setText(s, 3, 7, msg(7184));
    book.setText(s, 3, 8, msg(7182));
    book.setText(s, 3, 9, msg(7183));
    fill(book, s, Area{3, 9, 3, 9}, qRgb(255, 255, 192));
    book.setColumnsHidden(s, 8, 9, true);
    // The rate by which C falls short of B: 200 in B and 150 in C give 0.25, shown as 25.00%. A
    // zero in B gives 0. Row 254 gets no rate.
    for (int row = 4; row <= 253; ++row)
        book.setFormula(s, row, 6, QStringLiteral("IF(B%1<>0,ROUND((B%1-C%1)/B%1,4),0)").arg(row));
    // tableSheet has put a sum in each column, but a sum of rates has no meaning. Only the
    // contents go; the cell keeps its colour and lines.
    book.clearRange(s, Area{255, 6, 255, 6}, sheet::ClearKind::Contents);
    // Replaces the amount format that tableSheet gave to this column, so it must come after that
    // call.
    numberFormat(book, s, Area{4, 6, 254, 6}, QStringLiteral("0.00%"));
    fill(book, s, Area{4, 6, 253, 6}, kEntryColour);
    // The rates stay open to the user, who can type over the formula.
    lock(book, s, Area{4, 6, 253, 6}, false);
    for (int t : {int(EnvSheet::Families), int(EnvSheet::UserFields)}) {
        tableSheet(book, t, 105, t == EnvSheet::Families ? 7133 : 7134);
        book.setText(t, 3, 103, msg(7184));
        book.setText(t, 3, 104, msg(7182));
        book.setText(t, 3, 105, msg(7183));
        book.setColumnsHidden(t, 104, 105, true);
    }
}

void currencySheet(sheet::Workbook &book)
{
    const int s = EnvSheet::Currencies;
    titleRow(book, s, 7);
    kindNumbers(book, s);
    // This text replaces the 0 that kindNumbers has just put in A4, so it must follow that call.
    // The numbered rows then run from 01 in row 5 to 99 in row 103.
    book.setText(s, 4, 1, msg(5720));
    book.setText(s, 4, 2, QStringLiteral("EUR"));
    book.mergeCells(s, Area{4, 1, 4, 2});
    book.changeFormat(s, Area{4, 1, 4, 2}, [](sheet::CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = qRgb(255, 0, 0);
        f.patternBackground = qRgb(255, 0, 0);
        f.fontColor = qRgb(255, 255, 255);
        f.bold = true;
    });
    fill(book, s, Area{3, 1, 3, 7}, kEntryColour);
    fill(book, s, Area{104, 1, 104, 7}, kEntryColour);
    fill(book, s, Area{5, 1, 103, 5}, kComputedColour);
    fill(book, s, Area{5, 2, 103, 2}, kEntryColour);
    fill(book, s, Area{5, 6, 103, 7}, kEntryColour);
    lines(book, s, Area{3, 1, 104, 7}, false);
    lines(book, s, Area{3, 1, 3, 7}, true);
    // Only column D has a total on this sheet.
    book.setFormula(s, 104, 4, QStringLiteral("SUM(D4:D103)"));
    numberFormat(book, s, Area{4, 3, 104, 4}, QStringLiteral("#,##0.00"));
    numberFormat(book, s, Area{5, 6, 103, 7}, QStringLiteral("0.000000"));
    width(book, s, 1, 1, 3000);
    width(book, s, 2, 2, 2560);
    width(book, s, 3, 4, 4000);
    width(book, s, 5, 5, 3000);
    width(book, s, 6, 9, 4000);
    book.setColumnsHidden(s, 8, 9, true);
    lock(book, s, Area{1, 1, 104, 25}, true);
    // The opened cells are those in the entry colour, B and F to G of rows 5 to 103; colour and
    // lock have to change together.
    lock(book, s, Area{5, 2, 103, 2}, false);
    lock(book, s, Area{5, 6, 103, 7}, false);
    book.setSheetProtected(s, true);
}

void userColumnsSheet(sheet::Workbook &book)
{
    const int s = EnvSheet::UserColumns;
    titleRow(book, s, 3);
    for (int row = 4; row <= 63; ++row) {
        // Row 4 gives "01" and row 63 gives "60", kept as text, while the kind sheets hold numbers
        // with a format.
        book.setText(s, row, 1, QStringLiteral("%1").arg(row - 3, 2, 10, QLatin1Char('0')));
        book.setNumber(s, row, 3, 0);
    }
    fill(book, s, Area{3, 1, 3, 3}, kEntryColour);
    fill(book, s, Area{4, 1, 63, 3}, kComputedColour);
    lines(book, s, Area{3, 1, 3, 3}, true);
    lines(book, s, Area{4, 1, 63, 3}, false);
    numberFormat(book, s, Area{4, 3, 63, 4}, QStringLiteral("#,##0.00"));
    width(book, s, 1, 1, 3000);
    width(book, s, 2, 2, 15000);
    width(book, s, 3, 4, 4000);
    // No cell is opened afterwards, so the user types nothing on this sheet.
    lock(book, s, Area{1, 1, 63, 4}, true);
    book.setSheetProtected(s, true);
}

} // namespace

// Whatever `book` held before is lost. The result is in selling-price mode 0, with the totals
// sheet in front.
void makeEnvironmentTemplate(sheet::Workbook &book)
{
    book.clear();
    // The sheets have to exist before they can be named and filled.
    CompleteEnvironmentSheets(book);
    book.setSheetName(EnvSheet::BuildUp, msg(9970));
    book.setSheetName(EnvSheet::Totals, msg(1316));
    book.setSheetName(EnvSheet::UserFields, msg(4505));
    book.setSheetName(EnvSheet::UserColumns, msg(1465));
    // The last step that sets names: the routines below build formulas that contain them.
    AssignSheetNamesIn(book);
    hoursSheet(book);
    supplyKindSheet(book);
    totalsSheet(book);
    buildUpSheet(book);
    tableSheets(book);
    currencySheet(book);
    userColumnsSheet(book);
    // Follows the sheet routines, so that the formulas of mode 0 have the last word on cells both
    // of them write.
    WritePVModeFormulas(book, 0);
    // Every kind row shown, all columns: the display modes of a new estimate.
    for (int s : {int(EnvSheet::Hours), int(EnvSheet::SupplyKinds), int(EnvSheet::Currencies)}) {
        book.setText(s, 120, 1, QStringLiteral("A"));
        book.setText(s, 121, 1, QStringLiteral("A"));
    }
    // Nothing is written on the list sheets here; they only start protected, and the insertion and
    // deletion routines lift that protection for their own edits.
    for (int s = EnvSheet::FirstList; s <= EnvSheet::LastList; ++s)
        book.setSheetProtected(s, true);
    // Done once all formulas are in place, because the sheets read one another: the hours sheet
    // needs the shares of the supplies sheet, which in turn reads the rate worked out there.
    book.recalc();
    book.setCurrentSheet(EnvSheet::Totals);
}

// `folder` and the file name are joined as they stand, with no separator added. False means that
// the file could not be written.
bool writeEnvironmentTemplate(const QString &folder)
{
    sheet::Workbook book;
    makeEnvironmentTemplate(book);
    return book.write(folder + kEnvironmentTemplateName) == sheet::SheetError::None;
}

} // namespace kz
