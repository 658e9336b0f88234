#pragma once
// The hint under the environment grid: for a cell the user fills in on the
// rate, kind, supplier and currency sheets, its formula or its text; for
// another cell of those sheets, that it cannot be typed into; nothing on the
// user's own sheets (build-up, totals, lists).

namespace kz {

enum class EnvironmentHint { Hide, Text, Formula, Refuse };

// The hint for cell (`row`, `column`) of sheet `sheetNumber` under the
// selling-price mode `mode`.
EnvironmentHint environmentCellHint(int sheetNumber, int row, int column, int mode);

} // namespace kz
