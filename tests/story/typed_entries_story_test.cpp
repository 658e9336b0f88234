// An estimator types into his environment's build-up sheet what he would type
// into any French spreadsheet: a margin of "12%", a date "15/01/2024" (or
// "15.01.2024"), a time "8:30" and an amount "1 234,5" with its thousands
// apart (shown grouped). A formula beside them computes on them; "'123" stays
// the text 123. Saved, closed and reopened, the numbers are
// still numbers and show as he typed them.

#include "story.h"

#include "estimating/estimate/estimate_context.h"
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
