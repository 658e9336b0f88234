/*
 * Turns what is typed or stored as text into values and back: dates, times, prices, quality
 * numbers, addresses, contacts, version letters and quotation numbers. The readers tell nothing
 * typed from text that does not read, so a caller can accept the first and refuse the second. The
 * address and contact functions come in pairs, each reading back the form the other writes. For
 * numbering, the settings parsed from bytes steer how a number is proposed behind a prefix, given
 * the numbers that exist.
 */
#include "register_values.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/separators.h"

#include "platform/db/value.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kz::reg {

namespace {

constexpr int kMemoPiece = 128;
// The civilities in the order the lists offer them.
constexpr int kCivilityMessages[] = {4775, 4549, 4550, 4643, 4641, 4642};

bool hasDigit(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// The whole number of `text` when it is digits only: a blank left in a
// masked box's digit is a date or time not fully typed.
std::optional<int> digitsOf(const QString &text)
{
    // The test for empty text is needed because all_of is true for an empty range. Digits too
    // large for an int also give nothing.
    const QString &trimmed = text;
    if (trimmed.isEmpty() || !std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool isGroupingBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F);
}

} // namespace

// Text without a digit, such as an untouched mask, gives the default result; anything else must be
// a complete DD.MM.YYYY or it is Invalid.
TypedDate readTypedDate(const QString &text)
{
    if (!hasDigit(text))
        return {};
    // Padding to ten characters keeps at(2) and at(5) inside the text when little was typed. The
    // trimmed length is tested too, so " 5.03.2024", with nine characters left, is Invalid.
    const QString padded = text.leftJustified(10, QLatin1Char(' '));
    const std::optional<int> day = digitsOf(padded.mid(0, 2)), month = digitsOf(padded.mid(3, 2)),
                             year = digitsOf(padded.mid(6, 4));
    if (text.trimmed().size() != 10 || padded.at(2) != QLatin1Char('.') || padded.at(5) != QLatin1Char('.') || !day
        || !month || !year)
        return {Typed::Invalid, {}};
    // QDate refuses days that do not exist, such as 31.02; the years accepted run from 1996 to
    // 2049.
    const QDate date(*year, *month, *day);
    if (!date.isValid() || *year < 1996 || *year > 2049)
        return {Typed::Invalid, {}};
    return {Typed::Valid, date};
}

// Follows the rules of readTypedDate for HH:MM and counts minutes from midnight: "10:30" gives
// 630, and the highest is 1439.
TypedTime readTypedTime(const QString &text)
{
    if (!hasDigit(text))
        return {};
    const QString padded = text.leftJustified(5, QLatin1Char(' '));
    const std::optional<int> hours = digitsOf(padded.mid(0, 2)), minutes = digitsOf(padded.mid(3, 2));
    if (text.trimmed().size() != 5 || padded.at(2) != QLatin1Char(':') || !hours || !minutes || *hours > 23
        || *minutes > 59)
        return {Typed::Invalid, 0};
    return {Typed::Valid, *hours * 60 + *minutes};
}

// The whole part is the day and the fraction the time: 10:30 adds 630 / 1440 = 0.4375. A time that
// is empty or Invalid adds nothing, so the serial then means midnight.
double dateSerialOf(const QDate &date, const TypedTime &time)
{
    double serial = db::dateSerial(date);
    if (time.state == Typed::Valid)
        serial += time.minutes / 1440.0;
    return serial;
}

QString dateText(double serial)
{
    if (serial == 0)
        return QString::fromLatin1(kEmptyDateMask);
    return db::dateOfSerial(serial).toString(QStringLiteral("dd.MM.yyyy"));
}

// Only a serial of exactly 0 shows the empty mask; a date at midnight shows 00:00. Rounding can
// reach 1440 in the last half minute of a day, which the modulo turns into 00:00 instead of 24:00.
QString timeText(double serial)
{
    if (serial == 0)
        return QString::fromLatin1(kEmptyTimeMask);
    // The minute nearest the fraction, so 10:30 stored as 0.4375 reads 10:30.
    const int minutes = int(std::lround((serial - std::floor(serial)) * 1440.0)) % 1440;
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Empty text or a lone minus reads as 0; nothing is returned when the text is no number. "1
// 234,50" loses its blank, then its comma becomes a point: 1234.5.
std::optional<double> readPrice(const QString &text)
{
    QString plain;
    for (QChar c : text.trimmed())
        if (!isGroupingBlank(c))
            plain += c;
    if (plain.isEmpty() || plain == QLatin1String("-"))
        return 0.0;
    // With both marks present, as in "1.234,50", one would have to be a grouping mark, and only
    // blanks may group.
    if (plain.contains(QLatin1Char('.')) && plain.contains(QLatin1Char(',')))
        return std::nullopt;
    // The pattern lets digits be absent on either side of the mark, so ",5" and "5," pass;
    // hasDigit then stops a lone ",".
    static const QRegularExpression number(QStringLiteral("^-?[0-9]*([.,][0-9]*)?$"));
    if (!number.match(plain).hasMatch() || !hasDigit(plain))
        return std::nullopt;
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Blank text is 0. Signs and digits outside ASCII are refused, so a result lies between 0 and the
// qint32 maximum.
std::optional<qint32> readQualityNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    if (!std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    if (!ok || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

// The zero test comes before rounding: 0.004 still shows two zero decimals when emptyForZero is
// set.
QString priceText(double value, bool emptyForZero)
{
    if (value == 0 && emptyForZero)
        return {};
    return DotToDecimalSeparator(QString::number(value, 'f', 2));
}

// Pads with blanks to a whole number of pieces: 1 to 128 characters become 128, 129 become 256.
// Empty text stays empty.
QString memoPieces(const QString &text)
{
    if (text.isEmpty())
        return text;
    const qsizetype pieces = (text.size() + kMemoPiece - 1) / kMemoPiece;
    return text.leftJustified(pieces * kMemoPiece, QLatin1Char(' '));
}

// Both bars are written even around empty parts, because splitAddress tells the parts by their
// place alone.
QString joinAddress(const Address &address)
{
    const QStringView street = QStringView(address.street).trimmed(), postCode = QStringView(address.postCode).trimmed(),
                      town = QStringView(address.town).trimmed();
    QString joined;
    joined.reserve(street.size() + postCode.size() + town.size() + 6);
    joined.append(street).append(u" | ").append(postCode).append(u" | ").append(town);
    return joined;
}

// Without a bar the whole text is the street; with one, the rest is the post code. Bars after the
// second stay in the town.
Address splitAddress(const QString &text)
{
    Address address;
    const qsizetype first = text.indexOf(QLatin1Char('|'));
    if (first < 0) {
        address.street = text.trimmed();
        return address;
    }
    address.street = text.left(first).trimmed();
    const QString rest = text.mid(first + 1);
    const qsizetype second = rest.indexOf(QLatin1Char('|'));
    if (second < 0) {
        address.postCode = rest.trimmed();
        return address;
    }
    address.postCode = rest.left(second).trimmed();
    address.town = rest.mid(second + 1).trimmed();
    return address;
}

QStringList civilities()
{
    QStringList list;
    for (int number : kCivilityMessages)
        list << msg(number);
    return list;
}

// The first word counts as a civility only if it matches the list, whatever its case, and is
// returned in the list's spelling. Otherwise the whole text is the name.
Contact splitContact(const QString &text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 1) {
        const QString first = text.left(blank).toUpper();
        for (const QString &civility : civilities())
            if (!civility.isEmpty() && civility.toUpper() == first)
                return {civility, text.mid(blank + 1).trimmed()};
    }
    return {QString(), text.trimmed()};
}

// The blank stays even when the name is empty: splitContact needs it to recognise a civility
// standing alone, which it would otherwise take for a name.
QString joinContact(const Contact &contact)
{
    const QString civility = contact.civility.trimmed(), name = contact.name.trimmed();
    if (civility.isEmpty())
        return name;
    return civility + QLatin1Char(' ') + name;
}

// Counts from 0: 0 is A, 25 is Z, 26 is AA, 701 is ZZ. The index must stay within 0 to 701 to give
// letters.
QString versionLetters(int index)
{
    const QChar last(65 + index % 26);
    if (index / 26 >= 1)
        return QString(QChar(64 + index / 26)) + last;
    return QString(last);
}

// Six decimals of a day are steps of 0.0864 seconds, so moments closer than that can share a
// number.
double virtualNumberOf(const QDateTime &moment)
{
    return std::round(db::dateSerial(moment) * 1e6) / 1e6;
}

// --- Numbering ---------------------------------------------------------------------

std::optional<NumberingSettings> parseNumbering(const QByteArray &bytes)
{
    // The lines hold, in order, flag, pattern, digits, first number, editable and after highest.
    // Trimming also removes the carriage return that numberingBytes writes; lines after the sixth
    // are ignored.
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    if (lines.size() < 6)
        return std::nullopt;
    NumberingSettings settings;
    settings.pattern = lines[1].toUpper().left(20);
    bool ok = false;
    settings.digits = lines[2].toInt(&ok);
    if (!ok || settings.digits < 2 || settings.digits > 7)
        return std::nullopt;
    // An empty line means 0 and leaves ok true from the digits above.
    settings.firstNumber = lines[3].isEmpty() ? 0 : lines[3].toInt(&ok);
    if (!ok)
        return std::nullopt;
    settings.editable = lines[4].toInt() != 0;
    settings.afterHighest = lines[5].toInt() == 1;
    // An empty first line keeps the flag's default.
    if (!lines[0].isEmpty())
        settings.flag = lines[0].left(20);
    return settings;
}

// Must keep the line order parseNumbering reads. The first number is filled with zeros to the set
// digits: 12 with four digits is written 0012.
QByteArray numberingBytes(const NumberingSettings &settings)
{
    const QStringList lines = {settings.flag, settings.pattern,
                               QString::number(settings.digits),
                               QStringLiteral("%1").arg(settings.firstNumber, settings.digits, 10, QLatin1Char('0')),
                               settings.editable ? QStringLiteral("1") : QStringLiteral("0"),
                               settings.afterHighest ? QStringLiteral("1") : QStringLiteral("0")};
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// On 5 March 2024, "AB\YYMM\-" gives "AB2403-". Only upper-case field letters are recognised;
// parseNumbering supplies the pattern in upper case. A field whose closing "\" is absent is copied
// as plain text.
QString expandNumberPattern(const QString &pattern, const QDate &today, const QString &userName)
{
    QString result;
    const QStringList parts = pattern.split(QLatin1Char('\\'));
    for (int i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        // Parts at odd places stand between two "\": fields.
        if (i % 2 == 1 && i + 1 < parts.size()) {
            part.replace(QLatin1String("DD"), QStringLiteral("%1").arg(today.day(), 2, 10, QLatin1Char('0')));
            part.replace(QLatin1String("MM"), QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0')));
            // YYYY is tried first, since replacing YY would fill it with the short year twice.
            if (part.contains(QLatin1String("YYYY")))
                part.replace(QLatin1String("YYYY"), QString::number(today.year()));
            else
                part.replace(QLatin1String("YY"), QStringLiteral("%1").arg(today.year() % 100, 2, 10, QLatin1Char('0')));
            // The longest run of L is replaced, once: LLL gives DUR for "Durand" and ALX for "Al".
            // Names come after the dates, so that a DD or MM inside a name is not taken for a
            // field.
            for (int run = 10; run >= 1; --run) {
                const QString letters(run, QLatin1Char('L'));
                if (part.contains(letters)) {
                    part.replace(part.indexOf(letters), run,
                                 (userName + QStringLiteral("XXXXXXXXXX")).left(run).toUpper());
                    break;
                }
            }
        }
        result += part;
    }
    return result;
}

QString proposeNumber(const NumberingSettings &settings, const QString &prefix, const QStringList &existing)
{
    QList<qint64> numbers;
    const QString upperPrefix = prefix.toUpper();
    for (const QString &text : existing) {
        // Prefixes are compared without regard to case; the padding lets a prefix ending in blanks
        // match a number stored without them.
        const QString padded = (text + QString(20, QLatin1Char(' '))).toUpper();
        if (!padded.startsWith(upperPrefix))
            continue;
        // Only digits directly behind the prefix count, at most eight; whatever follows them is
        // ignored.
        const QString tail = padded.mid(upperPrefix.size(), 8);
        qsizetype end = 0;
        while (end < tail.size() && tail.at(end).isDigit())
            ++end;
        if (end == 0)
            continue;
        numbers << tail.left(end).toLongLong();
    }
    // Both ways below need ascending order: one takes the last number, the other looks for the
    // first gap.
    std::sort(numbers.begin(), numbers.end());
    qint64 next = settings.firstNumber;
    if (settings.afterHighest) {
        if (!numbers.isEmpty())
            next = std::max<qint64>(numbers.last() + 1, settings.firstNumber);
    } else {
        // Finds the lowest free number from firstNumber up: with first 1 and 1, 2, 4 taken, last
        // stops at 2 and 3 is proposed, where afterHighest would give 5. Duplicates and lower
        // numbers are skipped.
        qint64 last = settings.firstNumber - 1;
        for (qint64 n : numbers) {
            if (n <= last)
                continue;
            if (n > last + 1)
                break;
            last = n;
        }
        next = last + 1;
    }
    // The width is a minimum: with three digits, 7 becomes 007 and 1000 stays whole.
    return prefix + QStringLiteral("%1").arg(next, std::max(2, settings.digits), 10, QLatin1Char('0'));
}

} // namespace kz::reg
