// kz6bases, the database maintenance program: the exchange templates, and
// article and group workbooks turned into price databases. The main program
// starts it after writing its hand-off; started alone it runs without the
// estimate's lists.
#include "maintenance/core/maintenance_start.h"
#include "maintenance/window/maintenance_window.h"

#include "common/hand_off.h"
#include "common/message_table.h"
#include "common/program_end.h"
#include "common/start_up_folders.h"
#include "common/ui/presentation.h"
#include "common/ui/qt_prompts.h"
#include "common/ui/window_activation.h"
#include "common/user_prompts.h"

#include <QApplication>
#include <QPointer>

namespace {

int runMaintenanceProgram(const QApplication &app)
{
    using namespace kz;
    static QtPrompts boxes;
    setPrompts(&boxes);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    LoadMessageTable();
    InstallMissingSettingsFiles();
    StartUpPrologue();
    const MaintenanceHandOff handOff = maint::takeHandOff();
    QPointer<Presentation> splash;
    if (maint::showsSplash(handOff, arguments)) {
        splash = new Presentation;
        splash->setProgramName(msg(2974));
        splash->show();
        splash->KeepMeOnTop();
    }
    QCoreApplication::processEvents();
    // One program per user: a second start says so and ends.
    static InstanceLock lock(maint::kMaintenanceLockName);
    if (!lock.acquire()) {
        showMessage(msg(6531) + QLatin1Char('\n') + msg(1007), MessageIcon::Exclamation);
        return 0;
    }
    activateWindowsOnPress();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    maint::MaintenanceWindow window(handOff);
    window.show();
    QApplication::restoreOverrideCursor();
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    try {
        return runMaintenanceProgram(app);
    } catch (const kz::ProgramEnd &end) {
        return end.exitCode();
    }
}
