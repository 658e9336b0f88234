#pragma once
// The helper's subcommands that show one window of the suite or answer one
// value: the about box, the language of the message file, the discount
// manager and the connection settings of the download.

#include "toolbox/helper/subcommands.h"

namespace kz::toolbox {

int runAbout(const QStringList &arguments, HelperStreams &streams);
// The language code of the installed message file ("FR"), in capitals.
int runGlobalLang(const QStringList &arguments, HelperStreams &streams);
int runDiscount(const QStringList &arguments, HelperStreams &streams);
int runSetAddress(const QStringList &arguments, HelperStreams &streams);

} // namespace kz::toolbox
