// Paints a small formatted sheet offscreen and checks a few pixels: a fill,
// a border and where texts land in their cells.
#include "platform/sheet/cell_address.h"
#include "cell_painter.h"
#include "region_painter.h"
#include "sheet_view.h"
#include "test_printers.h"

#include <QImage>
#include <cmath>
#include <QPainter>
#include <gtest/gtest.h>

namespace kz::sheet {
namespace {

class SheetRenderTest : public ::testing::Test
{
protected:
    Workbook workbook;
    SheetView view;
    QImage image;

    void SetUp() override
    {
        view.resize(640, 400);
        view.setWorkbook(&workbook);
        SheetDisplay display = view.display();
        display.selections = false;
        view.setDisplay(display);
    }

    void render()
    {
        image = QImage(view.viewport()->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        view.render(painter);
    }

    QRect cellPixels(int row, int column) const
    {
        const RangeRect r = view.rangeToTwips({row, column, row, column});
        return QRect(r.left / 15, r.top / 15, r.width / 15, r.height / 15);
    }

    // Whether some pixel of `rect` is much darker than white.
    bool hasInk(const QRect &rect) const
    {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    }
};

TEST_F(SheetRenderTest, SolidFillCoversTheCellAndHidesItsGridLines)
{
    workbook.changeFormat(1, {2, 2, 2, 2}, [](CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = qRgb(255, 0, 0);
    });
    render();
    const QRect cell = cellPixels(2, 2);
    EXPECT_EQ(QColor(image.pixel(cell.center())), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(cell.right(), cell.center().y())), QColor(255, 0, 0));
    const QRect plain = cellPixels(2, 4);
    EXPECT_EQ(QColor(image.pixel(plain.center())), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(plain.right(), plain.center().y())), QColor(0xc0, 0xc0, 0xc0));
}

TEST_F(SheetRenderTest, BordersAreDrawnOnTheCellEdgesInTheirColour)
{
    workbook.changeFormat(1, {3, 3, 3, 3}, [](CellFormat &f) {
        f.bottom = Border{5, qRgb(0, 0, 255)};
        f.left = Border{1, qRgb(0, 128, 0)};
    });
    render();
    const QRect cell = cellPixels(3, 3);
    EXPECT_EQ(QColor(image.pixel(cell.center().x(), cell.bottom())), QColor(0, 0, 255));
    EXPECT_EQ(QColor(image.pixel(cell.left(), cell.center().y())), QColor(0, 128, 0));
    EXPECT_EQ(QColor(image.pixel(cell.center())), QColor(Qt::white));
}

// A region draws its borders together, joining solid lines that go on one
// another: the picture must be the one each cell drawing its own borders
// gives, whatever the looks, gaps and hidden rows; and a ruled column is one
// line, not one a cell.
TEST_F(SheetRenderTest, BordersOfARegionDrawnTogetherLookAsEachCellDrawingItsOwn)
{
    const auto sides = [](int style, QRgb colour) {
        return [style, colour](CellFormat &f) { f.left = f.right = Border{quint8(style), colour}; };
    };
    const struct
    {
        const char *name;
        Area area;
        std::function<void(CellFormat &)> change;
    } formats[] = {
        {"thin sides down a column", {2, 2, 30, 4}, sides(1, qRgb(0, 0, 0))},
        {"a gap in the column", {12, 3, 13, 3}, [](CellFormat &f) { f.left = f.right = Border{}; }},
        {"a column alone", {2, 9, 30, 9}, sides(1, qRgb(0, 0, 0))},
        {"a gap in it", {12, 9, 13, 9}, [](CellFormat &f) { f.left = f.right = Border{}; }},
        {"another colour", {20, 4, 24, 4}, sides(1, qRgb(0, 128, 0))},
        {"dashed", {5, 6, 15, 6}, sides(3, qRgb(0, 0, 0))},
        {"dotted bottoms", {5, 6, 15, 7}, [](CellFormat &f) { f.bottom = Border{4, qRgb(0, 0, 255)}; }},
        {"thick box", {8, 8, 10, 10}, [](CellFormat &f) { f.top = f.bottom = f.left = f.right = Border{5, qRgb(255, 0, 0)}; }},
        {"double bottom", {16, 2, 16, 5}, [](CellFormat &f) { f.bottom = Border{6, qRgb(0, 0, 0)}; }},
        {"hair top", {18, 2, 18, 9}, [](CellFormat &f) { f.top = Border{7, qRgb(128, 128, 128)}; }},
        {"medium row edges", {26, 2, 26, 9}, [](CellFormat &f) { f.top = f.bottom = Border{2, qRgb(0, 0, 0)}; }},
    };
    for (const auto &format : formats)
        ASSERT_EQ(workbook.changeFormat(1, format.area, format.change), SheetError::None) << format.name;
    workbook.setRowsHidden(1, 7, 7, true);
    workbook.setRowHeight(1, 22, 22, 500);
    workbook.setColumnWidth(1, 3, 3, 4.5);

    for (const double ppt : {1.0 / 15, 0.1337, 1.0 / 5}) {
        const std::vector<Band> rows = rowBands(workbook, 1, 1, 32, 3.25, 1e9, ppt);
        const std::vector<Band> columns = columnBands(workbook, 1, 1, 11, 2.5, 1e9, ppt);
        const QSize size(int(columns.back().end()) + 4, int(rows.back().end()) + 4);
        QImage together(size, QImage::Format_RGB32), apart(size, QImage::Format_RGB32);
        together.fill(Qt::white);
        apart.fill(Qt::white);
        {
            QPainter painter(&together);
            RegionOptions options;
            options.cell.pixelsPerTwip = ppt;
            options.gridLines = false;
            paintRegion(painter, workbook, 1, rows, columns, options);
        }
        {
            QPainter painter(&apart);
            CellPaintOptions options;
            options.pixelsPerTwip = ppt;
            const CellPainter cells(workbook, 1, options);
            for (const Band &row : rows)
                for (const Band &column : columns)
                    cells.paintBorders(painter, QRectF(column.start, row.start, column.size, row.size), row.index,
                                       column.index);
        }
        // Where lines of two looks cross, the look drawn last may differ (by
        // up to the width of the thickest line), and a joined line's end may
        // fall a pixel apart: each pixel that differs has its colour that near
        // in the other picture, and they are few. A line lost, or drawn over
        // a gap, would break both.
        const int reach = std::max(1, int(std::ceil(45 * ppt)));
        const auto near = [&size, reach](const QImage &image, int x, int y, QRgb colour) {
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                    if (QRect(QPoint(), size).contains(x + dx, y + dy) && image.pixel(x + dx, y + dy) == colour)
                        return true;
            return false;
        };
        int differing = 0, ink = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = together.pixel(x, y), b = apart.pixel(x, y);
                ink += b != qRgb(255, 255, 255);
                if (a == b)
                    continue;
                ++differing;
                EXPECT_TRUE(near(apart, x, y, a) && near(together, x, y, b))
                    << "pixels per twip " << ppt << " at " << x << ',' << y;
            }
        EXPECT_GT(ink, 1000) << "pixels per twip " << ppt;
        EXPECT_LT(differing * 50, ink) << "pixels per twip " << ppt;
    }

    // Rows 2 to 30 shown (row 7 hidden): down column 2 each side is one line.
    // Down column 9 each thin side is three: rows 2 to 6, 11, and 14 to 30,
    // cut by the thick box of rows 8 to 10 (its sides one line each, its tops
    // and bottoms one a row: 8 lines) and by the gap of rows 12 and 13. Rows
    // 16 (double bottom: 2 lines, column 2 only), 18 (hair top, dotted) and 26
    // (medium top and bottom) add their own.
    const CellPainter cells(workbook, 1, CellPaintOptions{});
    const std::vector<Band> rows = rowBands(workbook, 1, 2, 30, 0, 1e9, 1.0 / 15);
    for (const auto &[column, expected] : {std::pair{2, 2u + 2u + 1u + 2u}, std::pair{9, 6u + 8u + 1u + 2u}}) {
        const std::vector<Band> columns = columnBands(workbook, 1, column, column, 0, 1e9, 1.0 / 15);
        BorderLines lines;
        for (const Band &row : rows)
            cells.addBorders(lines, QRectF(columns[0].start, row.start, columns[0].size, row.size), row.index,
                             column);
        EXPECT_EQ(lines.lineCount(), expected) << "column " << column;
    }
}

TEST_F(SheetRenderTest, TextsLandWhereTheirAlignmentSays)
{
    const struct
    {
        const char *name;
        int column;
        bool isNumber;
        HorizontalAlignment alignment;
        bool inkLeft, inkRight;
    } cases[] = {
        {"general text left", 2, false, HorizontalAlignment::General, true, false},
        {"general number right", 4, true, HorizontalAlignment::General, false, true},
        {"right text", 6, false, HorizontalAlignment::Right, false, true},
    };
    for (const auto &c : cases) {
        if (c.isNumber)
            workbook.setNumber(1, 2, c.column, 7);
        else
            workbook.setText(1, 2, c.column, QStringLiteral("ab"));
        workbook.changeFormat(1, {2, c.column, 2, c.column}, [&](CellFormat &f) { f.horizontal = c.alignment; });
    }
    render();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect cell = cellPixels(2, c.column).adjusted(1, 1, -2, -2);
        const QRect left(cell.left(), cell.top(), cell.width() / 3, cell.height());
        const QRect right(cell.right() - cell.width() / 3, cell.top(), cell.width() / 3, cell.height());
        EXPECT_EQ(hasInk(left), c.inkLeft);
        EXPECT_EQ(hasInk(right), c.inkRight);
    }
}

TEST_F(SheetRenderTest, TheFormatCodeColoursTheText)
{
    workbook.setNumber(1, 2, 2, -88);
    workbook.setNumber(1, 3, 2, 88);
    workbook.changeFormat(1, {2, 2, 3, 2}, [](CellFormat &f) { f.numberFormat = QStringLiteral("0;[Red]-0"); });
    render();
    auto hasRed = [this](const QRect &rect) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c(image.pixel(x, y));
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(hasRed(cellPixels(2, 2).adjusted(1, 1, -2, -2)));
    EXPECT_FALSE(hasRed(cellPixels(3, 2).adjusted(1, 1, -2, -2)));
    EXPECT_TRUE(hasInk(cellPixels(3, 2).adjusted(1, 1, -2, -2)));
}

TEST_F(SheetRenderTest, ALongTextOverflowsIntoAnEmptyNeighbourOnly)
{
    workbook.setText(1, 2, 2, QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
    workbook.setText(1, 3, 2, QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
    workbook.setText(1, 3, 3, QStringLiteral("x"));
    render();
    const QRect besideFree = cellPixels(2, 3).adjusted(1, 1, -2, -2);
    const QRect besideFull = cellPixels(3, 3).adjusted(besideFree.width() / 2, 1, -2, -2);
    EXPECT_TRUE(hasInk(besideFree));
    EXPECT_FALSE(hasInk(besideFull));
}

TEST_F(SheetRenderTest, ATextCentredAcrossTheSelectionSpansItsFilledRun)
{
    // A heading in B2 centred across B2:F2, the run filled light grey; G2 has
    // the same alignment but holds a value, so the run stops before it.
    workbook.changeFormat(1, {2, 2, 2, 7}, [](CellFormat &f) {
        f.horizontal = HorizontalAlignment::CenterAcrossSelection;
        f.pattern = 1;
        f.patternForeground = qRgb(220, 220, 220);
    });
    workbook.setText(1, 2, 2, QStringLiteral("WWWWWW"));
    workbook.setText(1, 2, 7, QStringLiteral("x"));
    render();
    const auto inner = [this](int column) { return cellPixels(2, column).adjusted(1, 1, -2, -2); };
    EXPECT_TRUE(hasInk(inner(4)));  // the middle of the run holds the text
    EXPECT_FALSE(hasInk(inner(2))); // its first cell does not
    EXPECT_EQ(QColor(image.pixel(inner(2).topLeft())), QColor(220, 220, 220));
}

TEST_F(SheetRenderTest, TheLastRowsOfAFullSheetPaintWhenScrolledTo)
{
    workbook.changeFormat(1, {kMaxRows, 2, kMaxRows, 2}, [](CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = qRgb(0, 160, 0);
    });
    view.setTopLeft(kMaxRows - 5, 1);
    render();
    EXPECT_EQ(QColor(image.pixel(cellPixels(kMaxRows, 2).center())), QColor(0, 160, 0));
    EXPECT_EQ(view.cellAt(view.rangeToTwips({kMaxRows, 2, kMaxRows, 2}).left + 15,
                          view.rangeToTwips({kMaxRows, 2, kMaxRows, 2}).top + 15),
              (CellPosition{kMaxRows, 2}));
}

TEST_F(SheetRenderTest, DrawnLinesAreDrawnBetweenTheirFractionalCells)
{
    DrawnObject line;
    line.kind = DrawnObjectKind::Line;
    line.column1 = 2.5;
    line.row1 = 3;
    line.column2 = 2.5;
    line.row2 = 6;
    line.color = qRgb(255, 0, 255);
    workbook.addObject(1, line);
    render();
    const QRect cell = cellPixels(4, 2);
    EXPECT_EQ(QColor(image.pixel(cell.left() + cell.width() / 2, cell.center().y())), QColor(255, 0, 255));
    EXPECT_EQ(QColor(image.pixel(cell.left() + 5, cell.center().y())), QColor(Qt::white));
}

} // namespace
} // namespace kz::sheet

// A number wider than its cell is never drawn clipped: in the General format
// its decimals are rounded away until it fits, otherwise (or when its whole
// part does not fit) the cell shows "#" across its width.
TEST(NumberTextToFit, RoundsGeneralNumbersAndFillsTheRestWithHashes)
{
    const auto characters = [](const QString &text) { return double(text.size()); };
    const struct
    {
        const char *text;
        double value;
        bool general;
        double width;
        const char *shown;
    } cases[] = {
        {"-0,040344775", -0.040344775, true, 12, "-0,040344775"},
        {"-0,040344775", -0.040344775, true, 7, "-0,0403"},
        {"-0,040344775", -0.040344775, true, 2, "0"},
        {"1.5", 1.49, true, 2, "1"},
        {"123456,75", 123456.75, true, 7, "123457"},
        {"123456,75", 123456.75, true, 5, "#####"},
        {"1 128 875,76", 1128875.76, false, 10, "##########"},
        {"1,5E+20", 1.5e20, true, 4, "####"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kz::sheet::numberTextToFit(QString::fromUtf8(c.text), c.value, c.general, characters, c.width),
                  QString::fromUtf8(c.shown));
    }
}
