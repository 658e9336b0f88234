#pragma once
// Lines folded into one grid row while a block is written. Two modes exclude
// each other:
// - kinds shown as columns (ThereAreRowInColsShown): a head line ("C",
//   EncodingFreeNumField 1) shows in the group columns of each kind the price
//   data of the member lines ("H", 2) that follow it; members are hidden and
//   their totals added to the head row;
// - rows shown grouped (TheRowsAreShownGrouped): a group head ("F" in
//   FreeField character 3) stands for its members ("G"), hidden and locked.
// The roles of kind lines are decided elsewhere (EncodingFreeNumField); the
// folding corrects in the database only what no longer fits the role.
// Private to the minute folder.

#include "minute_line_cells.h"

#include <array>

namespace kz {

class EstimateContext;

class KindRowFolding
{
public:
    KindRowFolding(EstimateContext &estimate, LineWriting &writing);

    // Before the cells of the current line of `line` are written on `row`:
    // true when the row's totals are already written (a head's, or a
    // member's that must not show them).
    bool beforeLine(db::Recordset &line, int row);
    // After the block's line rows `firstRow` to `lastRow`.
    void afterLines(int firstRow, int lastRow);

private:
    bool foldKindLine(db::Recordset &line, int row);
    void groupRow(int row);
    void closeKindHead();
    void consolidateGroup(int headRow, int lastRow);
    void correct(const QString &assignments, const QString &task, int lineNumber);
    int column(int field) const;

    EstimateContext &m_estimate;
    LineWriting &m_writing;
    // The open kind head: its row (0 none), its own kinds, whether members
    // moved added-field values into it.
    int m_headRow = 0;
    QString m_headTask;
    int m_headLine = 0;
    std::array<bool, 100> m_headSupplyKinds{}, m_headHoursKinds{};
    bool m_addedFieldsMoved = false;
    // The open group of grouped rows (its head's row, 0 none).
    int m_groupHeadRow = 0;
};



} // namespace kz
