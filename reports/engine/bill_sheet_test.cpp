// The report's source sheet built from the hand-off's bill: the bill as
// values cell by cell, its key columns, linked tasks, the free area below the
// totals and the hidden VAT.

#include "reports/engine/bill_sheet.h"
#include "reports/engine/hand_off.h"
#include "reports/engine/task_records.h"

#include "common/amount_in_words.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "platform/sheet/workbook.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kz::report {
namespace {

// Sheet numbers in the hand-off workbook. A tree row carries its task's code in column 10 and the
// bill row it belongs to in column 12. The two row numbers are equal in Fixture but differ in
// spacedBill, where tree row 4 points to bill row 5.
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
    // The index follows ReportBooks: 0 the export copy, 1 the report's source sheet, 2 the
    // profile, 3 the hand-off. build() passes them by reference, so a test prepares books 2 and 3
    // beforehand and reads the result from book 1.
    sheet::Workbook books[4];
    ReportHandOff handOff;
    ReportSettings settings;
    BillSheetState state;
    TaskRecords tasks;
    // Stays false until task() is called. build() then passes a null task table, which is not the
    // same as passing an empty one.
    bool withTasks = false;

    Fixture()
    {
        // Must come before the first msg() below, since the bill's own labels are taken from the
        // loaded table.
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
            // The branch row has quantity 0 here, so its quantity, price and amount cells stay
            // empty instead of holding zeros.
            if (r.quantity > 0) {
                q.setNumber(kBill, r.row, 4, r.quantity);
                q.setNumber(kBill, r.row, 8, r.price);
                // The one argument fills both places: row 4 gives D4*H4 = 12 * 45.5 = 546 and row
                // 5 gives D5*H5 = 10 * 20 = 200. Every later total rests on these two amounts.
                q.setFormula(kBill, r.row, 9, QStringLiteral("D%1*H%1").arg(r.row));
            }
            q.setText(kTree, r.row, 10, QString::fromUtf8(r.code));
            q.setNumber(kTree, r.row, 12, r.row);
        }
        // The branch's total row carries the branch's code.
        q.setText(kBill, 6, 10, QStringLiteral("0100000000000000"));
        q.setText(kBill, 7, 2, QStringLiteral("MONTANT TOTAL H.T."));
        // The totals come to 746 without VAT, 149.2 of VAT and 895.2 with VAT.
        q.setFormula(kBill, 7, 9, QStringLiteral("I4+I5"));
        q.setText(kBill, 8, 2, QStringLiteral("T.V.A. 20 %"));
        q.setFormula(kBill, 8, 9, QStringLiteral("I7*0.2"));
        // This label has to be the table's own text: the row of the total with VAT is found by it,
        // and with another wording HideVAT leaves the bill as it is.
        q.setText(kBill, 9, 2, msg(4804));
        q.setFormula(kBill, 9, 9, QStringLiteral("I7+I8"));
        // Row 1, column 13 of the bill says where the totals start. It must agree with the rows
        // written above, or the totals would be looked for in the wrong place.
        q.setNumber(kBill, 1, 13, 7); // T
        handOff.MaxiTotalLine = 2;
        // With T = 7, MaxiTotalLine = 2 makes row 9 the last total. Two free rows do not go beyond
        // that, so the bill ends at row 9. A test that raises this to 4 gets a start row at 10 and
        // an end at 7 + 4 + 1 = 12.
        handOff.FreeBottomLines = 2;
        handOff.EnvirWord = 0;
    }

    // Runs the builder on the fixture's books and state as they stand. Nothing is reset in
    // between, so a second call sees what the first one left. No estimate database is passed.
    void build()
    {
        BuildBillSheet({books[0], books[1], books[2], books[3]}, handOff, settings, msg(5139), state,
                       withTasks ? &tasks : nullptr);
    }
    const sheet::Workbook &report() const { return books[1]; }

    // A task of the estimate's task table, with its coefficients (label, value).
    TaskRecord &task(const char *code, std::vector<std::pair<QString, double>> coefficients = {})
    {
        // Adding one record is enough to make build() pass the table. From then on, a task of the
        // bill without a record counts as missing from the estimate once coefficients are asked
        // for.
        withTasks = true;
        TaskRecord record;
        record.code = QString::fromLatin1(code);
        record.quantity = 1;
        record.quantityIsNull = false;
        // Coefficients fill the slots from index 0 in the given order, which is also the order in
        // which they are applied and shown. The slots are indexed directly, so the list must not
        // be longer than the record's arrays.
        for (size_t i = 0; i < coefficients.size(); ++i) {
            record.coefficientLabels[i] = coefficients[i].first;
            record.coefficientValues[i] = coefficients[i].second;
        }
        // The reference lets a test set forced prices, the quantity or the minute flag on the
        // stored record. The tests finish with one reference before they add the next record.
        return tasks.add(record);
    }
    // Leaves the language and ReportedGenreWord at their defaults. inWords() passes the same
    // values, so the expected and the reported words are formed alike.
    void wordsInEuros(int mode)
    {
        settings.ReportedCurLetterMode = mode;
        settings.ReportedSingleCur = QStringLiteral("euro");
        settings.ReportedMultipleCur = QStringLiteral("euros");
        settings.ReportedSingleCent = QStringLiteral("centime");
        settings.ReportedMultipleCent = QStringLiteral("centimes");
    }
};

// The expected wording for an amount under wordsInEuros(). Mind the argument order: the plural of
// the currency comes before its singular, while the cent goes singular first.
QString inWords(double amount)
{
    return AmountInWords(amount, QString(), QStringLiteral("euros"), 0, QStringLiteral("euro"),
                         QStringLiteral("centime"), QStringLiteral("centimes"));
}

// Compares the report with the evaluated hand-off bill cell by cell over rows 3 to 9, then checks
// that formulas have become plain values and that the key columns are filled.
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
    // Reached in the bill as 746 + 149.2 and here as 746 * 1.2, so the comparison allows for
    // floating-point rounding.
    EXPECT_DOUBLE_EQ(f.report().number(1, 9, 9), (546 + 200) * 1.2);
    EXPECT_EQ(f.report().text(1, 7, 1), QString(10, QLatin1Char(' ')));
    // Key columns: kind, sequence key, tree row; columns 10 to 109 left empty.
    EXPECT_EQ(f.report().text(1, 4, kRowKindColumn), QStringLiteral("0101000000000000"));
    // The keys rise by 10000 a row, starting at row 3: row 3 has 10000 and row 5 has 30000.
    EXPECT_EQ(f.report().number(1, 3, kSequenceKeyColumn), 10000);
    // The branch's title and total rows are no task rows of the report.
    EXPECT_EQ(f.report().text(1, 3, kRowKindColumn), QStringLiteral("WAS"));
    EXPECT_EQ(f.report().text(1, 6, kRowKindColumn), QStringLiteral("WAS"));
    EXPECT_EQ(f.report().text(1, 5, kRowKindColumn), QStringLiteral("0102000000000000"));
    EXPECT_EQ(f.report().number(1, 5, kSequenceKeyColumn), 30000);
    EXPECT_EQ(f.report().number(1, 5, kTreeRowColumn), 5);
    // The bill alone: the task levels served the roll-up of the user columns
    // and are gone.
    EXPECT_EQ(f.report().cellType(1, 4, kLevelColumn), sheet::CellType::Empty);
    EXPECT_EQ(f.report().cellType(1, 4, 10), sheet::CellType::Empty);
    // The sheet ends at the totals and their free rows.
    EXPECT_EQ(f.state.LastBillRow, 9);
    EXPECT_EQ(f.report().lastRow(1), 9);
    EXPECT_EQ(f.state.priceDecimals, 2);
}

// Two tree rows with the same link value in column 47 form a linked pair. The second task's row
// takes the first one's code as its kind and keeps its own code in kOwnCodeColumn; the first
// task's own-code cell stays empty.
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
    // Bit 0x800 of EnvirWord switches the coefficient mode on. Both tree rows again share one
    // value in column 47, yet each task keeps its own code.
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
    // The marker needs a distance of more than three rows to the end: 16 - 12 = 4 counts and the
    // bill ends at 17, while 16 - 13 = 3 does not and the bill ends at 12, just as without a
    // marker.
    for (const auto &c : cases) {
        Fixture f;
        f.handOff.FreeBottomLines = 4;
        // Row 1, column 11 of the bill holds the last row of the free area.
        f.books[3].setNumber(kBill, 1, 11, c.freeEnd);
        if (c.markerRow)
            f.books[3].setText(kBill, c.markerRow, 1, msg(5139));
        f.build();
        EXPECT_EQ(f.state.LastBillRow, c.lastBillRow) << c.markerRow;
        // The start row follows the last total, 7 + 2 + 1 = 10, whether or not the marker counted.
        // It is the extra 1 in each expected last row.
        EXPECT_EQ(f.report().text(1, 10, 1), QStringLiteral("START FREE AREA HERE")) << c.markerRow;
        EXPECT_TRUE(f.report().isRowHidden(1, 10));
    }
    // Free rows no more than the totals: no start row.
    Fixture f;
    f.build();
    EXPECT_NE(f.report().text(1, 10, 1), QStringLiteral("START FREE AREA HERE"));
}

// Hiding the VAT drops rows 8 and 9 and renames row 7, whose amount stays 746. Row 7 is then the
// last one and so takes the closing bottom line.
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
    // Only the label changes, the amounts stay. Without a recognised total with VAT nothing is
    // removed, and the bill still ends at row 9.
    none.books[3].setText(kBill, 9, 2, QStringLiteral("NET À PAYER"));
    none.build();
    EXPECT_EQ(none.state.LastBillRow, 9);
    EXPECT_EQ(none.report().text(1, 9, 2), QStringLiteral("NET À PAYER"));
}

TEST(BillSheet, PriceDecimalsFollowTheEstimatesRounding)
{
    // Each pair is the setting and the expected decimals. From 0 to 4 the result is 2 minus the
    // setting, so 4 gives -2; the values tried outside that range, 5 and -1, give 0.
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
    // The table of cases below calls msg() before any Fixture exists, so the language file has to
    // be loaded here as well.
    loadLanguageFileForTests();
    const QString totalWords = AmountInWords(746, QString(), QStringLiteral("euros"), 0, QStringLiteral("euro"),
                                             QStringLiteral("centime"), QStringLiteral("centimes"));
    const QString vatWords = AmountInWords(895.2, QString(), QStringLiteral("euros"), 0, QStringLiteral("euro"),
                                           QStringLiteral("centime"), QStringLiteral("centimes"));
    // Each amount in words takes a row of its own and pushes down what follows. Mode 1 adds row 8
    // and moves the VAT to row 9; mode 2 adds row 10 under the total with VAT; mode 3 adds three
    // rows, so the bill ends at 9 + 3 = 12.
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
        // Only the listed rows are compared. In mode 3, row 10 is not among them: it lies between
        // the VAT and the total with VAT.
        for (const auto &[row, text] : c.rows)
            EXPECT_EQ(f.report().text(1, row, 2), text) << "row " << row;
        EXPECT_EQ(f.state.LastBillRow, c.lastBillRow);
    }
}

} // namespace
} // namespace kz::report

namespace kz::report {
namespace {

TEST(BillSheet, EachTasksCoefficientsShowHowItsSellingPriceIsBuilt)
{
    for (const bool percent : {false, true}) {
        SCOPED_TRACE(percent ? "in per cent" : "as numbers");
        Fixture f;
        f.handOff.EnvirWord = 0x800;
        f.settings.PercentCoefficients = percent;
        // The branch's own record has no coefficients, so nothing is inserted before its total row
        // and the five added rows all belong to the first task.
        f.task("0100000000000000");
        // A coefficient of 0 counts as 1; one other than 1 without label is named anyway.
        f.task("0101000000000000", {{QStringLiteral("Frais généraux"), 1.1}, {QString(), 0.95}, {QString(), 0}});
        // 1 and 0 both count as 1, so this task's price has no steps to show.
        f.task("0102000000000000", {{QString(), 1}, {QString(), 0}});
        f.build();
        const sheet::Workbook &r = f.report();
        // The task's base price: 546 / 0.95 / 1.1, each step to the cent.
        EXPECT_DOUBLE_EQ(r.number(1, 4, 8), 522.49);
        EXPECT_DOUBLE_EQ(r.number(1, 4, 9), 522.49 * 12);
        EXPECT_EQ(r.text(1, 5, 2), QString());
        EXPECT_EQ(r.text(1, 6, 2), QStringLiteral("Frais généraux"));
        EXPECT_EQ(r.text(1, 7, 2), msg(1608));
        if (percent) {
            // In per cent a coefficient shows as its signed distance from 1: 1.1 becomes +10 % and
            // 0.95 becomes -5 %.
            EXPECT_EQ(r.text(1, 6, 4), QStringLiteral("+10 %"));
            EXPECT_EQ(r.text(1, 7, 4), QStringLiteral("-5 %"));
        } else {
            EXPECT_EQ(r.number(1, 6, 4), 1.1);
            EXPECT_EQ(r.number(1, 7, 4), 0.95);
        }
        // Column 9 carries the running amount: 522.49 * 1.1 gives 574.74 to the cent, and 574.74 *
        // 0.95 gives 546. Column 8 carries what the step adds, here 52.25.
        EXPECT_DOUBLE_EQ(r.number(1, 6, 9), 574.74);
        EXPECT_DOUBLE_EQ(r.number(1, 6, 8), 574.74 - 522.49);
        EXPECT_DOUBLE_EQ(r.number(1, 7, 9), 546.0);
        EXPECT_EQ(r.format(1, 7, 8).numberFormat.left(1), QStringLiteral("+"));
        EXPECT_TRUE(r.format(1, 6, 2).italic);
        // The closing row: the task's number and its selling total.
        EXPECT_EQ(r.text(1, 9, 2), msg(6130) + QStringLiteral(" 1.1"));
        EXPECT_EQ(r.number(1, 9, 9), 546);
        EXPECT_TRUE(r.format(1, 9, 9).bold);
        // A task whose coefficients are all 1 gets no rows.
        EXPECT_EQ(r.text(1, 10, 2), QStringLiteral("Enduit"));
        EXPECT_EQ(r.text(1, 11, 2), QString());
        // Five rows were added for the first task, rows 5 to 9, so the last total moves from row 9
        // to row 14.
        EXPECT_EQ(f.state.LastBillRow, 9 + 5);
    }
    // Hidden by the report's setting.
    Fixture hidden;
    hidden.handOff.EnvirWord = 0x800;
    hidden.settings.HideCoefficients = true;
    // A coefficient of 1.1 would normally get rows. With HideCoefficients the next task follows
    // directly in row 5.
    hidden.task("0101000000000000", {{QStringLiteral("Marge"), 1.1}});
    hidden.build();
    EXPECT_EQ(hidden.report().text(1, 5, 2), QStringLiteral("Enduit"));
}

TEST(BillSheet, ATaskMissingFromTheEstimateIsSaidOnceAndGetsNoCoefficients)
{
    // Takes the place of the message box, so the text shown can be read back.
    ScopedScriptedPrompts prompts;
    Fixture f;
    f.handOff.EnvirWord = 0x800;
    f.task("0101000000000000", {{QStringLiteral("Marge"), 1.5}});
    // Replacing the table drops the record just added while withTasks stays true. With only the
    // branch added again, both 1.1 and 1.2 are missing, yet a single message is expected, naming
    // 1.1.
    f.tasks = TaskRecords();
    f.task("0100000000000000");
    f.build();
    ASSERT_EQ(prompts->messageTexts().size(), 1);
    EXPECT_EQ(prompts->messageTexts().first(),
              msg(994) + QStringLiteral(" 1.1 1.1\r\r") + msg(2564));
    EXPECT_EQ(f.report().text(1, 5, 2), QStringLiteral("Enduit"));
}

// The branch's record has a forced total of 800 and two coefficients; the tasks have forced prices
// that differ from the bill's (600 against 546, 220 against 200), so the checks can tell which
// source was used.
TEST(BillSheet, TheEstimatesCoefficientsFollowItsForcedPrices)
{
    ScopedScriptedPrompts prompts;
    Fixture f;
    f.handOff.EnvirWord = 0x800 | 0x4000;
    TaskRecord &estimate = f.task("0100000000000000", {{QStringLiteral("Remise"), 0.9}, {QStringLiteral("Aléas"), 1.05}});
    estimate.forcedTotalPrice = 800;
    TaskRecord &first = f.task("0101000000000000");
    first.forcedUnitPrice = 50;
    first.forcedTotalPrice = 600;
    TaskRecord &second = f.task("0102000000000000");
    second.forcedUnitPrice = 22;
    second.forcedTotalPrice = 220;
    f.build();
    // No message may appear, since the branch and both tasks have a record. On failure the
    // messages received are printed.
    EXPECT_TRUE(prompts->messageTexts().isEmpty()) << prompts->messageTexts().join('|').toStdString();
    const sheet::Workbook &r = f.report();
    // The forced prices of the tasks in place of the bill's.
    EXPECT_EQ(r.number(1, 4, 8), 50);
    EXPECT_EQ(r.number(1, 4, 9), 600);
    // Five rows before the branch's total (row 6 before): base, blank, two coefficients.
    EXPECT_EQ(r.text(1, 6, 2), msg(6128));
    EXPECT_EQ(r.number(1, 6, 9), 800);
    EXPECT_TRUE(r.format(1, 6, 2).bold);
    EXPECT_EQ(r.text(1, 8, 2), QStringLiteral("Remise"));
    // The forced total runs through the coefficients in order: 800 * 0.9 = 720, a step of -80,
    // then 720 * 1.05 = 756.
    EXPECT_EQ(r.number(1, 8, 9), 720);
    EXPECT_EQ(r.number(1, 8, 8), -80);
    EXPECT_EQ(r.text(1, 9, 2), QStringLiteral("Aléas"));
    EXPECT_EQ(r.number(1, 9, 9), 756);
    EXPECT_EQ(r.number(1, 10, 9), 220);
    // The anchor is gone from the branch's total row.
    EXPECT_EQ(r.text(1, 11, 1), QString());
    EXPECT_EQ(r.text(1, 11, kRowKindColumn), QStringLiteral("WAS"));
    EXPECT_EQ(f.state.LastBillRow, 9 + 5);
}

TEST(BillSheet, InModeFiveTheWordsGoUnderEveryTaskWithAMinuteAndEveryBranchTotal)
{
    Fixture f;
    f.wordsInEuros(5);
    // The plain fixture's branch total row has a code but no text or amount. Both are needed here:
    // the label marks it as a branch total, and the amount, 546 + 200 = 746, is what gets written
    // in words.
    f.books[3].setText(kBill, 6, 2, msg(6130) + QStringLiteral(" 1"));
    f.books[3].setFormula(kBill, 6, 9, QStringLiteral("I4+I5"));
    // Only the first task has a minute. The second has a record without one, which shows that a
    // record alone brings no words.
    f.task("0101000000000000").isAMinute = true;
    f.task("0102000000000000");
    f.build();
    const sheet::Workbook &r = f.report();
    // Under "Maçonnerie" (with a minute), its unit first.
    EXPECT_EQ(r.text(1, 5, 2), QString());
    // Words under a task take two rows, a blank one and the text, so "Enduit" moves from row 5 to
    // row 7 and the branch total from row 6 to row 8, with its own words in row 10.
    EXPECT_EQ(r.text(1, 6, 2), QStringLiteral("m2 : ") + inWords(546));
    EXPECT_TRUE(r.format(1, 6, 2).italic);
    // Not under "Enduit", which has none.
    EXPECT_EQ(r.text(1, 7, 2), QStringLiteral("Enduit"));
    EXPECT_EQ(r.text(1, 8, 2), msg(6130) + QStringLiteral(" 1"));
    // Under the branch's total, without a unit.
    EXPECT_EQ(r.text(1, 10, 2), msg(3744) + QLatin1Char(' ') + inWords(746));
    // The profile may ask for the words alone.
    Fixture bare;
    bare.wordsInEuros(5);
    bare.books[2].insertSheets(2, 1);
    // A value other than 0 in row 1, column 15 of the profile's second sheet leaves the unit out.
    // The first fixture has no such sheet, and a cell that cannot be read counts as asking for the
    // unit.
    bare.books[2].setNumber(2, 1, 15, 1);
    bare.task("0101000000000000").isAMinute = true;
    bare.build();
    EXPECT_EQ(bare.report().text(1, 6, 2), inWords(546));
}

TEST(BillSheet, OneTaskOfQuantityOneMakesASingleTaskEstimate)
{
    const struct
    {
        int tasks;
        double quantity;
        bool single;
    } cases[] = {{1, 1, true}, {1, 2, false}, {2, 1, false}};
    // The record of the branch is in the table in every case and does not count as a task. One
    // task of quantity 1 passes; a quantity of 2 or a second task does not.
    for (const auto &c : cases) {
        Fixture f;
        f.task("0100000000000000");
        f.task("0101000000000000").quantity = c.quantity;
        if (c.tasks == 2)
            f.task("0102000000000000");
        f.build();
        EXPECT_EQ(f.state.SingleTaskEstimate, c.single) << c.tasks << " " << c.quantity;
    }
}

} // namespace
} // namespace kz::report

namespace kz::report {
namespace {

// A bill laid out with a blank row before each task:
//   3 NODE 1 Gros œuvre, 5 task 1.1 (546), 7 task 1.2 (amount `second`),
//   9 the branch's total, 10 the total.
void spacedBill(sheet::Workbook &q, double second, bool secondNotAvailable = false)
{
    // Removes the bill the Fixture constructor wrote, so the second sheet must be inserted again.
    // The hand-off's row counts are not touched: a test that checks where this bill ends sets them
    // to 0 itself, as it has a single total row.
    q.clear();
    q.insertSheets(2, 1);
    // billRow goes to tree column 12 and first to tree column 13. They differ for the branch only:
    // its total is in row 9 and its title in row 3.
    const struct
    {
        int treeRow, billRow;
        const char *number, *text, *code;
        double amount;
        int first;
    } tasks[] = {
        {3, 9, "1", "Gros œuvre", "0100000000000000", 546 + second, 3},
        {4, 5, "1.1", "Maçonnerie", "0101000000000000", 546, 5},
        {5, 7, "1.2", "Enduit", "0102000000000000", second, 7},
    };
    for (const auto &t : tasks) {
        q.setText(kTree, t.treeRow, 10, QString::fromLatin1(t.code));
        q.setNumber(kTree, t.treeRow, 9, t.amount);
        q.setNumber(kTree, t.treeRow, 12, t.billRow);
        q.setNumber(kTree, t.treeRow, 13, t.first);
        q.setText(kBill, t.billRow, 1, QString::fromUtf8(t.number));
        q.setText(kBill, t.billRow, 2, QString::fromUtf8(t.text));
        q.setText(kBill, t.billRow, 10, QString::fromLatin1(t.code));
        q.setNumber(kBill, t.billRow, 9, t.amount);
    }
    // Has to follow the loop, as it overwrites the amount just written in the tree. The bill
    // itself keeps the plain number, so only the tree says that the price is not available.
    if (secondNotAvailable)
        q.setText(kTree, 5, 9, QStringLiteral("#N/A"));
    q.setText(kBill, 3, 1, QStringLiteral("1"));
    q.setText(kBill, 3, 2, QStringLiteral("Gros œuvre"));
    q.setText(kBill, 3, 10, QStringLiteral("NODE"));
    q.setText(kBill, 9, 2, msg(6130) + QStringLiteral(" 1"));
    q.setText(kBill, 10, 2, QStringLiteral("MONTANT TOTAL H.T."));
    q.setNumber(kBill, 10, 9, 546 + second);
    q.setNumber(kBill, 1, 13, 10);
}

TEST(BillSheet, WithDetailLinesATaskWithoutAmountLeavesTheReport)
{
    const struct
    {
        const char *name;
        double second;
        bool notAvailable;
        bool removed;
    } cases[] = {
        {"a task at 0 beside one priced", 0, false, true},
        {"a priced task", 20, false, false},
        {"a task whose selling price cannot be trusted", 0, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.handOff.MaxiTotalLine = 0;
        f.handOff.FreeBottomLines = 0;
        spacedBill(f.books[3], c.second, c.notAvailable);
        f.settings.WithDetailLines = true;
        f.build();
        const sheet::Workbook &r = f.report();
        EXPECT_EQ(r.text(1, 5, 2), QStringLiteral("Maçonnerie"));
        EXPECT_EQ(f.state.HandOffWorkbookAltered, c.removed);
        if (c.removed) {
            // The removed task takes its blank row with it: the branch total moves from row 9 to
            // row 7 and the total from row 10 to row 8. state.totalRow has to follow, as later
            // steps find the total through it.
            EXPECT_EQ(r.text(1, 7, 2), msg(6130) + QStringLiteral(" 1"));
            EXPECT_EQ(r.text(1, 8, 2), QStringLiteral("MONTANT TOTAL H.T."));
            EXPECT_EQ(f.state.totalRow, 8);
            EXPECT_EQ(f.state.LastBillRow, 8);
        } else {
            EXPECT_EQ(r.text(1, 7, 2), QStringLiteral("Enduit"));
            EXPECT_EQ(f.state.totalRow, 10);
        }
    }
    // Without detail lines nothing is removed.
    Fixture plain;
    // The same bill with a task at 0, but without WithDetailLines: the task stays in row 7.
    spacedBill(plain.books[3], 0);
    plain.build();
    EXPECT_EQ(plain.report().text(1, 7, 2), QStringLiteral("Enduit"));
}

// The second task, its blank row and the branch total go, so the total moves up from row 10 to row
// 7. The first task's row stays as a marker with its text emptied.
TEST(BillSheet, OneBlockKeepsTheFirstTaskRowMarkedAndTheTotals)
{
    Fixture f;
    f.handOff.MaxiTotalLine = 0;
    f.handOff.FreeBottomLines = 0;
    spacedBill(f.books[3], 20);
    f.settings.OneDetail = true;
    f.wordsInEuros(1);
    f.build();
    const sheet::Workbook &r = f.report();
    // The branch's title row, then the first task's row, marked and emptied.
    EXPECT_EQ(r.text(1, 3, 2), QStringLiteral("Gros œuvre"));
    EXPECT_EQ(r.text(1, 5, 1), QStringLiteral("> > "));
    EXPECT_EQ(r.text(1, 5, 2), QString());
    EXPECT_EQ(r.text(1, 7, 2), QStringLiteral("MONTANT TOTAL H.T."));
    // The words go under the total where it now is.
    EXPECT_EQ(f.state.totalRow, 7);
    // The words show 546 + 20 = 566 and stand under row 7, so they are placed after the rows have
    // been removed. Done earlier, they would aim at the old row 10.
    EXPECT_EQ(r.text(1, 8, 2), inWords(566));
}

TEST(BillSheet, TheBillNamesTheTasksByTheirTextsWhenAsked)
{
    Fixture f;
    sheet::Workbook &q = f.books[3];
    // The formula below refers to the tree sheet by name, so the sheet must have this name for the
    // formula to resolve.
    q.setSheetName(kTree, QStringLiteral("Arborescence"));
    q.setText(kTree, 4, 1, QStringLiteral("1.1"));
    q.setText(kTree, 4, 2, QStringLiteral("Maçonnerie"));
    // Evaluates to the branch total's label followed by the number in the tree's cell A4, "1.1".
    // With labels asked for, the report shows the text of the tree's column 2 instead, and the
    // leading words change too.
    q.setFormula(kBill, 6, 2, QStringLiteral("\"%1 \" & Arborescence!A4").arg(msg(6130)));
    f.settings.LabelsInsteadOfNumbers = true;
    f.build();
    EXPECT_EQ(f.report().text(1, 6, 2), msg(6318) + QStringLiteral(" Maçonnerie"));
    EXPECT_TRUE(f.state.LabelsShownInBill);
    // The second build runs on the same books and state, so it checks that a bill switched to
    // texts goes back to numbers.
    f.settings.LabelsInsteadOfNumbers = false;
    f.build();
    EXPECT_EQ(f.report().text(1, 6, 2), msg(6130) + QStringLiteral(" 1.1"));
    EXPECT_FALSE(f.state.LabelsShownInBill);
}

} // namespace
} // namespace kz::report

namespace kz::report {
namespace {

TEST(BillSheet, AnAmountThatCannotBeTrustedIsNotWrittenInWords)
{
    Fixture f;
    f.wordsInEuros(1);
    // The total becomes #N/A while its row and label stay in place.
    f.books[3].setFormula(kBill, 7, 9, QStringLiteral("NA()"));
    f.build();
    EXPECT_EQ(f.report().text(1, 7, 9), QStringLiteral("#N/A"));
    EXPECT_EQ(f.report().text(1, 8, 2), QString());
    // The row for the words is still inserted, only left empty: the bill ends at 10 instead of 9.
    EXPECT_EQ(f.state.LastBillRow, 10);
}

} // namespace
} // namespace kz::report

namespace kz::report {
namespace {

TEST(BillSheet, TheReportPrintsWithTheBillsPageSettingsAndFrames)
{
    Fixture f;
    // Starts from the sheet's present settings, so only the fields set below differ from them.
    sheet::PageSetup bill = f.books[3].pageSetup(kBill);
    bill.header = QStringLiteral("&CDevis");
    bill.footer = QStringLiteral("&RPage &P");
    bill.titleFirstRow = 1;
    bill.titleLastRow = 2;
    bill.gridLines = true;
    bill.landscape = true;
    f.books[3].setPageSetup(kBill, bill);
    f.build();
    const sheet::PageSetup report = f.report().pageSetup(1);
    EXPECT_EQ(report.header, bill.header);
    EXPECT_EQ(report.footer, bill.footer);
    EXPECT_EQ(report.titleLastRow, 2);
    EXPECT_TRUE(report.gridLines);
    // The bill follows the report's orientation.
    EXPECT_EQ(f.books[3].pageSetup(kBill).landscape, report.landscape);
    // The totals framed, their numbers apart from their texts, thin lines
    // round the whole bill.
    EXPECT_EQ(f.report().format(1, 7, 1).right.style, 1);
    EXPECT_EQ(f.report().format(1, 8, 2).left.style, 1);
    EXPECT_EQ(f.report().format(1, 9, 5).bottom.style, 1);
    // A task row has no line below it; the frames belong to the totals and to the outer edge of
    // the bill.
    EXPECT_EQ(f.report().format(1, 5, 5).bottom.style, 0);
    EXPECT_EQ(f.report().format(1, 7, 2).top.style, 1);
    EXPECT_EQ(f.report().format(1, 1, 5).top.style, 1);
    EXPECT_EQ(f.report().format(1, 4, 9).right.style, 1);
}

} // namespace
} // namespace kz::report
