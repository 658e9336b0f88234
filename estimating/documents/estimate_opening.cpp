#include "estimate_opening.h"

#include "document_host.h"
#include "common/estimatefile/estimate_archive.h"
#include "estimate_document.h"
#include "estimate_options.h"
#include "window_file_names.h"
#include "common/estimatefile/estimate_paths.h"
#include "common/estimatefile/option_rows.h"
#include "recent_files.h"

#include "common/estimatefile/estimate_database.h"
#include "common/estimatefile/estimate_file_info.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/secrets.h"
#include "common/path_helpers.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "platform/sys/drives.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kz {

qint16 ReadOnlyModeActive = 0;
qint16 ResetLayoutOnLoad = 0;
qint16 EstimateWasConverted = 0;
QString ConversionSourcePath;

namespace {

const QString kBlank = QStringLiteral(" ");
const QString kNewLine = QStringLiteral("\n");
constexpr qint64 kMinimumFreeMegabytes = 100;

// --- Preparing the estimates root ----------------------------------------------

bool makeFolder(const QString &folder)
{
    if (QDir().mkpath(folder))
        return true;
    showMessage(msg(3523) + kBlank + folder, MessageIcon::Critical);
    return false;
}

void deleteMatching(const QString &folder, const QString &extension)
{
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString &name : names) {
        if (name.endsWith(extension, Qt::CaseInsensitive))
            QFile::remove(folder + name);
    }
}

// The room left where the estimates are kept; where it cannot be known, the
// opening goes on as if there were room.
qint64 freeMegabytes()
{
    const qint64 free = sys::freeBytes(EstimatesRoot);
    return free < 0 ? kMinimumFreeMegabytes : free / (1024 * 1024);
}

bool acceptLowSpace(qint64 free)
{
    const QString drive = EstimatesRoot;
    const QString text = msg(3922) + QString::number(free) + QStringLiteral(" MB)") + kNewLine + msg(5609) + kNewLine +
                         kNewLine + msg(2766) + kBlank + drive + kBlank + msg(2364) + kBlank + cacheFolder() + kBlank +
                         msg(5157) + kNewLine + kNewLine + msg(2104);
    return showMessage(text, MessageIcon::Critical, msg(4565), MessageButtons::YesNo, 2) == MessageAnswer::Yes;
}

// --- The command's frame ---------------------------------------------------------

// Holds the windows disabled for the whole command and undoes, on every way
// out, what the command had taken: its slot, the opening flag, the read-only mode.
class OpeningCommand
{
public:
    OpeningCommand()
    {
        SetWindowsEnabled(0);
        OperationInProgress = -1;
    }
    ~OpeningCommand()
    {
        if (m_slot >= 0 && !m_opened)
            FreeEstimateWindowSlot(m_slot);
        if (!m_madeWorkingCopy.isEmpty() && !m_opened)
            dropWorkingCopy();
        WindowOpening = 0;
        OperationInProgress = 0;
        SetWindowsEnabled(-1);
        ReadOnlyModeActive = 0;
        // The status bar tells the opening is over, however it ended.
        if (!m_opened)
            showDocumentStatus(msg(5453));
    }
    OpeningCommand(const OpeningCommand &) = delete;
    OpeningCommand &operator=(const OpeningCommand &) = delete;

    int refuse(const QString &text, MessageIcon icon, const QString &title = {})
    {
        showMessage(text, icon, title);
        return -1;
    }
    int allocateSlot()
    {
        m_slot = AllocEstimateWindowSlot();
        CurrentWindowIndex = qint16(m_slot);
        return m_slot;
    }
    int slot() const { return m_slot; }
    EstimateWindowSlot &entry() { return EstimateWindows[m_slot]; }
    // A working copy made by this opening is deleted, and forgotten by the
    // estimate's file, when the opening fails later: it holds nothing the
    // file does not hold.
    void madeWorkingCopy(const QString &path, const QString &userFile, bool zipped, bool recorded)
    {
        m_madeWorkingCopy = path;
        m_userFile = userFile;
        m_zipped = zipped;
        m_recorded = recorded;
    }
    int opened()
    {
        m_opened = true;
        return m_slot;
    }

private:
    void dropWorkingCopy()
    {
        bool zipped = m_zipped;
        if (m_recorded) {
            // A plain file gets back the copy taken before the record; an
            // archive forgets the record.
            const bool putBack = !zipped && putBackUntouchedCopy(m_madeWorkingCopy, m_userFile);
            if (!putBack)
                WriteFullNameInCache(m_userFile, {}, zipped);
        }
        removeEstimateDatabase(untouchedCopyName(m_madeWorkingCopy));
        removeEstimateDatabase(m_madeWorkingCopy);
    }

    int m_slot = -1;
    bool m_opened = false;
    QString m_madeWorkingCopy;
    QString m_userFile;
    bool m_zipped = false;
    bool m_recorded = false;
};

// The state carried from step to step.
struct Opening
{
    OpeningRequest request;
    QString path;       // the file chosen (PathToOpen)
    bool zipped = false;
    QString takenUp;    // a working copy left behind, found in the archive's comment
    bool recovered = false; // the window works on a working copy a run left behind
    QString archive;    // the archive when zipped
};

// --- Choosing and checking the file ----------------------------------------------

std::optional<QString> chooseFile()
{
    FileRequest request;
    request.title = msg(5197);
    request.folder = estimateDialogFolder();
    request.filter = msg(2867);
    return prompts().openFileName(request);
}

// Steps 11 to 14: may the file be opened, and how.
bool checkAccess(OpeningCommand &command, const QString &path)
{
    const QString folder = FolderOfPath(path);
    if (!QFileInfo(folder).isDir()) {
        command.refuse(msg(4121) + kBlank + path + kBlank + msg(2570), MessageIcon::Critical, msg(2847));
        return false;
    }
    const bool writable = folderCanBeWritten(folder);
    if (!writable)
        ReadOnlyModeActive = -1;
    const QFileInfo file(path);
    if (file.exists() && (!writable || !file.isWritable())) {
        const QString text = msg(4121) + kBlank + path + kBlank + msg(2586) + kNewLine + kNewLine + msg(6953) +
                             kNewLine + kNewLine + msg(2094);
        if (showMessage(text, MessageIcon::Question, msg(4319), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
            return false;
        ReadOnlyModeActive = -1;
    }
    // A ".DEV" and a ".DVZ" of the same base are the same estimate.
    const QString stem = path.size() < 3 ? QStringLiteral("ABC") : path.left(path.size() - 3);
    for (int slot : EstimateWindows.slotsInUse()) {
        const QString name = GetWindowFileName(slot);
        if (samePathText(name.left(name.size() - 3), stem)) {
            command.refuse(msg(4077) + kBlank + path + kBlank + msg(hasExtension(path, QStringLiteral(".DEV")) ? 5165 : 5166),
                           MessageIcon::Information, msg(3562));
            return false;
        }
    }
    if (estimateFileIsLocked(path)) {
        command.refuse(msg(4077) + kBlank + path + kBlank + msg(2607), MessageIcon::Critical);
        return false;
    }
    return true;
}

// Step 15: an archive is unzipped into the cache folder, unless a working
// copy it records is taken up. False when the archive could not be unzipped
// (a missing or damaged archive): the unzip has said why, once.
bool bringArchiveIntoCache(Opening &opening)
{
    opening.zipped = true;
    opening.archive = opening.path;
    opening.takenUp = ReadFullNameInCache(opening.path, true);
    const bool unzipped =
        !opening.takenUp.isEmpty() || ZipOrUnzipEstimate({}, opening.path, ArchiveMode::DezipInCache);
    opening.path = baseOfPath(opening.path) + QStringLiteral(".DEV");
    return unzipped;
}

QString cachedDatabaseOf(const QString &path)
{
    return cacheFolder() + estimateBaseName(path) + QStringLiteral(".DEV");
}

// Whether `path` may hold an estimate, read without writing; when it holds
// none, the user is told, naming `shown`. A database this cannot read here
// (one kept in its journal mode on a read-only medium) passes: its working
// copy is read and checked once made.
bool isEstimateFile(const QString &path, const QString &shown)
{
    try {
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(path, {false, true, {}});
        const bool estimate = hasEstimateTables(database);
        database.close();
        if (!estimate)
            throw db::Error(db::engine::kNotADatabase, QStringLiteral("Not an estimate"));
    } catch (const db::Error &error) {
        if (error.number() != db::engine::kNotADatabase)
            return true;
        ReportEstimateOpenError(shown, error);
        return false;
    }
    return true;
}

// Steps 18 to 22 for a file that is not taken up.
bool finalChecks(OpeningCommand &command, Opening &opening)
{
    const QString &path = opening.path;
    if (samePathText(FolderOfPath(path), cacheFolder())) {
        command.refuse(msg(3143) + kNewLine + kNewLine + msg(2042), MessageIcon::Critical);
        return false;
    }
    if (isEstimateOpenInWindow(path)) {
        command.refuse(msg(4077) + kBlank + path + kBlank + msg(2578), MessageIcon::Information, msg(3562));
        return false;
    }
    WindowOpening = -1;
    QString checked = path;
    if (!CheckFolderValidity(checked, QStringLiteral(".DEV")))
        return false;
    const QString found = opening.zipped ? cachedDatabaseOf(path) : path;
    if (!QFileInfo::exists(found)) {
        if (opening.zipped)
            command.refuse(msg(4142) + kBlank + EstimatesRoot + QStringLiteral("/DuzovURU !"), MessageIcon::Critical);
        else
            command.refuse(msg(hasExtension(path, QStringLiteral(".DEV")) ? 4164 : 4165), MessageIcon::Information);
        return false;
    }
    command.allocateSlot();
    showDocumentStatus(msg(5190));
    command.entry().WindowFilePath = found;
    if (!opening.zipped) {
        SecondPath = FolderOfPath(path);
        WriteSettingsFile();
    }
    if (documentHost().convertOldEstimate) {
        ConversionSourcePath = opening.zipped ? opening.archive : path;
        bool resetLayout = false;
        const bool converted = documentHost().convertOldEstimate(found, resetLayout);
        ConversionSourcePath.clear();
        if (resetLayout)
            ResetLayoutOnLoad = -1;
        if (!converted) {
            showDocumentStatus(msg(5453));
            return false;
        }
        if (opening.request.source == OpeningRequest::Source::NewFromDefault && resetLayout)
            showMessage(msg(4090), MessageIcon::Exclamation, msg(4615));
    }
    // A file that is no estimate says so before anything is written for it.
    if (!isEstimateFile(found, opening.zipped ? opening.archive : path))
        return false;
    command.entry().WindowFilePath = path;
    return true;
}

// --- The working copy --------------------------------------------------------------

QString recoveryCopyName(const QString &source)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy,hh-mm-ss"));
    return recoveryFolder() + estimateBaseName(source) + kBlank + msg(2519) + kBlank + stamp +
           source.right(4).toUpper();
}

// Step 27: a working copy left behind is taken up, after a dated copy of the
// estimate's file has been put in the recovery folder.
void takeUpWorkingCopy(Opening &opening, EstimateWindowSlot &entry, const QString &recorded)
{
    const QString base = baseOfPath(entry.WindowFilePath);
    QString source = entry.WindowFilePath;
    if (!QFileInfo::exists(source))
        source = siblingPath(base, opening.zipped ? QStringLiteral("DVZ") : QStringLiteral("DEV"));
    if (!copyEstimateDatabase(source, recoveryCopyName(source)))
        showMessage(msg(3352) + kBlank + source + kBlank + msg(1910) + kBlank + recoveryFolder(), MessageIcon::Critical);
    PruneCacheFolder(PrunedFolder::Recovery);
    {
        StatusAndTimerHold hold(msg(5701));
        if (documentHost().showRecoveryNotice)
            documentHost().showRecoveryNotice();
    }
    entry.WindowFilePath = recorded;
    entry.WindowArchivePath = opening.zipped ? opening.archive : source;
    entry.WindowIsZipped = opening.zipped ? -1 : 0;
}

// The tables an estimate of any release holds: the loading adds the
// management tables to an older one. A copy that
// lacks one is refused before the estimate's file records it, so that the
// file stays as it was, byte for byte.
std::optional<db::Error> missingEstimateTable(const QString &copy)
{
    static const QStringList kAddedByLoading = {QStringLiteral("ManagementQuotationTable"),
                                                QStringLiteral("ManagementVersionTable")};
    try {
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(copy, {true, true, {}});
        for (const db::TableDef &table : estimateTables(false)) {
            if (!kAddedByLoading.contains(table.name) && !database.hasTable(table.name))
                return db::Error(db::engine::kObjectNotFound, QStringLiteral("Could not find table '%1'").arg(table.name));
        }
    } catch (const db::Error &error) {
        return error;
    }
    return std::nullopt;
}

// A copy of the plain file `userFile` as it is, with its date, for a close
// without saving to put back. Without it (no room), such a close only
// clears the record of the working copy, as it always could.
void keepUntouchedCopy(const QString &userFile, const QString &workingCopy)
{
    const QString untouched = untouchedCopyName(workingCopy);
    if (!copyEstimateDatabase(userFile, untouched)) {
        removeEstimateDatabase(untouched);
        return;
    }
    QFile copy(untouched);
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(QFileInfo(userFile).lastModified(), QFileDevice::FileModificationTime);
}

// Step 28: a new working copy, recorded in the estimate's file.
bool makeWorkingCopy(OpeningCommand &command, Opening &opening, EstimateWindowSlot &entry)
{
    const QString name = estimateBaseName(entry.WindowFilePath);
    const QString copy = cacheFolder() + name + workingCopyStamp(QDateTime::currentDateTime()) + QStringLiteral(".dev");
    StatusAndTimerHold hold(msg(opening.zipped ? 879 : 6410));
    const QString userFile = opening.zipped ? opening.archive : entry.WindowFilePath;
    if (opening.zipped) {
        if (!renameEstimateDatabase(cachedDatabaseOf(entry.WindowFilePath), copy)) {
            command.refuse(msg(3472), MessageIcon::Critical, msg(5702));
            return false;
        }
    } else if (!copyEstimateDatabase(entry.WindowFilePath, copy)) {
        command.refuse(msg(3401), MessageIcon::Critical);
        return false;
    }
    command.madeWorkingCopy(copy, userFile, opening.zipped, false);
    if (const std::optional<db::Error> damaged = missingEstimateTable(copy)) {
        ReportEstimateOpenError(opening.zipped ? opening.archive : entry.WindowFilePath, *damaged);
        return false;
    }
    // The user's plain file as it is, before the record of its working copy
    // changes it (a new estimate's file is the program's own).
    const bool newEstimate = opening.request.source == OpeningRequest::Source::NewEmpty ||
                             opening.request.source == OpeningRequest::Source::NewFromDefault;
    if (!opening.zipped && !ReadOnlyModeActive && !newEstimate)
        keepUntouchedCopy(userFile, copy);
    bool zipped = opening.zipped;
    if (!ReadOnlyModeActive && !WriteFullNameInCache(userFile, copy, zipped)) {
        command.refuse(msg(opening.zipped ? 3329 : 3330), MessageIcon::Critical);
        return false;
    }
    command.madeWorkingCopy(copy, userFile, opening.zipped, !ReadOnlyModeActive);
    entry.WindowFilePath = copy;
    entry.WindowArchivePath = userFile;
    entry.WindowIsZipped = opening.zipped ? -1 : 0;
    return true;
}

// Steps 23 to 28.
bool prepareWorkingCopy(OpeningCommand &command, Opening &opening)
{
    EstimateWindowSlot &entry = command.entry();
    entry.WindowArchivePath.clear();
    entry.WindowIsZipped = 0;
    if (isEstimateOpenInWindow(GetWindowFileName(command.slot()), command.slot())) {
        command.refuse(msg(4099), MessageIcon::Critical);
        return false;
    }
    if (!QFileInfo(cacheFolder()).isDir() && !QDir().mkpath(cacheFolder())) {
        command.refuse(msg(3527), MessageIcon::Critical);
        return false;
    }
    QString checked = entry.WindowFilePath;
    if (!CheckFolderValidity(checked, QStringLiteral(".DEV")))
        return false;
    if (opening.zipped && !QFileInfo::exists(opening.archive)) {
        command.refuse(msg(4121) + kBlank + baseOfPath(opening.archive) + msg(580), MessageIcon::Critical);
        return false;
    }
    if (!opening.zipped && !QFileInfo::exists(entry.WindowFilePath)) {
        command.refuse(msg(4121) + kBlank + entry.WindowFilePath + kBlank + msg(5929), MessageIcon::Critical);
        return false;
    }
    if (samePathText(FolderOfPath(entry.WindowFilePath), cacheFolder())) {
        command.refuse(msg(3143) + kNewLine + kNewLine + msg(2042), MessageIcon::Critical);
        return false;
    }
    const QString recorded = !opening.takenUp.isEmpty() ? opening.takenUp
                                                        : ReadFullNameInCache(entry.WindowFilePath, opening.zipped);
    if (!recorded.isEmpty()) {
        opening.recovered = true;
        takeUpWorkingCopy(opening, entry, recorded);
        return true;
    }
    return makeWorkingCopy(command, opening, entry);
}

// --- Password, window and lock ------------------------------------------------------

bool askPassword(const QString &password)
{
    if (password.isEmpty())
        return true;
    const std::optional<QString> typed = prompts().inputText(msg(2418) + kBlank, msg(4823), {});
    if (typed && secretMatches(password, *typed)) {
        secretAccepted();
        return true;
    }
    if (typed && !typed->isEmpty()) {
        showMessage(msg(4819), MessageIcon::Critical, msg(2439));
        secretRefused();
    }
    return false;
}

void setLoadingMembers(EstimateDocumentState &state, const Opening &opening, int slot, const EstimateFileInfo &info)
{
    state.QuotationID = qint16(slot);
    state.MyFileIsReadOnly = ReadOnlyModeActive;
    state.AdevisIsLoaded = -1;
    state.CalcReallyEverything = 0;
    state.AlreadyCollapsed = 0;
    state.MasterDoNotCalcTree = -1;
    state.RecordEnvironSheet = 0;
    state.DoNotReLaunchSIS = opening.request.configurationCall ? -1 : 0;
    if (opening.request.source == OpeningRequest::Source::NewEmpty)
        state.TaskCurrentlyOpen.clear();
    if (info.fileErrorFlag) {
        state.ErrorWhileLoadingIt = -1;
        state.ErrorMyTimeDev = info.errorCopy;
    }
}

// Steps 31 to 39.
int createWindow(OpeningCommand &command, const Opening &opening, const EstimateFileInfo &info)
{
    const int slot = command.slot();
    EstimateWindowSlot &entry = command.entry();
    showDocumentStatus(msg(1495));
    RegisteredEstimateWindow *window =
        documentHost().createEstimateWindow ? documentHost().createEstimateWindow(slot) : nullptr;
    entry.SlotWindow = window;
    EstimateDocument *document = estimateDocument(slot);
    if (!document)
        return -1;
    EstimateDocumentState &state = document->documentState();
    if (!LoadEstimateOptions(entry.WindowFilePath, state.options, document->optionTargets()))
        return -1;

    const QString userFile = entry.WindowArchivePath.isEmpty() ? entry.WindowFilePath : entry.WindowArchivePath;
    if (!state.fileLock.lock(userFile))
        return command.refuse(msg(4077) + kBlank + userFile + kBlank + msg(2607), MessageIcon::Critical);
    removeLeftoverTemporaries(userFile);
    AddToRecentFiles();
    LoadRecentFilesMenu();
    setLoadingMembers(state, opening, slot, info);
    // Loading rebuilds the sheets and settles the tree, which marks the
    // estimate changed on the way; the user has changed nothing yet. Only an
    // estimate brought to the current format, or work a run left unsaved,
    // is to be saved.
    const bool changedByOpening = state.options.upgradedWhileLoading || EstimateWasConverted == -1 || opening.recovered;
    document->loadEstimate();
    state.NeedToSave = changedByOpening ? -1 : 0;
    if (changedByOpening) {
        // The window has no view yet: the environment workbook is not concerned.
        state.NeedANomRefresh = -1;
        state.NeedAStatisticRefresh = -1;
    }
    QFile::remove(TempPath + QStringLiteral("DATS%1.TMP").arg(slot, 4, 10, QLatin1Char('0')));
    entry.WindowInUse = -1;
    WindowOpening = 0;
    state.RecordEnvironSheet = 0;
    state.MasterDoNotCalcTree = 0;
    window->activateWindow();
    const qint16 needToSave = state.NeedToSave;
    document->priceWhatWasNeverStored();
    state.NeedToSave = needToSave;
    const bool newEstimate = opening.request.source == OpeningRequest::Source::NewEmpty ||
                             opening.request.source == OpeningRequest::Source::NewFromDefault;
    if (newEstimate && !opening.request.configurationCall && Settings.defaultUsesManagementDatabase &&
        documentHost().showManagementDialog)
        documentHost().showManagementDialog();
    refreshDocumentCommandBar();
    showDocumentStatus(msg(5453));
    return command.opened();
}

// Steps 29 to 42 once the working copy is there.
int openWorkingCopy(OpeningCommand &command, const Opening &opening)
{
    EstimateWindowSlot &entry = command.entry();
    const EstimateFileInfo info = ReadEstimateFileInfo(entry.WindowFilePath, false, GetWindowFileName(command.slot()));
    if (info.cannotOpen || info.errorCopyFailed)
        return -1;
    if (!askPassword(info.password))
        return -1;
    return createWindow(command, opening, info);
}

} // namespace

bool prepareEstimatesRoot()
{
    EstimateWasConverted = 0;
    ResetLayoutOnLoad = 0;
    ReadOnlyModeActive = 0;
    if (Settings.EstimatesDrive.size() != 1) {
        showMessage(msg(4007), MessageIcon::Critical);
        return false;
    }
    SetEstimatesRoot();
    if (!makeFolder(EstimatesRoot))
        return false;
    for (const QString &folder : {cacheFolder(), recoveryFolder(), lastSaveFolder(), documentsFolder()}) {
        if (!makeFolder(folder))
            return false;
    }
    for (const QString &folder : {cacheFolder(), recoveryFolder(), lastSaveFolder()}) {
        deleteMatching(folder, QStringLiteral(".LDB"));
        removeLeftoverTemporariesIn(folder);
    }
    // Saves and openings cut short (a crash, a power cut) prune nothing:
    // the folders of copies no window holds open are kept to their bound here.
    PruneCacheFolder(PrunedFolder::Recovery);
    PruneCacheFolder(PrunedFolder::LastSave);
    deleteMatching(documentsFolder(), QStringLiteral(".TMP"));
    qint64 free = freeMegabytes();
    if (free >= kMinimumFreeMegabytes)
        return true;
    for (PrunedFolder kind : {PrunedFolder::Cache, PrunedFolder::Recovery, PrunedFolder::LastSave})
        PruneCacheFolder(kind);
    free = freeMegabytes();
    return free >= kMinimumFreeMegabytes || acceptLowSpace(free);
}

int openEstimateFile(const OpeningRequest &request)
{
    using Source = OpeningRequest::Source;
    const bool newEmpty = request.source == Source::NewEmpty;
    if (!newEmpty && request.source != Source::NewFromDefault && !prepareEstimatesRoot())
        return -1;
    OpeningCommand command;
    Opening opening{request, request.path.trimmed(), false, {}, {}};
    if (newEmpty) {
        // The new database exists: straight to the working copy.
        command.allocateSlot();
        command.entry().WindowFilePath = opening.path;
        if (!prepareWorkingCopy(command, opening))
            return -1;
        return openWorkingCopy(command, opening);
    }
    if (request.source == Source::Dialog) {
        const std::optional<QString> chosen = chooseFile();
        if (!chosen)
            return -1;
        opening.path = chosen->trimmed();
    }
    if (opening.path.size() < 4)
        return -1;
    if (request.source != Source::TenderImport && !checkAccess(command, opening.path))
        return -1;
    if (hasExtension(opening.path, QStringLiteral(".DVZ")) && !bringArchiveIntoCache(opening))
        return -1;
    SecondPath = FolderOfPath(opening.path);
    if (!opening.takenUp.isEmpty()) {
        command.allocateSlot();
        command.entry().WindowFilePath = opening.path;
    } else if (!finalChecks(command, opening)) {
        return -1;
    }
    if (!prepareWorkingCopy(command, opening))
        return -1;
    return openWorkingCopy(command, opening);
}

} // namespace kz
