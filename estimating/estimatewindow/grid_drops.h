#pragma once
// Drops onto the estimate window's grids from the browsers of the price
// databases: while a selection of articles or groups is dragged over the
// minute grid or the quotation sheet, the row under the pointer is accepted
// or refused (a line of a configuration block past its first line, a total
// row, a task with sub-tasks, a row past the last one refuse), a thin line
// shows where the lines will go and the browser shows its accept or refuse
// pointer; the drop asks the browser to transfer its selection there.
//
// The browsers are windows of their own: each installs the finder that
// tells the window which of its controls is being dragged.

#include <QWidget>
#include <functional>

namespace kz {

class EstimateContext;
namespace sheet {
class Workbook;
}

// What a browser window gives the grids one of its controls is dragged onto.
class BrowserDragSource
{
public:
    virtual ~BrowserDragSource() = default;
    // Which control: the group tree, the group grid, the article grid.
    enum class Control { GroupTree, GroupGrid, ArticleGrid };
    virtual Control control() const = 0;
    // The browser's slot in its registry (its MyID).
    virtual int slot() const = 0;
    // The browser's inactivity timer starts again (ReinitTimer10).
    virtual void reinitTimer() = 0;
    // The accept (true) or refuse picture on the dragged control.
    virtual void showDropAllowed(bool allowed) = 0;
    // The selection transferred to the estimate window (InsertFromMinute).
    virtual void insertFromMinute() = 0;
    // The article of the marked nomenclature line replaced (ReplaceArticleInNoms).
    virtual void replaceArticleInNoms() = 0;
};

// What the drags over the window's grids keep from one notification to the next.
struct GridDropState
{
    int DropTargetRow = 0;      // the row marked by the last drag-over, 0 none
    int DropAfterLastLine = 0;  // the marked row is the empty row below a task's last line
    int DragSourceMarker = 0;   // the browser's slot + 1000 (articles) or + 10000 (groups)
    qint16 InsertingFromBOQ = 0; // -1 while a drop on a task row inserts into its minute unopened
};
GridDropState &gridDropState(EstimateContext &estimate);

// Finds the browser control behind a dragged widget; nullptr for anything else.
using BrowserSourceFinder = std::function<BrowserDragSource *(QWidget *dragged)>;
void installBrowserSourceFinder(BrowserSourceFinder finder);
BrowserDragSource *browserSourceOf(QWidget *dragged);

// Gives the browser that a drag marker names (its slot + 1000 for an article
// browser, + 10000 for a group browser) its drag picture back; false when
// that slot holds no browser, so the marker is tried again later.
using DragPictureRestorer = std::function<bool(int marker)>;
void installDragPictureRestorer(DragPictureRestorer restorer);
bool restoreDragPicture(int marker);

// The window's second tick (Timer10): the drop line of a drag that has left
// the grids goes, and the browser the marker names gets its drag picture
// back, which clears the marker. A marker whose browser slot is free stays
// for the next tick.
void tickDragMarker(GridDropState &drop);

// The minute row test: row `row` of the minute grid takes a drop when it is a
// line (a task code in column 2) that is not a further line of a
// configuration block ("S" or "R" in the fourth character of FreeField, or
// "U" while group changes are locked), or the empty row just below a task's
// last line (`dropAfterLastLine` then takes the row: an empty line is added
// there first).
bool minuteRowTakesDrop(const sheet::Workbook &book, int freeFieldColumn, int row, bool groupChangeLocked,
                        int &dropAfterLastLine);

// The quotation row test: row `row` of the sheet shown (tree sheet or bill)
// takes a drop when it is a task without sub-tasks that is not the totals
// row (column 2 beginning with message 6130); `pastLastRow` refuses.
bool quotationRowTakesDrop(EstimateContext &estimate, int row, bool pastLastRow);

} // namespace kz
