#pragma once
// The follow-up view: the bill (or the minutes) reshaped so that the user
// types the progress of each period, one sheet per period and a summary in
// front. The workbook's formulas give the amounts earned in the period and
// cumulated since the start, per line, task, level and for the estimate.

#include "platform/sheet/workbook.h"

#include <QString>

#include <vector>

namespace kz::followup {

// The period dialog's answer.
struct PeriodChoice
{
    int wordIndex = 0;        // 0 to 5: the word that names a period
    int count = 20;           // 2 to 250 periods
    int entryMode = 1;        // 1 per cent, 2 quantities, 3 per mille
    int baseColumn = 8;       // 5 (costs), 8 (selling prices) or 53 to 255 (a special column)
    int baseMode = 0;         // 0 amounts; 1 hours (a special column of hours)
};

inline constexpr int kMinPeriods = 2;
inline constexpr int kMaxPeriods = 250;

// The word of `index` (0 to 5): "Semaine", "Mois", …
QString periodWord(int index);
// The name of period `period`: the word, a blank and the number.
QString periodSheetName(const PeriodChoice &choice, int period);

// The values of `column`, rows 1 to the last, of the view shown before the
// follow-up is built on top of it: the base the follow-up works on when it
// is not the selling price.
std::vector<double> baseColumnValues(const sheet::Workbook &view, int column);

// Reshapes sheet 1 of `shown` (a view built in follow-up mode) and adds the
// period sheets and the summary in front. `base`: the values of the chosen
// base column (empty for the selling prices).
void buildFollowUpSheets(sheet::Workbook &shown, const PeriodChoice &choice, const std::vector<double> &base);

} // namespace kz::followup
