#pragma once
// The minute grid: workbook 2 of the estimate window, which shows `Minute`
// lines in the minute view (the open task's block first, then the blocks of
// the next tasks of the tree). Only sheet 1 is used and it has no header rows:
// the captions are the column headings and row 1 is a separator.
//
// Columns: 1 `IndexForWholeMinute`, 2 `TaskIndex`, 3 `LineNumber` (hidden,
// they tie a row to its record through the key of IndexOnTaskAndLine); 4 to
// LastBoundColumn the shown fields and kind groups in layout order; then
// RowKindColumn, the row kind letter ("C" head, "H" folded member). Only
// line rows carry a 16-character code in column 2; headers, totals and
// separators leave columns 2 and 3 empty.
//
// The column maps are rebuilt by the binding (BindToODBC) and stay valid
// until the next rebuild; every routine that needs a field's column asks
// GetTheColFromField and reads a value below 1 as "not shown".

#include "common/estimatefile/kind_line_roles.h"

#include <QString>
#include <array>

namespace kz {

class EstimateContext;
namespace sheet {
class Workbook;
}
namespace db {
struct RowChanges;
}

// Field ordinals of `Minute` (the catalogue's order).
namespace MinuteField {
enum : int {
    TaskIndex = 0, LineNumber = 1, Description = 2, Unit = 3, Quantity = 4, PricePerUnit = 5, LocalDouble = 6,
    SupplyKind = 7, PriceOff = 8, CoeffOnPrice = 9, TotalSupply = 10, TimePerUnit = 11, TimeUnit = 12,
    TimeKind = 13, CoeffOnTime = 14, TotalTime = 15, TotalAmountForTime = 16, TotalCost = 17, Supplier = 18,
    Reference = 19, Familly = 20, UserDefinedField = 21, ArticleDate = 22, AlterDate = 23, DatabaseSource = 24,
    FreeField = 25, KSPForSupply = 26, KSPForTime = 27, LineSellingPrice = 28, IndexForWholeMinute = 29,
    FreeDouble1 = 30, FreeDouble2 = 31, EncodingFreeTextField = 32, EncodingFreeNumField = 33,
    FreeUSERTextField = 34, DataTextString = 35, FirstAddedField = 36, LastAddedField = 95,
};
}

inline constexpr int kMinuteSheet = 1;
inline constexpr int kMinuteWorkbook = 2;
// Codes of ColumnField for the columns of a kind group.
inline constexpr int kSupplyKindColumnCode = 1000;
inline constexpr int kHoursKindColumnCode = 1100;

// The grid's layout and display switches, kept per window.
struct MinuteGridState
{
    // Field f -> grid column (-1 none); grid column c -> field ordinal, 1000 + k
    // for a supply-kind group column, 1100 + k for an hours-kind one, -1 none.
    std::array<qint16, 256> FieldColumn;
    std::array<qint16, 256> ColumnField;
    std::array<std::array<QString, 256>, 2> ColumnNames; // [0] field name, [1] caption
    int LastBoundColumn = 0;
    int RowKindColumn = 0;
    int ThePositionOfDescro = 0;
    int LineNumberColumn = 0;
    int SpecialColumn7460 = 0;
    std::array<int, 10> SupplyKindsShown{};
    std::array<int, 10> HoursKindsShown{};
    std::array<int, 100> SupplyKindColumn;
    std::array<int, 100> HoursKindColumn;

    // -1: the view-M layout is built and may be reused by the next binding.
    qint16 ODBCIsBinded = 0;
    qint16 ThereAreAddedColsInODBC = 0;
    qint16 TheMinuteHandlesFormulas = 0;
    qint16 ThereAreRowInColsShown = 0;
    qint16 TheRowsAreShownGrouped = 0;

    // Display switches of the window.
    qint16 ShowMinGrid = 0;        // grid lines between line rows
    qint16 HideNonQtyRows = 0;     // lines without quantity hidden
    qint16 OnlyOneMinute = 0;      // the open task's minute alone, not the next tasks' after it
    qint16 DisplayFullBord = 0;    // block headers carry the chapter rows too
    qint16 DebugDisplay = 0;       // kind rows shown with their letters, nothing folded
    qint16 GroupChangeIsLocked = 0;
    qint16 SurlinedPVLines = 0;    // 1..6: lines with a selling price take that colour
    qint16 ThisEstimateIsASituation = 0;

    // Visible height of the grid (twips): the binding loads three of them.
    int visibleHeight = 9000;

    MinuteGridState()
    {
        FieldColumn.fill(0);
        ColumnField.fill(0);
        SupplyKindColumn.fill(-1);
        HoursKindColumn.fill(-1);
    }
};

MinuteGridState &minuteGridState(EstimateContext &estimate);

/* Column lookups */
// The grid column of field `field` (0..255); -1 when it has none, 0 before
// the first binding.
int GetTheColFromField(const MinuteGridState &grid, int field);
// What grid column `column` holds: a field ordinal, 1000 + supply kind,
// 1100 + hours kind, -1 nothing.
int GetTheStoredColInt(const MinuteGridState &grid, int column);

/* Binding */
// (Re)builds the minute grid of the window: its columns from the current
// column layout when ODBCIsBinded is 0, then in view M its rows from table
// `Minute`, the open task first. Cells are written with the grid's
// recalculation held; the caller holds the view's repaint.
void BindToODBC(EstimateContext &estimate);
// The grid bound by the last binding, with the open task's minute alone
// shown, updated for the lines just inserted into that minute at line
// `atLine` (the lines after them moved down): the same grid as a binding
// would make, written only where it changed. False when the grid is not
// in that state or the minute's lines are not the ones it shows but for
// the insertion: the caller binds the grid again.
bool ShowInsertedMinuteLines(EstimateContext &estimate, int atLine);
// An insertion into the open minute tells the grid what it writes: before
// its first write, then once its `count` lines are in at line `atLine` (the
// lines after them moved down). The grid is updated only when no other
// write reached the minute's lines since it was bound, and none but the new
// lines and line 0 since the insertion.
void MinuteLinesToBeInserted(EstimateContext &estimate);
void MinuteLinesInserted(EstimateContext &estimate, int atLine, int count);

/* Rows written */
// The readers of the rows of `Minute` updated through the estimate's
// connection. The database layer lists them for one taker: every reader
// takes them here, each since its own last take (its first take answers
// "unknown", as the layer's does).
enum class MinuteRowReader { EnvironmentFeed, MinuteGrid, Count };
db::RowChanges takeMinuteRowChanges(EstimateContext &estimate, MinuteRowReader reader);
// The column rebuild alone (the first half of a binding with ODBCIsBinded 0).
void RebuildMinuteColumns(EstimateContext &estimate);

/* Defined names */
// The name through which a column formula reaches hourly rate `number`
// (1..99): "VALUE", message 4713 and the number on two digits ("VALUEMO07").
QString hoursRateDefinedName(int number);
// AssignDefinedNamesInTheBookMinutes: every defined name of `book` goes, then
// the 99 rate names hold the rates in the basis currency ("12.5", "0"). The
// column rebuild gives them to the minute grid.
void AssignDefinedNamesInTheBookMinutes(EstimateContext &estimate, sheet::Workbook &book);

// Whether the edit of the current cell of a kind row must be refused, and
// the message to tell (CheckMinuteCellLocked); 0 when the edit may go on.
struct MinuteCellRefusal
{
    int message = 0;        // 1431, 4347, 6548 or 6549
    QString kindText;       // for 6548 and 6549: the kind cell's text
};
MinuteCellRefusal CheckMinuteCellLocked(EstimateContext &estimate, int row, int column);

// The text of a kind (kindText) is common/estimatefile/kind_line_roles.h's;
// its name comes first with the window's ThirdEnvirWord bit 0x4000.
bool kindTextsNameFirst(EstimateContext &estimate);

/* Line spacing */
// ApplyMinuteLineSpacing: the empty rows the binding leaves between the
// blocks (and empty header rows) take the height the estimate's line
// spacing gives them: 1 to 4 are 128, 64, 32 and 0 twips (4 hides them);
// any other value leaves the heights alone. Only rows that show no line
// (column 3 holds no line number) and whose description, line number and
// quantity are blank ("0" counting as blank) are touched: a row with text
// never shrinks.
void ApplyMinuteLineSpacing(sheet::Workbook &book, const MinuteGridState &grid, int spacing);

// The first grid row at or after `from` showing line (`task`, `line`); 0 when none.
int rowOfMinuteLine(const sheet::Workbook &book, const QString &task, int line, int from = 1);

} // namespace kz
