/*
 * Judges whether a row of the minute grid or the quotation takes a dragged selection, and reaches
 * the browsers through two installed functions, one finding the source behind a dragged control
 * and one restoring a drag picture. The row tests only read the workbook; minuteRowTakesDrop also
 * reports when an empty line has to be added first. A restorer that is not installed counts as a
 * failed attempt, so the marker is kept for a later tick.
 */
#include "grid_drops.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/sheet/workbook.h"

#include <cassert>

namespace kz {

namespace {

constexpr int kMinuteSheetNumber = 1;
constexpr int kFirstDropRow = 4;
constexpr int kTotalsRowMessage = 6130;

// Built at first use, so an installation during static start-up finds it ready.
BrowserSourceFinder &finder()
{
    static BrowserSourceFinder installed;
    return installed;
}

// The configuration-block mark of a line: its further lines take no drop.
bool markTakesDrop(const sheet::Workbook &book, int freeFieldColumn, int row, bool groupChangeLocked)
{
    if (freeFieldColumn < 1)
        return true;
    // Padding to ten characters makes index 3 exist for short or empty text: "AB" gives a space
    // there, which takes the drop.
    const QChar mark = book.text(kMinuteSheetNumber, row, freeFieldColumn).leftJustified(10, QLatin1Char(' ')).at(3);
    return mark != QLatin1Char('S') && mark != QLatin1Char('R') && !(mark == QLatin1Char('U') && groupChangeLocked);
}

} // namespace

namespace {

DragPictureRestorer &restorer()
{
    static DragPictureRestorer installed;
    return installed;
}

} // namespace

void installDragPictureRestorer(DragPictureRestorer installed)
{
    restorer() = std::move(installed);
}

bool restoreDragPicture(int marker)
{
    return restorer() && marker >= 1000 && restorer()(marker);
}

void tickDragMarker(GridDropState &drop)
{
    if (drop.DragSourceMarker != 0 && restoreDragPicture(drop.DragSourceMarker))
        drop.DragSourceMarker = 0;
}

GridDropState &gridDropState(EstimateContext &estimate)
{
    return estimate.subsystemState<GridDropState>();
}

void installBrowserSourceFinder(BrowserSourceFinder installed)
{
    finder() = std::move(installed);
}

BrowserDragSource *browserSourceOf(QWidget *dragged)
{
    assert(finder() && "the program's start-up installs the finder of the browsers' dragged controls");
    return finder() && dragged ? finder()(dragged) : nullptr;
}

// With a task line on row 5 that takes drops and no code on row 6, row 6 is accepted and
// dropAfterLastLine becomes 6; an empty row 7 below it is refused. A refusal leaves
// dropAfterLastLine at 0.
bool minuteRowTakesDrop(const sheet::Workbook &book, int freeFieldColumn, int row, bool groupChangeLocked,
                        int &dropAfterLastLine)
{
    dropAfterLastLine = 0;
    if (row < 1)
        return false;
    const QString code = book.text(kMinuteSheetNumber, row, 2);
    if (code.size() == kTaskCodeLength)
        return markTakesDrop(book, freeFieldColumn, row, groupChangeLocked);
    if (!code.isEmpty() || row <= 1)
        return false;
    if (book.text(kMinuteSheetNumber, row - 1, 2).size() != kTaskCodeLength
        || !markTakesDrop(book, freeFieldColumn, row - 1, groupChangeLocked))
        return false;
    dropAfterLastLine = row;
    return true;
}

bool quotationRowTakesDrop(EstimateContext &estimate, int row, bool pastLastRow)
{
    const sheet::Workbook &book = estimate.quotation();
    const int sheetShown = book.currentSheet();
    if (row < kFirstDropRow || pastLastRow || (sheetShown != kTreeSheet && sheetShown != kBillSheet))
        return false;
    if (book.text(sheetShown, row, TreeColumn::Code).trimmed().size() != kTaskCodeLength)
        return false;
    const QString totals = msg(kTotalsRowMessage).trimmed().toUpper();
    // An empty message is skipped, as its length 0 would compare two empty strings and refuse
    // every row.
    if (!totals.isEmpty() && book.text(sheetShown, row, 2).left(totals.size()).trimmed().toUpper() == totals)
        return false;
    // A bill row keeps the number of its tree sheet row in a cell, and the sub-task check needs
    // the position derived from that tree row.
    const int treeRow = sheetShown == kTreeSheet ? row : int(book.number(kBillSheet, row, BillColumn::TreeRow));
    return !positionHasSubTasks(estimate, positionOfTreeSheetRow(treeRow));
}

} // namespace kz
