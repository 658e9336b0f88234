/*
 * Changes the layout of environment sheets at the user's request: cells, page breaks, charts and
 * form controls. Each public routine checks the sheet and the selection first and returns before
 * touching the workbook when they do not fit. Insertion and deletion then lift the sheet's
 * protection around the edit and turn a sheet error into a message number. No state is kept
 * between calls: all goes back in a StructureOutcome, whose default value means that nothing
 * changed and nothing is to be said.
 */
#include "environment_structure.h"

#include "environment_layout.h"

#include "common/message_table.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/drawn_objects.h"
#include "platform/sheet/formula.h"
#include "platform/sheet/workbook.h"

#include <algorithm>

namespace kz {

namespace {

using sheet::Area;
using sheet::ShiftKind;

// The totals sheet's fixed block: a selection that starts in A1:H11.
bool startsInFixedBlock(int sheetNumber, const Area &selection)
{
    // Only the first cell counts: a selection from H11 downwards is in the block, one from A12 or
    // I1 is not. Whole columns A to H start in row 1 and are therefore in it.
    return sheetNumber == EnvSheet::Totals && selection.firstRow < 12 && selection.firstColumn < 9;
}

bool wholeColumns(const sheet::Workbook &book, int s, const Area &selection)
{
    // Inequalities, so a selection that reaches past the sheet's limits counts as whole too.
    return selection.firstRow <= 1 && selection.lastRow >= book.maxRow(s);
}

bool wholeRows(const sheet::Workbook &book, int s, const Area &selection)
{
    return selection.firstColumn <= 1 && selection.lastColumn >= book.maxColumn(s);
}

// Runs `edit` with the sheet's protection off, then on again.
template <typename Edit>
sheet::SheetError unprotected(sheet::Workbook &book, int s, Edit edit)
{
    // The sheet ends protected whatever its state before, and also when the edit fails, because
    // the edit reports its failure by its return value.
    book.setSheetProtected(s, false);
    const sheet::SheetError error = edit();
    book.setSheetProtected(s, true);
    return error;
}

StructureOutcome refused(int message, int title = 0)
{
    StructureOutcome outcome;
    outcome.message = message;
    outcome.title = title;
    return outcome;
}

// An edit that would push filled cells off the sheet has its own message; other sheet errors share
// 9988.
StructureOutcome failed(sheet::SheetError error)
{
    StructureOutcome outcome;
    outcome.message = error == sheet::SheetError::WouldLoseData ? 9986 : 9988;
    return outcome;
}

} // namespace

// Insertion and deletion ask this; page breaks and objects only require that the sheet exists.
bool isUserLayoutSheet(int sheetNumber)
{
    return sheetNumber == EnvSheet::BuildUp || sheetNumber == EnvSheet::Totals
           || (sheetNumber >= EnvSheet::FirstList && sheetNumber <= EnvSheet::LastList);
}

StructureOutcome InsertEnvironmentCells(sheet::Workbook &book, int s, const Area &selection)
{
    // A list sheet's number can be allowed and still lie past the end of a shorter workbook, hence
    // the second test.
    if (!isUserLayoutSheet(s) || s > book.sheetCount())
        return refused(3136);
    if (startsInFixedBlock(s, selection))
        return refused(3137);
    ShiftKind shift;
    const bool columns = wholeColumns(book, s, selection), rows = wholeRows(book, s, selection);
    // Both at once is the entire sheet, which leaves no direction to shift in.
    if (columns && rows)
        return refused(9987);
    // B2:B5 (1 column, 4 rows) shifts down, B2:E2 shifts right; a square such as B2:C3, or a
    // single cell, gives no direction and is refused.
    if (columns)
        shift = ShiftKind::Columns;
    else if (rows)
        shift = ShiftKind::Rows;
    else if (selection.columnCount() < selection.rowCount())
        shift = ShiftKind::CellsDown;
    else if (selection.columnCount() > selection.rowCount())
        shift = ShiftKind::CellsRight;
    else
        return refused(6150);
    const sheet::SheetError error = unprotected(book, s, [&] {
        const sheet::SheetError inserted = book.insertCells(s, selection, shift);
        // Done while the protection is still off: it returns right after, and a locked cell would
        // then refuse the user's entries.
        if (inserted == sheet::SheetError::None)
            book.changeFormat(s, selection, [](sheet::CellFormat &f) {
                f.locked = false;
                f.hidden = false;
            });
        return inserted;
    });
    if (error != sheet::SheetError::None)
        return failed(error);
    StructureOutcome outcome;
    outcome.changed = true;
    return outcome;
}

StructureOutcome DeleteEnvironmentCells(sheet::Workbook &book, int s, const Area &selection)
{
    if (!isUserLayoutSheet(s) || s > book.sheetCount())
        return refused(3155);
    if (startsInFixedBlock(s, selection))
        return refused(3156);
    ShiftKind shift;
    // The whole sheet meets this first test and is deleted as columns, where insertion refuses it.
    if (wholeColumns(book, s, selection))
        shift = ShiftKind::Columns;
    else if (wholeRows(book, s, selection))
        shift = ShiftKind::Rows;
    else if (selection.columnCount() < selection.rowCount())
        shift = ShiftKind::CellsDown;
    else if (selection.columnCount() > selection.rowCount())
        shift = ShiftKind::CellsRight;
    else
        return refused(6150);
    const sheet::SheetError error = unprotected(book, s, [&] { return book.deleteCells(s, selection, shift); });
    if (error != sheet::SheetError::None)
        return failed(error);
    StructureOutcome outcome;
    outcome.changed = true;
    return outcome;
}

StructureOutcome SetEnvironmentPageBreak(sheet::Workbook &book, int s, const Area &selection, bool add)
{
    if (s < 1 || s > book.sheetCount())
        return {};
    // A copy: `breaks` points into it, and the workbook changes only when it is handed back by
    // setPageSetup, so the early returns leave the sheet as it was.
    sheet::PageSetup setup = book.pageSetup(s);
    std::vector<int> *breaks = nullptr;
    int at = 0;
    if (selection.columnCount() == 1 && wholeColumns(book, s, selection)) {
        breaks = &setup.columnBreaks;
        at = selection.firstColumn;
    } else if (selection.rowCount() == 1 && wholeRows(book, s, selection)) {
        breaks = &setup.rowBreaks;
        at = selection.firstRow;
    } else {
        return refused(9989, 4628);
    }
    const auto found = std::find(breaks->begin(), breaks->end(), at);
    // Adding a break that exists or removing one that does not is no change, and no message
    // either.
    if (add == (found != breaks->end()))
        return {};
    if (add) {
        breaks->push_back(at);
        // Keeps the list ascending: 12 added to {5, 20} gives {5, 12, 20}.
        std::sort(breaks->begin(), breaks->end());
    } else {
        breaks->erase(found);
    }
    book.setPageSetup(s, setup);
    StructureOutcome outcome;
    outcome.changed = true;
    return outcome;
}

StructureOutcome InsertEnvironmentObject(sheet::Workbook &book, int s, const Area &selection, int kind,
                                         int &objectId)
{
    // The caller gets id 0 on each path that adds no object.
    objectId = 0;
    if (s < 1 || s > book.sheetCount())
        return {};
    // A chart needs two rows and two columns at least: B2:B9 is refused, B2:C9 accepted.
    if (kind == 0 && (selection.rowCount() == 1 || selection.columnCount() == 1))
        return refused(5936, 5254);
    // The sheet stays unprotected: the object is the user's to move and size.
    book.setSheetProtected(s, false);
    sheet::DrawnObject object;
    object.column1 = selection.firstColumn;
    object.row1 = selection.firstRow;
    StructureOutcome outcome;
    switch (kind) {
    case 0:
        object.kind = sheet::DrawnObjectKind::Chart;
        // The frame's size does not depend on the selection: a chart anchored at B2 reaches to
        // H17.
        object.column2 = selection.firstColumn + 6;
        object.row2 = selection.firstRow + 15;
        object.sourceRange = sheet::quotedSheetName(book.sheetName(s)) + QLatin1Char('!')
                             + sheet::cellAddressText({selection.firstRow, selection.firstColumn, true, true})
                             + QLatin1Char(':')
                             + sheet::cellAddressText({selection.lastRow, selection.lastColumn, true, true});
        outcome = {5405, 2303, msg(5405) + QStringLiteral("\r\r") + msg(5396), true, true};
        break;
    case 1:
        object.kind = sheet::DrawnObjectKind::CheckBox;
        object.column2 = selection.firstColumn + 2;
        object.row2 = selection.firstRow + 1;
        outcome = {1558, 2297, msg(1558) + QStringLiteral("\r\r") + msg(5411), true, true};
        break;
    // A kind other than 0 and 1 gives a list box.
    default:
        object.kind = sheet::DrawnObjectKind::ListBox;
        object.column2 = selection.firstColumn + 2;
        object.row2 = selection.firstRow + 5;
        outcome = {1559, 2297, msg(1559) + QStringLiteral("\r\r") + msg(5412), true, true};
        break;
    }
    objectId = book.addObject(s, object);
    // The text says it all: no message number is shown beside it.
    outcome.message = 0;
    return outcome;
}

} // namespace kz
