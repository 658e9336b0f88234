#pragma once
// The workbook the comparisons with another spreadsheet program compute on:
// a sheet "Data" of blanks, numbers written as text, a logical cell, errors,
// dates, sorted and unsorted lists, a hidden row and names.

#include "workbook.h"

namespace kz::sheet::testing {

// The sheet "Data" the formulas read (row 8 hidden):
//   A1:A8  10, 20, <blank>, "'30" (text), TRUE, -5, 2.5, 0
//   B1:B8  "apple", "Apple pie", "banana", "b*", "x?y", <blank>, "'10" (text), "cherry"
//   C1:C8  1 .. 8
//   D1:D4  2024-01-15, 2024-02-29, 2023-12-31, 2024-03-01 12:00
//   E1:F5  1 "one", 3 "three", 5 "five", 7 "seven", 9 "nine"
//   G1:G3  =1/0, =NA(), 5
//   H1:H4  "a", "c", "e", "g"
//   I1:I8  2, 4, 4, 4, 5, 5, 7, 9
//   K1:N2  1, 2, 3, 4 / "a", "b", "c", "d"
// and the names Rate (0.2), Zone (Data!$C$1:$C$8), Doubled (Data!$C$2*2).
inline void fillData(Workbook &book)
{
    const char *const a[] = {"10", "20", nullptr, "'30", "TRUE", "-5", "2.5", "0"};
    const char *const b[] = {"apple", "Apple pie", "banana", "b*", "x?y", nullptr, "'10", "cherry"};
    const double d[] = {45306, 45351, 45291, 45352.5};
    const double i[] = {2, 4, 4, 4, 5, 5, 7, 9};
    const char *const f[] = {"one", "three", "five", "seven", "nine"};
    const char *const h[] = {"a", "c", "e", "g"};
    for (int r = 1; r <= 8; ++r) {
        // The recorded results count the apostrophes as part of the texts.
        const auto enter = [&book, r](int column, const char *entry) {
            const QString text = QString::fromUtf8(entry);
            if (text.startsWith(u'\''))
                book.setText(1, r, column, text);
            else
                book.setEntry(1, r, column, text);
        };
        if (a[r - 1])
            enter(1, a[r - 1]);
        if (b[r - 1])
            enter(2, b[r - 1]);
        book.setNumber(1, r, 3, r);
        book.setNumber(1, r, 9, i[r - 1]);
    }
    for (int r = 1; r <= 4; ++r) {
        book.setNumber(1, r, 4, d[r - 1]);
        book.setText(1, r, 8, QString::fromUtf8(h[r - 1]));
        book.setNumber(1, 1, 10 + r, r);
        book.setText(1, 2, 10 + r, QString(QChar(u'a' + r - 1)));
    }
    for (int r = 1; r <= 5; ++r) {
        book.setNumber(1, r, 5, 2 * r - 1);
        book.setText(1, r, 6, QString::fromUtf8(f[r - 1]));
    }
    book.setFormula(1, 1, 7, QStringLiteral("1/0"));
    book.setFormula(1, 2, 7, QStringLiteral("NA()"));
    book.setNumber(1, 3, 7, 5);
    book.setRowsHidden(1, 8, 8, true);
    book.defineName(QStringLiteral("Rate"), QStringLiteral("0.2"));
    book.defineName(QStringLiteral("Zone"), QStringLiteral("Data!$C$1:$C$8"));
    book.defineName(QStringLiteral("Doubled"), QStringLiteral("Data!$C$2*2"));
}

// Beside them, on "Data": P1:P6 numbers near the ends of the doubles (1E+300,
// 1E-300, -1E-300, 9.99999999999999E+307, 1E+15, 0.5); Q1 a #NUM! error, Q2 a
// #VALUE! error, Q3 a formula giving the empty text, Q4 an empty text. And
// three sheets "S1", "S2", "S3" after the others, each with 10 times its
// number in A1, its number in A2 and the text "t" in A3.
inline void fillExtremes(Workbook &book)
{
    const double p[] = {1e300, 1e-300, -1e-300, 9.99999999999999e307, 1e15, 0.5};
    for (int r = 1; r <= 6; ++r)
        book.setNumber(1, r, 16, p[r - 1]);
    book.setFormula(1, 1, 17, QStringLiteral("SQRT(-1)"));
    book.setFormula(1, 2, 17, QStringLiteral("\"a\"+1"));
    book.setFormula(1, 3, 17, QStringLiteral("\"\""));
    book.setText(1, 4, 17, QString());
    const int first = book.sheetCount() + 1;
    book.insertSheets(first, 3);
    for (int n = 1; n <= 3; ++n) {
        const int sheet = first + n - 1;
        book.setSheetName(sheet, QStringLiteral("S%1").arg(n));
        book.setNumber(sheet, 1, 1, 10 * n);
        book.setNumber(sheet, 2, 1, n);
        book.setText(sheet, 3, 1, QStringLiteral("t"));
    }
}

// A sheet "L" after the others, for lookups, criteria and texts:
//   A1:A8  10, 20, ..., 80 (ascending)      B1:B8  "dix", "vingt", ..., "quatre-vingts"
//   C1:C6  "abricot", "Banane", "cerise", "éclair", "fraise", "Zèbre" (ascending)
//   D1:D6  5, "5" (text), TRUE, <blank>, "abc", 3 (mixed)
//   E1:H3  1, 2, 3, 4 / "un", "deux", "trois", "quatre" / 1.5, 2.5, 3.5, 4.5
//   I1:I8  "Élève", "eleve", "élève", "École", "ecole", "maçon", "Maçon", "œuvre"
//   J1:J8  1 .. 8
//   K1:K5  90, 70, 50, 30, 10 (descending)
//   M1:M6  -2.5, -1.5, -0.5, 0.5, 1.5, 2.5
inline void fillLookups(Workbook &book)
{
    const int sheet = book.sheetCount() + 1;
    book.insertSheets(sheet, 1);
    book.setSheetName(sheet, QStringLiteral("L"));
    const char *const b[] = {"dix", "vingt", "trente", "quarante", "cinquante", "soixante", "soixante-dix",
                             "quatre-vingts"};
    const char *const c[] = {"abricot", "Banane", "cerise", "éclair", "fraise", "Zèbre"};
    const char *const e[] = {"un", "deux", "trois", "quatre"};
    const char *const i[] = {"Élève", "eleve", "élève", "École", "ecole", "maçon", "Maçon", "œuvre"};
    for (int r = 1; r <= 8; ++r) {
        book.setNumber(sheet, r, 1, 10 * r);
        book.setText(sheet, r, 2, QString::fromUtf8(b[r - 1]));
        book.setText(sheet, r, 9, QString::fromUtf8(i[r - 1]));
        book.setNumber(sheet, r, 10, r);
    }
    for (int r = 1; r <= 6; ++r) {
        book.setText(sheet, r, 3, QString::fromUtf8(c[r - 1]));
        book.setNumber(sheet, r, 13, r - 3.5);
    }
    book.setNumber(sheet, 1, 4, 5);
    book.setText(sheet, 2, 4, QStringLiteral("5"));
    book.setValue(sheet, 3, 4, Value::boolean(true));
    book.setText(sheet, 5, 4, QStringLiteral("abc"));
    book.setNumber(sheet, 6, 4, 3);
    for (int col = 1; col <= 4; ++col) {
        book.setNumber(sheet, 1, 4 + col, col);
        book.setText(sheet, 2, 4 + col, QString::fromUtf8(e[col - 1]));
        book.setNumber(sheet, 3, 4 + col, col + 0.5);
    }
    for (int r = 1; r <= 5; ++r)
        book.setNumber(sheet, r, 11, 110 - 20 * r);
}

} // namespace kz::sheet::testing
