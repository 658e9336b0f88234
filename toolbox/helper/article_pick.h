#pragma once
// The article subcommands of the helper: "getart" (the database chooser, the
// article picker, the picked articles' chosen fields as rows of text) and
// "setfields" (the dialog of those fields).

#include "toolbox/helper/subcommands.h"

namespace kz::toolbox {

int runGetArt(const QStringList &arguments, HelperStreams &streams);
int runSetFields(const QStringList &arguments, HelperStreams &streams);

} // namespace kz::toolbox
