/*
 * Checks the table of estimate windows and the table of article browser windows: which slot is
 * handed out, when a table shrinks, which slot becomes current and which view is reported. The
 * tables, the current index and the opening flag are globals, so the fixture puts them back before
 * each test. Fake windows sit in the slots; a test gives them a view letter and reads back whether
 * they were unloaded.
 */
#include "window_registry.h"

#include "common/pricedb/windows/browser_windows.h"
#include <gtest/gtest.h>

using namespace kz;

namespace {

// Only the view and the unloading matter here; the other calls do nothing. The letter is read at
// each call, so a test can change the view after the window is open.
class FakeWindow : public RegisteredEstimateWindow
{
public:
    QString view;
    bool unloaded = false;
    View TheWhereAmI() const override { return viewOfLetter(view); }
    void unloadWindow() override { unloaded = true; }
    void setWindowEnabled(bool) override {}
    void setTreeEnabled(bool) override {}
    void setGridEnabled(int, bool) override {}
    void focusTree() override {}
    void focusGrid(int) override {}
    void closeEstimate() override {}
    void commitAndBeginTransaction() override {}
    void activateWindow() override {}
};

class WindowRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EstimateWindows.reset();
        ArticleWindowRegistry.reset();
        CurrentWindowIndex = 0;
        WindowOpening = 0;
    }
    // The table points into m_windows, so it is emptied before the fixture and its windows are
    // destroyed.
    void TearDown() override { EstimateWindows.reset(); }

    // Opens a window as the open command does: slot, current, loaded, in use.
    int open(FakeWindow *window, const QString &view = QStringLiteral("A"))
    {
        const int slot = AllocEstimateWindowSlot();
        CurrentWindowIndex = qint16(slot);
        EstimateWindows[slot].SlotWindow = window;
        window->view = view;
        // Until this mark is set the slot counts as free, and the next allocation would hand it
        // out again.
        EstimateWindows[slot].WindowInUse = -1;
        return slot;
    }

    FakeWindow m_windows[4];
};

} // namespace

TEST_F(WindowRegistryTest, FreedSlotsAreReusedAndTheTableShrinksAtItsEnd)
{
    EXPECT_EQ(open(&m_windows[0]), 0);
    EXPECT_EQ(open(&m_windows[1]), 1);
    EXPECT_EQ(open(&m_windows[2]), 2);

    FreeEstimateWindowSlot(1);
    EXPECT_TRUE(m_windows[1].unloaded);
    EXPECT_EQ(EstimateWindows.upperBound(), 2) << "a slot in the middle stays";
    EXPECT_EQ(CurrentWindowIndex, 2) << "the highest slot in use becomes current";
    EXPECT_EQ(open(&m_windows[3]), 1) << "the lowest free slot is taken again";

    FreeEstimateWindowSlot(1);
    FreeEstimateWindowSlot(2);
    EXPECT_EQ(EstimateWindows.upperBound(), 1) << "one slot less per call: slot 1 stays, free";
    EXPECT_EQ(CurrentWindowIndex, 0);

    FreeEstimateWindowSlot(0);
    EXPECT_EQ(EstimateWindows.upperBound(), 1);
    // Slot 1 is free already. Freeing slot 0 cut nothing because it is not the end of the table;
    // this second call on slot 1 takes the end off.
    FreeEstimateWindowSlot(1);
    EXPECT_EQ(EstimateWindows.upperBound(), 0) << "never below one slot";
    EXPECT_EQ(CurrentWindowIndex, 0);
    EXPECT_EQ(WhereAmI(), View::None);
}

TEST_F(WindowRegistryTest, ALoadingWindowDoesNotCountAsInUse)
{
    const int slot = AllocEstimateWindowSlot();
    // WindowInUse is left unset, which is the state of a slot between its allocation and the end
    // of loading.
    EstimateWindows[slot].SlotWindow = &m_windows[0];
    WindowOpening = -1;
    EXPECT_EQ(WhereAmI(), View::None) << "no window has finished opening";
    EXPECT_EQ(AllocEstimateWindowSlot(), slot) << "a slot still loading counts as free";
    FreeEstimateWindowSlot(slot);
    EXPECT_EQ(WindowOpening, 0) << "a failed load clears the opening flag";
}

TEST_F(WindowRegistryTest, WhereAmIAnswersTheActiveWindowsView)
{
    open(&m_windows[0], QStringLiteral("M"));
    open(&m_windows[1], QStringLiteral("E"));
    EXPECT_EQ(WhereAmI(), View::E);
    CurrentWindowIndex = 0;
    EXPECT_EQ(WhereAmI(), View::M);
    m_windows[0].view.clear();
    EXPECT_EQ(WhereAmI(), View::A) << "still empty after the waits";
}

TEST_F(WindowRegistryTest, BrowserSlotsAreTakenInUseAndReleased)
{
    // A browser slot is in use as soon as it is allocated: the second call gets 1 with no mark set
    // in between, unlike an estimate slot.
    EXPECT_EQ(AllocArticleWindowSlot(), 0);
    EXPECT_EQ(AllocArticleWindowSlot(), 1);
    EXPECT_TRUE(ArticleWindowRegistry.isInUse(1));
    FreeArticleWindowSlot(1);
    EXPECT_EQ(ArticleWindowRegistry.upperBound(), 0);
    EXPECT_EQ(AllocArticleWindowSlot(), 1);
}

TEST_F(WindowRegistryTest, ClosingClearsTheSlotsPaths)
{
    EstimateWindowSlot slot;
    slot.WindowFilePath = QStringLiteral("/tmp/a.DEV");
    slot.WindowArchivePath = QStringLiteral("/tmp/a.DVZ");
    slot.WindowIsZipped = -1;
    slot.resetForClose();
    EXPECT_TRUE(slot.WindowFilePath.isEmpty());
    EXPECT_TRUE(slot.WindowArchivePath.isEmpty());
    EXPECT_EQ(slot.WindowIsZipped, 0);
    // Longer text is cut to the width, shorter text is filled with blanks at its end.
    EXPECT_EQ(fixedText(QStringLiteral("EURO"), 3), QStringLiteral("EUR"));
    EXPECT_EQ(fixedText(QStringLiteral("F"), 3), QStringLiteral("F  "));
}
