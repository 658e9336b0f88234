#pragma once
// The hand-off to the database maintenance program: the active estimate's
// currencies, supply kinds and labour rates written to "BaseTemp.Tmp" of the
// TEMP folder, then the program started from an argument vector.

#include "common/maintenance_hand_off_format.h"

namespace kz {

class EstimateContext;

// The hand-off for `estimate` (null: no estimate open, the lists and the
// currency empty) and the current database folder.
MaintenanceHandOff maintenanceHandOff(EstimateContext *estimate, int folderNumber);
// Writes the hand-off and starts "KZ6BASES" of the program folder; a missing
// program is said in one message, the file staying written.
void StartDatabaseMaintenance();
// Registers the commands of the prefixes and of the maintenance.
void registerDatabaseMaintenanceCommands();

} // namespace kz
