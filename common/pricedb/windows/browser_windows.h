#pragma once
// The registries of the open browsers of the price databases, one for the
// article browsers and one for the group browsers: a slot per window,
// numbered from 0, that the drags between windows and the transfers name.
// Slots never move while a window lives: the table only grows or shrinks at
// its end, and never below one slot.

#include <QPointer>
#include <QString>
#include <vector>

class QWidget;

namespace kz {

// A registry of browser windows (article or group databases).
class BrowserWindowRegistry
{
public:
    BrowserWindowRegistry() { m_slots.resize(1); }

    int upperBound() const { return int(m_slots.size()) - 1; }
    bool isInUse(int slot) const;
    QWidget *window(int slot) const;
    void setWindow(int slot, QWidget *window);

    // A slot already marked in use.
    int allocate();
    // Releases a slot; the browser is already unloading. False when the slot
    // does not exist (the caller shows its message).
    bool release(int slot);
    void reset();

private:
    struct Slot
    {
        QPointer<QWidget> window;
        qint16 inUse = 0;
    };
    std::vector<Slot> m_slots;
};

extern BrowserWindowRegistry ArticleWindowRegistry;
extern BrowserWindowRegistry GroupWindowRegistry;

// The registry operations under the names the program uses; freeing a slot
// that does not exist is told to the user.
int AllocArticleWindowSlot();
int AllocGroupWindowSlot();
void FreeArticleWindowSlot(int slot);
void FreeGroupWindowSlot(int slot);

// ReplaceFieldsMask, the fields that replacing an article copies into each
// line of a nomenclature, one bit per field. First: bits 0 to 5 and 8 to 11.
extern int ReplaceFieldsMask;
inline constexpr int kReplaceFieldsMaskAtStart = 0x3F | 0xF00;

} // namespace kz
