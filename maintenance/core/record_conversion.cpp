/*
 * Turns one fixed-column text record into an article. recordRules first works out what depends on
 * the definition alone, such as factors, date positions and codes; convertRecord then takes those
 * rules for each record, cuts the zones, looks up codes, reads numbers and dates and fills the
 * article. A value that cannot be read does not stop the conversion: it sets a bit in `errors`,
 * leaves a default in the article and puts a message in the text shown. The cut texts are kept
 * beside the article, since the emptiness check works on them.
 */
#include "record_conversion.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "platform/db/value.h"
#include "platform/text/code_page_437.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kz::maint {

namespace {

// Limits of the stored price and work time; a price of 99999999999999 is stored as
// 9999999999.9999.
constexpr double kLowestAmount = -999999999.9999;
constexpr double kHighestAmount = 9999999999.9999;

QString shown(double value, int decimals, const QString &decimalSeparator)
{
    // QString::number writes a point whatever the locale, and at most one, so the replacement
    // below touches only the decimal mark.
    QString text = QString::number(value, 'f', decimals);
    if (decimalSeparator != QLatin1String("."))
        text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

QString dateTimeShown(const QDateTime &when)
{
    return when.toString(QStringLiteral("dd/MM/yyyy - hh:mm:ss"));
}

int kindCode(const QString &line)
{
    bool ok = false;
    // Only the first two characters count: "03 - Pose" gives 3. A line that does not start with a
    // number gives 0, and the clamp turns a negative such as "-5" into 0.
    const int code = line.left(2).trimmed().toInt(&ok);
    return ok ? std::clamp(code, 0, 99) : 0;
}

// Day, month and year positions of a date pattern.
void datePositions(const QString &pattern, int &day, int &month, int &year)
{
    // The position in the pattern list decides the layout, so reordering that list changes how
    // dates are read. An unknown pattern leaves all three positions at 0, which convertRecord
    // reports as a date error.
    const int index = int(dateFormatPatterns().indexOf(pattern));
    day = month = year = 0;
    if (index < 0)
        return;
    // 1-based starts of day, month and year. Each part is read as two characters, so the rows with
    // the year at 9 or 7 point at the last two digits of a four-digit year: in "05/03/2004"
    // position 9 gives "04".
    static constexpr int table[4][3] = {{1, 4, 7}, {1, 3, 5}, {1, 4, 9}, {1, 3, 7}};
    const int group = index % 8; // the first eight put the day first
    const int *row = table[group < 3 ? 0 : group == 3 ? 1 : group < 7 ? 2 : 3];
    day = row[0];
    month = row[1];
    year = row[2];
    // From index 8 on the month comes first; the year stays where it is, so only the other two
    // change places.
    if (index >= 8)
        std::swap(day, month);
}

} // namespace

bool ConvertedRecord::isEmpty() const
{
    // Relies on the enum running from Description to Supplier without Unit in between: a record
    // with nothing but a unit counts as empty. A default supplier has already been put into the
    // cut texts and makes the record not empty.
    for (int field = Description; field <= Supplier; ++field)
        if (!cutTexts[field].trimmed().isEmpty())
            return false;
    return true;
}

QString cutZone(const QString &record, int from, int to)
{
    // Positions are 1-based and inclusive, so 10 to 29 becomes mid(9, 20). A record that ends
    // before the zone does gives the characters it has, or none.
    if (from <= 0 || to <= 0 || to < from)
        return {};
    // Cut and trimmed as a view: one copy of the zone, not of the record.
    return QStringView(record).mid(from - 1, to - from + 1).trimmed().toString();
}

int firstMatchingCode(const CodeTable &table, const QString &codeText)
{
    if (codeText.isEmpty())
        return -1;
    for (int i = 0; i < kCodeTableEntries; ++i) {
        const CodeEntry &entry = table.entries[i];
        // The code may stand anywhere in the text and the lowest row wins: with "A" in row 0 and
        // "AB" in row 1, "AB12" gives row 0. A longer code must therefore come before a shorter
        // one that it contains.
        if (!entry.isBlank() && codeText.contains(entry.code.trimmed()))
            return i;
    }
    return -1;
}

namespace {

// The plain numbers of a price list, [-]digits[,digits] or [-]digits[.digits],
// read without the general parser (the same correctly rounded double);
// nothing for any other text, which the general reading then decides.
std::optional<double> plainNumber(QStringView text)
{
    constexpr qsizetype kLongest = 40;
    // Each character of the text puts at most one into `digits`, so this length check is what
    // keeps the loop within the buffer.
    if (text.isEmpty() || text.size() > kLongest)
        return std::nullopt;
    char digits[kLongest];
    qsizetype n = 0, at = 0;
    bool mark = false;
    int digitsBefore = 0, digitsAfter = 0;
    if (text[0] == QLatin1Char('-')) {
        digits[n++] = '-';
        at = 1;
    }
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c >= u'0' && c <= u'9') {
            digits[n++] = char(c);
            ++(mark ? digitsAfter : digitsBefore);
        } else if ((c == u',' || c == u'.') && !mark) {
            digits[n++] = '.';
            mark = true;
        } else {
            return std::nullopt;
        }
    }
    // Forms such as ".5", "5." and "-,5" are left to the general reading, which may still accept
    // them.
    if (digitsBefore == 0 || (mark && digitsAfter == 0))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(digits, digits + n, value);
    // The whole buffer must have been used; a value out of range is also handed on rather than
    // returned.
    if (error != std::errc() || end != digits + n || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> sourceNumber(const QString &text, const QString &decimalSeparator)
{
    if (const std::optional<double> plain = plainNumber(QStringView(text).trimmed()))
        return plain;
    QString number = text.trimmed();
    // The first decimal mark, "," or ".", stands for the local one (so a
    // source written either way reads); the number is then read with ".". A
    // second mark makes it no number.
    Q_UNUSED(decimalSeparator);
    // Only the first mark is changed, so "1,5" reads as 1.5 while "1.234,5" keeps its comma and
    // fails: grouped thousands are not supported.
    for (qsizetype i = 0; i < number.size(); ++i) {
        if (number[i] == QLatin1Char(',') || number[i] == QLatin1Char('.')) {
            number[i] = QLatin1Char('.');
            break;
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString transformedText(QString text, bool dosCharacters, int textCaseMode)
{
    // Letters are converted before the case changes, because upper or lower case applied to the
    // unconverted characters would miss the accented letters they stand for.
    if (dosCharacters)
        text::convertOemLetters(text);
    text.replace(QLatin1Char('"'), QLatin1Char('\''));
    if (text.isEmpty())
        return text;
    switch (textCaseMode) {
    case 1:
        return text.left(1).toUpper() + text.mid(1).toLower();
    case 2:
        return text.toUpper();
    case 3:
        return text.toLower();
    default:
        return text;
    }
}

RecordRules recordRules(const ConversionDefinition &definition, const QString &decimalSeparator,
                        const QDateTime &now)
{
    RecordRules rules;
    rules.definition = definition;
    rules.decimalSeparator = decimalSeparator;
    auto factor = [&](int field, double &value, bool &read) {
        // An unreadable or empty factor is not an error yet. The flag carries it to convertRecord,
        // which marks each record whose number zone is in use.
        const std::optional<double> number = sourceNumber(definition.numberZones[field].factor, decimalSeparator);
        read = number.has_value();
        value = number.value_or(0);
    };
    factor(CostPrice, rules.priceFactor, rules.priceFactorRead);
    factor(Discount, rules.discountFactor, rules.discountFactorRead);
    factor(WorkTime, rules.timeFactor, rules.timeFactorRead);
    // Text that is no number gives 0, which switches the date zone off. A reversed pair is put in
    // order below.
    rules.dateFrom = definition.dateFrom.trimmed().toInt();
    rules.dateTo = definition.dateTo.trimmed().toInt();
    if (rules.dateFrom > 0 && rules.dateTo > 0 && rules.dateTo < rules.dateFrom)
        std::swap(rules.dateFrom, rules.dateTo);
    datePositions(definition.dateFormat.trimmed(), rules.dayAt, rules.monthAt, rules.yearAt);
    rules.currency = definition.currency.left(3).toUpper();
    rules.kindOfWork = kindCode(definition.labourKindLine);
    rules.supplyKind = kindCode(definition.supplyKindLine);
    // Skips the two digits, the blank and the dash: "03 - Pose" leaves " Pose", trimmed to "Pose".
    rules.kindOfWorkName = definition.labourKindLine.mid(4, 20).trimmed();
    rules.supplyKindName = definition.supplyKindLine.mid(4, 20).trimmed();
    // The base date: the converter checked it; an unreadable one is today.
    QString base = definition.baseDate.trimmed();
    base.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('/'));
    QDate date = QDate::fromString(base, QStringLiteral("d/M/yyyy"));
    if (!date.isValid())
        date = now.date();
    const QDateTime baseDateTime(date, QTime(0, 0));
    rules.baseDate = db::dateSerial(baseDateTime);
    rules.baseDateText = dateTimeShown(baseDateTime);
    rules.now = now;
    rules.nowShown = dateTimeShown(now);
    return rules;
}

ConvertedRecord convertRecord(const QString &record, const RecordRules &rules, const QDateTime &now)
{
    const ConversionDefinition &definition = rules.definition;
    ConvertedRecord converted;
    PriceListArticle &article = converted.article;

    for (int field = 0; field < kTextFields; ++field) {
        const TextZones &zones = definition.textZones[field];
        // Each zone is trimmed by itself and the two are joined without a blank, so "Dalle" and
        // "10" give "Dalle10".
        converted.cutTexts[field] = cutZone(record, zones.from1, zones.to1) + cutZone(record, zones.from2, zones.to2);
    }
    const QString supplier = definition.supplier.trimmed();
    // Must come before the texts are copied to the article, so that the default supplier gets the
    // same width, letters and case as a cut one.
    if (!supplier.isEmpty() && converted.cutTexts[Supplier].isEmpty())
        converted.cutTexts[Supplier] = supplier;

    // The unit by its code, when no zone gives it.
    const TextZones &unitZones = definition.textZones[Unit];
    const CodeTable &units = definition.unitTable;
    // The table is used only when the unit has no zone positions at all; a zone that is set but
    // blank in this record leaves the unit empty. The ends of the table's zone may be given in
    // either order.
    if (unitZones == TextZones{} && units.from != 0 && units.to != 0) {
        converted.unitCodeText = cutZone(record, std::min(units.from, units.to), std::max(units.from, units.to));
        const int row = firstMatchingCode(units, converted.unitCodeText);
        converted.cutTexts[Unit] = row < 0 ? QString() : units.entries[row].value.trimmed();
    }

    auto texts = std::array<QString *, kTextFields>{&article.description, &article.reference, &article.family,
                                                    &article.userField,   &article.supplier,  &article.unit};
    // Largest lengths in characters, in the order of `texts`, which must match the order of the
    // text zones. The cut comes before the change of letters and case.
    static constexpr int widths[kTextFields] = {250, 50, 20, 20, 20, 10};
    for (int field = 0; field < kTextFields; ++field)
        *texts[field] = transformedText(converted.cutTexts[field].left(widths[field]), definition.dosCharacters,
                                        definition.textCaseMode);
    article.currency = rules.currency;
    article.kindOfWork = rules.kindOfWork;
    article.supplyKind = rules.supplyKind;
    article.baseDate = rules.baseDate;

    // A number zone: its text times the factor, rounded; 0 and an error mark
    // when either cannot be read.
    auto amount = [&](int field, double factor, bool factorRead, int decimals, int shownDecimals, QString &text,
                      QString &shownText, int error) -> double {
        const NumberZone &zone = definition.numberZones[field];
        // A zone with either end at 0 is not in use: the result is 0, with no error and nothing
        // shown.
        if (zone.from == 0 || zone.to == 0)
            return 0;
        text = cutZone(record, zone.from, zone.to);
        // An empty zone is a value of 0 (lists leave the discount of most
        // articles blank), not a value that cannot be read.
        const std::optional<double> value = zone.to < zone.from ? std::nullopt
            : text.isEmpty()                                    ? std::optional<double>(0)
                                                                : sourceNumber(text, rules.decimalSeparator);
        // A zone whose end lies before its start counts as unreadable here, where the code tables
        // and the date would swap the ends. An unreadable factor marks the record even if the zone
        // is blank.
        if (!value || !factorRead) {
            converted.errors |= error;
            shownText = msg(2442);
            return 0;
        }
        // Rounded after multiplying: "10.00" with the factor 1.5 gives 15, shown as "15,00" when
        // the separator is a comma and two decimals are asked for.
        const double result = RoundValue(*value * factor, decimals);
        shownText = shown(result, shownDecimals, rules.decimalSeparator);
        return result;
    };
    // The limits apply to the stored price only; priceShown was made inside `amount` and keeps the
    // value before the limit.
    article.hardPrice = std::clamp(amount(CostPrice, rules.priceFactor, rules.priceFactorRead, 4, 2, converted.priceText,
                                          converted.priceShown, PriceError),
                                   kLowestAmount, kHighestAmount);
    const NumberZone &discountZone = definition.numberZones[Discount];
    const CodeTable &discounts = definition.discountTable;
    double discount = 0;
    // Three cases: both ends set reads the zone, both at 0 tries the code table, and just one end
    // set gives a discount of 0 without a lookup.
    if (discountZone.from != 0 && discountZone.to != 0) {
        discount = amount(Discount, rules.discountFactor, rules.discountFactorRead, 3, 3, converted.discountText,
                          converted.discountShown, DiscountError);
    } else if (discountZone.from == 0 && discountZone.to == 0 && discounts.from != 0 && discounts.to != 0) {
        converted.discountText =
            cutZone(record, std::min(discounts.from, discounts.to), std::max(discounts.from, discounts.to));
        const int row = firstMatchingCode(discounts, converted.discountText);
        // A code found in no row is no error: the discount stays 0 and its shown text empty. A
        // matched row with a blank value means 0, and the discount factor is not applied to table
        // values.
        if (row >= 0) {
            const QString value = discounts.entries[row].value.trimmed();
            const std::optional<double> number =
                value.isEmpty() ? std::optional<double>(0) : sourceNumber(value, rules.decimalSeparator);
            if (number) {
                discount = RoundValue(*number, 3);
                converted.discountShown = shown(discount, 3, rules.decimalSeparator);
            } else {
                converted.errors |= DiscountError;
                converted.discountShown = msg(2442);
            }
        }
    }
    // A discount of 150 is stored as 99.
    article.priceOff = std::clamp(discount, -99.0, 99.0);
    article.workTime = std::clamp(amount(WorkTime, rules.timeFactor, rules.timeFactorRead, 4, 4, converted.timeText,
                                         converted.timeShown, WorkTimeError),
                                  kLowestAmount, kHighestAmount);

    // The date of the record, or now.
    QDateTime altered = now;
    if (rules.dateFrom > 0 && rules.dateTo > 0) {
        converted.dateText = cutZone(record, rules.dateFrom, rules.dateTo);
        // Five characters or fewer count as no date and keep `now` without an error; the shortest
        // known layout, two digits each for day, month and year, takes six.
        if (converted.dateText.size() > 5) {
            // The blanks let a text too short for its pattern give an empty part, which fails to
            // read and so becomes a date error.
            const QString padded = converted.dateText + QString(10, QLatin1Char(' '));
            bool dayRead = false, monthRead = false, yearRead = false;
            const int day = rules.dayAt ? padded.mid(rules.dayAt - 1, 2).trimmed().toInt(&dayRead) : 0;
            const int month = rules.monthAt ? padded.mid(rules.monthAt - 1, 2).trimmed().toInt(&monthRead) : 0;
            int year = rules.yearAt ? padded.mid(rules.yearAt - 1, 2).trimmed().toInt(&yearRead) : 0;
            // Two-digit years: 00 to 29 are this century's, 30 to 99 the last one's.
            year += year < 30 ? 2000 : 1900;
            const QDate date(year, month, day);
            // The flags matter most for the year: one that failed to read is 0, became 2000 above
            // and could pass as a valid date.
            if (dayRead && monthRead && yearRead && date.isValid()) {
                altered = QDateTime(date, QTime(0, 0));
            } else {
                converted.errors |= DateError;
                converted.dateShown = msg(2442);
            }
        }
    }
    article.alterDate = db::dateSerial(altered);
    // Already filled only after a date error, whose message must stay. Records without a date of
    // their own reuse the text made once in recordRules.
    if (converted.dateShown.isEmpty())
        converted.dateShown = altered == rules.now ? rules.nowShown : dateTimeShown(altered);
    return converted;
}

} // namespace kz::maint
