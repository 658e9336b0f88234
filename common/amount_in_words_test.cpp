#include "amount_in_words.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

struct WordSet
{
    const char *multipleCur;
    int gender;
    const char *singleCur;
    const char *singleCent;
    const char *multipleCent;
};

constexpr WordSet kEuros{"euros", 0, "euro", "centime", "centimes"};
constexpr WordSet kLivresF{"livres", 1, "livre", "centime", "centimes"};
constexpr WordSet kLivresFF{"livres", 3, "livre", "centime", "centimes"};
constexpr WordSet kLivresCentF{"livres", 2, "livre", "centime", "centimes"};
constexpr WordSet kSameCentWord{"euros", 0, "euro", "centimes", "centimes"};
constexpr WordSet kDollars{"dollars", 0, "dollar", "cent", "cents"};
constexpr WordSet kFranken{"Franken", 0, "Franken", "Rappen", "Rappen"};
constexpr WordSet kLire{"lire", 0, "lira", "centesimo", "centesimi"};
constexpr WordSet kLireF{"lire", 1, "lira", "centesimo", "centesimi"};
constexpr WordSet kLireCentF{"lire", 2, "lira", "centesimo", "centesimi"};
constexpr WordSet kPesos{"pesos", 0, "peso", "centavo", "centavos"};
constexpr WordSet kNone{"", 0, "", "", ""};
constexpr WordSet kCentsOnly{"", 0, "", "centime", "centimes"};
constexpr WordSet kPluralsOnly{"euros", 0, "", "", "centimes"};
constexpr WordSet kCurrencyOnly{"dollars", 0, "dollar", "", ""};

constexpr const char *kFr = "Français (Standard)";
constexpr const char *kBe = "Français (Belgique)";
constexpr const char *kCh = "Français (Suisse)";
constexpr const char *kDe = "Deutsch";
constexpr const char *kIt = "Italiano";
constexpr const char *kEn = "English";

struct AmountCase
{
    double amount;
    const char *language;
    WordSet words;
    const char *expected;
};

const AmountCase kCases[] = {
    // French, the examples of the rules of agreement
    {0, kFr, kEuros, "Zéro euro."},
    {0.50, kFr, kEuros, "Cinquante centimes."},
    {1.01, kFr, kLivresF, "Une livre et un centime."},
    {21.21, kFr, kLivresFF, "Vingt-et-une livres et vingt-et-une centimes."},
    {21.21, kFr, kLivresF, "Vingt-et-une livres et vingt-et-un centimes."},
    {1.01, kFr, kLivresCentF, "Un livre et une centime."},
    {80, kFr, kEuros, "Quatre-vingts euros."},
    {80, kCh, kEuros, "Octante euros."},
    {180000, kFr, kEuros, "Cent quatre-vingt mille euros."},
    {200, kFr, kEuros, "Deux cents euros."},
    {2000000.50, kFr, kEuros, "Deux millions de euros et cinquante centimes."},
    {21000000, kFr, kEuros, "Vingt-et-un million de euros."},
    {1234567.89, kBe,
     kEuros,
     "Un million deux cent trente quatre mille cinq cent soixante sept euros et quatre-vingt "
     "neuf centimes."},
    {12.01, kFr, kSameCentWord, "Douze euros et un centime."},
    {-15.25, kFr, kEuros, "Moins quinze euros et vingt cinq centimes."},
    {1, kFr, kEuros, "Un euro."},
    {1.80, kFr, kEuros, "Un euro et quatre-vingts centimes."},
    // French, 17 to 99 in the three ways of counting
    {17, kFr, kEuros, "Dix sept euros."},
    {21, kFr, kEuros, "Vingt-et-un euros."},
    {31, kFr, kEuros, "Trente-et-un euros."},
    {41, kFr, kEuros, "Quarante-et-un euros."},
    {51, kFr, kEuros, "Cinquante-et-un euros."},
    {61, kFr, kEuros, "Soixante-et-un euros."},
    {69, kFr, kEuros, "Soixante neuf euros."},
    {70, kFr, kEuros, "Soixante dix euros."},
    {71, kFr, kEuros, "Soixante-et-onze euros."},
    {77, kFr, kEuros, "Soixante dix sept euros."},
    {81, kFr, kEuros, "Quatre-vingt un euros."},
    {90, kFr, kEuros, "Quatre-vingt dix euros."},
    {91, kFr, kEuros, "Quatre-vingt onze euros."},
    {99, kFr, kEuros, "Quatre-vingt dix neuf euros."},
    {70, kBe, kEuros, "Septante euros."},
    {71, kBe, kEuros, "Septante-et-un euros."},
    {78, kBe, kEuros, "Septante huit euros."},
    {80, kBe, kEuros, "Quatre-vingts euros."},
    {81, kBe, kEuros, "Quatre-vingt un euros."},
    {90, kBe, kEuros, "Nonante euros."},
    {91, kBe, kEuros, "Nonante-et-un euros."},
    {99, kBe, kEuros, "Nonante neuf euros."},
    {71, kCh, kEuros, "Septante-et-un euros."},
    {81, kCh, kEuros, "Octante-et-un euros."},
    {89, kCh, kEuros, "Octante neuf euros."},
    {91, kCh, kEuros, "Nonante-et-un euros."},
    // French, hundreds, thousands and the big groups
    {100, kFr, kEuros, "Cent euros."},
    {101, kFr, kEuros, "Cent un euros."},
    {201, kFr, kEuros, "Deux cent un euros."},
    {900, kFr, kEuros, "Neuf cents euros."},
    {1000, kFr, kEuros, "Mille euros."},
    {1001, kFr, kEuros, "Mille un euros."},
    {2000, kFr, kEuros, "Deux mille euros."},
    {80000, kFr, kEuros, "Quatre-vingt mille euros."},
    {200000, kFr, kEuros, "Deux cent mille euros."},
    {121000, kFr, kEuros, "Cent vingt-et-un mille euros."},
    {1000000, kFr, kEuros, "Un million de euros."},
    {1000000000, kFr, kEuros, "Un milliard de euros."},
    {3000000000.0, kFr, kEuros, "Trois milliards de euros."},
    {1000000000000.0, kFr, kEuros, "Un billion de euros."},
    {2000001, kFr, kEuros, "Deux millions un euros."},
    {21, kFr, kLivresF, "Vingt-et-une livres."},
    // French, the number alone
    {12.50, kFr, kNone, "douze virgule cinq"},
    {12.05, kFr, kNone, "douze virgule cinq"},
    {12.90, kFr, kNone, "douze virgule neuf"},
    {12.80, kFr, kNone, "douze virgule huit"},
    {12.25, kFr, kNone, "douze virgule vingt cinq"},
    {2000000, kFr, kNone, "deux millions de"},
    {200, kFr, kNone, "deux cents"},
    {0, kFr, kNone, "zéro"},
    {0.50, kFr, kNone, "zéro virgule cinq"},
    {-3.70, kBe, kNone, "moins trois virgule sept"},
    {12.50, "", kNone, "douze virgule cinq"},
    {12.50, "  français  ", kNone, "douze virgule cinq"},
    // English
    {0, kEn, kDollars, "Zero dollar."},
    {1.50, kEn, kDollars, "One dollar and fifty cents."},
    {1.01, kEn, kDollars, "One dollar and one cent."},
    {2000000, kEn, kDollars, "Two millions dollars."},
    {1000000, kEn, kDollars, "One million dollars."},
    {21000000, kEn, kDollars, "Twenty-one million dollars."},
    {1000000000, kEn, kDollars, "One billion dollars."},
    {1000000000000.0, kEn, kDollars, "One trillion dollars."},
    {121, kEn, kDollars, "One hundred twenty-one dollars."},
    {1999, kEn, kDollars, "One thousand nine hundred ninety-nine dollars."},
    {0.50, kEn, kNone, "zero dot five"},
    {-7.25, kEn, kDollars, "Minus seven dollars and twenty-five cents."},
    {12.50, "Español", kPesos, "Twelve pesos and fifty centavos."},
    // German
    {0.50, kDe, kFranken, "Nui Franken und fünfzig Rappen."},
    {1.50, kDe, kFranken, "Eins Franken und fünfzig Rappen."},
    {1.01, kDe, kFranken, "Eins Franken und eins Rappen."},
    {1000000, kDe, kFranken, "Einemillion Franken."},
    {101000, kDe, kFranken, "Hunderteinstausend Franken."},
    {1100, kDe, kFranken, "Eintausendeinhundert Franken."},
    {2300112, kDe, kFranken, "Zweimillionendreihunderttausendeinhundertzwölf Franken."},
    {21, kDe, kFranken, "Einundzwanzig Franken."},
    {1000001, kDe, kFranken, "Einemillioneins Franken."},
    {26, kDe, kFranken, "Sechundzwanzig Franken."},
    {99, kDe, kFranken, "Neunundneunzig Franken."},
    {1000000000, kDe, kFranken, "Einemilliarde Franken."},
    {2000000000, kDe, kFranken, "Zweimilliarden Franken."},
    {1000000000000.0, kDe, kFranken, "Einebillion Franken."},
    {-2, kDe, kFranken, "Unter zwei Franken."},
    {12.50, kDe, kNone, "zwölf und fünf"},
    // Italian
    {0.50, kIt, kLire, "Zero lira cinquanta centesimi."},
    {1, kIt, kLireF, "Una lira."},
    {1, kIt, kLire, "Uno lira."},
    {21, kIt, kLireF, "Ventuna lire."},
    {21.01, kIt, kLireCentF, "Ventuno lire una centesimo."},
    {1000000, kIt, kLire, "Millions lire."},
    {1000, kIt, kLire, "Mille lire."},
    {2300000, kIt, kLire, "Duemilionitrecentomila lire."},
    {100, kIt, kLire, "Cento lire."},
    {28, kIt, kLire, "Ventiotto lire."},
    {23, kIt, kLire, "Ventitre lire."},
    {31, kIt, kLire, "Trentuno lire."},
    {91, kIt, kLire, "Novantuno lire."},
    {-4, kIt, kLire, "Meno quattro lire."},
    {12.50, kIt, kNone, "dodici cinquanta"},
    // Some words missing: a missing form takes the other one of its pair, a
    // missing pair is left out
    {200, kFr, kCentsOnly, "Deux cents."},
    {0.50, kFr, kCentsOnly, "Cinquante centimes."},
    {2000000, kFr, kCentsOnly, "Deux millions de."},
    {1.01, kFr, kPluralsOnly, "Un euros et un centime."},
    {1000000, kEn, kCurrencyOnly, "One million dollars."},
    {1.50, kEn, kCurrencyOnly, "One dollar and fifty."},
    {0.50, kDe, kCentsOnly, "Nui und fünfzig centimes."},
    {12, kIt, kCentsOnly, "Dodici."},
    // Refusals and rounding
    {1e15, kFr, kEuros, "Number to long."},
    {1e15, kEn, kEuros, "Number to long."},
    {1e15 + 0.50, kDe, kNone, "number to long"},
    {999999999999999.0, kEn, kDollars,
     "Nine hundred ninety-nine trillions nine hundred ninety-nine billions nine hundred "
     "ninety-nine millions nine hundred ninety-nine thousand nine hundred ninety-nine dollars."},
    {1.005, kFr, kEuros, "Un euro et un centime."},
    {0.999, kFr, kEuros, "Un euro."},
    {-0.001, kFr, kEuros, "Zéro euro."},
};

TEST(AmountInWords, WritesEveryLanguageAndVariant)
{
    for (const AmountCase &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.amount << " " << c.language << " " << c.expected);
        EXPECT_EQ(AmountInWords(c.amount, QString::fromUtf8(c.language),
                                QString::fromUtf8(c.words.multipleCur), c.words.gender,
                                QString::fromUtf8(c.words.singleCur),
                                QString::fromUtf8(c.words.singleCent),
                                QString::fromUtf8(c.words.multipleCent)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(AmountInWords, UsesTheWordsTrimmed)
{
    EXPECT_EQ(AmountInWords(2, QStringLiteral(" deutsch "), QStringLiteral(" Franken "), 0,
                            QStringLiteral("Franken"), QStringLiteral(" Rappen"),
                            QStringLiteral("Rappen ")),
              QStringLiteral("Zwei Franken."));
    EXPECT_EQ(AmountInWords(12.5, QString(), QStringLiteral("  "), 0, QString(),
                            QStringLiteral(" "), QString()),
              QStringLiteral("douze virgule cinq"));
}

} // namespace
} // namespace kz
