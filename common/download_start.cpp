#include "common/download_start.h"

#include "common/databases/rights_and_discounts.h"
#include "common/download_servers.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "platform/sys/processes.h"
#include "platform/sys/durable_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

namespace kz {

namespace {

constexpr const char *kMarkerLine = "Lock Internet external for Vazuziv\r\n";

void showStartFailure(int number, const QString &why)
{
    showMessage(msg(4153) + QLatin1Char(' ') + ProgramPath + QStringLiteral(" !\n\n") + msg(2536)
                    + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')) + QLatin1Char('\n') + why,
                MessageIcon::Critical, QStringLiteral(" "));
}

} // namespace

int downloadFolderNumber()
{
    const QString server = Settings.downloadServers[0].host.trimmed();
    const bool makerServer = !server.isEmpty() && makerServers().isMakerServer(server);
    const bool userDefined = server.left(12).toUpper() == QLatin1String("USERDEFINED:");
    return makerServer || userDefined || server.isEmpty() ? 9 : 10;
}

DownloadStart startDownloadProgram(const ProgramStarter &starter,
                                   const std::function<void(const std::function<void()> &)> &aroundStart)
{
    const int number = downloadFolderNumber();
    const QString folder = PathTable.value(number);
    if (GetUserRights(folder, QStringLiteral("ARTICLES")) != QLatin1String("RW")) {
        showMessage(msg(6892) + QLatin1Char(' ') + folder.toUpper() + QStringLiteral("\n\n") + msg(3166),
                    MessageIcon::Exclamation, QStringLiteral(" "));
        return DownloadStart::NoRight;
    }
    const QString program = ProgramPath + QStringLiteral("KZWeb");
    if (!QFile::exists(program)) {
        showStartFailure(0, program);
        return DownloadStart::NotStarted;
    }
    if (!WriteSettingsFile())
        return DownloadStart::NotStarted;
    QCoreApplication::processEvents();
    QSaveFile marker(TempPath + QStringLiteral("KZCLNET.TMP"));
    if (!marker.open(QIODevice::WriteOnly) || marker.write(kMarkerLine) < 0 || !sys::commitChecked(marker)) {
        showStartFailure(2, marker.errorString());
        return DownloadStart::NotStarted;
    }
    bool started = false;
    const auto start = [&] {
        started = starter ? starter({program}, ProgramPath) : sys::startDetached({program}, ProgramPath, nullptr);
        QCoreApplication::processEvents();
        if (started)
            WaitSeconds(1);
    };
    if (aroundStart)
        aroundStart(start);
    else
        start();
    if (!started) {
        QFile::remove(TempPath + QStringLiteral("KZCLNET.TMP"));
        showStartFailure(2, program);
        return DownloadStart::NotStarted;
    }
    return DownloadStart::Started;
}

} // namespace kz
