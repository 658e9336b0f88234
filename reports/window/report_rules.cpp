/*
 * Turns the state of the report window into decisions, without touching a widget: what goes in and
 * comes out are plain values, and the one question to the user goes through a callback. Report
 * types travel both ways between an entry number and a set of flags, so ofEntry and entry must be
 * changed together. The price check runs before a build and settles whether detail lines are
 * masked; the two after-build functions then choose the follow-up and its delay from the same
 * conditions. The layout is computed afresh from its input at each call, and nothing is kept
 * between calls.
 */
#include "report_rules.h"

#include "common/message_table.h"

#include <algorithm>
#include <cmath>

namespace kz::report {

namespace {

// The place in the table is the entry number, so the order must follow ofEntry.
constexpr int kTypeMessages[ReportType::kEntries] = {1275, 1282, 4575, 4574, 4576, 4570, 4571, 4674, 2306, 7412};

// "Les prix de vente ne sont pas à jour..." questions and notices.
constexpr int kDetailPricesTitle = 2030;
constexpr int kCompensatedPricesTitle = 2031;
constexpr int kCompensatedNotice = 2069;
constexpr int kMaskedNotice = 2186;

} // namespace

ReportType ReportType::ofEntry(int entry)
{
    ReportType type;
    switch (entry) {
    case 0:
        type.DetailedType = true;
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        // Entries 2 to 6 build on each other: 3 is the only one without SecondMinuteType, 4 adds
        // FamilyType, and 5 and 6 each add one tree flag to that. Entry 5 thus sets five flags.
        type.DetailedType = type.MinutesInBillType = true;
        type.SecondMinuteType = entry != 3;
        type.FamilyType = entry >= 4;
        type.FamilyTreeType = entry == 5;
        type.FamilyTree2Type = entry == 6;
        break;
    case 7:
        type.ShowOnlyTheMinutes = true;
        break;
    case 8:
        type.ShowSpreadSheetEdition = true;
        break;
    case 9:
        type.OnlyExpensesWorkbook = true;
        break;
    default:
        break;
    }
    return type;
}

// Tests run from the most specific type to the plainest, since the flags of entry 6 also satisfy
// the tests for 4, 2 and 3. Moving a shorter test up would hide the longer ones.
int ReportType::entry() const
{
    if (OnlyExpensesWorkbook)
        return 9;
    if (ShowSpreadSheetEdition)
        return 8;
    if (ShowOnlyTheMinutes)
        return 7;
    if (MinutesInBillType && SecondMinuteType && FamilyType && FamilyTree2Type)
        return 6;
    if (MinutesInBillType && SecondMinuteType && FamilyType && FamilyTreeType)
        return 5;
    if (MinutesInBillType && SecondMinuteType && FamilyType)
        return 4;
    if (MinutesInBillType && SecondMinuteType)
        return 2;
    if (MinutesInBillType)
        return 3;
    if (DetailedType)
        return 0;
    return 1;
}

void ReportType::clearDetail()
{
    // DetailedType is left alone, and it alone decides between entries 0 and 1 once these are
    // cleared.
    MinutesInBillType = SecondMinuteType = FamilyType = FamilyTreeType = FamilyTree2Type = false;
    ShowOnlyTheMinutes = ShowTheNomenclatures = false;
}

int typeEntryMessage(int entry)
{
    return entry >= 0 && entry < ReportType::kEntries ? kTypeMessages[entry] : 0;
}

int typeEntryOfText(const QString &text)
{
    const QString wanted = text.trimmed();
    for (int entry = 0; entry < ReportType::kEntries; ++entry)
        if (msg(kTypeMessages[entry]) == wanted)
            return entry;
    return -1;
}

int zoomedIn(int percent)
{
    if (percent >= kMaximumZoom)
        return 0;
    // The last step is cut to the bound: 380 gives 418, so 400 is returned, and the next call
    // returns 0. Likewise zoomedOut takes 42 to 38 and returns 40.
    return std::min(kMaximumZoom, int(std::nearbyint(percent * 1.1)));
}

int zoomedOut(int percent)
{
    if (percent <= kMinimumZoom)
        return 0;
    return std::max(kMinimumZoom, int(std::nearbyint(percent / 1.1)));
}

// At most one of the three cases applies, tested in order, so askYes is called once at the most. A
// detail already masked stays masked and raises no question.
PriceCheckOutcome runPriceCheck(const PriceCheck &check, const std::function<bool(int title)> &askYes)
{
    PriceCheckOutcome out;
    out.masked = check.masked;
    // The user chooses between the detail's own prices and a masked detail;
    // on the first build the detail is masked without a question.
    const auto chooseDetailPrices = [&](int title) {
        if (out.masked)
            return;
        if (check.firstRun) {
            out.masked = true;
            return;
        }
        out.asked = title;
        if (askYes(title))
            out.detailPricesAccepted = true;
        else
            out.masked = true;
    };
    if (check.detailed && !check.minutesInBill && !check.minuteMode && check.pricesShown) {
        chooseDetailPrices(kDetailPricesTitle);
        // Set whatever the answer was, and also when the detail was masked already.
        out.detailCleared = true;
    } else if (check.detailed && check.minutesInBill && !check.minuteMode && check.pricesShown && !check.masked) {
        // With minutes in the bill there is no choice to offer: the detail is masked at once, and
        // warnMaskDetail only decides whether a notice says so.
        out.masked = true;
        if (check.warnMaskDetail)
            out.notice = kMaskedNotice;
        out.detailCleared = true;
    } else if (check.detailed && check.compensatedForced) {
        if (check.detailType) {
            out.notice = kCompensatedNotice;
            out.masked = true;
            out.detailCleared = true;
        } else if (!check.masked) {
            chooseDetailPrices(kCompensatedPricesTitle);
            out.detailCleared = true;
        }
    }
    return out;
}

PriceQuestion afterBuildPriceQuestion(bool reportFromSnapshot, bool pricesOutOfDate, const ReportType &type,
                                      bool showWithoutRebuild)
{
    if (reportFromSnapshot || !pricesOutOfDate || (type.ShowOnlyTheMinutes && !showWithoutRebuild))
        return PriceQuestion::None;
    return type.MinutesInBillType ? PriceQuestion::HandBackAtOnce : PriceQuestion::Ask;
}

int afterBuildDelayMs(bool firstRunEnded, bool pricesOutOfDate, const ReportType &type, bool showWithoutRebuild)
{
    // The same condition on the type as in afterBuildPriceQuestion; keep the two in step, or the
    // longer delay no longer matches the question.
    if (firstRunEnded && pricesOutOfDate && (!type.ShowOnlyTheMinutes || showWithoutRebuild))
        return 1500;
    return 250;
}

WindowLayout arrangeWindow(const WindowLayoutInput &in)
{
    WindowLayout out;
    // Locking takes 400 off the bar: 1250 becomes 850 and 830 becomes 430, the latter being where
    // the sheet starts when locked.
    const int barHeight = (in.editionBand ? 1250 : 830) - (in.locked ? 400 : 0);
    out.bar = QRect(0, 0, in.width - 120, barHeight);
    const int top = in.locked ? 430 : 830;
    if (in.spreadsheetType) {
        out.sheet = QRect(0, top, in.width - 150, in.height - top - in.captionHeight);
        out.sheetHorizontalBar = out.sheetVerticalBar = true;
        out.pagerVisible = in.pagerWasVisible;
        return out;
    }
    const int sheetHeight = in.height - (in.locked ? 990 : 1390);
    // The 250 is the strip beside the report that holds the pager. At width 12000 and report width
    // 9000 the sheet starts at 1375 and is 9250 wide, which puts the pager at 10375.
    const bool centred = in.width - 250 > in.reportWidth;
    if (centred) {
        out.sheet = QRect((in.width - 250 - in.reportWidth) / 2, top, in.reportWidth + 250, sheetHeight);
    } else {
        out.sheet = QRect(0, top, in.width - 120, sheetHeight);
        out.sheetHorizontalBar = true;
    }
    // While a page is edited the pager stays hidden, with an empty rectangle.
    if (in.pageEdited)
        return out;
    if (centred)
        out.pager = QRect(out.sheet.left() + out.sheet.width() - 250, top, 230, in.height - 1350);
    else
        out.pager = QRect(in.width - 340, top, 230, in.height - 1610);
    out.pagerVisible = in.reportShownBefore && in.reportDisplayed;
    // Once all pages are known the pager gives way: to nothing when the whole report is in sight,
    // otherwise to the sheet's own vertical bar, but only if the pager would have shown.
    if (in.paginationComplete) {
        if (in.reportFitsWhole) {
            out.pagerVisible = false;
        } else if (out.pagerVisible) {
            out.pagerVisible = false;
            out.sheetVerticalBar = true;
        }
    }
    return out;
}

} // namespace kz::report
