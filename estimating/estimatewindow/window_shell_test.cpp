/*
 * These tests check the shell of the estimate window with small tables of cases: where the cursor
 * and the focus land, which environment tabs and captions appear, and what the format tools show.
 * Each table row holds an input and its expected result, and the state it needs is built in
 * memory. Two tests install something program-wide, a drag picture restorer and the main command
 * bar. Both hand over local objects, so they take them out again before they end.
 */
#include "focus_routing.h"
#include "format_bar.h"
#include "grid_drops.h"
#include "view_switch.h"
#include "window_captions.h"
#include "estimating/environment/environment_tabs.h"

#include "estimating/commandbar/bar_composition.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "platform/sheet/workbook.h"

#include <QSet>
#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(ViewSwitch, ACursorPastThePricesGoesBackToTheFirstTextColumn)
{
    // Columns 2 to 9 are kept. Column 1 and the tested columns from 10 to 256 give 2, so both
    // edges of the range are covered.
    const struct { int column, expected; } cases[] = {
        {1, 2}, {2, 2}, {5, 5}, {9, 9}, {10, 2}, {14, 2}, {256, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(columnOnReturn(c.column), c.expected) << c.column;
}

TEST(DragMarker, TheSecondTickGivesTheBrowserItsPictureBackAndForgetsTheDrag)
{
    const struct
    {
        int marker;
        bool browserThere;
        int calledWith, left;
    } cases[] = {
        {0, true, 0, 0},          // no drag: nobody is asked
        {1002, true, 1002, 0},    // an article browser in slot 2
        {10003, true, 10003, 0},  // a group browser in slot 3
        {1004, false, 1004, 1004}, // its slot is free: tried again at the next tick
    };
    for (const auto &c : cases) {
        int calledWith = 0;
        // The restorer holds this pass's locals by reference, so each pass installs its own. Its
        // answer decides what becomes of the marker: true clears it to 0, false leaves it, as with
        // 1004.
        installDragPictureRestorer([&](int marker) {
            calledWith = marker;
            return c.browserThere;
        });
        GridDropState drop;
        drop.DragSourceMarker = c.marker;
        tickDragMarker(drop);
        EXPECT_EQ(calledWith, c.calledWith) << c.marker;
        EXPECT_EQ(drop.DragSourceMarker, c.left) << c.marker;
    }
    // The last restorer refers to locals that ended with the loop; the empty function replaces it.
    installDragPictureRestorer({});
}

TEST(FocusRouting, TheViewDecidesWhoTakesTheFocus)
{
    // The two flags choose the minute and environment grids. With both false the letter decides: T
    // gives the tree, A and B the quotation grid.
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
    // Rows are searched in the direction of the move, and a move to the right searches upwards: 10
    // hidden gives 9. Columns turn round when their side has nothing usable: left from 7 with 4 to
    // 7 hidden gives 8, although 1 to 3 are not hidden.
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
    // Columns 3 and 4 are hidden and 6 is only 0.1 wide, so 2 steps to 5 and 5 steps to 7. At the
    // ends, 9 forwards and 1 backwards, the column stays where it is.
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
    // With all words at zero six tabs appear. The six bits set in the second case add six more,
    // while 0x1 and 0x2 in the second word take A1 and A2 away. A current sheet without a tab
    // gives way to the first one shown: 1 becomes 3 in the third case, 15 becomes 1 in the last.
    const struct { qint32 envir, second, third; int current; QStringList keys; int shown; } cases[] = {
        {0, 0, 0, 3, {"A1", "A2", "A3", "A4", "A8", "A9"}, 3},
        {0x7, 0x20 | 0x2000, 0x100, 1, {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A20", "A28", "A37"}, 1},
        {0, 0x1 | 0x2, 0, 1, {"A3", "A4", "A8", "A9"}, 3},
        {0, 0, 0, 15, {"A1", "A2", "A3", "A4", "A8", "A9"}, 1},
    };
    for (const auto &c : cases) {
        // The call may change the current sheet through its argument, so it gets a copy of the
        // case's value.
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
    // The count makes the test fail when no entry matches, which the loop alone would let pass.
    EXPECT_EQ(separators, 4);
}

TEST(FormatBar, TheBarsToolsFollowTheActiveCellOfTheBillOnly)
{
    bar::CommandBar bar;
    ComposeCommandBar(bar);
    installMainCommandBar(&bar);
    EstimateContext estimate(0);
    sheet::Workbook &book = estimate.workbook(0);
    book.changeFormat(1, {2, 2, 2, 2}, [](sheet::CellFormat &f) {
        f.fontName = QStringLiteral("Verdana");
        // Font sizes are held in twentieths of a point: 210 / 20 is the 10.5 expected in the size
        // box.
        f.fontSize = 210;
        f.bold = true;
        f.horizontal = sheet::HorizontalAlignment::CenterAcrossSelection;
    });
    const auto pressed = [&bar](const char *id) { return bar.tool(QString::fromLatin1(id))->isChecked(); };
    const auto text = [&bar](const char *id) { return bar.tool(QString::fromLatin1(id))->text(); };
    const struct { View view; QString font, size; bool bold, merged; } cases[] = {
        {View::B, QStringLiteral("Verdana"), QStringLiteral(" 10.5"), true, true},
        {View::M, QString(31, QLatin1Char(' ')), QStringLiteral(" 0"), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(viewLetter(c.view).toStdString());
        estimate.window().TheWhereAmI = c.view;
        // Cleared before each call, so that the -1 expected below can only come from this refresh.
        CommandBarReady = 0;
        RefreshFormatTools(estimate, 2, 2);
        EXPECT_EQ(text("ID_Font"), c.font);
        EXPECT_EQ(text("ID_Size"), c.size);
        EXPECT_EQ(pressed("ID_Bold"), c.bold);
        EXPECT_FALSE(pressed("ID_Italic"));
        EXPECT_EQ(pressed("ID_Fusionneretcentrer"), c.merged);
        EXPECT_FALSE(pressed("ID_Center"));
        EXPECT_EQ(CommandBarReady, -1);
    }
    // While the environment is busy the tools keep their state and clicks stay ignored.
    estimate.window().TheWhereAmI = View::E;
    estimate.window().EnvironBusy = -1;
    bar.tool(QStringLiteral("ID_Bold"))->setChecked(true);
    // The loop left CommandBarReady at -1, so the 0 expected below shows that UpdateFace clears it
    // and, while the environment is busy, does not set it back.
    UpdateFace(estimate, 2, 2);
    EXPECT_TRUE(pressed("ID_Bold"));
    EXPECT_EQ(CommandBarReady, 0);
    installMainCommandBar(nullptr);
}

} // namespace
} // namespace kz
