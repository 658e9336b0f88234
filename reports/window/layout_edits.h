#pragma once
// The edits the user makes in the profile workbook while a page of the
// layout is shown: which cells may be typed into, the report columns added
// and removed, rows of the page sheets, hidden columns, the separators of
// the back page, the window's own clipboard kept in the settings sheet, and
// fonts and alignments applied cell by cell. They work on the workbook and a
// selection alone, so that the window only shows their refusals.
//
// Sheets of the profile workbook: 1 the column layout (rows 1 to 6 describe
// the report columns 10 to 50) and the first-page block from row 7, 2 the
// settings, 3 the page header, 4 the block after the end of the report, 5
// the back page. Widths are in twips.

#include "platform/sheet/workbook.h"

#include <QString>

#include <optional>

namespace kz::report::layout {

inline constexpr int kLayoutSheet = 1;
inline constexpr int kSettingsSheet = 2;
inline constexpr int kHeaderSheet = 3;
inline constexpr int kEndSheet = 4;
inline constexpr int kBackSheet = 5;
inline constexpr int kFirstReportColumn = 10;
inline constexpr int kLastReportColumn = 50;
inline constexpr int kSpareColumn = 51;
inline constexpr int kFixedRows = 6;
inline constexpr double kFormatSample = 12345.6789;

// "Colonne vide", "Colonne saisie", totals "NON" and "OUI".
inline constexpr int kEmptyColumnCode = 4463;
inline constexpr int kTypedColumnCode = 2944;
inline constexpr int kNotTotalled = 6332;
inline constexpr int kTotalled = 6333;
// The refusal of an edit of the fixed block.
inline constexpr int kFixedBlockRefused = 3296;

// What a command answers: nothing (done), a beep, or a message in its box.
struct Refusal
{
    enum class Kind { None, Beep, Information, Warning, Error };
    Kind kind = Kind::None;
    int message = 0;
    int title = 0;
    explicit operator bool() const { return kind != Kind::None; }
    static Refusal beep() { return {Kind::Beep}; }
    static Refusal information(int message, int title = 0) { return {Kind::Information, message, title}; }
    static Refusal warning(int message, int title = 0) { return {Kind::Warning, message, title}; }
    static Refusal error(int message, int title = 0) { return {Kind::Error, message, title}; }
};

// The selection with its rows and columns in order.
sheet::Area ordered(const sheet::Area &area);
bool wholeColumns(const sheet::Area &area);
bool wholeRows(const sheet::Area &area);
// One cell of row `row` in a report column.
bool singleReportCell(const sheet::Area &area, int row);

// Typing: permitted outside sheet 1, below the fixed block, and in row 3 of
// the report columns.
bool editAllowed(int sheet, const sheet::Area &selection);
// The Delete key: as typing, and also rows 4 and 5 of the report columns.
bool deleteAllowed(int sheet, const sheet::Area &selection);
// What row 3 of a report column keeps of a typed entry: a formula ("=...")
// is kept as text behind one blank. Empty when nothing but blanks was typed.
QString rowThreeEntry(const QString &typed);
// The Delete key on rows 3 to 5 of a report column (sheet 1): the column
// emptied, its sample reset, its total marker off. The sample takes the
// alignment given (that of the report's price column).
void deleteColumnCell(sheet::Workbook &layout, int row, int column, sheet::HorizontalAlignment horizontal,
                      sheet::VerticalAlignment vertical);
// Double click on row 5 of a report column: the total marker switched;
// true when the column is now totalled.
bool toggleColumnTotal(sheet::Workbook &layout, int column);

// Report columns of sheet 1, pages 3 and 4 following.
Refusal addReportColumn(sheet::Workbook &layout, int activeSheet, const sheet::Area &selection);
Refusal removeReportColumn(sheet::Workbook &layout, int activeSheet, const sheet::Area &selection);
// Rows of a page sheet; its row count is the sheet's row limit.
Refusal addPageRow(sheet::Workbook &layout, int activeSheet, const sheet::Area &selection);
Refusal removePageRow(sheet::Workbook &layout, int activeSheet, const sheet::Area &selection);
// Columns 1 to 50 of a page sheet: every hidden or shut column shown.
void showAllColumns(sheet::Workbook &layout, int activeSheet);
// The columns c1 to c2 hidden, or shown when one of them is hidden; refused
// (and undone) when the columns left in sight are narrower than 10,000 twips.
Refusal hideOrShowColumns(sheet::Workbook &book, int sheet, int c1, int c2);
// The widths and hidden states of columns 1 to 50 of one sheet given to another.
void copyColumnLayout(const sheet::Workbook &from, int fromSheet, sheet::Workbook &to, int toSheet);
// The back page's manual separators.
void insertBackPageSeparator(sheet::Workbook &layout, int row);
void removeBackPageSeparators(sheet::Workbook &layout);
inline const QString kManualSeparator = QStringLiteral("   ");

// The page sheets: page number of the page tools, sheet, bounds of its row
// limit, row count stored from the limit.
struct PageSheet
{
    int page = 0;
    int sheet = 0;
    int fewestRows = 1;
    int mostRows = 10;
    int rowsBeforeBlock = 0; // the first page counts its rows below the fixed block
};
std::optional<PageSheet> pageSheet(int pageNumber);
// The row limit of the page's sheet brought within its bounds; the row
// count the report takes from it.
int keepRowLimit(sheet::Workbook &layout, const PageSheet &page);

// The window's own clipboard, in the settings sheet: the counts in rows 118
// and 119 of column 1, the block from (130, 66), clear of every settings cell
// (column 1 to row 127, columns 30 to 65, 200 to 202 and 256). A block holds
// at most the 500 rows and 50 columns of a page sheet.
inline constexpr int kClipboardRowsCell = 118;
inline constexpr int kClipboardColumnsCell = 119;
inline constexpr int kClipboardTop = 130;
inline constexpr int kClipboardLeft = 66;
inline constexpr int kClipboardMostRows = 500;
inline constexpr int kClipboardMostColumns = 50;
// The selection, cut to the sheet's limits and to the largest block.
sheet::Area clipboardBlock(const sheet::Workbook &layout, int sheet, const sheet::Area &selection);
void copyToPrivateClipboard(sheet::Workbook &layout, int sheet, const sheet::Area &selection);
Refusal cutToPrivateClipboard(sheet::Workbook &layout, int sheet, const sheet::Area &selection);
Refusal pasteFromPrivateClipboard(sheet::Workbook &layout, int sheet, int row, int column);
// Delete: the values of the selection cleared, formats kept, cells unlocked.
Refusal clearValues(sheet::Workbook &layout, int sheet, const sheet::Area &selection);

// Fonts applied cell by cell: only the attribute named changes, each cell
// keeps the others, its size rounded to a whole point (halves to the even).
enum class FontApplyMode { Bold = 0, Italic = 1, Underline = 2, Name = 3, Size = 4 };
struct FontChoice
{
    QString name;
    int points = 10;
    bool bold = false, italic = false, underline = false;
};
// The area formatted: a whole-column selection stops at the last used row.
sheet::Area applyFontAttribute(sheet::Workbook &book, int sheet, const sheet::Area &selection, FontApplyMode mode,
                               const FontChoice &choice);
// Choice 0 left, 1 centre, 2 right, 3 centre across; the other alignment
// values are those of the active cell.
sheet::HorizontalAlignment applyHorizontalAlignment(sheet::Workbook &book, int sheet, const sheet::Area &selection,
                                                    int activeRow, int activeColumn, int choice);

} // namespace kz::report::layout

namespace kz::report {
class MinutesReport;
}

namespace kz::report::layout {

// The widths the user dragged in the minutes-only report, taken into the
// working copy of the column definitions that the next build lays out: a
// field column's width forced into 200 to 25,000 twips (a column dragged
// shut is hidden, its width kept), the first four sub-columns of a supply
// kind and the first three of a labour kind likewise into their slot; the
// first three columns and the unused ones hidden. True when a width changed.
inline constexpr int kNarrowestFieldTwips = 200;
inline constexpr int kWidestFieldTwips = 25000;
bool captureMinuteWidths(sheet::Workbook &book, int sheet, MinutesReport &minutes);

} // namespace kz::report::layout
