#pragma once
// The tree-sheet row writer: puts one task record into its row of the tree
// sheet (contents, and with `ForFilling` the fonts, fills and protection of
// its price and coefficient cells) and restyles the task's price cells on the
// bill from the bill's hidden style cells.

#include <QtGlobal>

#include <vector>

namespace kz {

namespace db {
class Database;
class Recordset;
class Value;
}

namespace sheet {
class Workbook;
}

// The field `name` (ASCII, a string literal: it is known by its address) of
// the current record of `records`, as records.value(name) reads it. The
// field's position is kept per name with the recordset's list of fields
// (Recordset::fieldListId), so that the walks reading some thirty fields of
// a 240-field record per task look none of them up by name; met in another
// table recordset, the position is checked against the field found there,
// in another query (two fields of a join may share a name) looked up again.
db::Value recordField(db::Recordset &records, const char *name);

class EstimateContext;
class RollupMemory;

// `RowRunning` is the task's tree row r. With `EnsurePositionning` the window's
// WordProc recordset is put on the task of row r and `RowInSheet2ForReindexing`
// is read from column 12 of that row; otherwise the caller has put the
// recordset on the task and gives its bill row. Corrects a record whose forced
// mode names no forced value (the one write it makes).
void X_PullBasicDataInSheet1(EstimateContext &estimate, const int &RowRunning, bool ForFilling,
                             int &RowInSheet2ForReindexing, bool EnsurePositionning);

// The records a walk's rows found with a forced mode that names no forced
// value, by row number: the row is written as corrected at once, the records
// are corrected together when the walk is over (writeForcedStateRepairs).
// A whole build meets thousands of them in an older or imported estimate, and
// each one written on its own would be read whole first.
struct ForcedStateRepairs
{
    std::vector<qint64> valuesCleared; // forced values emptied and forced mode off
    std::vector<qint64> modeOff;       // forced mode off
    // The records corrected also take the mark of totals to recalculate
    // (WPRDataIsWrong = -1) in the same write: the caller marks every record
    // so after the walk, in the same transaction, and nothing reads the mark
    // in between. A wide record is then written once instead of twice.
    bool markStale = false;
    bool empty() const { return valuesCleared.empty() && modeOff.empty(); }
};
// Writes the corrections `repairs` holds into the task table, then empties
// it; `memory`, when given, is told of each record written by the walk that
// primes it.
void writeForcedStateRepairs(db::Database &database, ForcedStateRepairs &repairs, RollupMemory *memory = nullptr);

// What a walk over the task table already read of the current task record:
// its level (ReturnIndent of its code), whether its position has sub-tasks
// in the tree, its option mode (WPRIsAnOption) and its quantity; where the
// record's forced state is corrected, when it is not at once.
struct WalkedTaskFields
{
    int level = 0;
    bool parent = false;
    int optionMode = 0;
    double quantity = 0; // WPRQuantity, as a number
    ForcedStateRepairs *repairs = nullptr;
};
// X_PullBasicDataInSheet1(estimate, row, true, billRow, false) on the current
// record of the walk that read `walked` from it.
void writeWalkedTaskRow(EstimateContext &estimate, int row, int billRow, const WalkedTaskFields &walked);

struct TaskPrices;
struct TaskRowShape;

// Rewrites, from a task's prices in memory, the cells of its tree row `row`
// that a price roll-up changes: the typed price, the coefficient, the level
// total, the flags and the selling prices; a cell that already holds its
// value is not touched, and nothing is read from the database. False (nothing
// written) when the row needs the whole writer X_PullBasicDataInSheet1
// instead: in bill-coefficient mode, on a row not yet written whole (a new
// task's), when the task became a parent or a leaf, when its pricing kind,
// option mode or link changed, or when its price cell is coloured by a
// selling price from the minute. `level` is ReturnIndent of the task's code.
bool writeRolledUpPrices(EstimateContext &estimate, int row, const TaskRowShape &before, const TaskPrices &after,
                         bool hasChildren, int level);

// Makes the bill's style cells (rows 1 and 2 of columns 21 to 26) from the
// window's colours and its NT text style.
void makeBillStyleCells(EstimateContext &estimate);

// Column 2 of tree row `treeRow` shows the description of bill row `billRow`
// through a formula; an empty description shows as an empty cell, not 0.
void writeTreeDescription(sheet::Workbook &book, int treeRow, int billRow);

// Column 1 of bill row `billRow` shows the label of tree row `treeRow`
// through a formula; an empty label (the estimate's own row) shows as an
// empty cell, not 0.
void writeBillLabel(sheet::Workbook &book, int billRow, int treeRow);

// True when a task row of the tree sheet holds a link group (a positive
// column 47): the estimate then needs the newer file version (607, else 603).
bool treeSheetHasLinkGroups(EstimateContext &estimate);

} // namespace kz
