// The estimate's line spacing in the minute grid: the empty rows between the
// blocks take its height (4 hides them), a row that shows anything in its
// description, line number or quantity keeps its own, and a line of a task
// is never touched.

#include "minute_grid.h"

#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

constexpr int kDescription = 4, kLineNumber = 5, kQuantity = 6;
constexpr double kUntouched = 300;

// One block as the binding writes it:
//   1 separator  2 header with the bill's text  3 empty header row
//   4 header showing a quantity of 0  5 header showing a quantity of 2
//   6..7 lines 1 and 2 (line 2 blank)  8 total  9 separator
MinuteGridState blockLayout()
{
    MinuteGridState grid;
    grid.FieldColumn[MinuteField::Description] = kDescription;
    grid.FieldColumn[MinuteField::LineNumber] = kLineNumber;
    grid.FieldColumn[MinuteField::Quantity] = kQuantity;
    return grid;
}

void fillBlock(sheet::Workbook &book)
{
    const QString task = QStringLiteral("0101000000000000");
    book.setText(kMinuteSheet, 2, kDescription, QStringLiteral("Maçonnerie"));
    book.setNumber(kMinuteSheet, 4, kQuantity, 0);
    book.setNumber(kMinuteSheet, 5, kQuantity, 2);
    for (int line : {1, 2}) {
        book.setText(kMinuteSheet, 5 + line, 2, task);
        book.setNumber(kMinuteSheet, 5 + line, 3, line);
        book.setNumber(kMinuteSheet, 5 + line, kLineNumber, line);
    }
    book.setText(kMinuteSheet, 6, kDescription, QStringLiteral("Fondations"));
    book.setText(kMinuteSheet, 8, kDescription, QStringLiteral("Total"));
    book.setMaxRow(kMinuteSheet, 9);
    book.setRowHeight(kMinuteSheet, 1, 9, kUntouched);
}

TEST(ApplyMinuteLineSpacing, EmptyRowsTakeTheSpacingsHeightRowsShowingAnythingKeepTheirs)
{
    const struct
    {
        int spacing;
        double emptyRow; // rows 1, 3, 4 and 9
    } cases[] = {{0, kUntouched}, {1, 128}, {2, 64}, {3, 32}, {4, 0}, {5, kUntouched}, {-1, kUntouched}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spacing);
        sheet::Workbook book;
        fillBlock(book);
        ApplyMinuteLineSpacing(book, blockLayout(), c.spacing);
        for (int row : {1, 3, 4, 9})
            EXPECT_EQ(book.rowHeight(kMinuteSheet, row), c.emptyRow) << "row " << row;
        // The bill's text, a quantity, the lines (even a blank one) and the total.
        for (int row : {2, 5, 6, 7, 8})
            EXPECT_EQ(book.rowHeight(kMinuteSheet, row), kUntouched) << "row " << row;
    }
}

TEST(ApplyMinuteLineSpacing, AFieldNotShownCountsAsBlank)
{
    // Without a description column, the header's text is not on screen: its
    // row is as empty as a separator.
    MinuteGridState grid = blockLayout();
    grid.FieldColumn[MinuteField::Description] = -1;
    sheet::Workbook book;
    fillBlock(book);
    ApplyMinuteLineSpacing(book, grid, 4);
    EXPECT_EQ(book.rowHeight(kMinuteSheet, 2), 0);
    EXPECT_EQ(book.rowHeight(kMinuteSheet, 8), 0);
    EXPECT_EQ(book.rowHeight(kMinuteSheet, 5), kUntouched);
    EXPECT_EQ(book.rowHeight(kMinuteSheet, 6), kUntouched);
}

} // namespace
} // namespace kz
