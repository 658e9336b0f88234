#pragma once
// A scroll bar beside a sheet view that pages through it by keys: it rests
// in its middle, and each move the user makes on it (an arrow, a click in its
// track, the thumb dragged) becomes one navigation key for the view, which
// then moves as it would under the keyboard, with whatever the program does
// on its key events (paginating further, refusing keys). The bar then goes
// back to the middle.
//   arrow up / down          -> up / down arrow key
//   track or thumb above / below the middle -> page up / page down

#include <QScrollBar>

namespace kz::sheet {

class SheetView;

class PagerBar : public QScrollBar
{
    Q_OBJECT
public:
    static constexpr int kMinimum = 1;
    static constexpr int kMaximum = 10000;
    static constexpr int kMiddle = 5000;

    PagerBar(SheetView &view, QWidget *parent = nullptr);

    // The key a resting value stands for (0 for the middle): the grid's
    // codes 38 up, 33 page up, 40 down, 34 page down.
    static int keyForValue(int value);
    // Back to the middle, the limits of a fresh bar.
    void recentre();

private:
    void moved(int value);

    SheetView &m_view;
    bool m_recentring = false;
};

} // namespace kz::sheet
