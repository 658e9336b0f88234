// The font, face and alignment tools of a sheet window read from a cell.

#include "platform/sheetview/format_tool_state.h"

#include <gtest/gtest.h>

namespace kz::sheet {
namespace {

TEST(FormatToolState, TheToolsShowTheCellsOwnFontElseTheWorkbooksAndNothingWithoutAWorkbook)
{
    const FormatToolState none = formatToolState(nullptr, 1, 1);
    EXPECT_EQ(none.fontName, QString(31, QLatin1Char(' ')));
    EXPECT_EQ(none.sizeText, QStringLiteral(" 0"));
    EXPECT_FALSE(none.bold || none.alignLeft || none.center || none.alignRight || none.centerAcross);

    Workbook book;
    book.setDefaultFont(FontSpec{QStringLiteral("Courier"), 200});
    book.changeFormat(1, Area{2, 2, 2, 2}, [](CellFormat &f) {
        f.fontName = QStringLiteral("Arial");
        f.fontSize = 210;
        f.bold = f.underline = true;
        f.horizontal = HorizontalAlignment::CenterAcrossSelection;
    });
    const FormatToolState plain = formatToolState(&book, 1, 1);
    EXPECT_EQ(plain.fontName, QStringLiteral("Courier"));
    EXPECT_EQ(plain.sizeText, QStringLiteral(" 10"));
    const FormatToolState set = formatToolState(&book, 2, 2);
    EXPECT_EQ(set.fontName, QStringLiteral("Arial"));
    EXPECT_EQ(set.sizeText, QStringLiteral(" 10.5"));
    EXPECT_TRUE(set.bold && set.underline && !set.italic);
    EXPECT_TRUE(set.centerAcross && !set.center && !set.alignLeft && !set.alignRight);
}

} // namespace
} // namespace kz::sheet
