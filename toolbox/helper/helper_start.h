#pragma once
// The start of the toolbox helper: the message table, the folders and the
// settings file of the common layer, then the field list of the article
// transfer. A start-up condition that a program of the suite cannot run
// without ends the helper once, with its message and an exit status: the
// helper never asks again for a settings file it could not read.

#include "toolbox/helper/subcommands.h"

namespace kz::toolbox {

// The marker of the data folder that says the about box has been shown once.
QString firstStartMarkerPath();

// Starts the common layer; kDone, or the exit status of the failure (its
// message shown and written on the error stream).
int startHelper(HelperStreams &streams);

// After a start: shows the about box when the helper starts for the first
// time (no marker), then writes the marker.
void showAboutOnFirstStart();

} // namespace kz::toolbox
