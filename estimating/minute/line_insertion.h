#pragma once
// Line insertion and renumbering in the open task's minute. The lines of a
// task are keyed (TaskIndex, LineNumber) by the unique index
// IndexOnTaskAndLine: line 0 is the task's own line, the ordinary lines are
// numbered 1 to 9999 without gaps after every operation here.
//
// A renumbering never gives a line a number that another line of the task
// still holds: the lines move in a few runs that each land on free numbers,
// or, when that would take many runs, up by 20000 first and then down to
// their new numbers. Numbers of 20000 and above exist only inside one call.
//
// Every routine works on the window's estimate database inside the window's
// open minute transaction: the caller sets the undo point before
// (CommitAndBeginTrans) and marks the estimate modified.

#include <QString>

namespace kz {

class EstimateContext;

inline constexpr int kLastOrdinaryLine = 9999;

/* The open task's lines */
// SeekLastLine: the last ordinary line of the open task (at most 9999), 0
// when the task has none.
int SeekLastLine(EstimateContext &estimate);

/* Gaps */
// InsertLinesJustRecall: opens a gap of `NbLines` free numbers at line `line`
// (1 or more) of the open task: the lines from `line` on move up by the gap's
// size. The gap is smaller when the last line would pass 9999. Returns its
// size; the caller fills the numbers `line` to `line` + size - 1.
int InsertLinesJustRecall(EstimateContext &estimate, int line, int NbLines);
// InsertLinesFromHere: the same gap, filled with blank lines. Returns the
// number of lines made (possibly fewer than asked).
int InsertLinesFromHere(EstimateContext &estimate, int line, int NbLines);
// One blank line numbered `line` in task `task`, whose number must be free
// (the last line + 1 when a line is added after the last).
void AddBlankLine(EstimateContext &estimate, const QString &task, int line);

/* Removal */
// What a removal took away: the number of lines and their totals of
// supplies, hours and labour.
struct RemovedLines
{
    int count = 0;
    double supplies = 0, hours = 0, labour = 0;
};
// Removes `count` lines of the open task from line `line` on (cut at the
// last line), closes the gap and reduces the open minute's running totals by
// what the lines held. A task left without line 1 gets a blank line 1.
RemovedLines RemoveLines(EstimateContext &estimate, int line, int count);

} // namespace kz
