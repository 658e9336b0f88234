// Going from the minute to the nomenclature and back, the line found again is
// the one of the same task and line number; a task's line 0 and a row that
// shows no line give nothing to find.

#include "view_switch.h"

#include "estimating/minute/minute_grid.h"
#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

constexpr const char *kWalls = "0101020000000000";
constexpr const char *kRoof = "0102000000000000";

// Rows: 1 a heading, 2 the walls' line 0, 3 and 4 its lines 1 and 2, 5 a
// total (no key), 6 the roof's line 1, 7 the roof's line 2.
void fillGridOfTwoTasks(sheet::Workbook &book)
{
    const struct { int row; const char *task; int line; } rows[] = {
        {2, kWalls, 0}, {3, kWalls, 1}, {4, kWalls, 2}, {6, kRoof, 1}, {7, kRoof, 2},
    };
    book.setText(kMinuteSheet, 1, 4, QStringLiteral("Désignation"));
    for (const auto &r : rows) {
        book.setText(kMinuteSheet, r.row, 2, QString::fromLatin1(r.task));
        book.setNumber(kMinuteSheet, r.row, 3, r.line);
    }
    book.setText(kMinuteSheet, 5, 4, QStringLiteral("Total"));
}

struct FindAgainCase
{
    int fromRow;     // the row left in one view
    bool found;      // a line to find
    int rowFound;    // where it is found in the other
};

class LineFoundAgain : public ::testing::TestWithParam<FindAgainCase>
{
};

TEST_P(LineFoundAgain, SameTaskAndLineNumber)
{
    const FindAgainCase &c = GetParam();
    sheet::Workbook book;
    fillGridOfTwoTasks(book);
    const LineToFindAgain line = lineToFindAgain(book, c.fromRow);
    EXPECT_EQ(line.isSet(), c.found) << "row " << c.fromRow;
    EXPECT_EQ(rowShowingLine(book, line), c.rowFound) << "row " << c.fromRow;
}

INSTANTIATE_TEST_SUITE_P(Rows, LineFoundAgain,
                         ::testing::Values(FindAgainCase{3, true, 3}, FindAgainCase{4, true, 4},
                                           FindAgainCase{6, true, 6}, FindAgainCase{7, true, 7},
                                           FindAgainCase{2, false, 0}, FindAgainCase{1, false, 0},
                                           FindAgainCase{5, false, 0}, FindAgainCase{0, false, 0}));

TEST(LineFoundAgain, ALineTheOtherViewDoesNotShowIsNotFound)
{
    sheet::Workbook book;
    fillGridOfTwoTasks(book);
    EXPECT_EQ(rowShowingLine(book, LineToFindAgain{QString::fromLatin1(kRoof), 3}), 0);
    EXPECT_EQ(rowShowingLine(book, LineToFindAgain{QStringLiteral("0103000000000000"), 1}), 0);
    // The same number in another task is another line.
    EXPECT_EQ(rowShowingLine(book, LineToFindAgain{QString::fromLatin1(kRoof), 1}), 6);
}

} // namespace
} // namespace kz
