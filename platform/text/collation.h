#pragma once
// The suite's one text order, shared by the databases (indexes, "=", Seek, the
// LIKE patterns of filters) and the sheet engine (comparison operators, sorts,
// lookups, criteria): without regard to case, also for accented letters
// ("élément" = "ÉLÉMENT"), with accents told apart only when the letters are
// otherwise equal, so that "élan" sorts among the "e" words (e < é < f) and
// "Béton" before "Bois". Ligatures count as their two letters ("œuvre" =
// "OEUVRE").

#include <QString>

#include <vector>

namespace kz::text {

// One unit of comparison: the folded base letter and its accent (0 = none).
struct CollationUnit
{
    char32_t primary = 0;
    char32_t secondary = 0;
    bool operator==(const CollationUnit &) const = default;
};

// Negative, 0 or positive, as a sorts before, with or after b.
int compareText(QStringView a, QStringView b);
// The same order over UTF-8 bytes (the collation SQLite calls); malformed
// bytes stand for themselves.
int compareUtf8Text(const char *a, int lengthA, const char *b, int lengthB);

// The units `text` compares by, in order (for pattern matching under the same
// rule).
std::vector<CollationUnit> collationUnits(QStringView text);

// A key of `text` under the same rule, for hashing: two texts have the same
// key exactly when compareText finds them equal. A text of ASCII characters
// has itself in lower case for key.
QString collationKey(QStringView text);

} // namespace kz::text
