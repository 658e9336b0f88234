#pragma once
// Links between tasks. A link group is a set of tasks without sub-tasks that
// share one minute: the member highest in the tree (the master) keeps the
// detail lines, every other member (a follower) keeps its own line 0 and one
// empty line 1 and takes its cost from the master. A task's link record is
// WPRBordText02 "LINKED", WPRBordText01 the master's code and WPRBordValue01
// the group number, mirrored in column 47 of its tree-sheet row. Links exist
// only while bit 0x800 of EnvirWord (bill coefficients) is clear.
//
// The pick of the task to follow is the window's (its link mode); the marks that show a group on the sheet are
// red lines near the left edge of column 4, drawn by TimerLink_Timer and
// erased by DeleteLinkedLines.

#include <QString>
#include <memory>
#include <vector>

class QTimer;

namespace kz {

class EstimateContext;

// The window's link state, kept per window by this subsystem.
struct TaskLinkState
{
    bool LinkLinesDrawn = true; // marks may stand on the sheet
    int LinkMarkGroup = 0;      // the group whose marks TimerLink draws
    int LinkMarkRow = 0;        // the grid row that asked for them (a tree row on sheet 1, a bill row on sheet 2)
    int LinkMarkTopRow = 0;     // the grid's top row at the last drawing
    int LinkMarksShownRow = 0;  // the row whose group's marks stand drawn, 0 when none
    std::shared_ptr<QTimer> TimerLink; // one-shot, 500 ms
};
TaskLinkState &taskLinkState(EstimateContext &estimate);

// Links are off in bill-coefficient mode.
bool linksAreOn(const EstimateContext &estimate);

// The tree row of the task without sub-tasks that bill row `billRow` belongs
// to: from that row upwards (rows 3 and below it), the first row with a task
// code whose task has no sub-tasks; 0 when none.
int leafTreeRowOfBillRow(EstimateContext &estimate, int billRow);

// RemoveLink: takes the current task out of its group; a group left with one
// member is dissolved. The lines move in one transaction.
void RemoveLink(EstimateContext &estimate);
// RemoveAllLinks: after the user confirms, dissolves every group.
void RemoveAllLinks(EstimateContext &estimate);
// ReachParent: moves the cursor from a follower to its master (views A and
// B), or opens the master's minute (view M).
void ReachParent(EstimateContext &estimate);

// DeleteLinkedLines: erases the link marks (every line and rectangle drawn on
// the quotation workbook). `ForceDeletion` erases them even when none are
// known to stand, and in bill-coefficient mode.
void DeleteLinkedLines(EstimateContext &estimate, bool ForceDeletion);
// Asks for the marks of `group` for the grid row `row` in 500 ms (TimerLink).
void startLinkMarks(EstimateContext &estimate, int group, int row);
// The marks follow the grid: a new selection erases them and asks for those
// of the group of its task, if any (the grid's selection handler); a scroll
// erases the marks standing and asks for them again around the new rows in
// view (the grid's scroll handler, with the grid's top row).
void followLinkMarks(EstimateContext &estimate);
void linkMarksScrolled(EstimateContext &estimate, int topRow);
// TimerLink_Timer: draws the marks of LinkMarkGroup around the rows in view.
void TimerLink_Timer(EstimateContext &estimate);

// The marks of one group as lines in sheet coordinates (column, row): the
// members' mark rows `rows` (ascending), the window's top row `topRow` and
// the current row; `bill` for the bill's constants.
struct LinkMarkLine
{
    double column1, row1, column2, row2;
};
std::vector<LinkMarkLine> linkMarkLines(const std::vector<int> &rows, int topRow, int currentRow, bool bill);

} // namespace kz
