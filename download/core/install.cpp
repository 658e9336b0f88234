/*
 * Turns a downloaded archive into a dated local article database. installDownloadedBase unpacks
 * and checks the archive, prepares a working copy from the newest local version or from an empty
 * database, lets mergeDownloadedBase fill it and renames it to its final name. The final name is
 * touched only by that last rename, so each earlier step can fail without harming it. The other
 * functions supply the names, the version choice and the log text.
 */
#include "install.h"

#include "common/databases/price_checks.h"
#include "common/databases/price_databases.h"
#include "common/message_table.h"
#include "platform/db/database_files.h"
#include "platform/zip/archive.h"

#include <QFile>
#include <QFileInfo>


namespace kz::download {

QString extractionPath(const QString &archivePath)
{
    return QFileInfo(archivePath).absolutePath() + QStringLiteral("/Temporary.tmp");
}

QString unpackSingleMember(const QString &archivePath, const QString &destination)
{
    QList<zip::Entry> entries;
    const zip::ReadResult listed = zip::listEntries(archivePath, &entries);
    if (listed != zip::ReadResult::Ok)
        return zip::readResultText(listed, &msg);
    // An empty archive is refused as well as one with several members, before anything is written
    // to destination.
    if (entries.size() != 1)
        return msg(9416) + QLatin1Char(' ') + QFileInfo(archivePath).fileName();
    const zip::ReadResult extracted = zip::extractEntry(archivePath, 0, destination);
    if (extracted != zip::ReadResult::Ok)
        return zip::readResultText(extracted, &msg);
    return {};
}

QString workingName(const QString &localFileName)
{
    // For example "~Acme [0226].kzb.part". The leading "~" keeps a leftover working copy from
    // matching the base's name in newestLocalVersion.
    return QStringLiteral("~") + localFileName + QStringLiteral(".part");
}

QString logLineOf(const QString &text)
{
    QString line;
    for (const QString &piece : text.split(QLatin1Char('\n'))) {
        const QString paragraph = piece.simplified();
        if (paragraph.isEmpty())
            continue;
        // "Erreur\n\nFichier absent" becomes "Erreur : Fichier absent", while
        // "Impossible.\nRecommencez" becomes "Impossible. Recommencez". Empty paragraphs are
        // dropped, so they add no separator.
        if (!line.isEmpty())
            line += QStringView(u".:!?;,»").contains(line.back()) ? QStringLiteral(" ") : QStringLiteral(" : ");
        line += paragraph;
    }
    return line;
}

bool downloadsRefusedIn(const QString &folder)
{
    const QString refused = msg(1528);
    // The empty text is tested first because QString::contains finds an empty string in any
    // folder.
    return !refused.isEmpty() && folder.contains(refused, Qt::CaseInsensitive);
}

QString newestLocalVersion(const QList<LocalVersion> &versions, const QString &localFileName)
{
    // Nine characters are the tail "0226].kzb"; a shorter name has no prefix to compare.
    if (localFileName.size() < 9)
        return {};
    // "Acme [0226].kzb" has 15 characters, so the first 6 are kept and give "ACME [". The bracket
    // in the prefix stops "Acme Plus [0126].kzb" from matching.
    const QString prefix = localFileName.left(localFileName.size() - 9).toUpper();
    QString newest;
    // Starts below zero so that a version with date 0 can still be chosen.
    int best = -1;
    for (const LocalVersion &version : versions) {
        if (!version.fileName.toUpper().startsWith(prefix))
            continue;
        if (version.numericDate >= best) {
            best = version.numericDate;
            newest = version.fileName;
        }
    }
    return newest;
}

InstallResult installDownloadedBase(const InstallRequest &request, const MergeHooks &hooks)
{
    InstallResult result;
    const auto log = [&hooks](const QString &line) { hooks.logLine(line); };
    const QString extraction = extractionPath(request.archivePath);
    const QString folder = request.targetFolder;
    const QString finalPath = folder + request.localFileName;
    const QString work = folder + workingName(request.localFileName);
    log(msg(1986) + QLatin1Char(' ') + request.archivePath + QLatin1Char(' ') + msg(6694) + QLatin1Char(' ') + extraction);
    const QString unpacked = unpackSingleMember(request.archivePath, extraction);
    // Nothing has been created in the target folder yet, so there is no working copy to clean up.
    if (!unpacked.isEmpty()) {
        result.error = msg(1988) + QStringLiteral("\n\n") + unpacked;
        return result;
    }
    log(msg(1989));
    if (!CheckArticleBase(extraction)) {
        // A failed deletion is ignored here and in the two helpers below, so that the user gets
        // the error that stopped the installation.
        try {
            db::removeDatabaseFile(extraction);
        } catch (const db::Error &) {
        }
        result.error = msg(9417) + QLatin1Char(' ') + request.localFileName;
        return result;
    }
    log(msg(5677));
    const QString newest = newestLocalVersion(request.localVersions, request.localFileName);
    const auto removeWork = [&work] {
        try {
            db::removeDatabaseFile(work);
        } catch (const db::Error &) {
        }
    };
    const auto removeExtraction = [&extraction] {
        try {
            db::removeDatabaseFile(extraction);
        } catch (const db::Error &) {
        }
    };
    // A working copy may remain from an interrupted run; it must be gone before the copy or the
    // creation uses the same name.
    removeWork();
    bool updateMode = false;
    if (!newest.isEmpty()) {
        log(msg(4139) + QLatin1Char(' ') + newest);
        log(msg(2257) + QLatin1Char(' ') + newest + QLatin1Char(' ') + msg(6698) + QLatin1Char(' ') + request.localFileName);
        bool copied = true;
        try {
            // The merge works on a copy, so the newest local version keeps its content and its
            // name.
            db::copyDatabaseFile(folder + newest, work);
        } catch (const db::Error &) {
            copied = false;
        }
        if (!copied) {
            removeWork();
            result.error = msg(3393) + QLatin1Char(' ') + newest + QLatin1Char(' ') + msg(6694) + QLatin1Char(' ')
                           + request.localFileName + QLatin1Char('\n') + msg(6674);
            return result;
        }
        // Makes the merge match articles by reference and delete those the server dropped; with a
        // new database it only adds.
        updateMode = true;
        log(msg(4681) + QLatin1Char(' ') + request.localFileName + QLatin1Char(' ') + msg(790) + QLatin1Char(' ') + extraction);
    } else {
        log(msg(1155));
        log(msg(1853) + QLatin1Char(' ') + folder + request.localFileName);
        bool failed = false;
        ArticleDatabaseKind kind;
        // The merge copies the downloaded header row only if the target has a Header table, and
        // takes the date of the articles from it.
        kind.withHeader = true;
        CreateArticleDatabase(folder, workingName(request.localFileName), failed, true, kind, true);
        if (failed) {
            removeWork();
            result.error = msg(3411) + QLatin1Char(' ') + folder + request.localFileName + QLatin1Char('\n') + msg(6673);
            return result;
        }
        log(msg(6411) + QLatin1Char(' ') + extraction + QLatin1Char(' ') + msg(6694) + QLatin1Char(' ') + request.localFileName);
    }
    const MergeResult merged = mergeDownloadedBase(extraction, work, updateMode, hooks);
    // The working copy may be half done and is dropped. The archive stays, since it is deleted
    // only after success.
    if (merged.failed) {
        removeWork();
        removeExtraction();
        result.error = msg(updateMode ? 3463 : 3499) + QLatin1Char(' ') + folder + request.localFileName
                       + QLatin1Char('\n') + merged.error;
        return result;
    }
    try {
        // The step that makes the new base visible. Up to here the final name has not been
        // written.
        db::renameDatabaseFile(work, finalPath);
    } catch (const db::Error &error) {
        removeWork();
        removeExtraction();
        result.error = msg(3475) + QLatin1Char(' ') + work + QLatin1Char(' ') + msg(2347) + QLatin1Char(' ')
                       + finalPath + QLatin1Char('\n') + error.description();
        return result;
    }
    log(msg(updateMode ? 4697 : 6417));
    QFile::remove(request.archivePath);
    removeExtraction();
    result.ok = true;
    return result;
}

} // namespace kz::download
