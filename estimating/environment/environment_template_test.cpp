// The environment template of a new estimate: the sheets, names, cells,
// locks and formulas the program relies on, and a new estimate selling at
// cost once costs are fed in.

#include "environment_template.h"

#include "environment_layout.h"
#include "environment_modes.h"

#include "common/message_table.h"
#include "platform/sheet/workbook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz {
namespace {

// The texts of the messages stand for themselves ("<n>").
class MessagesAsNumbers : public ::testing::Test
{
protected:
    // Gives each number from 101 to 9999 its own text, so a label taken from the wrong message
    // shows up as a mismatch: message 7574 reads "<7574>" and nothing else does.
    MessagesAsNumbers()
    {
        for (int number = 101; number < 10000; ++number)
            setMessageForTests(number, QStringLiteral("<%1>").arg(number));
    }
    ~MessagesAsNumbers() override { clearMessageTableForTests(); }
};

// Each test gets a fresh fixture and so its own template; the costs and coefficients one test
// writes into the book do not reach the next.
class EnvironmentTemplateTest : public MessagesAsNumbers
{
protected:
    // Runs after the base constructor, which matters: the template takes its labels from the
    // message table, and that must hold the numbered texts by then.
    void SetUp() override { makeEnvironmentTemplate(m_book); }

    // The build-up and totals sheets are protected by the program while the
    // pointer is over their cells: their locked cells refuse then.
    bool locked(int sheet, int row, int column) const
    {
        // Sheets 1 and 2 count as protected whatever their flag says. Elsewhere a cell refuses
        // only if its sheet is protected and its format is locked, which is why cell A1 of free
        // sheet 12 is expected open.
        return (m_book.isSheetProtected(sheet) || sheet <= 2) && m_book.format(sheet, row, column).locked;
    }

    sheet::Workbook m_book;
};

TEST_F(EnvironmentTemplateTest, HasItsThirtySevenSheetsNamedAsTheProgramNamesThem)
{
    ASSERT_EQ(m_book.sheetCount(), 37);
    const std::pair<int, int> names[] = {{2, 1316}, {3, 5304}, {4, 2954}, {5, 2761}, {6, 2774}, {8, 4769},
                                         {9, 1465}, {20, 2815}, {21, 2825}, {29, 2816}, {37, 2824}};
    for (const auto &[sheet, message] : names)
        EXPECT_EQ(m_book.sheetName(sheet), msg(message)) << "sheet " << sheet;
    // The free sheets share one message followed by a two-digit number, the sheet number less 9:
    // sheet 15 gives 15 - 9 = 6, hence " 06".
    EXPECT_EQ(m_book.sheetName(15), msg(2968) + QStringLiteral(" 06"));
    for (int sheet = 10; sheet <= 19; ++sheet)
        EXPECT_FALSE(m_book.isSheetProtected(sheet)) << "free sheet " << sheet;
    for (int sheet : {2, 3, 4, 5, 6, 7, 8, 9})
        EXPECT_TRUE(m_book.isSheetProtected(sheet)) << "sheet " << sheet;
}

TEST_F(EnvironmentTemplateTest, WritesTheFixedLabelsAndTitles)
{
    struct Label
    {
        int sheet, row, column, message;
    };
    const Label labels[] = {
        {2, 7, 1, 5458}, {2, 10, 1, 1602}, {2, 7, 5, 5456}, {3, 3, 1, 4881}, {3, 3, 2, 4450}, {3, 3, 20, 6238},
        {3, 3, 21, 4761}, {3, 3, 22, 5556}, {3, 4, 2, 6443}, {3, 104, 2, 6328}, {3, 106, 2, 6271},
        {4, 3, 2, 4449}, {4, 4, 2, 6442}, {4, 3, 17, 7574}, {5, 3, 1, 4993}, {5, 254, 1, 7132},
        {6, 254, 1, 7133}, {7, 254, 1, 7134}, {6, 255, 1, 6328}, {8, 4, 1, 5720}, {9, 3, 3, 6640},
    };
    for (const Label &label : labels)
        EXPECT_EQ(m_book.text(label.sheet, label.row, label.column), msg(label.message))
            << label.sheet << " " << label.row << " " << label.column;
    // User field n stands in column n + 3 on these tables: field 1 in column 4 and field 99 in
    // column 102, the two ends of the range.
    EXPECT_EQ(m_book.text(6, 3, 4), msg(4905) + QStringLiteral(" 01"));
    EXPECT_EQ(m_book.text(7, 3, 102), msg(4905) + QStringLiteral(" 99"));
}

TEST_F(EnvironmentTemplateTest, KindsCountInHoursAndTheGlobalCoefficientIsOne)
{
    // Kind k sits in row k + 4, so kind 0 is in row 4 and kind 99 in row 103; the hours and
    // supplies sheets must agree on this.
    for (int kind : {0, 1, 50, 99}) {
        EXPECT_EQ(m_book.number(3, kind + 4, 1), kind);
        EXPECT_EQ(m_book.number(4, kind + 4, 1), kind);
    }
    // The first and last rows of kinds 1 to 99; row 4, kind 0, is not checked here.
    for (int row : {5, 103}) {
        EXPECT_EQ(m_book.text(3, row, 6), msg(3079));
        EXPECT_EQ(m_book.number(3, row, 22), 1);
    }
    EXPECT_EQ(m_book.number(2, 10, 3), 1);
    EXPECT_EQ(m_book.formula(2, 7, 3), QStringLiteral("H7*C10"));
    EXPECT_EQ(m_book.text(3, 115, 14), QStringLiteral("COEFF"));
}

// Which cells take an entry: what the user types stays, the computed cells refuse.
TEST_F(EnvironmentTemplateTest, OpensTheUsersCellsAndLocksTheComputedOnes)
{
    struct Cell
    {
        int sheet, row, column;
        bool open;
    };
    // The pairs lie on both sides of each border. C7 of sheet 2 is open although it holds a
    // formula, so the user may type a selling total over it. Row 65536, column 256 is the last
    // cell of the classic Excel grid, which shows that the openness of sheet 1 reaches its end.
    const Cell cells[] = {
        {2, 10, 3, true},  {2, 7, 3, true},   {2, 7, 8, false},  {2, 10, 8, false}, {3, 5, 2, true},
        {3, 5, 20, true},  {3, 5, 22, true},  {3, 5, 23, false}, {3, 5, 21, false}, {3, 5, 6, false},
        {3, 5, 3, false},  {3, 104, 3, false}, {4, 5, 2, true},  {4, 5, 3, false},  {5, 10, 1, false},
        {8, 5, 2, true},   {8, 5, 6, true},   {8, 4, 2, false},  {12, 1, 1, true},
        // The build-up sheet: the user's calculation around the amounts read from the other sheets.
        {1, 1, 1, true},   {1, 3, 1, true},   {1, 3, 2, false},  {1, 8, 2, false},  {1, 12, 2, false},
        {1, 13, 2, true},  {1, 20, 4, true},  {1, 8, 3, true},   {1, 65536, 256, true},
        // The totals sheet: its fixed block A1:H11 but for C7 and C10; the rest is the user's.
        {2, 11, 3, false}, {2, 7, 1, false},  {2, 12, 3, true},  {2, 5, 9, true},  {2, 200, 26, true},
    };
    for (const Cell &cell : cells)
        EXPECT_EQ(!locked(cell.sheet, cell.row, cell.column), cell.open)
            << cell.sheet << " " << cell.row << " " << cell.column;
}

// The feed writes labour and supplies; the template sells them at cost times C10.
TEST_F(EnvironmentTemplateTest, SellsTheFedCostTimesTheGlobalCoefficient)
{
    // H7 of sheet 2 adds C108 of sheet 3 and C106 of sheet 4, so the feed writes these totals as
    // well as the kind rows: 2160 + 960 = 3120.
    m_book.setNumber(3, 5, 3, 2160);
    m_book.setNumber(3, 108, 3, 2160);
    m_book.setNumber(4, 5, 3, 960);
    m_book.setNumber(4, 106, 3, 960);
    m_book.recalc();
    EXPECT_DOUBLE_EQ(m_book.number(2, 7, 8), 3120);
    EXPECT_DOUBLE_EQ(m_book.number(2, 7, 3), 3120) << "a new estimate sells at cost";
    // Raising C10 to 1.25 must reach both the total and the rows: 3120 × 1.25 = 3900, which equals
    // labour 2160 × 1.25 = 2700 plus supplies 960 × 1.25 = 1200.
    m_book.setNumber(2, 10, 3, 1.25);
    m_book.recalc();
    EXPECT_DOUBLE_EQ(m_book.number(2, 7, 3), 3900);
    EXPECT_DOUBLE_EQ(m_book.number(3, 5, 10), 1.25) << "each row's coefficient is the global one";
    EXPECT_DOUBLE_EQ(m_book.number(3, 5, 11), 2700);
    EXPECT_DOUBLE_EQ(m_book.number(3, 110, 3), 2700);
    EXPECT_DOUBLE_EQ(m_book.number(4, 108, 3), 1200);
    // The margin is a percentage of the selling price, not of the cost: (3900 - 3120) / 3900 = 20
    // %, where the same 780 over the cost would give 25 %.
    EXPECT_NEAR(m_book.number(2, 10, 8), 20, 1e-9) << "the margin rate of 1,25";
}

TEST_F(EnvironmentTemplateTest, IsWrittenAndReadBackWhole)
{
    QTemporaryDir folder;
    // The folder must end with a slash, which the temporary directory's path lacks.
    ASSERT_TRUE(writeEnvironmentTemplate(folder.path() + QLatin1Char('/')));
    // A second workbook does the reading, so the checks below see what the file holds and not what
    // is left in memory.
    sheet::Workbook read;
    ASSERT_EQ(read.read(folder.path() + QLatin1Char('/') + kEnvironmentTemplateName), sheet::SheetError::None);
    EXPECT_EQ(read.sheetCount(), 37);
    EXPECT_EQ(read.formula(2, 7, 3), QStringLiteral("H7*C10"));
    EXPECT_FALSE(read.isSheetProtected(10));
    EXPECT_FALSE(read.format(2, 10, 3).locked);
}

// The names, completion and cleaning of an older or imported workbook.
using EnvironmentLayout = MessagesAsNumbers;

TEST_F(EnvironmentLayout, AnEightSheetWorkbookGetsItsNinthSheetThenThirtySeven)
{
    sheet::Workbook book;
    // A new workbook starts with one sheet; seven more inserted from position 2 make eight.
    book.insertSheets(2, 7);
    ASSERT_EQ(book.sheetCount(), 8);
    AddNinthEnvironmentSheet(book);
    ASSERT_EQ(book.sheetCount(), 9);
    EXPECT_EQ(book.sheetName(9), msg(1465));
    // Column n of the user columns has row n + 3, so the last one, 60, is in row 63.
    EXPECT_EQ(book.text(9, 63, 1), QStringLiteral("60"));
    EXPECT_EQ(book.text(9, 2, 1), msg(518));
    CompleteEnvironmentSheets(book);
    EXPECT_EQ(book.sheetCount(), 37);
    EXPECT_EQ(book.sheetName(20), msg(2815));
    // Naming the sheets also rewrites the heading of sheet 9, from message 518 to message 517.
    AssignSheetNamesIn(book);
    EXPECT_EQ(book.text(9, 2, 1), msg(517));
    EXPECT_EQ(book.sheetName(15), msg(2968) + QStringLiteral(" 06"));

    // Completion only adds: a workbook already beyond 37 sheets keeps all 40.
    sheet::Workbook forty;
    forty.insertSheets(2, 39);
    CompleteEnvironmentSheets(forty);
    EXPECT_EQ(forty.sheetCount(), 40);
}

TEST_F(EnvironmentLayout, SheetNamesLoseTheirQuotesAndLockedNamesKeepTheirCase)
{
    sheet::Workbook book;
    book.insertSheets(2, 8);
    // Both kinds of quote are used, inside the name and at its end, and each must go.
    book.setSheetName(1, QStringLiteral("L'a'i\"re\"'"));
    book.setSheetName(4, msg(2954).toUpper());
    RemoveCharsInTabs(book);
    EXPECT_EQ(book.sheetName(1), QStringLiteral("Laire"));
    AssignLockedNames(book);
    EXPECT_EQ(book.sheetName(4), msg(2954).toUpper()) << "the same name in another case is kept";
    EXPECT_EQ(book.sheetName(3), msg(5304));
    EXPECT_EQ(GetEnvironSheet2Name(book), book.sheetName(2));
}

} // namespace
} // namespace kz
