#pragma once
// One `Minute` line written into its grid row (values, kind texts, neutral
// coefficients shown as 0, the mark of a price forced to zero, entries of
// list columns), the locks its FreeField asks for, and the look of rows:
// font marks, highlighter colours and group shades (DisplayAttribs).
// Private to the minute folder: the binding and the redisplay of a line use it.

#include "minute_grid.h"

#include "estimating/minutecolumns/minute_column_descriptor.h"

#include "platform/db/recordset.h"

#include <QRgb>
#include <array>

namespace kz {

class EstimateContext;
struct EstimateRates;

// What writing lines needs of the window, gathered once per binding.
struct LineWriting
{
    sheet::Workbook *book = nullptr;
    const sheet::Workbook *environment = nullptr;  // list sheets 20 to 37
    MinuteGridState *grid = nullptr;
    const EstimateRates *rates = nullptr;
    const ColumnLayouts *layout = nullptr;
    bool nameFirst = false;                         // ThirdEnvirWord 0x4000
    int sharedRoundedMinute = 0;
    QChar decimalSeparator = QLatin1Char(',');
    QRgb computedCellColour = 0xff0000ffu;          // stored 0xFF0000: blue
    QRgb lockedRowColour = 0xff804000u;             // stored 0x004080
    QRgb gridColour = 0xffc0c0c0u;
    // The ordinal of each catalogue field in the recordset (-1 absent).
    std::array<int, 96> ordinal{};
};

// How a row was locked, for the runs of locked rows.
enum class RowLock { None, JoinsRun, OwnRun };

// What writing lines needs of the window `estimate`.
LineWriting lineWriting(EstimateContext &estimate);

// The ordinals of the catalogue's fields in `line`.
void mapLineFields(LineWriting &writing, const db::Recordset &line);
db::Value lineValue(const LineWriting &writing, const db::Recordset &line, int field);

// Writes the current record of `line` into `row`; `totalsWritten`: a folded
// head's totals were already written. Returns how the row was locked.
RowLock writeMinuteLine(LineWriting &writing, db::Recordset &line, int row, bool totalsWritten);
// The locks FreeField `freeField` asks for on `row`.
RowLock applyLineLocks(LineWriting &writing, int row, const QString &freeField);
// The text of a price forced to zero (". 0" and the selling decimals).
QString forcedToZeroText(const LineWriting &writing);
// Entry `entry` of list sheet `summarySheet` as a cell shows it.
QString listEntryText(const LineWriting &writing, int summarySheet, int entry);
// Outlines a closed run of locked rows.
void outlineLockRun(LineWriting &writing, int firstRow, int lastRow, QRgb colour, int closingRow);
// FreeField of a row, padded to 10 characters.
QString freeFieldOfRow(const LineWriting &writing, int row);

// The look of rows `fromRow` to `toRow` from their FreeField cells.
// `NotFromBind`: rows that changed after loading (marks switched off too,
// colours reset to the columns').
void DisplayAttribs(const LineWriting &writing, int fromRow, int toRow, bool NotFromBind);

} // namespace kz
