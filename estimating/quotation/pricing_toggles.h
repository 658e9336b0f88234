#pragma once
// The three state tools of the bar that follow the current task: priced by
// its total or per unit ("ID_Total_Unite"), forced ("ID_Force") and option
// ("ID_Variante"). A click hands the tool's new pressed state to
// ModeSelected, which switches the pricing kind, removes forced values or
// makes the task an option or a normal task again.

namespace kz {

class EstimateContext;

// ModeSelected: 0/1 "ID_Total_Unite" pressed/released, 2/3 "ID_Force"
// pressed/released, 4/5 "ID_Variante" pressed/released.
void ModeSelected(EstimateContext &estimate, int Index);

// ToggleUnitTotal: the current task priced by its total (`ToTotal`) or per
// unit. The number shown stays; its meaning changes (a forced price moves
// with it). Refused for a task with sub-tasks and, towards pricing by total,
// for a linked task. Selling prices are then out of date.
void ToggleUnitTotal(EstimateContext &estimate, bool ToTotal);

// ToggleTaskOption: makes the current task an option (`makeOption`), its
// bill rows moving below the bill's totals into the options section and its
// quantity becoming 0, or a normal task again, its rows coming back after
// the nearest normal task above it at its level or higher.
void ToggleTaskOption(EstimateContext &estimate, bool makeOption);

} // namespace kz
