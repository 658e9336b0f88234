#pragma once
// The interface switch of the main program. Every long or modal operation runs
// on the one user-interface thread; meanwhile the user must reach neither the
// command bar nor any estimate window, and afterwards only the active estimate
// window's controls are live. The protocol of a long operation:
//
//     SetWindowsEnabled(0); OperationInProgress = -1;
//     ... the work (inner routines may call SetWindowsEnabled(-1): no effect) ...
//     OperationInProgress = 0; SetWindowsEnabled(-1);
//
// The calls do not nest: one enabling call undoes any number of disabling calls;
// nesting is carried by OperationInProgress and WindowClosing alone. Event
// handlers that must ignore the user while the interface is disabled test
// WindowsDisabled first.

#include <QString>
#include <functional>

class QWidget;

namespace kz {

// -1 while a long operation runs with the interface disabled.
extern qint16 OperationInProgress;
// -1 while an estimate window is being closed.
extern qint16 WindowClosing;
// -1 after the last SetWindowsEnabled disabled the interface, 0 after it enabled it.
extern qint16 WindowsDisabled;
// How many times SetWindowsEnabled enabled the interface: an operation that
// found it disabled is over once the count moved.
extern quint32 WindowsEnabledCount;
// The highlighter mode of the active quotation grid: 0 off, 1 to 6 a colour, 7 the eraser.
extern qint16 HighlighterColour;
// Set by an estimate window whose close is refused while the program quits.
extern bool QuitRefused;
// -1 while clicks on the command bar are to be handled, 0 while code changes its tools.
extern qint16 CommandBarReady;

// The main window (never disabled by the switch) and the command bar's own
// enabling, installed by the main window and the command bar.
void setMainWindowForInterfaceState(QWidget *mainWindow);
void setCommandBarEnabler(std::function<void(bool enabled)> enabler);
// Holds (true) or releases (false) the command bar's redraw: while held, the
// bar's switches wait, and its widgets take the last one when released.
// Installed by the command bar.
void setCommandBarHolder(std::function<void(bool hold)> holder);
// Ends the highlighter mode of the active quotation grid (installed by the
// quotation sheet; until then it only clears HighlighterColour).
void setHighlighterEnder(std::function<void()> ender);

// Enables (-1) or disables (0) the command bar and every open estimate window.
// Disabling also holds the main window's drawing until the interface is
// enabled again, or 300 ms at most (as long as a progress panel waits before
// it shows): a short operation is drawn once, at its end.
void SetWindowsEnabled(qint16 enabled);
// The protocol above as guards, so that no way out of an operation (an
// exception included) leaves the interface disabled or a flag set.
//
// WindowsDisabledGuard disables the interface for its life and enables it
// again when it ends; OperationGuard also holds OperationInProgress at -1.
// Like the calls they wrap they do not nest: the end of an inner guard
// enables the interface as one enabling call does.
class WindowsDisabledGuard
{
public:
    WindowsDisabledGuard() { SetWindowsEnabled(0); }
    ~WindowsDisabledGuard() { SetWindowsEnabled(-1); }
    WindowsDisabledGuard(const WindowsDisabledGuard &) = delete;
    WindowsDisabledGuard &operator=(const WindowsDisabledGuard &) = delete;
};

// A WindowsDisabledGuard for work that runs no event loop of its own (a
// silent pass of the engine): the user can reach nothing meanwhile, so the
// command bar's widgets are not switched off and on again; they show the
// bar's state when the guard ends. The windows are switched as by the plain
// guard, under a hold of their switches (RegisteredEstimateWindow): their
// widgets show the last switch when the guard ends.
class QuietWindowsDisabledGuard
{
public:
    QuietWindowsDisabledGuard();
    ~QuietWindowsDisabledGuard();
    QuietWindowsDisabledGuard(const QuietWindowsDisabledGuard &) = delete;
    QuietWindowsDisabledGuard &operator=(const QuietWindowsDisabledGuard &) = delete;
};

class OperationGuard
{
public:
    OperationGuard();
    ~OperationGuard();
    OperationGuard(const OperationGuard &) = delete;
    OperationGuard &operator=(const OperationGuard &) = delete;
};

// Holds a -1 / 0 flag (WindowClosing, a window's RunningRecall) at `value`
// for its life and gives back the value it found.
class FlagGuard
{
public:
    explicit FlagGuard(qint16 &flag, qint16 value = -1) : m_flag(flag), m_found(flag) { flag = value; }
    ~FlagGuard() { restore(); }
    // Gives the value back before the guard's end (the work that needed the
    // flag is over; what follows must see it as it was).
    void restore() { m_flag = m_found; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    qint16 &m_flag;
    qint16 m_found;
};

// Gives the focus to the control of the active view.
void FocusActiveView();
void EndHighlighterMode();

// An operation ended by a failure nobody handled on the way (a database
// error from a command, an edit or a timer): the user is told, the interface
// comes back, and the program and its other windows go on.
void ReportOperationFailure(int number, const QString &description);

// The two notices of the command dispatcher.
void NoticeInsertXLGroups();
void WarnStructureLocked();

// `text` cut to its last (width - 3) characters behind "..." when longer, in
// proper case; "?" for a width below 4.
QString ShortenForCaption(const QString &text, int width);
// The 1-based position of `toFind` in `text` (exact comparison); 0 when absent.
int FindInText(const QString &text, const QString &toFind);

} // namespace kz
