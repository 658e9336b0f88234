#include "sheet_clipboard.h"

#include "platform/sheet/cell_address.h"
#include "test_printers.h"

#include <gtest/gtest.h>

namespace kz::sheet {
namespace {

TEST(SheetClipboardTest, TabbedTextPastesAsEntriesOrIsRefusedWhole)
{
    const struct
    {
        const char *name;
        int row, column;
        bool protect;
        SheetError result;
        int cellsWritten;
    } cases[] = {
        {"fits", 1, 1, false, SheetError::None, 4},
        {"past the last row", kMaxRows, 1, false, SheetError::WouldLoseData, 0},
        {"past the last column", 1, kMaxColumns, false, SheetError::WouldLoseData, 0},
        {"locked cells of a protected sheet", 1, 1, true, SheetError::SheetProtected, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Workbook workbook;
        workbook.setSheetProtected(1, c.protect);
        EXPECT_EQ(pasteTabText(workbook, 1, c.row, c.column, QStringLiteral("1\ttwo\r\n=1+2\t4,5\r\n")), c.result);
        int written = 0;
        for (int row = c.row; row <= std::min(c.row + 1, kMaxRows); ++row)
            for (int column = c.column; column <= std::min(c.column + 1, kMaxColumns); ++column)
                written += workbook.cellType(1, row, column) != CellType::Empty;
        EXPECT_EQ(written, c.cellsWritten);
    }
    Workbook workbook;
    ASSERT_EQ(pasteTabText(workbook, 1, 2, 2, QStringLiteral("1\ttwo\n=1+2\t4,5\n")), SheetError::None);
    EXPECT_EQ(workbook.number(1, 3, 2), 3);
    EXPECT_EQ(workbook.number(1, 3, 3), 4.5);
}

} // namespace
} // namespace kz::sheet
