#include "number_text.h"

#include "separators.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

// Sets the local decimal separator for one test and restores it.
class ScopedDecimalSeparator
{
public:
    explicit ScopedDecimalSeparator(const QString &separator) : m_previous(DecimalSeparator)
    {
        DecimalSeparator = separator;
    }
    ~ScopedDecimalSeparator() { DecimalSeparator = m_previous; }

private:
    QString m_previous;
};

TEST(TextToDouble, ReadsTheLeadingNumberWithTheLocalSeparator)
{
    const ScopedDecimalSeparator comma(QStringLiteral(","));
    const struct
    {
        const char *text;
        double value;
        const char *textAfter;
    } cases[] = {
        {"", 0, ""},
        {"12,5", 12.5, "12.5"},
        {"1 234,5", 1234.5, "1 234.5"},
        {"abc", 0, "abc"},
        {"-3,5E2", -350, "-3.5E2"},
        {"2,5D-1", 0.25, "2.5D-1"},
        {"\t+7\n", 7, "\t+7\n"},
        {"1,2,3", 1.2, "1.2.3"},
        {",5", 0.5, ".5"},
        {"12E", 12, "12E"},
        {"- 4", -4, "- 4"},
        {"3x4", 3, "3x4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromUtf8(c.text);
        EXPECT_DOUBLE_EQ(TextToDouble(text), c.value);
        EXPECT_EQ(text, QString::fromUtf8(c.textAfter));
    }
}

// A text the caller keeps reads as the same text given to be changed, with
// a separator of one character or of more, short or long.
TEST(TextToDouble, AConstantTextReadsAsTheTextItselfWould)
{
    const char *const texts[] = {"", "12,5", "1 234,5", "abc", "-3,5E2", "2,5D-1", "\t+7\n", "1,2,3", ",5", "12E",
                                 "- 4", "3x4", "12.5", "1 ,5", "&H1F", "&o17", "4,5e+3x", "9.99999999999999999999",
                                 "1e999", "  1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 , 5 "};
    for (const char *separator : {",", ".", ", ", ""}) {
        const ScopedDecimalSeparator local(QString::fromUtf8(separator));
        for (const char *text : texts) {
            SCOPED_TRACE(std::string(separator) + " | " + text);
            const QString kept = QString::fromUtf8(text);
            QString changed = kept;
            EXPECT_EQ(TextToDouble(kept), TextToDouble(changed));
            changed = kept;
            EXPECT_EQ(ValueOfLocalNumber(kept), ValueOfLocalNumber(changed));
            EXPECT_EQ(kept, QString::fromUtf8(text));
        }
    }
}

TEST(TextToDouble, WithThePointAsSeparatorACommaEndsTheNumber)
{
    const ScopedDecimalSeparator point(QStringLiteral("."));
    QString text = QStringLiteral("12,5");
    EXPECT_DOUBLE_EQ(TextToDouble(text), 12.0);
    EXPECT_EQ(text, QStringLiteral("12,5"));
    EXPECT_DOUBLE_EQ(ValueOfLocalNumber(QStringLiteral("12,5")), 12.0);
}

TEST(ValueOfLocalNumber, ReadsRadixPrefixesAndChangesTheText)
{
    const ScopedDecimalSeparator comma(QStringLiteral(","));
    QString text = QStringLiteral("1 234,5");
    EXPECT_DOUBLE_EQ(ValueOfLocalNumber(text), 1234.5);
    EXPECT_EQ(text, QStringLiteral("1 234.5"));
    EXPECT_DOUBLE_EQ(ValueOfLocalNumber(QStringLiteral("&H1F")), 31.0);
    EXPECT_DOUBLE_EQ(ValueOfLocalNumber(QStringLiteral("&o17")), 15.0);
    EXPECT_DOUBLE_EQ(TextToDouble(QStringLiteral("&H1F")), 0.0);
}

TEST(DecimalSeparatorConversions, TurnOnlyTheFirstSeparator)
{
    {
        const ScopedDecimalSeparator comma(QStringLiteral(","));
        EXPECT_EQ(DecimalSeparatorToDot(QStringLiteral("1,2,3")), QStringLiteral("1.2,3"));
        EXPECT_EQ(DotToDecimalSeparator(QStringLiteral("1.2.3")), QStringLiteral("1,2.3"));
        EXPECT_EQ(DotToDecimalSeparator(QStringLiteral("12")), QStringLiteral("12"));
    }
    const ScopedDecimalSeparator point(QStringLiteral("."));
    EXPECT_EQ(DecimalSeparatorToDot(QStringLiteral("1,2")), QStringLiteral("1,2"));
    EXPECT_EQ(DotToDecimalSeparator(QStringLiteral("1.2")), QStringLiteral("1.2"));
}

TEST(NumberTextNoTrailingZeros, WritesTheShortestPointText)
{
    const ScopedDecimalSeparator comma(QStringLiteral(","));
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {12.5, "12.5"}, {12, "12"},         {0, "0"},     {-0.25, "-0.25"},
        {1.5, "1.5"},   {100, "100"},       {0.00000000000004, "0"},
        {-0.00000000000004, "0"},           {1234567.125, "1234567.125"},
        {123456.79, "123456.79"}, {1e16, "10000000000000000"}, {1000, "1000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NumberTextNoTrailingZeros(c.value), QString::fromUtf8(c.text));
    }
}

// Amounts are compared as the texts the suite writes into its files.
TEST(RoundValue, RoundsHalvesAwayFromZero)
{
    const struct
    {
        double value;
        int decimals;
        const char *rounded;
    } cases[] = {
        {2.5, 0, "3"},         {-2.5, 0, "-3"},       {-0.5, 0, "-1"},
        {3.5, 0, "4"},         {0.125, 2, "0.13"},    {1.005, 2, "1.01"},
        {-1.005, 2, "-1.01"},  {2.675, 2, "2.68"},    {1.004999, 2, "1"},
        {1234, -2, "1200"},    {1250, -2, "1300"},    {-1250, -2, "-1300"},
        {1249.99, -2, "1200"}, {0.3333333, 3, "0.333"}, {19.999, 2, "20"},
        {1.23456789, 9, "1.2345679"}, {123456.785, 2, "123456.79"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.decimals);
        EXPECT_EQ(NumberTextNoTrailingZeros(RoundValue(c.value, c.decimals)),
                  QString::fromUtf8(c.rounded));
    }
}

TEST(RoundValue, TakesMoreThanSevenDecimalsAsSevenAndSaysSo)
{
    int decimals = 9;
    EXPECT_EQ(NumberTextNoTrailingZeros(RoundValue(1.23456789, decimals)), QStringLiteral("1.2345679"));
    EXPECT_EQ(decimals, 7);
    int two = 2;
    RoundValue(1.0, two);
    EXPECT_EQ(two, 2);
}

TEST(RoundHalfEven, SendsExactHalvesToTheEvenNeighbour)
{
    EXPECT_EQ(roundHalfEven(2.5), 2.0);
    EXPECT_EQ(roundHalfEven(3.5), 4.0);
    EXPECT_EQ(roundHalfEven(-2.5), -2.0);
    EXPECT_EQ(roundHalfEven(2.51), 3.0);
}

} // namespace
} // namespace kz
