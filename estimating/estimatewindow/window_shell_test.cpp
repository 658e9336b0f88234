#include "focus_routing.h"
#include "format_bar.h"
#include "window_captions.h"
#include "estimating/environment/environment_tabs.h"

#include "estimating/estimate/estimate_context.h"
#include "platform/sheet/workbook.h"

#include <QSet>
#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(FocusRouting, TheViewDecidesWhoTakesTheFocus)
{
    const struct { bool minute, environment; const char *view; FocusTarget target; } cases[] = {
        {true, false, "M", FocusTarget::MinuteGrid}, {false, true, "E", FocusTarget::EnvironmentGrid},
        {false, false, "T", FocusTarget::Tree},       {false, false, "B", FocusTarget::QuotationGrid},
        {false, false, "A", FocusTarget::QuotationGrid},
    };
    for (const auto &c : cases)
        EXPECT_EQ(focusTarget(c.minute, c.environment, viewOfLetter(QString::fromLatin1(c.view))), c.target) << c.view;
}

TEST(FocusRouting, TheMinuteCursorLeavesHiddenRowsAndColumns)
{
    const struct { const char *name; int start, direction; QSet<int> hidden; int expected; bool column; } cases[] = {
        {"row, moving down", 10, MoveDown, {10, 11}, 12, false},
        {"row, moving up", 10, MoveUp, {9, 10}, 8, false},
        {"row, moving right", 10, MoveRight, {10}, 9, false},
        {"column left to 4", 7, MoveLeft, {5, 6, 7}, 4, true},
        {"column left turns right", 7, MoveLeft, {4, 5, 6, 7}, 8, true},
        {"column right turns left", 7, MoveRight, {7, 8, 9, 10, 11, 12}, 6, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto usable = [&](int i) { return !c.hidden.contains(i); };
        if (c.column)
            EXPECT_EQ(usableMinuteColumn(c.start, c.direction, 12, 1, usable, [&](int i) { return c.hidden.contains(i); }),
                      c.expected);
        else
            EXPECT_EQ(usableMinuteRow(c.start, c.direction, 100, usable), c.expected);
    }
}

TEST(FocusRouting, ArrowKeysStepOverHiddenAndNarrowColumns)
{
    sheet::Workbook book;
    book.setMaxColumn(1, 9);
    book.setColumnsHidden(1, 3, 4, true);
    book.setColumnWidth(1, 6, 6, 0.1);
    const struct { int column; int next, previous; } cases[] = {
        {2, 5, 1}, {5, 7, 2}, {9, 9, 8}, {1, 2, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NextVisibleColumn(book, 1, c.column), c.next) << c.column;
        EXPECT_EQ(PreviousVisibleColumn(book, 1, c.column), c.previous) << c.column;
    }
}

TEST(WindowCaptions, TheDisplayWordsChooseTheEnvironmentTabs)
{
    QStringList names;
    for (int sheet = 1; sheet <= 37; ++sheet)
        names << QStringLiteral("S%1").arg(sheet);
    const struct { qint32 envir, second, third; int current; QStringList keys; int shown; } cases[] = {
        {0, 0, 0, 3, {"A1", "A2", "A3", "A4", "A8", "A9"}, 3},
        {0x7, 0x20 | 0x2000, 0x100, 1, {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A20", "A28", "A37"}, 1},
        {0, 0x1 | 0x2, 0, 1, {"A3", "A4", "A8", "A9"}, 3},
        {0, 0, 0, 15, {"A1", "A2", "A3", "A4", "A8", "A9"}, 1},
    };
    for (const auto &c : cases) {
        int current = c.current;
        QStringList keys;
        for (const SheetTab &tab : environmentSheetTabs(names, c.envir, c.second, c.third, current))
            keys << tab.key;
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(current, c.shown);
    }
}

TEST(WindowCaptions, PopUpSeparatorsAreDashes)
{
    int separators = 0;
    for (const ControlCaption &caption : windowCaptions()) {
        if (QLatin1String(caption.control) == QLatin1String("PopUpEditItem") && caption.message == 0) {
            EXPECT_EQ(captionText(caption), QStringLiteral("-"));
            ++separators;
        }
    }
    EXPECT_EQ(separators, 4);
}

TEST(FormatBar, ToolsFollowTheActiveCellOfTheBillOnly)
{
    EstimateContext estimate(0);
    sheet::Workbook &book = estimate.workbook(0);
    book.changeFormat(1, {2, 2, 2, 2}, [](sheet::CellFormat &f) {
        f.fontName = QStringLiteral("Verdana");
        f.fontSize = 210;
        f.bold = true;
        f.horizontal = sheet::HorizontalAlignment::CenterAcrossSelection;
    });
    estimate.window().TheWhereAmI = View::B;
    FormatToolState state = formatToolState(estimate, 2, 2);
    EXPECT_EQ(state.font, QStringLiteral("Verdana"));
    EXPECT_EQ(state.size, QStringLiteral(" 10.5"));
    EXPECT_TRUE(state.bold);
    EXPECT_FALSE(state.italic);
    EXPECT_TRUE(state.mergeAndCenter);
    EXPECT_FALSE(state.center);

    estimate.window().TheWhereAmI = View::M;
    state = formatToolState(estimate, 2, 2);
    EXPECT_EQ(state.font, QString(31, QLatin1Char(' ')));
    EXPECT_EQ(state.size, QStringLiteral(" 0"));
    EXPECT_FALSE(state.bold || state.mergeAndCenter);
}

} // namespace
} // namespace kz
