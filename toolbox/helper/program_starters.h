#pragma once
// The helper's starters of the other programs of the suite: the main program
// KZ6, the database maintenance program kz6bases and the download program
// KZWeb. Each is started from the program folder by its argument vector,
// with no argument, and left to run on its own.

#include "toolbox/helper/subcommands.h"

#include <QStringList>

#include <functional>

namespace kz::toolbox {

// Starts a program (command[0] and its arguments) in a folder; false when it
// did not start. Empty: a detached process.
using HelperProgramStarter = std::function<bool(const QStringList &command, const QString &folder)>;
HelperProgramStarter &helperProgramStarter();

int runKZ(const QStringList &arguments, HelperStreams &streams);
int runCVBS(const QStringList &arguments, HelperStreams &streams);
int runWebUpdate(const QStringList &arguments, HelperStreams &streams);

} // namespace kz::toolbox
