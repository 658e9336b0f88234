#pragma once
// A small bill as the estimate window lays it, for the tests of the views.

#include "platform/sheet/workbook.h"

namespace kz::followup {

struct BillRow
{
    int row;
    const char *number;
    const char *text;
    const char *code;
    double quantity, unitCost, unitPrice;
};

inline constexpr int kBill = 2;

// A bill as the estimate window lays it: a parent task with two sub-tasks and
// its sub-total, a plain first-level task, the total excluding tax with the
// tax and the total including tax under it, and the options' last row.
inline void fillBill(sheet::Workbook &book, int lastRow = 18)
{
    book.insertSheets(2, 1);
    const BillRow rows[] = {
        {3, "Gros oeuvre", "", "NODE", 0, 0, 0},
        {4, "Fondations", "Semelles filantes", "0101010000000000", 10, 5, 6},
        {6, "Murs", "Parpaings de 20", "0101020000000000", 2, 100, 150},
        {8, "", "SOUS-TOTAL Gros oeuvre", "0101000000000000", 1, 250, 360},
        {10, "Peinture", "Deux couches", "0102000000000000", 4, 20, 30},
        {12, "", "MONTANT TOTAL HORS TAXES (EUR)", "0100000000000000", 0, 0, 0},
    };
    for (const BillRow &r : rows) {
        book.setText(kBill, r.row, 1, QString::fromUtf8(r.number));
        book.setText(kBill, r.row, 2, QString::fromUtf8(r.text));
        book.setText(kBill, r.row, 10, QString::fromUtf8(r.code));
        book.setNumber(kBill, r.row, 4, r.quantity);
        book.setNumber(kBill, r.row, 5, r.unitCost);
        book.setNumber(kBill, r.row, 8, r.unitPrice);
        book.setNumber(kBill, r.row, 6, r.quantity * r.unitCost);
        book.setNumber(kBill, r.row, 9, r.quantity * r.unitPrice);
    }
    book.setNumber(kBill, 12, 6, 330);
    book.setNumber(kBill, 12, 9, 480);
    book.setFormula(kBill, 13, 2, QStringLiteral("\"T.V.A. (\"&K2&\" %)\""));
    book.setText(kBill, 14, 2, QStringLiteral("MONTANT TOTAL T.T.C. (EUR)"));
    book.setText(kBill, lastRow, 10, QStringLiteral("LAST ROW"));
    book.setNumber(kBill, 1, 11, lastRow);
    book.setNumber(kBill, 1, 13, 12);
    book.setNumber(kBill, 2, 11, 20);   // the estimate's VAT rate
    // A special column of the bill.
    book.setText(kBill, 1, 27, QStringLiteral("Poids"));
}

// The task tree of the same estimate (sheet 1): quantities, the task priced
// by its total (column 14) and the one of forced price (column 15).
inline void fillTree(sheet::Workbook &book)
{
    const struct
    {
        const char *code;
        double quantity, byTotal, forced;
    } tasks[] = {{"0100000000000000", 1, 0, 0},
                 {"0101000000000000", 1, 0, 0},
                 {"0101010000000000", 10, 0, 0},
                 {"0101020000000000", 2, -1, 0},
                 {"0102000000000000", 4, 0, -1}};
    int row = 3;
    for (const auto &task : tasks) {
        book.setText(1, row, 10, QString::fromLatin1(task.code));
        book.setNumber(1, row, 4, task.quantity);
        book.setNumber(1, row, 14, task.byTotal);
        book.setNumber(1, row, 15, task.forced);
        ++row;
    }
}

} // namespace kz::followup
