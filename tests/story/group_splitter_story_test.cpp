// A contractor widens or narrows the list of groups by dragging the splitter
// beside it: the list keeps the width he leaves it at, held within what the
// display mode allows (500 to 5800 twips browsing, 750 to 9000 in edit
// mode), and the window opens again with it.

#include "story.h"

#include "common/folders.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "tests/support/group_databases.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QSplitter>
#include <QSplitterHandle>

namespace kz {
namespace {

constexpr int kTwipsPerPixel = 15;

class GroupSplitterStory : public Story
{
protected:
    ListGroupMatrix &openLibrary() { return openGroupLibrary(1, QStringLiteral("Cloisons.GRP")); }
    // The splitter's handle pressed, dragged to `twips` from the window's
    // left edge of the list and let go, as the mouse does it.
    static void dragSplitter(ListGroupMatrix &browser, int twips)
    {
        QSplitter &splitter = browser.splitter();
        QSplitterHandle *handle = splitter.handle(1);
        ASSERT_TRUE(handle);
        const QPoint inside(handle->width() / 2, handle->height() / 2);
        const QPoint from = handle->mapToGlobal(inside);
        const int listLeft = splitter.widget(0)->mapToGlobal(QPoint(0, 0)).x();
        const QPoint to(listLeft + twips / kTwipsPerPixel + handle->width() / 2, from.y());
        QMouseEvent press(QEvent::MouseButtonPress, inside, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &press);
        const QPoint local = handle->mapFromGlobal(to);
        QMouseEvent move(QEvent::MouseMove, local, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, local, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &release);
        QCoreApplication::processEvents();
    }
    static int listWidth(ListGroupMatrix &browser) { return browser.splitter().sizes().value(0) * kTwipsPerPixel; }
};

TEST_F(GroupSplitterStory, TheListKeepsTheWidthTheUserLeavesWithinTheLimitsOfTheMode)
{
    startProgram();
    PathTable[1] = dataFile(QStringLiteral("Bases/"));
    QDir().mkpath(PathTable.value(1));
    makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                      {{QStringLiteral("Bandes"), QStringLiteral("ZB"), QStringLiteral("ml"), 0,
                        {{QStringLiteral("Bande à joint"), QStringLiteral("BJ"), 3, QStringLiteral("Tarif.KZB")}}}});
    ListGroupMatrix &browser = openLibrary();
    EXPECT_EQ(browser.splitterPosition(), 5800);
    browser.resize(1500, 800); // the lines beside want room
    QCoreApplication::processEvents();

    // Narrowed to 3000 twips, then pushed past the least width.
    ASSERT_NO_FATAL_FAILURE(dragSplitter(browser, 3000));
    EXPECT_EQ(browser.splitterPosition(), 3000);
    EXPECT_EQ(listWidth(browser), 3000);
    ASSERT_NO_FATAL_FAILURE(dragSplitter(browser, 150));
    EXPECT_EQ(browser.splitterPosition(), 500);
    EXPECT_EQ(listWidth(browser), 495); // 500 twips on whole pixels
    browser.close();
    settle();

    // Opened again: the list as narrow as it was left.
    ListGroupMatrix &again = openLibrary();
    again.resize(1500, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(again.splitterPosition(), 500);
    EXPECT_EQ(listWidth(again), 495);

    // Edit mode takes at least 750 twips (and allows up to 9000).
    clickTool(again, "ID_EditMode");
    ASSERT_EQ(again.SharedModeEdit, 1);
    EXPECT_EQ(again.splitterPosition(), 750);
    EXPECT_GE(listWidth(again), 750);
    ASSERT_NO_FATAL_FAILURE(dragSplitter(again, 1500));
    EXPECT_EQ(again.splitterPosition(), 1500);
    EXPECT_GE(listWidth(again), 1500);
    ASSERT_NO_FATAL_FAILURE(dragSplitter(again, 400));
    EXPECT_EQ(again.splitterPosition(), 750);
    EXPECT_GE(listWidth(again), 750); // no narrower than its controls either

    // Browsing again, the width left in edit mode, which browsing allows.
    clickTool(again, "ID_Large");
    ASSERT_EQ(again.SharedModeEdit, 0);
    EXPECT_EQ(again.splitterPosition(), 750);
    EXPECT_EQ(listWidth(again), 750);
    ASSERT_NO_FATAL_FAILURE(dragSplitter(again, 4500));
    EXPECT_EQ(again.splitterPosition(), 4500);
    again.close();
    settle();
}

} // namespace
} // namespace kz
