#pragma once
// The column formulas of the minute's user columns over the estimate's lines:
// built from the window's current layout (MinuteColumnFormulas) for the
// recalculation, which evaluates them for every line it computes, and run
// over every line at once (ApplyColumnFormulasToLines) by the environment feed
// and the statistics, so that lines whose minute was never opened hold their
// results too.

#include "estimating/minutecolumns/column_formulas.h"
#include "platform/db/database.h"

#include <memory>

namespace kz {

class EstimateContext;

// The formulas of the shown layout with the estimate's hourly rates and kind
// names; nullptr when no shown user column carries a formula.
std::shared_ptr<const ColumnFormulas> MinuteColumnFormulas(EstimateContext &estimate);

// Every line 1 and up of every task gets its formulas' results; a line that
// holds them already is not written. Throws db::Error; the caller holds the
// transaction. Returns the number of lines written.
int applyColumnFormulas(db::Database &database, const ColumnFormulas &formulas);

// ApplyColumnFormulasToLines: the same for the estimate, in one transaction
// of its workspace. A failure rolls every line back and is told in a message;
// false then.
bool ApplyColumnFormulasToLines(EstimateContext &estimate);

} // namespace kz
