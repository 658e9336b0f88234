#pragma once
// The redisplay of minute lines: once a line was recomputed or put back from
// its snapshot, or the kinds it names changed, only its grid row is written
// again from its record (ShowMinuteLineInRow), with the binder's texts for
// codes, the reference formulas of the kind groups on that row and its column
// formulas, whose results go back into the record. Locks, colours and fonts
// are left as they are. A row folded into its group head (rows shown grouped)
// is not written. The cell commit shows its line's row again this way (and
// then the locks and marks its FreeField asks for); the refresh after a
// change of kinds, rates or currencies shows every line row again rather
// than binding the grid afresh.

namespace kz {

class EstimateContext;

// Grid row `row` shows again the line whose key (task, line number) it
// carries in its columns 2 and 3; nothing for a row without a line. A line
// without its whole-minute index is told (message 2471) and the rest written.
void ShowMinuteLineInRow(EstimateContext &estimate, int row);
// Every line row of the grid shown again (the names of kinds changed).
void ShowMinuteLinesInRows(EstimateContext &estimate);

} // namespace kz
