#pragma once
// The columns of a group browser's list (0-based): A mark, B name,
// C reference, D unit, E price, F index, G unused, H lock, I marking order.

namespace kz {

enum GroupListColumn { kMark = 0, kName = 1, kReference = 2, kUnit = 3, kPrice = 4, kIndex = 5, kLock = 7, kMarkOrder = 8 };
inline constexpr int kListColumns = 9;

} // namespace kz
