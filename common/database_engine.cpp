#include "database_engine.h"

#include "folders.h"

#include "platform/db/database.h"

namespace kz {

db::Workspace *DefaultWorkspace = nullptr;

void OpenDefaultWorkspace()
{
    DefaultWorkspace = &db::Workspace::defaultWorkspace();
}

QString SetDatabaseEngineIniPath()
{
    QString path = DataPath;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace kz
