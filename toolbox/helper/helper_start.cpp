#include "toolbox/helper/helper_start.h"

#include "toolbox/helper/toolbox_about.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/program_end.h"
#include "common/settings_file.h"
#include "common/start_up_folders.h"
#include "platform/sys/durable_files.h"

#include <QFile>
#include <QSaveFile>

namespace kz::toolbox {

QString firstStartMarkerPath()
{
    return DataPath + QStringLiteral("KZTBX.LCD");
}

int startHelper(HelperStreams &streams)
{
    // The helper keeps the settings file as it finds it.
    SettingsProgramFolderRule = ProgramFolderRule::InMemoryOnly;
    try {
        LoadMessageTable();
        InstallMissingSettingsFiles();
        StartUpPrologue();
    } catch (const ProgramEnd &end) {
        // Its message has been shown; the caller learns it too, once.
        writeFailure(streams, end.reason());
        return end.exitCode() == 0 ? kFailed : end.exitCode();
    }
    return kDone;
}

void showAboutOnFirstStart()
{
    const QString marker = firstStartMarkerPath();
    if (QFile::exists(marker))
        return;
    {
        ToolboxAbout about;
        about.exec();
    }
    QSaveFile file(marker);
    if (file.open(QIODevice::WriteOnly))
        sys::commitChecked(file);
}

} // namespace kz::toolbox
