// KZ6Conv, the spreadsheet conversion program: opens a client's bill of
// quantities, or any workbook, as a conversion sheet and edits its outline,
// headings and cells.
#include "conversion/window/main_frame.h"

#include "common/message_table.h"
#include "common/program_end.h"
#include "common/start_up_folders.h"
#include "common/ui/presentation.h"
#include "common/ui/qt_prompts.h"
#include "common/ui/window_activation.h"

#include <QApplication>
#include <QPointer>

namespace {

int runConversionProgram(const QApplication &app)
{
    using namespace kz;
    static QtPrompts boxes;
    setPrompts(&boxes);
    // Started without a command line, the program shows its splash while it
    // starts; the splash goes by its own timer or at the first command.
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    const QPointer<Presentation> splash = conversion::showStartSplash(arguments);
    LoadMessageTable();
    InstallMissingSettingsFiles();
    StartUpPrologue();
    if (splash) {
        splash->setProgramName(conversion::conversionProgramName());
        splash->KeepMeOnTop();
    }
    activateWindowsOnPress();
    QCoreApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    conversion::MainFrame frame;
    frame.showMaximized();
    QApplication::restoreOverrideCursor();
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    try {
        return runConversionProgram(app);
    } catch (const kz::ProgramEnd &end) {
        return end.exitCode();
    }
}
