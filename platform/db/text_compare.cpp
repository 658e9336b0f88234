// Invariant: the collation "KZ" registered on every connection and
// compareText() give the same order; both go through CollationUnits.
#include "text_compare.h"
#include "text_functions_p.h"

#include <sqlite3.h>

#include <array>
#include <vector>

namespace kz::db {

namespace {

// One unit of comparison: the folded base letter and its accent (0 = none).
struct Unit
{
    char32_t primary = 0;
    char32_t secondary = 0;
};

// Folding of the Latin letters (U+0000..U+024F), built once from Qt's
// decomposition tables: base letter folded to lower case, combining mark kept
// as the accent.
struct LatinTable
{
    std::array<Unit, 0x250> units;
    LatinTable()
    {
        for (char32_t cp = 0; cp < units.size(); ++cp) {
            const QChar ch{char16_t(cp)};
            Unit unit{char32_t(ch.toCaseFolded().unicode()), 0};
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
inline int foldCodePoint(char32_t cp, Unit out[2])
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
    bool next(Unit &unit)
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
    Unit m_buffer[2];
    int m_pending = 0;
};

template <typename StreamA, typename StreamB>
int compareStreams(StreamA &a, StreamB &b)
{
    int accentOrder = 0;
    for (;;) {
        Unit ua, ub;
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

int collateUtf8(void *, int lengthA, const void *dataA, int lengthB, const void *dataB)
{
    auto *a = static_cast<const unsigned char *>(dataA);
    auto *b = static_cast<const unsigned char *>(dataB);
    const unsigned char *endA = a + lengthA, *endB = b + lengthB;
    // Fast path over the common ASCII prefix.
    while (a < endA && b < endB && *a < 0x80 && *b < 0x80) {
        const unsigned char fa = asciiFold(*a), fb = asciiFold(*b);
        if (fa != fb)
            return fa < fb ? -1 : 1;
        ++a;
        ++b;
    }
    UnitStream streamA(utf8Decoder(a, endA));
    UnitStream streamB(utf8Decoder(b, endB));
    return compareStreams(streamA, streamB);
}

std::vector<Unit> unitsOf(QStringView text)
{
    std::vector<Unit> units;
    units.reserve(size_t(text.size()));
    UnitStream stream(utf16Decoder(text));
    Unit unit;
    while (stream.next(unit))
        units.push_back(unit);
    return units;
}

inline bool sameUnit(const Unit &a, const Unit &b)
{
    return a.primary == b.primary && a.secondary == b.secondary;
}

inline bool unitBefore(const Unit &a, const Unit &b)
{
    return a.primary != b.primary ? a.primary < b.primary : a.secondary < b.secondary;
}

// One element of a compiled pattern.
struct PatternItem
{
    enum Kind { Literal, AnyRun, AnyOne, Digit, Set } kind = Literal;
    Unit unit;                                  // Literal
    bool negated = false;                       // Set
    std::vector<std::pair<Unit, Unit>> ranges;  // Set: inclusive ranges
};

std::vector<PatternItem> compilePattern(QStringView pattern)
{
    const std::vector<Unit> units = unitsOf(pattern);
    std::vector<PatternItem> items;
    for (size_t i = 0; i < units.size(); ++i) {
        PatternItem item;
        const char32_t c = units[i].primary;
        if (c == '*') {
            item.kind = PatternItem::AnyRun;
        } else if (c == '?') {
            item.kind = PatternItem::AnyOne;
        } else if (c == '#') {
            item.kind = PatternItem::Digit;
        } else if (c == '[') {
            size_t j = i + 1;
            item.kind = PatternItem::Set;
            if (j < units.size() && units[j].primary == '!') {
                item.negated = true;
                ++j;
            }
            const size_t start = j;
            while (j < units.size() && (units[j].primary != ']' || j == start))
                ++j;
            if (j >= units.size()) { // no closing bracket: a literal "["
                item = PatternItem{};
                item.unit = units[i];
            } else {
                for (size_t k = start; k < j; ++k) {
                    if (k + 2 < j && units[k + 1].primary == '-') {
                        item.ranges.push_back({units[k], units[k + 2]});
                        k += 2;
                    } else {
                        item.ranges.push_back({units[k], units[k]});
                    }
                }
                i = j;
            }
        } else {
            item.unit = units[i];
        }
        items.push_back(std::move(item));
    }
    return items;
}

bool itemMatches(const PatternItem &item, const Unit &unit)
{
    switch (item.kind) {
    case PatternItem::Literal: return sameUnit(item.unit, unit);
    case PatternItem::AnyOne: return true;
    case PatternItem::Digit: return unit.primary >= '0' && unit.primary <= '9';
    case PatternItem::Set: {
        bool inside = false;
        for (const auto &[low, high] : item.ranges)
            if (!unitBefore(unit, low) && !unitBefore(high, unit))
                inside = true;
        return inside != item.negated;
    }
    case PatternItem::AnyRun: return true;
    }
    return false;
}

// Wildcard matching with one backtrack point per "*" (linear in practice).
bool matchItems(const std::vector<PatternItem> &items, const std::vector<Unit> &text)
{
    size_t p = 0, t = 0;
    size_t starItem = size_t(-1), starText = 0;
    while (t < text.size()) {
        if (p < items.size() && items[p].kind == PatternItem::AnyRun) {
            starItem = p++;
            starText = t;
        } else if (p < items.size() && itemMatches(items[p], text[t])) {
            ++p;
            ++t;
        } else if (starItem != size_t(-1)) {
            p = starItem + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < items.size() && items[p].kind == PatternItem::AnyRun)
        ++p;
    return p == items.size();
}

void likeFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto text16 = [](sqlite3_value *v) {
        const void *data = sqlite3_value_text16(v);
        return QString(static_cast<const QChar *>(data), sqlite3_value_bytes16(v) / 2);
    };
    sqlite3_result_int(context, jetLikeMatch(text16(argv[0]), text16(argv[1])) ? 1 : 0);
}

} // namespace

int compareText(QStringView a, QStringView b)
{
    UnitStream streamA(utf16Decoder(a));
    UnitStream streamB(utf16Decoder(b));
    return compareStreams(streamA, streamB);
}

bool jetLikeMatch(QStringView pattern, QStringView text)
{
    return matchItems(compilePattern(pattern), unitsOf(text));
}

QString jetLikeCondition(const QString &columnSql)
{
    return QStringLiteral("kz_like(?, %1)").arg(columnSql);
}

int registerTextFunctions(sqlite3 *db)
{
    int rc = sqlite3_create_collation_v2(db, kCollationName, SQLITE_UTF8, nullptr, collateUtf8, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "kz_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        likeFunction, nullptr, nullptr, nullptr);
    return rc;
}

} // namespace kz::db
