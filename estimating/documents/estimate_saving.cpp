#include "estimate_saving.h"
#include "recent_files.h"

#include "document_host.h"
#include "common/estimatefile/estimate_archive.h"
#include "estimate_document.h"
#include "estimate_file_commands.h"
#include "common/estimatefile/estimate_lock.h"
#include "estimate_options.h"
#include "common/estimatefile/estimate_paths.h"
#include "common/estimatefile/option_rows.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "platform/db/database_files.h"
#include "window_file_names.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace kz {

qint16 SaveCompleted = 0;
qint16 CompactOnSave = 0;

namespace {

CompactionOutcome g_lastCompaction;

const QString kBlank = QStringLiteral(" ");
const QString kNewLine = QStringLiteral("\n");

// A failed file step: its stage number, the two paths it worked on and the
// system's text.
struct StageFailure
{
    int stage = 0;
    QString first;
    QString second;
    QString error;
    int number = 0; // the engine's or the system's error number
};


struct Saving
{
    EstimateDocument &document;
    EstimateDocumentState &state;
    EstimateWindowSlot &entry;
    QString userFile;       // the file the user knows (GetWindowFileName)
    bool conversion = false; // a plain database becomes an archive
};

int versionValue(EstimateDocument &document)
{
    return document.usesNewerTreeColumns() ? 607 : 603;
}

bool separateWorkingCopy(const Saving &saving)
{
    return !saving.userFile.isEmpty() && saving.entry.WindowFilePath != saving.userFile;
}

QString errorNumberText(int number)
{
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

// Copies `source` over `target` through a file beside the target renamed into
// place, so that the target is either the old file or the whole new one. A
// database is copied complete, whatever connection still has it open.
bool replaceFile(const QString &source, const QString &target, StageFailure *failure, int stage)
{
    const QString pending = target + QStringLiteral(".kzw");
    try {
        db::copyDatabaseFile(source, pending);
    } catch (const db::Error &error) {
        *failure = {stage, source, pending, error.description(), error.number()};
        QFile::remove(pending);
        return false;
    }
    try {
        db::renameDatabaseFile(pending, target);
    } catch (const db::Error &error) {
        *failure = {stage, pending, target, error.description(), error.number()};
        QFile::remove(pending);
        return false;
    }
    return true;
}

// --- The window's state into the working copy -------------------------------------

bool storeWorkbooks(Saving &saving)
{
    const QString error = saving.document.storeWorkbooks();
    db::Database database = saving.document.database();
    if (!error.isEmpty()) {
        // The program goes on: the other windows keep their unsaved work.
        showMessage(msg(2531) + error + kNewLine + kNewLine + msg(2563) + kNewLine + kNewLine + msg(5371),
                    MessageIcon::Critical, msg(2492));
        WriteOptionValue(database, QStringLiteral("Dont_Load_Env"), -1);
        return false;
    }
    WriteOptionValue(database, QStringLiteral("Dont_Load_Env"), 0);
    WriteOptionValue(database, QStringLiteral("Dont_Load_Bord"), 0);
    return true;
}

void writeOptionsAndVersion(Saving &saving)
{
    db::Database database = saving.document.database();
    writeEstimateOptions(database, saving.state.options, saving.document.optionTargets());
    WriteOptionValue(database, QStringLiteral("VersionIdentifier"), versionValue(saving.document));
}

// Steps 3 to 6: everything the window holds goes into the working copy.
bool writeWindowState(Saving &saving)
{
    showDocumentStatus(msg(2384));
    saving.document.prepareForSave();
    writeOptionsAndVersion(saving);
    return storeWorkbooks(saving);
}

// --- Replacing the user's file -------------------------------------------------------

void reportStageFailure(const StageFailure &failure)
{
    showMessage(msg(6581) + kNewLine + msg(3205) + kNewLine + msg(5715) + kNewLine + kNewLine + msg(2538) + kBlank +
                    errorNumberText(failure.number) + kNewLine + failure.error + kNewLine + kNewLine + QString::number(failure.stage) +
                    kNewLine + failure.first + kNewLine + failure.second,
                MessageIcon::Critical);
}

// The working copy, zipped into a dated last-save copy named after the
// user's file, becomes the content of the archive `target`.
bool zipIntoArchive(Saving &saving, const QString &working, const QString &userFile, const QString &target,
                    StageFailure *failure)
{
    const int version = versionValue(saving.document);
    setNumberOptionsOfFile(working, {{QStringLiteral("Error_In_File"), 0}, {QStringLiteral("VersionIdentifier"), version}});
    const QString lastSave = lastSaveCopyName(userFile, QDateTime::currentDateTime());
    QFile::remove(lastSave);
    const bool zipped = ZipOrUnzipEstimate(working, lastSave, ArchiveMode::ZipCurrentFile);
    setNumberOptionsOfFile(working, {{QStringLiteral("Error_In_File"), -1}, {QStringLiteral("VersionIdentifier"), version}});
    showDocumentStatus(msg(1800));
    if (!zipped) {
        *failure = {2, lastSave, target, msg(2484)};
        return false;
    }
    return replaceFile(lastSave, target, failure, 2);
}

// Compacts the closed working copy; the old one stays in the cache folder
// under a dated name. The file is held throughout, so no other process can
// commit to it between the compaction and the rename. A failure leaves the
// save going on uncompacted.
void compactWorkingCopy(const QString &working)
{
    StatusAndTimerHold hold(msg(5129));
    const QString stem = working + kBlank + msg(1197) + kBlank +
                         QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh.mm.ss"));
    // Two compactions in one second (an optimisation, then a repair) keep
    // both former copies.
    QString dated = stem + QStringLiteral(".dev");
    for (int n = 2; QFileInfo::exists(dated); ++n)
        dated = stem + QStringLiteral(" (%1).dev").arg(n);
    try {
        db::completeDatabaseFile(working);
        const qint64 before = QFileInfo(working).size();
        db::Workspace::compactInPlace(working, dated);
        g_lastCompaction = {true, before, QFileInfo(working).size()};
    } catch (const db::Error &error) {
        showMessage(msg(3739) + kNewLine + kNewLine + msg(2538) + kBlank + errorNumberText(error.number()) + kNewLine +
                        error.description(),
                    MessageIcon::Exclamation);
    }
}

// The replacement step: only for a separate working copy.
bool replaceUserFile(Saving &saving)
{
    saving.document.closeDatabase();
    if (CompactOnSave)
        compactWorkingCopy(saving.entry.WindowFilePath);
    const QString previousStatus = documentStatusText();
    showDocumentStatus(msg(6414));
    saving.state.fileLock.release();
    const QString oldArchivePath = saving.entry.WindowArchivePath;
    const qint16 oldZipped = saving.entry.WindowIsZipped;
    if (saving.conversion) {
        saving.entry.WindowIsZipped = -1;
        saving.entry.WindowArchivePath = baseOfPath(saving.entry.WindowArchivePath) + QStringLiteral(".DVZ");
    }
    const QString target = GetWindowFileName(CurrentWindowIndex);
    StageFailure failure;
    const bool replaced = saving.entry.WindowIsZipped
                              ? zipIntoArchive(saving, saving.entry.WindowFilePath, saving.userFile, target, &failure)
                              : replaceFile(saving.entry.WindowFilePath, target, &failure, 1);
    if (!replaced) {
        saving.entry.WindowIsZipped = oldZipped;
        saving.entry.WindowArchivePath = oldArchivePath;
    }
    saving.state.fileLock.lock(GetWindowFileName(CurrentWindowIndex));
    showDocumentStatus(previousStatus);
    saving.document.reopenDatabase();
    if (!replaced) {
        reportStageFailure(failure);
        showDocumentStatus(msg(5453));
    }
    return replaced;
}

// Completion of a plain save: the archive records its working copy again, and
// a database turned into an archive leaves its old file.
void completePlainSave(Saving &saving, const QString &oldUserFile)
{
    const QString userFile = GetWindowFileName(CurrentWindowIndex);
    if (separateWorkingCopy(saving) && !hasExtension(userFile, QStringLiteral(".DEV"))) {
        saving.state.fileLock.release();
        bool zipped = true;
        if (!saving.state.MyFileIsReadOnly && !WriteFullNameInCache(userFile, saving.entry.WindowFilePath, zipped))
            showMessage(msg(3333), MessageIcon::Critical);
        saving.state.fileLock.lock(userFile);
    }
    if (saving.conversion && hasExtension(userFile, QStringLiteral(".DVZ")) && QFileInfo::exists(userFile)) {
        QFile::remove(oldUserFile);
        saving.document.setFileCaption(userFile);
        // The recent files name the archive now: the database's entry is gone with its file.
        AddToRecentFiles();
        LoadRecentFilesMenu();
    }
    SaveCompleted = -1;
}

// --- Save As ----------------------------------------------------------------------

// The chosen name; an archive is always saved as an archive.
QString forcedTarget(const EstimateWindowSlot &entry, const QString &newPath)
{
    const QString target = newPath.trimmed();
    if (!entry.WindowIsZipped || target.isEmpty())
        return target;
    const bool estimateName = hasExtension(target, QStringLiteral(".DEV")) || hasExtension(target, QStringLiteral(".DVZ"));
    return (estimateName ? baseOfPath(target) : target) + QStringLiteral(".dvz");
}

// Checks the chosen name; the target to write, or empty when the save stops.
QString checkedTarget(Saving &saving, const QString &newPath, SaveResult *result)
{
    *result = SaveResult::Failed;
    const bool zipped = saving.entry.WindowIsZipped != 0;
    QString target = forcedTarget(saving.entry, newPath);
    if (!CheckFolderValidity(target, zipped ? QStringLiteral(".DVZ") : QStringLiteral(".DEV")))
        return {};
    // A folder that cannot take the new file is found before anything moves.
    if (!folderCanBeWritten(FolderOfPath(target))) {
        showMessage(msg(4091) + kNewLine + kNewLine + msg(4121) + kBlank + target + kBlank + msg(2586),
                    MessageIcon::Exclamation);
        *result = SaveResult::Reported;
        return {};
    }
    const QString sibling = siblingPath(baseOfPath(target), zipped ? QStringLiteral("DEV") : QStringLiteral("DVZ"));
    bool overwriteConfirmed = false;
    if (QFileInfo::exists(sibling)) {
        if (zipped || !IsEstimateInTempFolder()) {
            showMessage(msg(zipped ? 6513 : 6510) + kNewLine + kNewLine + msg(2234), MessageIcon::Exclamation);
            return {};
        }
        const QString text = msg(4121) + kBlank + sibling + kBlank + msg(2716) + kNewLine + kNewLine + msg(6798);
        if (showMessage(text, MessageIcon::Question, msg(5776), MessageButtons::YesNo, 2) != MessageAnswer::Yes) {
            *result = SaveResult::Declined;
            return {};
        }
        overwriteConfirmed = true;
    }
    // Another open estimate is never written over.
    if (isEstimateOpenInWindow(target, CurrentWindowIndex) || estimateFileIsLocked(target)) {
        showMessage(msg(4077) + kBlank + target + kBlank + msg(2578), MessageIcon::Information, msg(3562));
        return {};
    }
    if (QFileInfo::exists(target) && !overwriteConfirmed) {
        const QString text = target + kNewLine + msg(1349) + kNewLine + msg(6821);
        if (showMessage(text, MessageIcon::Question, {}, MessageButtons::YesNo, 2) != MessageAnswer::Yes)
            return {};
    }
    *result = SaveResult::Saved;
    return target;
}

QString saveAsCacheName(const QString &target)
{
    const int seconds = QTime::currentTime().msecsSinceStartOfDay() / 1000;
    return cacheFolder() + estimateBaseName(target) + QStringLiteral("~%1.DEV").arg(seconds, 5, 10, QLatin1Char('0'));
}

// A Save As that could not write the new file: the window stays on its old
// file, and the user is told once.
SaveResult keepOldFile(Saving &saving, const QString &madeCopy, const StageFailure &failure)
{
    if (!madeCopy.isEmpty()) {
        removeEstimateDatabase(madeCopy); // else pruned with the cache folder
    }
    saving.document.reopenDatabase();
    showMessage(msg(6575) + kNewLine + kNewLine + msg(2538) + kBlank + errorNumberText(failure.number) + kNewLine +
                    failure.error,
                MessageIcon::Exclamation);
    showDocumentStatus(msg(5453));
    return SaveResult::Reported;
}

// The second pass of a Save As: the new file is written whole, then the
// window moves onto it. Until the new file exists the window stays on the
// old one, its working copy, lock and recorded paths untouched.
SaveResult copyToNewFile(Saving &saving, const QString &target)
{
    EstimateWindowSlot &entry = saving.entry;
    saving.state.NeedToSave = 0;
    if (!storeWorkbooks(saving))
        return SaveResult::Failed;
    saving.state.AddAMessageToSave = 0;
    saving.document.closeDatabase();
    const bool separate = separateWorkingCopy(saving);
    const bool zipped = entry.WindowIsZipped != 0;
    const QString oldUserFile = saving.userFile;
    const QString oldWorking = entry.WindowFilePath;
    const QString copy = separate ? saveAsCacheName(target) : target;
    StageFailure failure;
    if (!replaceFile(oldWorking, copy, &failure, 1))
        return keepOldFile(saving, {}, failure);
    const bool written = !separate ? true
                         : zipped  ? zipIntoArchive(saving, copy, target, target, &failure)
                                   : replaceFile(oldWorking, target, &failure, 1);
    if (!written)
        return keepOldFile(saving, separate ? copy : QString(), failure);

    saving.state.fileLock.release();
    bool putBack = false;
    if (separate) {
        // The old plain file is left as it was before its opening: it gets
        // back the copy taken then, else it forgets its working copy.
        putBack = !zipped && !saving.state.MyFileIsReadOnly && putBackUntouchedCopy(oldWorking, oldUserFile);
        removeEstimateDatabase(untouchedCopyName(oldWorking));
        removeEstimateDatabase(oldWorking); // else pruned with the cache folder
        bool oldZipped = zipped;
        if (!saving.state.MyFileIsReadOnly && !putBack)
            WriteFullNameInCache(oldUserFile, {}, oldZipped);
        bool targetZipped = zipped;
        if (!WriteFullNameInCache(target, copy, targetZipped))
            showMessage(msg(3334), MessageIcon::Critical);
        entry.WindowFilePath = copy;
        entry.WindowArchivePath = target;
    } else {
        entry.WindowFilePath = target;
        entry.WindowArchivePath.clear();
        entry.WindowIsZipped = 0;
    }
    saving.state.fileLock.lock(target);
    saving.document.setFileCaption(target);
    if (!zipped && !saving.state.ErrorWhileLoadingIt && !putBack)
        setNumberOptionsOfFile(oldUserFile, {{QStringLiteral("Error_In_File"), 0},
                                             {QStringLiteral("VersionIdentifier"), versionValue(saving.document)}});
    showDocumentStatus(msg(5453));
    SecondPath = FolderOfPath(GetWindowFileName(CurrentWindowIndex));
    WriteSettingsFile();
    saving.document.reopenDatabase();
    return SaveResult::Saved;
}

// Steps before the window's state is written: nothing to save, or the chosen name.
SaveResult saveWithState(Saving &saving, const QString &newPath)
{
    const bool saveAs = !newPath.isEmpty();
    if (!saving.state.NeedToSave && !saveAs && !saving.state.RecordEnvironSheet) {
        StatusAndTimerHold hold(msg(3716));
        writeOptionsAndVersion(saving);
        return storeWorkbooks(saving) ? SaveResult::Saved : SaveResult::Failed;
    }
    WriteSettingsFile();
    QString target;
    if (saveAs) {
        SaveResult checked;
        target = checkedTarget(saving, newPath, &checked);
        if (target.isEmpty())
            return checked;
    }
    if (!writeWindowState(saving))
        return SaveResult::Failed;
    const QString oldUserFile = saving.userFile;
    if (!saveAs)
        removeLeftoverTemporaries(GetWindowFileName(CurrentWindowIndex));
    if (!saveAs && separateWorkingCopy(saving) && !replaceUserFile(saving))
        return SaveResult::Failed;
    showDocumentStatus(msg(5453));
    saving.state.NeedToSave = 0;
    saving.state.AddAMessageToSave = 0;
    if (saveAs)
        return copyToNewFile(saving, target);
    completePlainSave(saving, oldUserFile);
    return SaveResult::Saved;
}

} // namespace

const CompactionOutcome &lastCompaction()
{
    return g_lastCompaction;
}

QString lastSaveCopyName(const QString &userFile, const QDateTime &when)
{
    return lastSaveFolder() + estimateBaseName(userFile) + kBlank + msg(5904) + kBlank +
           when.toString(QStringLiteral("dd-MM-yyyy hh.mm.ss")) + QStringLiteral(".dvz");
}

SaveResult SaveEstimate(const QString &requestedPath)
{
    const int slot = CurrentWindowIndex;
    EstimateDocument *document = estimateDocument(slot);
    if (!document)
        return SaveResult::Failed;
    Saving saving{*document, document->documentState(), EstimateWindows[slot], GetWindowFileName(slot)};
    QString newPath = requestedPath;
    if (newPath.isEmpty() && saving.state.MyFileIsReadOnly) {
        showMessage(msg(4127), MessageIcon::Exclamation, msg(4319));
        return SaveResult::Failed;
    }
    // Save As onto the estimate's own file is a plain save that does not count as done.
    const bool ontoItself = !newPath.isEmpty() && samePathText(forcedTarget(saving.entry, newPath), saving.userFile);
    if (ontoItself)
        newPath.clear();
    SaveCompleted = 0;
    g_lastCompaction = {};
    if (saving.entry.WindowFilePath.trimmed().isEmpty())
        return SaveResult::Failed;
    // The written document the user changed goes into the estimate first.
    if (documentHost().storeWordDocument)
        documentHost().storeWordDocument(slot);
    if (CompactOnSave)
        SetNeedToSave(*document);
    if (newPath.isEmpty() && !saving.entry.WindowIsZipped && separateWorkingCopy(saving)) {
        saving.conversion = true;
        SetNeedToSave(*document);
    }
    SaveResult result;
    {
        OperationGuard operation; // the windows stay disabled while the save runs
        result = saveWithState(saving, newPath);
    }
    // The register's row follows the saved estimate; its failure is told
    // and does not make the save fail.
    if (result == SaveResult::Saved && documentHost().estimateSaved)
        documentHost().estimateSaved(slot);
    return ontoItself && result == SaveResult::Saved ? SaveResult::Failed : result;
}

} // namespace kz
