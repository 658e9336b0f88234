// The report's source sheet built from the hand-off's bill: the bill as
// values cell by cell, its key columns, linked tasks, the free area below the
// totals and the hidden VAT.

#include "reports/engine/bill_sheet.h"
#include "reports/engine/hand_off.h"

#include "common/amount_in_words.h"
#include "common/message_table.h"
#include "platform/sheet/workbook.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kz::report {
namespace {

constexpr int kTree = 1, kBill = 2;

// A bill of one branch and two tasks, its totals from row 7:
//   3 NODE   1    Gros œuvre
//   4 task   1.1  Maçonnerie  m2  12 ... 45.5  =D4*H4
//   5 task   1.2  Enduit      m2  10 ... 20    =D5*H5
//   6 (branch total)
//   7 MONTANT TOTAL H.T.   =I4+I5
//   8 T.V.A.
//   9 MONTANT TOTAL T.T.C.
struct Fixture
{
    sheet::Workbook books[4];
    ReportHandOff handOff;
    ReportSettings settings;
    BillSheetState state;

    Fixture()
    {
        loadLanguageFileForTests();
        sheet::Workbook &q = books[3];
        q.insertSheets(2, 1);
        const struct
        {
            int row;
            const char *number, *text, *unit, *code;
            double quantity, price;
        } rows[] = {
            {3, "1", "Gros œuvre", "", "NODE", 0, 0},
            {4, "1.1", "Maçonnerie", "m2", "0101000000000000", 12, 45.5},
            {5, "1.2", "Enduit", "m2", "0102000000000000", 10, 20},
        };
        for (const auto &r : rows) {
            q.setText(kBill, r.row, 1, QString::fromUtf8(r.number));
            q.setText(kBill, r.row, 2, QString::fromUtf8(r.text));
            q.setText(kBill, r.row, 3, QString::fromUtf8(r.unit));
            q.setText(kBill, r.row, 10, QString::fromUtf8(r.code));
            q.setNumber(kBill, r.row, 12, r.row);
            if (r.quantity > 0) {
                q.setNumber(kBill, r.row, 4, r.quantity);
                q.setNumber(kBill, r.row, 8, r.price);
                q.setFormula(kBill, r.row, 9, QStringLiteral("D%1*H%1").arg(r.row));
            }
            q.setText(kTree, r.row, 10, QString::fromUtf8(r.code));
            q.setNumber(kTree, r.row, 12, r.row);
        }
        // The branch's total row carries the branch's code.
        q.setText(kBill, 6, 10, QStringLiteral("0100000000000000"));
        q.setText(kBill, 7, 2, QStringLiteral("MONTANT TOTAL H.T."));
        q.setFormula(kBill, 7, 9, QStringLiteral("I4+I5"));
        q.setText(kBill, 8, 2, QStringLiteral("T.V.A. 20 %"));
        q.setFormula(kBill, 8, 9, QStringLiteral("I7*0.2"));
        q.setText(kBill, 9, 2, msg(4804));
        q.setFormula(kBill, 9, 9, QStringLiteral("I7+I8"));
        q.setNumber(kBill, 1, 13, 7); // T
        handOff.MaxiTotalLine = 2;
        handOff.FreeBottomLines = 2;
        handOff.EnvirWord = 0;
    }

    void build()
    {
        BuildBillSheet({books[0], books[1], books[2], books[3]}, handOff, settings, msg(5139), state);
    }
    const sheet::Workbook &report() const { return books[1]; }
};

TEST(BillSheet, TheBillArrivesAsValuesCellByCellWithItsKeys)
{
    Fixture f;
    f.build();
    const sheet::Workbook &q = f.books[3];
    for (int row = 3; row <= 9; ++row)
        for (int column = 1; column <= 9; ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            if (row >= 7 && column == 1)
                continue; // the total rows' numbers are blanks
            EXPECT_EQ(f.report().text(1, row, column), q.text(kBill, row, column));
            EXPECT_FALSE(f.report().hasFormula(1, row, column));
        }
    EXPECT_EQ(f.report().number(1, 4, 9), 546);
    EXPECT_DOUBLE_EQ(f.report().number(1, 9, 9), (546 + 200) * 1.2);
    EXPECT_EQ(f.report().text(1, 7, 1), QString(10, QLatin1Char(' ')));
    // Key columns: kind, sequence key, tree row; columns 10 to 109 left empty.
    EXPECT_EQ(f.report().text(1, 4, kRowKindColumn), QStringLiteral("0101000000000000"));
    EXPECT_EQ(f.report().number(1, 3, kSequenceKeyColumn), 10000);
    // The branch's title and total rows are no task rows of the report.
    EXPECT_EQ(f.report().text(1, 3, kRowKindColumn), QStringLiteral("WAS"));
    EXPECT_EQ(f.report().text(1, 6, kRowKindColumn), QStringLiteral("WAS"));
    EXPECT_EQ(f.report().text(1, 5, kRowKindColumn), QStringLiteral("0102000000000000"));
    EXPECT_EQ(f.report().number(1, 5, kSequenceKeyColumn), 30000);
    EXPECT_EQ(f.report().number(1, 5, kTreeRowColumn), 5);
    EXPECT_EQ(f.report().number(1, 4, kLevelColumn), 2);
    EXPECT_EQ(f.report().cellType(1, 4, 10), sheet::CellType::Empty);
    // The sheet ends at the totals and their free rows.
    EXPECT_EQ(f.state.LastBillRow, 9);
    EXPECT_EQ(f.report().lastRow(1), 9);
    EXPECT_EQ(f.state.priceDecimals, 2);
}

TEST(BillSheet, LinkedTasksShowUnderTheFirstTasksCodeAndKeepTheirOwn)
{
    Fixture f;
    f.books[3].setNumber(kTree, 4, 47, 32000);
    f.books[3].setNumber(kTree, 5, 47, 32000);
    f.build();
    EXPECT_EQ(f.report().text(1, 5, kRowKindColumn), QStringLiteral("0101000000000000"));
    EXPECT_EQ(f.report().text(1, 5, kOwnCodeColumn), QStringLiteral("0102000000000000"));
    EXPECT_EQ(f.report().text(1, 4, kOwnCodeColumn), QString());
    EXPECT_TRUE(f.state.LinkedCodesSubstituted);
    // With the coefficient mode the link fields mean coefficients: no links.
    Fixture coefficients;
    coefficients.handOff.EnvirWord = 0x800;
    coefficients.books[3].setNumber(kTree, 4, 47, 1);
    coefficients.books[3].setNumber(kTree, 5, 47, 1);
    coefficients.build();
    EXPECT_EQ(coefficients.report().text(1, 5, kRowKindColumn), QStringLiteral("0102000000000000"));
}

TEST(BillSheet, TheFreeAreaCountsOnlyWhenItsMarkerStandsMoreThanThreeRowsAboveItsEnd)
{
    const struct
    {
        int markerRow;
        int freeEnd;
        int lastBillRow;
    } cases[] = {
        {12, 16, 16 + 1}, // four rows: the free area, and its hidden start row
        {13, 16, 7 + 4 + 1}, // exactly three: the totals and their free rows
        {0, 16, 7 + 4 + 1},  // no marker
    };
    for (const auto &c : cases) {
        Fixture f;
        f.handOff.FreeBottomLines = 4;
        f.books[3].setNumber(kBill, 1, 11, c.freeEnd);
        if (c.markerRow)
            f.books[3].setText(kBill, c.markerRow, 1, msg(5139));
        f.build();
        EXPECT_EQ(f.state.LastBillRow, c.lastBillRow) << c.markerRow;
        EXPECT_EQ(f.report().text(1, 10, 1), QStringLiteral("START FREE AREA HERE")) << c.markerRow;
        EXPECT_TRUE(f.report().isRowHidden(1, 10));
    }
    // Free rows no more than the totals: no start row.
    Fixture f;
    f.build();
    EXPECT_NE(f.report().text(1, 10, 1), QStringLiteral("START FREE AREA HERE"));
}

TEST(BillSheet, HiddenVatLeavesTheTotalWithoutVat)
{
    Fixture f;
    f.settings.HideVAT = true;
    f.build();
    EXPECT_EQ(f.state.LastBillRow, 7);
    EXPECT_EQ(f.report().text(1, 7, 2), msg(4795));
    EXPECT_EQ(f.report().number(1, 7, 9), 746);
    EXPECT_EQ(f.report().format(1, 7, 5).bottom.style, 1);
    EXPECT_EQ(f.report().text(1, 8, 2), QString());

    // A bill without the row of the total with VAT is left as it is.
    Fixture none;
    none.settings.HideVAT = true;
    none.books[3].setText(kBill, 9, 2, QStringLiteral("NET À PAYER"));
    none.build();
    EXPECT_EQ(none.state.LastBillRow, 9);
    EXPECT_EQ(none.report().text(1, 9, 2), QStringLiteral("NET À PAYER"));
}

TEST(BillSheet, PriceDecimalsFollowTheEstimatesRounding)
{
    const int expected[][2] = {{0, 2}, {1, 1}, {2, 0}, {3, -1}, {4, -2}, {5, 0}, {-1, 0}};
    for (const auto &c : expected)
        EXPECT_EQ(PriceDecimals(c[0]), c[1]) << c[0];
}

} // namespace
} // namespace kz::report

namespace kz::report {
namespace {

TEST(BillSheet, AmountsInWordsGoUnderTheTotalsTheModeNames)
{
    loadLanguageFileForTests();
    const QString totalWords = AmountInWords(746, QString(), QStringLiteral("euros"), 0, QStringLiteral("euro"),
                                             QStringLiteral("centime"), QStringLiteral("centimes"));
    const QString vatWords = AmountInWords(895.2, QString(), QStringLiteral("euros"), 0, QStringLiteral("euro"),
                                           QStringLiteral("centime"), QStringLiteral("centimes"));
    const struct
    {
        int mode;
        std::vector<std::pair<int, QString>> rows; // column 2 of the rows below the bill
        int lastBillRow;
    } cases[] = {
        {0, {{7, QStringLiteral("MONTANT TOTAL H.T.")}, {8, QStringLiteral("T.V.A. 20 %")}}, 9},
        {1, {{7, QStringLiteral("MONTANT TOTAL H.T.")}, {8, totalWords}, {9, QStringLiteral("T.V.A. 20 %")}}, 10},
        {2, {{9, msg(4804)}, {10, vatWords}}, 10},
        {3, {{7, QStringLiteral("MONTANT TOTAL H.T.")}, {8, totalWords}, {9, QStringLiteral("T.V.A. 20 %")},
             {11, msg(4804)}, {12, vatWords}}, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        Fixture f;
        f.settings.ReportedCurLetterMode = c.mode;
        f.settings.ReportedSingleCur = QStringLiteral("euro");
        f.settings.ReportedMultipleCur = QStringLiteral("euros");
        f.settings.ReportedSingleCent = QStringLiteral("centime");
        f.settings.ReportedMultipleCent = QStringLiteral("centimes");
        f.build();
        for (const auto &[row, text] : c.rows)
            EXPECT_EQ(f.report().text(1, row, 2), text) << "row " << row;
        EXPECT_EQ(f.state.LastBillRow, c.lastBillRow);
    }
}

} // namespace
} // namespace kz::report
