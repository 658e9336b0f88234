#include "sheet_cursor.h"

#include <gtest/gtest.h>

using namespace kz;

namespace {
SheetCursorInput grid()
{
    SheetCursorInput in;
    in.width = 10000;
    in.height = 8000;
    in.headerHeight = 300;
    in.headerWidth = 1100;   // header right = 500 at 100 %
    in.allowResize = true;
    in.rowSelectAllowed = true;
    in.columnCursorsAllowed = true;
    in.activeCellTwips = QRect(2000, 2000, 1000, 255);
    return in;
}
} // namespace

TEST(SheetCursor, FollowsThePointer)
{
    using P = SheetCursorChoice::Protection;
    const struct {
        const char *name;
        int x, y;
        bool editing, columnSelectMode, keepProtection;
        SheetCursor cursor;
        P protection;
    } cases[] = {
        {"40 twips outside the edited cell", 1960, 2100, true, false, false, SheetCursor::Insert, P::Keep},
        {"60 twips outside the edited cell", 1940, 2100, true, false, false, SheetCursor::DefaultIcon, P::On},
        {"over the scroll bar", 9800, 4000, false, false, false, SheetCursor::Arrow, P::Keep},
        {"column heading, move", 3000, 150, false, false, false, SheetCursor::ColumnMove, P::Off},
        {"column heading, select", 3000, 150, false, true, false, SheetCursor::ColumnSelect, P::Off},
        {"row heading", 200, 3000, false, false, false, SheetCursor::RowSelect, P::Off},
        {"row heading, protection kept", 200, 3000, false, false, true, SheetCursor::RowSelect, P::Keep},
        {"in the cells", 5000, 5000, false, false, false, SheetCursor::DefaultIcon, P::On},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SheetCursorInput in = grid();
        in.x = c.x;
        in.y = c.y;
        in.cellEditActive = c.editing;
        in.columnSelectMode = c.columnSelectMode;
        in.keepProtection = c.keepProtection;
        const SheetCursorChoice choice = SetSheetMouseCursor(in);
        EXPECT_FALSE(choice.unchanged);
        EXPECT_EQ(choice.cursor, c.cursor);
        EXPECT_EQ(choice.protection, c.protection);
    }
    SheetCursorInput moving = grid();
    moving.movingFromTotal = true;
    EXPECT_TRUE(SetSheetMouseCursor(moving).unchanged);
    SheetCursorInput nothing = grid();
    nothing.selectionEmpty = true;
    EXPECT_EQ(SetSheetMouseCursor(nothing).cursor, SheetCursor::Default);
}
