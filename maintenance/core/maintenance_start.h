#pragma once
// The start of the database maintenance program: what it takes from the
// main program's hand-off, when its splash shows, and its instance lock.

#include "common/maintenance_hand_off_format.h"

#include <QStringList>

namespace kz::maint {

// The lock file of the data folder that keeps one running program per user.
inline const QString kMaintenanceLockName = QStringLiteral("kz6bases.lock");

// The splash shows only when the program was started alone (no readable
// hand-off) and with an empty command line.
bool showsSplash(const MaintenanceHandOff &handOff, const QStringList &arguments);

// Reads the hand-off of the TEMP folder and sets the current database
// folder from it (0 when none was handed over).
MaintenanceHandOff takeHandOff();

} // namespace kz::maint
