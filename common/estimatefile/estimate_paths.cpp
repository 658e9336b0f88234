/*
 * Works out the names that belong to an estimate and checks where a path really lies. Identity
 * tests compare text without regard to case, while the folder tests resolve links through
 * canonical paths, which are empty for anything that does not exist. The database moves turn a
 * db::Error into false; putting back an untouched copy builds on them and on the name from
 * untouchedCopyName.
 */
#include "estimate_paths.h"

#include "common/folders.h"
#include "common/path_helpers.h"
#include "common/settings_file.h"
#include "platform/db/database_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kz {

bool hasExtension(const QString &path, const QString &extension)
{
    return path.size() >= 4 && path.endsWith(extension, Qt::CaseInsensitive);
}

QString baseOfPath(const QString &path)
{
    // Cuts four characters whatever they are: "/x/Devis.dvz" gives "/x/Devis", and a three-letter
    // extension is assumed, not checked.
    return path.size() >= 4 ? path.left(path.size() - 4) : path;
}

QString siblingPath(const QString &base, const QString &extension)
{
    const QString upper = base + QLatin1Char('.') + extension.toUpper();
    const QString lower = base + QLatin1Char('.') + extension.toLower();
    if (QFileInfo::exists(upper))
        return upper;
    if (QFileInfo::exists(lower))
        return lower;
    return upper;
}

QString estimateBaseName(const QString &path)
{
    const QString base = baseOfPath(path);
    const QString name = FileNameOfPath(base);
    return name.isEmpty() ? base : name;
}

bool samePathText(const QString &first, const QString &second)
{
    return first.trimmed().compare(second.trimmed(), Qt::CaseInsensitive) == 0;
}

bool isInsideCacheFolder(const QString &path)
{
    if (path.trimmed().isEmpty() || EstimatesRoot.isEmpty())
        return false;
    const QFileInfo file(path);
    const QString cache = QFileInfo(cacheFolder()).canonicalFilePath();
    if (cache.isEmpty())
        return false;
    // A file that is not there yet has no canonical path, so its absolute path is used, with ".."
    // removed but links left as they are.
    const QString real = file.exists() ? file.canonicalFilePath() : QDir::cleanPath(file.absoluteFilePath());
    // The parent must equal the cache folder: with cache "/c", "/c/a.DEV" passes and
    // "/c/sub/a.DEV" does not.
    return QFileInfo(real).absolutePath() == cache && !QFileInfo(real).isDir();
}

bool folderCanBeWritten(const QString &folder)
{
    QFile probe(folder + QStringLiteral("KZtryfl0.tmp"));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = probe.write("Check write\n") > 0;
    probe.close();
    // Removal comes first in the condition so that the probe is deleted even when the write
    // failed.
    return probe.remove() && written;
}

namespace {

template <typename Move>
bool movedWhole(Move move)
{
    try {
        move();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

} // namespace

bool copyEstimateDatabase(const QString &source, const QString &target)
{
    return movedWhole([&] { db::copyDatabaseFile(source, target); });
}

bool renameEstimateDatabase(const QString &source, const QString &target)
{
    return movedWhole([&] { db::renameDatabaseFile(source, target); });
}

bool removeEstimateDatabase(const QString &path)
{
    return movedWhole([&] { db::removeDatabaseFile(path); });
}

QString untouchedCopyName(const QString &workingCopy)
{
    return baseOfPath(workingCopy) + QStringLiteral(" untouched.dev");
}

bool putBackUntouchedCopy(const QString &workingCopy, const QString &userFile)
{
    const QString untouched = untouchedCopyName(workingCopy);
    if (!QFileInfo::exists(untouched))
        return false;
    // Read before the rename, after which the copy is no longer found under this name.
    const QDateTime date = QFileInfo(untouched).lastModified();
    if (!renameEstimateDatabase(untouched, userFile))
        return false;
    QFile file(userFile);
    // ReadWrite keeps the content, which WriteOnly would truncate. A date that cannot be set does
    // not count as a failure.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(date, QFileDevice::FileModificationTime);
    return true;
}

QString workingCopyStamp(const QDateTime &now)
{
    // 01:00:00 gives "~3600"; the number runs from 0 to 86399 and repeats every day.
    return QLatin1Char('~') + QString::number(now.time().msecsSinceStartOfDay() / 1000);
}

bool isInTempFolder(const QString &path)
{
    if (path.trimmed().isEmpty() || TempPath.isEmpty())
        return false;
    if (samePathText(FolderOfPath(path), TempPath))
        return true;
    const QString temp = QFileInfo(TempPath).canonicalFilePath();
    const QString folder = QFileInfo(FolderOfPath(path)).canonicalFilePath();
    // The added slash keeps "/tmp2" from counting as a sub-folder of "/tmp".
    return !temp.isEmpty() && !folder.isEmpty() && (folder == temp || folder.startsWith(temp + QLatin1Char('/')));
}

QString estimateDialogFolder()
{
    if (!Settings.estimateDialogFolder.trimmed().isEmpty())
        return Settings.estimateDialogFolder;
    if (!SecondPath.isEmpty() && !samePathText(SecondPath, TempPath))
        return SecondPath;
    return QDir::homePath();
}

} // namespace kz
