#include "folders.h"

#include "message_table.h"
#include "program_end.h"
#include "settings_file.h"
#include "system_services.h"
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

// An old, large scenario workbook is replaced by the installed one.
const char *const kScribeWorkbook = "SCRIBEOR.XLS";
constexpr qint64 kScribeWorkbookMaxSize = 100000;

QString folderOf(Source source)
{
    switch (source) {
    case Source::System: return SystemPath;
    case Source::Program: return runningProgramFolder();
    case Source::Temp: return TempPath;
    case Source::Windows: return WindowsPath;
    }
    return {};
}

// The file of `folder` whose name is `name` in any case (the installed names
// and the names in the table need not agree on case), or "".
QString findInFolder(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    if (dir.exists(name))
        return dir.filePath(name);
    const QStringList matches = dir.entryList({name}, QDir::Files | QDir::Hidden);
    return matches.isEmpty() ? QString() : dir.filePath(matches.first());
}

void copyWhenMissing(const InstalledFile &file)
{
    const QString name = QString::fromLatin1(file.name);
    if (!findInFolder(DataPath, name).isEmpty())
        return;
    const QString source = findInFolder(folderOf(file.source), name);
    if (!source.isEmpty())
        QFile::copy(source, DataPath + QFileInfo(source).fileName());
}

void replaceLargeScribeWorkbook()
{
    const QString name = QString::fromLatin1(kScribeWorkbook);
    const QString copy = findInFolder(DataPath, name);
    if (copy.isEmpty() || QFileInfo(copy).size() <= kScribeWorkbookMaxSize)
        return;
    QFile::remove(copy);
    const QString installed = findInFolder(runningProgramFolder(), name);
    if (!installed.isEmpty())
        QFile::copy(installed, DataPath + QFileInfo(installed).fileName());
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

// Trimmed, first letter of every blank-separated word upper case, the rest lower case.
QString properCaseWords(const QString &text)
{
    QString result = text.trimmed().toLower();
    bool startOfWord = true;
    for (QChar &c : result) {
        if (startOfWord)
            c = c.toUpper();
        startOfWord = c == QLatin1Char(' ');
    }
    return result;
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

    CitrixMode = false;
    QFile citrix(runningProgramFolder() + QStringLiteral("KZCITRIX.INF"));
    if (citrix.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&citrix);
        while (!in.atEnd())
            if (in.readLine().trimmed().toUpper() == QLatin1String("CITRIX=INSTALLED"))
                CitrixMode = true;
    }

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
    if (CitrixMode)
        return;
    QFile file(SystemPath + QStringLiteral("KZVARV6.INI"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << properCaseWords(runningProgramFolder()) << '\n'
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
