#pragma once
// The calculation sheet of a minute line: the cells by which it hands a
// unit price, a discount, a unit time and a quantity back to its line, the
// names it is given (the estimate's variables, the line's fields), and its
// recomputation from the stored bytes, as the recalculation does it for
// every line whose sheet feeds its values.
//
// Return cells, on sheet 1: a value in row 2 counts only when the label above
// it holds exactly its text: A1/A2 unit price, B1/B2 discount as a fraction
// (0.15 is 15 %), C1/C2 unit time, D1/D2 quantity.

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace kz {

namespace sheet {
class Workbook;
}

// The estimate's variables: name and value as the environment keeps them
// (values with the user's decimal separator).
using EstimateVariableList = std::vector<std::pair<QString, QString>>;

// The labels of the return cells, in the program's language.
QString sheetReturnLabel(int column); // 1 to 4

// What a sheet hands back.
struct SheetReturns
{
    bool pricesPresent = false;   // A1, B1 and C1 hold their labels
    bool quantityPresent = false; // D1 holds its label
    int labels = 0;               // how many of the four labels are there
    std::optional<double> price, discount, time, quantity; // discount in percent
    // A value that is no number or out of its bounds: its cell (row 2), 0 none.
    int wrongColumn = 0;
};

// Reads the return cells of `book`: each present value must be a number,
// and with `checkBounds` (the recalculation's rule) within its bounds (the
// discount × 100 at most 99); the window hands values on as they are and
// the line clamps them (clampSheetReturns).
SheetReturns readSheetReturns(const sheet::Workbook &book, bool checkBounds = true);
// The values brought within their bounds; true when one was changed.
bool clampSheetReturns(SheetReturns &returns);

// The names a sheet is given: the variables' names of an earlier opening
// first go (a name still used by a formula keeps the text of message 105),
// then each variable of `variables` is defined with its value ("." as
// decimal separator).
void defineEstimateVariables(sheet::Workbook &book, const EstimateVariableList &variables,
                             QChar decimalSeparator);

// The fields of the line a sheet is opened from, as names of the sheet.
struct LineFieldValues
{
    QString description, unit, quantity, reference, supplier, family, userField, comment;
};
// Defines the eight line-field names: with the line's values, or (an
// article's sheet, `line` null) with "#caption#" texts.
void defineLineFieldNames(sheet::Workbook &book, const LineFieldValues *line);

// Puts the labels and formats of the return cells on sheet 1: the prices'
// three (A1:C2) and the quantity's (D1:D2).
void writeReturnCells(sheet::Workbook &book, bool prices, bool quantity);

// The recalculation's reading of a stored sheet: the sheet's bytes read in
// memory, the variables defined, the sheet recalculated and its returns
// read. Nothing when the bytes are no workbook.
std::optional<SheetReturns> recomputeLineSheet(const QByteArray &bytes, const EstimateVariableList &variables);

} // namespace kz
