/*
 * Translates a user's layout file into a list of fields and formats one order row by it.
 * parseOrderLayout gives the separator and the fields in file order, and orderLine then builds
 * each line from that layout. The separator decides the form: with none, fields are padded to
 * fixed widths; with one, they are joined by it.
 */
#include "order_file.h"

#include <algorithm>

namespace kz {

namespace {

constexpr int kMaxFieldLines = 101;

std::optional<OrderField> fieldOf(const QString &keyword)
{
    static const struct { const char *name; OrderField field; } kKeywords[] = {
        {"DESCRIPTION", OrderField::Description},   {"UNIT", OrderField::Unit},
        {"QUANTITY", OrderField::Quantity},         {"PRICEPERUNIT", OrderField::PricePerUnit},
        {"TIMEPERUNIT", OrderField::TimePerUnit},   {"MANUFACTURER", OrderField::Manufacturer},
        {"REFERENCE", OrderField::Reference},       {"FAMILY", OrderField::Family},
        {"USERDEFINEDFIELD", OrderField::UserDefinedField}, {"SOURCEDATABASE", OrderField::SourceDatabase},
    };
    for (const auto &k : kKeywords)
        if (keyword == QLatin1String(k.name))
            return k.field;
    return std::nullopt;
}

// Three decimals without thousands separators: 1234.5 with a comma gives 1234,500.
QString number(double value, QChar decimalPoint)
{
    QString text = QString::number(value, 'f', 3);
    text.replace(QLatin1Char('.'), decimalPoint);
    return text;
}

} // namespace

OrderLayout parseOrderLayout(const QStringList &lines)
{
    OrderLayout layout;
    int fieldLines = 0;
    for (const QString &line : lines) {
        // The separator is the one character right after the word, so "SEPARATOR|" gives "|". A
        // blank or nothing there leaves it empty, and the last such line wins.
        const QString upper = line.trimmed().toUpper();
        if (upper.startsWith(QLatin1String("SEPARATOR")))
            layout.separator = upper.mid(9, 1).trimmed();
    }
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty() || line.left(3).toUpper() == QLatin1String("REM"))
            continue;
        const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
        if (semicolon <= 0)
            continue;
        // Every line with a keyword part before its semicolon counts towards the limit, unknown
        // keywords included.
        if (++fieldLines > kMaxFieldLines)
            break;
        const std::optional<OrderField> field = fieldOf(line.left(semicolon).trimmed().toUpper());
        if (!field)
            continue;
        bool ok = false;
        const int width = line.mid(semicolon + 1, 20).trimmed().toInt(&ok);
        // "UNIT; 5" gives width 5, a negative width becomes 0, and a width that is no whole number
        // becomes 100.
        layout.fields.push_back({*field, ok ? std::max(width, 0) : 100});
    }
    return layout;
}

std::optional<QString> orderLine(const OrderLayout &layout, const OrderRow &row, QChar decimalPoint)
{
    QString line;
    for (const OrderLayout::Field &field : layout.fields) {
        QString value;
        switch (field.field) {
        case OrderField::Description: value = row.description; break;
        case OrderField::Unit: value = row.unit; break;
        case OrderField::Manufacturer: value = row.manufacturer; break;
        case OrderField::Reference: value = row.reference; break;
        case OrderField::Family: value = row.family; break;
        case OrderField::UserDefinedField: value = row.userField; break;
        case OrderField::SourceDatabase: value = row.source; break;
        case OrderField::Quantity: value = number(row.quantity, decimalPoint); break;
        case OrderField::PricePerUnit:
        case OrderField::TimePerUnit:
            // A unit value cannot be had from a quantity of 0; the caller gets no line at all
            // instead of a wrong figure.
            if (row.quantity == 0)
                return std::nullopt;
            // A total of 30 for a quantity of 4 gives 7.500.
            value = number((field.field == OrderField::PricePerUnit ? row.totalSupply : row.totalTime) / row.quantity,
                           decimalPoint);
            break;
        }
        const bool isNumber = field.field == OrderField::Quantity || field.field == OrderField::PricePerUnit ||
                              field.field == OrderField::TimePerUnit;
        if (!isNumber)
            value = value.trimmed().toUpper();
        // The width caps the value in both forms; only the fixed form also pads it. "METRE" at
        // width 3 gives "MET", "M" gives "M" and two spaces.
        value = value.left(field.width);
        if (layout.separator.isEmpty()) {
            line += value.leftJustified(field.width, QLatin1Char(' '));
        } else {
            if (!line.trimmed().isEmpty())
                line = line.trimmed() + layout.separator;
            line += value;
        }
    }
    // Fixed-width lines keep their trailing spaces, which belong to the last field's width.
    return layout.separator.isEmpty() ? line : line.trimmed();
}

} // namespace kz
