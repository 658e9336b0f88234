#include "folders.h"

#include "program_end.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

} // namespace

QString defaultDatabaseFolder(int number)
{
    return DataPath + QStringLiteral("Bases de prix/%1/").arg(number, 2, 10, QLatin1Char('0'));
}

bool createDefaultDatabaseFolder(const QString &folder)
{
    if (DataPath.isEmpty() || !folder.startsWith(DataPath + QStringLiteral("Bases de prix/")))
        return QDir(folder).exists();
    return QDir().mkpath(folder);
}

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

QString cacheFolder() { return EstimatesRoot + QStringLiteral("/DuzovURU/"); }
QString recoveryFolder() { return EstimatesRoot + QStringLiteral("/RecoverKZV/"); }
QString lastSaveFolder() { return EstimatesRoot + QStringLiteral("/LastSaveKZV/"); }
QString documentsFolder() { return EstimatesRoot + QStringLiteral("/DocumentsKZV/"); }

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

QString dataFolderLocation()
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
    return folder;
}

} // namespace kz
