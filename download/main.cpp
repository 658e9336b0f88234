// KZWeb, the price database download program: connects to the download
// server, lists its catalogue beside the local bases and installs the
// chosen ones. One runs per user; the main program's marker is deleted
// however it ends.
#include "download/window/download_window.h"

#include "common/databases/rights_and_discounts.h"
#include "common/folders.h"
#include "common/hand_off.h"
#include "common/message_table.h"
#include "common/program_end.h"
#include "common/start_up_folders.h"
#include "common/ui/qt_prompts.h"
#include "common/ui/window_activation.h"
#include "common/user_prompts.h"

#include <QApplication>

namespace {

int runDownloadProgram()
{
    using namespace kz;
    static QtPrompts boxes;
    setPrompts(&boxes);
    LoadMessageTable();
    InstallMissingSettingsFiles();
    StartUpPrologue();
    activateWindowsOnPress();
    InstanceLock lock(QStringLiteral("KZWeb.lock"));
    if (!lock.acquire()) {
        showMessage(msg(3689), MessageIcon::Exclamation, QStringLiteral(" "));
        return 0;
    }
    // The bases are written into the target folder: the user must have that right.
    const download::Connection connection = download::currentConnection();
    const QString folder = PathTable.value(connection.folderNumber);
    if (GetUserRights(folder, QStringLiteral("ARTICLES")) != QLatin1String("RW")) {
        showMessage(msg(9415) + QLatin1Char(' ') + folder.toUpper(), MessageIcon::Exclamation);
        return 1;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    download::DownloadWindow window;
    QObject::connect(&window, &download::DownloadWindow::endRequested, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int code = 0;
    try {
        code = runDownloadProgram();
    } catch (const kz::ProgramEnd &end) {
        code = end.exitCode();
    }
    kz::download::DownloadWindow::deleteMarker();
    return code;
}
