/*
 * Lists, tests and empties the folders of estimate copies, measured against the files of the open
 * windows. filesOfOpenWindows gathers those files; cacheEntries leaves them out of its list by
 * bare name, while fileHeldByAnEstimate compares full paths before it tries the lock and an
 * exclusive open. emptyCopiesFolder deletes only what that test lets go. For a copy the user takes
 * over, proposedCacheCopyName turns the listed text back into an estimate name and detachSavedCopy
 * clears the pointer to the cache.
 */
#include "estimate_copies.h"

#include "common/estimatefile/estimate_archive.h"
#include "common/estimatefile/estimate_paths.h"
#include "common/estimatefile/option_rows.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/estimatefile/estimate_lock.h"
#include "estimating/estimate/window_registry.h"
#include "platform/db/database.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace kz {

namespace {

constexpr int kMaxCacheEntries = 250;
constexpr int kLeftoverMark = 489, kAt = 765;

// The files SQLite keeps beside a database while it is open, or after a run
// that ended without closing it: they belong to their database, whose latest
// changes they may hold.
bool isDatabaseSideFile(const QString &name)
{
    return name.endsWith(QLatin1String("-wal"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String("-shm"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String("-journal"), Qt::CaseInsensitive);
}

const QRegularExpression &leftoverPattern()
{
    // Matches a tilde and one to five digits right before the final .dev: "Chantier~41234.dev" is
    // a leftover, a dated copy ending in ").DEV" is not.
    static const QRegularExpression pattern(QStringLiteral("~\\d{1,5}\\.dev$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The working copies and user files of the open windows.
QStringList filesOfOpenWindows()
{
    QStringList files;
    // Every slot, also a window still opening.
    for (int slot = 0; slot <= EstimateWindows.upperBound(); ++slot) {
        const EstimateWindowSlot &entry = EstimateWindows[slot];
        for (const QString &path : {entry.WindowFilePath, entry.WindowArchivePath})
            if (!path.trimmed().isEmpty())
                files << path.trimmed();
        // The copy of a plain file kept for a close without saving goes with its window.
        if (!entry.WindowFilePath.trimmed().isEmpty())
            files << untouchedCopyName(entry.WindowFilePath.trimmed());
    }
    return files;
}

bool openElsewhere(const QString &path)
{
    // Other files are not opened here: for a .DVZ the caller relies on the window files and the
    // lock.
    if (!hasExtension(path, QStringLiteral(".DEV")))
        return false;
    // An exclusive open fails while another connection has the database. Only the two in-use
    // errors count as held; after any other failure the file is reported as free, so
    // emptyCopiesFolder may delete it.
    try {
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(path, {true, true, {}});
        database.close();
        return false;
    } catch (const db::Error &error) {
        return error.number() == db::engine::kFileInUse || error.number() == db::engine::kOpenedExclusively;
    }
}

} // namespace

bool isLeftoverWorkingCopy(const QString &fileName)
{
    return leftoverPattern().match(fileName).hasMatch();
}

QList<CacheEntry> cacheEntries()
{
    const QDir cache(cacheFolder());
    QStringList open;
    for (const QString &path : filesOfOpenWindows())
        open << QFileInfo(path).fileName().trimmed().toUpper();
    struct Dated
    {
        CacheEntry entry;
        QDateTime modified;
    };
    QList<Dated> found;
    for (const QFileInfo &file : cache.entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        const QString name = file.fileName();
        if (name.size() < 5 || name.endsWith(QLatin1String(".LDB"), Qt::CaseInsensitive) || isDatabaseSideFile(name) ||
            open.contains(name.trimmed().toUpper()))
            continue;
        QString shown = name;
        // A leftover has no date in its name, so its modification time is added in the form of a
        // closed copy's name. proposedCacheCopyName can cut this text off at ".DEV (" only if the
        // message starts with the parenthesis.
        if (isLeftoverWorkingCopy(name)) {
            const QDateTime modified = file.lastModified();
            shown = name + QLatin1Char(' ') + msg(kLeftoverMark) + QLatin1Char(' ') +
                    modified.toString(QStringLiteral("dd-MM-yy")) + QLatin1Char(' ') + msg(kAt) + QLatin1Char(' ') +
                    modified.toString(QStringLiteral("hh-mm-ss")) + QStringLiteral(").DEV");
        }
        found.append({{shown.toLower(), name}, file.lastModified()});
        if (found.size() == kMaxCacheEntries)
            break;
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Dated &a, const Dated &b) { return a.modified > b.modified; });
    QList<CacheEntry> entries;
    for (const Dated &dated : found)
        entries.append(dated.entry);
    return entries;
}

QStringList copiesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    names.removeIf([](const QString &name) { return isDatabaseSideFile(name); });
    return names;
}

bool fileHeldByAnEstimate(const QString &path)
{
    // The canonical path also recognises a file reached through a link. It is empty for a missing
    // file, and without the check below two missing files would compare equal.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const QString &file : filesOfOpenWindows()) {
        if (samePathText(file, path) || (!canonical.isEmpty() && QFileInfo(file).canonicalFilePath() == canonical))
            return true;
    }
    return estimateFileIsLocked(path) || openElsewhere(path);
}

int emptyCopiesFolder(const QString &folder)
{
    int kept = 0;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        // The name is appended directly, so `folder` must end with a separator.
        const QString path = folder + name;
        if (isDatabaseSideFile(name))
            continue;
        // A file whose deletion fails counts as kept too; the side files skipped above do not
        // count.
        if (fileHeldByAnEstimate(path) || !removeEstimateDatabase(path))
            ++kept;
    }
    return kept;
}

QString proposedCacheCopyName(const QString &shownEntry)
{
    QString name = shownEntry.trimmed();
    // "chantier~41234.dev (...).dev" is cut at index 14 to "chantier~41234.DEV"; the leftover
    // pattern then takes off "~41234" and gives "chantier.DEV". A name with neither part, such as
    // "notes.txt", passes unchanged.
    for (const QString &marker : {QStringLiteral(".DEV ("), QStringLiteral(".DVZ (")}) {
        const qsizetype at = name.toUpper().indexOf(marker);
        if (at >= 0) {
            name = name.left(at) + QStringLiteral(".DEV");
            break;
        }
    }
    const QRegularExpressionMatch leftover = leftoverPattern().match(name);
    if (leftover.hasMatch())
        name = name.left(leftover.capturedStart()) + QStringLiteral(".DEV");
    return name;
}

void detachSavedCopy(const QString &path)
{
    if (hasExtension(path, QStringLiteral(".DVZ"))) {
        AddCommentToZip(path, {});
        return;
    }
    try {
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(path, {true, false, {}});
        // A missing or blank option is left alone, so such a copy gets no write.
        if (readTextOption(database, QStringLiteral("Full_Name_In_Cache")).value_or(QString()).trimmed().size() > 0)
            writeTextOption(database, QStringLiteral("Full_Name_In_Cache"), {});
        database.close();
    } catch (const db::Error &) {
        // Not an estimate database: nothing points anywhere.
    }
}

} // namespace kz
