#include "number_format.h"
#include "number_format_code.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>

namespace kz::sheet {
namespace {

const NumberSeparators kDot{QLatin1Char('.'), QLatin1Char(','), QLatin1Char('/'), QLatin1Char(':')};
// French as desktops give it: a non-breaking space between thousands.
const NumberSeparators kFrench{QLatin1Char(','), QChar(0x00A0), QLatin1Char('/'), QLatin1Char(':')};
// The accounting format of French workbooks: four sections, padding and fill.
const char *const kFrenchAccounting =
    "_-* #,##0.00\\ \"\u20ac\"_-;\\-* #,##0.00\\ \"\u20ac\"_-;_-* \"-\"??\\ \"\u20ac\"_-;_-@_-";
const NumberSeparators kDashedDates{QLatin1Char('.'), QLatin1Char(','), QLatin1Char('-'), QLatin1Char('.')};

struct Case
{
    double value;
    const char *code;          // UTF-8
    const NumberSeparators *separators;
    const char *shown;         // UTF-8; "\u00a0" is the French thousands separator
};

// Day and month names follow the application's locale: each table says which.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale &locale) : m_saved(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

void expectShown(const Case *first, const Case *last)
{
    for (const Case *c = first; c != last; ++c) {
        const QString code = QString::fromUtf8(c->code);
        SCOPED_TRACE(testing::Message() << c->value << " with " << c->code);
        const NumberFormat format(code);
        EXPECT_TRUE(format.isValid());
        EXPECT_EQ(format.format(Value(c->value), *c->separators).toStdString(), c->shown);
    }
}

TEST(NumberFormat, General)
{
    const Case cases[] = {
        {0, "General", &kDot, "0"},
        {42, "", &kDot, "42"},
        {1234.5, "General", &kDot, "1234.5"},
        {1234.5, "General", &kFrench, "1234,5"},
        {-1234.5, "General", &kFrench, "-1234,5"},
        {1.0 / 3, "General", &kDot, "0.333333333"},
        {2.0 / 3, "General", &kDot, "0.666666667"},
        {0.1 + 0.2, "General", &kDot, "0.3"},
        {123456.7890123, "General", &kDot, "123456.789"},
        {12345678901, "General", &kDot, "12345678901"},
        {99999999999.6, "General", &kDot, "1E+11"},
        {123456789012, "General", &kDot, "1.23457E+11"},
        {-123456789012, "General", &kFrench, "-1,23457E+11"},
        {0.00001, "General", &kDot, "0.00001"},
        {0.000001, "General", &kDot, "1E-06"},
        {1.5e-10, "General", &kDot, "1.5E-10"},
        {1e100, "General", &kDot, "1E+100"},
        {2.5, "general\" m\"", &kFrench, "2,5 m"},
        {-2.5, "General;(General)", &kDot, "(2.5)"},
    };
    expectShown(std::begin(cases), std::end(cases));
}

TEST(NumberFormat, DigitsGroupingAndRounding)
{
    const Case cases[] = {
        {1.005, "0.00", &kDot, "1.01"},          // from the 15-digit decimal, half away from zero
        {2.675, "0.00", &kFrench, "2,68"},
        {2.5, "0", &kDot, "3"},
        {-2.5, "0", &kDot, "-3"},
        {-0.001, "0.00", &kDot, "-0.00"},        // the sign is the value's, as spreadsheets show it
        {0.5, "#.00", &kDot, ".50"},
        {1.5, ".00", &kDot, "1.50"},
        {0, "#,###", &kDot, ""},
        {0, "#.##", &kDot, "."},
        {3.1, "0.0#", &kDot, "3.1"},
        {3.14159, "0.0#", &kDot, "3.14"},
        {3.1, "0.0?", &kDot, "3.1 "},
        {5, "??0", &kDot, "  5"},
        {7, "0000", &kDot, "0007"},
        {12345, "0000", &kDot, "12345"},
        {1234567.891, "#,##0.00", &kDot, "1,234,567.89"},
        {1234567.891, "#,##0.00", &kFrench, "1\u00a0234\u00a0567,89"},
        {999.999, "#,##0.00", &kDot, "1,000.00"},
        {5, "0,000", &kDot, "0,005"},
        {1e20, "0", &kDot, "100000000000000000000"},
        {123456789012345678.0, "#,##0", &kDot, "123,456,789,012,346,000"},
        {1234567, "#,##0,", &kDot, "1,235"},
        {1234567, "0.0,,", &kFrench, "1,2"},
        {123456, "000-000", &kDot, "123-456"},
        {1234567, "000-000", &kDot, "1234-567"},
    };
    expectShown(std::begin(cases), std::end(cases));
}

TEST(NumberFormat, BlankSeparatedThousands)
{
    // A blank between integer placeholders groups thousands when it stands where a
    // thousands separator would; elsewhere (telephone numbers) it is text.
    const Case cases[] = {
        {1234.5, "# ##0.00", &kFrench, "1\u00a0234,50"},
        {1234.5, "# ##0.00", &kDot, "1,234.50"},
        {1234567.5, "# ##0.00", &kFrench, "1\u00a0234\u00a0567,50"},
        {12.5, "# ##0.00", &kFrench, "12,50"},
        {1234.5, "# ##0.00;# ##0.00;0", &kFrench, "1\u00a0234,50"},
        {-1234.5, "# ##0.00;# ##0.00;0", &kFrench, "1\u00a0234,50"},
        {0, "# ##0.00;# ##0.00;0", &kFrench, "0"},
        {1234567, "### ### ##0", &kFrench, "1\u00a0234\u00a0567"},
        {1234567, "000 000", &kFrench, "1\u00a0234\u00a0567"},
        {612345678, "0# ## ## ## ##", &kFrench, "06 12 34 56 78"},
        {1234567.5, "### #,##0.00", &kFrench, "1\u00a0234\u00a0567,50"},
        {1234567.5, "### #,##0.00", &kDot, "1,234,567.50"},
        {-125.5, "### #,##0.00", &kFrench, "-125,50"},
        {1234, "0 \"m\"", &kFrench, "1234 m"},
        {1.5, "0.0 h", &kFrench, "1,5 h"},                  // date letters among digits are text
        {5, "0 AM/PM", &kDot, "5 AM/PM"},
    };
    expectShown(std::begin(cases), std::end(cases));
}

TEST(NumberFormat, PercentScientificAndFractions)
{
    const Case cases[] = {
        {0.256, "0%", &kDot, "26%"},
        {0.256, "0.00%", &kDot, "25.60%"},
        {0.256, "0.00%", &kFrench, "25,60%"},
        {0.035, "0.0%", &kDot, "3.5%"},
        {-0.5, "0%", &kDot, "-50%"},
        {12345, "0.00E+00", &kDot, "1.23E+04"},
        {12345, "0.00E+00", &kFrench, "1,23E+04"},
        {0.00012, "0.00E+00", &kDot, "1.20E-04"},
        {9.999, "0.00E+00", &kDot, "1.00E+01"},
        {0, "0.00E+00", &kDot, "0.00E+00"},
        {12345, "0.0E-0", &kDot, "1.2E4"},
        {12345, "##0.0E+0", &kDot, "12.3E+3"},
        {1234567, "##0.0E+0", &kDot, "1.2E+6"},
        {-12345, "0.00E+00", &kDot, "-1.23E+04"},
        {1.5, "# ?/?", &kDot, "1 1/2"},
        {0.5, "# ?/?", &kDot, " 1/2"},
        {2, "# ?/?", &kDot, "2    "},
        {0, "# ?/?", &kDot, "0    "},
        {1.0 / 3, "# ??" "/??", &kDot, "  1/3 "},
        {M_PI, "# ?/?", &kDot, "3 1/7"},
        {M_PI, "# ??" "/??", &kDot, "3 14/99"},
        {M_PI, "# ???" "/???", &kDot, "3  16/113"},
        {3.14159, "# ?/8", &kDot, "3 1/8"},
        {0.75, "0/100", &kDot, "75/100"},
        {1.5, "?/?", &kDot, "3/2"},
        {-1.25, "# ?/?", &kDot, "-1 1/4"},
        {0.99, "# ?/?", &kDot, "1    "},
    };
    expectShown(std::begin(cases), std::end(cases));
}

TEST(NumberFormat, SectionsLiteralsAndConditions)
{
    const Case cases[] = {
        {1.5, "0.00;-0.00;\"x\"", &kDot, "1.50"},
        {-1.5, "0.00;-0.00;\"x\"", &kDot, "-1.50"},
        {0, "0.00;-0.00;\"x\"", &kDot, "x"},
        {-1.5, "0.00;(0.00)", &kDot, "(1.50)"},
        {0, "0.00;(0.00)", &kDot, "0.00"},
        {-1.5, "0.00", &kFrench, "-1,50"},
        {0, "0.00;-0.00;", &kDot, ""},
        {-3, "0;;0", &kDot, ""},
        {1.5, "+0.00;-0.00;0", &kDot, "+1.50"},
        {-1.5, "+0.00;-0.00;0", &kDot, "-1.50"},
        {0, "+0.00;-0.00;0", &kDot, "0"},
        {0.1234, "#,##0.00 %", &kFrench, "12,34 %"},
        {-3, "\"abc\"", &kDot, "-abc"},
        {5, "0\" kg\"", &kFrench, "5 kg"},
        {5, "\\$0", &kDot, "$5"},
        {5, "$0", &kDot, "$5"},
        {5, "(0)", &kDot, "(5)"},
        {5, "0_)", &kDot, "5 "},
        {5, "* #,##0", &kDot, "5"},
        {5, "**0", &kDot, "5"},
        {5, "_-* #,##0.00 \u20ac_-", &kFrench, " 5,00 \u20ac "},
        {-5, "_-* #,##0.00 \u20ac_-;-* #,##0.00 \u20ac_-", &kFrench, "-5,00 \u20ac "},
        {1234.5, kFrenchAccounting, &kFrench, " 1\u00a0234,50 \u20ac "},
        {-1234.5, kFrenchAccounting, &kFrench, "-1\u00a0234,50 \u20ac "},
        {0, kFrenchAccounting, &kFrench, " -   \u20ac "},
        {5, "0.0\\%", &kDot, "5.0%"},
        {5, "0.0\"%\"", &kDot, "5.0%"},
        {5, "0.", &kDot, "5."},
        {1234, "[$\u20ac-40C] #,##0", &kDot, "\u20ac 1,234"},
        {1234, "[$-40C]#,##0", &kDot, "1,234"},
        {5, "[Red]0.00", &kDot, "5.00"},
        {-5, "0;[Red]-0", &kDot, "-5"},
        {-5, "[Color10]0", &kDot, "-5"},
        {1500, "[>=1000]0.0,\"k\";0", &kDot, "1.5k"},
        {999, "[>=1000]0.0,\"k\";0", &kDot, "999"},
        {-5, "[>=1000]0.0,\"k\";0", &kDot, "-5"},
        {-5, "[<0]\"neg \"0;0", &kDot, "neg 5"},
        {50, "[<=100]\"small\";[>100]\"big\"", &kDot, "small"},
        {150, "[<=100]\"small\";[>100]\"big\"", &kDot, "big"},
        {5, "[=1]\"one\";[=2]\"two\";\"many\"", &kDot, "many"},
        {2, "[=1]\"one\";[=2]\"two\";\"many\"", &kDot, "two"},
    };
    expectShown(std::begin(cases), std::end(cases));
}

TEST(NumberFormat, DatesAndTimes)
{
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    const double newYear2024 = 45292;
    const double halfSecond = 0.5 / 86400;
    const Case cases[] = {
        {newYear2024 + 0.5, "dd/mm/yy hh:mm:ss", &kDot, "01/01/24 12:00:00"},
        {newYear2024, "d/m/yyyy", &kDot, "1/1/2024"},
        {newYear2024, "dd/mm/yyyy", &kDashedDates, "01-01-2024"},
        {newYear2024 + 0.75, "hh:mm", &kDashedDates, "18.00"},
        {newYear2024, "yyyy-mm-dd", &kDot, "2024-01-01"},
        {newYear2024, "dddd d mmmm yyyy", &kDot, "Monday 1 January 2024"},
        {newYear2024, "ddd mmm", &kDot, "Mon Jan"},
        {newYear2024, "mmmmm", &kDot, "J"},
        {newYear2024 + 0.75, "h:mm AM/PM", &kDot, "6:00 PM"},
        {newYear2024 + 0.25, "h:mm am/pm", &kDot, "6:00 am"},
        {newYear2024, "h A/P", &kDot, "12 A"},
        {newYear2024 + 0.5, "hh AM/PM", &kDot, "12 PM"},
        {(10 * 3600 + 29 * 60 + 59.6) / 86400, "h:mm", &kDot, "10:30"},
        {(10 * 3600 + 29 * 60 + 40) / 86400.0, "h:mm", &kDot, "10:29"},
        {(5 * 60 + 7) / 86400.0, "mm:ss", &kDot, "05:07"},
        {newYear2024 + halfSecond, "hh:mm:ss.00", &kDot, "00:00:00.50"},
        {newYear2024 + halfSecond, "hh:mm:ss.0", &kFrench, "00:00:00,5"},
        {newYear2024 + 0.9999999, "dd/mm/yyyy hh:mm:ss", &kDot, "02/01/2024 00:00:00"},
        {1.5, "[h]:mm", &kDot, "36:00"},
        {0.5, "[mm]:ss", &kDot, "720:00"},
        {1.0 / 24, "[ss]", &kDot, "3600"},
        {1.0 / 24 + halfSecond, "[ss].0", &kFrench, "3600,5"},
        {60, "yyyy-mm-dd", &kDot, "1900-02-29"},
        {0, "dd/mm/yyyy", &kDot, "00/01/1900"},
        {2958465, "yyyy", &kDot, "9999"},
        {0.5208333333, "hh\"h\"mm", &kDot, "12h30"},
        {newYear2024, "[$-40C]d mmmm yyyy;@", &kDot, "1 January 2024"},
        {-1, "dd/mm/yyyy", &kDot, "########"},
        {2958466, "dd/mm/yyyy", &kDot, "########"},
        {1e300, "dd/mm/yyyy", &kDot, "########"},   // never converted to whole days
    };
    expectShown(std::begin(cases), std::end(cases));
}

TEST(NumberFormat, FrenchDayAndMonthNames)
{
    const LocaleScope french(QLocale(QLocale::French, QLocale::France));
    const Case cases[] = {
        {45292, "dddd d mmmm yyyy", &kFrench, "lundi 1 janvier 2024"},
        {45292, "ddd d mmm yy", &kFrench, "lun. 1 janv. 24"},
        {45337, "mmmm", &kFrench, "f\u00e9vrier"},
        {45292.5, "dd/mm/yyyy hh:mm", &kFrench, "01/01/2024 12:00"},
    };
    expectShown(std::begin(cases), std::end(cases));
}

TEST(NumberFormat, TextsBooleansErrorsAndEmpty)
{
    const struct { Value value; const char *code; const char *shown; } cases[] = {
        {Value(QStringLiteral("abc")), "@", "abc"},
        {Value(QStringLiteral("abc")), "\"[\"@\"]\"", "[abc]"},
        {Value(QStringLiteral("abc")), "0.00;-0.00;0;\"T:\"@", "T:abc"},
        {Value(QStringLiteral("abc")), "0.00;@\" !\"", "abc !"},
        {Value(QStringLiteral("abc")), "0.00", "abc"},
        {Value(QStringLiteral("abc")), "0;0;0;\"x\"", "x"},
        {Value(QStringLiteral("abc")), "General", "abc"},
        {Value(QStringLiteral("abc")), kFrenchAccounting, " abc "},
        {Value(1234.5), "@", "1234.5"},
        {Value(1234.5), "0.00;@", "1234.50"},
        {Value::boolean(true), "0.00", "TRUE"},
        {Value::boolean(false), "@", "FALSE"},
        {Value(ErrorCode::Div0), "0.00", "#DIV/0!"},
        {Value(ErrorCode::NA), "General", "#N/A"},
        {Value(std::nan("")), "0.00", "#NUM!"},
        {Value(), "0.00", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(formatValue(c.value, QString::fromUtf8(c.code), kDot).toStdString(), c.shown);
    }
}

// A number that is not finite never reaches a section it has not: every
// count of sections chooses one for any value.
TEST(NumberFormat, NonFiniteNumbersChooseASection)
{
    const double values[] = {std::nan(""), INFINITY, -INFINITY, 0, -0.0, 1e308, -1e-308};
    const char *const codes[] = {"0", "[Red]0;[Blue]0", "0;-0;\"z\"", "[>5]0;[<-5]0", "[<0]0;@"};
    for (const char *code : codes)
        for (double value : values) {
            SCOPED_TRACE(testing::Message() << code << " " << value);
            const NumberFormat format(QString::fromUtf8(code));
            EXPECT_GE(format.colourIndex(Value(value)), 0);
            EXPECT_FALSE(format.format(Value(value), kDot).isNull());
        }
}

TEST(NumberFormat, ErrorsShowTheirTextsWhichReadBack)
{
    const struct { ErrorCode code; const char *text; } cases[] = {
        {ErrorCode::Null, "#NULL!"}, {ErrorCode::Div0, "#DIV/0!"}, {ErrorCode::Value, "#VALUE!"},
        {ErrorCode::Ref, "#REF!"}, {ErrorCode::Name, "#NAME?"}, {ErrorCode::Num, "#NUM!"}, {ErrorCode::NA, "#N/A"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatValue(Value(c.code), QStringLiteral("0.00"), kFrench).toStdString(), c.text);
        EXPECT_EQ(errorFromText(QString::fromLatin1(c.text).toLower()), c.code);
    }
    for (const char *text : {"#N/A!", "N/A", "", "#DIV/0"})
        EXPECT_FALSE(errorFromText(QString::fromLatin1(text)).has_value()) << text;
}

TEST(NumberFormat, ValidityAndKind)
{
    const struct { const char *code; bool valid, dateOrTime, text; } cases[] = {
        {"", true, false, false},
        {"General", true, false, false},
        {"#,##0.00;[Red]-#,##0.00", true, false, false},
        {"[h]:mm:ss", true, true, false},
        {"dd/mm/yy hh:mm:ss", true, true, false},
        {"dd/mm/yyyy;@", true, true, false},
        {"@", true, false, true},
        {"\"x\"@", true, false, true},
        {"0.00;@", true, false, false},
        {"# ?/?", true, false, false},
        {"\"abc", false, false, false},
        {"[Red", false, false, false},
        {"[Foo]0", false, false, false},
        {"[Color57]0", false, false, false},
        {"[>abc]0", false, false, false},
        {"[>1][<2]0", false, false, false},
        {"0;0;0;@;0", false, false, false},
        {"0@", false, false, false},
        {"@;0", false, false, false},
        {"0\\", false, false, false},
        {"0_", false, false, false},
        {"General0", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const NumberFormat format(QString::fromUtf8(c.code));
        EXPECT_EQ(format.isValid(), c.valid);
        EXPECT_EQ(format.isDateOrTime(), c.dateOrTime);
        EXPECT_EQ(format.isText(), c.text);
    }
}

TEST(NumberFormat, ColourOfTheSectionShowingTheValue)
{
    const struct { Value value; const char *code; int colour; } cases[] = {
        {Value(5), "0.00;[Red]-0.00", 0},
        {Value(-5), "0.00;[Red]-0.00", 3},
        {Value(-5), "[Blue]0;[red]-0", 3},
        {Value(5), "[Blue]0;[red]-0", 5},
        {Value(0), "0;-0;[Color10]0", 10},
        {Value(1500), "[>=1000][Green]0;0", 4},
        {Value(QStringLiteral("abc")), "0;0;0;[Magenta]@", 7},
        {Value::boolean(true), "[Red]0", 0},
        {Value(5), "[Red", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(NumberFormat(QString::fromUtf8(c.code)).colourIndex(c.value), c.colour);
    }
}

TEST(NumberFormat, InvalidCodeShowsNumbersAsGeneral)
{
    EXPECT_EQ(formatValue(Value(-2.5), QStringLiteral("\"abc"), kFrench), QStringLiteral("-2,5"));
}

TEST(NumberFormat, CopiesFormatAlike)
{
    const NumberFormat original(QStringLiteral("#,##0.00;(#,##0.00);\"-\""));
    NumberFormat copy(original);
    NumberFormat assigned;
    assigned = original;
    for (const double value : {1234.5, -1234.5, 0.0}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(copy.format(Value(value), kDot), original.format(Value(value), kDot));
        EXPECT_EQ(assigned.format(Value(value), kDot), original.format(Value(value), kDot));
    }
    EXPECT_EQ(assigned.code(), original.code());
    EXPECT_EQ(NumberFormat().format(Value(0.5), kDot), QStringLiteral("0.5"));
}

TEST(NumberFormat, SeparatorsOfLocales)
{
    const struct { QLocale locale; char16_t decimal, thousands, date, time; } cases[] = {
        {QLocale(QLocale::French, QLocale::France), u',', u'\u202f', u'/', u':'},
        {QLocale(QLocale::English, QLocale::UnitedStates), u'.', u',', u'/', u':'},
        {QLocale(QLocale::German, QLocale::Germany), u',', u'.', u'.', u':'},
        {QLocale::c(), u',', u' ', u'/', u':'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const NumberSeparators separators = numfmt::separatorsOfLocale(c.locale);
        EXPECT_EQ(separators.decimal, QChar(c.decimal));
        EXPECT_EQ(separators.thousands, QChar(c.thousands));
        EXPECT_EQ(separators.date, QChar(c.date));
        EXPECT_EQ(separators.time, QChar(c.time));
    }
}

} // namespace
} // namespace kz::sheet
