// The nomenclature's grid lines reach its last row: the rows below twice the
// lines' count (headings, totals, spacing) get the hairline once written,
// and a border a row writer gave a cell is kept.

#include "nomenclature_sheet.h"

#include "estimating/minute/minute_grid.h"
#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

constexpr quint8 kHairline = 7;
constexpr quint8 kThin = 1;

struct GridLinesCase
{
    const char *name;
    bool shown;
    int grouping;
    int lines;                 // the lines counted by the query
    int lastUsedRow;
    int row;                   // the row looked at (column 5)
    quint8 ownBorder;          // the bottom border a row writer gave it (0: none)
    quint8 expected;
};

class NomenclatureGridLines : public ::testing::TestWithParam<GridLinesCase>
{
};

TEST_P(NomenclatureGridLines, RowsBelowTheFirstDrawingAreLinedWhereNoBorderIsTheirOwn)
{
    const GridLinesCase &c = GetParam();
    sheet::Workbook book;
    NomenclatureSettings settings;
    settings.NomShowGrid = c.shown;
    settings.NomGroupTheRows = c.grouping;
    DrawNomenclatureGridLines(book, settings, c.lines);
    if (c.ownBorder)
        book.changeFormat(kMinuteSheet, sheet::Area{c.row, 1, c.row, 256},
                          [&](sheet::CellFormat &f) { f.bottom = sheet::Border{c.ownBorder, 0xff000000u}; });
    ExtendNomenclatureGridLines(book, settings, c.lines, c.lastUsedRow);
    EXPECT_EQ(book.format(kMinuteSheet, c.row, 5).bottom.style, c.expected) << c.name;
    EXPECT_EQ(book.format(kMinuteSheet, c.row, 256).bottom.style, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NomenclatureGridLines,
    ::testing::Values(GridLinesCase{"within twice the lines", true, 0, 5, 20, 10, 0, kHairline},
                      GridLinesCase{"below twice the lines", true, 0, 5, 20, 14, 0, kHairline},
                      GridLinesCase{"the last used row", true, 1, 5, 20, 20, 0, kHairline},
                      GridLinesCase{"past the last used row", true, 0, 5, 20, 21, 0, 0},
                      GridLinesCase{"a total's own border", true, 0, 5, 20, 16, kThin, kThin},
                      GridLinesCase{"grid lines off", false, 0, 5, 20, 14, 0, 0},
                      GridLinesCase{"grouping that draws none", true, 2, 5, 20, 14, 0, 0},
                      GridLinesCase{"no line at all", true, 0, 0, 3, 2, 0, 0}),
    [](const ::testing::TestParamInfo<GridLinesCase> &info) { return "Case" + std::to_string(info.index); });

} // namespace
} // namespace kz
