#pragma once
// The article subcommands of the helper.
//
// "getart": the database chooser (article and virtual databases of a folder),
// a test opening of the chosen database, then the article browser in its
// picker variant on it, modal; its transfer tool writes the transfer buffer
// and closes it. The answer on standard output is then the rows of the picked
// articles with the chosen fields (article_fields.h): tab after each value,
// carriage return and line feed after each row, numbers with the local
// decimal separator of the settings. A cancelled chooser or a picker closed
// without a transfer answers nothing, with status 0; a database that cannot
// be used answers nothing with status 1 and its warning. With "--kinds" the
// rows are preceded by the line of their columns' kinds (articleKindsLine).
//
// "setfields": the dialog of the chosen fields.

#include "toolbox/helper/subcommands.h"

namespace kz::toolbox {

int runGetArt(const QStringList &arguments, HelperStreams &streams);
int runSetFields(const QStringList &arguments, HelperStreams &streams);

} // namespace kz::toolbox
