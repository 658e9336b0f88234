/*
 * Checks the switch that disables and enables the interface, through its effect on flags, command
 * bar, window controls, focus and drawing. The fixture puts two recording windows in registry
 * slots 0 and 1, makes slot 1 current and lets a callback note the bar's state; the tests then
 * call the switch or its guards and read what was recorded. The last two tests use real Qt widgets
 * and count the events they receive. The flags, the registry and the callbacks are global, so
 * SetUp brings them to known values before a test and what refers to a test's own objects is taken
 * out again after it.
 */
#include "interface_state.h"

#include "window_registry.h"

#include "platform/bar/command_bar.h"
#include "platform/bar/command_bar_view.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QScopeGuard>
#include <QTest>
#include <QToolBar>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace kz;

namespace {

// Records the enabled state the switch leaves on each part of a window.
class SwitchedWindow : public RegisteredEstimateWindow
{
public:
    bool window = true, tree = true, grids[3] = {true, true, true};
    // -2 stands for "no focus call yet", a value none of the expected results uses.
    int focused = -2; // -1 tree, 0..2 a grid

    // The view is set as a letter and converted here, so a test changes it by assigning a string.
    View TheWhereAmI() const override { return viewOfLetter(view); }
    void unloadWindow() override {}
    void setWindowEnabled(bool enabled) override { window = enabled; }
    void setTreeEnabled(bool enabled) override { tree = enabled; }
    void setGridEnabled(int grid, bool enabled) override { grids[grid] = enabled; }
    void focusTree() override { focused = -1; }
    void focusGrid(int grid) override { focused = grid; }
    void closeEstimate() override {}
    void commitAndBeginTransaction() override {}
    void activateWindow() override {}
    // Leaves out the window's own flag: an inactive window is enabled as a whole while its tree
    // and grids stay off.
    bool controlsLive() const { return tree && grids[0] && grids[1] && grids[2]; }
    QString view = QStringLiteral("A");
};

class InterfaceStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Back to one free slot, so the loop below gets slot 0, marks it, then gets a new slot 1:
        // window i sits in slot i.
        EstimateWindows.reset();
        OperationInProgress = WindowClosing = WindowsDisabled = HighlighterColour = CommandBarReady = 0;
        setCommandBarEnabler([this](bool enabled) { m_barEnabled = enabled; });
        for (int i = 0; i < 2; ++i) {
            const int slot = AllocEstimateWindowSlot();
            EstimateWindows[slot].SlotWindow = &m_windows[i];
            // The mark has to come before the next allocation, which would otherwise hand out slot
            // 0 again.
            EstimateWindows[slot].WindowInUse = -1;
        }
        // m_windows[1] is the active window in the tests, m_windows[0] the inactive one.
        CurrentWindowIndex = 1;
    }
    void TearDown() override
    {
        // The callback captures the fixture and the slots point at its windows; both are dropped
        // before the fixture is destroyed. The registry's reset does not unload the windows.
        setCommandBarEnabler({});
        EstimateWindows.reset();
        OperationInProgress = WindowClosing = WindowsDisabled = 0;
    }

    SwitchedWindow m_windows[2];
    bool m_barEnabled = true;
};

} // namespace

TEST_F(InterfaceStateTest, OnlyTheActiveWindowHasLiveControlsAfterEnabling)
{
    SetWindowsEnabled(0);
    EXPECT_FALSE(m_barEnabled);
    EXPECT_EQ(WindowsDisabled, -1);
    EXPECT_EQ(CommandBarReady, 0);
    EXPECT_FALSE(m_windows[0].window || m_windows[1].window);

    SetWindowsEnabled(-1);
    EXPECT_TRUE(m_barEnabled);
    EXPECT_EQ(CommandBarReady, -1);
    // Both windows come back as wholes; only the controls inside them differ between active and
    // inactive.
    EXPECT_TRUE(m_windows[0].window && m_windows[1].window);
    EXPECT_FALSE(m_windows[0].tree || m_windows[0].grids[0]) << "the inactive window's controls stay off";
    EXPECT_TRUE(m_windows[1].controlsLive());
    EXPECT_EQ(CurrentWindowIndex, 1);
}

TEST_F(InterfaceStateTest, ABusyFlagKeepsTheInterfaceDisabled)
{
    // Either flag alone must be enough to refuse enabling, so the same steps run once for each.
    for (qint16 *flag : {&OperationInProgress, &WindowClosing}) {
        SetWindowsEnabled(0);
        *flag = -1;
        // Any value but 0 would do: it shows that the refused call below still resets the colour.
        HighlighterColour = 3;
        SetWindowsEnabled(-1);
        EXPECT_FALSE(m_barEnabled);
        EXPECT_EQ(CommandBarReady, 0);
        EXPECT_EQ(WindowsDisabled, -1);
        EXPECT_EQ(HighlighterColour, 0) << "the highlighter ends even when the call is skipped";
        // A second disabling in the same round: the single enabling call below must undo both,
        // which shows that WindowsDisabled is a state and not a count.
        SetWindowsEnabled(0);
        EXPECT_EQ(WindowsDisabled, -1) << "disabling works while busy";
        *flag = 0;
        SetWindowsEnabled(-1);
        EXPECT_EQ(WindowsDisabled, 0) << "one enabling call undoes the disabling calls";
    }
}

TEST_F(InterfaceStateTest, FocusFollowsTheView)
{
    // Views map to grids as M and N to 2, E to 1, A and B to 0; T has only the tree, hence -1.
    const struct {
        QString view;
        int focused;
    } cases[] = {{QStringLiteral("M"), 2}, {QStringLiteral("N"), 2}, {QStringLiteral("E"), 1},
                 {QStringLiteral("A"), 0}, {QStringLiteral("B"), 0}, {QStringLiteral("T"), -1}};
    for (const auto &c : cases) {
        m_windows[1].view = c.view;
        // Without this reset, N would pass on the 2 left by M, and B on the 0 left by A, even if
        // no focus call were made.
        m_windows[1].focused = -2;
        FocusActiveView();
        EXPECT_EQ(m_windows[1].focused, c.focused) << c.view.toStdString();
    }
}

TEST(InterfaceTexts, ShortenForCaptionAndFindInText)
{
    // With a width of 3 the dots alone would fill the caption, so the result is a question mark.
    EXPECT_EQ(ShortenForCaption(QStringLiteral("abc"), 3), QStringLiteral("?"));
    EXPECT_EQ(ShortenForCaption(QStringLiteral("/home/me/mon DEVIS.dvz"), 30), QStringLiteral("/home/me/mon DEVIS.dvz"))
        << "a path keeps its case";
    // A text exactly as long as the limit is shortened too: three dots and the last seven letters
    // make 10.
    EXPECT_EQ(ShortenForCaption(QStringLiteral("abcdefghij"), 10), QStringLiteral("...defghij")) << "the word begins with its dots";
    EXPECT_EQ(ShortenForCaption(QStringLiteral("abcdefghij"), 10).size(), 10);
    // Positions count from 1 and 0 means not found: an empty search text is found at 1, and "abc"
    // in "xxabc" at 3. Case matters.
    EXPECT_EQ(FindInText(QStringLiteral("abc"), QString()), 1);
    EXPECT_EQ(FindInText(QString(), QStringLiteral("a")), 0);
    EXPECT_EQ(FindInText(QStringLiteral("ABC"), QStringLiteral("abc")), 0);
    EXPECT_EQ(FindInText(QStringLiteral("xxabc"), QStringLiteral("abc")), 3);
}

TEST_F(InterfaceStateTest, AnOperationThatFailsLeavesNothingDisabledNorFlagged)
{
    qint16 recall = 0;
    try {
        const OperationGuard operation;
        // Declared after the operation guard and so destroyed before it: WindowClosing is 0 again
        // when the operation ends. In the other order the flag would still refuse the enabling.
        const FlagGuard closing(WindowClosing);
        const FlagGuard recalling(recall);
        EXPECT_EQ(WindowsDisabled, -1);
        EXPECT_EQ(OperationInProgress, -1);
        EXPECT_EQ(WindowClosing, -1);
        EXPECT_FALSE(m_barEnabled);
        throw std::runtime_error("the database refused the write");
    } catch (const std::runtime_error &) {
    }
    // Reached after the unwinding has run the three destructors, with no explicit clean-up in the
    // test.
    EXPECT_EQ(OperationInProgress, 0);
    EXPECT_EQ(WindowClosing, 0);
    EXPECT_EQ(recall, 0);
    EXPECT_EQ(WindowsDisabled, 0);
    EXPECT_TRUE(m_barEnabled);
    EXPECT_TRUE(m_windows[1].controlsLive());
}

TEST_F(InterfaceStateTest, AFlagGuardGivesBackTheValueItFound)
{
    qint16 recall = -1;
    {
        // The flag is already -1, so a guard that simply wrote 0 at its end would fail the check
        // after this block.
        const FlagGuard inner(recall);
        EXPECT_EQ(recall, -1);
    }
    EXPECT_EQ(recall, -1) << "an inner guard leaves the outer code's flag set";
    {
        // The second argument is the value held during the scope; the -1 found before comes back
        // at its end.
        const FlagGuard cleared(recall, 0);
        EXPECT_EQ(recall, 0);
    }
    EXPECT_EQ(recall, -1);
}

namespace {

// Counts the events of one kind a widget receives: the switches of its
// enabled state, the times it is drawn.
class EventCount : public QObject
{
public:
    explicit EventCount(QEvent::Type type) : m_type(type) {}
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        // False lets the event go on to the widget, so counting does not change its behaviour.
        return false;
    }

private:
    QEvent::Type m_type;
};

} // namespace

// A silent pass disables the interface without switching the bar's widgets
// off and on; they show the bar's state when it ends, disabled when an
// operation around the pass keeps the interface disabled.
TEST_F(InterfaceStateTest, AQuietGuardLeavesTheBarWidgetsAsTheyEndUp)
{
    QMainWindow main;
    bar::CommandBar commandBar;
    commandBar.addTool("ID_Save", bar::ToolKind::Button)->setCaption("&Enregistrer");
    commandBar.addBand("General")->setEntries({"ID_Save"});
    bar::CommandBarView view(commandBar, main);
    // Replaces the fixture's callback, so m_barEnabled no longer follows the switch and the checks
    // below read the bar and its widget.
    setCommandBarEnabler([&commandBar](bool enabled) {
        commandBar.setRedraw(false);
        commandBar.setEnabled(enabled);
        commandBar.setRedraw(true);
    });
    setCommandBarHolder([&commandBar](bool hold) { hold ? commandBar.holdRedraw() : commandBar.releaseRedraw(); });
    QToolBar *toolBar = view.toolBar("General");
    ASSERT_NE(toolBar, nullptr);
    EventCount changes(QEvent::EnabledChange);
    toolBar->installEventFilter(&changes);

    const struct
    {
        const char *what;
        qint16 operation;
        bool enabledAfter;
        int switches;
    } cases[] = {{"a pass on its own", 0, true, 0}, {"a pass inside an operation", -1, false, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an enabled bar; the count is cleared afterwards so that this
        // call's own change is not included.
        SetWindowsEnabled(-1);
        changes.count = 0;
        {
            const QuietWindowsDisabledGuard quiet;
            EXPECT_EQ(WindowsDisabled, -1);
            EXPECT_FALSE(m_windows[1].controlsLive()) << "the windows are switched as ever";
            EXPECT_TRUE(toolBar->isEnabled());
            // Set inside the guard's scope so that the guard finds the flag when it ends. With -1
            // the enabling is refused, and the tool bar goes from enabled to disabled in one
            // change; with 0 it never changes.
            OperationInProgress = c.operation;
        }
        EXPECT_EQ(toolBar->isEnabled(), c.enabledAfter);
        EXPECT_EQ(commandBar.isEnabled(), c.enabledAfter);
        EXPECT_EQ(changes.count, c.switches);
        EXPECT_EQ(m_windows[1].controlsLive(), c.enabledAfter);
        // Must be cleared before the next enabling call, which would be refused otherwise.
        OperationInProgress = 0;
    }
    // The last case left the bar disabled; an ordinary enabling must still reach the widget once
    // the hold is over.
    SetWindowsEnabled(-1);
    EXPECT_TRUE(toolBar->isEnabled());
    // The callback refers to the local command bar, and TearDown clears only the enabler.
    setCommandBarHolder({});
}

// Disabling holds the main window's drawing: until the interface is enabled
// again, or for as long as a progress panel waits before it shows when an
// operation keeps it disabled longer. What changed meanwhile is drawn then,
// and only that. A window whose own code holds its drawing is left to it.
TEST_F(InterfaceStateTest, DisablingHoldsTheMainWindowsDrawingForAShortWhile)
{
    QMainWindow main;
    main.resize(300, 100);
    auto *centre = new QWidget;
    // The two children lie apart, at x 0 to 99 and 150 to 249, so repainting one gives no reason
    // to repaint the other.
    auto *changed = new QWidget(centre), *still = new QWidget(centre);
    changed->setGeometry(0, 0, 100, 50);
    still->setGeometry(150, 0, 100, 50);
    main.setCentralWidget(centre);
    EventCount changedPaints(QEvent::Paint), stillPaints(QEvent::Paint);
    changed->installEventFilter(&changedPaints);
    still->installEventFilter(&stillPaints);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    setMainWindowForInterfaceState(&main);
    // Runs on every way out, before the main window declared above is destroyed.
    const auto unset = qScopeGuard([] { setMainWindowForInterfaceState(nullptr); });
    // update() only requests a paint; the paint event arrives while events are processed.
    const auto settle = [] {
        for (int k = 0; k < 3; ++k)
            QCoreApplication::processEvents();
    };
    settle();
    // Drops the paints of the first showing.
    changedPaints.count = stillPaints.count = 0;

    // The hold lasts 300 ms: what is drawn before that is checked only
    // when the machine did not take that long to get there.
    constexpr qint64 kHeldMs = 300;
    QElapsedTimer sinceHold;
    // Started before the hold, so the measured time is never shorter than the hold's own age.
    sinceHold.start();
    SetWindowsEnabled(0);
    SetWindowsEnabled(0); // a second disabling keeps the one hold
    changed->update();
    settle();
    // Read before the clock: if the clock then shows less than 300 ms, the count was surely taken
    // during the hold.
    int drawn = changedPaints.count;
    if (sinceHold.elapsed() < kHeldMs)
        EXPECT_EQ(drawn, 0) << "nothing is drawn while the hold lasts";
    SetWindowsEnabled(-1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changedPaints.count > 0; }, 5000)) << "what changed is drawn at the end";
    settle();
    EXPECT_EQ(stillPaints.count, 0) << "what did not change is not drawn again";
    EXPECT_TRUE(main.updatesEnabled());

    // An operation that lasts: what it changes is drawn after a while.
    changedPaints.count = 0;
    sinceHold.restart();
    SetWindowsEnabled(0);
    OperationInProgress = -1;
    SetWindowsEnabled(-1); // refused: the operation runs
    changed->update();
    settle();
    drawn = changedPaints.count;
    if (sinceHold.elapsed() < kHeldMs)
        EXPECT_EQ(drawn, 0);
    // The enabling was refused, so only the end of the timed hold can let this paint through; the
    // check below confirms that the interface is still disabled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return changedPaints.count > 0; }, 5000));
    EXPECT_EQ(WindowsDisabled, -1);
    OperationInProgress = 0;
    SetWindowsEnabled(-1);

    // The window's own hold stays its own.
    main.setUpdatesEnabled(false);
    // A disabling and enabling pair must not turn back on the updates that the window turned off
    // itself.
    SetWindowsEnabled(0);
    SetWindowsEnabled(-1);
    EXPECT_FALSE(main.updatesEnabled());
    main.setUpdatesEnabled(true);
}
