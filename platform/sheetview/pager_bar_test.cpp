// The pager beside a sheet view: each move on it is one navigation key for
// the view, raised through the view's key events, and the bar rests in its
// middle again.

#include "pager_bar.h"
#include "sheet_view.h"
#include "sheet_view_listener.h"

#include <gtest/gtest.h>

namespace kz::sheet {
namespace {

class KeyLog : public SheetViewListener
{
public:
    QList<int> keys;
    bool swallow = false;
    void keyDown(int &keyCode, int) override
    {
        keys << keyCode;
        if (swallow)
            keyCode = 0;
    }
};

TEST(PagerBar, EachMoveIsOneKeyForTheViewAndTheBarComesBackToItsMiddle)
{
    Workbook book;
    for (int row = 1; row <= 200; ++row)
        book.setNumber(1, row, 1, row);
    SheetView view;
    view.resize(400, 300);
    view.setWorkbook(&book);
    KeyLog log;
    view.setListener(&log);
    PagerBar pager(view);
    view.setActiveCell(10, 1);

    const struct
    {
        QAbstractSlider::SliderAction action;
        int key;
    } moves[] = {
        {QAbstractSlider::SliderSingleStepAdd, 40},
        {QAbstractSlider::SliderSingleStepSub, 38},
        {QAbstractSlider::SliderPageStepAdd, 34},
        {QAbstractSlider::SliderPageStepSub, 33},
        {QAbstractSlider::SliderToMaximum, 34},
    };
    for (const auto &move : moves) {
        log.keys.clear();
        pager.triggerAction(move.action);
        EXPECT_EQ(log.keys, QList<int>{move.key}) << move.action;
        EXPECT_EQ(pager.value(), PagerBar::kMiddle);
    }
    // The arrows move the view's cursor one row.
    view.setActiveCell(10, 1);
    pager.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view.activeRow(), 11);
    // A key the program swallows moves nothing.
    log.swallow = true;
    pager.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view.activeRow(), 11);
    view.setListener(nullptr);
}

TEST(PagerBar, ValuesBesideTheMiddleAreArrowsAndFurtherOnesPages)
{
    EXPECT_EQ(PagerBar::keyForValue(PagerBar::kMiddle), 0);
    EXPECT_EQ(PagerBar::keyForValue(PagerBar::kMiddle - 1), 38);
    EXPECT_EQ(PagerBar::keyForValue(PagerBar::kMiddle + 1), 40);
    EXPECT_EQ(PagerBar::keyForValue(PagerBar::kMinimum), 33);
    EXPECT_EQ(PagerBar::keyForValue(PagerBar::kMaximum), 34);
}

} // namespace
} // namespace kz::sheet
