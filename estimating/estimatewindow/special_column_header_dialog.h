#pragma once
// The header of a special column of the bill, edited in the dialog the
// report program shares (common/ui/script_in_header.h): the kind of sum,
// chosen among the twelve, and the supply kinds, hours kinds or currencies
// it adds. The bill's commands open it on the
// active column ("ID_Colonnesàdonnéesspécifiques", "ID_SpecCols") and write
// a column's sum formulas ("ID_FormulesSpécifiques", "ID_SpecFormulas").

#include "estimating/quotation/special_columns.h"

#include <optional>

namespace kz {

class EstimateContext;

// The dialog as the bill's commands call it.
std::optional<SpecialColumnHeader> chooseSpecialColumnHeader(EstimateContext &estimate,
                                                             const SpecialColumnHeader &current);

void registerSpecialColumnCommands();

} // namespace kz
