// The table of worksheet functions and the table of their French names. Both
// are sorted by name at compile time (checked below) and searched by binary
// search; names are plain upper-case ASCII, so a byte comparison orders them.

#include "function_api.h"

#include "functions_date.h"
#include "functions_logical.h"
#include "functions_lookup.h"
#include "functions_math.h"
#include "functions_statistics.h"
#include "functions_text.h"

#include <algorithm>
#include <cstring>

namespace kz::sheet {

namespace {

// The criteria of COUNTIFS (arguments 1, 3, 5 ...) and of SUMIFS and
// AVERAGEIFS (2, 4, 6 ...), as FunctionDef::scalarArguments.
constexpr quint32 kOdd = 0xAAAAAAAAu;
// Bit n stands for argument n, counted from 0. The last digit is 4 and not 5, which leaves bit 0
// clear, so the first argument, the range to sum or average, is not marked as taking one value.
constexpr quint32 kEvenFromTwo = 0x55555554u;

// A new entry must go in at its place in byte order, or the build stops at the check below. A full
// stop sorts before digits and letters, and a name before its own extensions, as LOG before LOG10.
// Functions that return a reference, such as OFFSET, have a null implementation and fill the later
// field instead. For VLOOKUP bits 0, 2 and 3 are set, which leaves argument 1, the table, as a
// range.
constexpr FunctionDef kFunctions[] = {
    // name, minimum and maximum argument counts (-1: any), implementation, volatile,
    // takes ranges as wholes, implementation returning a reference, arguments
    // taking one value
    {"ABS", 1, 1, &fnAbs, false},
    {"ACOS", 1, 1, &fnAcos, false},
    {"ADDRESS", 2, 5, &fnAddress, false},
    {"AGGREGATE", 3, -1, &fnAggregate, false, true, nullptr, 1u << 3},
    {"AND", 1, -1, &fnAnd, false, true},
    {"ASIN", 1, 1, &fnAsin, false},
    {"ATAN", 1, 1, &fnAtan, false},
    {"ATAN2", 2, 2, &fnAtan2, false},
    {"AVERAGE", 1, -1, &fnAverage, false, true},
    {"AVERAGEA", 1, -1, &fnAverageA, false, true},
    {"AVERAGEIF", 2, 3, &fnAverageIf, false, true, nullptr, 1u << 1},
    {"AVERAGEIFS", 3, -1, &fnAverageIfs, false, true, nullptr, kEvenFromTwo},
    {"CEILING", 2, 2, &fnCeiling, false},
    {"CHAR", 1, 1, &fnChar, false},
    {"CHOOSE", 2, -1, nullptr, false, true, &fnChoose},
    {"CLEAN", 1, 1, &fnClean, false},
    {"CODE", 1, 1, &fnCode, false},
    {"COLUMN", 0, 1, nullptr, false, true, &fnColumn},
    {"COLUMNS", 1, 1, &fnColumns, false, true},
    {"CONCATENATE", 1, -1, &fnConcatenate, false},
    {"COS", 1, 1, &fnCos, false},
    {"COUNT", 1, -1, &fnCount, false, true},
    {"COUNTA", 1, -1, &fnCountA, false, true},
    {"COUNTBLANK", 1, 1, &fnCountBlank, false, true},
    {"COUNTIF", 2, 2, &fnCountIf, false, true, nullptr, 1u << 1},
    {"COUNTIFS", 2, -1, &fnCountIfs, false, true, nullptr, kOdd},
    {"DATE", 3, 3, &fnDate, false},
    {"DATEDIF", 3, 3, &fnDateDif, false},
    {"DATEVALUE", 1, 1, &fnDateValue, false},
    {"DAY", 1, 1, &fnDay, false},
    {"DAYS360", 2, 3, &fnDays360, false},
    {"DEGREES", 1, 1, &fnDegrees, false},
    {"EDATE", 2, 2, &fnEdate, false},
    {"EOMONTH", 2, 2, &fnEomonth, false},
    {"ERROR.TYPE", 1, 1, &fnErrorType, false},
    {"EVEN", 1, 1, &fnEven, false},
    {"EXACT", 2, 2, &fnExact, false},
    {"EXP", 1, 1, &fnExp, false},
    {"FACT", 1, 1, &fnFact, false},
    {"FALSE", 0, 0, &fnFalse, false},
    {"FIND", 2, 3, &fnFind, false},
    {"FIXED", 1, 3, &fnFixed, false},
    {"FLOOR", 2, 2, &fnFloor, false},
    {"GCD", 1, -1, &fnGcd, false, true},
    {"HLOOKUP", 3, 4, &fnHlookup, false, true, nullptr, 1u << 0 | 1u << 2 | 1u << 3},
    {"HOUR", 1, 1, &fnHour, false},
    {"IF", 2, 3, &fnIf, false},
    {"IFERROR", 2, 2, &fnIfError, false},
    {"INDEX", 2, 3, nullptr, false, true, &fnIndex},
    {"INDIRECT", 1, 2, nullptr, true, true, &fnIndirect},
    {"INT", 1, 1, &fnInt, false},
    {"ISBLANK", 1, 1, &fnIsBlank, false},
    {"ISERR", 1, 1, &fnIsErr, false},
    {"ISERROR", 1, 1, &fnIsError, false},
    {"ISEVEN", 1, 1, &fnIsEven, false},
    {"ISLOGICAL", 1, 1, &fnIsLogical, false},
    {"ISNA", 1, 1, &fnIsNa, false},
    {"ISNONTEXT", 1, 1, &fnIsNonText, false},
    {"ISNUMBER", 1, 1, &fnIsNumber, false},
    {"ISODD", 1, 1, &fnIsOdd, false},
    {"ISREF", 1, 1, &fnIsRef, false, true},
    {"ISTEXT", 1, 1, &fnIsText, false},
    {"LARGE", 2, 2, &fnLarge, false, true, nullptr, 1u << 1},
    {"LCM", 1, -1, &fnLcm, false, true},
    {"LEFT", 1, 2, &fnLeft, false},
    {"LEN", 1, 1, &fnLen, false},
    {"LN", 1, 1, &fnLn, false},
    {"LOG", 1, 2, &fnLog, false},
    {"LOG10", 1, 1, &fnLog10, false},
    {"LOOKUP", 2, 3, &fnLookup, false, true, nullptr, 1u << 0},
    {"LOWER", 1, 1, &fnLower, false},
    {"MATCH", 2, 3, &fnMatch, false, true, nullptr, 1u << 0 | 1u << 2},
    {"MAX", 1, -1, &fnMax, false, true},
    {"MAXA", 1, -1, &fnMaxA, false, true},
    {"MEDIAN", 1, -1, &fnMedian, false, true},
    {"MID", 3, 3, &fnMid, false},
    {"MIN", 1, -1, &fnMin, false, true},
    {"MINA", 1, -1, &fnMinA, false, true},
    {"MINUTE", 1, 1, &fnMinute, false},
    {"MOD", 2, 2, &fnMod, false},
    {"MODE", 1, -1, &fnMode, false, true},
    {"MONTH", 1, 1, &fnMonth, false},
    {"MROUND", 2, 2, &fnMround, false},
    {"N", 1, 1, &fnN, false},
    {"NA", 0, 0, &fnNa, false},
    {"NETWORKDAYS", 2, 3, &fnNetworkDays, false, true, nullptr, 1u << 0 | 1u << 1},
    {"NOT", 1, 1, &fnNot, false},
    {"NOW", 0, 0, &fnNow, true},
    {"ODD", 1, 1, &fnOdd, false},
    {"OFFSET", 3, 5, nullptr, true, true, &fnOffset},
    {"OR", 1, -1, &fnOr, false, true},
    {"PERCENTILE", 2, 2, &fnPercentile, false, true, nullptr, 1u << 1},
    {"PI", 0, 0, &fnPi, false},
    {"POWER", 2, 2, &fnPower, false},
    {"PRODUCT", 1, -1, &fnProduct, false, true},
    {"PROPER", 1, 1, &fnProper, false},
    {"QUARTILE", 2, 2, &fnQuartile, false, true, nullptr, 1u << 1},
    {"QUOTIENT", 2, 2, &fnQuotient, false},
    {"RADIANS", 1, 1, &fnRadians, false},
    {"RAND", 0, 0, &fnRand, true},
    {"RANDBETWEEN", 2, 2, &fnRandBetween, true},
    {"RANK", 2, 3, &fnRank, false, true, nullptr, 1u << 0 | 1u << 2},
    {"REPLACE", 4, 4, &fnReplace, false},
    {"REPT", 2, 2, &fnRept, false},
    {"RIGHT", 1, 2, &fnRight, false},
    {"ROUND", 2, 2, &fnRound, false},
    {"ROUNDDOWN", 2, 2, &fnRoundDown, false},
    {"ROUNDUP", 2, 2, &fnRoundUp, false},
    {"ROW", 0, 1, nullptr, false, true, &fnRow},
    {"ROWS", 1, 1, &fnRows, false, true},
    {"SEARCH", 2, 3, &fnSearch, false},
    {"SECOND", 1, 1, &fnSecond, false},
    {"SIGN", 1, 1, &fnSign, false},
    {"SIN", 1, 1, &fnSin, false},
    {"SMALL", 2, 2, &fnSmall, false, true, nullptr, 1u << 1},
    {"SQRT", 1, 1, &fnSqrt, false},
    {"STDEV", 1, -1, &fnStdev, false, true},
    {"STDEVP", 1, -1, &fnStdevP, false, true},
    {"SUBSTITUTE", 3, 4, &fnSubstitute, false},
    {"SUBTOTAL", 2, -1, &fnSubtotal, false, true},
    {"SUM", 1, -1, &fnSum, false, true},
    {"SUMIF", 2, 3, &fnSumIf, false, true, nullptr, 1u << 1},
    {"SUMIFS", 3, -1, &fnSumIfs, false, true, nullptr, kEvenFromTwo},
    {"SUMPRODUCT", 1, -1, &fnSumProduct, false, true},
    {"SUMSQ", 1, -1, &fnSumSq, false, true},
    {"T", 1, 1, &fnT, false},
    {"TAN", 1, 1, &fnTan, false},
    {"TEXT", 2, 2, &fnText, false},
    {"TIME", 3, 3, &fnTime, false},
    {"TIMEVALUE", 1, 1, &fnTimeValue, false},
    {"TODAY", 0, 0, &fnToday, true},
    {"TRIM", 1, 1, &fnTrim, false},
    {"TRUE", 0, 0, &fnTrue, false},
    {"TRUNC", 1, 2, &fnTrunc, false},
    {"TYPE", 1, 1, &fnType, false, true},
    {"UPPER", 1, 1, &fnUpper, false},
    {"VALUE", 1, 1, &fnValue, false},
    {"VAR", 1, -1, &fnVar, false, true},
    {"VARP", 1, -1, &fnVarP, false, true},
    {"VLOOKUP", 3, 4, &fnVlookup, false, true, nullptr, 1u << 0 | 1u << 2 | 1u << 3},
    {"WEEKDAY", 1, 2, &fnWeekday, false},
    {"WORKDAY", 2, 3, &fnWorkday, false, true, nullptr, 1u << 0 | 1u << 1},
    {"YEAR", 1, 1, &fnYear, false},
};

// The French names, written without accents (accents are removed from what
// the user types before the search). Names the French version shares with
// the canonical one (INDEX, MOD, PI) are listed too, so that every function
// has its French name.
struct FrenchName
{
    // The key of the binary search. It has to be upper-case ASCII, because searchKey produces
    // nothing else and an entry spelled otherwise could not be matched.
    const char *french;
    // Has to be spelled exactly as in kFunctions, which is checked at compile time. Keep one
    // French entry for each function: with two, the order left by std::sort would decide which of
    // them localFunctionName returns.
    const char *canonical;
};

constexpr FrenchName kFrenchNames[] = {
    {"ABS", "ABS"},
    {"ACOS", "ACOS"},
    {"ADRESSE", "ADDRESS"},
    {"AGREGAT", "AGGREGATE"},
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
    {"AVERAGEA", "AVERAGEA"},
    {"CAR", "CHAR"},
    {"CENTILE", "PERCENTILE"},
    {"CHERCHE", "SEARCH"},
    {"CHOISIR", "CHOOSE"},
    {"CNUM", "VALUE"},
    {"CODE", "CODE"},
    {"COLONNE", "COLUMN"},
    {"COLONNES", "COLUMNS"},
    {"CONCATENER", "CONCATENATE"},
    {"COS", "COS"},
    {"CTXT", "FIXED"},
    {"DATE", "DATE"},
    {"DATEDIF", "DATEDIF"},
    {"DATEVAL", "DATEVALUE"},
    {"DECALER", "OFFSET"},
    {"DEGRES", "DEGREES"},
    {"DROITE", "RIGHT"},
    {"ECARTYPE", "STDEV"},
    {"ECARTYPEP", "STDEVP"},
    {"ENT", "INT"},
    {"EPURAGE", "CLEAN"},
    {"EQUIV", "MATCH"},
    {"EST.IMPAIR", "ISODD"},
    {"EST.PAIR", "ISEVEN"},
    {"ESTERR", "ISERR"},
    {"ESTERREUR", "ISERROR"},
    {"ESTLOGIQUE", "ISLOGICAL"},
    {"ESTNA", "ISNA"},
    {"ESTNONTEXTE", "ISNONTEXT"},
    {"ESTNUM", "ISNUMBER"},
    {"ESTREF", "ISREF"},
    {"ESTTEXTE", "ISTEXT"},
    {"ESTVIDE", "ISBLANK"},
    {"ET", "AND"},
    {"EXACT", "EXACT"},
    {"EXP", "EXP"},
    {"FACT", "FACT"},
    {"FAUX", "FALSE"},
    {"FIN.MOIS", "EOMONTH"},
    {"GAUCHE", "LEFT"},
    {"GRANDE.VALEUR", "LARGE"},
    {"HEURE", "HOUR"},
    {"IMPAIR", "ODD"},
    {"INDEX", "INDEX"},
    {"INDIRECT", "INDIRECT"},
    {"JOUR", "DAY"},
    {"JOURS360", "DAYS360"},
    {"JOURSEM", "WEEKDAY"},
    {"LIGNE", "ROW"},
    {"LIGNES", "ROWS"},
    {"LN", "LN"},
    {"LOG", "LOG"},
    {"LOG10", "LOG10"},
    {"MAINTENANT", "NOW"},
    {"MAJUSCULE", "UPPER"},
    {"MAX", "MAX"},
    {"MAXA", "MAXA"},
    {"MEDIANE", "MEDIAN"},
    {"MIN", "MIN"},
    {"MINA", "MINA"},
    {"MINUSCULE", "LOWER"},
    {"MINUTE", "MINUTE"},
    {"MOD", "MOD"},
    {"MODE", "MODE"},
    {"MOIS", "MONTH"},
    {"MOIS.DECALER", "EDATE"},
    {"MOYENNE", "AVERAGE"},
    {"MOYENNE.SI", "AVERAGEIF"},
    {"MOYENNE.SI.ENS", "AVERAGEIFS"},
    {"N", "N"},
    {"NA", "NA"},
    {"NB", "COUNT"},
    {"NB.JOURS.OUVRES", "NETWORKDAYS"},
    {"NB.SI", "COUNTIF"},
    {"NB.SI.ENS", "COUNTIFS"},
    {"NB.VIDE", "COUNTBLANK"},
    {"NBCAR", "LEN"},
    {"NBVAL", "COUNTA"},
    {"NOMPROPRE", "PROPER"},
    {"NON", "NOT"},
    {"OU", "OR"},
    {"PAIR", "EVEN"},
    {"PETITE.VALEUR", "SMALL"},
    {"PGCD", "GCD"},
    {"PI", "PI"},
    {"PLAFOND", "CEILING"},
    {"PLANCHER", "FLOOR"},
    {"PPCM", "LCM"},
    {"PRODUIT", "PRODUCT"},
    {"PUISSANCE", "POWER"},
    {"QUARTILE", "QUARTILE"},
    {"QUOTIENT", "QUOTIENT"},
    {"RACINE", "SQRT"},
    {"RADIANS", "RADIANS"},
    {"RANG", "RANK"},
    {"RECHERCHE", "LOOKUP"},
    {"RECHERCHEH", "HLOOKUP"},
    {"RECHERCHEV", "VLOOKUP"},
    {"REMPLACER", "REPLACE"},
    {"REPT", "REPT"},
    {"SECONDE", "SECOND"},
    {"SERIE.JOUR.OUVRE", "WORKDAY"},
    {"SI", "IF"},
    {"SIERREUR", "IFERROR"},
    {"SIGNE", "SIGN"},
    {"SIN", "SIN"},
    {"SOMME", "SUM"},
    {"SOMME.CARRES", "SUMSQ"},
    {"SOMME.SI", "SUMIF"},
    {"SOMME.SI.ENS", "SUMIFS"},
    {"SOMMEPROD", "SUMPRODUCT"},
    {"SOUS.TOTAL", "SUBTOTAL"},
    {"STXT", "MID"},
    {"SUBSTITUE", "SUBSTITUTE"},
    {"SUPPRESPACE", "TRIM"},
    {"T", "T"},
    {"TAN", "TAN"},
    {"TEMPS", "TIME"},
    {"TEMPSVAL", "TIMEVALUE"},
    {"TEXTE", "TEXT"},
    {"TRONQUE", "TRUNC"},
    {"TROUVE", "FIND"},
    {"TYPE", "TYPE"},
    {"TYPE.ERREUR", "ERROR.TYPE"},
    {"VAR", "VAR"},
    {"VAR.P", "VARP"},
    {"VRAI", "TRUE"},
};

// Follows the sign convention of strcmp but can also run in a constant expression, so the
// compile-time checks and the run-time searches share exactly the same order.
constexpr int compareNames(const char *a, const char *b)
{
    // Testing the end of a alone is enough: if b ends first, its zero byte differs from the
    // current byte of a and stops the loop.
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    // The name that ends first supplies a zero and sorts lower: LOG against LOG10 gives 0 - 49,
    // which is negative. The casts keep bytes above 127 from counting as negative where char is
    // signed.
    return int(static_cast<unsigned char>(*a)) - int(static_cast<unsigned char>(*b));
}

// Taking the array by reference lets the compiler deduce its length, and key picks the name out of
// an entry, so one check serves both tables.
template <typename T, std::size_t N, typename Key>
constexpr bool isStrictlySorted(const T (&table)[N], Key key)
{
    // Starts at 1 because each entry is compared with the one before it. Equal neighbours fail as
    // well, so a name entered twice is refused just like a wrong order.
    for (std::size_t i = 1; i < N; ++i)
        if (compareNames(key(table[i - 1]), key(table[i])) >= 0)
            return false;
    return true;
}

// Walks the table from the start instead of halving it, so the answer does not depend on the table
// being sorted. It serves the compile-time check only and adds no work at run time.
constexpr bool isFunctionName(const char *name)
{
    for (const FunctionDef &def : kFunctions)
        if (compareNames(def.name, name) == 0)
            return true;
    return false;
}

// Checks one direction only, from the French table to the functions. A function that has no French
// name passes unnoticed.
constexpr bool everyCanonicalNameExists()
{
    for (const FrenchName &entry : kFrenchNames)
        if (!isFunctionName(entry.canonical))
            return false;
    return true;
}

// std::lower_bound relies on sorted data and could miss existing names in a table out of order,
// without any error. The check turns such a slip into a failed build.
static_assert(isStrictlySorted(kFunctions, [](const FunctionDef &d) { return d.name; }),
              "kFunctions must be sorted by name, each name once");
static_assert(isStrictlySorted(kFrenchNames, [](const FrenchName &f) { return f.french; }),
              "kFrenchNames must be sorted by French name, each name once");
// This is what lets a caller pass any non-empty result of canonicalFunctionName to findFunction
// and count on a match.
static_assert(everyCanonicalNameExists(), "every French name must stand for a function of kFunctions");

// The search key of a typed name: upper case, accents removed ("Année" gives
// "ANNEE"); empty when the name has other than Latin-1 letters left.
QByteArray searchKey(const QString &name)
{
    // Decomposition splits an accented letter into the plain letter and a combining mark, which
    // the next step can then remove. In the composed form there would be no separate mark to take
    // out.
    QString key = name.normalized(QString::NormalizationForm_D);
    key.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    key = key.toUpper();
    // The limit is 128, so only ASCII gets through. A letter without a decomposition, such as Æ,
    // is still there at this point and makes the key empty, which the searches treat as not found.
    for (QChar c : key)
        if (c.unicode() >= 128)
            return QByteArray();
    return key.toLatin1();
}

// Returns a pointer into the table itself, not a copy, or null when the name is unknown or its key
// is empty. The table must be sorted by the same key that is passed in.
template <typename T, std::size_t N, typename Key>
const T *findByName(const T (&table)[N], const QByteArray &name, Key key)
{
    if (name.isEmpty())
        return nullptr;
    const T *end = table + N;
    // Finds the first entry that does not sort below the name, halving the range at each step.
    const T *found = std::lower_bound(table, end, name, [&key](const T &entry, const QByteArray &wanted) {
        return compareNames(key(entry), wanted.constData()) < 0;
    });
    // The entry found may be just the next one up: SUMX, which does not exist, lands on T, so the
    // names must be compared for equality. The test against end comes first because a name beyond
    // the last entry leaves nothing to dereference.
    return (found != end && compareNames(key(*found), name.constData()) == 0) ? found : nullptr;
}

// The French names in the order of their canonical names, for the reverse search.
const std::vector<const FrenchName *> &frenchNamesByCanonical()
{
    // Built on the first call and kept from then on; the language guarantees that a local static
    // is initialised once, even with several threads. The extra index is needed because
    // kFrenchNames is ordered by its other column.
    static const std::vector<const FrenchName *> sorted = [] {
        std::vector<const FrenchName *> entries;
        // The loop variable must stay a reference: the addresses stored are those of the table
        // entries, which live as long as the program, whereas the address of a copy would dangle.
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

// Knows canonical names only, in upper or lower case: sum finds SUM, but somme gives null until
// canonicalFunctionName has turned it into SUM.
const FunctionDef *findFunction(const QString &name)
{
    return findByName(kFunctions, searchKey(name), [](const FunctionDef &d) { return d.name; });
}

// Turns Année into the key ANNEE and returns YEAR. A name that is not in the French table gives an
// empty text, even if it is a valid canonical name such as SUM.
QString canonicalFunctionName(const QString &localName)
{
    const FrenchName *entry = findByName(kFrenchNames, searchKey(localName), [](const FrenchName &f) { return f.french; });
    return entry ? QString::fromLatin1(entry->canonical) : QString();
}

// The way back, from SUM to SOMME. The search is written out here because the index is a vector of
// pointers, while findByName takes an array of entries.
QString localFunctionName(const QString &canonicalName)
{
    const QByteArray key = searchKey(canonicalName);
    const auto &entries = frenchNamesByCanonical();
    const auto found = std::lower_bound(entries.begin(), entries.end(), key, [](const FrenchName *entry, const QByteArray &wanted) {
        return compareNames(entry->canonical, wanted.constData()) < 0;
    });
    // As in findByName, the end has to be ruled out before the entry is read, and a near miss must
    // not pass for a match. The empty result is what makes the formula printer use the canonical
    // name.
    if (key.isEmpty() || found == entries.end() || compareNames((*found)->canonical, key.constData()) != 0)
        return QString();
    return QString::fromLatin1((*found)->french);
}

// Gives a view of the table itself in name order, without copying. The entries are constant and
// stay valid for the whole run.
std::span<const FunctionDef> allFunctions() { return kFunctions; }

} // namespace kz::sheet
