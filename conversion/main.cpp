// KZ6Conv, the spreadsheet conversion program: opens a client's bill of
// quantities, or any workbook, as a conversion sheet and edits its outline,
// headings and cells.
#include "conversion/window/main_frame.h"

#include "common/message_table.h"
#include "common/program_end.h"
#include "common/start_up_folders.h"
#include "common/ui/qt_prompts.h"
#include "common/ui/window_activation.h"

#include <QApplication>

namespace {

int runConversionProgram()
{
    using namespace kz;
    static QtPrompts boxes;
    setPrompts(&boxes);
    LoadMessageTable();
    InstallMissingSettingsFiles();
    StartUpPrologue();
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
        return runConversionProgram();
    } catch (const kz::ProgramEnd &end) {
        return end.exitCode();
    }
}
