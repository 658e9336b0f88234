#pragma once
// A task position's key in the tree, written in place for a look-up.

#include <QString>

#include <iterator>

namespace kz {

// The tree key of a task position ("<position>A", as nodeKeyOfPosition makes
// it), held in this object: a look-up that does not keep the key (a find in
// the tree) reads it without a string of its own.
class PositionKey
{
public:
    explicit PositionKey(int position)
    {
        m_start = qsizetype(std::size(m_text));
        m_text[--m_start] = u'A';
        unsigned value = position < 0 ? 0u - unsigned(position) : unsigned(position);
        do {
            m_text[--m_start] = char16_t(u'0' + value % 10);
            value /= 10;
        } while (value != 0);
        if (position < 0)
            m_text[--m_start] = u'-';
    }
    PositionKey(const PositionKey &) = delete;
    PositionKey &operator=(const PositionKey &) = delete;

    // The key over this object's characters: valid while the object lives.
    QString view() const { return QString::fromRawData(begin(), size()); }
    // The key as a string of its own.
    QString toString() const { return QString(begin(), size()); }

private:
    const QChar *begin() const { return reinterpret_cast<const QChar *>(m_text + m_start); }
    qsizetype size() const { return qsizetype(std::size(m_text)) - m_start; }

    char16_t m_text[16];
    qsizetype m_start;
};

} // namespace kz
