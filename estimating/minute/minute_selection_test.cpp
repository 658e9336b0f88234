// The lines a selection of the minute grid names: whole rows of one task
// give the range of their line numbers, anything that reaches another task
// or a row that is no line gives none; a selection kept within a task is
// cut to the rows of the cursor's task (its lines and its total row).

#include "minute_selection.h"

#include "minute_grid.h"

#include "platform/sheet/cell_address.h"
#include "platform/sheet/cell_format.h"
#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

const QString kMasonry = QStringLiteral("0101000000000000");
const QString kTiling = QStringLiteral("0102000000000000");

// Two tasks as the minute shows them, row by row: a heading row, the task's
// line 0 and lines 1 to 3, its total row and a separator; then the next task.
//   1 heading  2 masonry line 0  3..5 masonry lines 1..3  6 total  7 separator
//   8 heading  9 tiling line 0  10..11 tiling lines 1..2  12 total 13 separator
//  14 end mark
void fillTwoTasks(sheet::Workbook &book)
{
    const struct
    {
        int row;
        const QString &task;
        int line;
    } lines[] = {{2, kMasonry, 0}, {3, kMasonry, 1}, {4, kMasonry, 2}, {5, kMasonry, 3},
                 {9, kTiling, 0},  {10, kTiling, 1}, {11, kTiling, 2}};
    for (const auto &line : lines) {
        book.setText(kMinuteSheet, line.row, 2, line.task);
        book.setNumber(kMinuteSheet, line.row, 3, line.line);
    }
    // A total row is drawn with a thin line under it.
    for (int total : {6, 12})
        book.changeFormat(kMinuteSheet, {total, 4, total, 4}, [](sheet::CellFormat &format) { format.bottom.style = 1; });
    book.setText(kMinuteSheet, 1, 4, QStringLiteral("Maçonnerie"));
    book.setText(kMinuteSheet, 8, 4, QStringLiteral("Carrelage"));
    book.setMaxRow(kMinuteSheet, 14);
}

sheet::Area wholeRows(int first, int last)
{
    return {first, 1, last, sheet::kMaxColumns};
}

TEST(GetSelectedMinuteRows, ARangeIsTheLinesOfTheCursorsTaskOnly)
{
    sheet::Workbook book;
    fillTwoTasks(book);
    const MinuteGridState grid;
    const struct
    {
        const char *what;
        sheet::Area selection;
        int activeRow;
        int first, last;
    } cases[] = {
        {"one line", wholeRows(4, 4), 4, 2, 2},
        {"the task's lines", wholeRows(3, 5), 5, 1, 3},
        {"drawn upwards", wholeRows(3, 5), 3, 1, 3},
        {"the next task's lines", wholeRows(10, 11), 10, 1, 2},
        {"into the next task", wholeRows(4, 10), 4, 0, 0},
        {"into the next task, the cursor there", wholeRows(4, 10), 10, 0, 0},
        {"up into the previous task", wholeRows(5, 11), 11, 0, 0},
        {"with the total row", wholeRows(4, 6), 4, 0, 0},
        {"over the separator", wholeRows(4, 7), 4, 0, 0},
        {"from the line 0", wholeRows(2, 4), 4, 0, 0},
        {"the cursor on another task", wholeRows(3, 4), 10, 0, 0},
        {"cells, not rows", {3, 4, 5, 6}, 3, 0, 0},
    };
    for (const auto &c : cases) {
        const SelectedMinuteRows selected = GetSelectedMinuteRows(book, grid, c.selection, c.activeRow);
        EXPECT_EQ(selected.FirstSelectedLine, c.first) << c.what;
        EXPECT_EQ(selected.LastSelectedLine, c.last) << c.what;
    }
}

TEST(AreaWithinTask, ASelectionIsCutToTheRowsOfTheCursorsTask)
{
    sheet::Workbook book;
    fillTwoTasks(book);
    const struct
    {
        const char *what;
        sheet::Area area;
        int activeRow;
        int firstRow, lastRow;
    } cases[] = {
        {"within the task", wholeRows(3, 5), 4, 3, 5},
        {"down into the next task", wholeRows(4, 11), 4, 4, 6},
        {"the lines and their total", wholeRows(4, 6), 5, 4, 6},
        {"over the separator", wholeRows(4, 7), 5, 4, 6},
        {"up into the previous task", wholeRows(4, 11), 11, 9, 11},
        {"over both tasks from the first heading", wholeRows(1, 13), 10, 9, 12},
        {"the cursor on no line", wholeRows(4, 11), 6, 4, 11},
    };
    for (const auto &c : cases) {
        const sheet::Area within = AreaWithinTask(book, c.area, c.activeRow);
        EXPECT_EQ(within.firstRow, c.firstRow) << c.what;
        EXPECT_EQ(within.lastRow, c.lastRow) << c.what;
        EXPECT_EQ(within.firstColumn, c.area.firstColumn) << c.what;
        EXPECT_EQ(within.lastColumn, c.area.lastColumn) << c.what;
    }
    const TaskRows tiling = TaskRowsAround(book, 10);
    EXPECT_EQ(tiling.task, kTiling);
    EXPECT_EQ(tiling.first, 9);
    EXPECT_EQ(tiling.last, 12);
    EXPECT_EQ(TaskRowsAround(book, 7).first, 0);
}

} // namespace
} // namespace kz
