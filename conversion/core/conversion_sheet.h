#pragma once
// The conversion sheet: the worksheet layout the conversion program edits and
// reads. Row 1 and 2 and columns A to H are its fixed area: A1 marks the
// sheet, A2 to G2 head the seven outline columns, H2 tells the kind of sheet
// (ordinary or minute), the data columns from I are found by their heading
// in row 2 and the data rows start at row 3. Columns A to G carry the outline
// markers of a row ("X" a task of that level, "T" a total or an ignored row,
// "0" the root, "O1".."O7" options), column H the row key of a task written
// by the generation ("2x00015": level, "x", line number).
//
// Every text of the fixed area is a message of the language file, so a sheet
// is recognised in the language it was made in. Nothing here needs a screen.

#include "platform/sheet/workbook.h"

#include <QHash>
#include <QString>

#include <algorithm>

#include <vector>

namespace kz::conversion {

// Message numbers of the fixed texts.
namespace text {
constexpr int Identity = 4955;        // A1 of every conversion sheet
constexpr int OrdinaryKind = 3559;    // H2 of an ordinary sheet
constexpr int MinuteKind = 2123;      // H2 of a minute sheet
constexpr int Reference = 5801;
constexpr int Description = 4442;
constexpr int Unit = 6605;
constexpr int Quantity = 5558;
constexpr int UnitSellingPrice = 5469;
constexpr int TotalSellingPrice = 5465;
constexpr int FirstSpecific = 751;
} // namespace text

constexpr int kKeyColumn = 8;         // H: row keys, or the detail marks of a minute sheet
constexpr int kFirstDataColumn = 9;   // I
constexpr int kHeadingRow = 2;
constexpr int kFirstDataRow = 3;
constexpr int kSheetRows = 65536;
constexpr int kSheetColumns = 256;

// Colours of the key column and of the fixed area.
constexpr QRgb kHeaderBeige = 0xffffe1c8;      // 255,225,200
constexpr QRgb kRowKeyYellow = 0xffffff00;     // 255,255,0
constexpr QRgb kMinuteYellow = 0xffffffc8;     // 255,255,200
constexpr QRgb kOrdinarySwitchColour = 0xffffe100; // 255,225,0

enum class SheetKind { Foreign, Ordinary, Minute };

// What H2 tells: exact texts for the open command's test.
SheetKind sheetKind(const sheet::Workbook &book, int sheet);
// Whether H2 holds the minute text, ignoring letter case (the key rules and
// the window's tools read it so).
bool isMinuteSheet(const sheet::Workbook &book, int sheet);

// The columns of the data headings, 0 when absent: each the leftmost column
// from H whose row-2 text, trimmed, equals the heading ignoring case.
struct DataColumns
{
    int reference = 0;
    int description = 0;
    int unit = 0;
    int quantity = 0;
    int unitSellingPrice = 0;
    int totalSellingPrice = 0;
    int firstSpecific = 0;
    bool operator==(const DataColumns &) const = default;
};
DataColumns IdentifyCols(const sheet::Workbook &book, int sheet);

// The row key of a task: "2x00015" for line 15 of level 2; empty for a
// line number beyond five digits or a level outside 0 to 7.
QString rowKeyText(int level, int line);
// Level * 100000 + line of a row key, 0 for a text that is none.
int rowKeyValue(const QString &key);
// The line number a cell of column H names (characters 3 to 7 of its trimmed
// text); -1 when it is blank or they are no number.
int rowKeyLine(const QString &cell);
// The rows of a sheet by the line numbers of their keys in column H, read
// once (from the first data row to `last`) for searches that would read the
// column again for each task: the keys must not change meanwhile.
class RowKeyIndex
{
public:
    RowKeyIndex(const sheet::Workbook &book, int sheet, int last);
    // The first row whose key names `line` (as rowKeyLine reads it), from the
    // row after `from` to the last, then from the first data row to `from`;
    // 0 when none.
    int find(int line, int from) const;

private:
    int m_last;
    QHash<int, std::vector<int>> m_rows; // the rows of each line number, top down
};
// Whether an outline cell holds the marker (either case, not trimmed).
bool isOutlineMarker(const QString &cell, const char *marker);

// The headings a heading cell offers, by the kind of sheet, in list order.
std::vector<int> headingChoices(bool minuteSheet);
// The headings that do not belong to a kind of sheet.
std::vector<int> foreignHeadings(bool minuteSheet);

// A solid fill of `colour` over an area.
void fillSolid(sheet::Workbook &book, int sheet, const sheet::Area &area, QRgb colour);

// The sheet's protection lifted while code writes, then put back on.
class Unprotected
{
public:
    Unprotected(sheet::Workbook &book, int sheet);
    ~Unprotected();
    Unprotected(const Unprotected &) = delete;
    Unprotected &operator=(const Unprotected &) = delete;

private:
    sheet::Workbook &m_book;
    int m_sheet;
};

// What a typed character does on a conversion sheet.
enum class KeyOutcome {
    PassOn,        // the grid handles it (an edit of a data cell starts)
    Marked,        // a marker was set or removed; the key is spent
    Refused,       // rows 1 and 2: a beep, the key is spent
    KindSwitch,    // a printable key in H2: ask for the kind of sheet
    HeadingChoice, // a printable key in a heading cell: offer the headings
};

// The key rule for character `key` typed with the active cell at (row,
// column). A marker is set or removed in the book (its protection lifted for
// the write); the other outcomes are the caller's to carry out.
KeyOutcome applyKey(sheet::Workbook &book, int sheet, int row, int column, QChar key);

// The heading `heading` written into (row 2, column), and removed from every
// other column of row 2 from H: a heading stands in one column only.
void placeHeading(sheet::Workbook &book, int sheet, int column, const QString &heading);

// Empties every heading of row 2 from I that does not belong to the kind H2
// names.
void RemoveForeignHeadings(sheet::Workbook &book, int sheet);

// The kind switch once the user answered: H2, the colour and lock of column
// H, the foreign headings; `cleanUp` also empties the keys of column H from
// row 3 and the estimate's path in H1 (the sheet no longer matches an estimate).
void setSheetKind(sheet::Workbook &book, int sheet, bool minute, bool cleanUp);
// An ordinary sheet the user kept ordinary: H2 and the colour of column H
// written again, its keys and locks left as they are.
void keepOrdinaryKind(sheet::Workbook &book, int sheet);

// Whether typing may start an in-cell edit of (row, column): the fixed area
// takes one only when formulas are allowed or the entry starts with "=".
bool editAllowed(int row, int column, bool formulasAllowed, const QString &startText);

// The pointer over a sheet window's grid, by what lies under it.
enum class PointerKind {
    Insertion,     // over the cell being edited (50 twips round it count)
    ColumnSelect,  // over the column headings: a click takes whole columns
    RowSelect,     // over the row headings: a click takes whole rows
    Standard,
};
// `editedCell`: the edited cell's rectangle in twips (left, top, width,
// height), when a cell of the data area is being edited; `underRow`,
// `underColumn`: the cell under the pointer as the grid names it (0 a
// heading, -1 outside the cells).
struct TwipRect
{
    int left = 0, top = 0, width = 0, height = 0;
};
PointerKind pointerKind(const TwipRect *editedCell, int underRow, int underColumn, int x, int y);

} // namespace kz::conversion
