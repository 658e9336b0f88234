#include "toolbox/helper/program_starters.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sys/processes.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace kz::toolbox {

namespace {

// "Le fichier KZ6.EXE ne peut / être trouvé dans <folder> ! / Erreur N°000000 / <why>".
void showStarterError(const QString &shownName, int number, const QString &why)
{
    showMessage(QStringLiteral("Le fichier %1 ne peut\rêtre trouvé dans %2 !\r\rErreur N°%3\r%4")
                    .arg(shownName, ProgramPath, QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')), why),
                MessageIcon::Critical, QStringLiteral(" "));
}

// Starts `program` of the program folder; kDone, or kFailed after the
// starter's message.
int startProgram(const QString &program, const QString &shownName)
{
    const QString path = ProgramPath + program;
    const QFileInfo file(path);
    if (!file.isFile()) {
        showStarterError(shownName, 0, QString());
        return kFailed;
    }
    const ProgramStarter &starter = helperProgramStarter();
    const bool started = starter ? starter({path}, ProgramPath) : sys::startDetached({path}, ProgramPath, nullptr);
    if (!started) {
        // The system's reason, as far as the file tells it.
        const int number = file.isExecutable() ? ENOEXEC : EACCES;
        showStarterError(shownName, number, QString::fromLocal8Bit(std::strerror(number)));
        return kFailed;
    }
    return kDone;
}

} // namespace

ProgramStarter &helperProgramStarter()
{
    static ProgramStarter starter;
    return starter;
}

int runKZ(const QStringList &, HelperStreams &)
{
    return startProgram(QStringLiteral("KZ6"), QStringLiteral("KZ6.EXE"));
}

int runCVBS(const QStringList &, HelperStreams &)
{
    return startProgram(QStringLiteral("kz6bases"), QStringLiteral("KZ6BASES.EXE"));
}

int runWebUpdate(const QStringList &, HelperStreams &)
{
    // The helper has no window of its own to disable around the start.
    switch (startDownloadProgram(helperProgramStarter())) {
    case DownloadStart::Started: return kDone;
    case DownloadStart::NoRight: return kRefused;
    case DownloadStart::NotStarted: break;
    }
    return kFailed;
}

} // namespace kz::toolbox
