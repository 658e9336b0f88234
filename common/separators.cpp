#include "separators.h"

namespace kz {

// French defaults until start-up reads the locale, so that helpers used before
// (or without) start-up, as in tests, behave as on a French desktop.
QString DecimalSeparator = QStringLiteral(",");
QString ThousandsSeparator = QStringLiteral(" ");
QString DateSeparator = QStringLiteral("/");
QString TimeSeparator = QStringLiteral(":");

} // namespace kz
