#pragma once
// Branches of the bill folded into one row: the branches marked "COLLAPSED"
// (column 256 of the hand-off tree sheet, or of the profile's settings sheet
// when the marks come with the profile) show their title row with the
// figures of their total row, and none of their tasks.

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

struct ReportSettings;

// The fold marks checked and put in place: a mark on a task without
// sub-tasks refuses the folding (said when the marks come from the profile).
// Returns whether the branches are still to be folded; when refused, every
// mark is cleared.
bool PrepareFoldMarks(sheet::Workbook &handOff, sheet::Workbook &profile, bool marksFromProfile);

// Marks "-COLLAPSE-" (column 251 of the report sheet) on the rows of each
// marked branch, from its first task to the row before its total row, above
// row `totalRow` - 1. A branch whose rows cannot be told is said and left.
void MarkFoldedRows(sheet::Workbook &source, const sheet::Workbook &handOff, const sheet::Workbook &profile,
                    bool marksFromProfile, int totalRow);

// Folds the marked rows: each branch's title row takes its total row's
// figures (columns 3 to 50) and its tasks and total row go. `wordsUnderEach`
// marks the folded rows for the amounts in words under every task. Returns
// the number of rows removed.
int FoldMarkedBranches(sheet::Workbook &source, bool wordsUnderEach);

} // namespace kz::report
