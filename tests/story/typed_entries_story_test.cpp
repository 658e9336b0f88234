// An estimator types into his environment's build-up sheet what he would type
// into any French spreadsheet: a margin of "12%", a date "15/01/2024" (or
// "15.01.2024"), a time "8:30" and an amount "1 234,5" with its thousands
// apart (shown grouped). A formula beside them computes on them; "'123" stays
// the text 123. Saved, closed and reopened, the numbers are
// still numbers and show as he typed them.
//
// He writes a negative amount in accountants' brackets, a fraction of a unit,
// a date naming its month, a discount in a percent cell without its sign: the
// tree sheet, the environment's sheets and the tables read them alike, and a
// number in the label column stays the label he typed.

#include "story.h"

#include "common/scripted_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/fitted_sizes.h"
#include "platform/sheetview/sheet_view.h"

using namespace kz;

namespace {

constexpr int kBuildUpSheet = 1;
constexpr int kColumn = 12;

class TypedEntriesStory : public Story
{
protected:
    sheet::Workbook &environment() { return estimate().workbook(1); }
    void expectTypedCells()
    {
        sheet::Workbook &book = environment();
        EXPECT_EQ(book.cellType(kBuildUpSheet, 60, kColumn), sheet::CellType::Number);
        EXPECT_DOUBLE_EQ(book.number(kBuildUpSheet, 60, kColumn), 0.12);
        EXPECT_EQ(book.text(kBuildUpSheet, 60, kColumn), QStringLiteral("12%"));
        EXPECT_EQ(book.cellType(kBuildUpSheet, 61, kColumn), sheet::CellType::Number);
        EXPECT_DOUBLE_EQ(book.number(kBuildUpSheet, 61, kColumn), 45306);
        EXPECT_EQ(book.text(kBuildUpSheet, 61, kColumn), QStringLiteral("15/01/2024"));
        EXPECT_EQ(book.cellType(kBuildUpSheet, 62, kColumn), sheet::CellType::Number);
        EXPECT_DOUBLE_EQ(book.number(kBuildUpSheet, 62, kColumn), 1234.5);
        EXPECT_EQ(book.cellType(kBuildUpSheet, 63, kColumn), sheet::CellType::Text);
        EXPECT_EQ(book.text(kBuildUpSheet, 63, kColumn), QStringLiteral("123"));
        // 1234,5 × 1,12 + the days from 1 January 2024.
        EXPECT_DOUBLE_EQ(book.number(kBuildUpSheet, 64, kColumn), 1234.5 * 1.12 + 14);
        // A time, a date written with dots, an amount shown grouped.
        EXPECT_EQ(book.cellType(kBuildUpSheet, 65, kColumn), sheet::CellType::Number);
        EXPECT_DOUBLE_EQ(book.number(kBuildUpSheet, 65, kColumn), 8.5 / 24);
        EXPECT_EQ(book.text(kBuildUpSheet, 65, kColumn), QStringLiteral("08:30"));
        EXPECT_EQ(book.cellType(kBuildUpSheet, 66, kColumn), sheet::CellType::Number);
        EXPECT_DOUBLE_EQ(book.number(kBuildUpSheet, 66, kColumn), 45306);
        EXPECT_EQ(book.format(kBuildUpSheet, 66, kColumn).numberFormat, QStringLiteral("dd/mm/yyyy"));
        EXPECT_EQ(book.format(kBuildUpSheet, 62, kColumn).numberFormat, QStringLiteral("#,##0.00"));
        // The column widened to show the dates whole (it showed hashes).
        EXPECT_GE(book.columnWidth(kBuildUpSheet, kColumn),
                  sheet::fittedColumnWidth(book, kBuildUpSheet, kColumn, 60, 66));
    }
};

} // namespace

TEST_F(TypedEntriesStory, PercentsDatesAndGroupedNumbersTypedIntoASheetAreNumbers)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Saisies.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    clickSheetTab(environment().sheetName(kBuildUpSheet));
    ASSERT_EQ(environment().currentSheet(), kBuildUpSheet);

    typeInto(60, kColumn, QStringLiteral("12%"));
    typeInto(61, kColumn, QStringLiteral("15/01/2024"));
    typeInto(62, kColumn, QStringLiteral("1 234,5"));
    typeInto(63, kColumn, QStringLiteral("'123"));
    typeInto(64, kColumn, QStringLiteral("=L62*(1+L60)+L61-DATE(2024;1;1)"));
    typeInto(65, kColumn, QStringLiteral("8:30"));
    typeInto(66, kColumn, QStringLiteral("15.01.2024"));
    ASSERT_NO_FATAL_FAILURE(expectTypedCells());
    // Opened again for editing, the cells read as typed.
    sheet::SheetView &grid = window().environmentView();
    EXPECT_EQ(grid.entryText(60, kColumn), QStringLiteral("12%"));
    EXPECT_EQ(grid.entryText(61, kColumn), QStringLiteral("15/01/2024"));
    EXPECT_EQ(grid.entryText(63, kColumn), QStringLiteral("'123"));
    EXPECT_EQ(grid.entryText(65, kColumn), QStringLiteral("08:30:00"));
    snapshot("typed-1-entries");

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    ASSERT_NO_FATAL_FAILURE(expectTypedCells());
    snapshot("typed-2-reopened");
}

namespace {

constexpr int kSupplyKindsSheet = 4;
constexpr int kDiscountColumn = 6;
constexpr int kFirstKindRow = 5; // kind 1 (kind 0 above it takes no discount)

class TypedEntriesEverywhereStory : public TypedEntriesStory
{
protected:
    void expectEnvironmentCells()
    {
        sheet::Workbook &book = environment();
        EXPECT_EQ(book.cellType(kBuildUpSheet, 70, kColumn), sheet::CellType::Number);
        EXPECT_DOUBLE_EQ(book.number(kBuildUpSheet, 70, kColumn), -1234.5);
        EXPECT_EQ(book.format(kBuildUpSheet, 70, kColumn).numberFormat, QStringLiteral("#,##0.00"));
        EXPECT_EQ(book.cellType(kBuildUpSheet, 71, kColumn), sheet::CellType::Number);
        EXPECT_DOUBLE_EQ(book.number(kBuildUpSheet, 71, kColumn), 0.5);
        EXPECT_EQ(book.text(kBuildUpSheet, 71, kColumn).trimmed(), QStringLiteral("1/2"));
        EXPECT_EQ(book.cellType(kBuildUpSheet, 72, kColumn), sheet::CellType::Number);
        EXPECT_DOUBLE_EQ(book.number(kBuildUpSheet, 72, kColumn), 45306);
        EXPECT_EQ(book.format(kBuildUpSheet, 72, kColumn).numberFormat, QStringLiteral("d mmm yyyy"));
        EXPECT_TRUE(book.text(kBuildUpSheet, 72, kColumn).startsWith(QStringLiteral("15 ")))
            << book.text(kBuildUpSheet, 72, kColumn).toStdString();
        EXPECT_EQ(book.cellType(kBuildUpSheet, 73, kColumn), sheet::CellType::Text);
        EXPECT_EQ(book.text(kBuildUpSheet, 73, kColumn), QStringLiteral("(note)"));
        // The discount of the first supply kind, a percent cell.
        EXPECT_DOUBLE_EQ(book.number(kSupplyKindsSheet, kFirstKindRow, kDiscountColumn), 0.15);
        EXPECT_EQ(book.text(kSupplyKindsSheet, kFirstKindRow, kDiscountColumn), QStringLiteral("15,00%"));
    }
};

} // namespace

TEST_F(TypedEntriesEverywhereStory, BracketsFractionsMonthNamesAndPercentsReadAlikeInTheGrids)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Saisies françaises.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();

    // The tree sheet: a quantity of one and three quarters; a label that
    // looks like a date stays the label typed.
    const int row = rowOfTask(treeOutline().value(1).trimmed());
    ASSERT_GT(row, 0);
    typeInto(row, TreeColumn::Quantity, QStringLiteral("1 3/4"));
    EXPECT_DOUBLE_EQ(estimate().quotation().number(1, row, TreeColumn::Quantity), 1.75);
    typeInto(row, TreeColumn::Label, QStringLiteral("3/4"));
    EXPECT_EQ(estimate().quotation().cellType(1, row, TreeColumn::Label), sheet::CellType::Text);
    EXPECT_EQ(shown(row, TreeColumn::Label), QStringLiteral("3/4"));
    EXPECT_EQ(treeOutline().value(1).trimmed(), QStringLiteral("3/4"));
    snapshot("typed-3-tree");

    // The environment's build-up sheet.
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    clickSheetTab(environment().sheetName(kBuildUpSheet));
    typeInto(70, kColumn, QStringLiteral("(1 234,50)"));
    typeInto(71, kColumn, QStringLiteral("0 1/2"));
    typeInto(72, kColumn, QStringLiteral("15 janv. 2024"));
    typeInto(73, kColumn, QStringLiteral("(note)"));
    // A discount typed without its sign in the percent column of the supply
    // kinds: 15 %, not 1 500 %.
    clickSheetTab(environment().sheetName(kSupplyKindsSheet));
    m_prompts->queueAnswer(MessageAnswer::Yes);
    typeInto(kFirstKindRow, kDiscountColumn, QStringLiteral("15"));
    ASSERT_NO_FATAL_FAILURE(expectEnvironmentCells());
    snapshot("typed-4-discount");
    clickSheetTab(environment().sheetName(kBuildUpSheet));
    clickCell(71, kColumn);
    snapshot("typed-5-build-up");

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    EXPECT_EQ(treeOutline().value(1).trimmed(), QStringLiteral("3/4"));
    const int reopened = rowOfTask(QStringLiteral("3/4"));
    ASSERT_GT(reopened, 0);
    EXPECT_DOUBLE_EQ(estimate().quotation().number(1, reopened, TreeColumn::Quantity), 1.75);
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    ASSERT_NO_FATAL_FAILURE(expectEnvironmentCells());
}
