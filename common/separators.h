#pragma once
// The local separators, found once at start-up from the user's locale (see
// ReadSettingsFile). Numbers are stored in files, formulas and SQL with "." and
// shown and typed with DecimalSeparator; the helpers of number_text.h convert.
// Each is one character, which may lie outside ASCII (a narrow no-break space).

#include <QString>

namespace kz {

extern QString DecimalSeparator;   // "." or ","
extern QString ThousandsSeparator;
extern QString DateSeparator;
extern QString TimeSeparator;

} // namespace kz
