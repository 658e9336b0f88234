// The table of worksheet functions and the table of their French names. Both
// are sorted by name at compile time (checked below) and searched by binary
// search; names are plain upper-case ASCII, so a byte comparison orders them.

#include "function_api.h"

#include "functions_date.h"
#include "functions_math.h"

#include <algorithm>
#include <cstring>

namespace kz::sheet {

namespace {

constexpr FunctionDef kFunctions[] = {
    // name, minimum and maximum argument counts (-1: any), implementation, volatile
    {"ABS", 1, 1, &fnAbs, false},
    {"ACOS", 1, 1, &fnAcos, false},
    {"ASIN", 1, 1, &fnAsin, false},
    {"ATAN", 1, 1, &fnAtan, false},
    {"ATAN2", 2, 2, &fnAtan2, false},
    {"CEILING", 2, 2, &fnCeiling, false},
    {"COS", 1, 1, &fnCos, false},
    {"DATE", 3, 3, &fnDate, false},
    {"DATEDIF", 3, 3, &fnDateDif, false},
    {"DATEVALUE", 1, 1, &fnDateValue, false},
    {"DAY", 1, 1, &fnDay, false},
    {"DAYS360", 2, 3, &fnDays360, false},
    {"DEGREES", 1, 1, &fnDegrees, false},
    {"EDATE", 2, 2, &fnEdate, false},
    {"EOMONTH", 2, 2, &fnEomonth, false},
    {"EVEN", 1, 1, &fnEven, false},
    {"EXP", 1, 1, &fnExp, false},
    {"FACT", 1, 1, &fnFact, false},
    {"FLOOR", 2, 2, &fnFloor, false},
    {"GCD", 1, -1, &fnGcd, false},
    {"HOUR", 1, 1, &fnHour, false},
    {"INT", 1, 1, &fnInt, false},
    {"LCM", 1, -1, &fnLcm, false},
    {"LN", 1, 1, &fnLn, false},
    {"LOG", 1, 2, &fnLog, false},
    {"LOG10", 1, 1, &fnLog10, false},
    {"MINUTE", 1, 1, &fnMinute, false},
    {"MOD", 2, 2, &fnMod, false},
    {"MONTH", 1, 1, &fnMonth, false},
    {"MROUND", 2, 2, &fnMround, false},
    {"NOW", 0, 0, &fnNow, true},
    {"ODD", 1, 1, &fnOdd, false},
    {"PI", 0, 0, &fnPi, false},
    {"POWER", 2, 2, &fnPower, false},
    {"PRODUCT", 1, -1, &fnProduct, false},
    {"QUOTIENT", 2, 2, &fnQuotient, false},
    {"RADIANS", 1, 1, &fnRadians, false},
    {"RAND", 0, 0, &fnRand, true},
    {"RANDBETWEEN", 2, 2, &fnRandBetween, true},
    {"ROUND", 2, 2, &fnRound, false},
    {"ROUNDDOWN", 2, 2, &fnRoundDown, false},
    {"ROUNDUP", 2, 2, &fnRoundUp, false},
    {"SECOND", 1, 1, &fnSecond, false},
    {"SIGN", 1, 1, &fnSign, false},
    {"SIN", 1, 1, &fnSin, false},
    {"SQRT", 1, 1, &fnSqrt, false},
    {"SUM", 1, -1, &fnSum, false},
    {"SUMPRODUCT", 1, -1, &fnSumProduct, false},
    {"SUMSQ", 1, -1, &fnSumSq, false},
    {"TAN", 1, 1, &fnTan, false},
    {"TIME", 3, 3, &fnTime, false},
    {"TIMEVALUE", 1, 1, &fnTimeValue, false},
    {"TODAY", 0, 0, &fnToday, true},
    {"TRUNC", 1, 2, &fnTrunc, false},
    {"WEEKDAY", 1, 2, &fnWeekday, false},
    {"YEAR", 1, 1, &fnYear, false},
};

// The French names, written without accents (accents are removed from what
// the user types before the search). Names the French version shares with
// the canonical one (INDEX, MOD, PI) are listed too, so that every function
// has its French name.
struct FrenchName
{
    const char *french;
    const char *canonical;
};

constexpr FrenchName kFrenchNames[] = {
    {"ABS", "ABS"},
    {"ACOS", "ACOS"},
    {"ALEA", "RAND"},
    {"ALEA.ENTRE.BORNES", "RANDBETWEEN"},
    {"ANNEE", "YEAR"},
    {"ARRONDI", "ROUND"},
    {"ARRONDI.AU.MULTIPLE", "MROUND"},
    {"ARRONDI.INF", "ROUNDDOWN"},
    {"ARRONDI.SUP", "ROUNDUP"},
    {"ASIN", "ASIN"},
    {"ATAN", "ATAN"},
    {"ATAN2", "ATAN2"},
    {"AUJOURDHUI", "TODAY"},
    {"COS", "COS"},
    {"DATE", "DATE"},
    {"DATEDIF", "DATEDIF"},
    {"DATEVAL", "DATEVALUE"},
    {"DEGRES", "DEGREES"},
    {"ENT", "INT"},
    {"EXP", "EXP"},
    {"FACT", "FACT"},
    {"FIN.MOIS", "EOMONTH"},
    {"HEURE", "HOUR"},
    {"IMPAIR", "ODD"},
    {"JOUR", "DAY"},
    {"JOURS360", "DAYS360"},
    {"JOURSEM", "WEEKDAY"},
    {"LN", "LN"},
    {"LOG", "LOG"},
    {"LOG10", "LOG10"},
    {"MAINTENANT", "NOW"},
    {"MINUTE", "MINUTE"},
    {"MOD", "MOD"},
    {"MOIS", "MONTH"},
    {"MOIS.DECALER", "EDATE"},
    {"PAIR", "EVEN"},
    {"PGCD", "GCD"},
    {"PI", "PI"},
    {"PLAFOND", "CEILING"},
    {"PLANCHER", "FLOOR"},
    {"PPCM", "LCM"},
    {"PRODUIT", "PRODUCT"},
    {"PUISSANCE", "POWER"},
    {"QUOTIENT", "QUOTIENT"},
    {"RACINE", "SQRT"},
    {"RADIANS", "RADIANS"},
    {"SECONDE", "SECOND"},
    {"SIGNE", "SIGN"},
    {"SIN", "SIN"},
    {"SOMME", "SUM"},
    {"SOMME.CARRES", "SUMSQ"},
    {"SOMMEPROD", "SUMPRODUCT"},
    {"TAN", "TAN"},
    {"TEMPS", "TIME"},
    {"TEMPSVAL", "TIMEVALUE"},
    {"TRONQUE", "TRUNC"},
};

constexpr int compareNames(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return int(static_cast<unsigned char>(*a)) - int(static_cast<unsigned char>(*b));
}

template <typename T, std::size_t N, typename Key>
constexpr bool isStrictlySorted(const T (&table)[N], Key key)
{
    for (std::size_t i = 1; i < N; ++i)
        if (compareNames(key(table[i - 1]), key(table[i])) >= 0)
            return false;
    return true;
}

constexpr bool isFunctionName(const char *name)
{
    for (const FunctionDef &def : kFunctions)
        if (compareNames(def.name, name) == 0)
            return true;
    return false;
}

constexpr bool everyCanonicalNameExists()
{
    for (const FrenchName &entry : kFrenchNames)
        if (!isFunctionName(entry.canonical))
            return false;
    return true;
}

static_assert(isStrictlySorted(kFunctions, [](const FunctionDef &d) { return d.name; }),
              "kFunctions must be sorted by name, each name once");
static_assert(isStrictlySorted(kFrenchNames, [](const FrenchName &f) { return f.french; }),
              "kFrenchNames must be sorted by French name, each name once");
static_assert(everyCanonicalNameExists(), "every French name must stand for a function of kFunctions");

// The search key of a typed name: upper case, accents removed ("Année" gives
// "ANNEE"); empty when the name has other than Latin-1 letters left.
QByteArray searchKey(const QString &name)
{
    QString key = name.normalized(QString::NormalizationForm_D);
    key.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    key = key.toUpper();
    for (QChar c : key)
        if (c.unicode() >= 128)
            return QByteArray();
    return key.toLatin1();
}

template <typename T, std::size_t N, typename Key>
const T *findByName(const T (&table)[N], const QByteArray &name, Key key)
{
    if (name.isEmpty())
        return nullptr;
    const T *end = table + N;
    const T *found = std::lower_bound(table, end, name, [&key](const T &entry, const QByteArray &wanted) {
        return compareNames(key(entry), wanted.constData()) < 0;
    });
    return (found != end && compareNames(key(*found), name.constData()) == 0) ? found : nullptr;
}

// The French names in the order of their canonical names, for the reverse search.
const std::vector<const FrenchName *> &frenchNamesByCanonical()
{
    static const std::vector<const FrenchName *> sorted = [] {
        std::vector<const FrenchName *> entries;
        for (const FrenchName &entry : kFrenchNames)
            entries.push_back(&entry);
        std::sort(entries.begin(), entries.end(), [](const FrenchName *a, const FrenchName *b) {
            return compareNames(a->canonical, b->canonical) < 0;
        });
        return entries;
    }();
    return sorted;
}

} // namespace

const FunctionDef *findFunction(const QString &name)
{
    return findByName(kFunctions, searchKey(name), [](const FunctionDef &d) { return d.name; });
}

QString canonicalFunctionName(const QString &localName)
{
    const FrenchName *entry = findByName(kFrenchNames, searchKey(localName), [](const FrenchName &f) { return f.french; });
    return entry ? QString::fromLatin1(entry->canonical) : QString();
}

QString localFunctionName(const QString &canonicalName)
{
    const QByteArray key = searchKey(canonicalName);
    const auto &entries = frenchNamesByCanonical();
    const auto found = std::lower_bound(entries.begin(), entries.end(), key, [](const FrenchName *entry, const QByteArray &wanted) {
        return compareNames(entry->canonical, wanted.constData()) < 0;
    });
    if (key.isEmpty() || found == entries.end() || compareNames((*found)->canonical, key.constData()) != 0)
        return QString();
    return QString::fromLatin1((*found)->french);
}

std::span<const FunctionDef> allFunctions() { return kFunctions; }

} // namespace kz::sheet
