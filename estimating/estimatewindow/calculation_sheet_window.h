#pragma once
// The calculation sheet window (SpreadMinutes): one line's or article's
// sheet in a grid under two tool bands, "OnlyOne" (return, edit toggle,
// return cells, printing, spreadsheet files, find) and "Editing" (undo,
// clipboard, fonts, colours, alignment, borders, number formats, rows,
// columns and sheets, sizes, protection): the shared sheet tools
// (common/sheettools). The sheet opens for viewing; the edit toggle makes it
// editable (after the general password for a line taken from a price
// database). "ID_Save" hands the sheet back with the values of its return
// cells; closing the window otherwise hands nothing back.

#include "estimating/minutecolumns/line_sheets.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kz {

struct CalculationSheetRequest
{
    QString caption;
    QByteArray sheet;             // the stored sheet; empty: a new one
    bool locked = false;          // read-only for the window's life
    bool fromDatabaseLine = false; // editing asks for the general password
    // The general password's check (true when right); null when none is set.
    std::function<bool(const QString &answer)> checkPassword;
    std::optional<LineFieldValues> line; // opened from a minute line
    // What the printed pages name: the estimate's file, the line's task and number.
    QString estimatePath, task;
    int lineNumber = 0;
    EstimateVariableList variables;
};

struct CalculationSheetAnswer
{
    QByteArray sheet;
    bool prices = false, quantity = false;
    double price = 0, discount = 0, time = 0, amount = 0; // discount as a fraction
};

// Shows the window; the sheet handed back, or nothing (closed without
// returning it, or a stored sheet that cannot be read: message 3454).
std::optional<CalculationSheetAnswer> ShowCalculationSheet(const CalculationSheetRequest &request, QWidget *parent);

} // namespace kz
