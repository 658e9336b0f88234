/*
 * Works out a cell's hint from four plain numbers, without looking at the workbook.
 * environmentCellHint switches on the sheet number, hands sheet 3 to hoursSheetHint and decides
 * the other sheets in place. The mode counts only for the coefficient columns of sheets 3 and 4,
 * and a cell that no test matches is refused.
 */
#include "environment_hints.h"

namespace kz {

namespace {

bool within(int row, int first, int last)
{
    return row >= first && row <= last;
}

EnvironmentHint hoursSheetHint(int row, int column, int mode)
{
    EnvironmentHint hint = EnvironmentHint::Refuse;
    if (column == 20 && within(row, 5, 103))
        hint = EnvironmentHint::Formula;
    else if ((column == 21 || column == 22) && within(row, 5, 103))
        hint = EnvironmentHint::Text;
    // The coefficient, unit and description columns come after.
    if (mode == 1 && (column == 9 || column == 10) && within(row, 4, 103))
        return EnvironmentHint::Formula;
    // Coefficients are accepted from row 4, one row above the other columns. In mode 2 only column
    // 9 is typed, so column 10 stays refused.
    if (mode == 2 && column == 9 && within(row, 4, 103))
        return EnvironmentHint::Formula;
    if (column == 6 && within(row, 5, 103))
        return EnvironmentHint::Text;
    if (column == 2 && within(row, 5, 103))
        return EnvironmentHint::Hide;
    return hint;
}

} // namespace

EnvironmentHint environmentCellHint(int sheetNumber, int row, int column, int mode)
{
    switch (sheetNumber) {
    case 1:
    case 2: return EnvironmentHint::Hide;
    case 3: return hoursSheetHint(row, column, mode);
    case 4:
        if (mode == 1 && (column == 7 || column == 8) && within(row, 4, 103))
            return EnvironmentHint::Formula;
        if (mode == 2 && column == 7 && within(row, 4, 103))
            return EnvironmentHint::Formula;
        if (column == 6 && within(row, 5, 103))
            return EnvironmentHint::Text;
        if (column == 2 && within(row, 5, 103))
            return EnvironmentHint::Hide;
        return EnvironmentHint::Refuse;
    case 5: return column == 6 && within(row, 4, 253) ? EnvironmentHint::Text : EnvironmentHint::Refuse;
    case 8:
        if (column == 2 && within(row, 5, 103))
            return EnvironmentHint::Hide;
        if ((column == 6 || column == 7) && within(row, 5, 103))
            return EnvironmentHint::Text;
        return EnvironmentHint::Refuse;
    // Sheets 6, 7 and 9 to 19 end here and are refused, as is a number below 1 or above 37.
    default: return sheetNumber >= 20 && sheetNumber <= 37 ? EnvironmentHint::Hide : EnvironmentHint::Refuse;
    }
}

} // namespace kz
