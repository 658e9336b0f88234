#include "typed_entry.h"

#include "functions_date.h"

#include <QRegularExpression>

namespace kz::sheet {

namespace {

const QString kPercentFormat = QStringLiteral("0%");
const QString kDecimalPercentFormat = QStringLiteral("0.00%");
const QString kDateFormat = QStringLiteral("dd/mm/yyyy");
const QString kEuroFormat = QStringLiteral("#,##0.00 \"€\";-#,##0.00 \"€\"");
const QString kGroupedFormat = QStringLiteral("#,##0");
const QString kGroupedDecimalFormat = QStringLiteral("#,##0.00");
const QString kTimeFormat = QStringLiteral("hh:mm");
const QString kTimeWithSecondsFormat = QStringLiteral("hh:mm:ss");
const QString kDateTimeFormat = QStringLiteral("dd/mm/yyyy hh:mm");

// A number without grouping ("-5", "1,5", ".5", "1e3") or with its thousands
// apart by a blank, a non-breaking blank or a narrow one ("1 234 567,5").
std::optional<double> plainNumber(const QString &text, bool *hasDecimals, bool *isGrouped = nullptr)
{
    static const QRegularExpression plain(
        QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
    static const QRegularExpression grouped(
        QStringLiteral("^[+-]?\\d{1,3}(?:[ \\x{00A0}\\x{202F}]\\d{3})+([.,]\\d*)?$"));
    const auto match = plain.match(text);
    const auto groupedMatch = match.hasMatch() ? match : grouped.match(text);
    if (!groupedMatch.hasMatch())
        return std::nullopt;
    if (isGrouped)
        *isGrouped = !match.hasMatch();
    QString digits = text;
    digits.remove(u' ').remove(QChar(0x00A0)).remove(QChar(0x202F)).replace(u',', u'.');
    bool ok = false;
    const double number = digits.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    if (hasDecimals) {
        const qsizetype point = digits.indexOf(u'.');
        *hasDecimals = point >= 0 && point + 1 < digits.size() && digits.at(point + 1).isDigit();
    }
    return number;
}

// The text before a trailing sign (blanks between them allowed), or nothing.
std::optional<QString> withoutSuffix(const QString &text, QChar sign)
{
    if (!text.endsWith(sign))
        return std::nullopt;
    QString rest = text.chopped(1);
    while (!rest.isEmpty() && (rest.back().isSpace() || rest.back() == QChar(0x202F)))
        rest.chop(1);
    return rest;
}

} // namespace

TypedEntry readTypedEntry(const QString &entry)
{
    TypedEntry typed;
    if (entry.isEmpty())
        return typed;
    if (entry.startsWith(u'\'')) {
        typed.kind = TypedEntry::Kind::Text;
        typed.text = entry.mid(1);
        return typed;
    }
    const QString trimmed = entry.trimmed();
    if (trimmed.startsWith(u'=') && trimmed.size() > 1) {
        typed.kind = TypedEntry::Kind::Formula;
        typed.text = trimmed.mid(1);
        return typed;
    }
    bool decimals = false, grouped = false;
    if (const auto number = plainNumber(trimmed, &decimals, &grouped)) {
        typed.kind = TypedEntry::Kind::Number;
        typed.number = *number;
        if (grouped)
            typed.numberFormat = decimals ? kGroupedDecimalFormat : kGroupedFormat;
        return typed;
    }
    if (const auto body = withoutSuffix(trimmed, u'%')) {
        bool decimals = false;
        if (const auto number = plainNumber(*body, &decimals)) {
            typed.kind = TypedEntry::Kind::Number;
            typed.number = *number / 100;
            typed.numberFormat = decimals ? kDecimalPercentFormat : kPercentFormat;
            return typed;
        }
    }
    if (const auto body = withoutSuffix(trimmed, QChar(0x20AC))) {
        if (const auto number = plainNumber(*body, nullptr)) {
            typed.kind = TypedEntry::Kind::Number;
            typed.number = *number;
            typed.numberFormat = kEuroFormat;
            return typed;
        }
    }
    // Dates with "/", "-" or "." between day, month and year ("15/01/2024",
    // "15-01-24", "15.1.2024") or written year first ("2024-01-15"); times of
    // the day or durations ("8:30", "8:30:15", "25:00"); a date and a time.
    static const QRegularExpression date(
        QStringLiteral("^(?:\\d{1,2}([/.-])\\d{1,2}\\1(?:\\d{2}|\\d{4})|\\d{4}([/.-])\\d{1,2}\\2\\d{1,2})$"));
    static const QRegularExpression time(QStringLiteral("^(\\d{1,4}):\\d{1,2}(:\\d{1,2}(?:[.,]\\d+)?)?$"));
    const qsizetype blank = trimmed.indexOf(u' ');
    const auto dateMatch = date.match(blank < 0 ? trimmed : trimmed.left(blank));
    const auto timeMatch = time.match(blank < 0 ? trimmed : trimmed.mid(blank + 1).trimmed());
    const bool isDate = dateMatch.hasMatch() && (blank < 0 || timeMatch.hasMatch());
    const bool isTime = blank < 0 && timeMatch.hasMatch();
    if (isDate || isTime) {
        if (const auto serial = dateTimeFromText(trimmed)) {
            typed.kind = TypedEntry::Kind::Number;
            typed.number = *serial;
            if (isDate)
                typed.numberFormat = blank < 0 ? kDateFormat : kDateTimeFormat;
            else if (*serial >= 1)
                typed.numberFormat = timeMatch.capturedView(2).isEmpty() ? QStringLiteral("[h]:mm")
                                                                          : QStringLiteral("[h]:mm:ss");
            else
                typed.numberFormat = timeMatch.capturedView(2).isEmpty() ? kTimeFormat : kTimeWithSecondsFormat;
            return typed;
        }
    }
    const QString upper = trimmed.toUpper();
    if (upper == u"TRUE" || upper == u"VRAI" || upper == u"FALSE" || upper == u"FAUX") {
        typed.kind = TypedEntry::Kind::Boolean;
        typed.boolean = upper == u"TRUE" || upper == u"VRAI";
        return typed;
    }
    typed.kind = TypedEntry::Kind::Text;
    typed.text = entry;
    return typed;
}

} // namespace kz::sheet
