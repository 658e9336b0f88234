/*
 * Checks that the main program can be run, then starts it detached in its own folder, keeping its
 * process number on success.
 */
#include "estimate_launcher.h"

#include <QFileInfo>
#include <QProcess>

namespace kz::mgt {

bool MainProgramLauncher::openEstimate(const QString &path)
{
    if (!QFileInfo(m_program).isExecutable())
        return false;
    qint64 pid = 0;
    const bool started =
        QProcess::startDetached(m_program, {path}, QFileInfo(m_program).absolutePath(), &pid);
    if (started)
        m_lastProcess = pid;
    return started;
}

} // namespace kz::mgt
