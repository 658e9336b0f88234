// The hint under the environment grid, cell by cell.

#include "environment_hints.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// One table drives environmentCellHint directly; no workbook has to be built, since the function
// takes only numbers.
TEST(EnvironmentHints, EachSheetHintsItsCellsAsTheUserFillsThem)
{
    using H = EnvironmentHint;
    // Several cases sit on a limit: row 4 of sheet 4 is refused in column 6, whose text starts at
    // row 5, and sheet 5 changes from text to refusal between rows 253 and 254.
    const struct
    {
        int sheet, row, column, mode;
        H hint;
    } cases[] = {
        {1, 7, 3, 0, H::Hide},      {2, 10, 3, 0, H::Hide},     {25, 40, 2, 0, H::Hide},
        {4, 50, 7, 0, H::Refuse},   {4, 50, 7, 2, H::Formula},  {4, 50, 8, 1, H::Formula},
        {4, 50, 6, 0, H::Text},     {4, 50, 2, 0, H::Hide},     {4, 4, 6, 0, H::Refuse},
        {3, 4, 9, 1, H::Formula},   {3, 4, 20, 1, H::Refuse},   {3, 4, 9, 0, H::Refuse},
        {3, 20, 20, 0, H::Formula}, {3, 20, 21, 0, H::Text},    {3, 20, 2, 0, H::Hide},
        {3, 20, 6, 0, H::Text},     {3, 20, 23, 0, H::Refuse},  {5, 253, 6, 0, H::Text},
        {5, 254, 6, 0, H::Refuse},  {8, 20, 2, 0, H::Hide},     {8, 20, 7, 0, H::Text},
        {8, 20, 3, 0, H::Refuse},   {9, 5, 3, 0, H::Refuse},    {15, 5, 3, 0, H::Refuse},
    };
    // A failed EXPECT_EQ lets the loop go on, so the trace is what tells which case broke.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "sheet " << c.sheet << " row " << c.row << " column " << c.column
                                        << " mode " << c.mode);
        EXPECT_EQ(environmentCellHint(c.sheet, c.row, c.column, c.mode), c.hint);
    }
}

} // namespace
} // namespace kz
