/*
 * Pins down the rules of a conversion sheet as tables of small cases: which headings name which
 * data columns, how row keys are written and read, what a typed key does to the markers, what a
 * change of sheet kind erases, where an edit may start and which pointer is shown. The sheet tests
 * fill the fixture's workbook, call one function and read the cells back. Google Test builds a new
 * fixture for each test, while the cases of one sheet table share a workbook and clear it first.
 */
#include "conversion_sheet.h"

#include "common/message_table.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

namespace kz::conversion {
namespace {

class ConversionSheetTest : public ::testing::Test
{
protected:
    // Both the cells filled in and the values expected come from msg(), so the message table has
    // to be there before a test body runs.
    void SetUp() override { loadLanguageFileForTests(); }

    // A prepared ordinary sheet of `rows` data rows.
    void ordinarySheet(int rows = 8)
    {
        book.setText(1, 1, 1, msg(text::Identity));
        book.setText(1, 2, kKeyColumn, msg(text::OrdinaryKind));
        for (int row = kFirstDataRow; row < kFirstDataRow + rows; ++row)
            book.setText(1, row, 10, QStringLiteral("Ligne %1").arg(row));
        book.setSheetProtected(1, true);
    }

    QStringList markers(int row, int width = 8)
    {
        // Eight columns by default, A to G and then H, so a comparison also catches a marker that
        // landed in the key column or one that should have gone.
        QStringList found;
        for (int column = 1; column <= width; ++column)
            found << book.text(1, row, column);
        return found;
    }

    sheet::Workbook book;
};

TEST_F(ConversionSheetTest, IdentifyColsFindsEachHeadingByItsLeftmostColumnIgnoringCaseAndBlanks)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<int, QString>> headings; // column, row-2 text
        DataColumns expected;
    };
    const QString reference = msg(text::Reference), description = msg(text::Description), unit = msg(text::Unit),
                  quantity = msg(text::Quantity), unitPrice = msg(text::UnitSellingPrice),
                  total = msg(text::TotalSellingPrice), specific = msg(text::FirstSpecific);
    // Expected columns stand in the order reference, description, unit, quantity, unit price,
    // total, first specific, with 0 for a heading not found. Unit written in 12, 20 and 11 gives
    // 11. Headings in columns 3 and 7 are passed over, while the unit in 8 counts.
    const Case cases[] = {
        {"standard", {{9, reference}, {10, description}, {11, unit}, {12, quantity}, {13, unitPrice}, {14, total},
                      {15, specific}}, {9, 10, 11, 12, 13, 14, 15}},
        {"case and blanks", {{9, QStringLiteral("  ") + quantity.toUpper() + QStringLiteral(" ")}}, {0, 0, 0, 9}},
        {"repeated: the leftmost", {{12, unit}, {20, unit}, {11, unit}}, {0, 0, 11}},
        {"outline columns never", {{3, reference}, {7, description}, {8, unit}}, {0, 0, 8}},
        {"missing", {}, {}},
        {"far right", {{256, total}}, {0, 0, 0, 0, 0, 256}},
    };
    for (const Case &c : cases) {
        book.clear();
        for (const auto &[column, heading] : c.headings)
            book.setText(1, 2, column, heading);
        EXPECT_EQ(IdentifyCols(book, 1), c.expected) << c.name;
    }
}

TEST_F(ConversionSheetTest, RowKeysWriteLevelAndLineAndReadBack)
{
    // A key is the level, an x and the line number padded to five digits; read back it is level *
    // 100000 + line, so 2x00015 gives 200015.
    EXPECT_EQ(rowKeyText(2, 15), QStringLiteral("2x00015"));
    EXPECT_EQ(rowKeyText(0, 1), QStringLiteral("0x00001"));
    EXPECT_EQ(rowKeyText(7, 99999), QStringLiteral("7x99999"));
    EXPECT_EQ(rowKeyText(1, 100000), QString()) << "beyond five digits";
    EXPECT_EQ(rowKeyText(8, 1), QString());
    EXPECT_EQ(rowKeyValue(QStringLiteral("2x00015")), 200015);
    EXPECT_EQ(rowKeyValue(QStringLiteral(" 3X00420 ")), 300420);
    EXPECT_EQ(rowKeyValue(QStringLiteral("2y00015")), 0);
    EXPECT_EQ(rowKeyValue(QStringLiteral("Repère")), 0);
}

TEST_F(ConversionSheetTest, TypedKeysSetAndRemoveOneMarkerARow)
{
    struct Case
    {
        const char *name;
        bool minute;
        std::vector<std::pair<int, const char *>> before; // column, marker on row 5
        int row, column;
        QChar key;
        KeyOutcome outcome;
        std::vector<std::pair<int, const char *>> after;
    };
    // Markers before and after belong to row 5 even where the key goes to another row. A digit or
    // a blank counts as X, a key on a marked cell empties it, and the T typed in D takes the place
    // of the X in B. In column H of a minute sheet even t gives X.
    const Case cases[] = {
        {"x gives X", false, {}, 5, 2, QLatin1Char('x'), KeyOutcome::Marked, {{2, "X"}}},
        {"t gives T", false, {}, 5, 3, QLatin1Char('t'), KeyOutcome::Marked, {{3, "T"}}},
        {"T gives T", false, {}, 5, 4, QLatin1Char('T'), KeyOutcome::Marked, {{4, "T"}}},
        {"a digit gives X", false, {}, 5, 1, QLatin1Char('7'), KeyOutcome::Marked, {{1, "X"}}},
        {"a blank gives X", false, {}, 5, 7, QLatin1Char(' '), KeyOutcome::Marked, {{7, "X"}}},
        {"one marker a row", false, {{2, "X"}}, 5, 4, QLatin1Char('t'), KeyOutcome::Marked, {{4, "T"}}},
        {"a second key removes it", false, {{4, "X"}}, 5, 4, QLatin1Char('q'), KeyOutcome::Marked, {}},
        {"= starts a formula", false, {}, 5, 2, QLatin1Char('='), KeyOutcome::PassOn, {}},
        {"- is no marker", false, {}, 5, 2, QLatin1Char('-'), KeyOutcome::PassOn, {}},
        {"H of an ordinary sheet", false, {}, 5, 8, QLatin1Char('x'), KeyOutcome::PassOn, {}},
        {"H of a minute sheet: X", true, {{2, "X"}}, 5, 8, QLatin1Char('t'), KeyOutcome::Marked, {{8, "X"}}},
        {"below the last row", false, {}, 40, 2, QLatin1Char('x'), KeyOutcome::PassOn, {}},
        {"data cell", false, {}, 5, 9, QLatin1Char('x'), KeyOutcome::PassOn, {}},
        {"row 1 refused", false, {}, 1, 3, QLatin1Char('x'), KeyOutcome::Refused, {}},
        {"A2 refused", false, {}, 2, 1, QLatin1Char('x'), KeyOutcome::Refused, {}},
        {"Enter in row 2 refused", false, {}, 2, 10, QChar(13), KeyOutcome::Refused, {}},
        {"H2 asks the kind", false, {}, 2, 8, QLatin1Char('a'), KeyOutcome::KindSwitch, {}},
        {"I2 offers headings", false, {}, 2, 9, QLatin1Char('a'), KeyOutcome::HeadingChoice, {}},
    };
    for (const Case &c : cases) {
        book.clear();
        ordinarySheet();
        if (c.minute) {
            book.setSheetProtected(1, false);
            book.setText(1, 2, kKeyColumn, msg(text::MinuteKind));
            book.setSheetProtected(1, true);
        }
        for (const auto &[column, marker] : c.before) {
            book.setSheetProtected(1, false);
            book.setText(1, 5, column, QString::fromLatin1(marker));
            book.setSheetProtected(1, true);
        }
        EXPECT_EQ(applyKey(book, 1, c.row, c.column, c.key), c.outcome) << c.name;
        // The list counts from 0 and columns from 1, so column 4 is entry 3. Where a key is
        // refused or passed on the entries stay blank, which shows that row 5 was left alone.
        QStringList expected(8, QString());
        for (const auto &[column, marker] : c.after)
            expected[column - 1] = QString::fromLatin1(marker);
        EXPECT_EQ(markers(5), expected) << c.name;
        EXPECT_TRUE(book.isSheetProtected(1)) << c.name << ": the protection is back on";
    }
}

TEST_F(ConversionSheetTest, AHeadingStandsInOneColumnOnly)
{
    ordinarySheet();
    placeHeading(book, 1, 10, msg(text::Description));
    // The blanks in front must not hide that this is the same heading: column 10 is emptied and
    // column 11 gets the trimmed text.
    placeHeading(book, 1, 11, QStringLiteral("  ") + msg(text::Description));
    EXPECT_EQ(book.text(1, 2, 10), QString());
    EXPECT_EQ(book.text(1, 2, 11), msg(text::Description));
    EXPECT_EQ(IdentifyCols(book, 1).description, 11);
    placeHeading(book, 1, 11, QString());
    EXPECT_EQ(IdentifyCols(book, 1).description, 0);
}

TEST_F(ConversionSheetTest, TheKindSwitchRewritesTheKeyColumnAndDropsForeignHeadings)
{
    ordinarySheet();
    const Unprotected lifted(book, 1);
    book.setText(1, 1, kKeyColumn, QStringLiteral("/data/Villa.DEV"));
    book.setText(1, 5, kKeyColumn, QStringLiteral("1x00001"));
    book.setText(1, 2, 13, msg(text::UnitSellingPrice));
    book.setText(1, 2, 14, msg(670)); // a minute heading
    // Switched on by hand while the guard above is still alive, so that setSheetKind meets a
    // protected sheet.
    book.setSheetProtected(1, true);

    setSheetKind(book, 1, true, true);
    EXPECT_TRUE(isMinuteSheet(book, 1));
    EXPECT_EQ(sheetKind(book, 1), SheetKind::Minute);
    EXPECT_EQ(book.text(1, 5, kKeyColumn), QString()) << "the row keys go";
    EXPECT_EQ(book.text(1, 1, kKeyColumn), QString()) << "so does the estimate's path";
    EXPECT_EQ(book.text(1, 2, 13), QString()) << "selling prices are no minute heading";
    EXPECT_EQ(book.text(1, 2, 14), msg(670));
    EXPECT_FALSE(book.format(1, 5, kKeyColumn).locked) << "column H takes the detail marks";

    setSheetKind(book, 1, false, false);
    EXPECT_EQ(sheetKind(book, 1), SheetKind::Ordinary);
    EXPECT_EQ(book.text(1, 2, 14), QString());
    EXPECT_TRUE(book.format(1, 5, kKeyColumn).locked);
}

TEST_F(ConversionSheetTest, TheFixedAreaTakesAnEditOnlyForAFormulaOrWhenAllowed)
{
    struct Case
    {
        int row, column;
        bool allowed;
        const char *text;
        bool edits;
    };
    // Row 3, column 9 is free for any text. Column H and rows 1 and 2 belong to the fixed area,
    // where a formula passes and other text needs the permission.
    const Case cases[] = {
        {3, 9, false, "abc", true},  {5, 8, false, "-", false}, {5, 8, false, "=1+1", true},
        {5, 8, true, "-", true},     {2, 9, false, "x", false}, {1, 12, false, "=A1", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(editAllowed(c.row, c.column, c.allowed, QString::fromLatin1(c.text)), c.edits)
            << c.row << "," << c.column << " " << c.text;
}

TEST_F(ConversionSheetTest, ThePointerShowsWhatAClickThereWouldDo)
{
    const TwipRect edited{1000, 600, 900, 255};
    struct Case
    {
        const char *name;
        bool editing;
        int row, column, x, y;
        PointerKind kind;
    };
    // The edited cell begins at x 1000 and y 600. Points 40 twips outside still count as on it, 60
    // to the left no longer do; the point at y 560 lies over the column headings, yet the edited
    // cell is asked first.
    const Case cases[] = {
        {"on the edited cell", true, 5, 9, 1400, 700, PointerKind::Insertion},
        {"40 twips left of it", true, 5, 8, 960, 700, PointerKind::Insertion},
        {"60 twips left of it", true, 5, 8, 940, 700, PointerKind::Standard},
        {"edited cell first, even on a heading", true, 0, 9, 1400, 560, PointerKind::Insertion},
        {"column headings", false, 0, 12, 3000, 100, PointerKind::ColumnSelect},
        {"row headings", false, 7, 0, 100, 2000, PointerKind::RowSelect},
        {"the corner", false, 0, 0, 100, 100, PointerKind::Standard},
        {"a cell", false, 7, 3, 700, 2000, PointerKind::Standard},
        {"outside the cells", false, -1, -1, 30000, 30000, PointerKind::Standard},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pointerKind(c.editing ? &edited : nullptr, c.row, c.column, c.x, c.y), c.kind) << c.name;
}

} // namespace
} // namespace kz::conversion
