#pragma once
// The articles a user picked in a browser: at most 100 entries, each a
// recordset bookmark and a quantity text, kept in the order of selection
// without gaps once compacted.

#include <QString>
#include <array>

namespace kz {

inline constexpr int kArticleSelectionSize = 100;

class ArticleSelection
{
public:
    struct Entry
    {
        QString bookmark; // empty = free
        QString quantity;
    };

    // Adds the article with `quantity` ("1" when empty). An article already
    // there keeps its quantity. False when the 100 entries are taken.
    bool add(const QString &bookmark, const QString &quantity);
    // Entry of the bookmark, searched up to the first free entry; -1 when absent.
    int find(const QString &bookmark) const;
    bool contains(const QString &bookmark) const { return find(bookmark) >= 0; }
    void setQuantity(int entry, const QString &quantity) { m_entries.at(size_t(entry)).quantity = quantity; }
    QString quantityOf(const QString &bookmark) const;
    // Frees the article's entry (the table then has a gap until compact()).
    void remove(const QString &bookmark);
    // Moves the used entries to the front, in their order.
    void compact();
    void clear();
    int count() const;
    bool isEmpty() const { return count() == 0; }
    const Entry &at(int entry) const { return m_entries.at(size_t(entry)); }
    // The bookmark of entry `position`, empty beyond the used entries.
    QString bookmarkAt(int position) const;

private:
    std::array<Entry, kArticleSelectionSize> m_entries;
};

// The inactivity clock of a browser: the delay setting gives the timer's
// period and the number of ticks before the window shrinks, and as many
// again before it lets go of its database.
class InactivityClock
{
public:
    enum class Step { None, Stop, Reduce, Disconnect };

    explicit InactivityClock(int delaySeconds = 0);
    int periodMs() const { return m_periodMs; }
    int ticks() const { return m_ticks; }
    bool never() const { return m_ticks > 100; }
    void restart() { m_count = 0; }
    // One tick of the timer: what the window does now.
    Step tick(bool reducedStrip, bool disconnected, bool editMode);

private:
    int m_periodMs = 60000;
    int m_ticks = 2;
    int m_count = 0;
};

} // namespace kz
