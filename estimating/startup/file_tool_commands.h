#pragma once
// The rows of the command dispatcher for the file tools: new, open, close,
// save, save as and quit, and the recent-file entries of the File menu.

#include <QString>

namespace kz {

class ROREV;

void registerFileToolCommands(ROREV &main);
// Opens the recent file stored under `key` ("RecentFile1" ...) of "KZV.INI".
void openRecentFileCommand(ROREV &main, const QString &key);

} // namespace kz
