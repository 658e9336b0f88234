/*
 * Checks the register's value helpers with tables of typed texts and expected results, one test
 * for each group of helpers. The reading tables mix accepted texts with near misses, because a
 * refused text must come back as Invalid or nullopt and not as a neighbouring value. Each table
 * check prints its input on failure, so the broken row is known at once. The numbering test also
 * sends settings through their stored bytes and back.
 */
#include "common/register/register_values.h"

#include "common/separators.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

namespace kz::reg {
namespace {

// The calendar and the range from 1996 to 2049 are both tried at their edges: 31.12.1995 and
// 01.01.2050 are refused although they are real days. Reading goes by position, so "1 .03.2026"
// and "15-03-2026" fail on one wrong character.
TEST(RegisterValues, TypedDatesAreRealDaysOrRefused)
{
    const struct
    {
        const char *text;
        Typed state;
        QDate date;
    } cases[] = {
        {"  .  .    ", Typed::Empty, {}},
        {"", Typed::Empty, {}},
        {"15.03.2026", Typed::Valid, {2026, 3, 15}},
        {"29.02.2024", Typed::Valid, {2024, 2, 29}},
        {"31.02.2020", Typed::Invalid, {}}, // no 2 March behind the user's back
        {"31.04.2026", Typed::Invalid, {}}, // nor 1 May
        {"30.02.2026", Typed::Invalid, {}},
        {"30.04.2026", Typed::Valid, {2026, 4, 30}},
        {"31.12.2049", Typed::Valid, {2049, 12, 31}},
        {"31.12.1995", Typed::Invalid, {}},
        {"29.02.2025", Typed::Invalid, {}},
        {"01.01.1995", Typed::Invalid, {}},
        {"01.01.2050", Typed::Invalid, {}},
        {"00.01.2026", Typed::Invalid, {}},
        {"12.13.2026", Typed::Invalid, {}},
        {"1 .03.2026", Typed::Invalid, {}},
        {"15-03-2026", Typed::Invalid, {}},
    };
    for (const auto &c : cases) {
        const TypedDate read = readTypedDate(QString::fromLatin1(c.text));
        EXPECT_EQ(read.state, c.state) << c.text;
        // The date means something only for a valid text, so a refused row leaves it unchecked.
        if (c.state == Typed::Valid) {
            EXPECT_EQ(read.date, c.date) << c.text;
        }
    }
}

// Minutes count from midnight: 10:30 is 10 * 60 + 30 = 630, and 23:59 is 1439. "9:30" is refused
// because its hour does not fill the two positions of the mask.
TEST(RegisterValues, TypedTimesRunFromMidnightTo2359)
{
    const struct
    {
        const char *text;
        Typed state;
        int minutes;
    } cases[] = {
        {"  :  ", Typed::Empty, 0}, {"", Typed::Empty, 0}, {"00:00", Typed::Valid, 0},      {"23:59", Typed::Valid, 1439},
        {"10:30", Typed::Valid, 630}, {"24:00", Typed::Invalid, 0}, {"24:60", Typed::Invalid, 0},
        {"12:60", Typed::Invalid, 0}, {"1a:00", Typed::Invalid, 0}, {"9:30", Typed::Invalid, 0},
    };
    for (const auto &c : cases) {
        const TypedTime read = readTypedTime(QString::fromLatin1(c.text));
        EXPECT_EQ(read.state, c.state) << c.text;
        // Unlike the date, the minutes are compared for refused texts too, so an invalid time must
        // leave them at 0.
        EXPECT_EQ(read.minutes, c.minutes) << c.text;
    }
    // Date and time share one double here, and both texts must come back from it unchanged.
    const double serial = dateSerialOf(QDate(2026, 3, 15), readTypedTime(QStringLiteral("10:30")));
    EXPECT_EQ(dateText(serial), QStringLiteral("15.03.2026"));
    EXPECT_EQ(timeText(serial), QStringLiteral("10:30"));
    // A serial of 0 stands for no date, so the empty masks are expected and not some first day of
    // the calendar.
    EXPECT_EQ(dateText(0), QString::fromLatin1(kEmptyDateMask));
    EXPECT_EQ(timeText(0), QString::fromLatin1(kEmptyTimeMask));
}

// "47 900,00" groups its digits with a plain blank and 48 250,00 with a no-break space; both must
// read. "1e5" is refused although a plain number parser would take it as 100000, and "1.2,5"
// because it mixes the two decimal marks.
TEST(RegisterValues, PricesReadWithEitherDecimalMarkOrAreRefused)
{
    const struct
    {
        const char *text;
        std::optional<double> value;
    } cases[] = {
        {"", 0.0},           {"   ", 0.0},          {"-", 0.0},          {"12.5", 12.5},
        {"12,5", 12.5},      {",5", 0.5},           {"-3", -3.0},        {"47 900,00", 47900.0},
        {"48\u00a0250,00", 48250.0}, {"1.2,5", std::nullopt}, {"12a", std::nullopt}, {"1e5", std::nullopt},
        {"--1", std::nullopt}, {"1 2.5.0", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readPrice(QString::fromUtf8(c.text)), c.value) << c.text;
}

// 2147483647 is the largest 32-bit value and still reads; 9999999999 must give nothing instead of
// wrapping round. Leading zeros carry no meaning, so "007" is 7.
TEST(RegisterValues, QualityNumbersAreDigitsWithinThirtyTwoBits)
{
    EXPECT_EQ(readQualityNumber(QStringLiteral("007")), 7);
    EXPECT_EQ(readQualityNumber(QString()), 0);
    EXPECT_EQ(readQualityNumber(QStringLiteral("2147483647")), 2147483647);
    EXPECT_EQ(readQualityNumber(QStringLiteral("9999999999")), std::nullopt);
    EXPECT_EQ(readQualityNumber(QStringLiteral("12-3")), std::nullopt);
}

// Exactly 128 characters need no padding. One more opens a second piece: 129 characters are stored
// as 256, the last 127 of them blanks, which trimming takes off again.
TEST(RegisterValues, MemoTextsAreStoredInPiecesOf128)
{
    EXPECT_EQ(memoPieces(QString()), QString());
    EXPECT_EQ(memoPieces(QString(128, QLatin1Char('a'))).size(), 128);
    const QString stored = memoPieces(QString(129, QLatin1Char('a')));
    EXPECT_EQ(stored.size(), 256);
    EXPECT_EQ(stored.trimmed(), QString(129, QLatin1Char('a')));
}

TEST(RegisterValues, AddressesAndContactsSplitAndJoin)
{
    // The civilities are display texts, so the language file is loaded before the first contact is
    // split.
    loadLanguageFileForTests();
    const struct
    {
        const char *text, *street, *postCode, *town;
    } addresses[] = {
        {"3 rue Haute | 69003 | Lyon", "3 rue Haute", "69003", "Lyon"},
        {"3 rue Haute", "3 rue Haute", "", ""},
        {"3 rue Haute|69003", "3 rue Haute", "69003", ""},
        {" a |b| c | d", "a", "b", "c | d"},
    };
    // Only the first two bars cut: " a |b| c | d" gives the town "c | d", and parts that are not
    // there come back empty.
    for (const auto &c : addresses) {
        const Address address = splitAddress(QString::fromUtf8(c.text));
        EXPECT_EQ(address.street, QString::fromUtf8(c.street)) << c.text;
        EXPECT_EQ(address.postCode, QString::fromUtf8(c.postCode)) << c.text;
        EXPECT_EQ(address.town, QString::fromUtf8(c.town)) << c.text;
    }
    EXPECT_EQ(joinAddress({QStringLiteral(" 3 rue Haute "), QStringLiteral("69003"), QStringLiteral("Lyon ")}),
              QStringLiteral("3 rue Haute | 69003 | Lyon"));

    const struct
    {
        const char *text, *civility, *name;
    } contacts[] = {
        {"Monsieur Martin", "Monsieur", "Martin"},
        {"MADAME Durand Lise", "Madame", "Durand Lise"},
        {"Martin", "", "Martin"},
        {"Jean Martin", "", "Jean Martin"},
        {" Monsieur Martin", "", "Monsieur Martin"},
    };
    // A civility comes back in the spelling of the list, so "MADAME" gives "Madame". With a blank
    // in front, " Monsieur Martin" names no civility and the word stays in the name.
    for (const auto &c : contacts) {
        const Contact contact = splitContact(QString::fromUtf8(c.text));
        EXPECT_EQ(contact.civility, QString::fromUtf8(c.civility)) << c.text;
        EXPECT_EQ(contact.name, QString::fromUtf8(c.name)) << c.text;
    }
    EXPECT_EQ(joinContact({QStringLiteral("Madame"), QStringLiteral(" Durand ")}), QStringLiteral("Madame Durand"));
    EXPECT_EQ(civilities().size(), 6);
}

// There is no letter for zero, so the count is not plain base 26: 0 to 25 take one letter, 26 to
// 51 run from "AA" to "AZ", and 52 starts "BA".
TEST(RegisterValues, VersionLetters)
{
    const struct
    {
        int index;
        const char *letters;
    } cases[] = {{0, "A"}, {1, "B"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {52, "BA"}};
    for (const auto &c : cases)
        EXPECT_EQ(versionLetters(c.index), QString::fromLatin1(c.letters)) << c.index;
}

TEST(RegisterValues, NumberingProposesTheFirstFreeOrTheNextNumber)
{
    const QDate today(2026, 12, 16);
    EXPECT_EQ(expandNumberPattern(QStringLiteral("\\YY\\-"), today, QStringLiteral("marie")), QStringLiteral("26-"));
    // One part may hold several date fields: "YYYYMM" becomes 202612, while "D" and "/" stay as
    // they are. The run of three "L" takes three letters of the name in upper case.
    EXPECT_EQ(expandNumberPattern(QStringLiteral("D\\YYYYMM\\/\\LLL\\"), today, QStringLiteral("marie")),
              QStringLiteral("D202612/MAR"));
    // A name shorter than its run of "L" is filled up with "X", which keeps the prefix at a fixed
    // length.
    EXPECT_EQ(expandNumberPattern(QStringLiteral("\\LLLLLL\\"), today, QStringLiteral("al")), QStringLiteral("ALXXXX"));

    // The list has a gap at 4, a higher number under another prefix and a tail that is not a
    // number; the last two must not count.
    const QStringList existing = {QStringLiteral("26-0001"), QStringLiteral("26-0002"), QStringLiteral("26-0003"),
                                  QStringLiteral("26-0005"), QStringLiteral("25-0009"), QStringLiteral("26-ABCD")};
    NumberingSettings settings;
    settings.digits = 4;
    settings.firstNumber = 1;
    const struct
    {
        bool afterHighest;
        int firstNumber;
        QStringList existing;
        const char *proposed;
    } cases[] = {
        {false, 1, existing, "26-0004"},
        {true, 1, existing, "26-0006"},
        {false, 1, {}, "26-0001"},
        {true, 1, {}, "26-0001"},
        {false, 10, existing, "26-0010"},
        {true, 10, existing, "26-0010"},
    };
    // From 1, the first free number is 4 and the one after the highest is 5 + 1 = 6. A first
    // number of 10 lies above both, so either way proposes 10.
    for (const auto &c : cases) {
        settings.afterHighest = c.afterHighest;
        settings.firstNumber = c.firstNumber;
        EXPECT_EQ(proposeNumber(settings, QStringLiteral("26-"), c.existing), QString::fromLatin1(c.proposed))
            << c.afterHighest << ' ' << c.firstNumber;
    }

    // The settings still hold the last row of the table, hence the 10 and the true expected below.
    const std::optional<NumberingSettings> read = parseNumbering(numberingBytes(settings));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->pattern, settings.pattern);
    EXPECT_EQ(read->digits, 4);
    EXPECT_EQ(read->firstNumber, 10);
    EXPECT_EQ(read->afterHighest, true);
    // Two lines are too few for the six settings, so nothing is read.
    EXPECT_FALSE(parseNumbering("0\nX\n"));
    // Six lines ended by CR LF; the first line is carried over as it was.
    const std::optional<NumberingSettings> flagged = parseNumbering(" -1 \r\n\\YY\\-\r\n4\r\n0001\r\n0\r\n 1 \r\n");
    ASSERT_TRUE(flagged.has_value());
    EXPECT_EQ(flagged->flag, QStringLiteral("-1"));
    EXPECT_FALSE(flagged->editable);
    // Writing back drops the blanks around the values but keeps the first number padded to its
    // four digits, "0001".
    EXPECT_EQ(numberingBytes(*flagged), QByteArray("-1\r\n\\YY\\-\r\n4\r\n0001\r\n0\r\n1\r\n"));
}

} // namespace
} // namespace kz::reg
