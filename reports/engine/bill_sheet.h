#pragma once
// The report's source sheet built from the bill as the main program laid it
// out: sheet 1 of the source workbook receives the bill of the hand-off
// workbook as static values, adjusted to the report's settings, every row
// marked with its kind, sequence key and tree row in hidden key columns.

#include <QString>

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

struct ReportHandOff;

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
    int AmountMode = 0;
    // Amounts in words: 0 none, 1 under the total, 2 under the first row
    // after it labelled as the total with VAT, 3 under each total row.
    int ReportedCurLetterMode = 0;
    QString ReportedLanguageOfLetters;
    QString ReportedSingleCur, ReportedMultipleCur, ReportedSingleCent, ReportedMultipleCent;
    int ReportedGenreWord = 0;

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
    int priceDecimals = 2;
    int totalRow = 0;            // T, the bill's first total row
    bool LinkedCodesSubstituted = false;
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

// Rebuilds sheet 1 of `books.source` from the bill sheet (sheet 2) of
// `books.handOff`. `freeAreaMarker` is the text that starts the user's free
// area below the totals.
void BuildBillSheet(ReportBooks books, const ReportHandOff &handOff, const ReportSettings &settings,
                    const QString &freeAreaMarker, BillSheetState &state);

} // namespace kz::report
