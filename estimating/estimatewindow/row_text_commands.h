#pragma once
// The tools of a minute line's text in view M: create or open, open, remove
// (row_text_commands.cpp).

namespace kz {

void registerRowTextCommands();

} // namespace kz
