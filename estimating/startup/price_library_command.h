#pragma once
// "Bases Batiprix" ("ID_BasesBatiprix"): starts the price-library program
// KZ6BATX of the program folder from its argument vector, without arguments.

#include "estimating/startup/download_commands.h"

namespace kz {

// The starter of KZ6BATX; empty: a detached process.
ProgramStarter &priceLibraryProgramStarter();
// Starts the program; a missing program, or one that does not start, is said
// in one message naming it.
void StartPriceLibraryProgram();
void registerPriceLibraryCommand();

} // namespace kz
