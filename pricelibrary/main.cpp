// KZ6BATX, the price-library program: started by the main program, it turns
// the construction price library's text files into the suite's price
// databases. One runs per user.
#include "pricelibrary/core/library_source.h"
#include "pricelibrary/window/price_library_window.h"

#include "common/hand_off.h"
#include "common/message_table.h"
#include "common/program_end.h"
#include "common/start_up_folders.h"
#include "common/ui/qt_prompts.h"
#include "common/ui/window_activation.h"
#include "common/user_prompts.h"

#include <QApplication>

namespace {

constexpr int kAlreadyRunning = 9156; // "Le convertisseur des bases Batiprix est déjà ouvert."
constexpr int kCloseItFirst = 1004;

int runPriceLibraryProgram()
{
    using namespace kz;
    static QtPrompts boxes;
    setPrompts(&boxes);
    // A language file of another version is accepted here.
    LoadMessageTable(true);
    InstallMissingSettingsFiles();
    StartUpPrologue();
    activateWindowsOnPress();
    InstanceLock instance(QStringLiteral("KZ6BATX.lock"));
    if (!instance.acquire()) {
        showMessage(msg(kAlreadyRunning) + QLatin1Char('\n') + msg(kCloseItFirst), MessageIcon::Exclamation);
        return 0;
    }
    pricelib::FolderLibrarySource source;
    pricelib::PriceLibraryWindow window(source);
    QObject::connect(&window, &pricelib::PriceLibraryWindow::quitRequested, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    try {
        return runPriceLibraryProgram();
    } catch (const kz::ProgramEnd &end) {
        return end.exitCode();
    }
}
