/*
 * Grabs two scroll bars, one with the ordinary style and one passed to paintScrollBarInBands, and
 * compares their images. Both are children of one coloured parent and get the same length, range,
 * page and value.
 */
#include "banded_scroll_bars.h"

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

namespace kz {
namespace {

// A bar drawn in bands shows the pixels of the same bar drawn whole, over a
// background of its own colour, however long, however full, at either end,
// disabled, empty, lying, or too short to be cut.
TEST(BandedScrollBars, ABarDrawnInBandsShowsThePixelsOfOneDrawnWhole)
{
    // At a device pixel ratio of 1 a bar is cut when it is over 95 rows high: 558 rows make five
    // bands of 95 and one of 83, and 130 rows make one of 95 and one of 35. The bars of 65 and 40
    // rows are drawn whole.
    const struct
    {
        Qt::Orientation orientation;
        int length, minimum, maximum, page, value;
        bool enabled;
    } cases[] = {
        {Qt::Vertical, 558, 1, 504, 1, 253, true},  {Qt::Vertical, 558, 1, 604, 1, 604, true},
        {Qt::Vertical, 558, 1, 604, 1, 1, true},    {Qt::Vertical, 559, 0, 10, 5, 3, true},
        {Qt::Vertical, 130, 0, 100, 10, 0, true},   {Qt::Vertical, 65, 0, 100, 10, 100, true},
        {Qt::Vertical, 40, 0, 80, 0, 40, true},     {Qt::Vertical, 300, 0, 0, 1, 0, true},
        {Qt::Vertical, 558, 1, 504, 1, 100, false}, {Qt::Horizontal, 300, 0, 100, 10, 30, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length) + ", value " + std::to_string(c.value) + " of "
                     + std::to_string(c.minimum) + ".." + std::to_string(c.maximum));
        QWidget parent;
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, QColor(200, 120, 40));
        parent.setPalette(palette);
        parent.setAutoFillBackground(true);
        QScrollBar whole(c.orientation, &parent), banded(c.orientation, &parent);
        paintScrollBarInBands(banded);
        // Were no style installed, both bars would be painted the same way and the comparison
        // would prove nothing.
        ASSERT_NE(banded.style(), whole.style());
        for (QScrollBar *bar : {&whole, &banded}) {
            const QSize hint = bar->sizeHint();
            bar->resize(c.orientation == Qt::Vertical ? QSize(hint.width(), c.length) : QSize(c.length, hint.height()));
            bar->setRange(c.minimum, c.maximum);
            bar->setPageStep(c.page);
            bar->setValue(c.value);
            bar->setEnabled(c.enabled);
        }
        // The thickness comes from each bar's own sizeHint, so a difference there is told apart
        // from one in the pixels.
        ASSERT_EQ(banded.size(), whole.size());
        const QImage drawnWhole = whole.grab().toImage(), drawnInBands = banded.grab().toImage();
        EXPECT_EQ(drawnInBands, drawnWhole);
    }
}

} // namespace
} // namespace kz
