// KZ6Gest, the management program: the register of the firm's quotations,
// its filters, sorts and statistics, and the estimates handed to KZ6.
#include "management/window/estimate_launcher.h"
#include "management/window/management_window.h"

#include "common/message_table.h"
#include "common/program_end.h"
#include "common/start_up_folders.h"
#include "common/ui/presentation.h"
#include "common/ui/qt_prompts.h"
#include "common/ui/window_activation.h"

#include <QApplication>
#include <QPointer>

namespace {

int runManagementProgram(QApplication &app)
{
    using namespace kz;
    static QtPrompts boxes;
    setPrompts(&boxes);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    const bool withSplash = arguments.join(QLatin1Char(' ')).trimmed().isEmpty();
    QPointer<Presentation> splash;
    if (withSplash) {
        splash = new Presentation;
        splash->setShowTime(3000);
        splash->show();
    }
    LoadMessageTable();
    if (splash)
        splash->SetSplashCaptions();
    InstallMissingSettingsFiles();
    StartUpPrologue();
    if (splash) {
        splash->setProgramName(msg(3024));
        splash->KeepMeOnTop();
    }
    QCoreApplication::processEvents();
    activateWindowsOnPress();
    // The programs of the suite stand in one folder.
    mgt::MainProgramLauncher launcher(QCoreApplication::applicationDirPath() + QStringLiteral("/KZ6"));
    mgt::ManagementWindow window(launcher);
    window.showMaximized();
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    try {
        return runManagementProgram(app);
    } catch (const kz::ProgramEnd &end) {
        return end.exitCode();
    }
}
