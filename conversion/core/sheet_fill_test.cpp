/*
 * Exercises the fill of a conversion sheet against a small sheet built in memory, then the loading
 * of the quotation workbook kept in an estimate database. The fixture lays out one chapter with
 * two works and a total row, plus a lone task, and pairs it with an estimate whose line numbers
 * match the row keys. Each test changes the estimate, the choices or the callbacks, runs the fill
 * and reads the cells back as text. The loading tests write real databases into temporary folders
 * and compare the returned failure flag with the state of the receiving workbook.
 */
#include "sheet_fill.h"

#include "conversion_sheet.h"

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "platform/db/database.h"
#include "tests/support/language_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace kz::conversion {
namespace {

// Columns of the test sheet: I reference, J description, K unit, L quantity,
// M unit price, N total price, O first specific column.
constexpr int kRef = 9, kUnit = 11, kQty = 12, kUnitPrice = 13, kTotal = 14, kSpecific = 15;

class SheetFillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The texts behind msg() come from the language file, so it has to be loaded before the
        // headings are written.
        loadLanguageFileForTests();
        book.setText(1, 1, 1, msg(text::Identity));
        book.setText(1, 2, kKeyColumn, msg(text::OrdinaryKind));
        const int headings[] = {text::Reference, text::Description, text::Unit, text::Quantity,
                                text::UnitSellingPrice, text::TotalSellingPrice, text::FirstSpecific};
        // The seven headings run from column 9 to column 15, so the last one, the first specific
        // heading, lands on kSpecific.
        for (int n = 0; n < 7; ++n)
            book.setText(1, 2, kRef + n, msg(headings[n]));
        // Row 3 a chapter (X in B) closed by the total row 6; rows 4 and 5 its works.
        row(3, 2, "X", "2x00001", "old", "u", 9);
        row(4, 3, "X", "3x00002", "old", "u", 9);
        row(5, 3, "X", "3x00003", "old", "u", 9);
        row(6, 2, "T", "", "", "", 9);
        row(7, 2, "X", "2x00050", "old", "u", 9);
    }

    // Writes the same number into quantity, unit price and total price, so a 9 found after a fill
    // means that the column was not touched.
    void row(int r, int column, const char *mark, const char *key, const char *ref, const char *unit, double value)
    {
        book.setText(1, r, column, QString::fromLatin1(mark));
        book.setText(1, r, kKeyColumn, QString::fromLatin1(key));
        book.setText(1, r, kRef, QString::fromLatin1(ref));
        book.setText(1, r, kUnit, QString::fromLatin1(unit));
        for (int c : {kQty, kUnitPrice, kTotal})
            book.setNumber(1, r, c, value);
    }

    // The line comes second here but last in the struct, hence the reordering in the return. The
    // code is "01" followed by the position padded with zeros to 14 digits, so position 2 ends in
    // 02 and the codes sort like the positions.
    static EstimateTaskValues task(const char *label, int line, double qty, double unitPrice, double total, bool leaf,
                                   int position)
    {
        return {QStringLiteral("01%1").arg(position, 14, 10, QLatin1Char('0')), QString::fromLatin1(label),
                QStringLiteral("m2"), qty, unitPrice, total, leaf, position, line};
    }

    EstimateForFill estimate()
    {
        EstimateForFill e;
        e.tasks = {task("", 0, 1, 0, 0, false, 0), task("1", 200001, 1, 500, 500, false, 1),
                   task("1.1", 300002, 10, 20, 200, true, 2), task("1.2", 300003, 3, 100, 300, true, 3),
                   task("2", 200050, 0, 7, 0, true, 4)};
        return e;
    }

    QStringList cells(int r)
    {
        QStringList found;
        for (int c : {kRef, kUnit, kQty, kUnitPrice, kTotal})
            found << book.text(1, r, c);
        return found;
    }

    sheet::Workbook book;
};

// Row 3 ends up empty in every chosen column because the chapter's values are written on row 6
// instead. With the units alone, its "u" is cleared while "old" and the nines stay.
TEST_F(SheetFillTest, TheChosenColumnsTakeTheEstimatesValuesOnTheRowsOfTheirKeys)
{
    struct Case
    {
        const char *name;
        FillChoices choices;
        std::vector<QStringList> rows; // rows 3 to 7
    };
    // The defaults choose every column but leave `branches` false, so the chapter gets its label
    // and unit and no prices.
    const FillChoices all;
    // The values follow the field order of FillChoices: markers, units, quantities, unit prices,
    // total prices, branches.
    FillChoices unitsOnly{false, true, false, false, false, false};
    FillChoices withBranches = all;
    withBranches.branches = true;
    const Case cases[] = {
        {"everything but the branches' prices; the chapter's values on its total row", all,
         {{"", "", "", "", ""},
          {"1.1", "m2", "10", "20", "200"},
          {"1.2", "m2", "3", "100", "300"},
          {"1", "m2", "", "", ""},
          {"2", "m2", "0", "7", "0"}}},
        {"the units alone", unitsOnly,
         {{"old", "", "9", "9", "9"},
          {"old", "m2", "9", "9", "9"},
          {"old", "m2", "9", "9", "9"},
          {"", "m2", "9", "9", "9"},
          {"old", "m2", "9", "9", "9"}}},
        {"the branches' prices too: the chapter's go to its total row", withBranches,
         {{"", "", "", "", ""},
          {"1.1", "m2", "10", "20", "200"},
          {"1.2", "m2", "3", "100", "300"},
          {"1", "m2", "", "", "500"},
          {"2", "m2", "0", "7", "0"}}},
    };
    for (const Case &c : cases) {
        // Called again by hand because all cases share the fixture's workbook, and the previous
        // fill has already overwritten its cells.
        SetUp();
        book.setText(1, 6, kRef, QString());
        fillSheet(book, 1, c.choices, estimate(), nullptr, {});
        for (int r = 3; r <= 7; ++r)
            EXPECT_EQ(cells(r), c.rows[r - 3]) << c.name << ", row " << r;
    }
}

// The chapter has quantity 0, unit price 500 and total 0. Its total row must show 500 rather than
// 0, with the quantity cell left blank.
TEST_F(SheetFillTest, AChapterOfNoQuantityOnItsTotalRowShowsItsUnitPriceAsTotal)
{
    EstimateForFill e = estimate();
    e.tasks[1].quantity = 0;
    e.tasks[1].totalSelling = 0;
    FillChoices choices;
    choices.branches = true;
    fillSheet(book, 1, choices, e, nullptr, {});
    EXPECT_EQ(book.text(1, 6, kTotal), QStringLiteral("500"));
    EXPECT_EQ(book.text(1, 6, kQty), QString());
}

TEST_F(SheetFillTest, ATaskWithoutRowAsksAndStoppingKeepsTheRowsWritten)
{
    EstimateForFill e = estimate();
    e.tasks.insert(e.tasks.begin() + 3, task("ajout", 0, 1, 1, 1, true, 9));
    QStringList asked;
    FillProgress progress;
    progress.goOnWithoutRow = [&](const EstimateTaskValues &t) {
        asked << t.label;
        // Returning false ends the fill at this task; "1.2" after it is never reached, and its row
        // shows only the emptying done beforehand.
        return false;
    };
    fillSheet(book, 1, FillChoices(), e, nullptr, progress);
    EXPECT_EQ(asked, QStringList{QStringLiteral("ajout")});
    EXPECT_EQ(book.text(1, 4, kRef), QStringLiteral("1.1"));
    EXPECT_EQ(book.text(1, 5, kRef), QString()) << "emptied, never written";
}

// The bill row of a task is found through its position: the first quotation sheet holds it in
// column 12 of row position + 3. Task 1.1 has position 2, so row 5 gives bill row 12, and the
// second sheet gives 12 * 2 = 24 and 12 * 3 = 36 there.
TEST_F(SheetFillTest, ThePerKindColumnsOfTheBillGoIntoTheSpecificColumnsAndASecondFillRewritesThem)
{
    sheet::Workbook quotation;
    quotation.insertSheets(2, 1);
    for (int position = 0; position <= 4; ++position)
        quotation.setNumber(1, position + 3, 12, position + 10); // bill row of each task
    quotation.setText(2, 1, 26, QStringLiteral("MO001"));
    quotation.setText(2, 2, 26, QStringLiteral("IDMO"));
    // A column whose second row names no kind must be passed over without leaving a gap: the
    // values of column 28 go right beside those of column 26.
    quotation.setText(2, 1, 27, QStringLiteral("XX"));
    quotation.setText(2, 2, 27, QStringLiteral("pas un type"));
    quotation.setText(2, 1, 28, QStringLiteral("FO002"));
    quotation.setText(2, 2, 28, QStringLiteral("IDFO"));
    for (int billRow = 10; billRow <= 14; ++billRow) {
        quotation.setNumber(2, billRow, 26, billRow * 2);
        quotation.setNumber(2, billRow, 28, billRow * 3);
    }
    // The second pass must find the same two columns again; if it added new ones, the cell at
    // kSpecific + 2 would no longer be empty.
    for (int pass = 0; pass < 2; ++pass) {
        fillSheet(book, 1, FillChoices(), estimate(), &quotation, {});
        EXPECT_EQ(book.text(1, 1, kSpecific), QStringLiteral("MO001~IDMO"));
        EXPECT_EQ(book.text(1, 1, kSpecific + 1), QStringLiteral("FO002~IDFO"));
        EXPECT_EQ(book.text(1, 1, kSpecific + 2), QString());
        EXPECT_EQ(book.text(1, 4, kSpecific), QStringLiteral("24")) << "task 1.1: bill row 12";
        EXPECT_EQ(book.text(1, 4, kSpecific + 1), QStringLiteral("36"));
        // The specific cells are coloured as well as filled.
        EXPECT_EQ(book.format(1, 4, kSpecific).patternForeground, 0xffffd0d0);
        // Each specific column framed in black from row 3 to the last row.
        const int last = book.lastRow(1);
        for (int column : {kSpecific, kSpecific + 1}) {
            EXPECT_EQ(book.format(1, 3, column).top, (sheet::Border{5, 0xff000000}));
            EXPECT_EQ(book.format(1, last, column).bottom, (sheet::Border{5, 0xff000000}));
            EXPECT_EQ(book.format(1, 4, column).left, (sheet::Border{5, 0xff000000}));
            EXPECT_EQ(book.format(1, 4, column).right, (sheet::Border{5, 0xff000000}));
            EXPECT_EQ(book.format(1, 4, column).top.style, 0) << "no line drawn between its cells";
        }
    }
}

// The search begins after the given row and wraps. From row 6 it tries row 7 first and then starts
// over at row 3, where it finds 200001.
TEST_F(SheetFillTest, RowsAreFoundByTheLineNumberOfTheirKeysFromTheLastRowFound)
{
    EXPECT_EQ(findKeyedRow(book, 1, 300003, 3), 5);
    EXPECT_EQ(findKeyedRow(book, 1, 200001, 6), 3) << "the search wraps round to row 3";
    EXPECT_EQ(findKeyedRow(book, 1, 200050, 3), 7);
    EXPECT_EQ(findKeyedRow(book, 1, 50, 3), 0) << "no key below 100000";
    // An "x" among the digits after the first one must not be read as a zero, or this key would
    // pass for 100005.
    book.setText(1, 8, kKeyColumn, QStringLiteral("1x5x000"));
    EXPECT_EQ(findKeyedRow(book, 1, 100005, 3), 0);
    // Row 3 has its "X" in column 2 and meets the "T" of that column in row 6. Row 4 has its "X"
    // in column 3, where row 5 brings another "X" first, so it has no total row.
    EXPECT_EQ(totalRowOf(book, 1, 3), 6);
    EXPECT_EQ(totalRowOf(book, 1, 4), 0);
}

} // namespace
} // namespace kz::conversion

namespace kz::conversion {
namespace {

// The loader returns true on failure, so the result is compared with `failed` directly.
TEST(StoredWorkbookTest, TheQuotationWorkbookStoredInAnEstimateIsLoadedOrTheLoadSaysItFailed)
{
    loadLanguageFileForTests();
    sheet::Workbook stored;
    stored.insertSheets(2, 1);
    stored.setText(2, 2, 26, QStringLiteral("IDMO"));
    // Stored with sheet 2 current, so that finding sheet 1 current after the load shows that the
    // loader sets it.
    stored.setCurrentSheet(2);
    struct Case
    {
        const char *name;
        std::optional<QByteArray> secondRecord; // none: the estimate holds one record only
        bool failed;
    };
    const Case cases[] = {
        {"one record only", std::nullopt, true},
        {"an empty second record", QByteArray(), true},
        {"a damaged workbook", QByteArray("not a workbook"), true},
        {"a stored workbook", stored.toBytes(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Ecole.DEV"));
        CreateEstimateDatabase(path, true, false, false);
        if (c.secondRecord) {
            db::Database database = db::Workspace::defaultWorkspace().openDatabase(
                path, {.exclusive = true, .readOnly = false, .connect = {}});
            database.execute(QStringLiteral("INSERT INTO EnvironTable (DataString, CurrentSheet) VALUES (?, 1)"),
                             {*c.secondRecord});
            // The connection is exclusive, so it is closed before the loader opens the same file.
            database.close();
        }
        sheet::Workbook bidon;
        bidon.setText(1, 1, 1, QStringLiteral("avant"));
        EXPECT_EQ(LoadStoredQuotationWorkbook(path, bidon), c.failed);
        EXPECT_EQ(bidon.currentSheet(), 1);
        // True for a missing record and for an empty one, the two cases where the receiving
        // workbook must keep its old text. The damaged workbook is tested for the result and the
        // current sheet only.
        if (c.failed && !c.secondRecord.value_or(QByteArray()).size()) {
            EXPECT_EQ(bidon.text(1, 1, 1), QStringLiteral("avant")) << "left as it was";
        }
        if (!c.failed) {
            EXPECT_EQ(bidon.text(2, 2, 26), QStringLiteral("IDMO"));
        }
    }
}

} // namespace
} // namespace kz::conversion
