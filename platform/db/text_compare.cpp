// Invariant: the collation "KZ" registered on every connection and
// compareText() give the same order: both are the shared collation of
// platform/text.
#include "text_compare.h"
#include "text_functions_p.h"

#include <sqlite3.h>

#include <vector>

namespace kz::db {

namespace {

using Unit = text::CollationUnit;

int collateUtf8(void *, int lengthA, const void *dataA, int lengthB, const void *dataB)
{
    return text::compareUtf8Text(static_cast<const char *>(dataA), lengthA, static_cast<const char *>(dataB), lengthB);
}

// Both levels must agree, so a literal whose primary equals the text's but whose secondary differs
// is no match.
inline bool sameUnit(const Unit &a, const Unit &b)
{
    return a.primary == b.primary && a.secondary == b.secondary;
}

// Strict order: secondary decides only when the primaries are equal. Set ranges rely on this to
// test both of their ends inclusively.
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

// Works on collation units rather than characters, the same form jetLikeMatch() gives the text, so
// items and text can be compared one to one. An empty pattern yields no items and matches only
// empty text.
std::vector<PatternItem> compilePattern(QStringView pattern)
{
    const std::vector<Unit> units = text::collationUnits(pattern);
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
            // A "]" directly after "[" or "[!" is a member, not the end: "[]a]" is the set of "]"
            // and "a".
            while (j < units.size() && (units[j].primary != ']' || j == start))
                ++j;
            if (j >= units.size()) { // no closing bracket: a literal "["
                // Starting afresh also drops a negation already noted. i stays on the bracket, so
                // the units after it are compiled as usual: "[ab" becomes three literals.
                item = PatternItem{};
                item.unit = units[i];
            } else {
                for (size_t k = start; k < j; ++k) {
                    // A hyphen makes a range only with a unit on both sides inside the brackets:
                    // "[a-c]" is one range, "[a-]" is "a" and "-".
                    if (k + 2 < j && units[k + 1].primary == '-') {
                        item.ranges.push_back({units[k], units[k + 2]});
                        k += 2;
                    } else {
                        item.ranges.push_back({units[k], units[k]});
                    }
                }
                // Leaves i on the closing bracket, which the loop's increment then steps over.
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
        // A range written backwards, such as "[z-a]", contains nothing.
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
    // Only the latest "*" is remembered. For "*ab" on "aab", the star first takes nothing, "b"
    // then fails on the second "a", and the retry with the star covering one unit succeeds.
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
    // Text is used up; remaining stars may match nothing, but any other item left over means the
    // text was too short.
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
        // The byte count is read after the UTF-16 conversion, so it measures the converted text;
        // halving it gives QChars.
        return QString(static_cast<const QChar *>(data), sqlite3_value_bytes16(v) / 2);
    };
    sqlite3_result_int(context, jetLikeMatch(text16(argv[0]), text16(argv[1])) ? 1 : 0);
}

} // namespace

bool jetLikeMatch(QStringView pattern, QStringView text)
{
    return matchItems(compilePattern(pattern), text::collationUnits(text));
}

// The placeholder takes the pattern, matching the argument order of likeFunction(). A NULL column
// makes the condition NULL, so a WHERE clause drops the row.
QString jetLikeCondition(const QString &columnSql)
{
    return QStringLiteral("kz_like(?, %1)").arg(columnSql);
}

// Returns the first failing SQLite code; kz_like is not registered if the collation fails.
int registerTextFunctions(sqlite3 *db)
{
    int rc = sqlite3_create_collation_v2(db, kCollationName, SQLITE_UTF8, nullptr, collateUtf8, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "kz_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        likeFunction, nullptr, nullptr, nullptr);
    return rc;
}

} // namespace kz::db
