/*
 * Hands out numbered slots for open browser windows from two tables, one for article browsers and
 * one for group browsers. Allocation marks a slot in use with -1, the window itself is stored
 * separately, and release clears both. The free functions forward to the tables and turn a failed
 * release into an error message.
 */
#include "browser_windows.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QWidget>

namespace kz {

static_assert(kReplaceFieldsMaskAtStart == 3903);

BrowserWindowRegistry ArticleWindowRegistry;
BrowserWindowRegistry GroupWindowRegistry;
int ReplaceFieldsMask = kReplaceFieldsMaskAtStart;

// --- Browser windows -----------------------------------------------------------------

bool BrowserWindowRegistry::isInUse(int slot) const
{
    return slot >= 0 && slot <= upperBound() && m_slots[size_t(slot)].inUse == -1;
}

QWidget *BrowserWindowRegistry::window(int slot) const
{
    return slot >= 0 && slot <= upperBound() ? m_slots[size_t(slot)].window.data() : nullptr;
}

void BrowserWindowRegistry::setWindow(int slot, QWidget *window)
{
    if (slot >= 0 && slot <= upperBound())
        m_slots[size_t(slot)].window = window;
}

int BrowserWindowRegistry::allocate()
{
    int slot = 0;
    // The lowest free slot is reused before the table grows: with slots 0 and 2 in use, the next
    // one given is 1.
    while (slot <= upperBound() && m_slots[size_t(slot)].inUse != 0)
        ++slot;
    if (slot > upperBound())
        m_slots.emplace_back();
    m_slots[size_t(slot)].inUse = -1;
    return slot;
}

bool BrowserWindowRegistry::release(int slot)
{
    if (slot < 0 || slot > upperBound())
        return false;
    m_slots[size_t(slot)].window = nullptr;
    m_slots[size_t(slot)].inUse = 0;
    // At most one slot is dropped per release: freeing 1 and then 2 of three leaves slot 1 as a
    // free last entry.
    if (slot > 0 && slot == upperBound())
        m_slots.pop_back();
    return true;
}

void BrowserWindowRegistry::reset()
{
    m_slots.clear();
    m_slots.resize(1);
}

// --- The program's registries --------------------------------------------------------

int AllocArticleWindowSlot()
{
    return ArticleWindowRegistry.allocate();
}

int AllocGroupWindowSlot()
{
    return GroupWindowRegistry.allocate();
}

void FreeArticleWindowSlot(int slot)
{
    if (!ArticleWindowRegistry.release(slot))
        showMessage(msg(3445), MessageIcon::Critical);
}

void FreeGroupWindowSlot(int slot)
{
    if (!GroupWindowRegistry.release(slot))
        showMessage(msg(3446), MessageIcon::Critical);
}

} // namespace kz
