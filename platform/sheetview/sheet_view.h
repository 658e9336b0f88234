#pragma once
// The window of a workbook: a custom-painted grid over the engine that paints
// only the rows and columns in sight (a sheet of 65,536 rows scrolls as fast
// as one of ten), edits cells in place and raises the grid's events through a
// SheetViewListener. It knows nothing of what the program keeps in its
// sheets.
//
// The view does not own the workbook. Code that changes the selection, the
// active cell or the first row shown raises the same events as the user does.

#include "platform/sheet/workbook.h"

#include <QAbstractScrollArea>
#include <memory>
#include <vector>

namespace kz::sheet {

class SheetViewListener;

// What the view shows.
struct SheetDisplay
{
    bool gridLines = true;
    bool rowHeadings = true;
    bool columnHeadings = true;
    bool selections = true;        // the selection and active cell are drawn
    bool zeroValues = true;
    bool sheetTabs = false;
    bool editBar = false;          // the active cell's entry above the grid
    bool horizontalScrollBar = true;
    bool verticalScrollBar = true;
    int headingHeight = 255;       // twips
    int headingWidth = 600;        // twips
    int frozenRows = 0;            // rows 1..n stay at the top
    int frozenColumns = 0;
};

// What the user may do.
struct SheetInteraction
{
    bool inCellEditing = true;
    bool selection = true;
    bool resize = true;            // drag heading borders
    bool deleting = true;          // Delete clears the selection
    bool arrowKeys = true;
    bool enterMovesDown = true;
    // Rows below this one are chosen whole: a click on one of their cells
    // acts as a click on its row heading (0: off).
    int wholeRowsBelow = 0;
    // Ctrl and a click add an area to the selection instead of replacing it.
    bool addAreas = false;
    // A right click on a check box or a list of an unprotected sheet opens
    // its properties (caption, entries, linked cell).
    bool objectProperties = false;
};

// The rectangle of a range in twips from the view's top-left corner, and
// whether the whole range is in sight. These are screen twips (15 to a
// pixel), as mouse positions are: at a zoom of 200 % a row of 255 twips is
// 510 high on screen. Heading sizes are given at 100 % and grow with the zoom.
struct RangeRect
{
    int left = 0, top = 0, width = 0, height = 0;
    bool shown = false;
};

class SheetView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit SheetView(QWidget *parent = nullptr);
    ~SheetView() override;

    // Workbook and events
    void setWorkbook(Workbook *workbook);
    Workbook *workbook() const;
    void setListener(SheetViewListener *listener);
    int sheet() const;                     // the workbook's current sheet
    void setSheet(int sheet);

    // Cursor and selection
    int activeRow() const;
    int activeColumn() const;
    void setActiveCell(int row, int column);
    // The ranges selected, the first holding the active cell.
    std::vector<Area> selections() const;
    Area selection() const;
    void setSelection(const Area &area);   // active cell: its top-left
    void setSelection(const Area &area, int activeRow, int activeColumn);
    // "B2:C5,E1" and back; false for a text that names no range.
    QString selectionText() const;
    bool setSelectionText(const QString &text);
    int topRow() const;
    int leftColumn() const;
    void setTopLeft(int row, int column);
    void showActiveCell();

    // Display
    SheetDisplay display() const;
    void setDisplay(const SheetDisplay &display);
    SheetInteraction interaction() const;
    void setInteraction(const SheetInteraction &interaction);
    int viewScale() const;                 // percent, 10 to 400
    void setViewScale(int percent);
    bool repaintEnabled() const;
    void setRepaintEnabled(bool on);       // off: changes are not drawn until on again
    void setColumnHeadingText(int column, const QString &text);   // empty: the letters
    void setRowHeadingText(int row, const QString &text);         // empty: the number
    // What a heading shows: the view's text, else the workbook's heading of
    // the sheet shown, else the letters or the number.
    QString columnHeadingText(int column) const;
    QString rowHeadingText(int row) const;
    // Reads the workbook again (sheet names, sizes) and repaints.
    void refresh();
    // A program's own pointer over the cells; reset gives back the arrow.
    void setMousePointer(const QCursor &cursor);
    void resetMousePointer();

    // In-cell editing
    bool isEditing() const;
    QString editText() const;
    // Starts an edit as F2 does: the cell's entry is kept and the arrow keys
    // move inside the text. False when refused.
    bool startEdit();
    // Ends the edit: keeping the entry raises endEdit and stores it; false
    // when the handler refused it. Dropping it is cancelEdit().
    bool endEdit();
    void cancelEdit();

    // Drawn objects: the one selected (0 none) shows handles; Delete removes it.
    int selectedObject() const;
    void selectObject(int id);

    // Calculation: recalculates the workbook, repaints and raises recalcEnded.
    void recalc();

    // Geometry
    RangeRect rangeToTwips(const Area &area) const;
    // The cell under a point in twips; 0 for a heading, -1 outside the cells.
    CellPosition cellAt(int xTwips, int yTwips) const;
    // The row shown at `yTwips` from the top of the view (0 in the headings).
    int rowAtHeight(int yTwips) const;

    // Clipboard: the engine's clipboard plus tab-separated text on the desktop's.
    void copy();
    void cut();
    void paste(PasteKind kind = PasteKind::All);
    void clearSelection(ClearKind kind);

    // Starts dragging the view itself onto another control (returns when
    // dropped or abandoned).
    void beginDrag();
    // What an edit of the cell starts from (F2, a double click): its formula
    // with "=", its number in the local form, or its text.
    QString entryText(int row, int column) const;
    // Called by the listener while it answers a drag over the view: the
    // place under the pointer takes no drop (the drag shows its refusal and
    // a release there drops nothing).
    void refuseDrop();

    // Acts on a key as if the user pressed it in the view (the grid's key
    // code and shift state, as the listener's keyDown receives them): the
    // listener's key events are raised first and may swallow it.
    void pressKey(int keyCode, int shift = 0);

    // Draws the view as it stands into any device (an image for a test, a
    // picture for the clipboard).
    void render(QPainter &painter);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Tab and Shift+Tab move the grid's cursor, never the focus to another control.
    bool focusNextPrevChild(bool next) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

public:
    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace kz::sheet
