// KZXport, the work follow-up program: started by the main program after it
// has left the hand-off in the TEMP folder; shows the estimate's bill as a
// follow-up workbook.
#include "followup/window/follow_work.h"

#include "common/hand_off.h"
#include "common/message_table.h"
#include "common/program_end.h"
#include "common/estimatefile/running_marker.h"
#include "common/start_up_folders.h"
#include "common/ui/qt_prompts.h"
#include "common/user_prompts.h"

#include <QApplication>

namespace {

constexpr int kAlreadyRunning = 1413;
constexpr int kCloseItFirst = 1004;
constexpr int kMarkerHeld = 9972;

int runFollowUpProgram()
{
    using namespace kz;
    static QtPrompts boxes;
    setPrompts(&boxes);
    LoadMessageTable();
    InstallMissingSettingsFiles();
    StartUpPrologue();
    // One follow-up per user.
    InstanceLock instance(QStringLiteral("KZXport.lock"));
    if (!instance.acquire())
        endProgramWithMessage(msg(kAlreadyRunning) + QLatin1Char('\r') + msg(kCloseItFirst));
    // Held while the program runs: the main program does not start the
    // report generator meanwhile.
    QString failure;
    if (!companionMarker().take(failure, msg(kMarkerHeld)))
        endProgramWithMessage(failure);
    followup::FollowWork window;
    window.showMaximized();
    QCoreApplication::processEvents();
    window.start();
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    try {
        return runFollowUpProgram();
    } catch (const kz::ProgramEnd &end) {
        kz::companionMarker().release();
        return end.exitCode();
    }
}
