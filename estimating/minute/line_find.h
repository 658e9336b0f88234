#pragma once
// Finding minute lines: the next line whose chosen fields contain a text,
// and the next line that fails one of the chosen consistency checks. Both
// walk the estimate's lines from the line after the current one, in the
// open task or across the leaf tasks in screen order, wrap around, and stop
// on a line or back at the start line (which is never tested). Line 0 of a
// task is never tested, nor, while kinds are shown as columns, a hidden
// sub-line (EncodingFreeNumField 2).

#include "estimating/estimate/run_choices.h"

#include <QString>

namespace kz {

class EstimateContext;

// The searches read their options from FindOptions and LineCheckOptions
// (estimate/run_choices.h), which the dialogs set.

// What a window keeps of its searches.
struct LineFindState
{
    QString SharedTextToFind;   // at most 50 characters
};
LineFindState &lineFindState(EstimateContext &estimate);

// Where a walk ended: on a line (its field ordinal for a text found, the
// failed check's message for a check), or with nothing found (the message
// to show), or quietly.
struct FoundLine
{
    enum Kind { Found, NothingFound, Stopped } kind = Stopped;
    QString task;
    int line = 0;
    int field = 0;          // FindNextInMinute: the field that matched
    int message = 0;        // FindNextCheckedLine: the failed check; NothingFound: the message
};

// The field (ordinal of `Minute`) of the first of the searched fields of a
// line that contains `text`; 0 when none. `fields` holds the line's texts by
// field ordinal (Description, Unit, Supplier, Reference, Familly, UserDefinedField).
struct LineTexts
{
    QString description, unit, supplier, reference, familly, userField;
};
int matchingField(const LineTexts &line, const QString &text, int options);

// The walks from line `startLine` of task `startTask`.
FoundLine FindNextInMinute(EstimateContext &estimate, const QString &startTask, int startLine);
FoundLine FindNextCheckedLine(EstimateContext &estimate, const QString &startTask, int startLine);

} // namespace kz
