#pragma once
// The report cut into printed pages inside its own sheet: at each break a
// separator row, then the page header copied from the profile, so that the
// sheet shows on screen what prints. Pagination runs in slices (the rows
// near the view) or to the end (printing, exports), and starts over after
// a build.
//
// Marks on the report sheet:
//   column 1    "  " automatic separator, "   " manual separator,
//               "START FREE AREA HERE" the user's free area,
//               the end-of-report text: later page headers from profile sheet 4
//   column 248  "<StartBackPage>" / "<EndBackPage>" the appended back page
//   column 256  "MANUAL" a break the user is placing
// Profile sheets: 1 the column layout (rows 1 to 6) and the first-page block
// (rows 7 on), 3 the page header, 4 the page header after the end of the
// report, 5 the back page.

#include "platform/sheet/page_setup.h"

#include <QString>

#include <vector>

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

inline const QString kPageSep = QStringLiteral("  ");
inline const QString kManualPageSep = QStringLiteral("   ");
inline const QString kFreeAreaStart = QStringLiteral("START FREE AREA HERE");
inline const QString kStartBackPage = QStringLiteral("<StartBackPage>");
inline const QString kEndBackPage = QStringLiteral("<EndBackPage>");
inline const QString kManualMark = QStringLiteral("MANUAL");
inline constexpr int kBackPageColumn = 248;
inline constexpr int kMarkColumn = 256;
inline constexpr int kSeparatorTwips = 400;
inline constexpr int kPaginationComplete = 10000000;

bool isPageSeparator(const QString &columnOne);
bool isPageSeparator(const sheet::Workbook &report, int row);

// The block sizes a profile gives: the first-page block (sheet 1 less its
// six layout rows), the page headers (sheets 3 and 4), the back page (5).
struct ProfileBlocks
{
    int titleRows = 0;
    int pageTitleRows = 2;
    int secondTitleRows = 3;
    int backPageRows = 1;
};
// The rows a profile sheet holds: the row count set on it, else its last
// used row.
int profileSheetRows(const sheet::Workbook &profile, int sheet);
ProfileBlocks profileBlocks(const sheet::Workbook &profile);

// Sizes in twips as the screen shows them (hidden rows are 0 high).
struct SheetMeasure
{
    int (*rowTwips)(const sheet::Workbook &, int sheet, int row) = nullptr;
    int (*columnTwips)(const sheet::Workbook &, int sheet, int column) = nullptr;
};

// The printable page: the paper (turned as printed) in twips, the margins
// of the report's page set-up, the report's last column.
struct PageFrame
{
    int paperHeight = 16836, paperWidth = 11904;
    bool portrait = true;
    int lastColumn = 9;
};

struct PaginationState
{
    int LastLineMade = 0;
    int PageHeight = 0, PageWidth = 0;
    int PrintScalePercent = 100;
    double AccumulatedHeight = 0;
    int NoBreakBeforeRow = 0;
    int SecondTitleRow = 0, SecondTitleMarkerRow = 0;
    int FreeAreaRow = 0;
    // The block sizes the separators on the sheet were made with.
    int PaginatedTopRows = 2, PaginatedTitleRows = 2, PaginatedLastPageRows = 3, PaginatedEndMarkerRow = 0;
    // Breaks kept across a rebuild: rows and whether each was manual.
    std::vector<int> KeptBreakRows;
    std::vector<bool> KeptBreakManual;
    size_t NextKeptBreak = 0;
    int NormalPageHeight = 0;
    bool NoAutomaticBreaks = false;
    // Set after a failed insertion: nothing is paginated until the next build.
    bool PaginationDisabled = false;
    bool IntegrityCheckFailed = false;

    bool complete() const { return LastLineMade >= kPaginationComplete; }
};

struct PaginationRequest
{
    bool startFilling = false;
    // Paginate to this row; 65000 or more: to the end; 0: to `sliceEnd`.
    int forForcedRowCur = 0;
    bool ignoreRowCurSpec = false;
    bool paginateWithTheArray = false;
    // The last row of a slice when no row is forced (the view's bottom + 150).
    int sliceEnd = 0;
    // The text of the end-of-report marker.
    QString secondTitleMarker;
    // Check that the running numbers of column 111 never go down.
    bool checkNumbering = false;
    // Then check that each task row's numbered lines follow it without a
    // gap, up to the number its column 110 ends at. A gap is accepted with
    // `acceptEveryGap`; near a total row (column 2 starting with
    // `totalCaption` and a blank, 3 rows before or `totalReach` rows after)
    // with `acceptGapsNearTotals`; else only with `acceptGapsOfHiddenLines`.
    bool checkSequences = false;
    bool acceptEveryGap = false;
    bool acceptGapsNearTotals = false;
    bool acceptGapsOfHiddenLines = false;
    QString totalCaption;
    int totalReach = 3;
};

enum class PaginationFailure { None, InsertFailed, NumbersDecrease, SequenceBroken };

struct PaginationOutcome
{
    PaginationFailure failure = PaginationFailure::None;
    int failedRow = 0;
};

// Paginates `report` (sheet 1) with the blocks of `profile`.
PaginationOutcome positionPageBreaks(sheet::Workbook &report, const sheet::Workbook &profile,
                                     const ProfileBlocks &blocks, PaginationState &state, const PageFrame &frame,
                                     const SheetMeasure &measure, const PaginationRequest &request);

// The first row, from `first` to `last`, where a task row's numbered lines
// stop following it and the request accepts no gap; 0 when none.
int firstBrokenSequence(const sheet::Workbook &report, int first, int last, const PaginationRequest &request);

// Removes every separator block from `startRow` down so that pagination can
// start again there; the state's block sizes say how many rows each has.
void stripPageSeparators(sheet::Workbook &report, int startRow, const PaginationState &state,
                         const ProfileBlocks &blocks, const QString &endMarker);

// Every picture over the report deleted.
void deleteReportPictures(sheet::Workbook &report);

// The rows of each printed page: from one separator to the next, the
// separators left out.
std::vector<std::pair<int, int>> pageRowRanges(const sheet::Workbook &report);
// The page (from 1) that holds `row`.
int pageOfRow(const sheet::Workbook &report, int row);
// `base` made to print the report's pages as they show: each page its own
// print area (columns 1 to `lastColumn`) fitted to one sheet of paper, the
// separators left out, numbered from 1.
sheet::PageSetup pagesPrintSetup(const sheet::Workbook &report, sheet::PageSetup base, int lastColumn);

} // namespace kz::report
