#pragma once
// The state of a SheetView, shared by its two halves: sheet_view.cpp (layout,
// painting, selection, scrolling) and sheet_view_input.cpp (keys, mouse and
// the edit cycle). Not part of the library's interface.

#include "region_painter.h"
#include "sheet_geometry.h"
#include "sheet_view.h"
#include "sheet_view_listener.h"
#include "text_layout_cache.h"

#include <QPointer>
#include <map>

class QLineEdit;
class QTabBar;

namespace kz::sheet {

struct SheetView::Impl
{
    SheetView *q;
    Workbook *workbook = nullptr;
    SheetViewListener *listener = nullptr;
    SheetViewListener silent;                 // stands in while no listener is set
    SheetDisplay display;
    SheetInteraction interaction;
    int scale = 100;
    bool repaint = true;
    std::map<int, QString> columnHeadings, rowHeadings;
    // The texts of the cells and headings as laid out by earlier paints.
    mutable TextLayoutCache textLayouts;

    // Cursor: the active cell lies in selections.front(); the anchor is the
    // corner a Shift move or a drag extends from.
    int activeRow = 1, activeColumn = 1;
    std::vector<Area> selections{Area{}};
    int anchorRow = 1, anchorColumn = 1;
    int topRow = 1, leftColumn = 1;           // first rows and columns past the frozen ones

    // In-cell edit.
    bool editing = false;
    QString editText;
    int editCursor = 0;
    bool arrowsMoveCursor = false;            // an F2 edit: the arrows stay in the text
    bool endingEdit = false;

    // Mouse: a selection being dragged, or a heading border being moved.
    bool dragging = false;
    int resizingColumn = 0, resizingRow = 0;
    double resizeStart = 0;        // the band's start, in viewport pixels
    // A picture being moved (or resized by its bottom-right corner): where
    // it was when the button went down and where the pointer was.
    int movingObject = 0;
    bool movingCorner = false;
    DrawnObject moveOrigin;
    QPointF movePressedAt;

    // Edit bar and sheet tabs, made when first shown.
    QLineEdit *editBar = nullptr;
    QTabBar *tabs = nullptr;
    bool syncingChrome = false;

    QPointer<QWidget> draggedOver;
    bool dropRefused = false; // the listener refused the place of the last drag move
    int selectedObject = 0;                   // id of the drawn object selected, 0 none            // the control dragged over the view

    explicit Impl(SheetView *view) : q(view) {}

    SheetViewListener &events() { return listener ? *listener : silent; }
    int sheetNumber() const { return workbook ? workbook->currentSheet() : 1; }
    double pixelsPerTwip() const { return scale / 100.0 / kTwipsPerPixel; }
    double headingWidth() const { return display.rowHeadings ? display.headingWidth * pixelsPerTwip() : 0; }
    double headingHeight() const
    {
        return display.columnHeadings ? display.headingHeight * pixelsPerTwip() : 0;
    }

    // The sheet's last row and column (its limits, at most the engine's).
    int rowLimit() const;
    int columnLimit() const;
    // Layout of what is in sight, in viewport pixels.
    std::vector<Band> visibleRows(double height) const;
    std::vector<Band> visibleColumns(double width) const;
    double scrolledRowsTop() const;           // below the headings and frozen rows
    double scrolledColumnsLeft() const;
    double xOfColumn(double column) const;    // fractional column, scrolled pane
    double yOfRow(double row) const;
    // The drawn objects that reach into the view, with their rectangles, in
    // drawing order. Objects far outside are skipped before being measured,
    // so a sheet of many link lines paints as fast as one of a few.
    std::vector<std::pair<DrawnObject, QRectF>> objectsInSight(const QSize &size) const;

    // Cursor.
    void changeSelection(std::vector<Area> areas, int row, int column);
    void setTopLeft(int row, int column);
    void syncScrollBars();
    void showCell(int row, int column);
    int stepRow(int row, int delta) const;    // skips hidden rows
    int stepColumn(int column, int delta) const;

    // Edit cycle.
    QString entryOf(int row, int column) const;
    bool cellIsProtected(int row, int column) const;
    bool beginEdit(const QString &initial, bool keepArrows);
    bool commitEdit();
    void dropEdit();
    void notifyModified();

    // Edit bar and tabs (sheet_view_chrome.cpp).
    void refresh();                           // repaint and bring the edit bar up to date
    void syncEditBar();
    void refreshTabs();
    void applyDisplayChrome();
    void editBarEdited(const QString &text);
    void editBarReturn();

    // Painting.
    void paint(QPainter &painter, const QSize &size);
    // The automatic rows about to be shown take the height of their contents
    // (fitting one may bring others into view).
    void fitShownRows(double height);
    void paintHeadings(QPainter &painter, const std::vector<Band> &rows, const std::vector<Band> &columns) const;
    void paintSelection(QPainter &painter, const std::vector<Band> &rows, const std::vector<Band> &columns) const;
    void paintEditor(QPainter &painter, const std::vector<Band> &rows, const std::vector<Band> &columns) const;
    void paintObjects(QPainter &painter, const QSize &size) const;
    QRectF cellRect(int row, int column, const std::vector<Band> &rows, const std::vector<Band> &columns) const;
};

} // namespace kz::sheet
