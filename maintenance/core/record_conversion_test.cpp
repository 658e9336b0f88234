// One stage record turned into an article, as a table of cases.

#include "maintenance/core/record_conversion.h"

#include "platform/db/value.h"
#include "tests/support/language_file.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <bit>
#include <cmath>

namespace kz::maint {
namespace {

// A time other than midnight, so that a fallback to the present moment cannot be mistaken for a
// date read from a record, which is at 00:00.
const QDateTime kNow(QDate(2026, 3, 26), QTime(10, 30));

// A record of fixed columns: reference 1-8, description 10-29, unit 31-34,
// price 36-50, discount 52-57, date 59-68, code 70-75.
QString record(const QString &reference, const QString &description, const QString &unit, const QString &price,
               const QString &discount = {}, const QString &date = {}, const QString &code = {})
{
    // leftJustified pads but does not shorten, so an argument longer than its column would push
    // all later columns out of their zones.
    return reference.leftJustified(8) + QLatin1Char(' ') + description.leftJustified(20) + QLatin1Char(' ')
        + unit.leftJustified(4) + QLatin1Char(' ') + price.leftJustified(15) + QLatin1Char(' ')
        + discount.leftJustified(6) + QLatin1Char(' ') + date.leftJustified(10) + QLatin1Char(' ')
        + code.leftJustified(6);
}

ConversionDefinition definition()
{
    // The two leading numbers, 03 for labour and 02 for supply, are what the tests expect back as
    // kindOfWork and supplyKind.
    ConversionDefinition made = newConversionDefinition(QStringLiteral("03 - Pose"), QStringLiteral("02 - Fourniture"),
                                                        QStringLiteral("01 - /tmp/"));
    // Characters 1 to 8 with an unused second zone. The zones here must match the columns that
    // record() lays out.
    made.textZones[Reference] = {1, 8, 0, 0};
    made.textZones[Description] = {10, 29, 0, 0};
    made.textZones[Unit] = {31, 34, 0, 0};
    made.numberZones[CostPrice].from = 36;
    made.numberZones[CostPrice].to = 50;
    made.numberZones[Discount].from = 52;
    made.numberZones[Discount].to = 57;
    made.baseDate = QStringLiteral("01/03/2026");
    return made;
}

CodeEntry entry(const QString &code, const QString &value)
{
    // Pads code and value with blanks up to their field lengths, so the lookup has to trim them
    // before it can find or return anything.
    return {code.leftJustified(kCodeLength), value.leftJustified(kCodeValueLength)};
}

TEST(RecordConversion, FieldsAreCutConvertedAndLookedUp)
{
    struct Case
    {
        const char *name;
        // Changes a fresh definition for this case alone, before the rules are worked out from it.
        std::function<void(ConversionDefinition &)> setUp;
        QString record;
        // Expected: price, discount, unit, description, errors.
        double price;
        // The value as stored, after the limit of 99 either way.
        double discount;
        QString unit;
        QString description;
        // The exact set of error bits: 0 also proves that a blank discount or an unmatched code is
        // not reported.
        int errors;
    } cases[] = {
        {"factor typed with a comma", [](ConversionDefinition &d) { d.numberZones[CostPrice].factor = "1,5"; },
         record("R1", "Dalle", "M2", "10.00"), 15, 0, "M2", "Dalle", 0},
        {"price with a comma", [](ConversionDefinition &) {}, record("R1", "Dalle", "M2", "10,25"), 10.25, 0, "M2",
         "Dalle", 0},
        {"eight digits and two decimals stay exact", [](ConversionDefinition &) {},
         record("R1", "Dalle", "M2", "12345678.91"), 12345678.91, 0, "M2", "Dalle", 0},
        {"huge price is capped", [](ConversionDefinition &) {}, record("R1", "Dalle", "M2", "99999999999999"),
         9999999999.9999, 0, "M2", "Dalle", 0},
        {"150 % discount is stored as 99", [](ConversionDefinition &) {}, record("R1", "Dalle", "M2", "1", "150"), 1,
         99, "M2", "Dalle", 0},
        {"price that is no number", [](ConversionDefinition &) {}, record("R1", "Dalle", "M2", "abc"), 0, 0, "M2",
         "Dalle", PriceError},
        {"empty factor", [](ConversionDefinition &d) { d.numberZones[CostPrice].factor.clear(); },
         record("R1", "Dalle", "M2", "10"), 0, 0, "M2", "Dalle", PriceError},
        {"discount zone with its end only",
         [](ConversionDefinition &d) {
             // The end stays at 57, so the zone is neither complete nor absent. The table would
             // give 5 for "A", and the expected 0 shows that it is not consulted.
             d.numberZones[Discount].from = 0;
             d.discountTable.entries[0] = entry("A", "5");
             d.discountTable.from = 70;
             d.discountTable.to = 75;
         },
         record("R1", "Dalle", "M2", "1", "", "", "A"), 1, 0, "M2", "Dalle", 0},
        {"discount codes: first match wins",
         [](ConversionDefinition &d) {
             // Clears both ends, which is what lets the discount table take over.
             d.numberZones[Discount] = {};
             d.discountTable.entries[0] = entry("A", "5");
             // Also occurs in "AB12", but row 0 matches first and gives 5, not 10.
             d.discountTable.entries[1] = entry("AB", "10");
             d.discountTable.from = 75; // reversed zone
             d.discountTable.to = 70;
         },
         record("R1", "Dalle", "M2", "1", "", "", "AB12"), 1, 5, "M2", "Dalle", 0},
        {"unit codes: a blank row matches nothing",
         [](ConversionDefinition &d) {
             // The unit table counts only when the unit has no zone.
             d.textZones[Unit] = {};
             d.unitTable.entries[0] = entry("M2", "m2");
             // Row 1 is left blank on purpose. "ML" does not contain "M2", and a blank code would
             // match any text, so reaching "m" in row 2 proves that row 1 was skipped.
             d.unitTable.entries[2] = entry("ML", "m");
             d.unitTable.from = 31;
             d.unitTable.to = 34;
         },
         record("R1", "Dalle", "ML", "1"), 1, 0, "m", "Dalle", 0},
        {"unit code found in no row", [](ConversionDefinition &d) {
             d.textZones[Unit] = {};
             // "U" does not contain "M2", so the unit ends up empty and no error is set.
             d.unitTable.entries[0] = entry("M2", "m2");
             d.unitTable.from = 31;
             d.unitTable.to = 34;
         },
         record("R1", "Dalle", "U", "1"), 1, 0, "", "Dalle", 0},
        {"upper case, DOS letters and quotes",
         [](ConversionDefinition &d) {
             // Upper case is asked for together with the DOS letters to check their order: U+201A
             // must become an accented e before it can turn into its capital.
             d.textCaseMode = 2;
             d.dosCharacters = true;
         },
         record("R1", QString::fromUtf8("\u201Aclat \"x\""), "M2", "1"), 1, 0, "M2",
         QString::fromUtf8("ÉCLAT 'X'"), 0},
        {"first letter capital", [](ConversionDefinition &d) { d.textCaseMode = 1; },
         record("R1", "DALLE béton", "M2", "1"), 1, 0, "M2", QString::fromUtf8("Dalle béton"), 0},
    };
    for (const Case &c : cases) {
        // Built anew for each case, so that no change made by one setUp reaches the next.
        ConversionDefinition d = definition();
        c.setUp(d);
        const RecordRules rules = recordRules(d, QStringLiteral(","), kNow);
        const ConvertedRecord converted = convertRecord(c.record, rules, kNow);
        EXPECT_DOUBLE_EQ(converted.article.hardPrice, c.price) << c.name;
        EXPECT_DOUBLE_EQ(converted.article.priceOff, c.discount) << c.name;
        EXPECT_EQ(converted.article.unit, c.unit) << c.name;
        EXPECT_EQ(converted.article.description, c.description) << c.name;
        EXPECT_EQ(converted.errors, c.errors) << c.name;
        // These two and the currency come from definition(), which no case alters in that respect,
        // so they must hold even where the price or the discount fails.
        EXPECT_EQ(converted.article.kindOfWork, 3) << c.name;
        EXPECT_EQ(converted.article.supplyKind, 2) << c.name;
        EXPECT_EQ(converted.article.currency, QStringLiteral("EUR")) << c.name;
    }
}

TEST(RecordConversion, DatesFollowTheirPattern)
{
    struct Case
    {
        QString pattern;
        QString text;
        QDate expected; // invalid: the present date
        // Tells apart two ways of keeping the present date: "5/3/4" has only five characters and
        // is ignored, while "35/13/2004" is read, is no valid date and sets DateError.
        int errors;
    } cases[] = {
        {"jj/mm/aaaa", "05/03/2004", QDate(2004, 3, 5), 0},
        {"jj/mm/aa", "05/03/04", QDate(2004, 3, 5), 0},
        {"mm/jj/aa", "03/05/98", QDate(1998, 3, 5), 0},
        {"jjmmaa", "050304", QDate(2004, 3, 5), 0},
        {"mmjjaaaa", "03052004", QDate(2004, 3, 5), 0},
        {"jj/mm/aaaa", "5/3/4", QDate(), 0},
        {"jj/mm/aaaa", "35/13/2004", QDate(), DateError},
        {"xx", "05/03/2004", QDate(), DateError},
    };
    for (const Case &c : cases) {
        ConversionDefinition d = definition();
        d.dateFormat = c.pattern;
        // The columns where record() puts the date. The definition holds these positions as text,
        // which recordRules turns into numbers.
        d.dateFrom = QStringLiteral("59");
        d.dateTo = QStringLiteral("68");
        const RecordRules rules = recordRules(d, QStringLiteral(","), kNow);
        const ConvertedRecord converted = convertRecord(record("R1", "Dalle", "M2", "1", "", c.text), rules, kNow);
        // An invalid expected date stands for the present moment with its time; a date that was
        // read is expected at midnight.
        const QDateTime expected = c.expected.isValid() ? QDateTime(c.expected, QTime(0, 0)) : kNow;
        // Compared as serials. For "mm/jj/aa", "03/05/98" gives month 3, day 5 and year 98, and 98
        // is not below 30, so 1998 is expected.
        EXPECT_DOUBLE_EQ(converted.article.alterDate, db::dateSerial(expected)) << c.pattern.toStdString() << " "
                                                                                << c.text.toStdString();
        EXPECT_EQ(converted.errors, c.errors) << c.pattern.toStdString() << " " << c.text.toStdString();
    }
}

TEST(RecordConversion, ADefaultSupplierMakesNoRecordEmpty)
{
    ConversionDefinition d = definition();
    // Longer than the last zone in use, so each cut gives blanks that trim to nothing.
    const QString blank(80, QLatin1Char(' '));
    EXPECT_TRUE(convertRecord(blank, recordRules(d, QStringLiteral(","), kNow), kNow).isEmpty());
    // The rules are worked out again below because RecordRules holds its own copy of the
    // definition; the earlier ones would not see this supplier.
    d.supplier = QStringLiteral("Dupont");
    const ConvertedRecord converted = convertRecord(blank, recordRules(d, QStringLiteral(","), kNow), kNow);
    EXPECT_FALSE(converted.isEmpty());
    EXPECT_EQ(converted.article.supplier, QStringLiteral("Dupont"));
}

// The numbers of a source read as the general reading of a text reads them
// once its first decimal mark is a point: the same double to the last bit,
// or no number alike.
TEST(RecordConversion, SourceNumbersReadAsTheGeneralReading)
{
    const auto general = [](const QString &text) -> std::optional<double> {
        QString number = text.trimmed();
        const qsizetype mark = number.indexOf(QRegularExpression(QStringLiteral("[.,]")));
        if (mark >= 0)
            number[mark] = QLatin1Char('.');
        bool ok = false;
        const double value = number.toDouble(&ok);
        return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    // Mixes texts the quick path takes, such as "-12,5", with ones it passes on, such as ".5",
    // "+4" and "1e3", and ones that are no number in either reading, such as "1,2,3" and "1e400".
    const char *const texts[] = {"12",   "-12,5",  "0.1",  " 3,25 ", "12345678,12", "0,30000000000000004",
                                 "007",  "-0",     "-0,0", ".5",     "5.",          "-,5",
                                 "1,2,3", "1.2.3", "1e3",  "+4",     "",            "-",
                                 ",",    "abc",    "1 000", "12a",   "--1",         "99999999999999999999999999",
                                 "0,000000000000000000000000000000000000001", "1e400"};
    for (const char *text : texts) {
        const std::optional<double> expected = general(QString::fromUtf8(text));
        const std::optional<double> read = sourceNumber(QString::fromUtf8(text), QStringLiteral(","));
        // Stops the test on a mismatch, since the comparison below reads both values and needs
        // both to be present.
        ASSERT_EQ(read.has_value(), expected.has_value()) << text;
        if (expected) {
            // Compares bits because == holds for 0 and -0, which would hide a lost sign in "-0" or
            // "-0,0".
            EXPECT_EQ(std::bit_cast<quint64>(*read), std::bit_cast<quint64>(*expected)) << text;
        }
    }
    // A fixed value, so the test does not rest on the yardstick alone.
    EXPECT_EQ(sourceNumber(QStringLiteral("1234,5"), QStringLiteral(",")), 1234.5);
}

} // namespace
} // namespace kz::maint
