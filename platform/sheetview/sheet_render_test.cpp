// Paints a small formatted sheet offscreen and checks a few pixels: a fill,
// a border and where texts land in their cells.
#include "platform/sheet/cell_address.h"
#include "cell_painter.h"
#include "sheet_view.h"
#include "test_printers.h"

#include <QImage>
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
