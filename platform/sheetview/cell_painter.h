#pragma once
// Draws cells with their formats: fill pattern, text with its font, number
// format colour and alignment, and borders. The screen view and the printer
// share it, so a cell looks the same in both; only the scale differs.
//
// A cell is drawn in two passes over a region: first every cell's content
// (fill, then text), then every cell's borders, so that a neighbour's fill
// never hides a border.

#include "platform/sheet/workbook.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>

class QPainter;

namespace kz::sheet {

class TextLayoutCache;

struct CellPaintOptions
{
    double pixelsPerTwip = 1.0 / 15;   // device pixels for one twip
    bool blackAndWhite = false;        // fills dropped, every colour black
    bool showZeroValues = true;
    TextLayoutCache *textLayouts = nullptr; // the lines a view laid out before, kept from paint to paint
};

// The text of a number for a cell `width` wide, `widthOf` measuring a text:
// the text itself when it fits; in the General format, the number rounded to
// as many decimals as fit; otherwise "#" across the width. A number is never
// drawn clipped, where "-0,0403" would read ",0403".
QString numberTextToFit(const QString &text, double value, bool general,
                        const std::function<double(const QString &)> &widthOf, double width);

// The border lines of a region, gathered cell after cell and drawn at once:
// each look (colour, width, pattern) with one pen, in the order the looks
// first came. A solid line that starts where another of its look ended, on
// the same vertical or horizontal (a column's side down its rows, a row's
// edge across its columns), lengthens that one: a ruled column of a thousand
// rows is one line, not a thousand. Dashed and dotted lines stay one a cell,
// each starting its pattern at its cell.
class BorderLines
{
public:
    BorderLines();
    ~BorderLines();
    BorderLines(const BorderLines &) = delete;
    BorderLines &operator=(const BorderLines &) = delete;

    void add(const QColor &colour, double width, Qt::PenStyle style, const QPointF &from, const QPointF &to);
    void paint(QPainter &painter) const;
    // Lines kept, after joining: for tests.
    std::size_t lineCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class CellPainter
{
public:
    CellPainter(const Workbook &workbook, int sheet, const CellPaintOptions &options);
    ~CellPainter();
    CellPainter(const CellPainter &) = delete;
    CellPainter &operator=(const CellPainter &) = delete;

    // Fill and text of the cell at (row, column) drawn into `rect` (the whole
    // merged area when the cell heads one). Text is clipped to `textClip`, which
    // may reach over empty neighbours so that a long text can overflow.
    void paintContent(QPainter &painter, const QRectF &rect, const QRectF &textClip, int row,
                      int column) const;
    // The same in two steps, so that a region can lay every fill before any
    // text: a text reaching over its neighbours is not painted over by their fills.
    void paintFill(QPainter &painter, const QRectF &rect, int row, int column) const;
    void paintText(QPainter &painter, const QRectF &rect, const QRectF &textClip, int row,
                   int column) const;
    void paintBorders(QPainter &painter, const QRectF &rect, int row, int column) const;
    // The cell's borders added to `lines`, to be drawn with those of the
    // other cells of a region.
    void addBorders(BorderLines &lines, const QRectF &rect, int row, int column) const;

    // The text the cell shows, and whether it may overflow into empty cells on
    // its right (a left-aligned text that does not wrap).
    QString shownText(int row, int column) const;
    bool overflowsRight(int row, int column) const;
    // Whether the cell is centred across the run of cells that follow it, are
    // empty and carry the same alignment.
    bool centredAcross(int row, int column) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kz::sheet
