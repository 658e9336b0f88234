// Invariant: compareText() and compareUtf8Text() give the same order, the
// order of the databases' collation "KZ" and of the sheet engine; both go
// through the units of foldCodePoint.
#include "collation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace kz::text {

namespace {

// Folding of the Latin letters (U+0000..U+024F), built once from Qt's
// decomposition tables: base letter folded to lower case, combining mark kept
// as the accent.
struct LatinTable
{
    std::array<CollationUnit, 0x250> units;
    LatinTable()
    {
        for (char32_t cp = 0; cp < units.size(); ++cp) {
            const QChar ch{char16_t(cp)};
            CollationUnit unit{char32_t(ch.toCaseFolded().unicode()), 0};
            const QString decomposed = ch.decomposition();
            if (ch.decompositionTag() == QChar::Canonical && decomposed.size() >= 2) {
                unit.primary = decomposed.at(0).toCaseFolded().unicode();
                unit.secondary = decomposed.at(1).unicode();
            }
            units[cp] = unit;
        }
    }
};

const LatinTable &latinTable()
{
    static const LatinTable table;
    return table;
}

// Appends the units of one code point (ligatures expand to two letters).
inline int foldCodePoint(char32_t cp, CollationUnit out[2])
{
    switch (cp) {
    case 0xC6: case 0xE6: out[0] = {'a', 0}; out[1] = {'e', 0}; return 2;
    case 0x152: case 0x153: out[0] = {'o', 0}; out[1] = {'e', 0}; return 2;
    case 0xDF: out[0] = {'s', 0}; out[1] = {'s', 0}; return 2;
    default: break;
    }
    if (cp < 0x250) {
        out[0] = latinTable().units[cp];
        return 1;
    }
    out[0] = {QChar::toCaseFolded(cp), 0};
    return 1;
}

// Decodes one UTF-8 code point; malformed bytes stand for themselves.
inline char32_t decodeUtf8(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : c & 0x1F;
    if (extra == 0)
        return c;
    while (extra-- > 0 && p < end && (*p & 0xC0) == 0x80)
        cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

// A source of units over UTF-8 or UTF-16 text.
template <typename Decoder>
class UnitStream
{
public:
    explicit UnitStream(Decoder decoder) : m_decoder(decoder) {}
    bool next(CollationUnit &unit)
    {
        if (m_pending > 0) {
            unit = m_buffer[2 - m_pending--];
            return true;
        }
        char32_t cp;
        if (!m_decoder(cp))
            return false;
        const int n = foldCodePoint(cp, m_buffer);
        unit = m_buffer[0];
        m_pending = n - 1;
        return true;
    }

private:
    Decoder m_decoder;
    CollationUnit m_buffer[2];
    int m_pending = 0;
};

template <typename StreamA, typename StreamB>
int compareStreams(StreamA &a, StreamB &b)
{
    int accentOrder = 0;
    for (;;) {
        CollationUnit ua, ub;
        const bool hasA = a.next(ua);
        const bool hasB = b.next(ub);
        if (!hasA || !hasB)
            return hasA ? 1 : hasB ? -1 : accentOrder;
        if (ua.primary != ub.primary)
            return ua.primary < ub.primary ? -1 : 1;
        if (accentOrder == 0 && ua.secondary != ub.secondary)
            accentOrder = ua.secondary < ub.secondary ? -1 : 1;
    }
}

auto utf8Decoder(const unsigned char *p, const unsigned char *end)
{
    return [p, end](char32_t &cp) mutable {
        if (p >= end)
            return false;
        cp = decodeUtf8(p, end);
        return true;
    };
}

auto utf16Decoder(QStringView text)
{
    return [text, i = qsizetype(0)](char32_t &cp) mutable {
        if (i >= text.size())
            return false;
        const QChar c = text.at(i++);
        cp = c.unicode();
        if (c.isHighSurrogate() && i < text.size() && text.at(i).isLowSurrogate())
            cp = QChar::surrogateToUcs4(c, text.at(i++));
        return true;
    };
}

inline unsigned char asciiFold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

} // namespace

int compareText(QStringView a, QStringView b)
{
    // Fast path over the common ASCII prefix, as for UTF-8.
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype i = 0;
    for (; i < common; ++i) {
        const char16_t ca = a[i].unicode(), cb = b[i].unicode();
        if (ca >= 0x80 || cb >= 0x80)
            break;
        if (ca == cb)
            continue;
        const unsigned char fa = asciiFold(static_cast<unsigned char>(ca)), fb = asciiFold(static_cast<unsigned char>(cb));
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    // A text ending within that prefix sorts before the other, unless both end.
    if (i == a.size() || i == b.size())
        return (i == a.size() ? 0 : 1) - (i == b.size() ? 0 : 1);
    UnitStream streamA(utf16Decoder(a.mid(i)));
    UnitStream streamB(utf16Decoder(b.mid(i)));
    return compareStreams(streamA, streamB);
}

int compareUtf8Text(const char *dataA, int lengthA, const char *dataB, int lengthB)
{
    auto *a = reinterpret_cast<const unsigned char *>(dataA);
    auto *b = reinterpret_cast<const unsigned char *>(dataB);
    const unsigned char *endA = a + lengthA, *endB = b + lengthB;
    // Fast path over the common ASCII prefix.
    // Equal bytes (the usual case of a key looked up in an index) are not
    // folded: eight equal ASCII bytes at a time, then one by one.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    while (endA - a >= 8 && endB - b >= 8) {
        std::uint64_t wordA, wordB;
        std::memcpy(&wordA, a, 8);
        std::memcpy(&wordB, b, 8);
        if (wordA != wordB || (wordA & kHighBits) != 0)
            break;
        a += 8;
        b += 8;
    }
    for (; a < endA && b < endB; ++a, ++b) {
        const unsigned char ca = *a, cb = *b;
        if (ca >= 0x80 || cb >= 0x80)
            break;
        if (ca == cb)
            continue;
        const unsigned char fa = asciiFold(ca), fb = asciiFold(cb);
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    // A text ending within that prefix sorts before the other (whatever is
    // left of it gives one unit at least), unless both end.
    if (a == endA || b == endB)
        return (a == endA ? 0 : 1) - (b == endB ? 0 : 1);
    UnitStream streamA(utf8Decoder(a, endA));
    UnitStream streamB(utf8Decoder(b, endB));
    return compareStreams(streamA, streamB);
}

std::vector<CollationUnit> collationUnits(QStringView text)
{
    std::vector<CollationUnit> units;
    units.reserve(size_t(text.size()));
    UnitStream stream(utf16Decoder(text));
    CollationUnit unit;
    while (stream.next(unit))
        units.push_back(unit);
    return units;
}

QString collationKey(QStringView text)
{
    bool ascii = true;
    bool upper = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            ascii = false;
            break;
        }
        upper = upper || (u >= 'A' && u <= 'Z');
    }
    if (ascii) {
        QString key = text.toString();
        if (upper)
            for (QChar &c : key)
                c = QChar(char16_t(asciiFold(static_cast<unsigned char>(c.unicode()))));
        return key;
    }
    // A unit other than a plain ASCII letter is written as U+FFFF (never the
    // key of a plain unit) and its two values in two halves each.
    QString key;
    key.reserve(text.size() * 2);
    UnitStream stream(utf16Decoder(text));
    CollationUnit unit;
    while (stream.next(unit)) {
        if (unit.secondary == 0 && unit.primary < 0x80) {
            key += QChar(char16_t(unit.primary));
            continue;
        }
        const char16_t escaped[] = {0xFFFF, char16_t(unit.primary >> 16), char16_t(unit.primary & 0xFFFF),
                                    char16_t(unit.secondary >> 16), char16_t(unit.secondary & 0xFFFF)};
        key.append(reinterpret_cast<const QChar *>(escaped), 5);
    }
    return key;
}

} // namespace kz::text
