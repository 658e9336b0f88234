#include "minute_scrolling.h"

#include "minute_grid.h"

#include "platform/sheet/workbook.h"

namespace kz {

namespace {

// Column 2 of a row holds its line's task code, column 1 its line index.
class Rows
{
public:
    explicit Rows(const sheet::Workbook &book) : m_book(book), M(book.maxRow(kMinuteSheet)) {}
    QString code(int row) const { return m_book.text(kMinuteSheet, row, 2); }
    bool hasKey(int row) const { return !m_book.text(kMinuteSheet, row, 1).isEmpty(); }

    // low: two rows after the last line of another task above `from`; 1 when none.
    int lowAbove(int from, const QString &taskCode) const
    {
        for (int r = from; r >= 1; --r) {
            if (code(r) != taskCode && hasKey(r))
                return r + 2;
        }
        return 1;
    }
    // high: the first row without a code from `from` down; M - 1 when none above M.
    int firstWithoutCode(int from) const
    {
        for (int r = from; r < M; ++r) {
            if (code(r).isEmpty())
                return r;
        }
        return M - 1;
    }
    // high for a row without code: after the first row with a code from
    // `from` down, the first row without key; M - 1 when there is none.
    int highBelow(int from) const
    {
        for (int r = from; r < M; ++r) {
            if (code(r).isEmpty())
                continue;
            for (int s = r + 1; s < M; ++s) {
                if (!hasKey(s))
                    return s;
            }
            return M - 1;
        }
        return M - 1;
    }
    int lastWithCodeAbove(int from) const
    {
        for (int r = from; r >= 1; --r) {
            if (!code(r).isEmpty())
                return r + 2;
        }
        return 1;
    }

    const sheet::Workbook &m_book;
    const int M;
};

} // namespace

MinuteScrollRange minuteScrollRange(const sheet::Workbook &book, int row)
{
    const Rows rows(book);
    MinuteScrollRange range;
    range.value = row;
    const QString taskCode = rows.code(row);
    if (!taskCode.isEmpty()) {
        range.low = rows.lowAbove(row, taskCode);
        range.high = rows.firstWithoutCode(row);
    } else if (row < 2) {
        range.low = 1;
        range.high = rows.highBelow(row);
    } else if (!rows.code(row - 1).isEmpty()) {
        range.high = row;
        range.low = rows.lowAbove(row - 1, rows.code(row - 1));
    } else {
        range.low = rows.lastWithCodeAbove(row);
        range.high = rows.highBelow(row);
    }
    return range;
}

} // namespace kz
