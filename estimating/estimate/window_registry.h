#pragma once
// The registry of open estimate windows: one slot per estimate window, numbered
// from 0, holding the window and the paths of its estimate. CurrentWindowIndex names the active slot, and
// WhereAmI answers the question asked before nearly every command: which view
// the active window shows. The browsers of the price databases keep two smaller
// registries of the same kind (common/pricedb/windows/browser_windows.h).
//
// Slots never move while a window lives (its temporary files are named after
// its slot): the table only grows or shrinks at its end, one slot at a time,
// and never below one slot.

#include "view.h"

#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <vector>

class QWidget;

namespace kz {

class EstimateContext;

// What the registry, the interface switch and the shut-down need of an
// estimate window. The estimate window implements it.
class RegisteredEstimateWindow
{
public:
    virtual ~RegisteredEstimateWindow() = default;

    // The open estimate the window shows; null for a window without one.
    virtual EstimateContext *estimateContext() { return nullptr; }
    // The window's view; View::Opening while it opens.
    virtual View TheWhereAmI() const = 0;
    // Unloads the window (its own unload handling runs).
    virtual void unloadWindow() = 0;

    // The enabled states the interface switch sets: the window, its task tree
    // and its three grids (0 quotation, 1 environment, 2 minute).
    virtual void setWindowEnabled(bool enabled) = 0;
    virtual void setTreeEnabled(bool enabled) = 0;
    virtual void setGridEnabled(int grid, bool enabled) = 0;
    // Counted holds on those switches, for work that handles no event
    // meanwhile: a window that holds them may keep its widgets as they are and
    // give them only the last switch when the last hold is released (a
    // disabling undone before anything is drawn changes nothing on screen).
    virtual void holdEnabledSwitches(bool) {}
    virtual void focusTree() = 0;
    virtual void focusGrid(int grid) = 0;

    // The window's close command (File command 3); it may be refused by the user.
    virtual void closeEstimate() = 0;
    // Commits the window's pending minute transaction and opens the next one.
    virtual void commitAndBeginTransaction() = 0;
    // Makes the window the active MDI child and brings it to the front.
    virtual void activateWindow() = 0;
    // Hides the tips the window shows over its controls (a command is running).
    virtual void hideTips() {}
    // Ends a pending pick of the task to link the current task to: the
    // sheet takes its own pointer back and the next click on it is a plain
    // click again.
    virtual void endLinkPick() {}
    // An item of the Help menu chosen while the window is active (1 the help
    // contents, 3 the about box): the window ends what it must, then hands
    // the item to the main window's Help menu; false when it does not take it.
    virtual bool MnuHelpItem_Click(int) { return false; }
};

// What the registry holds of one estimate window: the window, the files of
// its estimate and whether the slot is taken. Everything else an open
// estimate holds lives in its context and its subsystems' states.
struct EstimateWindowSlot
{
    RegisteredEstimateWindow *SlotWindow = nullptr;
    QString WindowFilePath;     // the working copy
    QString WindowArchivePath;  // the user-facing archive, when zipped
    qint16 WindowIsZipped = 0;
    qint16 WindowInUse = 0;

    // Clears the paths and the zipped flag as closing a window does.
    void resetForClose();
};

// Assigns a fixed text: left-aligned, padded with blanks or cut to `width`.
QString fixedText(const QString &value, int width);

class EstimateWindowRegistry
{
public:
    EstimateWindowRegistry() { m_slots.resize(1); }

    int upperBound() const { return int(m_slots.size()) - 1; }
    EstimateWindowSlot &operator[](int slot) { return m_slots.at(size_t(slot)); }
    const EstimateWindowSlot &operator[](int slot) const { return m_slots.at(size_t(slot)); }
    bool isInUse(int slot) const;
    bool anyInUse() const;
    // The slots whose window has finished opening, in slot order.
    std::vector<int> slotsInUse() const;

    // A slot for a new estimate window: the first one not in use, else a new one
    // at the end. Neither marked in use nor made current.
    int AllocEstimateWindowSlot();
    // Unloads the slot's window, clears the slot, shrinks the table when it was
    // the last slot, and makes the highest slot still in use current.
    void FreeEstimateWindowSlot(int slot);

    // Back to one free slot (start-up and tests).
    void reset();

private:
    std::vector<EstimateWindowSlot> m_slots;
};

extern EstimateWindowRegistry EstimateWindows;
// The slot of the active estimate window.
extern qint16 CurrentWindowIndex;
// -1 while the open command loads an estimate into a new window.
extern qint16 WindowOpening;

// The registry operations under the names the program uses.
int AllocEstimateWindowSlot();
void FreeEstimateWindowSlot(int slot);

// The view letter of the active estimate window, "X" when none is in use. A
// window still opening is waited for up to two seconds (events are processed
// meanwhile) and counts as "A" when its view is still empty.
View WhereAmI();

// The window of CurrentWindowIndex when that slot is in use, else nullptr.
RegisteredEstimateWindow *activeEstimateWindow();

// The windows that follow what the active estimate window shows (the group
// browsers' insertion tools) are told when it changes: another view, another
// active window, a window closed. A listener is removed by its number.
int addActiveViewListener(std::function<void()> listener);
void removeActiveViewListener(int number);
void NotifyActiveViewChanged();
// The estimate of the active window, else nullptr.
EstimateContext *activeEstimateContext();

} // namespace kz
