#include "amount_in_words.h"

#include "text_helpers.h"

#include <QList>
#include <array>
#include <cmath>

// How an amount is written (the same frame for every language):
//  1. The amount is rounded to cents, halves away from zero, and cut into
//     groups of three digits: G0 units, G1 thousands, G2 millions, G3 the
//     10^9 group, G4 the 10^12 group. Fifteen integer digits at most.
//  2. Each language writes its groups from G4 down to G0 with its own word
//     table for 0 to 99, puts the currency word after G0, then adds the cents
//     and applies its rules of agreement by editing the text (feminine, the
//     singular for exactly one, zero, "de" after millions, plural "cents").
//     These rules work on the words themselves, so that callers' own currency
//     words ("livres", "lire", "Franken") take part in them.
//  3. The text is tidied (one blank between words), a negative amount gets its
//     prefix and the first letter is upper-cased.
// With no currency and cent words at all, a marker stands for each word while
// the text is built and is removed at the end ("number alone").

namespace kz {

namespace {

enum class Language { FrenchStandard, FrenchBelgian, FrenchSwiss, German, Italian, English };

using NumberWords = std::array<QString, 100>;

// Stands for each of the four words in number-alone mode.
const QString kMarker = QStringLiteral("<REMOVE>");

constexpr double kLimit = 1e15;
constexpr int kGroupCount = 5;

struct LanguageName
{
    const char16_t *name;
    Language language;
};

// Names compared after trimming and upper-casing; a blank name is standard
// French and any other name English.
constexpr LanguageName kLanguageNames[] = {
    {u"FRANÇAIS (STANDARD)", Language::FrenchStandard},
    {u"FRANÇAIS", Language::FrenchStandard},
    {u"FRANÇAIS (BELGIQUE)", Language::FrenchBelgian},
    {u"FRANÇAIS (SUISSE)", Language::FrenchSwiss},
    {u"DEUTSCH", Language::German},
    {u"ITALIANO", Language::Italian},
};

// The caller's words, trimmed, or the marker for each in number-alone mode.
struct Words
{
    QString multipleCur;
    QString singleCur;
    QString singleCent;
    QString multipleCent;
    int gender = 0;
    bool numberAlone = false;
};

// The amount cut into groups of three digits.
struct SplitAmount
{
    QList<int> groups; // groups[0] = G0 (units); only the groups the amount has
    int cents = 0;
    bool negative = false;

    int group(int index) const { return index < groups.size() ? groups[index] : -1; }
};

// ---------------------------------------------------------------- text edits

QString replaceFirst(const QString &text, const QString &from, const QString &to)
{
    const qsizetype at = text.indexOf(from);
    if (at < 0)
        return text;
    QString result = text;
    return result.replace(at, from.size(), to);
}

// One blank between words, none at the ends.
QString tidy(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char(' ') && result.endsWith(QLatin1Char(' ')))
            continue;
        result.append(c);
    }
    return TrimBlanks(result);
}

bool isBlank(const QString &text)
{
    return TrimBlanks(text).isEmpty();
}

// ---------------------------------------------------------------- word tables

const char16_t *const kFrenchUnits[20] = {
    u"zéro", u"un", u"deux", u"trois", u"quatre", u"cinq", u"six", u"sept", u"huit", u"neuf",
    u"dix", u"onze", u"douze", u"treize", u"quatorze", u"quinze", u"seize", u"dix sept",
    u"dix huit", u"dix neuf"};
const char16_t *const kGermanUnits[20] = {
    u"nui", u"eins", u"zwei", u"drei", u"vier", u"fünf", u"sechs", u"sieben", u"acht", u"neun",
    u"zehn", u"elf", u"zwölf", u"dreizehn", u"vierzehn", u"fünfzehn", u"sechzehn", u"siebzehn",
    u"achtzehn", u"neunzehn"};
const char16_t *const kItalianUnits[20] = {
    u"zero", u"uno", u"due", u"tre", u"quattro", u"cinque", u"sei", u"sette", u"otto", u"nove",
    u"dieci", u"undici", u"dodici", u"tredici", u"quattordici", u"quindici", u"sedici",
    u"diciassette", u"diciotto", u"diciannove"};
const char16_t *const kEnglishUnits[20] = {
    u"zero", u"one", u"two", u"three", u"four", u"five", u"six", u"seven", u"eight", u"nine",
    u"ten", u"eleven", u"twelve", u"thirteen", u"fourteen", u"fifteen", u"sixteen",
    u"seventeen", u"eighteen", u"nineteen"};

// Tens words of 20 to 90 (index 2 to 9).
const char16_t *const kGermanTens[10] = {nullptr, nullptr, u"zwanzig", u"dreissig", u"vierzig",
                                         u"fünfzig", u"sechzig", u"siebzig", u"achtzig",
                                         u"neunzig"};
const char16_t *const kItalianTens[10] = {nullptr, nullptr, u"venti", u"trenta", u"quaranta",
                                          u"cinquanta", u"sessanta", u"settanta", u"ottanta",
                                          u"novanta"};
const char16_t *const kEnglishTens[10] = {nullptr, nullptr, u"twenty", u"thirty", u"forty",
                                          u"fifty", u"sixty", u"seventy", u"eighty", u"ninety"};
// The German words of 1 to 9 in front of "und" ("einundzwanzig").
const char16_t *const kGermanPrefixes[10] = {nullptr, u"ein", u"zwei", u"drei", u"vier",
                                             u"fünf", u"sech", u"sieben", u"acht", u"neun"};

QString word(const char16_t *text)
{
    return QString::fromUtf16(text);
}

void fillUnits(NumberWords &table, const char16_t *const units[20])
{
    for (int n = 0; n < 20; ++n)
        table[n] = word(units[n]);
}

// A French decade written the regular way: "vingt", "vingt-et-un", "vingt deux".
void fillRegularFrenchDecade(NumberWords &table, int decade, const QString &tens)
{
    table[decade] = tens;
    table[decade + 1] = tens + QStringLiteral("-et-un");
    for (int unit = 2; unit <= 9; ++unit)
        table[decade + unit] = tens + QLatin1Char(' ') + table[unit];
}

// The French way of 70 to 99: "soixante dix", "soixante-et-onze", "soixante
// douze"... and "quatre-vingt dix", "quatre-vingt onze"...
void fillFrenchScoreDecade(NumberWords &table, int decade, const QString &score)
{
    for (int n = 0; n <= 9; ++n)
        table[decade + n] = score + QLatin1Char(' ') + table[10 + n];
}

NumberWords frenchWords(Language language)
{
    NumberWords table;
    fillUnits(table, kFrenchUnits);
    const QString tens[] = {QStringLiteral("vingt"), QStringLiteral("trente"),
                            QStringLiteral("quarante"), QStringLiteral("cinquante"),
                            QStringLiteral("soixante")};
    for (int decade = 2; decade <= 6; ++decade)
        fillRegularFrenchDecade(table, decade * 10, tens[decade - 2]);
    const QString quatreVingt = QStringLiteral("quatre-vingt");
    if (language == Language::FrenchStandard) {
        fillFrenchScoreDecade(table, 70, QStringLiteral("soixante"));
        table[71] = QStringLiteral("soixante-et-onze");
        fillFrenchScoreDecade(table, 90, quatreVingt);
    } else {
        fillRegularFrenchDecade(table, 70, QStringLiteral("septante"));
        fillRegularFrenchDecade(table, 90, QStringLiteral("nonante"));
    }
    if (language == Language::FrenchSwiss) {
        fillRegularFrenchDecade(table, 80, QStringLiteral("octante"));
    } else {
        table[80] = quatreVingt;
        for (int unit = 1; unit <= 9; ++unit)
            table[80 + unit] = quatreVingt + QLatin1Char(' ') + table[unit];
    }
    return table;
}

NumberWords germanWords()
{
    NumberWords table;
    fillUnits(table, kGermanUnits);
    for (int decade = 2; decade <= 9; ++decade) {
        table[decade * 10] = word(kGermanTens[decade]);
        for (int unit = 1; unit <= 9; ++unit)
            table[decade * 10 + unit] =
                word(kGermanPrefixes[unit]) + QStringLiteral("und") + word(kGermanTens[decade]);
    }
    return table;
}

NumberWords italianWords()
{
    NumberWords table;
    fillUnits(table, kItalianUnits);
    for (int decade = 2; decade <= 9; ++decade) {
        const QString tens = word(kItalianTens[decade]);
        table[decade * 10] = tens;
        table[decade * 10 + 1] = tens.chopped(1) + table[1]; // "ventuno", "trentuno"
        for (int unit = 2; unit <= 9; ++unit)
            table[decade * 10 + unit] = tens + table[unit];
    }
    return table;
}

NumberWords englishWords()
{
    NumberWords table;
    fillUnits(table, kEnglishUnits);
    for (int decade = 2; decade <= 9; ++decade) {
        const QString tens = word(kEnglishTens[decade]);
        table[decade * 10] = tens;
        for (int unit = 1; unit <= 9; ++unit)
            table[decade * 10 + unit] = tens + QLatin1Char('-') + table[unit];
    }
    return table;
}

NumberWords wordsOf(Language language)
{
    switch (language) {
    case Language::German:
        return germanWords();
    case Language::Italian:
        return italianWords();
    case Language::English:
        return englishWords();
    default:
        return frenchWords(language);
    }
}

// ---------------------------------------------------------------- language traits

struct LanguageTraits
{
    Language language;
    const char16_t *decimalJoiner;  // between the number and its decimals, number alone
    const char16_t *negativePrefix;
};

constexpr LanguageTraits kTraits[] = {
    {Language::FrenchStandard, u" virgule ", u"moins "},
    {Language::FrenchBelgian, u" virgule ", u"moins "},
    {Language::FrenchSwiss, u" virgule ", u"moins "},
    {Language::German, u"und ", u"unter "},
    {Language::Italian, u" y ", u"meno "},
    {Language::English, u" dot ", u"minus "},
};

const LanguageTraits &traitsOf(Language language)
{
    for (const LanguageTraits &traits : kTraits) {
        if (traits.language == language)
            return traits;
    }
    return kTraits[0];
}

Language languageOf(const QString &name)
{
    const QString wanted = name.trimmed().toUpper();
    if (wanted.isEmpty())
        return Language::FrenchStandard;
    for (const LanguageName &entry : kLanguageNames) {
        if (wanted == word(entry.name))
            return entry.language;
    }
    return Language::English;
}

// ---------------------------------------------------------------- French

// Group words of G1 to G4 (index 1 to 4).
const char16_t *const kFrenchGroupWords[kGroupCount] = {u"", u"mille ", u"millions ",
                                                        u"milliards ", u"billions "};

// Hundreds and the two last digits of one group: "deux cent quarante ".
QString frenchGroup(int value, const NumberWords &table)
{
    const int hundreds = value / 100;
    const int rest = value % 100;
    QString text = hundreds == 0 ? QStringLiteral(" ") : table[hundreds] + QStringLiteral(" cent ");
    if (rest != 0)
        text += table[rest] + QLatin1Char(' ');
    return text;
}

QString frenchUpperGroups(const SplitAmount &amount, const NumberWords &table)
{
    QString text;
    for (int g = kGroupCount - 1; g >= 1; --g) {
        if (amount.group(g) < 0)
            continue;
        QString group = frenchGroup(amount.group(g), table);
        if (!isBlank(group))
            group += word(kFrenchGroupWords[g]);
        // "mille", never "un mille"; "cent vingt mille", never "un cent vingt mille".
        if (g == 1 && (group.startsWith(QLatin1String("un")) || group.startsWith(QLatin1String(" un"))))
            group = group.mid(3);
        text += replaceFirst(group, QStringLiteral("un cent"), QStringLiteral("cent"));
    }
    return text;
}

// "deux cent euros" becomes "deux cents euros"; "deux cent un euros" and
// "deux cent mille euros" stay.
QString frenchPluralCent(const QString &text, const Words &words, const NumberWords &table)
{
    qsizetype at = text.indexOf(QStringLiteral("cent ") + words.multipleCur);
    if (at < 0)
        at = text.indexOf(QStringLiteral("cent ") + words.singleCur);
    if (at <= 0)
        return text;
    const QString before = TrimBlanks(text.left(at));
    const QString previousWord = before.mid(before.lastIndexOf(QLatin1Char(' ')) + 1);
    for (int digit = 2; digit <= 9; ++digit) {
        if (previousWord == table[digit])
            return text.left(at) + QStringLiteral("cents") + text.mid(at + 4);
    }
    return text;
}

// Whole units and currency word: "vingt-et-une livres", "un euro".
QString frenchUnitsText(const SplitAmount &amount, const Words &words, NumberWords &table,
                        Language language)
{
    const QString &cur = words.multipleCur;
    QString text = frenchUpperGroups(amount, table);
    // "quatre-vingts euros", but "quatre-vingt mille": from here on, entry 80
    // serves the units, the cents and the number alone.
    if (language != Language::FrenchSwiss)
        table[80] = QStringLiteral("quatre-vingts");
    text += replaceFirst(frenchGroup(amount.group(0), table), QStringLiteral("un cent"),
                         QStringLiteral("cent"))
        + cur + QLatin1Char(' ');
    text = tidy(text);

    if (words.gender & CurrencyIsFeminine)
        text = replaceFirst(text, QStringLiteral("un ") + cur, QStringLiteral("une ") + cur);
    for (const QString &article : {QStringLiteral("un "), QStringLiteral("une ")}) {
        if (text.startsWith(article + cur))
            text = article + words.singleCur + text.mid(article.size() + cur.size());
    }
    return text;
}

// Appends the cents: "et vingt-et-une centimes", "virgule cinquante".
QString withFrenchCents(const QString &units, const SplitAmount &amount, const Words &words,
                        const NumberWords &table)
{
    if (amount.cents == 0)
        return units;
    const QString cents = table[amount.cents];
    QString text = units
        + (words.numberAlone ? QStringLiteral(" virgule ") : QStringLiteral(" et ")) + cents
        + QLatin1Char(' ') + (cents == QLatin1String("un") ? words.singleCent : words.multipleCent);
    if (words.gender & CentIsFeminine) {
        text = replaceFirst(text, QStringLiteral("un ") + words.multipleCent,
                            QStringLiteral("une ") + words.multipleCent);
        text = replaceFirst(text, QStringLiteral("un ") + words.singleCent,
                            QStringLiteral("une ") + words.singleCent);
    }
    return text;
}

// No whole units: "cinquante centimes", or "zéro euro" without cents. The
// number alone keeps its decimals: "zéro virgule cinq".
QString frenchZero(const QString &text, const Words &words)
{
    const QString &cur = words.multipleCur;
    if (!text.startsWith(cur))
        return text;
    if (words.numberAlone)
        return QStringLiteral("zéro ") + words.singleCur + text.mid(cur.size());
    const qsizetype et = text.indexOf(QLatin1String("et"));
    return et >= 0 ? text.mid(et + 3) : QStringLiteral("zéro ") + words.singleCur;
}

// The singular of the big groups after "un", and "de" before the currency:
// "vingt-et-un million de euros".
QString frenchBigGroups(const QString &written, const Words &words)
{
    QString text = tidy(written);
    text = replaceFirst(text, QStringLiteral("un milliards"), QStringLiteral("un milliard"));
    text = replaceFirst(text, QStringLiteral("un millions"), QStringLiteral("un million"));
    text = replaceFirst(text, QStringLiteral("un billions"), QStringLiteral("un billion"));
    text = frenchZero(tidy(text), words);
    for (const char16_t *big : {u"millions", u"million", u"milliards", u"milliard", u"billions",
                                u"billion"}) {
        text = replaceFirst(text, word(big) + QLatin1Char(' ') + words.multipleCur,
                            word(big) + QStringLiteral(" de ") + words.multipleCur);
    }
    return text;
}

QString frenchText(const SplitAmount &amount, const Words &words, NumberWords &table,
                   Language language)
{
    const QString units = frenchUnitsText(amount, words, table, language);
    QString text = frenchBigGroups(withFrenchCents(units, amount, words, table), words);
    // One cent word for both forms: "et un centimes" becomes "et un centime".
    if (words.singleCent == words.multipleCent) {
        const qsizetype at = text.indexOf(QStringLiteral("et un ") + words.singleCent);
        if (at >= 0)
            text = text.left(at + 13);
    }
    return frenchPluralCent(tidy(text), words, table);
}

// ---------------------------------------------------------------- German

struct GermanGroupWord
{
    const char16_t *plural;   // after any group value but 1
    const char16_t *singular; // after "eine" for a group value of 1 (G2 to G4)
};

// Index 1 to 4 for G1 to G4. The 10^9 group takes "milliarden", so that it
// does not read like the 10^12 group "billion".
constexpr GermanGroupWord kGermanGroupWords[kGroupCount] = {
    {u"", u""},
    {u"tausend", u""},
    {u"millionen", u"million"},
    {u"milliarden", u"milliarde"},
    {u"billion", u"billion"},
};

QString germanDigits(int value, const NumberWords &table, const QString &oneHundred)
{
    const int hundreds = value / 100;
    const int rest = value % 100;
    QString text;
    if (hundreds == 1)
        text = oneHundred;
    else if (hundreds > 1)
        text = table[hundreds] + QStringLiteral("hundert");
    if (rest != 0)
        text += table[rest];
    return text;
}

QString germanUpperGroup(int value, int g, const NumberWords &table)
{
    QString text = germanDigits(value, table, QStringLiteral("hundert"));
    if (isBlank(text))
        return text;
    text += word(kGermanGroupWords[g].plural);
    if (!text.startsWith(QLatin1String("eins")))
        return text;
    if (g == 1)
        return QStringLiteral("ein") + text.mid(4); // "eintausend"
    return QStringLiteral("eine") + word(kGermanGroupWords[g].singular); // "einemillion"
}

QString germanText(const SplitAmount &amount, const Words &words, const NumberWords &table)
{
    QString text;
    for (int g = kGroupCount - 1; g >= 1; --g) {
        if (amount.group(g) >= 0)
            text += germanUpperGroup(amount.group(g), g, table);
    }
    text += germanDigits(amount.group(0), table, QStringLiteral("einhundert")) + QLatin1Char(' ')
        + words.multipleCur + QLatin1Char(' ');
    text = tidy(text);
    if (text.startsWith(words.multipleCur))
        text = QStringLiteral("nui ") + words.singleCur;
    else if (text.startsWith(QLatin1String("eins")))
        text = QStringLiteral("eins ") + words.singleCur;
    if (amount.cents > 0)
        text += QStringLiteral(" und ") + table[amount.cents] + QLatin1Char(' ') + words.multipleCent;
    return tidy(text);
}

// ---------------------------------------------------------------- Italian

// Index 1 to 4 for G1 to G4.
const char16_t *const kItalianGroupWords[kGroupCount] = {u"", u"mila", u"milioni",
                                                         u"mille millions", u"biliardo "};

QString italianDigits(int value, const NumberWords &table)
{
    const int hundreds = value / 100;
    const int rest = value % 100;
    QString text = hundreds == 0 ? QString() : table[hundreds] + QStringLiteral("cento");
    if (rest != 0)
        text += table[rest];
    return text;
}

QString italianUpperGroup(int value, int g, const NumberWords &table)
{
    QString text = italianDigits(value, table);
    if (g == 4)
        text += QLatin1Char(' ');
    if (!isBlank(text))
        text += word(kItalianGroupWords[g]);
    if (g == 2 && text == QLatin1String("unomilioni"))
        text = QStringLiteral("millions");
    if (g == 1 && text == QLatin1String("unomila"))
        text = QStringLiteral("mille");
    return replaceFirst(text, QStringLiteral("unocento"), QStringLiteral("cento"));
}

QString italianText(const SplitAmount &amount, const Words &words, const NumberWords &table)
{
    const QString &cur = words.multipleCur;
    QString text;
    for (int g = kGroupCount - 1; g >= 1; --g) {
        if (amount.group(g) >= 0)
            text += italianUpperGroup(amount.group(g), g, table);
    }
    text += replaceFirst(italianDigits(amount.group(0), table), QStringLiteral("unocento"),
                         QStringLiteral("cento"))
        + QLatin1Char(' ') + cur + QLatin1Char(' ');
    text = tidy(text);

    if (words.gender & CurrencyIsFeminine)
        text = replaceFirst(text, QStringLiteral("uno ") + cur, QStringLiteral("una ") + cur);
    for (const QString &article : {QStringLiteral("uno "), QStringLiteral("una ")}) {
        if (text.startsWith(article + cur))
            text = article + words.singleCur + text.mid(article.size() + cur.size());
    }

    if (amount.cents > 0) {
        const QString cents = table[amount.cents];
        text += QLatin1Char(' ') + cents + QLatin1Char(' ')
            + (cents == QLatin1String("uno") ? words.singleCent : words.multipleCent);
    }
    if (words.gender & CentIsFeminine) {
        text = replaceFirst(text, QStringLiteral("uno ") + words.multipleCent,
                            QStringLiteral("una ") + words.multipleCent);
        text = replaceFirst(text, QStringLiteral("uno ") + words.singleCent,
                            QStringLiteral("una ") + words.singleCent);
    }

    text = tidy(text);
    if (text.startsWith(cur))
        text = QStringLiteral("zero ") + words.singleCur + text.mid(cur.size());
    return tidy(text);
}

// ---------------------------------------------------------------- English

// Index 1 to 4 for G1 to G4.
const char16_t *const kEnglishGroupWords[kGroupCount] = {u"", u"thousand", u"millions",
                                                         u"billions", u"trillions"};

QString englishGroup(int value, int g, const NumberWords &table)
{
    const int hundreds = value / 100;
    const int rest = value % 100;
    QString text = hundreds == 0 ? QString() : table[hundreds] + QStringLiteral(" hundred");
    if (rest != 0)
        text += QLatin1Char(' ') + table[rest];
    if (g > 0 && !isBlank(text))
        text += QLatin1Char(' ') + word(kEnglishGroupWords[g]);
    return text;
}

QString englishText(const SplitAmount &amount, const Words &words, const NumberWords &table)
{
    QString text;
    for (int g = kGroupCount - 1; g >= 0; --g) {
        if (amount.group(g) >= 0)
            text += englishGroup(amount.group(g), g, table) + QLatin1Char(' ');
    }
    text = tidy(text + words.multipleCur);
    if (text.startsWith(words.multipleCur))
        text = QStringLiteral("zero ") + words.singleCur;
    else if (text.startsWith(QStringLiteral("one ") + words.multipleCur))
        text = QStringLiteral("one ") + words.singleCur;
    text = replaceFirst(text, QStringLiteral("one millions"), QStringLiteral("one million"));
    text = replaceFirst(text, QStringLiteral("one billions"), QStringLiteral("one billion"));
    text = replaceFirst(text, QStringLiteral("one trillions"), QStringLiteral("one trillion"));
    if (amount.cents > 0) {
        const QString cents = table[amount.cents];
        text += (words.numberAlone ? QStringLiteral(" dot ") : QStringLiteral(" and ")) + cents
            + QLatin1Char(' ')
            + (cents == QLatin1String("one") ? words.singleCent : words.multipleCent);
    }
    return tidy(text);
}

// ---------------------------------------------------------------- frame

// Rounds to cents, halves away from zero, reading the amount as its decimal
// text so that 1.005 (stored just below) still gives 1.01. False when the
// amount has more than fifteen integer digits.
bool splitAmount(double value, SplitAmount &amount)
{
    const double magnitude = std::fabs(value);
    if (magnitude >= kLimit)
        return false;
    const QString fixed = QString::number(magnitude, 'f', 10);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    qint64 units = fixed.left(point).toLongLong();
    int cents = fixed.mid(point + 1, 2).toInt();
    if (fixed.at(point + 3) >= QLatin1Char('5'))
        ++cents;
    if (cents == 100) {
        ++units;
        cents = 0;
    }
    if (units >= static_cast<qint64>(kLimit))
        return false;
    amount.cents = cents;
    // An amount that rounds to nothing is no negative amount ("zéro euro").
    amount.negative = value < 0 && (units > 0 || cents > 0);
    do {
        amount.groups.append(static_cast<int>(units % 1000));
        units /= 1000;
    } while (units > 0);
    return true;
}

QString languageText(Language language, const SplitAmount &amount, const Words &words,
                     NumberWords &table)
{
    switch (language) {
    case Language::German:
        return germanText(amount, words, table);
    case Language::Italian:
        return italianText(amount, words, table);
    case Language::English:
        return englishText(amount, words, table);
    default:
        return frenchText(amount, words, table, language);
    }
}

// The text without the markers, each taken with the character after it.
QString withoutMarkers(const QString &written)
{
    QString text = written;
    for (qsizetype at = text.indexOf(kMarker); at >= 0; at = text.indexOf(kMarker)) {
        text.remove(at, kMarker.size() + 1);
        text = TrimBlanks(text);
    }
    return text;
}

// Number alone: the markers go, a round tenth of decimals is written with its
// digit ("douze virgule cinq" for 12.50), and the whole text is lower case
// (so no capital letter is needed before).
QString numberAloneText(const QString &written, Language language, const NumberWords &table)
{
    QString text = withoutMarkers(written);
    const QString joiner = word(traitsOf(language).decimalJoiner);
    const qsizetype at = text.indexOf(joiner);
    if (at >= 0) {
        const QString decimals = TrimBlanks(text.mid(at + joiner.size()));
        for (int digit = 1; digit <= 9; ++digit) {
            if (decimals == table[digit * 10]) {
                text = text.left(at + joiner.size()) + table[digit];
                break;
            }
        }
    }
    return text.toLower();
}

// Fills a missing word of a pair from the other one ("euro" for "euros"); a
// pair missing altogether takes the marker, so that the rules of agreement
// never compare with an empty word, and it is removed at the end.
void completePair(QString &single, QString &multiple)
{
    if (single.isEmpty())
        single = multiple;
    if (multiple.isEmpty())
        multiple = single;
    if (single.isEmpty())
        single = multiple = kMarker;
}

Words wordsOfCall(const QString &multipleCur, int gender, const QString &singleCur,
                  const QString &singleCent, const QString &multipleCent)
{
    Words words{multipleCur.trimmed(), singleCur.trimmed(), singleCent.trimmed(),
                multipleCent.trimmed(), gender, false};
    words.numberAlone = words.multipleCur.isEmpty() && words.singleCur.isEmpty()
        && words.singleCent.isEmpty() && words.multipleCent.isEmpty();
    completePair(words.singleCur, words.multipleCur);
    completePair(words.singleCent, words.multipleCent);
    return words;
}

QString finished(const QString &text, bool numberAlone)
{
    return numberAlone ? text.toLower() : text + QLatin1Char('.');
}

} // namespace

QString AmountInWords(double ValueGiven, const QString &LanguageOfLetters,
                      const QString &MultipleCur, int GenreWord, const QString &SingleCur,
                      const QString &SingleCent, const QString &MultipleCent)
{
    const Words words = wordsOfCall(MultipleCur, GenreWord, SingleCur, SingleCent, MultipleCent);
    if (std::isnan(ValueGiven))
        return finished(QStringLiteral("Error"), words.numberAlone);
    SplitAmount amount;
    if (!splitAmount(ValueGiven, amount))
        return finished(QStringLiteral("Number to long"), words.numberAlone);

    const Language language = languageOf(LanguageOfLetters);
    NumberWords table = wordsOf(language);
    QString text = languageText(language, amount, words, table);
    if (amount.negative)
        text = word(traitsOf(language).negativePrefix) + text;
    if (words.numberAlone)
        return numberAloneText(text, language, table);
    text = tidy(withoutMarkers(text));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text + QLatin1Char('.');
}

} // namespace kz
