#pragma once
// The edit of one minute line: the write of a typed value into a field of the
// line's record, the snapshot of the line taken when the edit begins, and the
// restore of that snapshot when the edit is refused. The line being edited is
// named by MinuteState's EditTaskCode and EditLineNumber; fields are named by
// their ordinal in table `Minute` (0 TaskIndex, 1 LineNumber, 2 Description
// ... 35 DataTextString, 36 to 95 the user's numeric fields).
//
// Typed numbers accept "." or "," as decimal mark whatever the system's
// separator: both become DecimalSeparator before the number is read.

#include <QString>

namespace kz {

class EstimateContext;

/* Typed values */
// Turns the other decimal mark into DecimalSeparator ("." and ","; nothing
// with another separator) and trims.
void NormaliseDecimalSeparator(QString &text);
// Checks a typed number; `text` comes back normalised ("" reads as "0").
// True when it is a number; otherwise false after a message naming it.
bool CheckNumericEntry(QString &text);
// Writes `text` into field `fieldNumber` of the line being edited: double
// quotes of a text become apostrophes, the decimal mark of a number is
// normalised (the caller gets the text as written back). A value the field
// refuses (no number, a text too long) leaves the field as it was; a line
// that no longer exists is reported.
void WriteMinuteFieldFromText(EstimateContext &estimate, int fieldNumber, QString &text);
// The open minute must be recalculated.
void SetMinuteWrong(EstimateContext &estimate);

/* Snapshot */
// Takes the snapshot of the line being edited (its fields 2 to 95, Null as ""
// or 0) and of the open task's running totals.
void ReadMinuteLineValues(EstimateContext &estimate);
// Puts the snapshot back into the line's record (fields 2 to 33 but
// IndexForWholeMinute) and the running totals back; LineWasRestored is then -1.
void RestoreMinuteLine(EstimateContext &estimate);

// Whether field `ordinal` of `Minute` is one of the text fields of a line.
bool isMinuteTextField(int ordinal);
// The name of field `ordinal` of `Minute`.
QString minuteFieldName(int ordinal);

} // namespace kz
