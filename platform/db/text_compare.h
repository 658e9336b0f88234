#pragma once
// Text comparison of the suite's databases: the collation of
// platform/text/collation.h (without regard to case or, unless the letters are
// otherwise equal, to accents). The same rule orders indexes, answers "=" and
// Seek, and drives the Jet LIKE patterns users type in filters.

#include "platform/text/collation.h"

#include <QString>

namespace kz::db {

// Negative, 0 or positive, as a sorts before, with or after b (the suite's
// collation, shared with the sheet engine).
using text::compareText;

// Jet LIKE: "*" any run, "?" one character, "#" one digit, "[a-z]" one
// character of a range or list, "[!a-z]" one character outside it ("[*]" is a
// literal star). Letters compare as compareText does.
bool jetLikeMatch(QStringView pattern, QStringView text);

// The SQL condition that matches `columnSql` against a Jet pattern passed as
// the next bound value: "kz_like(?, <column>)". The pattern never enters the
// SQL text.
QString jetLikeCondition(const QString &columnSql);

} // namespace kz::db
