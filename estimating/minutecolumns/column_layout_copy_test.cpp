/*
 * Checks the four copy directions on layouts whose widths, captions and font names reveal where
 * each value came from. The first two copies start from fresh layouts; the last two store the
 * shown layout left by the second, after an edit. The minute layout is checked as unchanged before
 * the last copy overwrites it.
 */
#include "column_layout_copy.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// Stored layouts told apart by their widths: minute 1000 + k, nomenclature 2000 + k.
ColumnLayouts twoLayouts()
{
    ColumnLayouts layouts;
    for (size_t k = 0; k < size_t(kMinuteColumnCount); ++k) {
        MinuteColumnDescriptor &minute = layouts.StoredMinuteColumns[k];
        MinuteColumnDescriptor &nomenclature = layouts.StoredMinuteColumns[k + 100];
        minute.Width = qint16(1000 + k);
        nomenclature.Width = qint16(2000 + k);
        minute.ShownFieldName = QStringLiteral("minute %1").arg(k);
        nomenclature.ShownFieldName = QStringLiteral("nomenclature %1").arg(k);
    }
    layouts.GridFontName = {QStringLiteral("shown"), QStringLiteral("minute"), QStringLiteral("nomenclature")};
    return layouts;
}

TEST(CopyColumnLayout, EachModeMovesOneLayoutWithItsFonts)
{
    ColumnLayouts layouts = twoLayouts();
    CopyColumnLayout(layouts, LayoutCopy::MinuteToCurrent);
    EXPECT_EQ(layouts.MinuteColumns[7].Width, 1007);
    EXPECT_EQ(layouts.GridFontName[0], QStringLiteral("minute"));

    layouts = twoLayouts();
    // Field 4 mixes both sources: its width 2004 comes from entry 104, its caption and ListBox
    // from entry 4, and that ListBox of -1 clears the formula copied from entry 104.
    layouts.StoredMinuteColumns[4].PositionOfField = 3; // the minute shows field 4
    layouts.StoredMinuteColumns[4].ListBox = -1;
    layouts.StoredMinuteColumns[104].ColumnFormula = QStringLiteral("=E2*2");
    // At position 0 the minute does not show field 5, so its caption comes from the nomenclature
    // too.
    layouts.StoredMinuteColumns[5].PositionOfField = 0;
    CopyColumnLayout(layouts, LayoutCopy::NomToCurrent);
    EXPECT_EQ(layouts.MinuteColumns[4].Width, 2004);
    EXPECT_EQ(layouts.MinuteColumns[4].ShownFieldName, QStringLiteral("minute 4")) << "the minute's caption";
    EXPECT_TRUE(layouts.MinuteColumns[4].ColumnFormula.isEmpty()) << "a pick list carries no formula";
    EXPECT_EQ(layouts.MinuteColumns[5].ShownFieldName, QStringLiteral("nomenclature 5"));
    EXPECT_EQ(layouts.GridFontName[0], QStringLiteral("nomenclature"));

    // 42 differs from both stored widths of field 9, 1009 and 2009, so finding it in a stored
    // entry proves the copy.
    layouts.MinuteColumns[9].Width = 42;
    layouts.GridFontName[0] = QStringLiteral("changed");
    CopyColumnLayout(layouts, LayoutCopy::CurrentToNom);
    EXPECT_EQ(layouts.StoredMinuteColumns[109].Width, 42);
    EXPECT_EQ(layouts.StoredMinuteColumns[9].Width, 1009) << "the minute layout is left alone";
    EXPECT_EQ(layouts.GridFontName[2], QStringLiteral("changed"));
    CopyColumnLayout(layouts, LayoutCopy::CurrentToMinute);
    EXPECT_EQ(layouts.StoredMinuteColumns[9].Width, 42);
    EXPECT_EQ(layouts.GridFontName[1], QStringLiteral("changed"));
}

} // namespace
} // namespace kz
