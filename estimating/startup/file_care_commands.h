#pragma once
// The main window's tools over estimate files no window has open and over the
// copies kept under the estimates root: the recovery dialog, the performance
// settings, and the repair, compaction and deletion of a chosen file.

namespace kz {

class ROREV;

void registerFileCareCommands(ROREV &main);

} // namespace kz
