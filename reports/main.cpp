// KZ6RGN, the report generator: started by the main program after it has
// left the hand-off in the data folder; builds and shows the estimate's report.
#include "reports/engine/running_marker.h"
#include "reports/window/report_gen.h"
#include "reports/window/scripted_user.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "common/program_end.h"
#include "common/start_up_folders.h"
#include "common/ui/qt_prompts.h"
#include "platform/sys/processes.h"

#include <QApplication>

namespace {

int runReportGenerator()
{
    using namespace kz;
    static QtPrompts boxes;
    setPrompts(&boxes);
    LoadMessageTable();
    InstallMissingSettingsFiles();
    CheckInstalledVersion();
    StartUpPrologue();
    // Asked to close by the desktop, it closes as "Fermer" does, once its
    // report is shown: the layout kept for the next start, the marker freed.
    // Asked while it starts, it closes once its first report is shown.
    report::ReportGen *window = nullptr;
    bool closeAsked = false;
    QObject closer;
    const auto closeWhenShown = [&window] {
        if (window->isBuilt())
            window->close();
        else
            QObject::connect(window, &report::ReportGen::reportShown, window, [&window] { window->close(); },
                             Qt::SingleShotConnection);
    };
    sys::whenAskedToClose(&closer, [&] {
        closeAsked = true;
        if (window)
            closeWhenShown();
    });
    QString failure;
    if (!report::runningMarker().take(failure))
        endProgramWithMessage(failure, msg(3986));
    BuildFieldCatalogue();
    QCoreApplication::processEvents();
    report::ReportGen shown;
    window = &shown;
    if (closeAsked)
        closeWhenShown();
    shown.showMaximized();
    report::followScriptedUser(shown);
    const int status = QApplication::exec();
    window = nullptr;
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    try {
        return runReportGenerator();
    } catch (const kz::ProgramEnd &end) {
        kz::report::runningMarker().release();
        return end.exitCode();
    }
}
