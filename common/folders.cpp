#include "folders.h"

#include "database_engine.h"
#include "file_helpers.h"
#include "message_table.h"
#include "program_end.h"
#include "settings_file.h"
#include "system_services.h"
#include "text_helpers.h"
#include "user_prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#include <unistd.h>

namespace kz {

QString SystemPath;
QString TempPath;
QString WindowsPath;
QString DataPath;
QString ProgramPath;
QString SecondPath;
QStringList PathTable(11);
int PathIndex = 1;
QString EstimatesRoot;
bool CitrixMode = false;
QString CurrentUser;

namespace {

const QString kDataFolderName = QStringLiteral("Vazuziv");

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

// The installation's own folders: the parent of the program folder holds etc/
// (the machine-wide settings that stand for the system folder) and share/
// (for the Windows folder).
QString installationFolder(const char *child)
{
    QDir dir(runningProgramFolder());
    dir.cdUp();
    return withSlash(dir.filePath(QString::fromLatin1(child)));
}

QString overriddenFolder(const char *variable)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString() : withSlash(value);
}

// A private temporary folder: the suite's fixed temporary names must never be
// shared with another user, so a folder that exists already must be a real
// folder of ours that nobody else may enter.
bool isPrivateFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid())
        return false;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (info.permissions() & others) == 0;
}

QString makePrivateFolder(const QString &folder)
{
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return isPrivateFolder(folder) ? withSlash(folder) : QString();
}

QString temporaryFolder()
{
    if (const QString overridden = overriddenFolder("KZ_TEMP_DIR"); !overridden.isEmpty()) {
        QDir().mkpath(overridden);
        return overridden;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return makePrivateFolder(withSlash(runtime) + kDataFolderName);
    const QString user = qEnvironmentVariable("USER", QString::number(::getuid()));
    return makePrivateFolder(QStringLiteral("/tmp/%1-%2").arg(kDataFolderName, user));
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

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString runningProgramFolder()
{
    if (const QString overridden = overriddenFolder("KZ_PROGRAM_DIR"); !overridden.isEmpty())
        return overridden;
    return withSlash(QCoreApplication::applicationDirPath());
}

QString driveRoot(QChar letter)
{
    const QByteArray variable = "KZ_DRIVE_" + QString(letter.toUpper()).toLatin1();
    if (const QString overridden = overriddenFolder(variable.constData()); !overridden.isEmpty())
        return overridden;
    return QStringLiteral("/media/%1/").arg(letter.toLower());
}

QString SystemFolderAndTemp()
{
    TempPath = temporaryFolder();
    if (TempPath.isEmpty() || !TempPath.endsWith(QLatin1Char('/')))
        endProgramWithMessage(QStringLiteral("Cannot find any \\TEMP directory!"), TempPath);
    if (const QString overridden = overriddenFolder("KZ_SYSTEM_DIR"); !overridden.isEmpty())
        return overridden;
    return installationFolder("etc");
}

QString WindowsFolder()
{
    if (const QString overridden = overriddenFolder("KZ_WINDOWS_DIR"); !overridden.isEmpty())
        return overridden;
    return installationFolder("share");
}

QString DataFolder()
{
    QString folder = overriddenFolder("KZ_DATA_DIR");
    if (folder.isEmpty()) {
        QString parent = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (parent.size() < 5) {
            parent = QDir::homePath() + QStringLiteral("/Vazuziv Data");
            CitrixMode = false;
        }
        folder = withSlash(parent) + kDataFolderName + QLatin1Char('/');
    }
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

void SetEstimatesRoot()
{
    QString &drive = Settings.EstimatesDrive;
    QString dataFolder = DataPath;
    dataFolder.chop(1);
    if (drive.size() != 1) {
        drive = QStringLiteral("#");
        EstimatesRoot = dataFolder;
    } else if (drive.compare(QLatin1String("#")) == 0) {
        EstimatesRoot = dataFolder;
        Settings.PerUserEstimates = false;
    } else if (Settings.PerUserEstimates) {
        EstimatesRoot = driveRoot(drive[0]) + kDataFolderName + QLatin1Char('/') + GetCurrentUserName();
    } else {
        EstimatesRoot = driveRoot(drive[0]);
        EstimatesRoot.chop(1);
    }
}

QString cacheFolder() { return EstimatesRoot + QStringLiteral("/DuzovURU/"); }
QString recoveryFolder() { return EstimatesRoot + QStringLiteral("/RecoverKZV/"); }
QString lastSaveFolder() { return EstimatesRoot + QStringLiteral("/LastSaveKZV/"); }
QString documentsFolder() { return EstimatesRoot + QStringLiteral("/DocumentsKZV/"); }

void WriteVarsFile()
{
    // Before the folders are known there is no system folder to write into.
    if (CitrixMode || SystemPath.isEmpty())
        return;
    QFile file(SystemPath + QStringLiteral("KZVARV6.INI"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << ProperCase(runningProgramFolder().trimmed()) << '\n'
        << kVersionMajor << '\n' << kVersionMinor << '\n' << kVersionRevision << '\n';
}

bool CheckFolderValidity(QString &path, const QString &extension)
{
    if (path.trimmed().isEmpty())
        return false;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString folder = slash < 0 ? QString() : path.left(slash).trimmed();
    QString name = path.mid(slash + 1).trimmed().left(255);
    // Linux has no current drive to switch: a folder part always names a place
    // on the one tree, so the drive check of the dialogs has nothing to refuse.
    if (!folder.isEmpty() || slash >= 0)
        folder = withSlash(folder);
    if (name.size() > 4 && name.right(4).toUpper() != extension.toUpper())
        name += extension;
    path = folder + name;
    return true;
}

} // namespace kz
