#pragma once
// Shared by the engine's tests: GoogleTest prints QStrings as text, and a
// cell value reads as a short text.

#include "sheet_value.h"

#include <QString>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace kz::sheet::testing {

// A value as the tables of cases write it: numbers to 15 digits, texts
// quoted, errors by their text.
inline QString shown(const Value &v)
{
    if (v.isNumber())
        return QString::number(v.number(), 'g', 15);
    if (v.isText())
        return u'"' + v.text() + u'"';
    if (v.isBoolean())
        return v.boolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (v.isError())
        return errorText(v.error());
    return QStringLiteral("<empty>");
}

} // namespace kz::sheet::testing
