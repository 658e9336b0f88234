// The detail blocks under the task rows of the report: lines written as the
// minute holds them, amounts that cannot be trusted, groups of lines, the
// total row taking over the task's figures, merged lines and families, the
// detail balanced to the task's price, the coefficient rows, the level totals
// of the columns; and the estimate's file left as it was.

#include "reports/engine/column_totals.h"
#include "reports/engine/detail_blocks.h"
#include "reports/engine/detail_fixture_test.h"

#include "common/message_table.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"
#include "tests/support/language_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

using testing::DetailFixture;
using testing::Line;
using testing::Task;

// The coefficient test finds the task's record in the estimate's file by this key, passed as
// WPRIndex, so the text has to match it character for character.
const QString kFondations = QStringLiteral("0101000000000000");
const QString kMurs = QStringLiteral("0102000000000000");

// The lines sell for 3 x 120 = 360 and 10 x 45 = 450, which add up to the price of 810: detail and
// task agree until a test changes one of them. On the cost side they make 300 + 400 = 700. Several
// tests below rest on these sums.
Task fondations()
{
    return {kFondations, QStringLiteral("1.1"), QStringLiteral("Fondations"), 1, 810,
            {{1, QStringLiteral("Béton C25"), QStringLiteral("m3"), 3, 100, 120},
             {2, QStringLiteral("Maçon"), QStringLiteral("h"), 10, 40, 45}}};
}

// A quantity of 2 keeps the price per unit apart from the amount: the line makes 20 x 5 = 100 for
// one unit of the task, while its total row has to show 200.
Task murs()
{
    return {kMurs, QStringLiteral("1.2"), QStringLiteral("Murs"), 2, 100,
            {{1, QStringLiteral("Parpaing"), QStringLiteral("u"), 20, 4, 5}}};
}

// Settings are read from the fixture here, so a test sets them before the call. No bill state is
// passed, which leaves the profile's own columns out of the report.
void buildBlocks(DetailFixture &f)
{
    // The bill has to come first: insertAll walks the task rows it left in the report sheet.
    f.buildBill();
    // Declared before the blocks because they keep a reference to it, and made anew for each build
    // so that a message shown in one build does not silence the next.
    DetailNotices notices;
    DetailBlocks blocks({f.books[0], f.books[1], f.books[2], f.books[3]}, f.handOff, f.settings, f.detail, f.lines,
                        notices);
    blocks.insertAll();
    // Cells may hold formulas, such as NA() or the sums of a total row; the tests read their
    // results, so these are worked out once the last row is in place.
    f.report().recalc();
}

// Two tasks in a row also show that the first block pushes the second task down: its five rows, 5
// to 9, move Murs to row 10, and the lines of Murs start at row 12.
TEST(DetailBlocks, EachTaskGetsItsLinesAndATotalRowWithItsFigures)
{
    DetailFixture f({fondations(), murs()});
    f.settings.WithAllDetailLines = true;
    buildBlocks(f);
    sheet::Workbook &r = f.report();
    // Row 4 the task, 5 blank, 6 and 7 the lines, 8 blank, 9 the total.
    EXPECT_EQ(r.text(1, 4, 2), QStringLiteral("Fondations"));
    // The unit selling price has moved to the total row; left here as well, it would show the same
    // figure twice in one block.
    EXPECT_EQ(r.cellType(1, 4, 8), sheet::CellType::Empty) << "the task row keeps its number and text only";
    EXPECT_EQ(r.cellType(1, 5, 2), sheet::CellType::Empty);
    // A unit cost of 0 marks the total rows, whose cost columns are not compared. Amounts are
    // quantity times unit price, so the second total is 2 x 100 = 200.
    const struct
    {
        int row;
        const char *text, *unit;
        double quantity, unitCost, cost, unitSelling, selling;
    } expected[] = {
        {6, "Béton C25", "m3", 3, 100, 300, 120, 360},
        {7, "Maçon", "h", 10, 40, 400, 45, 450},
        {9, "SOUS-TOTAL 1.1", "u", 1, 0, 0, 810, 810},
        {12, "Parpaing", "u", 20, 4, 80, 5, 100},
        {14, "SOUS-TOTAL 1.2", "u", 2, 0, 0, 100, 200},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.text);
        EXPECT_EQ(r.text(1, e.row, 2), QString::fromUtf8(e.text));
        EXPECT_EQ(r.text(1, e.row, 3), QString::fromUtf8(e.unit));
        EXPECT_DOUBLE_EQ(r.number(1, e.row, 4), e.quantity);
        EXPECT_DOUBLE_EQ(r.number(1, e.row, 8), e.unitSelling);
        EXPECT_DOUBLE_EQ(r.number(1, e.row, 9), e.selling);
        // The margin in column 7 is a share of the selling price, not of the cost: for the
        // concrete (120 - 100) / 120, about 0.167. The guard keeps the total rows out of these
        // three checks.
        if (e.unitCost != 0) {
            EXPECT_DOUBLE_EQ(r.number(1, e.row, 5), e.unitCost);
            EXPECT_DOUBLE_EQ(r.number(1, e.row, 6), e.cost);
            EXPECT_DOUBLE_EQ(r.number(1, e.row, 7), (e.unitSelling - e.unitCost) / e.unitSelling);
        }
    }
    // The lines and the total numbered after the task, the level handed to the total.
    EXPECT_EQ(r.number(1, 6, kSequenceKeyColumn), 20001);
    // The numbering runs on through the block: 20001 and 20002 for the two lines, then 20003 for
    // the total.
    EXPECT_EQ(r.number(1, 9, kSequenceKeyColumn), 20003);
    // The task row holds the sequence number of its total row, which ties the two together
    // although the lines stand between them.
    EXPECT_EQ(r.number(1, 4, kRowKindColumn), 20003);
    // Level 2 goes with the figures to the total row and the task row drops to 0, so the level
    // stands on the row that carries the amounts.
    EXPECT_EQ(r.number(1, 9, kLevelColumn), 2);
    EXPECT_EQ(r.number(1, 4, kLevelColumn), 0);
    EXPECT_EQ(r.text(1, 10, 2), QStringLiteral("Murs"));
}

// A recalculation still pending spoils cost and selling figures alike, while outdated selling
// prices spoil just the columns derived from them: margin, unit selling price and amount. The
// quantity in column 4 stays a plain value in each case.
TEST(DetailBlocks, AmountsThatCannotBeTrustedShowNotAvailable)
{
    struct Case
    {
        const char *name;
        bool pending, outOfDate;
        // Column numbers of the line's row: the first list must hold the NA() formula, the second
        // must hold no formula.
        std::vector<int> notAvailable, values;
    };
    const Case cases[] = {
        {"recalculation pending", true, false, {5, 6, 7, 8, 9}, {4}},
        {"selling prices out of date", false, true, {7, 8, 9}, {4, 5, 6}},
        {"trusted", false, false, {}, {4, 5, 6, 7, 8, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Task task = fondations();
        // Set before the fixture is built, since the fixture receives a copy of the task.
        task.recalculationPending = c.pending;
        DetailFixture f({task});
        f.handOff.SellingPricesOutOfDate = c.outOfDate;
        f.settings.WithAllDetailLines = true;
        buildBlocks(f);
        const int row = f.rowOf(QStringLiteral("Béton C25"));
        // rowOf gives 0 for a text it does not find; stopping here keeps the column checks from
        // reading a row that does not exist.
        ASSERT_GT(row, 0);
        for (int column : c.notAvailable) {
            // Both the formula and its result are checked: a cell with the mere text #N/A would
            // look the same but would not carry the error into the formulas that use it.
            EXPECT_EQ(f.report().formula(1, row, column), QStringLiteral("NA()")) << column;
            EXPECT_EQ(f.report().text(1, row, column), QStringLiteral("#N/A")) << column;
        }
        for (int column : c.values)
            EXPECT_FALSE(f.report().hasFormula(1, row, column)) << column;
        EXPECT_EQ(f.report().text(1, row, 3), QStringLiteral("m3"));
    }
}

// The mark in the seventh value of a line steers the grouping: F opens a group and the G lines
// right after it join in. The ordinary line Maçon ends the group, so the G line behind it cannot
// fall back to Coffrage.
TEST(DetailBlocks, GroupedLinesShowAsOneRowUnlessTheReportKeepsThemApart)
{
    Task task{kFondations, QStringLiteral("1.1"), QStringLiteral("Fondations"), 1, 0,
              {{1, QStringLiteral("Coffrage"), QString(), 2, 10, 15, QStringLiteral("  F")},
               {2, QStringLiteral("Planches"), QStringLiteral("m2"), 4, 5, 6, QStringLiteral("  G")},
               {3, QStringLiteral("Clous"), QStringLiteral("kg"), 1, 3, 4, QStringLiteral("  G")},
               {4, QStringLiteral("Maçon"), QStringLiteral("h"), 10, 40, 45},
               {5, QStringLiteral("Cale"), QStringLiteral("u"), 2, 1, 2, QStringLiteral("  G")},
               {6, QStringLiteral("Vide"), QStringLiteral("u"), 0, 0, 0, QStringLiteral("     X")}}};
    {
        DetailFixture f({task});
        f.settings.WithAllDetailLines = true;
        buildBlocks(f);
        // Coffrage sums its members: cost 20 + 20 + 3, selling 30 + 24 + 4.
        const int group = f.rowOf(QStringLiteral("Coffrage"));
        ASSERT_GT(group, 0);
        // Coffrage has no unit of its own, and its row shows this message in the unit column;
        // Cale, alone in its group, keeps its unit.
        EXPECT_EQ(f.report().text(1, group, 3), msg(2411));
        EXPECT_DOUBLE_EQ(f.report().number(1, group, 4), 2);
        // The group keeps the quantity of its first line, so the unit figures are the sums divided
        // by 2: 43 / 2 = 21.5 here and 58 / 2 = 29 for the selling price.
        EXPECT_DOUBLE_EQ(f.report().number(1, group, 5), 21.5);
        EXPECT_DOUBLE_EQ(f.report().number(1, group, 6), 43);
        EXPECT_DOUBLE_EQ(f.report().number(1, group, 8), 29);
        EXPECT_DOUBLE_EQ(f.report().number(1, group, 9), 58);
        // The members are taken up in the group's row, and the next row is already Maçon.
        EXPECT_EQ(f.rowOf(QStringLiteral("Planches")), 0);
        EXPECT_EQ(f.report().text(1, group + 1, 2), QStringLiteral("Maçon"));
        // A member after an ordinary line is a group of its own.
        EXPECT_EQ(f.report().text(1, group + 2, 2), QStringLiteral("Cale"));
        EXPECT_EQ(f.report().text(1, group + 2, 3), QStringLiteral("u"));
        // Marks of the description: bold.
        EXPECT_TRUE(f.report().format(1, f.rowOf(QStringLiteral("Vide")), 2).bold);
    }
    {
        // The lines with an amount only: groups kept apart, empty lines left out.
        DetailFixture f({task});
        f.settings.WithAllDetailLines = true;
        // This setting changes two things at once: each member gets its own row again, and a line
        // whose amounts are 0 is dropped, though it was shown above.
        f.settings.WithDetailLines = true;
        buildBlocks(f);
        EXPECT_GT(f.rowOf(QStringLiteral("Planches")), 0);
        EXPECT_EQ(f.rowOf(QStringLiteral("Vide")), 0);
        // Without its members Coffrage is back to its own amount, 2 x 15 = 30 instead of 58.
        EXPECT_DOUBLE_EQ(f.report().number(1, f.rowOf(QStringLiteral("Coffrage")), 9), 30);
    }
}

// Each unit price is scaled by 1000 / 810 and rounded to two decimals: 120 becomes 148.15 and 45
// becomes 55.56. Rounding before multiplying by the quantity is what leaves a difference to place.
TEST(DetailBlocks, TheDetailIsBalancedToTheTasksPriceWithTheRestOnTheLargestLine)
{
    Task task = fondations();
    task.price = 1000; // the lines make 810
    DetailFixture f({task});
    f.settings.WithAllDetailLines = true;
    f.detail.AdjustDetailToTaskPrice = true;
    buildBlocks(f);
    const int beton = f.rowOf(QStringLiteral("Béton C25")), macon = f.rowOf(QStringLiteral("Maçon"));
    const double sum = f.report().number(1, beton, 9) + f.report().number(1, macon, 9);
    // A tolerance is needed because the amounts pass through additions and a subtraction of
    // decimals that binary numbers cannot hold exactly.
    EXPECT_NEAR(sum, 1000, 1e-9);
    EXPECT_DOUBLE_EQ(f.report().number(1, beton, 8), 148.15);
    // The unit price is not touched by the correction: 10 x 55.56 is 555.60 while the amount shows
    // 555.55, so on this line the two no longer multiply out.
    EXPECT_DOUBLE_EQ(f.report().number(1, macon, 8), 55.56);
    // 444.45 + 555.60 = 1000.05: the largest line takes the difference.
    EXPECT_NEAR(f.report().number(1, macon, 9), 555.55, 1e-9);
}

// The coefficients apply one after the other, each to the result of the one before: 810 x 1.25 =
// 1012.5, then 1012.5 x 0.9 = 911.25. Column 9 shows the running result and column 8 what the
// coefficient added, 1012.5 - 810 = 202.5.
TEST(DetailBlocks, CoefficientRowsFollowTheCostTotalInPercentOrAsFactors)
{
    for (bool percent : {false, true}) {
        DetailFixture f({fondations()});
        {
            // The inner scope ends the connection before the blocks are built, so they read the
            // file with the change in it and no second connection open.
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(f.databasePath());
            database.execute(QStringLiteral("UPDATE WordProc SET WPRBordText01 = 'Frais de chantier', "
                                            "WPRBordValue01 = 1.25, WPRBordValue02 = 0.9 WHERE WPRIndex = ?"),
                             {kFondations});
        }
        f.handOff.EnvirWord = 0x800;
        f.settings.WithAllDetailLines = true;
        f.settings.PercentCoefficients = percent;
        buildBlocks(f);
        const int first = f.rowOf(QStringLiteral("Frais de chantier"));
        ASSERT_GT(first, 0);
        // The cost-total row two rows above: the lines' selling total.
        EXPECT_DOUBLE_EQ(f.report().number(1, first - 2, 8), 810);
        EXPECT_DOUBLE_EQ(f.report().number(1, first, 9), 1012.5);
        EXPECT_DOUBLE_EQ(f.report().number(1, first, 8), 202.5);
        // An unnamed coefficient other than 1 takes the default label.
        EXPECT_EQ(f.report().text(1, first + 1, 2), msg(1608));
        EXPECT_DOUBLE_EQ(f.report().number(1, first + 1, 9), 911.25);
        // As a percentage a factor shows its distance from 1 with its sign, as text: 1.25 gives
        // +25 % and 0.9 gives -10 %. Otherwise the cell holds the factor as a number.
        if (percent) {
            EXPECT_EQ(f.report().text(1, first, 4), QStringLiteral("+25 %"));
            EXPECT_EQ(f.report().text(1, first + 1, 4), QStringLiteral("-10 %"));
        } else {
            EXPECT_DOUBLE_EQ(f.report().number(1, first, 4), 1.25);
        }
    }
}

// Merged lines and families: the texts of column 2 of the block, in order.
TEST(DetailBlocks, IdenticalLinesMergeAndFallUnderTheirFamilies)
{
    QTemporaryDir folder;
    // The designation "01 - Bases.kzb" used by the lines leads here through entry 1 of the path
    // table, which each case sets to this folder.
    const QString database = makeArticleDatabase(folder.path() + QLatin1Char('/'), QStringLiteral("Bases.kzb"), {});
    addFamilyTree(database, {{QStringLiteral("BET"), QStringLiteral("Bétons")}, {QStringLiteral("SAB"), QStringLiteral("Sables")}}, 1);
    const QString source = QStringLiteral("01 - Bases.kzb");
    Task task{kFondations, QStringLiteral("1.1"), QStringLiteral("Fondations"), 1, 0,
              {{1, QStringLiteral("Béton C25"), QStringLiteral("m3"), 3, 100, 120, {}, QStringLiteral("B25"), QStringLiteral("BET"), source},
               {2, QStringLiteral("Maçon"), QStringLiteral("h"), 10, 40, 45},
               {3, QStringLiteral("Sable"), QStringLiteral("t"), 1, 30, 40, {}, QStringLiteral("S1"), QStringLiteral("SAB"), source},
               {4, QStringLiteral("Béton C25"), QStringLiteral("m3"), 2, 100, 120, {}, QStringLiteral("B25"), QStringLiteral("BET"), source}}};
    // The texts the report writes come from the language file: read it before taking one.
    loadLanguageFileForTests();
    const QString total = msg(6124) + QLatin1Char(' ');
    // The expected rows run from the one just below the task. A family takes a heading, its lines
    // and a total, with blank rows between; Maçon has no family and comes after the families.
    struct Case
    {
        const char *name;
        bool families, sourceTrees, ownTree;
        QStringList column2;
    };
    const Case cases[] = {
        {"merged only", false, false, false, {"", "Béton C25", "Maçon", "Sable", ""}},
        {"families without captions", true, false, false,
         {"", "BET", "Béton C25", total + "BET", "", "SAB", "Sable", total + "SAB", "", "Maçon", ""}},
        {"families of the price database", true, true, false,
         {"", "Bétons", "Béton C25", total + "BET", "", "Sables", "Sable", total + "SAB", "", "Maçon", ""}},
        {"families of the report's own list", true, false, true,
         {"", "Bétons (liste)", "Béton C25", total + "BET", "", "SAB", "Sable", total + "SAB", "", "Maçon", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DetailFixture f({task});
        f.handOff.PathTable[1] = folder.path() + QLatin1Char('/');
        // The own list is filled in for each case, not just the last, so the other cases also show
        // that it is ignored while WithOwnTree is off. In the last case SAB is missing from the
        // list and its heading falls back to the key.
        f.books[2].insertSheets(2, 1);
        f.books[2].setText(2, 1, 200, QStringLiteral("BET"));
        f.books[2].setText(2, 1, 201, QStringLiteral("Bétons (liste)"));
        f.books[2].setText(2, 1, 202, QStringLiteral("1"));
        f.settings.WithAllDetailLines = f.settings.WithDetailLines = f.settings.WithMergedLines = true;
        f.detail.WithFamilies = c.families;
        f.detail.WithSourceTrees = c.sourceTrees;
        f.detail.WithOwnTree = c.ownTree;
        buildBlocks(f);
        // The list of expected texts also sets how many rows are read, so a row too many inside
        // the block shifts the rest and fails the comparison.
        const int top = f.rowOf(QStringLiteral("Fondations")) + 1;
        QStringList shown;
        for (int row = top; row < top + c.column2.size(); ++row)
            shown << f.report().text(1, row, 2);
        EXPECT_EQ(shown, c.column2);
        // The two concrete lines are one: 5 m3 for 600.
        const int beton = f.rowOf(QStringLiteral("Béton C25"));
        EXPECT_DOUBLE_EQ(f.report().number(1, beton, 4), 5);
        EXPECT_DOUBLE_EQ(f.report().number(1, beton, 9), 600);
        if (c.families) {
            // The family total is found by its key, not by its caption, which is why the same
            // search works in each of the family cases.
            EXPECT_DOUBLE_EQ(f.report().number(1, f.rowOf(total + QStringLiteral("BET")), 9), 600);
        }
    }
}

// Keys are nested by their first letters: ABD falls under A and AB, which are in the list, while
// AC is listed but gives no row because ABD does not start with it. ABD itself is not listed and
// shows as its key.
TEST(DetailBlocks, AKeyUnderTheOwnListGetsItsParentFamiliesAboveIt)
{
    Task task{kFondations, QStringLiteral("1.1"), QStringLiteral("Fondations"), 1, 0,
              {{1, QStringLiteral("Béton"), QStringLiteral("m3"), 1, 100, 120, {}, {}, QStringLiteral("ABD")},
               {2, QStringLiteral("Béton armé"), QStringLiteral("m3"), 1, 100, 130, {}, {}, QStringLiteral("ABD")}}};
    DetailFixture f({task});
    f.books[2].insertSheets(2, 1);
    const char *list[][2] = {{"A", "Gros œuvre"}, {"AB", "Maçonnerie"}, {"AC", "Charpente"}};
    for (int i = 0; i < 3; ++i) {
        f.books[2].setText(2, i + 1, 200, QString::fromUtf8(list[i][0]));
        f.books[2].setText(2, i + 1, 201, QString::fromUtf8(list[i][1]));
    }
    f.books[2].setText(2, 1, 202, QStringLiteral("1"));
    f.settings.WithAllDetailLines = f.settings.WithDetailLines = f.settings.WithMergedLines = true;
    f.detail.WithFamilies = f.detail.WithOwnTree = true;
    buildBlocks(f);
    // Two rows down, past the blank row that opens the block. Columns 1 and 2 are joined by a
    // colon so that one text shows both the key and the caption of a row.
    const int top = f.rowOf(QStringLiteral("Fondations")) + 2;
    QStringList shown;
    for (int row = top; row < top + 5; ++row)
        shown << f.report().text(1, row, 1) + QLatin1Char(':') + f.report().text(1, row, 2);
    EXPECT_EQ(shown, (QStringList{":ABD", "A:Gros œuvre", "AB:Maçonnerie", ":Béton", ":Béton armé"}));
}

// Zeros go at the start of each group of digits, not just at the start of the code. A group of
// zeros keeps one, 000 becoming 0; trailing zeros stay, 0030 becoming 30; and in A01 the zero
// follows a letter, so it is kept.
TEST(DetailBlocks, FamilyCodesLoseTheirLeadingZeros)
{
    const struct
    {
        const char *code, *shown;
    } cases[] = {{"01.002.0030", "1.2.30"}, {"010 020", "10 20"}, {"000.01", "000.1"}, {"A01", "A01"}};
    for (const auto &c : cases)
        EXPECT_EQ(WithoutLeadingZeros(QString::fromLatin1(c.code)), QString::fromLatin1(c.shown)) << c.code;
}

// Rows are read downwards and a sum starts afresh once a shallower row has taken it: row 3 gets
// (10 + 5) x 2 = 30, and row 5 just 7 x 3 = 21. Row 6 adds the level 2 results, 30 + 21 = 51, not
// the level 3 values again.
TEST(ColumnTotals, ShallowerRowsReceiveTheSumOfTheDeeperLevelTimesTheirQuantity)
{
    sheet::Workbook book;
    // Levels 3, 3, 2, 3, 2, 1 with values and quantities.
    const struct
    {
        int level;
        double value, quantity;
    } rows[] = {{3, 10, 1}, {3, 5, 1}, {2, 0, 2}, {3, 7, 1}, {2, 0, 3}, {1, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        book.setNumber(1, i + 1, kLevelColumn, rows[i].level);
        book.setNumber(1, i + 1, 9, rows[i].value);
        book.setNumber(1, i + 1, 4, rows[i].quantity);
    }
    int previous = 0;
    LevelTotals(book, 9, false, previous);
    EXPECT_EQ(book.number(1, 3, 9), 30);
    EXPECT_EQ(book.number(1, 5, 9), 21);
    EXPECT_EQ(book.number(1, 6, 9), 51);
}

TEST(DetailBlocks, TheEstimatesFileStaysByteForByteAsItWas)
{
    DetailFixture f({fondations(), murs()});
    // EXPECT is used here because ASSERT returns without a value, which a lambda that returns the
    // digest does not allow.
    const auto digest = [&] {
        QFile file(f.databasePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = digest();
    // The time is compared as well as the content: writing the same bytes back would leave the
    // digest equal but change the time.
    const QDateTime modified = QFileInfo(f.databasePath()).lastModified();
    f.settings.WithAllDetailLines = f.settings.WithDetailLines = f.settings.WithMergedLines = true;
    f.detail.WithFamilies = true;
    buildBlocks(f);
    EXPECT_EQ(digest(), before);
    EXPECT_EQ(QFileInfo(f.databasePath()).lastModified(), modified);
    // The folder must hold nothing but the estimate, so a lock file or temporary copy left behind
    // would show up here.
    const QStringList beside = QDir(QFileInfo(f.databasePath()).absolutePath()).entryList(QDir::Files);
    EXPECT_EQ(beside, QStringList{QStringLiteral("Villa.mdb")});
}

} // namespace
} // namespace kz::report

namespace kz::report {
namespace {

TEST(FamilyDatabases, OnlyAPlainFileOfAKnownFolderIsOpened)
{
    QTemporaryDir folder;
    const QString base = folder.path() + QLatin1Char('/');
    addFamilyTree(makeArticleDatabase(base, QStringLiteral("Bases.kzb"), {}), {{QStringLiteral("BET"), QStringLiteral("Bétons")}}, 1);
    QDir().mkpath(base + QStringLiteral("sub"));
    QFile::link(base + QStringLiteral("Bases.kzb"), base + QStringLiteral("Lien.kzb"));
    // Entries 0 to 10 exist and just entry 1 is filled: 02 names an empty entry, 99 lies beyond
    // the table and xx is no number, and each of them has to make open return false.
    std::array<QString, 11> paths;
    paths[1] = base;
    FamilyDatabases databases(paths);
    const struct
    {
        const char *designation;
        bool opens;
    } cases[] = {
        {"01 - Bases.kzb", true},   {"01 - ../Bases.kzb", false}, {"01 - sub/Bases.kzb", false},
        {"01 - ..", false},         {"02 - Bases.kzb", false},    {"99 - Bases.kzb", false},
        {"xx - Bases.kzb", false},  {"01 - Absent.kzb", false},   {"01 - Lien.kzb", false},
    };
    // Lien.kzb points to the very database the first case opens, so its refusal comes from being a
    // link and not from its content.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.designation);
        // Each case starts with nothing open, so a database left by the case before cannot stand
        // in for the one asked for.
        databases.close();
        EXPECT_EQ(databases.open(QString::fromLatin1(c.designation)), c.opens);
    }
}

} // namespace
} // namespace kz::report

namespace kz::report {
namespace {

// The profile's own columns: J the quantity of supplies of kind 1, K the
// lines' total cost (a field of the line), L a free column; J and K summed
// in total rows.
void ownColumns(DetailFixture &f)
{
    // On the profile's first sheet, row 2 says what a column holds, row 3 which kinds it counts,
    // and row 5 whether total rows sum it. Row 5 takes its text from the language file, so the
    // tests load that file before calling this.
    sheet::Workbook &profile = f.books[2];
    profile.setText(1, 2, 10, QStringLiteral("FO-QT"));
    profile.setText(1, 3, 10, QStringLiteral("ID:01"));
    profile.setText(1, 2, 11, QStringLiteral("FIELD 17"));
    profile.setText(1, 2, 12, QStringLiteral("Remarque"));
    for (int column : {10, 11})
        profile.setText(1, 5, column, msg(6333));
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(f.databasePath());
    // The kinds are written straight to the file by description, after the fixture has created it
    // and before the blocks are built. Lines with the same description receive the same kind.
    database.execute(QStringLiteral("UPDATE Minute SET SupplyKind = 1 WHERE Description = ?"), {QStringLiteral("Béton C25")});
    database.execute(QStringLiteral("UPDATE Minute SET SupplyKind = 2 WHERE Description = ?"), {QStringLiteral("Maçon")});
}

// Differs from buildBlocks in passing the state that buildBill filled in: without it the blocks
// treat the report as having no columns of its own.
void buildBlocksWithOwnColumns(DetailFixture &f)
{
    f.buildBill();
    DetailNotices notices;
    DetailBlocks blocks({f.books[0], f.books[1], f.books[2], f.books[3]}, f.handOff, f.settings, f.detail, f.lines,
                        notices, &f.state);
    blocks.insertAll();
    f.report().recalc();
}

TEST(DetailBlocks, TheProfilesOwnColumnsAreFilledLineByLineAndSummedInTheTotalRow)
{
    loadLanguageFileForTests();
    DetailFixture f({fondations()});
    ownColumns(f);
    f.settings.WithAllDetailLines = true;
    buildBlocksWithOwnColumns(f);
    ASSERT_TRUE(f.state.UserColumnsPresent);
    sheet::Workbook &r = f.report();
    const int beton = f.rowOf(QStringLiteral("Béton C25")), macon = f.rowOf(QStringLiteral("Maçon"));
    const int total = f.rowOf(msg(6130) + QStringLiteral(" 1.1"));
    ASSERT_GT(beton, 0);
    ASSERT_GT(total, macon);
    EXPECT_DOUBLE_EQ(r.number(1, beton, 10), 3) << "its kind is listed: its quantity";
    EXPECT_DOUBLE_EQ(r.number(1, macon, 10), 0) << "a kind not listed keeps the task's 0";
    EXPECT_DOUBLE_EQ(r.number(1, beton, 11), 300);
    EXPECT_DOUBLE_EQ(r.number(1, macon, 11), 400);
    // The total row sums the summed columns over the block, times the
    // task's quantity; the free column gets no total.
    EXPECT_EQ(r.formula(1, total, 10), QStringLiteral("SUM(J%1:J%2)*D%3").arg(beton - 1).arg(macon).arg(total));
    EXPECT_DOUBLE_EQ(r.number(1, total, 10), 3);
    EXPECT_DOUBLE_EQ(r.number(1, total, 11), 700);
    EXPECT_EQ(r.cellType(1, total, 12), sheet::CellType::Empty);
}

TEST(DetailBlocks, MergedLinesAddTheirOwnColumnsThenShowThemPerUnit)
{
    loadLanguageFileForTests();
    Task task = fondations();
    task.lines.push_back({3, QStringLiteral("Béton C25"), QStringLiteral("m3"), 2, 100, 120});
    DetailFixture f({task});
    ownColumns(f);
    f.settings.WithAllDetailLines = f.settings.WithDetailLines = f.settings.WithMergedLines = true;
    buildBlocksWithOwnColumns(f);
    sheet::Workbook &r = f.report();
    const int beton = f.rowOf(QStringLiteral("Béton C25"));
    ASSERT_GT(beton, 0);
    EXPECT_DOUBLE_EQ(r.number(1, beton, 4), 5);
    // 3 + 2 of kind 1 over 5: 1; 300 + 200 of cost over 5: 100.
    EXPECT_DOUBLE_EQ(r.number(1, beton, 10), 1);
    EXPECT_DOUBLE_EQ(r.number(1, beton, 11), 100);
    EXPECT_EQ(r.text(1, beton, 149), QString()) << "the averaging mark is gone";
}

// Works on one line in memory, with neither sheet nor database. The values are chosen so that the
// sums can be followed: supplies 40 / 4 = 10 per unit, 10 x 1.5 = 15 with their coefficient,
// labour 60 / 4 = 15, and quantity 4 x 2 = 8 with an internal quantity of 2.
TEST(DetailLines, ASpecialColumnTakesWhatTheLineGivesForItsKind)
{
    ReportHandOff handOff;
    handOff.CurrencyRate.fill(1);
    // The other rates stay at 1, so a conversion that took the wrong currency would leave the
    // price of 10 unchanged instead of giving 20.
    handOff.CurrencyRate[2] = 2;
    handOff.HoursRateUnitPerHour.fill(1);
    handOff.HoursRateInBasis.fill(30);
    MinuteLine line;
    const auto set = [&](int f, double v) { line.fields[size_t(f)] = db::Value(v); };
    set(field::Quantity, 4);
    set(field::PricePerUnit, 10);
    set(field::SupplyKind, 3);
    set(field::TotalSupply, 40);
    set(field::KSPForSupply, 1.5);
    set(field::TimeKind, 1);
    set(field::TimePerUnit, 0.5);
    set(field::TotalTime, 2);
    set(field::TotalAmountForTime, 60);
    set(field::LocalDouble, 2);
    set(field::FreeDouble2, -1);
    // The position matters for FIELD columns, which name a field of the line directly; the others
    // are chosen by their kinds and leave it at 0.
    const auto column = [](SpecialColumn::Sum sum, QList<int> kinds, int position = 0) {
        SpecialColumn c;
        c.sum = sum;
        c.kinds = kinds;
        c.fieldPosition = position;
        return c;
    };
    using Sum = SpecialColumn::Sum;
    const struct
    {
        const char *name;
        SpecialColumn column;
        double iq;
        DetailCell::Kind kind;
        double value;
    } cases[] = {
        {"FO-PR, kind listed: supplies per unit", column(Sum::FoPR, {3}), 1, DetailCell::Kind::Number, 10},
        {"FO-PR, internal quantity 2", column(Sum::FoPR, {3}), 2, DetailCell::Kind::Number, 10},
        {"FO-PV: times the supplies' coefficient", column(Sum::FoPV, {1, 3}), 1, DetailCell::Kind::Number, 15},
        {"FO-PR, kind not listed: left alone", column(Sum::FoPR, {1}), 1, DetailCell::Kind::Empty, 0},
        {"FO-PF forced to 0", column(Sum::FoPF, {3}), 1, DetailCell::Kind::Number, 0},
        {"FO-PP: catalogue price in the basis currency", column(Sum::FoPP, {3}), 1, DetailCell::Kind::Number, 20},
        {"FO-QT: the quantity", column(Sum::FoQT, {3}), 2, DetailCell::Kind::Number, 8},
        {"MO-HR: hours per unit", column(Sum::MoHR, {1}), 1, DetailCell::Kind::Number, 0.5},
        {"MO-PR: labour per unit", column(Sum::MoPR, {1}), 1, DetailCell::Kind::Number, 15},
        {"MN-PR: supplies in currency 2", column(Sum::MnPR, {2}), 1, DetailCell::Kind::Number, 10},
        {"FIELD 17, Null: nothing", column(Sum::Field, {}, 17), 1, DetailCell::Kind::Empty, 0},
        {"FIELD 10: the supplies' total", column(Sum::Field, {}, 10), 1, DetailCell::Kind::Number, 40},
        {"FIELD 4, never written", column(Sum::Field, {}, 4), 1, DetailCell::Kind::Empty, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DetailCell cell = SpecialDetailValue(c.column, line, c.iq, handOff);
        // The kind needs its own check because an empty cell also gives 0 as its value. The
        // difference counts: Number 0 writes a zero, as for FO-PF, while Empty leaves what the
        // cell already holds.
        EXPECT_EQ(cell.kind, c.kind);
        EXPECT_DOUBLE_EQ(cell.value(), c.value);
    }
}

} // namespace
} // namespace kz::report

namespace kz::report {
namespace {

TEST(DetailBlocks, TheDetailLinesTakeTheirSpacingOnceWhateverTheReportType)
{
    loadLanguageFileForTests();
    // Indexed by the setting itself: false fills entry 0 and true entry 1.
    double heights[2] = {};
    for (const bool withAmountOnly : {false, true}) {
        SCOPED_TRACE(withAmountOnly ? "lines with an amount" : "every line");
        DetailFixture f({fondations()});
        f.settings.WithAllDetailLines = true;
        f.settings.WithDetailLines = withAmountOnly;
        f.detail.ZeInterligneMinute = 3;
        buildBlocks(f);
        const int macon = f.rowOf(QStringLiteral("Maçon"));
        ASSERT_GT(macon, 0);
        heights[withAmountOnly] = f.report().rowHeight(1, macon);
    }
    // Rules out two rows of height 0, which would pass the comparison below. Spacing added a
    // second time in one of the report types would make the heights differ.
    EXPECT_GT(heights[0], 0);
    EXPECT_DOUBLE_EQ(heights[1], heights[0]);
}

} // namespace
} // namespace kz::report
