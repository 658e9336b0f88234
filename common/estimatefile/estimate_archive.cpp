/*
 * Moves an estimate between its database file and its zip archive, and keeps the path of the
 * working copy recorded in one or the other. ZipOrUnzipEstimate picks the direction from the
 * database path and holds an EstimateFileBusy while zipEstimate or unzipEstimate runs. Both are
 * chains of checks and steps that stop at the first failure, with helpers that show the message
 * and clear half-made files. Zipping has a fixed order: fill a pending file, test it, rename it
 * over the archive, then delete the sources. The remaining functions read or write the recorded
 * path and clear files out of folders.
 */
#include "estimate_archive.h"
#include "platform/sys/durable_files.h"

#include "estimate_file_host.h"
#include "estimate_lock.h"
#include "estimate_paths.h"
#include "option_rows.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/user_prompts.h"
#include "platform/db/database_files.h"
#include "platform/zip/archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace kz {

namespace {

const QString kBlank = QStringLiteral(" ");
const QString kNewLine = QStringLiteral("\n");

void showError(const QString &text, MessageIcon icon = MessageIcon::Critical)
{
    showMessage(text, icon);
}

// The callback returns true whatever the percentage, so the host is only told of the progress and
// has no say in it.
zip::Progress progressToHost()
{
    return [](int percent) {
        reportEstimateFileProgress(percent);
        return true;
    };
}

QString readText(zip::ReadResult result) { return zip::readResultText(result, &msg); }
QString writeText(zip::WriteResult result) { return zip::writeResultText(result, &msg); }

// An empty path is skipped, which lets extractTo pass on its extractedDatabase when there is none.
// The result of the removal is dropped, because callers are either reporting another failure
// already or clearing a leftover.
void removeQuietly(const QString &path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

// --- Unzipping -----------------------------------------------------------------

bool reportMissingArchive(const QString &dvzPath, const QString &base)
{
    // With "Devis.DEV" beside a missing "Devis.DVZ" the user gets message 2599 and the milder
    // icon, otherwise 2592. The result is a constant false, so unzipEstimate can return this call
    // directly.
    const bool databaseBeside = QFileInfo::exists(siblingPath(base, QStringLiteral("DEV")));
    showError(msg(4121) + kBlank + dvzPath + kBlank + msg(databaseBeside ? 2599 : 2592),
              databaseBeside ? MessageIcon::Exclamation : MessageIcon::Critical);
    return false;
}

// Extracts one entry and undoes the unzip when that fails: both the partial target and the
// database extracted by an earlier step are removed. The first step of an unzip has no earlier
// file and passes an empty extractedDatabase.
bool extractTo(const QString &archive, int index, const QString &target, const QString &extractedDatabase)
{
    const zip::ReadResult result = zip::extractEntry(archive, index, target, progressToHost());
    if (result == zip::ReadResult::Ok)
        return true;
    showError(msg(2491) + kNewLine + kNewLine + readText(result));
    removeQuietly(target);
    removeQuietly(extractedDatabase);
    return false;
}

// The ".BAK" beside an archive unzipped beside itself.
bool extractSafetyCopy(const QString &archive, const QString &base, const QString &database, ArchiveMode mode)
{
    // Which entry is used depends on the disk before the mode. An existing ".BAK" is replaced by
    // entry 1. Without one, Beside extracts entry 0 a second time, so ".DEV" and ".BAK" start out
    // equal, and KillArchive writes no ".BAK" at all. DezipInCache never gets here.
    const QString bak = siblingPath(base, QStringLiteral("BAK"));
    if (QFileInfo::exists(bak)) {
        removeEstimateDatabase(bak);
        // Whether the removal worked is judged by looking for the file again. If it is still
        // there, the database just extracted is taken away too, so that no half of the pair stays
        // behind.
        if (QFileInfo::exists(bak)) {
            showError(msg(4121) + kBlank + estimateBaseName(archive) + msg(571) + kNewLine + msg(1073));
            removeQuietly(database);
            return false;
        }
        return extractTo(archive, 1, bak, database);
    }
    if (mode == ArchiveMode::Beside)
        return extractTo(archive, 0, bak, database);
    return true;
}

bool unzipEstimate(const QString &dvzPath, ArchiveMode mode)
{
    if (!hasExtension(dvzPath, QStringLiteral(".DVZ")))
        return true;
    const QString base = baseOfPath(dvzPath);
    const QString name = estimateBaseName(dvzPath);
    if (!QFileInfo::exists(dvzPath))
        return reportMissingArchive(dvzPath, base);
    // Only KillArchive deletes the archive, so only this mode has to refuse one that is locked.
    // The check comes before anything is extracted.
    if (mode == ArchiveMode::KillArchive && estimateFileIsLocked(dvzPath)) {
        showError(msg(4121) + kBlank + dvzPath + kBlank + msg(2606));
        return false;
    }

    // Beside the archive, an existing database makes the unzip stop with message 573. In the cache
    // folder a copy of the same name is stale and is removed first, so the check below then only
    // catches one that could not be deleted.
    QString target = siblingPath(base, QStringLiteral("DEV"));
    if (mode == ArchiveMode::DezipInCache) {
        target = cacheFolder() + name + QStringLiteral(".DEV");
        removeEstimateDatabase(target);
    }
    if (QFileInfo::exists(target)) {
        showError(msg(4121) + kBlank + name + msg(573) + kNewLine + msg(5194));
        return false;
    }
    // A log an earlier database of that name left must not be replayed onto this one.
    removeEstimateDatabase(target);
    if (!extractTo(dvzPath, 0, target, QString()))
        return false;
    // The cache gets the database alone: no ".BAK" is made there and the archive stays.
    if (mode == ArchiveMode::DezipInCache)
        return true;
    if (!extractSafetyCopy(dvzPath, base, target, mode))
        return false;
    // The archive goes last, once the database and any ".BAK" have been extracted from it;
    // removing it earlier would leave nothing to fall back on if an extraction failed.
    if (mode == ArchiveMode::KillArchive && !QFile::remove(dvzPath)) {
        showError(msg(4121) + kBlank + name + msg(578));
        return false;
    }
    return true;
}

// --- Zipping -------------------------------------------------------------------

// Where a new archive is written before it replaces `archive`.
QString pendingArchivePath(const QString &archive)
{
    // The name stays in the archive's own folder, so the final rename does not cross folders.
    // removeMatchingTemporaries looks for this suffix, so the two have to change together.
    return archive + QStringLiteral(".kzw");
}

// An estimate's database deflates at level 4 in half the time of level 6,
// for an archive about 3 % larger: every save zips the whole database.
constexpr int kEstimateCompressionLevel = 4;

// Each call adds one entry, so the order of calls decides the entry numbers that unzipping relies
// on: first the database as entry 0, then the ".BAK" as entry 1. A failure discards the whole
// pending file, including an entry added before.
bool addToPending(const QString &pending, const QString &file)
{
    const zip::WriteResult result = zip::addFile(pending, file, progressToHost(), kEstimateCompressionLevel);
    if (result == zip::WriteResult::Ok)
        return true;
    showError(msg(2484) + kNewLine + kNewLine + writeText(result));
    removeQuietly(pending);
    return false;
}

// The archive name to write, after the question about an existing archive.
bool chooseArchive(const QString &devPath, const QString &dvzPath, ArchiveMode mode, QString *archive)
{
    // A save writes to the archive it was given and replaces it without a question. The other
    // modes derive the name from the database, "Devis.DEV" giving "Devis.DVZ", and ask when that
    // file exists.
    if (mode == ArchiveMode::ZipCurrentFile) {
        *archive = dvzPath;
        return true;
    }
    *archive = siblingPath(baseOfPath(devPath), QStringLiteral("DVZ"));
    if (!QFileInfo::exists(*archive))
        return true;
    const QString name = estimateBaseName(devPath);
    const MessageAnswer answer = showMessage(msg(4121) + kBlank + name + msg(576) + kNewLine + kNewLine + msg(2093),
                                             MessageIcon::Question, {}, MessageButtons::YesNo, 2);
    // Any answer but Yes ends the zip here, before a pending file exists.
    if (answer != MessageAnswer::Yes)
        return false;
    // The old archive is replaced only once the new one has been written and
    // tested; here it is only checked that it can go.
    if (!QFileInfo(FolderOfPath(*archive)).isWritable()) {
        showError(msg(4121) + kBlank + name + msg(579) + kNewLine + msg(1076));
        return false;
    }
    return true;
}

// A source that cannot be deleted is reported but does not turn the zip into a failure, because by
// then the new archive is already in place. `reason` is the number of the message that names the
// file concerned.
void deleteSource(const QString &path, const QString &name, int reason)
{
    removeEstimateDatabase(path);
    if (QFileInfo::exists(path))
        showError(msg(4121) + kBlank + name + msg(reason) + kNewLine + msg(4130));
}

bool zipEstimate(const QString &devPath, const QString &dvzPath, ArchiveMode mode)
{
    // These modes delete the database afterwards, so one that is open in a window or locked must
    // not be touched. ZipCurrentFile skips the check, since its source is the very copy being
    // worked on and is left alone.
    if (mode != ArchiveMode::ZipCurrentFile && (isEstimateOpenInProgramWindow(devPath) || estimateFileIsLocked(devPath))) {
        showError(msg(4121) + kBlank + devPath + kBlank + msg(2606) + kNewLine + kNewLine + msg(2795));
        return false;
    }
    if (!QFileInfo::exists(devPath)) {
        showError(msg(4121) + kBlank + devPath + kBlank + msg(2592));
        return false;
    }
    QString archive;
    if (!chooseArchive(devPath, dvzPath, mode, &archive))
        return false;

    const QString pending = pendingArchivePath(archive);
    // addFile adds to an archive that already exists. A pending file left by an interrupted zip
    // would keep its old entry 0 and push the new database to a later number.
    removeQuietly(pending);
    const QString bak = siblingPath(baseOfPath(devPath), QStringLiteral("BAK"));
    // A save never includes a ".BAK", even if one lies beside the working copy; its archive holds
    // entry 0 only.
    const bool withBak = mode != ArchiveMode::ZipCurrentFile && QFileInfo::exists(bak);
    // The archive must hold every committed change, not the file without its log.
    try {
        db::completeDatabaseFile(devPath);
        if (withBak)
            db::completeDatabaseFile(bak);
    } catch (const db::Error &error) {
        // Nothing has been written to the pending file yet, so there is nothing to remove on this
        // path.
        showError(msg(2484) + kNewLine + kNewLine + error.description());
        return false;
    }
    if (!addToPending(pending, devPath))
        return false;
    if (withBak && !addToPending(pending, bak))
        return false;

    reportEstimateFileProgress(0);
    const zip::ReadResult tested = zip::testArchive(pending, 0);
    if (tested != zip::ReadResult::Ok) {
        // A save whose archive fails the test gets a heading of its own, made of two messages; the
        // other modes use message 2450.
        const QString head = mode == ArchiveMode::ZipCurrentFile && !withBak
                                 ? msg(3830) + kNewLine + kNewLine + msg(6687)
                                 : msg(2450);
        showError(head + kNewLine + kNewLine + readText(tested));
        removeQuietly(pending);
        return false;
    }
    // The tested archive takes the place of the old one in one step.
    if (!sys::renameDurably(pending, archive)) {
        showError(msg(2484) + kNewLine + kNewLine + writeText(zip::WriteResult::ArchiveUnwritable));
        removeQuietly(pending);
        return false;
    }
    // The working copy is still in use after a save, so the deletions below are only for the other
    // modes.
    if (mode == ArchiveMode::ZipCurrentFile)
        return true;
    const QString name = estimateBaseName(devPath);
    deleteSource(devPath, name, 574);
    if (withBak)
        deleteSource(bak, name, 571);
    return true;
}

bool isDatabasePath(const QString &path)
{
    return hasExtension(path, QStringLiteral(".DEV"));
}

} // namespace

bool ZipOrUnzipEstimate(const QString &devPath, const QString &dvzPath, ArchiveMode mode)
{
    const bool zipping = isDatabasePath(devPath);
    // `hold` lives until the function returns, so it also covers the questions and error messages
    // shown along the way.
    EstimateFileBusy hold(zipping ? msg(1676) + kBlank + FileNameOfPath(devPath)
                                    : msg(1984) + kBlank + FileNameOfPath(dvzPath));
    return zipping ? zipEstimate(devPath, dvzPath, mode) : unzipEstimate(dvzPath, mode);
}

QString AddCommentToZip(const QString &archivePath, const QString &comment)
{
    const zip::WriteResult result = zip::setComment(archivePath, comment);
    return result == zip::WriteResult::Ok ? QString() : msg(2536) + QString::number(int(result));
}

// On failure the returned text is an error message that looks like any other comment. A caller
// that uses the result as data must pass `failed` and test it, as ReadFullNameInCache does.
QString GetCommentInZip(const QString &archivePath, bool *failed)
{
    QString comment;
    const zip::ReadResult result = zip::readComment(archivePath, &comment);
    if (failed)
        *failed = result != zip::ReadResult::Ok;
    return result == zip::ReadResult::Ok ? comment : msg(2536) + QString::number(int(result));
}

QString ReadFullNameInCache(const QString &estimatePath, bool zipped)
{
    QString recorded;
    if (zipped) {
        bool failed = false;
        recorded = GetCommentInZip(siblingPath(baseOfPath(estimatePath), QStringLiteral("DVZ")), &failed);
        if (failed)
            return {};
    } else {
        try {
            db::Database database =
                db::Workspace::defaultWorkspace().openDatabase(estimatePath, {true, false, {}});
            // A missing row becomes an empty string, which the shared check below turns into an
            // empty result.
            recorded = readTextOption(database, QStringLiteral("Full_Name_In_Cache")).value_or(QString());
            database.close();
        } catch (const db::Error &) {
            return {};
        }
    }
    recorded = recorded.trimmed();
    // Both sources pass through the same check, because the record is only text and may be
    // outdated. A path such as the cache folder followed by "../user/Elsewhere.dev" is refused
    // even though the file exists.
    if (recorded.isEmpty() || !QFileInfo::exists(recorded) || !isInsideCacheFolder(recorded))
        return {};
    return recorded;
}

// `zipped` is both input and output: a ".DVZ" path sets it, but no path clears it. When it comes
// in true, the comment of the sibling archive is written even for a path ending in ".DEV".
bool WriteFullNameInCache(const QString &estimatePath, const QString &workingCopy, bool &zipped)
{
    if (hasExtension(estimatePath, QStringLiteral(".DVZ")))
        zipped = true;
    if (zipped)
        return AddCommentToZip(siblingPath(baseOfPath(estimatePath), QStringLiteral("DVZ")), workingCopy).isEmpty();
    try {
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(estimatePath, {true, false, {}});
        writeTextOption(database, QStringLiteral("Full_Name_In_Cache"), workingCopy);
        database.close();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

void EmptyFolder(const QString &folder, const QString &keepName)
{
    // Hidden and system files are listed too, but subfolders are not, so they stay.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    const QString keep = (folder + keepName).trimmed();
    for (qsizetype i = 0; i < names.size() && i < 1001; ++i) {
        const QString path = folder + names.at(i);
        // The loop stops here instead of skipping the file. If the listing gives a, b, c and b is
        // to be kept, a is deleted while b and c stay. The listing is unsorted, so which files
        // follow is not fixed.
        if (!keepName.isEmpty() && samePathText(path, keep))
            break;
        QFile::remove(path);
    }
}

namespace {

void removeMatchingTemporaries(const QString &folder, const QString &estimatePattern)
{
    // The brackets around estimatePattern keep an alternation inside it from spreading over the
    // whole expression. "Devis.DVZ.kzw", "Devis.DVZ.kzw.n1w92a" and "Devis.DVZ.n1w92a" match;
    // "Devis.DVZ.old" does not, as its last part has three characters instead of six.
    const QRegularExpression temporary(QStringLiteral("^(") + estimatePattern
                                           + QStringLiteral(")(\\.kzw(\\.[A-Za-z0-9]{6})?|\\.[A-Za-z0-9]{6})$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // "Devis.DVZ.n1w92a": the suffix is never empty, so the estimate itself never matches.
    for (const QString &file : files) {
        if (temporary.match(file).hasMatch())
            QFile::remove(QDir(folder).filePath(file));
    }
}

} // namespace

void removeLeftoverTemporaries(const QString &estimatePath)
{
    const QFileInfo info(estimatePath);
    // Escaping makes the file name literal. Without it the dot of "Devis.DVZ" would match any
    // character, and "DevisXDVZ.n1w92a" would be deleted as well.
    removeMatchingTemporaries(info.absolutePath(), QRegularExpression::escape(info.fileName()));
}

void removeLeftoverTemporariesIn(const QString &folder)
{
    removeMatchingTemporaries(folder, QStringLiteral(".+\\.(dvz|dev)"));
}

} // namespace kz
