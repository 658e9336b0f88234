/*
 * Puts the handed-over folder index into PathIndex, and grants the splash to a start alone whose
 * arguments are at most blanks.
 */
#include "maintenance_start.h"

#include "common/folders.h"

namespace kz::maint {

bool showsSplash(const MaintenanceHandOff &handOff, const QStringList &arguments)
{
    return handOff.startedAlone && arguments.join(QLatin1Char(' ')).trimmed().isEmpty();
}

MaintenanceHandOff takeHandOff()
{
    MaintenanceHandOff handOff = readMaintenanceHandOff(maintenanceHandOffPath());
    PathIndex = handOff.folderIndex;
    return handOff;
}

} // namespace kz::maint
