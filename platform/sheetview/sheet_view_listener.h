#pragma once
// The events of the sheet view, in the grid's own terms. A program installs one
// listener per view; every event is raised synchronously, on the caller's
// stack, so a handler sees the view exactly as the event leaves it and may
// call back into the view (a handler of endEdit may call cancelEdit()).
//
// Rows and columns count from 1; 0 stands for a heading. Key codes are the
// virtual key codes of the grid (13 Enter, 27 Escape, 37 to 40 the arrows,
// 113 F2, 46 Delete...); `shift` adds 1 for Shift, 2 for Ctrl, 4 for Alt.
// Mouse positions are in twips from the view's top-left corner.
//
// The order of the events is described in docs/sheet-view.md.

#include <QString>

class QWidget;

namespace kz::sheet {

class SheetViewListener
{
public:
    virtual ~SheetViewListener() = default;

    // Edit cycle. `text` is in/out: startEdit receives the text the edit starts
    // with and may change it; endEdit receives the typed text and what is left
    // in it is stored. Setting `cancel` refuses: a refused start opens no edit,
    // a refused end keeps the cell's content and leaves the edit open (call
    // SheetView::cancelEdit() to close it).
    virtual void startEdit(QString &text, bool &cancel) {}
    virtual void endEdit(QString &text, bool &cancel) {}
    virtual void cancelEdit() {}
    // A key or a paste tried to open an edit on a locked cell of a protected
    // sheet: setting `told` says the handler told the user why (the view
    // then does not beep).
    virtual void lockedCellEdit(int row, int column, bool &told) {}

    virtual void selectionChanged() {}
    virtual void topLeftChanged() {}

    // Keys: setting `keyCode` or `keyAscii` to 0 swallows the key, the view
    // then does nothing with it.
    virtual void keyDown(int &keyCode, int shift) {}
    virtual void keyPress(int &keyAscii) {}
    virtual void keyUp(int &keyCode, int shift) {}

    // Mouse: `button` 1 left, 2 right, 4 middle.
    virtual void mouseDown(int button, int shift, int x, int y) {}
    virtual void mouseMove(int button, int shift, int x, int y) {}
    virtual void mouseUp(int button, int shift, int x, int y) {}
    // A turn of the mouse wheel over the cells: `notches` positive away from
    // the user (up), negative towards (down). Setting `handled` keeps the
    // view from scrolling itself.
    virtual void wheel(int notches, bool &handled) {}
    virtual void click(int row, int column) {}
    // A double click on a cell: the view then edits the active cell as F2
    // does, unless the handler clears `edit` (it opened something else, or
    // refused).
    virtual void doubleClick(int row, int column, bool &edit) {}

    virtual void gotFocus() {}
    virtual void lostFocus() {}

    // The workbook changed through the view (an entry, a paste, a clear), and
    // the recalculation that followed it ended.
    virtual void modified() {}
    virtual void recalcEnded() {}

    // A drawn object was clicked; a check box or list box changed its state.
    virtual void objectClicked(int id) {}
    virtual void objectValueChanged(int id) {}

    // A control of the program dragged over the view (`state` 0 entering, 1
    // leaving, 2 moving over) and dropped on it; see control_drag.h.
    virtual void dragOver(QWidget *source, int x, int y, int state) {}
    virtual void dragDrop(QWidget *source, int x, int y) {}
};

} // namespace kz::sheet
