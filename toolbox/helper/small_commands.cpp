/*
 * Shows a window or writes the language code, then reports kDone in each case: how the user closes
 * a window does not reach the exit status.
 */
#include "toolbox/helper/small_commands.h"

#include "toolbox/helper/toolbox_about.h"

#include "common/message_table.h"
#include "common/pricedb/windows/discount_manager.h"
#include "common/ui/connection_settings_dialog.h"

namespace kz::toolbox {

int runAbout(const QStringList &, HelperStreams &)
{
    ToolboxAbout about;
    about.exec();
    return kDone;
}

int runGlobalLang(const QStringList &, HelperStreams &streams)
{
    // Trimming comes before the line feed is added, so the answer is one line: "FR\n".
    writeAnswer(streams, msg(7078).trimmed().toUpper() + QLatin1Char('\n'));
    return kDone;
}

int runDiscount(const QStringList &, HelperStreams &)
{
    RemisesManager manager;
    manager.exec();
    return kDone;
}

int runSetAddress(const QStringList &, HelperStreams &)
{
    showConnectionSettings(ConnectionSettingsDialog::Caller::OtherProgram, nullptr);
    return kDone;
}

} // namespace kz::toolbox
