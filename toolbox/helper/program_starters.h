#pragma once
// The helper's starters of the other programs of the suite: the main program
// KZ6, the database maintenance program kz6bases and the download program
// KZWeb. Each is started from the program folder by its argument vector,
// with no argument, and left to run on its own.

#include "toolbox/helper/subcommands.h"

#include "common/download_start.h"


namespace kz::toolbox {

// The starter of the programs; empty: a detached process.
ProgramStarter &helperProgramStarter();

int runKZ(const QStringList &arguments, HelperStreams &streams);
int runCVBS(const QStringList &arguments, HelperStreams &streams);
int runWebUpdate(const QStringList &arguments, HelperStreams &streams);

} // namespace kz::toolbox
