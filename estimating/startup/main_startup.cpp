#include "main_startup.h"

#include "presentation.h"
#include "program_state.h"
#include "rorev.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/ui/qt_prompts.h"

#include <QApplication>
#include <QFile>

namespace kz {

ROREV *Main(const QString &commandLine)
{
    Presentation *splash = nullptr;
    if (commandLine.isEmpty()) {
        splash = new Presentation;
        splash->show();
    }

    LoadMessageTable();
    InstallMissingSettingsFiles();
    CheckInstalledVersion();
    StartUpPrologue();

    NoCommunication = QFile::exists(ProgramPath + QStringLiteral("NOCOM.INF"));
    QCoreApplication::processEvents();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *mainWindow = new ROREV;
    mainWindow->setSplash(splash);
    mainWindow->show();

    if (splash)
        splash->KeepMeOnTop();
    QApplication::restoreOverrideCursor();

    if (Settings.SettingsFileVersion.trimmed().toUpper() != versionText())
        WriteSettingsFile();
    return mainWindow;
}

int runMainProgram(QApplication &app)
{
    static QtPrompts qtPrompts;
    setPrompts(&qtPrompts);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    ROREV *mainWindow = Main(arguments.join(QLatin1Char(' ')).trimmed());
    const int code = app.exec();
    delete mainWindow;
    return code;
}

} // namespace kz
