/*
 * Holds picked articles in a fixed array, where an empty bookmark marks a free slot, and turns
 * timer ticks into the steps an idle window takes. Lookups stop at the first free slot, so
 * compact() has to follow remove() before the next find(), add() or quantityOf(), or entries
 * behind the gap go unseen. The clock owns no timer; tick() only counts and answers.
 */
#include "article_selection.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

namespace kz {

bool ArticleSelection::add(const QString &bookmark, const QString &quantity)
{
    if (find(bookmark) >= 0)
        return true;
    for (Entry &entry : m_entries) {
        if (entry.bookmark.isEmpty()) {
            entry.bookmark = bookmark;
            entry.quantity = quantity.isEmpty() ? QStringLiteral("1") : quantity;
            return true;
        }
    }
    showMessage(msg(3951), MessageIcon::Exclamation, msg(6232));
    return false;
}

int ArticleSelection::find(const QString &bookmark) const
{
    if (bookmark.isEmpty())
        return -1;
    for (int i = 0; i < kArticleSelectionSize; ++i) {
        if (m_entries[size_t(i)].bookmark.isEmpty())
            break;
        if (m_entries[size_t(i)].bookmark == bookmark)
            return i;
    }
    return -1;
}

QString ArticleSelection::quantityOf(const QString &bookmark) const
{
    const int entry = find(bookmark);
    return entry < 0 ? QString() : m_entries[size_t(entry)].quantity;
}

void ArticleSelection::remove(const QString &bookmark)
{
    const int entry = find(bookmark);
    if (entry >= 0)
        m_entries[size_t(entry)] = {};
}

void ArticleSelection::compact()
{
    // Building a fresh array leaves the slots after the last used one empty, which is where find()
    // stops.
    std::array<Entry, kArticleSelectionSize> fresh;
    size_t next = 0;
    for (const Entry &entry : m_entries)
        if (!entry.bookmark.isEmpty())
            fresh[next++] = entry;
    m_entries = fresh;
}

void ArticleSelection::clear()
{
    m_entries = {};
}

int ArticleSelection::count() const
{
    int used = 0;
    for (const Entry &entry : m_entries)
        used += entry.bookmark.isEmpty() ? 0 : 1;
    return used;
}

QString ArticleSelection::bookmarkAt(int position) const
{
    return position >= 0 && position < kArticleSelectionSize ? m_entries[size_t(position)].bookmark : QString();
}

InactivityClock::InactivityClock(int delaySeconds)
{
    struct Band
    {
        int upTo, periodMs, ticks;
    };
    // The first band whose limit reaches the delay applies: 45 seconds takes the 60 band, one tick
    // of 60000 ms.
    static constexpr Band kBands[] = {{0, 60000, 2},   {30, 30000, 1},  {60, 60000, 1},  {120, 60000, 2},
                                      {180, 60000, 3}, {300, 60000, 5}, {600, 60000, 10}};
    // Kept for a delay above 600: 65535 ticks makes never() true, so tick() answers Stop.
    m_periodMs = 60000;
    m_ticks = 65535;
    for (const Band &band : kBands) {
        if (delaySeconds <= band.upTo) {
            m_periodMs = band.periodMs;
            m_ticks = band.ticks;
            break;
        }
    }
}

InactivityClock::Step InactivityClock::tick(bool reducedStrip, bool disconnected, bool editMode)
{
    if (never() || disconnected || editMode)
        return Step::Stop;
    if (m_count < m_ticks - 1) {
        ++m_count;
        return Step::None;
    }
    // Counting from zero again gives the next stage its full wait: with 5 ticks, four calls return
    // None and the fifth Reduce.
    m_count = 0;
    return reducedStrip ? Step::Disconnect : Step::Reduce;
}

} // namespace kz
