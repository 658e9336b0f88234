// The report window's decisions that need no window, as tables: the report
// type and its entry, the zoom steps and their bounds, the check of the
// prices shown, the question after a build, the page settings read from a
// profile and the places of the window's parts.

#include "reports/window/report_gen.h"
#include "reports/window/report_rules.h"

#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// The loop alone would still pass if ofEntry and entry misread the flags in the same way, so a few
// entries are also pinned to the flags they must set: entry 2 to three of them, and a default
// ReportType to the bill's entry.
TEST(ReportRules, EveryEntryOfTheTypeListComesBackFromItsFlags)
{
    for (int entry = 0; entry < ReportType::kEntries; ++entry)
        EXPECT_EQ(ReportType::ofEntry(entry).entry(), entry) << entry;
    const ReportType detail = ReportType::ofEntry(2);
    EXPECT_TRUE(detail.DetailedType && detail.MinutesInBillType && detail.SecondMinuteType);
    EXPECT_TRUE(detail.detailType());
    EXPECT_FALSE(ReportType::ofEntry(0).detailType());
    EXPECT_TRUE(ReportType::ofEntry(9).spreadsheetType());
    EXPECT_EQ(ReportType().entry(), ReportType::kBillEntry);
}

// The expected values fit a step of a factor 1.1, rounded and then held at the bounds: 100 goes up
// to 110 and down to 91 (90.9), 364 up to 400 (400.4), while 390 would reach 429 and stops at 400.
// From 41 the step gives 37 and stops at 40. A start already at or beyond the bound it moves
// towards gives 0, as with 400 in, or 40 and 30 out.
TEST(ReportRules, ZoomStepsStayBetweenFortyAndFourHundred)
{
    const struct
    {
        int from;
        bool in;
        int to; // 0: refused, a beep
    } cases[] = {
        {364, true, 400}, {390, true, 400}, {400, true, 0},  {100, true, 110}, {100, false, 91},
        {40, false, 0},   {41, false, 40},  {44, false, 40}, {45, false, 41},  {30, false, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.in ? zoomedIn(c.from) : zoomedOut(c.from), c.to) << c.from << (c.in ? " in" : " out");
}

// Rows two and three hold the same check and differ only in the answer: Yes accepts the detail's
// prices, No masks them, and both ask title 2030. The first row differs from them in its sixth
// flag alone, and then no question may be put.
TEST(ReportRules, ThePriceCheckMasksOrAsksAsTheTypeAndTheRunSay)
{
    // The rows fill PriceCheck and PriceCheckOutcome by position, so a field inserted or moved in
    // either struct shifts the values here without a compile error where the types still fit.
    const struct
    {
        const char *name;
        PriceCheck check;
        bool answer;
        PriceCheckOutcome expected;
    } cases[] = {
        {"detailed, prices shown, first run: masked without a question",
         {true, false, false, true, false, true, false, false, false}, false, {true, false, true, 0, 0}},
        {"detailed, prices shown, later run, Yes: the detail's prices kept",
         {true, false, false, true, false, false, false, false, false}, true, {false, true, true, 0, 2030}},
        {"detailed, prices shown, later run, No: masked",
         {true, false, false, true, false, false, false, false, false}, false, {true, false, true, 0, 2030}},
        {"detail with minutes, prices shown: masked, warned when the type asked",
         {true, true, false, true, false, false, false, true, true}, false, {true, false, true, 2186, 0}},
        {"detail with minutes in minute mode, a compensated price: notice 2069",
         {true, true, true, true, false, true, true, true, false}, false, {true, false, true, 2069, 0}},
        {"detailed in minute mode with a compensated price, later run: asked 2031",
         {true, false, true, true, false, false, true, false, false}, true, {false, true, true, 0, 2031}},
        {"the bill alone: nothing", {false, false, false, true, false, false, true, false, false}, false,
         {false, false, false, 0, 0}},
        {"detailed in minute mode, no forced price: nothing",
         {true, false, true, true, false, false, false, false, false}, false, {false, false, false, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Stays 0 unless the callback runs, so a row that expects 0 also proves that no question
        // was put to the user.
        int asked = 0;
        const PriceCheckOutcome out = runPriceCheck(c.check, [&](int title) {
            asked = title;
            return c.answer;
        });
        EXPECT_EQ(out.masked, c.expected.masked);
        EXPECT_EQ(out.detailPricesAccepted, c.expected.detailPricesAccepted);
        EXPECT_EQ(out.detailCleared, c.expected.detailCleared);
        EXPECT_EQ(out.notice, c.expected.notice);
        EXPECT_EQ(out.asked, c.expected.asked);
        // Compared apart from out.asked: the title the callback really received must agree with
        // the one the outcome reports.
        EXPECT_EQ(asked, c.expected.asked);
    }
}

// Question and delay come from two functions and are checked apart. The snapshot row shows why:
// its question is None, yet its delay is 1500, because afterBuildDelayMs is not told about
// snapshots. The long delay needs a first run with prices out of date, and a minutes-only report
// gets it only when shown without rebuild.
TEST(ReportRules, AfterTheBuildThePricesOutOfDateAreAskedForOrHandedBack)
{
    const ReportType bill = ReportType::ofEntry(1), minutesInBill = ReportType::ofEntry(3),
                     minutes = ReportType::ofEntry(7);
    const struct
    {
        const char *name;
        bool snapshot, outOfDate;
        ReportType type;
        bool withoutRebuild, firstRun;
        PriceQuestion question;
        int delay;
    } cases[] = {
        {"bill, first run", false, true, bill, false, true, PriceQuestion::Ask, 1500},
        {"bill, later run", false, true, bill, false, false, PriceQuestion::Ask, 250},
        {"detail with minutes: no question", false, true, minutesInBill, false, true,
         PriceQuestion::HandBackAtOnce, 1500},
        {"prices up to date", false, false, bill, false, true, PriceQuestion::None, 250},
        {"a snapshot shown", true, true, bill, false, true, PriceQuestion::None, 1500},
        {"minutes only, rebuilt", false, true, minutes, false, true, PriceQuestion::None, 250},
        {"minutes only, shown without rebuild", false, true, minutes, true, true, PriceQuestion::Ask, 1500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(afterBuildPriceQuestion(c.snapshot, c.outOfDate, c.type, c.withoutRebuild), c.question);
        EXPECT_EQ(afterBuildDelayMs(c.firstRun, c.outOfDate, c.type, c.withoutRebuild), c.delay);
    }
    EXPECT_EQ(commandDelayMs(true), 250);
    EXPECT_EQ(commandDelayMs(false), 2500);
}

// A value out of range is replaced by the default, not moved to the nearest bound: a top margin of
// 60 becomes 13. Zero is a valid left margin and must not be taken for a missing entry, whereas an
// empty cell does give the default.
TEST(ReportRules, PageSettingsOutOfTheirRangeTakeTheirDefaults)
{
    const struct
    {
        const char *name;
        int row;
        const char *entry;
        int top, left, orientation;
    } cases[] = {
        {"top margin 60", 90, "60", 13, 10, 1},
        {"negative left margin", 92, "-4", 13, 10, 1},
        {"orientation 3", 94, "3", 13, 10, 1},
        {"landscape", 94, "2", 13, 10, 2},
        {"top margin 20", 90, "20", 20, 10, 1},
        {"left margin 0", 92, "0", 13, 0, 1},
        {"an empty cell", 90, "", 13, 10, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new profile for each row, so that only the one cell under test is filled and the other
        // settings must fall back to their defaults.
        sheet::Workbook profile;
        profile.insertSheets(1, 4);
        profile.setEntry(kSettingsSheet, c.row, 1, QString::fromLatin1(c.entry));
        const PageSettings page = readPageSettings(profile);
        EXPECT_EQ(page.ReportTopMargin, c.top);
        EXPECT_EQ(page.ReportLeftMargin, c.left);
        EXPECT_EQ(page.ReportOrientation, c.orientation);
        // No row writes a bottom or right margin, so these two must hold their defaults whatever
        // the tested cell contains.
        EXPECT_EQ(page.ReportBottomMargin, 13);
        EXPECT_EQ(page.ReportRightMargin, 10);
    }
}

TEST(ReportRules, ANarrowReportIsCentredAndAWideOneFillsTheWindow)
{
    WindowLayoutInput centred;
    centred.width = 10000;
    centred.height = 8000;
    centred.reportWidth = 6000;
    // The later inputs are copies of this one, directly changed in the few fields they test, so a
    // change here moves the expected numbers of them all.
    centred.reportShownBefore = centred.reportDisplayed = true;
    WindowLayout layout = arrangeWindow(centred);
    // The sheet is 250 wider than the report, 6000 + 250 = 6250, and the rest is halved: (10000 -
    // 6250) / 2 = 1875.
    EXPECT_EQ(layout.sheet.left(), 1875);
    EXPECT_EQ(layout.sheet.width(), 6250);
    EXPECT_FALSE(layout.sheetHorizontalBar);
    // The pager starts where the report ends, 1875 + 6000 = 7875, within the 250 added to the
    // sheet's width.
    EXPECT_EQ(layout.pager.left(), 7875);
    EXPECT_TRUE(layout.pagerVisible);
    EXPECT_EQ(layout.bar.height(), 830);

    WindowLayoutInput wide = centred;
    // The boundary case: with the extra 250 the report needs exactly the window's 10000, and that
    // already counts as wide.
    wide.reportWidth = 10000 - 250;
    layout = arrangeWindow(wide);
    EXPECT_EQ(layout.sheet.left(), 0);
    EXPECT_EQ(layout.sheet.width(), 9880);
    EXPECT_TRUE(layout.sheetHorizontalBar);

    // Locked: one bar row less, the sheet's bottom where it was.
    WindowLayoutInput locked = centred;
    locked.locked = true;
    const WindowLayout lockedLayout = arrangeWindow(locked);
    // The row taken away is 400 high, 830 - 430. The sheet starts at the new lower edge of the bar
    // and grows by that amount, since its bottom must not move.
    EXPECT_EQ(lockedLayout.bar.height(), 430);
    EXPECT_EQ(lockedLayout.sheet.top(), 430);
    EXPECT_EQ(lockedLayout.sheet.bottom(), arrangeWindow(centred).sheet.bottom());

    // Paginated to its end: a report that fits hides the pager, a longer
    // one scrolls with the sheet's own bar.
    WindowLayoutInput complete = centred;
    complete.paginationComplete = true;
    complete.reportFitsWhole = true;
    EXPECT_FALSE(arrangeWindow(complete).pagerVisible);
    complete.reportFitsWhole = false;
    layout = arrangeWindow(complete);
    EXPECT_FALSE(layout.pagerVisible);
    EXPECT_TRUE(layout.sheetVerticalBar);
}

} // namespace
} // namespace kz::report
