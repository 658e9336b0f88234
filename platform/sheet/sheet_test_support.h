#pragma once
// Shared by the engine's tests: GoogleTest prints QStrings as text.

#include <QString>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
