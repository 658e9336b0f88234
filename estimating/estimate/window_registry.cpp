/*
 * Keeps the table of open estimate windows, answers which window and view are active, and tells
 * listeners when that may have changed. A new window takes a slot from the allocation, and its
 * opener then fills the slot and marks it with -1. Freeing a slot unloads the window, picks a new
 * current slot and notifies the listeners. The queries combine the table with the global
 * CurrentWindowIndex, which can name a slot that is free or gone, so they check it before use.
 */
#include "window_registry.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"

#include <QWidget>

#include <algorithm>

namespace kz {

EstimateWindowRegistry EstimateWindows;
qint16 CurrentWindowIndex = 0;
qint16 WindowOpening = 0;

QString fixedText(const QString &value, int width)
{
    // With a width of 4, "ab" becomes "ab" and two blanks, and "abcdef" becomes "abcd".
    return value.leftJustified(width, QLatin1Char(' '), true);
}

void EstimateWindowSlot::resetForClose()
{
    WindowFilePath.clear();
    WindowArchivePath.clear();
    WindowIsZipped = 0;
}

// --- Estimate windows ----------------------------------------------------------

bool EstimateWindowRegistry::isInUse(int slot) const
{
    return slot >= 0 && slot <= upperBound() && m_slots[size_t(slot)].WindowInUse == -1;
}

bool EstimateWindowRegistry::anyInUse() const
{
    for (const EstimateWindowSlot &slot : m_slots)
        if (slot.WindowInUse == -1)
            return true;
    return false;
}

std::vector<int> EstimateWindowRegistry::slotsInUse() const
{
    std::vector<int> inUse;
    for (int i = 0; i <= upperBound(); ++i)
        if (isInUse(i))
            inUse.push_back(i);
    return inUse;
}

// The slot is not reserved: a second call before the caller sets WindowInUse returns the same one.
int EstimateWindowRegistry::AllocEstimateWindowSlot()
{
    // A slot whose window is still loading counts as free: its load either
    // finishes (and marks it) or fails (and frees it) before the next open.
    for (int i = 0; i <= upperBound(); ++i)
        if (m_slots[size_t(i)].WindowInUse == 0)
            return i;
    m_slots.emplace_back();
    return upperBound();
}

void EstimateWindowRegistry::FreeEstimateWindowSlot(int slot)
{
    if (slot < 0 || slot > upperBound())
        return;
    EstimateWindowSlot &entry = m_slots[size_t(slot)];
    if (RegisteredEstimateWindow *window = entry.SlotWindow) {
        // Emptied before the unloading, so a nested call for this slot does not unload the window
        // a second time.
        entry.SlotWindow = nullptr;
        window->unloadWindow();
    }
    entry.WindowInUse = 0;
    entry.WindowFilePath.clear();
    entry.WindowArchivePath.clear();
    entry.WindowIsZipped = 0;
    WindowOpening = 0;

    // Removes one slot at most: with slots 0 to 2 and slot 1 already free, freeing 2 leaves slot 1
    // in the table. Slot 0 always stays.
    if (slot > 0 && slot == upperBound())
        m_slots.pop_back();

    // The highest slot in use becomes current even if another window was closed. With none in use
    // the index keeps its old value.
    for (int i = upperBound(); i >= 0; --i) {
        if (isInUse(i)) {
            CurrentWindowIndex = qint16(i);
            break;
        }
    }
    NotifyActiveViewChanged();
}

void EstimateWindowRegistry::reset()
{
    // Clearing first makes slot 0 a fresh one; resizing alone would keep its content. Windows are
    // not unloaded and CurrentWindowIndex is not touched.
    m_slots.clear();
    m_slots.resize(1);
}

// --- The program's registries --------------------------------------------------------

int AllocEstimateWindowSlot()
{
    return EstimateWindows.AllocEstimateWindowSlot();
}

void FreeEstimateWindowSlot(int slot)
{
    EstimateWindows.FreeEstimateWindowSlot(slot);
}

RegisteredEstimateWindow *activeEstimateWindow()
{
    // isInUse also checks the range, so a stale index gives null instead of an exception from
    // at().
    return EstimateWindows.isInUse(CurrentWindowIndex) ? EstimateWindows[CurrentWindowIndex].SlotWindow : nullptr;
}

EstimateContext *activeEstimateContext()
{
    RegisteredEstimateWindow *window = activeEstimateWindow();
    return window ? window->estimateContext() : nullptr;
}

View WhereAmI()
{
    if (!EstimateWindows.anyInUse())
        return View::None;
    // Reads the index afresh at each call, since the active slot may change during the waits
    // below.
    auto currentView = [] {
        const int slot = CurrentWindowIndex;
        if (slot < 0 || slot > EstimateWindows.upperBound() || !EstimateWindows[slot].SlotWindow)
            return View::Opening;
        return EstimateWindows[slot].SlotWindow->TheWhereAmI();
    };
    View view = currentView();
    // A window that is still opening has no view yet: give it two seconds.
    for (int wait = 0; wait < 2 && view == View::Opening; ++wait) {
        WaitSeconds(1);
        view = currentView();
    }
    return view == View::Opening ? View::A : view;
}

namespace {

std::vector<std::pair<int, std::function<void()>>> &activeViewListeners()
{
    // Created on first use, so a listener can be added even during static initialisation.
    static std::vector<std::pair<int, std::function<void()>>> listeners;
    return listeners;
}

} // namespace

int addActiveViewListener(std::function<void()> listener)
{
    static int next = 0;
    // Numbers rise from 1 and are not handed out again, so removing an old number cannot hit a
    // later listener.
    activeViewListeners().emplace_back(++next, std::move(listener));
    return next;
}

void removeActiveViewListener(int number)
{
    auto &listeners = activeViewListeners();
    std::erase_if(listeners, [number](const auto &entry) { return entry.first == number; });
}

void NotifyActiveViewChanged()
{
    // A listener may remove itself or another: the list is walked on a copy.
    const auto listeners = activeViewListeners();
    for (const auto &entry : listeners) {
        // Looked up again for each entry, so a listener removed by an earlier one is skipped; one
        // added during the walk is first called at the next notification.
        const auto &now = activeViewListeners();
        const auto number = entry.first;
        if (std::any_of(now.begin(), now.end(), [number](const auto &other) { return other.first == number; }))
            entry.second();
    }
}

} // namespace kz
