#pragma once
// The one door through which what the user types or picks in a cell of the
// minute grid reaches table `Minute` (CommitMinuteCell). The grid's end of
// edit, its in-cell lists and its delete key hand the entry over once the
// edit of the cell was prepared (PrepareMinuteCellEdit: the line, the cell,
// its former entry, an undo point). The commit checks the entry by the field
// the column shows, writes it into the line's record, computes the line at
// once (the open task's running totals follow the line's difference) and
// shows the line's row again from its record; the text it leaves in `text`
// is what the cell shows. A refusal shows its message, stores nothing and
// gives back the cell's former entry.
//
// Special paths of the commit have files of their own: the copies from a
// head line to its sub-lines while kinds are shown as columns
// (head_lines.h), the quantity with its group scopes (quantity_commit.h) and
// the cells of kind groups (kind_column_commit.h).
//
// Typed numbers take "." or "," as decimal mark; a formula typed into a
// number cell ("=...") gives its value, which is what is stored and shown.

#include <QString>

namespace kz {

class EstimateContext;

// What the window must do once a commit returned.
struct MinuteCommitOutcome
{
    // Lines were added or changed beyond the edited row (a sub-line made, a
    // group scaled and the task recalculated): the grid is bound again.
    bool reloadGrid = false;
};

// Commits `text` into the cell remembered by PrepareMinuteCellEdit; on
// return `text` holds what the cell shows.
MinuteCommitOutcome CommitMinuteCell(EstimateContext &estimate, QString &text);

// The grid row `row` shows its line's record again (values, kinds, locks, look).
void redrawLineRow(EstimateContext &estimate, int row);

// Reads a typed number: 0 refused (its message shown), 2 a formula whose
// value replaced the text, -1 a number. "," and "." are decimal marks; the
// text comes back in the local notation, "" as "0".
int ParseTypedNumber(EstimateContext &estimate, QString &text);

} // namespace kz
