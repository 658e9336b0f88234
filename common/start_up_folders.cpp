#include "start_up_folders.h"

#include "database_engine.h"
#include "file_helpers.h"
#include "folders.h"
#include "message_table.h"
#include "program_end.h"
#include "settings_file.h"
#include "system_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kz {

namespace {

enum class Source { System, Program, Temp, Windows };

// The settings files copied into the data folder when it lacks them, in this
// order; a file already there is never replaced.
struct InstalledFile
{
    const char *name;
    Source source;
};
constexpr InstalledFile kInstalledFiles[] = {
    {"KZWINV6.INI", Source::System},     {"KZSERVPATH.INI", Source::System},
    {"KZAPPPATHS.INI", Source::System},  {"KZAPPPATH2.INI", Source::System},
    {"KZWINV5.INI", Source::System},     {"KZPFLLIST.INI", Source::System},
    {"BATIPRIX.INI", Source::System},    {"KZSCRIBE.INI", Source::System},
    {"DATEPREFIX.INI", Source::Program}, {"SCRIBEOR.XLS", Source::Program},
    {"FORREPORTS.INI", Source::Program}, {"SPREDREP.VTS", Source::Program},
    {"ATBSAVEMDI.ATB", Source::Program}, {"ATBSAVEARB.ATB", Source::Program},
    {"ATBSAVETRV.ATB", Source::Program}, {"ATBSAVEENV.ATB", Source::Program},
    {"ATBSAVEBOR.ATB", Source::Program}, {"ATBSAVEMIN.ATB", Source::Program},
    {"ATBSAVENOM.ATB", Source::Program}, {"KZPFLLIST.INI", Source::Program},
    {"GENERIC.PFL", Source::Program},    {"KZXLMAC2.INI", Source::Program},
    {"KZXLMACR.INI", Source::Program},   {"KZXPWORD.INI", Source::Program},
    {"KZXPRTWH.INI", Source::Program},   {"MSGEMAIL.TXT", Source::Program},
    {"KZPSWD.SYS", Source::Program},     {"SPREDSHE.VTS", Source::Program},
    {"GLBUFFER.TMP", Source::Temp},      {"KZV.INI", Source::Windows},
};

const char *const kScribeWorkbook = "SCRIBEOR.XLS";
constexpr qint64 kScribeWorkbookMaxSize = 100000;

void copyWhenMissing(const InstalledFile &file)
{
    const QString name = QString::fromLatin1(file.name);
    switch (file.source) {
    case Source::System: CopyFromSystemFolder(name); break;
    case Source::Program: CopyFromProgramFolder(name); break;
    case Source::Temp: CopyFromTempFolder(name); break;
    case Source::Windows: CopyFromWindowsFolder(name); break;
    }
}

// An old, large scenario workbook is replaced by the installed one.
void replaceLargeScribeWorkbook()
{
    const QString name = QString::fromLatin1(kScribeWorkbook);
    const QString copy = findFileAnyCase(DataPath, name);
    if (copy.isEmpty() || QFileInfo(copy).size() <= kScribeWorkbookMaxSize)
        return;
    QFile::remove(copy);
    CopyFromProgramFolder(name);
}

// The write test of the data folder: "KZTryWrt.TMP" deleted, created and
// written; it stays in the folder afterwards.
bool writeTestPasses()
{
    const QString path = DataPath + QStringLiteral("KZTryWrt.TMP");
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const bool written = file.write("TestMe\n") == 7;
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

} // namespace

QString DataFolder()
{
    const QString folder = dataFolderLocation();
    if (!QDir().mkpath(folder))
        endProgramWithMessage(msg(3413) + QLatin1Char(' ') + folder);
    return folder;
}

void InstallMissingSettingsFiles()
{
    SystemPath = SystemFolderAndTemp();
    WindowsPath = WindowsFolder();

    CitrixMode = IsCitrixInstalled();

    DataPath = DataFolder();
    for (const InstalledFile &file : kInstalledFiles) {
        copyWhenMissing(file);
        if (qstrcmp(file.name, kScribeWorkbook) == 0)
            replaceLargeScribeWorkbook();
    }
}

void StartUpPrologue()
{
    if (SystemPath.isEmpty())
        SystemPath = SystemFolderAndTemp();
    if (WindowsPath.isEmpty())
        WindowsPath = WindowsFolder();
    if (DataPath.isEmpty())
        DataPath = DataFolder();

    ReadSettingsFile();
    WriteVarsFile();
    OpenDefaultWorkspace();
    for (int pass = 0; pass < 2; ++pass)
        if (!writeTestPasses())
            endProgramWithMessage(msg(3276) + QLatin1Char(' ') + DataPath + QStringLiteral(" !"), msg(2244));
    CurrentUser = GetCurrentUserName();
}

} // namespace kz
