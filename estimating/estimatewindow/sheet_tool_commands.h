#pragma once
// The clipboard tools on the sheets of an estimate window (the tree sheet in
// view A, the bill in B, the environment in E) and the zoom combo of the bill
// and the environment. The minute's own clipboard tools work on whole lines
// (minute_menu_commands.h).

namespace kz {

void registerSheetToolCommands();

} // namespace kz
