// A contractor works in the minute of a task with the view tabs under his
// pointer. He turns the mouse wheel there, as he would to scroll: the minute
// stays on screen, on the line he was on. A click on the tab of the bill
// shows the bill.

#include "story.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QTabBar>
#include <QWheelEvent>

using namespace kz;

namespace {

class ViewTabsStory : public Story
{
protected:
    QTabBar &viewTabs() { return *window().findChild<QTabBar *>(QStringLiteral("TabStrip1_1")); }
    // The wheel turned `notches` over the tab strip, as the window system hands it on.
    void turnWheelOverTabs(int notches)
    {
        QTabBar &tabs = viewTabs();
        const QPoint at = tabs.tabRect(tabs.currentIndex()).center();
        QWheelEvent event(at, tabs.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&tabs, &event);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(ViewTabsStory, TheWheelOverTheViewTabsChangesNoView)
{
    startProgram();
    const QString path = slabEstimate();
    openMinuteOf(path, QStringLiteral("Dalle"));
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int line = minuteRowShowing(QStringLiteral("Treillis"));
    ASSERT_GT(line, 0);
    clickCell(line, 4);
    ASSERT_TRUE(waitForWindow());

    for (const int notches : {-1, -2, 1, 3}) {
        turnWheelOverTabs(notches);
        ASSERT_TRUE(waitForWindow());
        EXPECT_EQ(window().TheWhereAmI(), View::M) << notches << " notches";
    }
    EXPECT_EQ(grid().activeRow(), line) << "still on the line he was on";
    EXPECT_EQ(viewTabs().tabText(viewTabs().currentIndex()), viewTabs().tabText(3));

    // A click on the bill's tab shows the bill.
    clickOnScreen(viewTabs(), viewTabs().tabRect(2).center());
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(window().TheWhereAmI(), View::B);
    EXPECT_EQ(viewTabs().currentIndex(), 2);
}
