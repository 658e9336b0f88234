#pragma once
// The report's source sheet built from the bill as the main program laid it
// out: sheet 1 of the source workbook receives the bill of the hand-off
// workbook as static values, adjusted to the report's settings, every row
// marked with its kind, sequence key and tree row in hidden key columns.

#include "special_columns.h"

#include <QString>

#include <functional>

namespace kz::db {
class Database;
}
namespace kz::sheet {
class Workbook;
}

namespace kz::report {

struct ReportHandOff;
class TaskRecords;

// The settings of the report the bill sheet follows (set by the report
// window, its tools and its profile).
struct ReportSettings
{
    bool ShowOnlyTheMinutes = false;
    bool ShowSpreadSheetEdition = false;
    bool OnlyExpensesWorkbook = false;
    bool WithAllDetailLines = false;
    bool WithDetailLines = false;
    bool WithMergedLines = false;
    bool OneDetail = false;
    bool HideVAT = false;
    bool HideCoefficients = false;
    bool HideMinutes = false;
    bool PercentCoefficients = false;
    bool LabelsInsteadOfNumbers = false;
    int AmountMode = 0;
    // Branches marked to fold show as one row; the marks come from the
    // profile's settings sheet rather than the hand-off tree.
    bool CollapseChosenBranches = false;
    bool CollapseMarksFromProfile = false;
    // Amounts in words: 0 none, 1 under the total, 2 under the first row
    // after it labelled as the total with VAT, 3 under each total row, 5 as 3
    // and also under every task that has a minute and every branch total.
    int ReportedCurLetterMode = 0;
    QString ReportedLanguageOfLetters;
    QString ReportedSingleCur, ReportedMultipleCur, ReportedSingleCent, ReportedMultipleCent;
    int ReportedGenreWord = 0;

    // Told of each user column as its formats are laid (0 once done).
    std::function<void(int column)> columnProgress;

    bool specialType() const { return ShowOnlyTheMinutes || ShowSpreadSheetEdition || OnlyExpensesWorkbook; }
};

// The workbooks of the report window the builder works on.
struct ReportBooks
{
    sheet::Workbook &exportCopy;  // Book(0)
    sheet::Workbook &source;      // Book(1)
    sheet::Workbook &profile;     // Book(2)
    sheet::Workbook &handOff;     // Book(3)
};

// What a build leaves for the later builders, the pagination and the outputs.
struct BillSheetState
{
    int LastBillRow = 0;
    int LastColumn = 9;
    // The profile lays out columns of its own right of the bill (10 to 50).
    bool UserColumnsPresent = false;
    int LastUserColumn = 0;
    int priceDecimals = 2;
    int totalRow = 0;            // T, the bill's first total row
    bool LinkedCodesSubstituted = false;
    // The estimate holds one task only, of quantity 1.
    bool SingleTaskEstimate = false;
    // The message about a task missing from the estimate was shown in this build.
    bool MissingTaskReported = false;
    // Tasks without amount were removed from the hand-off workbook: it is
    // loaded again before the next build.
    bool HandOffWorkbookAltered = false;
    // The hand-off bill names the tasks by their text (else by their number).
    bool LabelsShownInBill = false;
    // The branches are folded in this build (the marks were accepted).
    bool CollapseChosenBranches = false;
    // The codes of the special columns, read once per build; the detail
    // lines fill them line by line.
    SpecialColumns special;
};

// Key columns of the source sheet.
inline constexpr int kRowKindColumn = 110;
inline constexpr int kSequenceKeyColumn = 111;
inline constexpr int kTreeRowColumn = 112;
inline constexpr int kOwnCodeColumn = 250;
inline constexpr int kLevelColumn = 254;

// The price decimals of the report from the estimate's rounding setting.
int PriceDecimals(int sharedRoundedMinute);
// A colour of the hand-off palette (red + 256 green + 65536 blue) on screen.
unsigned int paletteEntryColour(qint32 stored);

// The column whose amount is written in words: the profile's settings cell
// when it names a column (1 to 255), else the selling total.
int AmountInWordsColumn(const sheet::Workbook &profile);

// The bill's print settings (grid lines, headings, black and white, page
// header and footer, print titles, header and footer margins) on the
// report's sheet; the bill takes the report's orientation.
void CopyPrintSettings(sheet::Workbook &handOff, sheet::Workbook &source);

// Whether the words under a task or a branch total follow its unit: the
// profile's settings cell is 0 or cannot be read.
bool UnitBeforeAmountInWords(const sheet::Workbook &profile);

// Rebuilds sheet 1 of `books.source` from the bill sheet (sheet 2) of
// `books.handOff`. `freeAreaMarker` is the text that starts the user's free
// area below the totals. `tasks` is the estimate's task table (forced
// prices, coefficients, which tasks have a minute); without it the rows that
// need it are left out. `estimate` gives the minute lines the special
// columns sum.
void BuildBillSheet(ReportBooks books, const ReportHandOff &handOff, const ReportSettings &settings,
                    const QString &freeAreaMarker, BillSheetState &state, const TaskRecords *tasks = nullptr,
                    db::Database *estimate = nullptr);

} // namespace kz::report
