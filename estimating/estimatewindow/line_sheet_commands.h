#pragma once
// The tools of a minute line's calculation sheet in view M: create or open,
// open, remove (line_sheet_commands.cpp).

namespace kz {

void registerLineSheetCommands();

} // namespace kz
