#pragma once
// The decisions of the report window that need no window: the report type
// and its entry in "ID_Type", the zoom steps, the check of the prices shown
// before a build, the question after it, and where the window's parts go.

#include <QRect>

#include <functional>

namespace kz::report {

// The report type: six private flags and four public ones of the window.
struct ReportType
{
    bool DetailedType = false;
    bool MinutesInBillType = false;
    bool SecondMinuteType = false;
    bool FamilyType = false;
    bool FamilyTreeType = false;
    bool FamilyTree2Type = false;
    bool ShowOnlyTheMinutes = false;
    bool ShowSpreadSheetEdition = false;
    bool OnlyExpensesWorkbook = false;
    bool ShowTheNomenclatures = false;

    static constexpr int kEntries = 10;
    static constexpr int kBillEntry = 1;
    static constexpr int kMinutesEntry = 7;
    // The flags of entry 0 to 9 of "ID_Type".
    static ReportType ofEntry(int entry);
    // The entry of "ID_Type" that shows this type.
    int entry() const;
    // Detail lines come with the bill.
    bool detailType() const { return MinutesInBillType || SecondMinuteType || FamilyType; }
    bool spreadsheetType() const { return ShowSpreadSheetEdition || OnlyExpensesWorkbook; }
    // Every flag of the bill's detail cleared (the type becomes entry 1 or 0).
    void clearDetail();
    bool operator==(const ReportType &) const = default;
};

// The message texts of the entries of "ID_Type", in order.
int typeEntryMessage(int entry);
// The entry whose message text is `text` (trimmed), -1 for none.
int typeEntryOfText(const QString &text);

// Zoom of the report: one step is 10 %, from 40 % to 400 %. The next value,
// or 0 when the zoom is at its bound (the tool then only beeps).
inline constexpr int kMinimumZoom = 40;
inline constexpr int kMaximumZoom = 400;
int zoomedIn(int percent);
int zoomedOut(int percent);

// The check of the prices shown before the bill is built, so that a report
// never shows detail lines whose prices do not add up to the task's price.
struct PriceCheck
{
    bool detailed = false;        // DetailedType
    bool minutesInBill = false;   // MinutesInBillType
    bool minuteMode = false;      // the estimate is priced by its minutes
    bool pricesShown = false;     // the selling-price columns are visible
    bool masked = false;          // MaskDetailOn
    bool firstRun = true;
    bool compensatedForced = false; // a task's forced price is compensated
    bool detailType = false;
    bool warnMaskDetail = false;
};
struct PriceCheckOutcome
{
    bool masked = false;
    bool detailPricesAccepted = false;
    bool detailCleared = false;   // the type falls back to the bill with detail
    int notice = 0;               // message shown (2069 information, 2186 warning), 0 none
    int asked = 0;                // title of the question asked, 0 none
};
// `askYes(title)` asks the question of that title and says whether the
// answer was Yes.
PriceCheckOutcome runPriceCheck(const PriceCheck &check, const std::function<bool(int title)> &askYes);

// After a build: what to do about selling prices that are out of date.
enum class PriceQuestion { None, Ask, HandBackAtOnce };
PriceQuestion afterBuildPriceQuestion(bool reportFromSnapshot, bool pricesOutOfDate, const ReportType &type,
                                      bool showWithoutRebuild);
// The delay of the after-build check: longer after the first build when the
// question of the prices will come, so that the tools stay locked until then.
int afterBuildDelayMs(bool firstRunEnded, bool pricesOutOfDate, const ReportType &type, bool showWithoutRebuild);
// The delay a command gives the after-build check.
inline int commandDelayMs(bool firstBuildDone) { return firstBuildDone ? 250 : 2500; }

// Where the window's parts go, in twips.
struct WindowLayoutInput
{
    int width = 0, height = 0, captionHeight = 0;
    bool locked = false;
    bool editionBand = false;
    bool spreadsheetType = false;
    bool pageEdited = false;
    int reportWidth = 0;          // the visible columns at the zoom shown
    bool reportShownBefore = false;
    bool reportDisplayed = false;
    bool paginationComplete = false;
    bool reportFitsWhole = false; // top row 1 and the last row in sight
    bool pagerWasVisible = false;
};
struct WindowLayout
{
    QRect bar;
    QRect sheet;
    bool sheetHorizontalBar = false;
    bool sheetVerticalBar = false;
    QRect pager;
    bool pagerVisible = false;
    int profileTop = 1210;
};
WindowLayout arrangeWindow(const WindowLayoutInput &in);

// The window never gets smaller than this (twips).
inline constexpr int kMinimumWidth = 2500;
inline constexpr int kMinimumHeight = 2000;

} // namespace kz::report
