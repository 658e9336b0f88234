// The view's layout, painting, selection and scrolling. Keys, mouse and the
// edit cycle are in sheet_view_input.cpp.
//
// Invariants: 1 <= activeRow <= kMaxRows and the active cell lies inside
// selections.front(); topRow > display.frozenRows and leftColumn >
// display.frozenColumns; the scroll bars' values are topRow and leftColumn.

#include "sheet_view_impl.h"

#include "object_painter.h"
#include "platform/sheet/cell_address.h"
#include "area_text.h"
#include "fitted_sizes.h"
#include "sheet_clipboard.h"

#include <QGuiApplication>
#include <QClipboard>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

namespace kz::sheet {

namespace {

const QColor kHeadingFill(0xe8, 0xe8, 0xe8);
const QColor kHeadingLine(0x9a, 0x9a, 0x9a);
// The alpha of 0x40 is 64 of 255, about a quarter opaque, so texts and fills painted before the
// tint still show through. Where two selected areas overlap, paintSelection lays it on twice.
const QColor kSelectionTint(0x33, 0x66, 0xcc, 0x40);
const QColor kActiveFrame(Qt::black);

// What the last copy of any view put on the desktop clipboard. The engine's
// clipboard is shared by every workbook of the program, so a paste finding
// this text there takes the engine's copy, formulas and formats included;
// any other text came from elsewhere and is pasted as typed entries.
QString &lastCopiedText()
{
    // One string for the whole process, handed out by reference: copy() and cut() assign through
    // the call, and paste() compares the desktop's text with it.
    static QString text;
    return text;
}

// The part of a range inside the used rows and columns: a whole column
// copied gives the desktop its used cells, not 65,536 lines.
Area usedPart(const Workbook &workbook, int sheet, Area area)
{
    // The min cuts the area at the last used row and the max keeps at least its first row: rows 10
    // to 20 on a sheet used down to row 4 become row 10 alone, not a reversed range of 10 to 4.
    area.lastRow = std::max(area.firstRow, std::min(area.lastRow, workbook.lastRow(sheet)));
    area.lastColumn = std::max(area.firstColumn, std::min(area.lastColumn, workbook.lastColumn(sheet)));
    return area;
}

// Puts two opposite corners, given in either order, into first and last: corners (5, 4) and (2, 3)
// give rows 2 to 5 and columns 3 to 4.
Area normalised(int row1, int column1, int row2, int column2)
{
    return {std::min(row1, row2), std::min(column1, column2), std::max(row1, row2), std::max(column1, column2)};
}

} // namespace

// Layout
// ------

// The sheet's row and column limits: nothing beyond them is shown or reached.
int SheetView::Impl::rowLimit() const
{
    // A workbook's limit outside 1 to kMaxRows counts as no limit, so a maxRow of 0 gives
    // kMaxRows. Callers can rely on a result of at least 1.
    const int limit = workbook ? workbook->maxRow(sheetNumber()) : kMaxRows;
    return limit >= 1 && limit <= kMaxRows ? limit : kMaxRows;
}

int SheetView::Impl::columnLimit() const
{
    const int limit = workbook ? workbook->maxColumn(sheetNumber()) : kMaxColumns;
    return limit >= 1 && limit <= kMaxColumns ? limit : kMaxColumns;
}

// Joins two runs of bands: the frozen rows from row 1 under the heading, then the rows from topRow
// on. With 2 frozen rows and topRow 10 the indexes run 1, 2, 10, 11 and so on, so a band's place
// in the list is not its row number; search by index instead.
std::vector<Band> SheetView::Impl::visibleRows(double height) const
{
    if (!workbook)
        return {};
    const double ppt = pixelsPerTwip();
    std::vector<Band> rows =
        rowBands(*workbook, sheetNumber(), 1, display.frozenRows, headingHeight(), height, ppt);
    // The scrolled rows begin where the last frozen band ends, or right under the heading when
    // there is no frozen band.
    const double top = rows.empty() ? headingHeight() : rows.back().end();
    const std::vector<Band> scrolled = rowBands(*workbook, sheetNumber(), topRow, rowLimit(), top, height, ppt);
    rows.insert(rows.end(), scrolled.begin(), scrolled.end());
    return rows;
}

std::vector<Band> SheetView::Impl::visibleColumns(double width) const
{
    if (!workbook)
        return {};
    const double ppt = pixelsPerTwip();
    std::vector<Band> columns =
        columnBands(*workbook, sheetNumber(), 1, display.frozenColumns, headingWidth(), width, ppt);
    const double left = columns.empty() ? headingWidth() : columns.back().end();
    const std::vector<Band> scrolled =
        columnBands(*workbook, sheetNumber(), leftColumn, columnLimit(), left, width, ppt);
    columns.insert(columns.end(), scrolled.begin(), scrolled.end());
    return columns;
}

// Adds up the heights of all frozen rows, whatever the view's height. It reads the workbook
// without testing for null, so callers make sure there is one first.
double SheetView::Impl::scrolledRowsTop() const
{
    double top = headingHeight();
    for (int row = 1; row <= display.frozenRows; ++row)
        top += rowHeightTwips(*workbook, sheetNumber(), row) * pixelsPerTwip();
    return top;
}

double SheetView::Impl::scrolledColumnsLeft() const
{
    double left = headingWidth();
    for (int column = 1; column <= display.frozenColumns; ++column)
        left += columnWidthTwips(*workbook, sheetNumber(), column) * pixelsPerTwip();
    return left;
}

// Turns a fractional column into a pixel position in the view: the whole part names the column and
// the rest is a share of its width, so 2.5 is the middle of column 2. Frozen columns are measured
// from the heading, the others from the left edge of the scrolled part, whether or not they are in
// sight.
double SheetView::Impl::xOfColumn(double column) const
{
    const int whole = int(column);
    const int s = sheetNumber();
    const double fraction = (column - whole) * columnWidthTwips(*workbook, s, whole);
    double twips = 0;
    if (whole <= display.frozenColumns) {
        for (int c = 1; c < whole; ++c)
            twips += columnWidthTwips(*workbook, s, c);
        return headingWidth() + (twips + fraction) * pixelsPerTwip();
    }
    // At most one of these two loops runs. With leftColumn 5, column 7 adds the widths of columns
    // 5 and 6, while column 3 takes away those of 3 and 4 and so lands left of the scrolled part,
    // behind the frozen columns.
    for (int c = leftColumn; c < whole; ++c)
        twips += columnWidthTwips(*workbook, s, c);
    for (int c = whole; c < leftColumn; ++c)
        twips -= columnWidthTwips(*workbook, s, c);
    return scrolledColumnsLeft() + (twips + fraction) * pixelsPerTwip();
}

// The row counterpart of xOfColumn. It walks each row between topRow and the one asked for, so the
// work grows with that distance; objectsInSight compares row numbers first and spares the walk for
// objects wholly out of range.
double SheetView::Impl::yOfRow(double row) const
{
    const int whole = int(row);
    const int s = sheetNumber();
    const double fraction = (row - whole) * rowHeightTwips(*workbook, s, whole);
    double twips = 0;
    if (whole <= display.frozenRows) {
        for (int r = 1; r < whole; ++r)
            twips += rowHeightTwips(*workbook, s, r);
        return headingHeight() + (twips + fraction) * pixelsPerTwip();
    }
    for (int r = topRow; r < whole; ++r)
        twips += rowHeightTwips(*workbook, s, r);
    for (int r = whole; r < topRow; ++r)
        twips -= rowHeightTwips(*workbook, s, r);
    return scrolledRowsTop() + (twips + fraction) * pixelsPerTwip();
}

// Looks the cell up in bands already laid out. A cell scrolled out of sight has no band and gives
// a null rectangle, which callers must test with isEmpty() before drawing.
QRectF SheetView::Impl::cellRect(int row, int column, const std::vector<Band> &rows,
                                 const std::vector<Band> &columns) const
{
    auto findBand = [](const std::vector<Band> &bands, int index) -> const Band * {
        for (const Band &band : bands)
            if (band.index == index)
                return &band;
        return nullptr;
    };
    const Band *r = findBand(rows, row), *c = findBand(columns, column);
    if (!r || !c)
        return {};
    return QRectF(c->start, r->start, c->size, r->size);
}

// Cursor
// ------

void SheetView::Impl::changeSelection(std::vector<Area> areas, int row, int column)
{
    // The selection must never be empty, since selections.front() is read without a test
    // elsewhere; an empty list therefore becomes the active cell alone.
    if (areas.empty())
        areas.push_back({row, column, row, column});
    // An unchanged selection stops here with no repaint and no event, so a listener that sets the
    // same selection again from selectionChanged does not start a loop.
    if (areas == selections && row == activeRow && column == activeColumn)
        return;
    // All the state is stored before the event goes out, so a listener that reads the view back
    // finds the new selection and active cell.
    selections = std::move(areas);
    activeRow = row;
    activeColumn = column;
    refresh();
    events().selectionChanged();
}

// Pushes the view's state into the scroll bars. Their signals are blocked meanwhile: otherwise a
// new range or value would come back through scrollContentsBy into setTopLeft while the bars are
// only half updated.
void SheetView::Impl::syncScrollBars()
{
    QScrollBar *vertical = q->verticalScrollBar(), *horizontal = q->horizontalScrollBar();
    const QSignalBlocker blockVertical(vertical), blockHorizontal(horizontal);
    // The bar's value is a row number, not a distance in pixels, and starts at the first row that
    // scrolls. The max keeps the range valid when freezing reaches the limit: 8 frozen rows on a
    // sheet of 5 give 9 to 9.
    vertical->setRange(display.frozenRows + 1, std::max(display.frozenRows + 1, rowLimit()));
    horizontal->setRange(display.frozenColumns + 1, std::max(display.frozenColumns + 1, columnLimit()));
    // A page is the scrolled rows in sight less one, so a row of the old page stays visible: 25
    // bands with 2 frozen give a step of 22. The outer max keeps the step at 1 in a tiny view or
    // without a workbook.
    const int rows = std::max(1, int(visibleRows(q->viewport()->height()).size()) - display.frozenRows - 1);
    const int columns =
        std::max(1, int(visibleColumns(q->viewport()->width()).size()) - display.frozenColumns - 1);
    vertical->setPageStep(rows);
    horizontal->setPageStep(columns);
    vertical->setValue(topRow);
    horizontal->setValue(leftColumn);
}

void SheetView::Impl::setTopLeft(int row, int column)
{
    // The inner max is needed because std::clamp is undefined when its upper bound is below the
    // lower one, as when the frozen rows reach the sheet's limit.
    row = std::clamp(row, display.frozenRows + 1, std::max(display.frozenRows + 1, rowLimit()));
    column = std::clamp(column, display.frozenColumns + 1, std::max(display.frozenColumns + 1, columnLimit()));
    if (row == topRow && column == leftColumn)
        return;
    // Both fields are set before syncScrollBars, which counts the visible rows from topRow and
    // copies the two values into the bars.
    topRow = row;
    leftColumn = column;
    syncScrollBars();
    refresh();
    events().topLeftChanged();
}

// Scrolls by as little as brings the cell into view, each direction on its own. A frozen row or
// column is in place already, so it leaves topRow or leftColumn as it is.
void SheetView::Impl::showCell(int row, int column)
{
    if (!workbook)
        return;
    int newTop = topRow, newLeft = leftColumn;
    if (row > display.frozenRows) {
        if (row < topRow) {
            newTop = row;
        } else {
            // The lowest top row that still shows `row` whole.
            const double room = q->viewport()->height() - scrolledRowsTop();
            double used = rowHeightTwips(*workbook, sheetNumber(), row) * pixelsPerTwip();
            int top = row;
            while (top - 1 > display.frozenRows) {
                const double next = rowHeightTwips(*workbook, sheetNumber(), top - 1) * pixelsPerTwip();
                if (used + next > room)
                    break;
                used += next;
                --top;
            }
            // In a room of 200 pixels with rows of 20, showing row 30 gives top 21, as rows 21 to
            // 30 just fit. A topRow of 5 moves to 21, but one of 25 stays, since row 30 is in
            // sight already. A row taller than the room ends the walk at once and becomes the top
            // row itself.
            newTop = std::max(topRow, top);
        }
    }
    if (column > display.frozenColumns) {
        if (column < leftColumn) {
            newLeft = column;
        } else {
            // The same walk to the left: in a room of 300 pixels with columns of 64, column 10
            // fits together with 9, 8 and 7, so the left column becomes at least 7.
            const double room = q->viewport()->width() - scrolledColumnsLeft();
            double used = columnWidthTwips(*workbook, sheetNumber(), column) * pixelsPerTwip();
            int left = column;
            while (left - 1 > display.frozenColumns) {
                const double next = columnWidthTwips(*workbook, sheetNumber(), left - 1) * pixelsPerTwip();
                if (used + next > room)
                    break;
                used += next;
                --left;
            }
            newLeft = std::max(leftColumn, left);
        }
    }
    setTopLeft(newTop, newLeft);
}

// Moves by |delta| shown rows; hidden ones are crossed without being counted. With row 7 hidden,
// one step down from row 6 gives row 8. The walk ends early at row 1 or at rowLimit().
int SheetView::Impl::stepRow(int row, int delta) const
{
    int next = row;
    for (int moved = 0; moved < std::abs(delta);) {
        const int candidate = next + (delta > 0 ? 1 : -1);
        if (candidate < 1 || candidate > rowLimit())
            break;
        next = candidate;
        if (!workbook->isRowHidden(sheetNumber(), next))
            ++moved;
    }
    // The walk can end on a hidden row only at the sheet's edge. The cursor must not land there,
    // so the starting row is returned: with all rows below hidden, a step down stays put.
    return workbook->isRowHidden(sheetNumber(), next) ? row : next;
}

int SheetView::Impl::stepColumn(int column, int delta) const
{
    int next = column;
    for (int moved = 0; moved < std::abs(delta);) {
        const int candidate = next + (delta > 0 ? 1 : -1);
        if (candidate < 1 || candidate > columnLimit())
            break;
        next = candidate;
        if (!workbook->isColumnHidden(sheetNumber(), next))
            ++moved;
    }
    return workbook->isColumnHidden(sheetNumber(), next) ? column : next;
}

// Painting
// --------

void SheetView::Impl::fitShownRows(double height)
{
    // The painter calls this each time, so a sheet without automatic rows leaves before any layout
    // or measuring is done.
    if (!workbook || !workbook->hasAutoHeightRows(sheetNumber()))
        return;
    // Fitting changes heights, and rows that shrink let others into view that are not fitted yet,
    // so the layout is taken again until nothing changes. Four passes at most keep a paint from
    // going on without end.
    for (int pass = 0; pass < 4; ++pass) {
        bool changed = false;
        // The bands are laid out once for each pass, before any height changes. In the statement
        // below, the call stands left of the || on purpose: the other way round, the first changed
        // row would keep the later ones from being fitted.
        for (const Band &band : visibleRows(height))
            changed = fitAutomaticRows(*workbook, sheetNumber(), band.index, band.index) || changed;
        if (!changed)
            return;
    }
}

// Draws the whole view in layers, each over the last: cells, objects, selection, editor, frozen
// lines, headings. It is not read-only, because fitShownRows may change row heights in the
// workbook.
void SheetView::Impl::paint(QPainter &painter, const QSize &size)
{
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    if (!workbook)
        return;
    // Must run before the bands are taken, or they would hold the heights from before the fitting
    // and every row below a changed one would be misplaced.
    fitShownRows(size.height());
    const std::vector<Band> rows = visibleRows(size.height());
    const std::vector<Band> columns = visibleColumns(size.width());
    painter.save();
    // Keeps objects, selection frame and editor, which may reach beyond the shown cells, off the
    // headings. The rectangle runs past the view's right and bottom edges, which does no harm.
    painter.setClipRect(QRectF(headingWidth(), headingHeight(), size.width(), size.height()));
    RegionOptions options;
    options.cell.pixelsPerTwip = pixelsPerTwip();
    options.cell.showZeroValues = display.zeroValues;
    options.cell.textLayouts = &textLayouts;
    options.gridLines = display.gridLines;
    paintRegion(painter, *workbook, sheetNumber(), rows, columns, options);
    paintObjects(painter, size);
    if (display.selections)
        paintSelection(painter, rows, columns);
    if (editing)
        paintEditor(painter, rows, columns);
    // Drawn after the cells and the selection so that neither covers the lines that part the
    // frozen panes from the scrolled cells.
    if (display.frozenRows > 0 || display.frozenColumns > 0) {
        painter.setPen(QPen(Qt::black, 1));
        if (display.frozenRows > 0)
            painter.drawLine(QPointF(0, scrolledRowsTop() - 0.5), QPointF(size.width(), scrolledRowsTop() - 0.5));
        if (display.frozenColumns > 0)
            painter.drawLine(QPointF(scrolledColumnsLeft() - 0.5, 0),
                             QPointF(scrolledColumnsLeft() - 0.5, size.height()));
    }
    // Drops the clip, without which the headings, lying outside it, would not appear at all.
    painter.restore();
    paintHeadings(painter, rows, columns);
}

void SheetView::Impl::paintHeadings(QPainter &painter, const std::vector<Band> &rows,
                                    const std::vector<Band> &columns) const
{
    QFont font(workbook->defaultFont().name);
    // At a small scale the size can be cut to 0, and Qt refuses a pixel size below 1, hence the
    // max.
    font.setPixelSize(std::max(1, int(workbook->defaultFont().size * pixelsPerTwip())));
    painter.setFont(font);
    const double width = headingWidth(), height = headingHeight();
    auto paintBox = [&](const QRectF &box, const QString &text, bool selected) {
        painter.fillRect(box, selected ? kHeadingFill.darker(115) : kHeadingFill);
        painter.setPen(kHeadingLine);
        // Each box draws only its right and bottom lines, so two neighbours share one line rather
        // than showing a double one.
        painter.drawLine(QPointF(box.right() - 0.5, box.top()), QPointF(box.right() - 0.5, box.bottom()));
        painter.drawLine(QPointF(box.left(), box.bottom() - 0.5), QPointF(box.right(), box.bottom() - 0.5));
        painter.setPen(Qt::black);
        textLayouts.drawText(painter, box, Qt::AlignCenter, text);
    };
    // Only the first area darkens its headings; further areas of a multiple selection get the tint
    // on their cells alone.
    const Area &selected = selections.front();
    if (height > 0)
        for (const Band &column : columns) {
            paintBox(QRectF(column.start, 0, column.size, height), q->columnHeadingText(column.index),
                     column.index >= selected.firstColumn && column.index <= selected.lastColumn);
        }
    if (width > 0)
        for (const Band &row : rows) {
            paintBox(QRectF(0, row.start, width, row.size), q->rowHeadingText(row.index),
                     row.index >= selected.firstRow && row.index <= selected.lastRow);
        }
    if (width > 0 && height > 0)
        paintBox(QRectF(0, 0, width, height), QString(), false);
}

// Tints the shown cells of each area but leaves out the active cell, so B2:D4 with B2 active has 8
// of its 9 cells tinted. An area of one cell gets no tint; the frame marks it.
void SheetView::Impl::paintSelection(QPainter &painter, const std::vector<Band> &rows,
                                     const std::vector<Band> &columns) const
{
    for (const Area &area : selections) {
        if (area.rowCount() == 1 && area.columnCount() == 1)
            continue;
        for (const Band &row : rows) {
            if (row.index < area.firstRow || row.index > area.lastRow)
                continue;
            for (const Band &column : columns)
                if (column.index >= area.firstColumn && column.index <= area.lastColumn
                    && !(row.index == activeRow && column.index == activeColumn))
                    painter.fillRect(QRectF(column.start, row.start, column.size, row.size), kSelectionTint);
        }
    }
    const QRectF active = cellRect(activeRow, activeColumn, rows, columns);
    if (active.isEmpty())
        return;
    painter.setPen(QPen(kActiveFrame, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(active.adjusted(0, 0, -1, -1));
}

void SheetView::Impl::paintEditor(QPainter &painter, const std::vector<Band> &rows,
                                  const std::vector<Band> &columns) const
{
    const QRectF cell = cellRect(activeRow, activeColumn, rows, columns);
    if (cell.isEmpty())
        return;
    QFont font(workbook->defaultFont().name);
    font.setPixelSize(std::max(1, int(std::lround(workbook->defaultFont().size * pixelsPerTwip()))));
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // Two pixels when pixelsPerTwip is 1 / kTwipsPerPixel, growing and shrinking with the view's
    // scale.
    const double margin = 2 * pixelsPerTwip() * kTwipsPerPixel;
    QRectF box = cell;
    // The box widens to the right over the neighbours as the text grows. Two of the three margins
    // go to the insets of textBox, and the third leaves room for the cursor after the last
    // character.
    box.setWidth(std::max(cell.width(), metrics.horizontalAdvance(editText) + 3 * margin));
    painter.fillRect(box, Qt::white);
    painter.setPen(QPen(kActiveFrame, 2));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    const QRectF textBox = box.adjusted(margin, 0, -margin, 0);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, editText);
    // The cursor stands after the first editCursor characters: at 2 in "abc" it is drawn between
    // "b" and "c". The width comes from the same font the text is drawn with.
    const double x = textBox.left() + metrics.horizontalAdvance(editText.left(editCursor));
    painter.drawLine(QPointF(x, box.top() + 2), QPointF(x, box.bottom() - 3));
}

// Pairs each object that may be visible with its rectangle in view pixels. The rectangle keeps the
// object's own corner order, so its width or height can be negative, and a line keeps its
// direction.
std::vector<std::pair<DrawnObject, QRectF>> SheetView::Impl::objectsInSight(const QSize &size) const
{
    std::vector<std::pair<DrawnObject, QRectF>> result;
    const std::vector<Band> rows = visibleRows(size.height()), columns = visibleColumns(size.width());
    if (rows.empty() || columns.empty())
        return result;
    // With frozen rows the sight starts at row 1, and objects in the scrolled-away rows between
    // pass this first test. The 1 added at the end is for fractional positions: with row 12 the
    // last one shown, an object starting at 12.5 must still pass.
    const int firstRow = display.frozenRows > 0 ? 1 : topRow, lastRow = rows.back().index + 1;
    const int firstColumn = display.frozenColumns > 0 ? 1 : leftColumn, lastColumn = columns.back().index + 1;
    const QRectF view(QPointF(0, 0), size);
    for (const DrawnObject &object : workbook->objects(sheetNumber())) {
        if (std::max(object.row1, object.row2) < firstRow || std::min(object.row1, object.row2) > lastRow
            || std::max(object.column1, object.column2) < firstColumn
            || std::min(object.column1, object.column2) > lastColumn)
            continue;
        const QRectF rect(QPointF(xOfColumn(object.column1), yOfRow(object.row1)),
                          QPointF(xOfColumn(object.column2), yOfRow(object.row2)));
        // An upright or level line has a rectangle without width or height, which
        // QRectF::intersects never counts as meeting anything; a pixel more on each side lets it
        // through. The rectangle is normalised first so that the pixel widens it rather than
        // narrows it.
        if (rect.normalized().adjusted(-1, -1, 1, 1).intersects(view))
            result.push_back({object, rect});
    }
    return result;
}

void SheetView::Impl::paintObjects(QPainter &painter, const QSize &size) const
{
    for (const auto &[object, rect] : objectsInSight(size)) {
        paintDrawnObject(painter, object, rect, *workbook, sheetNumber(), pixelsPerTwip());
        if (object.id != selectedObject)
            continue;
        // The handles are squares of 6 pixels centred on the corners, the same size at every
        // scale.
        const QPointF corners[] = {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()};
        for (const QPointF &corner : corners)
            painter.fillRect(QRectF(corner - QPointF(3, 3), QSizeF(6, 6)), Qt::black);
    }
}

// SheetView
// ---------

SheetView::SheetView(QWidget *parent) : QAbstractScrollArea(parent), d(new Impl(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setAcceptDrops(true);
    // Without tracking, the viewport would get mouse moves only while a button is held down.
    viewport()->setMouseTracking(true);
    d->applyDisplayChrome();
    d->syncScrollBars();
}

SheetView::~SheetView() = default;

void SheetView::setWorkbook(Workbook *workbook)
{
    // An open edit is dropped here, not committed. The view keeps the plain pointer, so the
    // workbook has to live for as long as it is shown.
    d->editing = false;
    d->workbook = workbook;
    d->topRow = d->display.frozenRows + 1;
    d->leftColumn = d->display.frozenColumns + 1;
    // Selection and active cell are reset together: the active cell is set to row 1, column 1, so
    // the default Area has to contain that cell for the invariant to hold.
    d->selections = {Area{}};
    d->activeRow = d->activeColumn = d->anchorRow = d->anchorColumn = 1;
    d->refreshTabs();
    d->syncScrollBars();
    d->refresh();
}

Workbook *SheetView::workbook() const { return d->workbook; }
void SheetView::setListener(SheetViewListener *listener) { d->listener = listener; }
int SheetView::sheet() const { return d->sheetNumber(); }

void SheetView::setSheet(int sheet)
{
    if (!d->workbook || sheet < 1 || sheet > d->workbook->sheetCount() || sheet == d->sheetNumber())
        return;
    // The edit is committed while its own sheet is still current. If the commit is refused, the
    // sheet does not change, and the tabs are refreshed to match the sheet that stays.
    if (d->editing && !d->commitEdit()) {
        d->refreshTabs();
        return;
    }
    d->workbook->setCurrentSheet(sheet);
    d->refreshTabs();
    d->refresh();
    d->events().selectionChanged();
}

int SheetView::activeRow() const { return d->activeRow; }
int SheetView::activeColumn() const { return d->activeColumn; }

void SheetView::setActiveCell(int row, int column)
{
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        return;
    d->anchorRow = row;
    d->anchorColumn = column;
    d->changeSelection({{row, column, row, column}}, row, column);
}

std::vector<Area> SheetView::selections() const { return d->selections; }
Area SheetView::selection() const { return d->selections.front(); }
void SheetView::setSelection(const Area &area) { setSelection(area, area.firstRow, area.firstColumn); }

// Takes the corners in any order but ignores the call if the range leaves the sheet or the active
// cell lies outside it. The shorter form makes the given first corner active: rows 5 to 2 and
// columns 4 to 3 select rows 2 to 5 and columns 3 to 4, with the active cell at row 5, column 4
// and the anchor at row 2, column 3.
void SheetView::setSelection(const Area &area, int activeRow, int activeColumn)
{
    const Area range = normalised(area.firstRow, area.firstColumn, area.lastRow, area.lastColumn);
    if (range.firstRow < 1 || range.lastRow > kMaxRows || range.firstColumn < 1 || range.lastColumn > kMaxColumns
        || !range.contains(activeRow, activeColumn))
        return;
    d->anchorRow = range.firstRow;
    d->anchorColumn = range.firstColumn;
    d->changeSelection({range}, activeRow, activeColumn);
}

QString SheetView::selectionText() const { return areasText(d->selections); }

// Text that does not parse, or names no area, leaves the selection alone and returns false.
// Otherwise the first cell of the first area becomes both active cell and anchor.
bool SheetView::setSelectionText(const QString &text)
{
    const std::optional<std::vector<Area>> areas = parseAreasText(text);
    if (!areas || areas->empty())
        return false;
    const Area &first = areas->front();
    d->anchorRow = first.firstRow;
    d->anchorColumn = first.firstColumn;
    d->changeSelection(*areas, first.firstRow, first.firstColumn);
    return true;
}

int SheetView::selectedObject() const { return d->selectedObject; }

void SheetView::selectObject(int id)
{
    // 0 stands for no object, so an id not found on the sheet shown clears the selection.
    d->selectedObject = 0;
    if (d->workbook)
        for (const DrawnObject &object : d->workbook->objects(sheet()))
            if (object.id == id)
                d->selectedObject = id;
    d->refresh();
}

void SheetView::recalc()
{
    if (!d->workbook)
        return;
    d->workbook->recalc();
    d->refresh();
    d->events().recalcEnded();
}

int SheetView::topRow() const { return d->topRow; }
int SheetView::leftColumn() const { return d->leftColumn; }
void SheetView::setTopLeft(int row, int column) { d->setTopLeft(row, column); }
void SheetView::showActiveCell() { d->showCell(d->activeRow, d->activeColumn); }

SheetDisplay SheetView::display() const { return d->display; }

void SheetView::setDisplay(const SheetDisplay &display)
{
    d->display = display;
    // Moves the scrolled part past rows that are now frozen, or they would show twice: freezing 3
    // rows with topRow 1 gives 4. Unfreezing them leaves topRow at 4.
    d->topRow = std::max(d->topRow, display.frozenRows + 1);
    d->leftColumn = std::max(d->leftColumn, display.frozenColumns + 1);
    d->applyDisplayChrome();
    d->syncScrollBars();
    d->refresh();
}

SheetInteraction SheetView::interaction() const { return d->interaction; }
void SheetView::setInteraction(const SheetInteraction &interaction) { d->interaction = interaction; }
int SheetView::viewScale() const { return d->scale; }

void SheetView::setViewScale(int percent)
{
    // Values outside 10 to 400 are pulled in, so 5 becomes 10. The scroll bars follow because the
    // scale changes how many rows and columns fit, and with that the page steps.
    d->scale = std::clamp(percent, 10, 400);
    d->syncScrollBars();
    d->refresh();
}

bool SheetView::repaintEnabled() const { return d->repaint; }

void SheetView::setRepaintEnabled(bool on)
{
    d->repaint = on;
    viewport()->setUpdatesEnabled(on);
    // Qt drops update requests while updates are off, so whatever changed in the meantime is
    // painted now.
    if (on)
        d->refresh();
}

void SheetView::setColumnHeadingText(int column, const QString &text)
{
    // An empty text removes the entry rather than storing it, which is what lets columnHeadingText
    // fall back to the workbook's heading or the letters.
    if (text.isEmpty())
        d->columnHeadings.erase(column);
    else
        d->columnHeadings[column] = text;
    d->refresh();
}

// The view's own text, else the workbook's heading of the sheet shown, else
// the letters or the number.
QString SheetView::columnHeadingText(int column) const
{
    const auto it = d->columnHeadings.find(column);
    if (it != d->columnHeadings.end())
        return it->second;
    const QString stored = d->workbook ? d->workbook->columnHeading(d->workbook->currentSheet(), column) : QString();
    return stored.isEmpty() ? columnName(column) : stored;
}

QString SheetView::rowHeadingText(int row) const
{
    const auto it = d->rowHeadings.find(row);
    if (it != d->rowHeadings.end())
        return it->second;
    const QString stored = d->workbook ? d->workbook->rowHeading(d->workbook->currentSheet(), row) : QString();
    return stored.isEmpty() ? QString::number(row) : stored;
}

void SheetView::setRowHeadingText(int row, const QString &text)
{
    if (text.isEmpty())
        d->rowHeadings.erase(row);
    else
        d->rowHeadings[row] = text;
    d->refresh();
}

RangeRect SheetView::rangeToTwips(const Area &area) const
{
    RangeRect result;
    if (!d->workbook)
        return result;
    const QSize size = viewport()->size();
    // The far edges are measured from the last row and column, which may be
    // frozen while the next one scrolls.
    const int s = sheet();
    const double ppt = d->pixelsPerTwip();
    const double left = d->xOfColumn(area.firstColumn);
    const double right = d->xOfColumn(area.lastColumn) + columnWidthTwips(*d->workbook, s, area.lastColumn) * ppt;
    const double top = d->yOfRow(area.firstRow);
    const double bottom = d->yOfRow(area.lastRow) + rowHeightTwips(*d->workbook, s, area.lastRow) * ppt;
    const double toTwips = kTwipsPerPixel;      // screen twips, as the mouse reports them
    result.left = int(std::lround(left * toTwips));
    result.top = int(std::lround(top * toTwips));
    result.width = int(std::lround((right - left) * toTwips));
    result.height = int(std::lround((bottom - top) * toTwips));
    // A span is in sight when no part of it is scrolled away behind the
    // frozen panes and its far edge is inside the view.
    auto spanShown = [](int first, int last, int frozen, int firstScrolled, double end, double limit) {
        // A span from the frozen part into the scrolled part is whole only when nothing between is
        // scrolled away: with 2 frozen columns and column 5 the first scrolled, the span 1 to 6
        // lacks 3 and 4.
        if (first <= frozen && last > frozen && firstScrolled != frozen + 1)
            return false;
        if (first > frozen && first < firstScrolled)
            return false;
        return end <= limit;
    };
    result.shown = spanShown(area.firstColumn, area.lastColumn, d->display.frozenColumns, d->leftColumn, right,
                             size.width())
                && spanShown(area.firstRow, area.lastRow, d->display.frozenRows, d->topRow, bottom, size.height());
    return result;
}

// Gives 0 for a row or column when the point is in that heading, and -1 when it lies past the last
// band or there is no workbook. Bands include their start but not their end, so a point on a
// shared edge belongs to the next cell.
CellPosition SheetView::cellAt(int xTwips, int yTwips) const
{
    if (!d->workbook)
        return {-1, -1};
    const double x = double(xTwips) / kTwipsPerPixel, y = double(yTwips) / kTwipsPerPixel;
    const QSize size = viewport()->size();
    auto find = [](const std::vector<Band> &bands, double at, double heading) {
        if (at < heading)
            return 0;
        for (const Band &band : bands)
            if (at >= band.start && at < band.end())
                return band.index;
        return -1;
    };
    return {find(d->visibleRows(size.height()), y, d->headingHeight()),
            find(d->visibleColumns(size.width()), x, d->headingWidth())};
}

int SheetView::rowAtHeight(int yTwips) const
{
    return cellAt(int(d->headingWidth() * kTwipsPerPixel), yTwips).row;
}

void SheetView::copy()
{
    if (!d->workbook)
        return;
    const Area area = selection();
    // The engine copies first; if it refuses, the desktop clipboard and the remembered text stay
    // as they were. Only the first selected area is copied.
    if (d->workbook->copy(sheet(), area) != SheetError::None)
        return;
    lastCopiedText() = rangeAsTabText(*d->workbook, sheet(), usedPart(*d->workbook, sheet(), area));
    QGuiApplication::clipboard()->setText(lastCopiedText());
}

void SheetView::cut()
{
    if (!d->workbook)
        return;
    const Area area = selection();
    // The text is taken before the cut so that it shows the cells as they were, but it reaches the
    // clipboard only once the cut has succeeded.
    const QString text = rangeAsTabText(*d->workbook, sheet(), usedPart(*d->workbook, sheet(), area));
    if (d->workbook->cut(sheet(), area) != SheetError::None)
        return;
    lastCopiedText() = text;
    QGuiApplication::clipboard()->setText(text);
    d->notifyModified();
}

void SheetView::paste(PasteKind kind)
{
    if (!d->workbook)
        return;
    const QString desktop = QGuiApplication::clipboard()->text();
    SheetError result;
    // Foreign text is entered from the active cell on, and kind plays no part. An empty text, as
    // when the clipboard holds just a picture, takes the engine's copy instead.
    if (!desktop.isEmpty() && desktop != lastCopiedText())
        result = pasteTabText(*d->workbook, sheet(), d->activeRow, d->activeColumn, desktop);
    else
        result = d->workbook->paste(sheet(), selection(), kind);
    if (result == SheetError::None)
        d->notifyModified();
}

void SheetView::clearSelection(ClearKind kind)
{
    if (!d->workbook)
        return;
    bool changed = false;
    // The |= always runs the call, so an area that fails does not keep the others from being
    // cleared, and the change is reported once for all of them.
    for (const Area &area : d->selections)
        changed |= d->workbook->clearRange(sheet(), area, kind) == SheetError::None;
    if (changed)
        d->notifyModified();
}

// Takes the same path as paintEvent, so an offscreen picture shows what the screen does. The size
// is the viewport's, not that of the painter's device.
void SheetView::render(QPainter &painter) { d->paint(painter, viewport()->size()); }

void SheetView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    d->paint(painter, viewport()->size());
}

void SheetView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    d->applyDisplayChrome();
    d->syncScrollBars();
}

void SheetView::scrollContentsBy(int, int)
{
    // The pixel distances are ignored because the bars hold row and column numbers. When the
    // values match the current position, setTopLeft returns without a repaint.
    d->setTopLeft(verticalScrollBar()->value(), horizontalScrollBar()->value());
}

} // namespace kz::sheet
