/*
 * Launches a separate program when its command is dispatched. The registered handler goes through
 * one shared starter object, which a caller can set through the returned reference to replace the
 * real launch.
 */
#include "price_library_command.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "platform/sys/processes.h"

#include <QFile>

namespace kz {

namespace {

// "Le programme de conversion des bases Batiprix est introuvable :"
constexpr int kProgramMissing = 9148;

} // namespace

ProgramStarter &priceLibraryProgramStarter()
{
    static ProgramStarter starter;
    return starter;
}

void StartPriceLibraryProgram()
{
    const QString program = ProgramPath + QStringLiteral("KZ6BATX");
    const ProgramStarter &starter = priceLibraryProgramStarter();
    // The file test comes first, so neither starter runs for a missing file, and both kinds of
    // failure end in the one message below.
    const bool started = QFile::exists(program)
                         && (starter ? starter({program}, ProgramPath)
                                     : sys::startDetached({program}, ProgramPath, nullptr));
    if (!started)
        showMessage(msg(kProgramMissing) + QLatin1Char(' ') + program, MessageIcon::Exclamation);
}

void registerPriceLibraryCommand()
{
    commandRegistry().add(QStringLiteral("ID_BasesBatiprix"), [] { StartPriceLibraryProgram(); });
}

} // namespace kz
