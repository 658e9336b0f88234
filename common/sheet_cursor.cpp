#include "sheet_cursor.h"

#include <cmath>

namespace kz {

namespace {

constexpr int kEditMargin = 50;      // twips around the edited cell
constexpr int kScrollBarBand = 300;  // twips of the scroll bars
constexpr int kEditBarHeight = 400;
constexpr int kEditBarTop = 430;

SheetCursorChoice choose(SheetCursor cursor, SheetCursorChoice::Protection protection, bool keep)
{
    return {false, cursor, keep ? SheetCursorChoice::Protection::Keep : protection};
}

} // namespace

SheetCursorChoice SetSheetMouseCursor(const SheetCursorInput &in)
{
    using P = SheetCursorChoice::Protection;
    if (in.movingFromTotal)
        return {true, SheetCursor::Default, P::Keep};
    if (in.cellEditActive && in.activeCellTwips.adjusted(-kEditMargin, -kEditMargin, kEditMargin, kEditMargin)
                                 .contains(in.x, in.y))
        return {false, SheetCursor::Insert, P::Keep};
    if (in.selectionEmpty || (in.showEditBar && in.y < kEditBarHeight))
        return {false, SheetCursor::Default, P::Keep};

    const bool overScrollBars = in.x > in.width - kScrollBarBand || in.y > in.height - kScrollBarBand;
    if (overScrollBars)
        return {false, SheetCursor::Arrow, P::Keep};
    if (!in.allowResize)
        return choose(SheetCursor::DefaultIcon, P::On, in.keepProtection);

    const int top = in.showEditBar ? kEditBarTop : 0;
    const int headerBottom = int(std::lround(in.viewScale / 100.0 * in.headerHeight)) + top;
    const int headerRight = int(std::lround(in.viewScale / 100.0 * in.headerWidth / 2.2));
    if (in.y > top && in.y < headerBottom && in.x > headerRight + 20) {
        if (in.columnCursorsAllowed)
            return choose(in.columnSelectMode ? SheetCursor::ColumnSelect : SheetCursor::ColumnMove, P::Off,
                          in.keepProtection);
        return choose(SheetCursor::DefaultIcon, P::On, in.keepProtection);
    }
    if (in.x < headerRight && in.y > headerBottom + 20 && in.rowSelectAllowed)
        return choose(SheetCursor::RowSelect, P::Off, in.keepProtection);
    return choose(SheetCursor::DefaultIcon, P::On, in.keepProtection);
}

} // namespace kz
