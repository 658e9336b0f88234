#pragma once
// The three sheets of the environment workbook on which a user edits the
// estimate's hourly rates (sheet 3), supply kinds (sheet 4) and currencies
// (sheet 8). Row n + 4 stands for rate, kind or currency n (1 to 99), whose
// number is in column A; row 4 of the currency sheet holds the basis
// currency. The sheets are written from the window's copies of the records
// each time view E shows the workbook; a committed cell goes through the
// record writers of the minute (kind_record_writers.h), which keep the
// records, the window's copies and the minute in step. The checks a writer
// leaves to its caller are made here, before it is called.
//
// Hours sheet: B description (editable, at most 40 characters, no leading
// "="), F unit (chosen, locked), T rate per unit (editable), U currency code
// (chosen, locked), V hours in one unit (editable, within the unit's
// bounds), W rate per hour in the basis currency (locked).
// Supply-kind sheet: B name (editable, at most 50 characters, no leading "=").
// Currency sheet: B code (three letters, unique; a new code starts with rate
// 0), F rate to the basis currency, G its inverse (editable, the other one
// follows; 1 on the row of the basis currency).

#include <QString>
#include <QStringList>

#include <optional>

namespace kz {

class EstimateContext;

namespace EnvironmentSheet {
enum : int { Hours = 3, SupplyKinds = 4, Currencies = 8 };
}

// Brings the environment workbook to its 37 sheets (a blank name, or the
// "SheetN" the workbook gives, becomes the sheet's own), writes the rows of
// the three sheets from the copies, and leaves the totals sheet's global
// coefficient (C10) open to the user, with the margin rate it gives in H10
// when the workbook has none there.
void ShowEnvironmentRateSheets(EstimateContext &estimate);

// The end of an edit of cell (`row`, `column`) of environment sheet `sheet`
// with the typed `text`, which comes back as the cell is to keep it. False
// when the edit is refused or the record could not be written (the user has
// been told): the cell then keeps its content. Cells outside the three
// sheets' editable columns are accepted as typed.
bool EnvironmentCellEndEdit(EstimateContext &estimate, int sheet, int row, int column, QString &text);

// A key typed on a locked cell of the environment: the user is told why, by
// the environment's lock when it holds the sheet, else that the cell is
// computed or protected (message 4335).
void EnvironmentLockedCellRefused(EstimateContext &estimate, int sheet, int column);
// The start of an edit of a cell of the environment: refused, the user told
// why as above, when the environment's lock holds the cell or the cell is
// locked on its protected sheet, whatever way the edit was started (a key, a
// double click, F2, a paste).
bool EnvironmentEditRefused(EstimateContext &estimate, int sheet, int row, int column);

// The unit and currency chooser. The unit (F) and the currency (U) of an
// hourly rate, and the basis currency of the estimate (B4 of the currency
// sheet), are not typed but chosen from a list shown over the cell: these
// are its entries, none for a cell without a chooser or on a locked sheet.
std::optional<QStringList> EnvironmentChooserEntries(EstimateContext &estimate, int sheet, int row, int column);
// The entry `chosen` for the cell: the rate's record is written with it (a
// day of 7 hours, a week of 35 hours...), or, for the basis currency and once
// the user agrees, every currency's rate and every rate in basis is
// converted to it; every task is marked for recalculation. False when
// nothing changed: the same entry, a refusal, or a record that could not be
// written (the user has been told, the cell keeps its text).
bool EnvironmentChooserCommit(EstimateContext &estimate, int sheet, int row, int column, const QString &chosen);

// Delete on a cell of the three sheets: the cell takes its neutral value
// (no description, a rate of 0, the hours of the rate's unit, no currency)
// and its record follows, as when that value is typed. Cells that Delete
// does not clear on these sheets (the chosen and computed ones, the basis
// currency's row, which says why) stay as they are. False for a cell of
// another sheet, which the grid clears itself.
bool EnvironmentCellDeleted(EstimateContext &estimate, int sheet, int row, int column);

// A character typed on cell (`row`, `column`) of environment sheet `sheet`,
// before its edit opens. In selling-price mode 1 a coefficient typed into a
// row's effective column (hours J, supply kinds H, rows 4 to 103) takes the
// row out of the distribution (see WriteTypedCoefficientRow); in modes 1
// and 2 a key there marks the selling prices stale. True when the row was
// set up for the typed coefficient: a cancelled edit then gives the row
// back its share (EnvironmentTypedCoefficientCancelled).
bool EnvironmentKeyTyped(EstimateContext &estimate, int sheet, int row, int column);
// The edit opened by such a key was abandoned: the row takes back its share.
void EnvironmentTypedCoefficientCancelled(EstimateContext &estimate, int sheet, int row, int column);

} // namespace kz
