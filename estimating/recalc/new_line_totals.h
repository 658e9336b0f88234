#pragma once
// The totals of lines about to go into a task's minute, computed as the
// task's calculation computes them, so that the lines go in with them: the
// calculation that follows at once then finds them right and writes them no
// more. The lines end as that calculation would leave them.

#include "minute_line.h"

#include <QString>

#include <memory>
#include <optional>

namespace kz {

class EstimateContext;

class NewLineTotals
{
public:
    // The computation for new lines going in at line `at` of `task`, whose
    // lines are recalculated right after they go in; nothing when that
    // calculation might not reach them (a task that follows another, or a
    // gap in its lines before `at`).
    static std::optional<NewLineTotals> forTask(EstimateContext &estimate, const QString &task, int at);

    // `line` holds what the line's record will hold, its totals and selling
    // coefficients as the table's defaults (0 and 1). True when the
    // calculation would write the line: `line` then holds what it would
    // write, to go in with the line. The line must open no group and carry
    // no calculation sheet; a discount the calculation would ask about gives
    // false.
    bool compute(MinuteLine &line);

private:
    struct Rules
    {
        LineRules rules;
        KindRates rates;
        bool asked = false; // the line's discount would be asked about
    };
    explicit NewLineTotals(std::unique_ptr<Rules> rules);

    std::unique_ptr<Rules> m_rules; // where the computation finds its rates
    std::unique_ptr<LineComputation> m_lines;
};

} // namespace kz
