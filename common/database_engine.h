#pragma once
// The database engine as every program of the suite starts it: the default
// workspace through which the main program opens its databases, and the
// engine's settings path. The engine of the suite keeps no settings file and
// no buffer option of its own, so pointing it at the data folder only records
// the path the programs expect.

#include <QString>

namespace kz::db {
class Workspace;
}

namespace kz {

// The engine's workspace 0, open for the whole run (set by OpenDefaultWorkspace).
extern db::Workspace *DefaultWorkspace;

void OpenDefaultWorkspace();
// The data folder without its trailing "/", as the engine's settings path.
QString SetDatabaseEngineIniPath();

} // namespace kz
