#pragma once
// The minute panel's scroll bar moves within the current task's rows: its
// range is the block of rows around the grid's active row (SetMinuteScrollRange).

namespace kz {

namespace sheet {
class Workbook;
}

struct MinuteScrollRange
{
    int low = 1, high = 1, value = 1;
};

// The range of the minute panel's scroll bar for active row `row` of the
// minute grid `book`: from the rows after the previous task's lines to the
// first row after this task's lines.
MinuteScrollRange minuteScrollRange(const sheet::Workbook &book, int row);

} // namespace kz
