#include "interface_state.h"

#include "window_registry.h"

#include "common/error_text.h"
#include "common/message_table.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace kz {

qint16 OperationInProgress = 0;
qint16 WindowClosing = 0;
qint16 WindowsDisabled = 0;
qint16 KeepWindowsDisabled = 0;
quint32 WindowsEnabledCount = 0;
qint16 HighlighterColour = 0;
bool QuitRefused = false;
// CommandBarReady belongs to the command bar's set-up.

namespace {

// "L'opération n'a pas pu aboutir..."
constexpr int kMsgOperationFailed = 9901;

QPointer<QWidget> &mainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

std::function<void(bool)> &commandBarEnabler()
{
    static std::function<void(bool)> enabler;
    return enabler;
}

std::function<void(bool)> &commandBarHolder()
{
    static std::function<void(bool)> holder;
    return holder;
}

std::function<void()> &highlighterEnder()
{
    static std::function<void()> ender;
    return ender;
}

// The control the user was in when the interface was disabled. Disabling it
// sends the keyboard focus elsewhere, into another estimate window when
// one is open, which the workspace then brings to the front as soon as the
// program is active again (after a dialog): the control gets the focus back
// when the interface is enabled again, unless another window has become
// the current one meanwhile (an estimate opened, a window closed).
struct FocusBeforeDisabling
{
    QPointer<QWidget> widget;
    qint16 window = -1; // the current estimate window then
};

FocusBeforeDisabling &focusBeforeDisabling()
{
    static FocusBeforeDisabling focus;
    return focus;
}

// The window, its tree and its grids 2, 1, 0 in that order.
void setWindowControls(RegisteredEstimateWindow *window, bool windowEnabled, bool controlsEnabled)
{
    window->setWindowEnabled(windowEnabled);
    window->setTreeEnabled(controlsEnabled);
    for (int grid = 2; grid >= 0; --grid)
        window->setGridEnabled(grid, controlsEnabled);
}

// Holds or releases the switches of every open estimate window.
void holdWindowSwitches(bool hold)
{
    for (int slot = 0; slot <= EstimateWindows.upperBound(); ++slot)
        if (EstimateWindows.isInUse(slot) && EstimateWindows[slot].SlotWindow)
            EstimateWindows[slot].SlotWindow->holdEnabledSwitches(hold);
}

// The main window's drawing held while the interface is disabled, for as
// long as a progress panel waits before it shows: an operation over by then
// (most are) leaves the window as it was drawn, and it is drawn once, at the
// end, instead of greyed then drawn again; a longer one shows it disabled.
// The hold keeps the window's requests to draw, not its marks: what changed
// meanwhile is drawn at the end, and nothing else (a window whose updates
// were switched off would have to be drawn again whole).
constexpr int kDisabledDrawingHeldMs = 300;

class DrawingHold final : public QObject
{
public:
    bool held() const { return m_window; }
    void hold(QWidget *window)
    {
        m_window = window;
        m_requestKept = false;
        window->installEventFilter(this);
        const quint32 generation = ++m_generation;
        QTimer::singleShot(kDisabledDrawingHeldMs, window, [this, generation] {
            if (m_generation == generation)
                release();
        });
    }
    void release()
    {
        ++m_generation;
        QWidget *window = std::exchange(m_window, nullptr);
        if (!window)
            return;
        window->removeEventFilter(this);
        // The toolkit asks once for what it marked, and waits: asked again.
        if (std::exchange(m_requestKept, false))
            QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != QEvent::UpdateRequest)
            return false;
        m_requestKept = true;
        return true;
    }

private:
    QPointer<QWidget> m_window; // the window whose drawing is held
    quint32 m_generation = 0;   // of the hold its timer releases
    bool m_requestKept = false;
};

DrawingHold &drawingHold()
{
    static DrawingHold hold;
    return hold;
}

void releaseDrawing()
{
    drawingHold().release();
}

void holdDrawing()
{
    DrawingHold &hold = drawingHold();
    QWidget *window = mainWindow();
    // Held already, or by its own code for a change of its own.
    if (hold.held() || !window || !window->isVisible() || !window->updatesEnabled())
        return;
    hold.hold(window);
}

} // namespace

void setMainWindowForInterfaceState(QWidget *window)
{
    mainWindow() = window;
}

void setCommandBarEnabler(std::function<void(bool)> enabler)
{
    commandBarEnabler() = std::move(enabler);
}

void setCommandBarHolder(std::function<void(bool)> holder)
{
    commandBarHolder() = std::move(holder);
}

void setHighlighterEnder(std::function<void()> ender)
{
    highlighterEnder() = std::move(ender);
}

void SetWindowsEnabled(qint16 enabled)
{
    const bool enabling = enabled != 0;
    if (!enabling)
        holdDrawing();
    if (HighlighterColour > 0)
        EndHighlighterMode();
    if (enabling) {
        if (OperationInProgress == -1 || WindowClosing == -1 || KeepWindowsDisabled == -1)
            return;
        if (mainWindow() && !mainWindow()->isEnabled())
            mainWindow()->setEnabled(true);
    }

    const qint16 remembered = CurrentWindowIndex;
    if (!enabling && WindowsDisabled == 0)
        focusBeforeDisabling() = {QApplication::focusWidget(), remembered};
    if (commandBarEnabler())
        commandBarEnabler()(enabling);
    CommandBarReady = enabled;

    // Every other window follows the switch, but after enabling only the
    // active window has live controls.
    for (int slot = 0; slot <= EstimateWindows.upperBound(); ++slot) {
        if (slot == remembered || !EstimateWindows.isInUse(slot) || !EstimateWindows[slot].SlotWindow)
            continue;
        setWindowControls(EstimateWindows[slot].SlotWindow, enabling, false);
    }
    if (EstimateWindows.isInUse(remembered) && EstimateWindows[remembered].SlotWindow)
        setWindowControls(EstimateWindows[remembered].SlotWindow, enabling, enabling);

    WindowsDisabled = enabling ? 0 : -1;
    if (enabling) {
        releaseDrawing();
        ++WindowsEnabledCount;
        const FocusBeforeDisabling before = std::exchange(focusBeforeDisabling(), {});
        QWidget *focus = before.widget;
        if (focus && before.window == remembered && focus->isEnabled() && focus->isVisible()
            && QApplication::focusWidget() != focus)
            focus->setFocus(Qt::OtherFocusReason);
    }
    CurrentWindowIndex = remembered;
}

QuietWindowsDisabledGuard::QuietWindowsDisabledGuard()
{
    if (commandBarHolder())
        commandBarHolder()(true);
    holdWindowSwitches(true);
    SetWindowsEnabled(0);
}

QuietWindowsDisabledGuard::~QuietWindowsDisabledGuard()
{
    SetWindowsEnabled(-1);
    holdWindowSwitches(false);
    if (commandBarHolder())
        commandBarHolder()(false);
}

OperationGuard::OperationGuard()
{
    SetWindowsEnabled(0);
    OperationInProgress = -1;
}

OperationGuard::~OperationGuard()
{
    OperationInProgress = 0;
    SetWindowsEnabled(-1);
}

void FocusActiveView()
{
    const View view = WhereAmI();
    RegisteredEstimateWindow *window = activeEstimateWindow();
    if (view == View::None) {
        if (mainWindow())
            mainWindow()->setFocus();
        return;
    }
    if (!window)
        return;
    if (isMinuteView(view))
        window->focusGrid(2);
    else if (view == View::E)
        window->focusGrid(1);
    else if (view == View::A || view == View::B)
        window->focusGrid(0);
    else if (view == View::T)
        window->focusTree();
}

void EndHighlighterMode()
{
    if (!EstimateWindows.isInUse(CurrentWindowIndex))
        return;
    HighlighterColour = 0;
    // The estimate window installs the ender when it is composed.
    Q_ASSERT_X(highlighterEnder(), "EndHighlighterMode", "no highlighter ender installed");
    if (highlighterEnder())
        highlighterEnder()();
}

void NoticeInsertXLGroups()
{
    showMessage(msg(3610), MessageIcon::Information, msg(1266));
}

void WarnStructureLocked()
{
    showMessage(msg(1437) + QStringLiteral("\n\n") + msg(6954), MessageIcon::Exclamation, msg(6164));
}

QString ShortenForCaption(const QString &text, int width)
{
    if (width < 4)
        return QStringLiteral("?");
    // The text is a path: file names are case-sensitive here, so it keeps its case.
    QString result = text.right(width - 3);
    if (result.size() < text.size())
        result.prepend(QStringLiteral("..."));
    return result;
}

int FindInText(const QString &text, const QString &toFind)
{
    if (toFind.isEmpty())
        return text.isEmpty() ? 0 : 1;
    return int(text.indexOf(toFind, 0, Qt::CaseSensitive)) + 1;
}

void ReportOperationFailure(int number, const QString &description)
{
    OperationInProgress = 0;
    WindowClosing = 0;
    SetWindowsEnabled(-1);
    CommandBarReady = -1;
    // The engine's description is English, for developers: the user reads
    // the suite's message and the engine's number.
    Q_UNUSED(description);
    QString text = msg(kMsgOperationFailed);
    if (number != 0)
        text += QStringLiteral("\n\n") + engineErrorText(number);
    showMessage(text, MessageIcon::Critical);
}

} // namespace kz
