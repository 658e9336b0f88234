#pragma once
// Order files for a supplier's or a purchasing program: one line per article
// of the grouped nomenclature, its fields, widths and separator given by a
// text layout file the user keeps.
//
// Layout file, line by line: "SEPARATOR" followed by one character sets the
// separator (the last such line counts; blank: none); blank lines and lines
// starting with "REM" are skipped; "KEYWORD;width" is a field (width 100
// when not a number). Keywords: Description, Unit, Quantity, PricePerUnit,
// TimePerUnit, Manufacturer, Reference, Family, UserDefinedField,
// SourceDatabase; others are ignored. At most 101 field lines are read.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kz {

enum class OrderField {
    Description, Unit, Quantity, PricePerUnit, TimePerUnit, Manufacturer, Reference, Family, UserDefinedField,
    SourceDatabase,
};

struct OrderLayout
{
    QString separator;   // empty: fixed-width records
    struct Field
    {
        OrderField field;
        int width;
    };
    std::vector<Field> fields;
};

OrderLayout parseOrderLayout(const QStringList &lines);

// One article of the nomenclature as the order file needs it.
struct OrderRow
{
    QString description, unit, manufacturer, reference, family, userField, source;
    double quantity = 0, totalSupply = 0, totalTime = 0;
};

// The line of `row`; nothing when a unit value divides by a zero quantity.
// `decimalPoint` is the separator of the system's regional settings.
std::optional<QString> orderLine(const OrderLayout &layout, const OrderRow &row, QChar decimalPoint);

} // namespace kz
