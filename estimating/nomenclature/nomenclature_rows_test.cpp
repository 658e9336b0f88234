// The nomenclature's rows: whatever the keys and the grouping mode, every
// sub-total equals the sum of its group's lines and the grand total the sum
// of all lines; the query is ordered by the keys; the branch prefix.

#include "nomenclature_commands.h"
#include "nomenclature_query.h"
#include "nomenclature_rows.h"
#include "nomenclature_sheet.h"

#include "estimating/recalc/estimate_rates.h"
#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace kz {
namespace {

using namespace MinuteField;

// A line of the fixture: its values by catalogue field (absent: Null).
class FixtureLine : public NomenclatureLine
{
public:
    // Tests change single entries after lineOf() has filled them, which is how a field is emptied
    // or added for one case.
    std::map<int, db::Value> values;
    db::Value value(int field) const override
    {
        // A lookup by find, since operator[] would insert the missing field and cannot be used in
        // a const method. An absent field gives a default db::Value, which stands for Null, unlike
        // an empty QString stored under the field.
        const auto found = values.find(field);
        return found == values.end() ? db::Value() : found->second;
    }
};

// A line in short form, expanded by lineOf(). An empty supplier text and nullopt are different
// inputs: the first is stored as an empty string, the second leaves the line without a label for
// the supplier key.
struct LineSpec
{
    const char *task;
    const char *description;
    std::optional<const char *> supplier; // nullopt: Null
    int supplyKind;
    double quantity, price;
};

// Fills the fields by catalogue number. `number` becomes LineNumber, so callers pass 1, 2, 3 and
// so on in the order the lines are added.
FixtureLine lineOf(const LineSpec &spec, int number)
{
    FixtureLine line;
    line.values[TaskIndex] = QString::fromLatin1(spec.task);
    line.values[LineNumber] = number;
    line.values[Description] = QString::fromUtf8(spec.description);
    line.values[Unit] = QStringLiteral("u");
    // Without a supplier the entry is not created at all, so value() answers Null and the line
    // joins the group above it.
    if (spec.supplier)
        line.values[Supplier] = QString::fromUtf8(*spec.supplier);
    // Present but empty, and the same on each line, so these three texts do not tell two fixture
    // lines apart.
    line.values[Reference] = QString();
    line.values[Familly] = QString();
    line.values[UserDefinedField] = QString();
    line.values[SupplyKind] = spec.supplyKind;
    line.values[Quantity] = spec.quantity;
    line.values[PricePerUnit] = spec.price;
    // A coefficient of 1 makes the cost equal to the supply, which lets the tests expect one
    // figure in both columns.
    line.values[CoeffOnPrice] = 1.0;
    line.values[FreeField] = QString(10, QLatin1Char(' '));
    return line;
}

// The shown fields start at column 4, because columns 2 and 3 hold the task code and the line
// number. AddNomenclatureHeadings also does nothing for a description column below 4.
constexpr int kDescriptionColumn = 4, kQuantityColumn = 5, kPriceColumn = 6, kSupplyColumn = 7, kCostColumn = 8,
              kSupplierColumn = 9, kKindColumn = 10, kCoefficientColumn = 11, kLastColumn = 11;

// The column map in both directions. Fields left at -1, such as Unit and Reference, have no column
// in the fixture although the lines carry values for them.
MinuteGridState gridOfFixture()
{
    MinuteGridState grid;
    grid.FieldColumn.fill(-1);
    grid.ColumnField.fill(-1);
    const std::pair<int, int> columns[] = {{Description, kDescriptionColumn}, {Quantity, kQuantityColumn},
                                           {PricePerUnit, kPriceColumn},      {TotalSupply, kSupplyColumn},
                                           {TotalCost, kCostColumn},          {Supplier, kSupplierColumn},
                                           {SupplyKind, kKindColumn},         {CoeffOnPrice, kCoefficientColumn}};
    // Both arrays are filled from the same pair, so that each stays the inverse of the other.
    for (const auto &[field, column] : columns) {
        grid.FieldColumn[size_t(field)] = qint16(column);
        grid.ColumnField[size_t(column)] = qint16(field);
    }
    return grid;
}

// The tasks count 1 and 3 times in the estimate.
InternalQuantities quantitiesOfFixture()
{
    // A line of the second task with quantity 2 therefore counts 2 x 3 = 6 in totals mode.
    InternalQuantities quantities;
    quantities.set(QStringLiteral("0101010000000000"), 1);
    quantities.set(QStringLiteral("0101020000000000"), 3);
    return quantities;
}

// The result of build(). The row writer works on `book` through a pointer, so the caller creates
// the object first and passes it by reference. `lastUsedRow` is copied out because the writer ends
// with build().
struct Built
{
    sheet::Workbook book;
    int lastUsedRow = 0;
};

// Writes the given lines as a rebuild would: settings, each line in order, the closing rows, then
// one calculation. `headingRowsLeftFree` only reserves the rows; the headings are written by a
// separate call to AddNomenclatureHeadings.
void build(Built &built, const std::vector<LineSpec> &specs, int keyOne, int grouping, bool lineMode,
           bool headingRowsLeftFree = false)
{
    // The grid, layout and rates are shared by all calls, and the kind names are set to the same
    // values each time. The quantities below are made anew, since the writer takes them by
    // non-const reference.
    static MinuteGridState grid = gridOfFixture();
    static MinuteColumnLayout layout;
    static EstimateRates rates;
    rates.SupplyKindName[1] = QStringLiteral("Matériaux");
    rates.SupplyKindName[2] = QStringLiteral("Location");
    InternalQuantities quantities = quantitiesOfFixture();
    NomenclatureRowInputs in;
    in.book = &built.book;
    in.rates = &rates;
    in.columns = NomenclatureColumns{&grid, &layout};
    in.settings.TheKeyOne = keyOne;
    in.settings.NomGroupTheRows = grouping;
    in.settings.NomRowMode = lineMode;
    // Totals mode and line mode are two separate inputs, set here as opposites so that they cannot
    // contradict each other.
    in.totals = !lineMode;
    in.lastColumn = kLastColumn;
    in.keyCaption = QStringLiteral("Clé");
    in.subTotalText = QStringLiteral("Total");
    in.runTotalText = QStringLiteral("Total des lignes identiques");
    in.grandTotalText = QStringLiteral("Total général");
    in.headingRows = headingRowsLeftFree;
    // Calculation is off while the rows are written, and the sheet is calculated once when its
    // formulas are complete. Without the recalc() below the tests could read totals not yet
    // computed.
    built.book.setAutoRecalc(false);
    NomenclatureRows rows(in, quantities);
    int number = 1;
    for (const LineSpec &spec : specs)
        rows.addLine(lineOf(spec, number++));
    // Must come before lastUsedRow() is read, because in totals mode the grand total row is only
    // added here.
    rows.finish();
    built.book.setAutoRecalc(true);
    built.book.recalc();
    built.lastUsedRow = rows.lastUsedRow();
}

// The sub-total rows (marked "."), top down.
std::vector<int> subTotalRows(const sheet::Workbook &book)
{
    // Relies on the row headings, so it has to be called before ApplyNomenclatureVisibility, which
    // empties them. AddNomenclatureHeadings finds the sub-totals by the same mark.
    std::vector<int> rows;
    for (int row = 1; row <= book.lastRow(kMinuteSheet); ++row) {
        if (book.rowHeading(kMinuteSheet, row) == QLatin1String("."))
            rows.push_back(row);
    }
    return rows;
}

// The same codes as in quantitiesOfFixture(): the first task counts once, the second 3 times. They
// share the prefix 0101 and part at the third pair of digits.
const char *const kFondations = "0101010000000000";
const char *const kMurs = "0101020000000000";

// One grouping to check. Key 0 groups by supplier and key 5 by supply kind. Grouping 0 keeps every
// line, 1 merges identical lines and 2 shows sub-totals only. The size of `groupSupplies` is also
// the number of sub-totals expected.
struct GroupingCase
{
    const char *name;
    int keyOne, grouping;
    std::vector<LineSpec> lines;       // in the query's order
    std::vector<double> groupSupplies; // expected sub-totals of TotalSupply, top down
};

// Holds no state of its own; both tests below run once for each GroupingCase.
class NomenclatureTotals : public ::testing::TestWithParam<GroupingCase>
{
};

// The first case gives 2 x 1 x 10 + 1 x 3 x 10 + 1 x 1 x 5 = 55 for Arnaud and 2 x 3 x 4 = 24 for
// Bardin, so the grand total must be 79. A line counted once too often, or a wrong divisor, would
// show in these figures.
TEST_P(NomenclatureTotals, EverySubTotalIsItsGroupAndTheGrandTotalTheWhole)
{
    const GroupingCase &c = GetParam();
    Built built;
    build(built, c.lines, c.keyOne, c.grouping, false);
    const sheet::Workbook &book = built.book;
    const std::vector<int> subTotals = subTotalRows(book);
    // Stops the test on a wrong count, since the loop uses one index for both vectors and would
    // otherwise read past the end of the shorter.
    ASSERT_EQ(subTotals.size(), c.groupSupplies.size()) << c.name;
    double whole = 0;
    for (size_t k = 0; k < subTotals.size(); ++k) {
        EXPECT_DOUBLE_EQ(book.number(kMinuteSheet, subTotals[k], kSupplyColumn), c.groupSupplies[k])
            << c.name << ", group " << k;
        // Equal to the supply because lineOf() sets the coefficient to 1.
        EXPECT_DOUBLE_EQ(book.number(kMinuteSheet, subTotals[k], kCostColumn), c.groupSupplies[k]) << c.name;
        // Summed from the expected figures and not from the sheet, so that a wrong sub-total
        // cannot make a wrong grand total look right.
        whole += c.groupSupplies[k];
    }
    const int grand = built.lastUsedRow;
    EXPECT_EQ(book.text(kMinuteSheet, grand, kDescriptionColumn), QStringLiteral("Total général")) << c.name;
    EXPECT_DOUBLE_EQ(book.number(kMinuteSheet, grand, kSupplyColumn), whole) << c.name;
    EXPECT_DOUBLE_EQ(book.number(kMinuteSheet, grand, kCostColumn), whole) << c.name;
}

// The group headings written into the rows the lines' writer left free give
// the very sheet that inserting them after the lines gives: every cell's
// entry, value and look, the rows' marks and hidden states.
TEST_P(NomenclatureTotals, HeadingsInRowsLeftFreeGiveTheSheetOfInsertedOnes)
{
    const GroupingCase &c = GetParam();
    // The case then passes without any comparison.
    if (c.grouping == 2)
        return; // no headings in this mode
    Built inserted, leftFree;
    // Two sheets from the same lines, one dense and one with gaps for the headings. The last
    // argument of build() and the last argument of AddNomenclatureHeadings must agree, or headings
    // would overwrite lines or leave unused gaps.
    build(inserted, c.lines, c.keyOne, c.grouping, false);
    build(leftFree, c.lines, c.keyOne, c.grouping, false, true);
    AddNomenclatureHeadings(inserted.book, kDescriptionColumn, QStringLiteral("Total"), 0xffc0c0c0u, false);
    AddNomenclatureHeadings(leftFree.book, kDescriptionColumn, QStringLiteral("Total"), 0xffc0c0c0u, true);
    // The headings are added after build() has calculated, and inserting rows moves the ranges of
    // the formulas, so both sheets are calculated again before their texts are compared.
    inserted.book.recalc();
    leftFree.book.recalc();
    const sheet::Workbook &a = inserted.book, &b = leftFree.book;
    ASSERT_EQ(a.lastRow(kMinuteSheet), b.lastRow(kMinuteSheet)) << c.name;
    // Two empty sheets would be equal too; this makes sure that there is more than the lines
    // themselves to compare.
    EXPECT_GT(a.lastRow(kMinuteSheet), int(c.lines.size())) << c.name;
    // Goes one row, and below one column, past the used area, so that an entry or a format left
    // just outside it is noticed.
    for (int row = 1; row <= a.lastRow(kMinuteSheet) + 1; ++row) {
        EXPECT_EQ(a.rowHeading(kMinuteSheet, row), b.rowHeading(kMinuteSheet, row)) << c.name << " row " << row;
        EXPECT_EQ(a.isRowHidden(kMinuteSheet, row), b.isRowHidden(kMinuteSheet, row)) << c.name << " row " << row;
        for (int column = 1; column <= kLastColumn + 1; ++column) {
            // The formulas are compared as well as the texts, since two different ranges can give
            // the same total.
            EXPECT_EQ(a.formula(kMinuteSheet, row, column), b.formula(kMinuteSheet, row, column))
                << c.name << " row " << row << " column " << column;
            EXPECT_EQ(a.text(kMinuteSheet, row, column), b.text(kMinuteSheet, row, column))
                << c.name << " row " << row << " column " << column;
            EXPECT_TRUE(a.format(kMinuteSheet, row, column) == b.format(kMinuteSheet, row, column))
                << c.name << " row " << row << " column " << column;
        }
    }
}

// Lines of two tasks (Murs counted 3 times): supply = quantity x count x price.
INSTANTIATE_TEST_SUITE_P(
    Cases, NomenclatureTotals,
    ::testing::Values(
        GroupingCase{"by supplier, every line",
                     0,
                     0,
                     {{kFondations, "Brique", "Arnaud", 1, 2, 10},
                      {kMurs, "Brique", "Arnaud", 1, 1, 10},
                      {kFondations, "Sable", "Arnaud", 1, 1, 5},
                      {kMurs, "Ciment", "Bardin", 1, 2, 4}},
                     {20 + 30 + 5, 24}},
        GroupingCase{"by supplier, identical lines merged",
                     0,
                     1,
                     {{kFondations, "Brique", "Arnaud", 1, 2, 10},
                      {kMurs, "Brique", "Arnaud", 1, 1, 10},
                      {kFondations, "Sable", "Arnaud", 1, 1, 5},
                      {kMurs, "Ciment", "Bardin", 1, 2, 4}},
                     {55, 24}},
        GroupingCase{"by supplier, sub-totals only",
                     0,
                     2,
                     {{kFondations, "Brique", "Arnaud", 1, 2, 10},
                      {kMurs, "Brique", "Arnaud", 1, 1, 10},
                      {kMurs, "Ciment", "Bardin", 1, 2, 4}},
                     {50, 24}},
        // The kind is no field of the article: identical articles run across the break.
        GroupingCase{"by supply kind, the key outside the comparison",
                     5,
                     0,
                     {{kFondations, "Brique", "Arnaud", 1, 2, 10},
                      {kMurs, "Brique", "Arnaud", 2, 1, 10},
                      {kFondations, "Brique", "Arnaud", 2, 1, 10}},
                     {20, 40}},
        GroupingCase{"by supply kind, merged, the key outside the comparison",
                     5,
                     1,
                     {{kFondations, "Brique", "Arnaud", 1, 2, 10},
                      {kMurs, "Brique", "Arnaud", 2, 1, 10},
                      {kFondations, "Brique", "Arnaud", 2, 1, 10}},
                     {20, 40}},
        // A line without supplier last joins the group above, which still closes.
        GroupingCase{"by supplier, a Null label last",
                     0,
                     0,
                     {{kFondations, "Brique", "Arnaud", 1, 2, 10},
                      {kMurs, "Ciment", "Bardin", 1, 2, 4},
                      {kFondations, "Sable", std::nullopt, 1, 1, 5}},
                     {20, 24 + 5}},
        GroupingCase{"by supplier, merged, a Null label last",
                     0,
                     1,
                     {{kFondations, "Brique", "Arnaud", 1, 2, 10},
                      {kMurs, "Ciment", "Bardin", 1, 2, 4},
                      {kFondations, "Ciment", std::nullopt, 1, 1, 4}},
                     {20, 24 + 4}}));

// With no line the grand total lands on row 1 with nothing above it, so a sum over the rows above
// could only refer to its own row. The cell must stay empty instead, not even showing a zero.
TEST(NomenclatureRowsTest, WithoutAnyLineTheGrandTotalIsEmptyNotCircular)
{
    Built built;
    build(built, {}, 0, 0, false);
    EXPECT_EQ(built.book.text(kMinuteSheet, 1, kDescriptionColumn), QStringLiteral("Total général"));
    EXPECT_FALSE(built.book.hasFormula(kMinuteSheet, 1, kSupplyColumn));
    EXPECT_EQ(built.book.text(kMinuteSheet, 1, kSupplyColumn), QString());
}

// Two suppliers with three lines give five rows: a header, two lines, a header, one line. The two
// identical lines stay apart, and no run, sub-total or grand total row is added.
TEST(NomenclatureRowsTest, LineModeOpensEachGroupWithItsHeaderAndShowsTheLinesQuantities)
{
    Built built;
    build(built,
          {{kFondations, "Brique", "Arnaud", 1, 2, 10}, {kMurs, "Brique", "Arnaud", 1, 1, 10},
           {kMurs, "Ciment", "Bardin", 1, 2, 4}},
          0, 0, true);
    const sheet::Workbook &book = built.book;
    const QString expected[] = {QStringLiteral("Arnaud"), QStringLiteral("Brique"), QStringLiteral("Brique"),
                                QStringLiteral("Bardin"), QStringLiteral("Ciment")};
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ(book.text(kMinuteSheet, row, kDescriptionColumn), expected[row - 1]) << row;
    // The last line is the last row used, so nothing was written by finish() below it.
    EXPECT_EQ(built.lastUsedRow, 5);
    // The line's own quantity, not the estimate's.
    EXPECT_DOUBLE_EQ(book.number(kMinuteSheet, 3, kQuantityColumn), 1);
    EXPECT_TRUE(subTotalRows(book).empty());
}

// Quantity 2 in a task counted 3 times gives 6, and 6 x 10 gives 60. No heading row is reserved
// here, so the line stands on row 1.
TEST(NomenclatureRowsTest, TotalsModeCountsTheTaskAsOftenAsTheEstimateDoes)
{
    Built built;
    build(built, {{kMurs, "Brique", "Arnaud", 1, 2, 10}}, 0, 0, false);
    EXPECT_DOUBLE_EQ(built.book.number(kMinuteSheet, 1, kQuantityColumn), 6);
    EXPECT_DOUBLE_EQ(built.book.number(kMinuteSheet, 1, kSupplyColumn), 60);
    EXPECT_EQ(built.book.text(kMinuteSheet, 1, 2), QString::fromLatin1(kMurs));
}

// Kind 0 means that the line has none. The second line, of kind 1, shows that the column does get
// filled when there is a kind.
TEST(NomenclatureRowsTest, ALineWithoutAKindShowsNothingInTheKindColumn)
{
    Built built;
    build(built, {{kMurs, "Brique", "Arnaud", 0, 2, 10}, {kMurs, "Ciment", "Arnaud", 1, 1, 4}}, 0, 0, true);
    const sheet::Workbook &book = built.book;
    // The rows are looked up by description because the group's header row moves the lines down. 0
    // means not found and is ruled out before the rows are used.
    int withKind = 0, withoutKind = 0;
    for (int row = 1; row <= built.lastUsedRow; ++row) {
        if (book.text(kMinuteSheet, row, kDescriptionColumn) == QStringLiteral("Brique"))
            withoutKind = row;
        if (book.text(kMinuteSheet, row, kDescriptionColumn) == QStringLiteral("Ciment"))
            withKind = row;
    }
    ASSERT_GT(withKind, 0);
    ASSERT_GT(withoutKind, 0);
    EXPECT_EQ(book.text(kMinuteSheet, withoutKind, kKindColumn), QString());
    // An empty text could also come from a cell holding an empty string; the type shows that
    // nothing was written.
    EXPECT_EQ(book.cellType(kMinuteSheet, withoutKind, kKindColumn), sheet::CellType::Empty);
    EXPECT_TRUE(book.text(kMinuteSheet, withKind, kKindColumn).contains(QStringLiteral("Matériaux")))
        << book.text(kMinuteSheet, withKind, kKindColumn).toStdString();
}

// The sub-total text is put together from the word for the total, the key's caption and the kind
// as two digits with its name. The heading code later cuts this same text at its dash, so the form
// matters beyond its look.
TEST(NomenclatureRowsTest, AKindKeyGroupsUnderTheKindsLabel)
{
    Built built;
    build(built, {{kFondations, "Brique", "Arnaud", 1, 2, 10}, {kMurs, "Bâche", "Arnaud", 2, 1, 10}}, 5, 0, false);
    const std::vector<int> subTotals = subTotalRows(built.book);
    ASSERT_EQ(subTotals.size(), 2u);
    EXPECT_EQ(built.book.text(kMinuteSheet, subTotals[0], kDescriptionColumn),
              QStringLiteral("Total Clé 01 - Matériaux"));
    EXPECT_EQ(built.book.text(kMinuteSheet, subTotals[1], kDescriptionColumn),
              QStringLiteral("Total Clé 02 - Location"));
}

// The order starts with the two keys, here Supplier and Familly, and the article's fields follow
// even when a key repeats one of them, as Supplier does.
TEST(NomenclatureQueryTest, TheQueryIsOrderedByTheKeysThenTheArticle)
{
    MinuteGridState grid = gridOfFixture();
    MinuteColumnLayout layout;
    const NomenclatureColumns columns{&grid, &layout};
    NomenclatureSettings settings;
    // No such key exists. The query builder takes the settings by reference and corrects them,
    // which is why the value is checked after the call.
    settings.TheKeyOne = 70;
    settings.TheKeyTwo = 2;
    const QString sql = BuildNomenclatureQuery(settings, columns);
    EXPECT_EQ(settings.TheKeyOne, 0) << "a key out of range is set back to the first";
    EXPECT_TRUE(sql.startsWith(QStringLiteral("SELECT * FROM Minute WHERE LineNumber > 0 ORDER BY Supplier , "
                                              "Familly , Description , Supplier , Reference ,")))
        << sql.toStdString();
    EXPECT_TRUE(sql.endsWith(QStringLiteral("EncodingFreeNumField;"))) << sql.toStdString();
    // Grouping 2 adds a condition to the query, leaving out records without price and without
    // time.
    settings.NomGroupTheRows = 2;
    EXPECT_TRUE(BuildNomenclatureQuery(settings, columns).contains(QStringLiteral("(PricePerUnit <> 0 OR TimePerUnit <> 0)")));
}

// A level is two digits and "00" is an empty one: 01 02 03 00 gives "010203". A code with all its
// levels filled, an empty code and a short one without an empty level all give no prefix.
TEST(NomenclatureQueryTest, TheBranchPrefixIsTheCodeBeforeItsFirstEmptyLevel)
{
    const struct { const char *selector; const char *prefix; } cases[] = {
        {"0101000000000000", "0101"},
        {"0102030000000000", "010203"},
        {"0102030405060708", ""},
        {"", ""},
        {"0101", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nomenclatureBranchPrefix(QString::fromLatin1(c.selector)), QString::fromLatin1(c.prefix)) << c.selector;
}

// An empty prefix accepts every task. The task used here begins with 0101, so the branch "0102"
// turns it away, although 02 is its third level.
TEST(NomenclatureQueryTest, ALineIsShownWhenItHoldsSomethingAndIsInTheBranch)
{
    MinuteGridState grid = gridOfFixture();
    MinuteColumnLayout layout;
    const NomenclatureColumns columns{&grid, &layout};
    InternalQuantities quantities = quantitiesOfFixture();
    NomenclatureSettings settings;
    FixtureLine line = lineOf({kMurs, "Brique", "Arnaud", 1, 2, 10}, 1);
    EXPECT_TRUE(AcceptNomenclatureLine(line, QString(), settings, columns, quantities));
    EXPECT_FALSE(AcceptNomenclatureLine(line, QStringLiteral("0102"), settings, columns, quantities));
    // Quantity and price are zero, so only the description speaks for this line. It is shown until
    // NomHideNVRows is set.
    FixtureLine onlyText = lineOf({kMurs, "Note", "", 0, 0, 0}, 2);
    EXPECT_TRUE(AcceptNomenclatureLine(onlyText, QString(), settings, columns, quantities));
    settings.NomHideNVRows = true;
    EXPECT_FALSE(AcceptNomenclatureLine(onlyText, QString(), settings, columns, quantities));
    // Description and supplier are empty and the price is zero, yet with -1 in FreeDouble2 the
    // line is still accepted. NomHideNVRows is put back to false first, since the check above left
    // it set.
    FixtureLine forcedZero = lineOf({kMurs, "", "", 0, 1, 0}, 3);
    forcedZero.values[Description] = QString();
    forcedZero.values[FreeDouble2] = -1.0;
    settings.NomHideNVRows = false;
    EXPECT_TRUE(AcceptNomenclatureLine(forcedZero, QString(), settings, columns, quantities));
}

// The refused fields include amounts, and FirstAddedField, the lower bound of the added columns,
// is refused too.
TEST(NomenclaturePasteTest, OnlyTheArticlesTextsArePastedDownAColumn)
{
    const struct { int field; bool allowed; } cases[] = {
        {Description, true}, {Supplier, true},     {Reference, true},     {Familly, true},
        {Unit, true},        {DatabaseSource, true}, {DataTextString, false}, {Quantity, false},
        {PricePerUnit, false}, {FirstAddedField, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nomenclaturePasteDownAllowed(c.field), c.allowed) << c.field;
}

} // namespace
} // namespace kz
