#include "file_helpers.h"

#include "folders.h"
#include "message_table.h"
#include "number_text.h"
#include "path_helpers.h"
#include "user_prompts.h"

#include "platform/sys/drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <cerrno>

namespace kz {

namespace {

// DeleteBlobIndexFiles handles at most this many files in one call.
constexpr int kMaxBlobIndexFiles = 301;

constexpr qint64 kBytesPerMegabyte = 1048576;

// A date tag of a database name: "[", four characters, "]".
constexpr qsizetype kDateTagLength = 6;

bool hasWildcards(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// The anchored expression of a file-name pattern where only "*" and "?" are
// wildcards (database names hold brackets of their own).
QRegularExpression patternExpression(const QString &namePattern)
{
    QString pattern = namePattern;
    QString suffix;
    if (pattern.endsWith(QLatin1String(".*"))) {
        pattern.chop(2);
        suffix = QStringLiteral("(\\..*)?");
    }
    QString expression = QRegularExpression::escape(pattern);
    expression.replace(QLatin1String("\\*"), QLatin1String(".*"));
    expression.replace(QLatin1String("\\?"), QLatin1String("."));
    return QRegularExpression(QRegularExpression::anchoredPattern(expression + suffix));
}

// The folder a pattern's names are taken from: its folder part, or the
// current folder for a bare name.
QString folderOfPattern(const QString &pathOrPattern)
{
    const QString folder = FolderOfPath(pathOrPattern);
    return folder.isEmpty() ? QDir::currentPath() + QLatin1Char('/') : folder;
}

QString namePartOfPattern(const QString &pathOrPattern)
{
    const qsizetype slash = pathOrPattern.lastIndexOf(QLatin1Char('/'));
    return pathOrPattern.mid(slash + 1).trimmed();
}

// Full paths of the ordinary, visible files matching a path or pattern, in
// name order.
QStringList matchingFiles(const QString &pathOrPattern)
{
    const QString name = namePartOfPattern(pathOrPattern);
    if (name.isEmpty())
        return {};
    const QString folder = folderOfPattern(pathOrPattern);
    if (!hasWildcards(name)) {
        const QFileInfo info(folder + name);
        return info.isFile() && !info.isHidden() ? QStringList{info.filePath()} : QStringList{};
    }
    const QRegularExpression expression = patternExpression(name);
    QStringList paths;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &candidate : names) {
        if (expression.match(candidate).hasMatch())
            paths.append(folder + candidate);
    }
    return paths;
}

// A file that the suite must treat as read-only: no write permission for us,
// or none for its owner (what marking a file read-only does).
bool isReadOnlyFile(const QFileInfo &info)
{
    return !info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner);
}

// Deletes one file; the system's error text when it cannot be deleted.
QString deleteFile(const QString &path)
{
    if (isReadOnlyFile(QFileInfo(path)))
        return qt_error_string(EACCES);
    QFile file(path);
    return file.remove() ? QString() : file.errorString();
}

// Deletes every matching file; the error text of the first that failed.
QString deleteMatchingFiles(const QStringList &paths)
{
    QString firstError;
    for (const QString &path : paths) {
        const QString error = deleteFile(path);
        if (firstError.isEmpty())
            firstError = error;
    }
    return firstError;
}

} // namespace

QString findFileAnyCase(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    // Compared as text: a name may hold "[", "*" or "?", which a name filter
    // would read as wildcards.
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

namespace {

QString copyIntoDataFolder(const QString &sourceFolder, const QString &fileName)
{
    const QString source = findFileAnyCase(sourceFolder, fileName);
    if (!findFileAnyCase(DataPath, fileName).isEmpty() || source.isEmpty())
        return QString();
    QFile file(source);
    return file.copy(DataPath + QFileInfo(source).fileName()) ? QString() : file.errorString();
}

// The six characters "[xxxx]" of a name, or a null text when it has no date tag.
QString dateTagOf(const QString &name)
{
    const qsizetype open = name.indexOf(QLatin1Char('['));
    const qsizetype close = name.indexOf(QLatin1Char(']'));
    if (open < 0 || close != open + kDateTagLength - 1)
        return QString();
    return name.mid(open, kDateTagLength);
}

} // namespace

QString LookForFile(const QString &pathOrPattern)
{
    const QStringList paths = matchingFiles(pathOrPattern);
    return paths.isEmpty() ? QString() : QFileInfo(paths.front()).fileName();
}

bool IsCitrixInstalled()
{
    QFile file(runningProgramFolder() + QStringLiteral("KZCITRIX.INF"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    QString line;
    while (stream.readLineInto(&line)) {
        if (line.trimmed().toUpper() == QLatin1String("CITRIX=INSTALLED"))
            return true;
    }
    return false;
}

QString CopyFromSystemFolder(const QString &fileName)
{
    return copyIntoDataFolder(SystemPath, fileName);
}

QString CopyFromTempFolder(const QString &fileName)
{
    return copyIntoDataFolder(TempPath, fileName);
}

QString CopyFromWindowsFolder(const QString &fileName)
{
    return copyIntoDataFolder(WindowsPath, fileName);
}

QString CopyFromProgramFolder(const QString &fileName)
{
    return copyIntoDataFolder(runningProgramFolder(), fileName);
}

bool KillFileReport(const QString &pathOrPattern, int quiet)
{
    const QStringList paths = matchingFiles(pathOrPattern);
    if (paths.isEmpty())
        return false;
    const QString error = deleteMatchingFiles(paths);
    if (error.isEmpty())
        return false;
    if (quiet == 0) {
        showMessage(msg(3436) + QLatin1Char(' ') + pathOrPattern + QStringLiteral("\n\n") + error,
                    MessageIcon::Critical, msg(2118));
    }
    return true;
}

bool KillFileWarn(const QString &pathOrPattern)
{
    if (deleteMatchingFiles(matchingFiles(pathOrPattern)).isEmpty())
        return false;
    showMessage(msg(4121) + QLatin1Char(' ') + pathOrPattern + QLatin1Char(' ') + msg(4926),
                MessageIcon::Exclamation, QString());
    return true;
}

void DeleteBlobIndexFiles()
{
    const QStringList paths =
        matchingFiles(TempPath + QStringLiteral("BlobIndex*.*")).mid(0, kMaxBlobIndexFiles);
    for (const QString &path : paths)
        QFile::remove(path);
}

qint32 DiskFreeMegabytes(const QString &drive)
{
    if (drive.size() != 1)
        return 0;
    // A letter names its configured root; "/", the first character of every
    // Linux path, names the root of the file tree.
    const QString root = drive == QLatin1String("/") ? drive : driveRoot(drive[0]);
    if (!QFileInfo(root).isDir())
        return 0;
    const qint64 free = sys::freeBytes(root);
    if (free < 0)
        return 0;
    const double megabytes = static_cast<double>(free) / kBytesPerMegabyte;
    return static_cast<qint32>(roundHalfEven(megabytes));
}

bool SameDatabaseName(const QString &name1, const QString &name2, int dateTagFlag)
{
    if (dateTagFlag != -1)
        return name1.trimmed().toUpper() == name2.trimmed().toUpper();
    const QString tag1 = dateTagOf(name1);
    const QString tag2 = dateTagOf(name2);
    return !tag1.isNull() && !tag2.isNull() && tag1 == tag2;
}

} // namespace kz
