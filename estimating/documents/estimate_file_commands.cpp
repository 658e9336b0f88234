#include "estimate_file_commands.h"

#include "document_host.h"
#include "common/estimatefile/estimate_archive.h"
#include "estimate_document.h"
#include "common/estimatefile/estimate_paths.h"
#include "estimate_saving.h"
#include "common/estimatefile/option_rows.h"
#include "recent_files.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/program_end.h"
#include "common/settings_file.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "window_file_names.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace kz {

namespace {

const QString kBlank = QStringLiteral(" ");
const QString kNewLine = QStringLiteral("\n");

MainFileCommands *g_mainFileCommands = nullptr;

// Passes a command on to the main window; a missing installation is a fault
// of the program's composition.
template <class Call>
void forwardToMainWindow(Call call)
{
    Q_ASSERT_X(g_mainFileCommands, "estimateFileCommand", "the main window's file commands are not installed");
    if (g_mainFileCommands)
        call(*g_mainFileCommands);
}

void pruneAfterSave()
{
    PruneCacheFolder(PrunedFolder::LastSave);
    PruneCacheFolder(PrunedFolder::Recovery);
}

void pruneAll()
{
    PruneCacheFolder(PrunedFolder::Cache);
    PruneCacheFolder(PrunedFolder::Recovery);
    PruneCacheFolder(PrunedFolder::LastSave);
}

// --- Save and save under another name ------------------------------------------------

void reportSaveAsFailure(EstimateDocumentState &state, SaveResult result)
{
    if (result == SaveResult::Failed)
        showMessage(msg(4091), MessageIcon::Critical);
    state.NeedToSave = -1;
}

void saveUnderAnotherName(EstimateDocument &document)
{
    EstimateDocumentState &state = document.documentState();
    document.closeOpenMinute();
    const bool unnamed = IsEstimateInTempFolder();
    const QString oldName = GetWindowFileName(CurrentWindowIndex);
    const QString path = SaveAs();
    if (!path.isEmpty()) {
        SaveResult result = SaveEstimate(path);
        if (result == SaveResult::Saved && unnamed) {
            result = SaveEstimate();
            if (result == SaveResult::Saved && !oldName.isEmpty())
                removeEstimateDatabase(oldName);
        }
        if (result != SaveResult::Saved) {
            reportSaveAsFailure(state, result);
        } else {
            pruneAfterSave();
            if (state.MyFileIsReadOnly) {
                state.MyFileIsReadOnly = 0;
                refreshDocumentCommandBar();
            }
        }
    }
    AddToRecentFiles();
    LoadRecentFilesMenu();
}

void save(EstimateDocument &document)
{
    if (IsEstimateInTempFolder()) {
        saveUnderAnotherName(document);
        return;
    }
    if (SaveEstimate() != SaveResult::Saved) {
        showMessage(msg(4092), MessageIcon::Critical);
        document.documentState().NeedToSave = -1;
        return;
    }
    pruneAfterSave();
}

// --- The save dialog -------------------------------------------------------------------

QString withoutFileNameCharacters(QString text)
{
    for (QChar c : QStringLiteral("\\/:*?\"<>|"))
        text.replace(c, QLatin1Char('-'));
    return text;
}

// The name proposed for an unnamed estimate: its quotation number and title.
QString proposedName(EstimateDocument &document)
{
    try {
        db::Database database = document.database();
        db::Recordset rows = database.openRecordset(QStringLiteral("SELECT * FROM ManagementQuotationTable"));
        if (rows.eof())
            return {};
        const QString number = rows.value(u"QUO-QuotationNumber").toString().trimmed();
        const QString title = withoutFileNameCharacters(rows.value(u"QUO-Title").toString().trimmed().left(25));
        return withoutFileNameCharacters(ProperCase((number + kBlank + title).trimmed()));
    } catch (const db::Error &) {
        return {};
    }
}

} // namespace

void installMainFileCommands(MainFileCommands *commands)
{
    g_mainFileCommands = commands;
}

void SetNeedToSave(EstimateDocument &document)
{
    EstimateDocumentState &state = document.documentState();
    state.NeedToSave = -1;
    state.NeedANomRefresh = -1;
    state.NeedAStatisticRefresh = -1;
    if (WhereAmI() == View::E) {
        state.UnloadIsOver = 0;
        state.RecordEnvironSheet = -1;
    }
}

QString SaveAs()
{
    EstimateDocument *document = estimateDocument(CurrentWindowIndex);
    if (!document)
        return {};
    FileRequest request;
    request.filter = msg(EstimateWindows[CurrentWindowIndex].WindowIsZipped ? 2178 : 2185);
    request.title = msg(2404);
    if (!Settings.estimateDialogFolder.trimmed().isEmpty())
        request.folder = Settings.estimateDialogFolder;
    else if (!SecondPath.isEmpty() && !samePathText(SecondPath, TempPath))
        request.folder = SecondPath;
    else
        request.folder = QDir::homePath();
    if (IsEstimateInTempFolder())
        request.fileName = proposedName(*document);
    return prompts().saveFileName(request).value_or(QString());
}

void estimateFileCommand(int index)
{
    EstimateDocument *document = estimateDocument(CurrentWindowIndex);
    switch (index) {
    case 0: forwardToMainWindow([](MainFileCommands &main) { main.newEstimate(); }); return;
    case 2: forwardToMainWindow([](MainFileCommands &main) { main.openEstimateByDialog(); }); return;
    case 23: forwardToMainWindow([](MainFileCommands &main) { main.quit(); }); return;
    case 22: case 24: case 25: case 26: return; // entries of the main menu without a command here
    default: break;
    }
    if (!document)
        return;
    switch (index) {
    case 3: {
        bool closed = false;
        {
            const OperationGuard operation;
            const FlagGuard closing(WindowClosing);
            document->closeOpenMinute();
            closed = CloseEstimateWindow();
            if (!closed)
                document->documentState().Quitting = 0;
        }
        // The window left in front was activated while every window was
        // disabled, which its activation ignores: now that the windows take
        // input again it is activated once more, so that its view tabs answer.
        if (closed) {
            if (RegisteredEstimateWindow *active = activeEstimateWindow())
                active->activateWindow();
        }
        return;
    }
    case 4: save(*document); return;
    case 5: saveUnderAnotherName(*document); return;
    case 33: {
        // Closing for the quit: a window whose close succeeded has enabled the
        // interface again itself.
        showDocumentStatus(msg(2792));
        const OperationGuard operation;
        const FlagGuard closing(WindowClosing);
        if (!CloseEstimateWindow()) {
            document->documentState().Quitting = 0;
            QuitRefused = true;
            showDocumentStatus(msg(5453));
        }
        return;
    }
    default: return;
    }
}

namespace {

enum class ReleaseKind { Saved, FirstSave, NotSaved };

QString closedCopyName(const QString &workingCopy, const QString &fileName, int message, bool cut)
{
    const QDateTime now = QDateTime::currentDateTime();
    QString name = FileNameOfPath(fileName) + kBlank + msg(message) + kBlank + now.toString(QStringLiteral("dd-MM-yy")) +
                   kBlank + msg(765) + kBlank + now.toString(QStringLiteral("hh-mm-ss")) + QStringLiteral(").DEV");
    if (cut && name.size() > 127)
        name = name.right(127);
    return FolderOfPath(workingCopy) + name;
}

// A plain database closed without saving gets its backup back in its place.
void restoreBackup(const QString &database)
{
    const QString backup = database.left(database.size() - 3) + QStringLiteral("Bak");
    const QString moved = database.left(database.size() - 3) + QStringLiteral("BkT");
    bool restored = false;
    if (QFileInfo::exists(backup)) {
        // Moved aside and back: a backup in use by another program refuses.
        restored = removeEstimateDatabase(moved) && renameEstimateDatabase(backup, moved) &&
                   renameEstimateDatabase(moved, backup) && removeEstimateDatabase(database) &&
                   renameEstimateDatabase(backup, database);
    }
    if (!restored)
        showMessage(msg(3516) + kBlank + backup + msg(563), MessageIcon::Critical);
}

// A plain estimate's file closed cleanly says so (no error, the current
// version). Only values that differ are written: a file that already says so
// (one closed without saving, or on a read-only medium) is left as it was.
void markClosedCleanly(const QString &path)
{
    const QList<QPair<QString, double>> clean = {{QStringLiteral("Error_In_File"), 0},
                                                 {QStringLiteral("VersionIdentifier"), 603}};
    bool differs = true;
    try {
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(path, {false, true, {}});
        differs = false;
        for (const auto &[label, value] : clean)
            differs = differs || readNumberOption(database, label) != std::optional<double>(value);
        database.close();
    } catch (const db::Error &) {
    }
    if (differs)
        setNumberOptionsOfFile(path, clean);
}

// Steps 7 to 10 of the close question; false when the close is refused.
bool releaseEstimate(EstimateDocument &document, ReleaseKind kind, bool unchanged)
{
    EstimateDocumentState &state = document.documentState();
    EstimateWindowSlot &entry = EstimateWindows[CurrentWindowIndex];
    document.closeDatabase();
    const QString fileName = GetWindowFileName(CurrentWindowIndex);
    const QString working = entry.WindowFilePath;
    const bool separate = working != fileName && !fileName.isEmpty();
    if (!separate) {
        state.fileLock.release();
        if (kind == ReleaseKind::NotSaved)
            restoreBackup(fileName);
        return true;
    }
    state.fileLock.release();
    bool zipped = entry.WindowIsZipped != 0;
    // A plain file never saved since its opening gets back the copy taken
    // then: closed without saving, it is left as it was.
    const bool putBack = kind == ReleaseKind::NotSaved && !zipped && !state.MyFileIsReadOnly &&
                         putBackUntouchedCopy(working, fileName);
    if (!putBack && !state.MyFileIsReadOnly && !WriteFullNameInCache(fileName, {}, zipped) &&
        kind == ReleaseKind::NotSaved) {
        showMessage(msg(3272) + kBlank + fileName, MessageIcon::Critical);
        return false;
    }
    if (QFileInfo::exists(untouchedCopyName(working)))
        removeEstimateDatabase(untouchedCopyName(working));
    // A read-only estimate keeps its working copy under its name.
    if (!state.MyFileIsReadOnly && QFileInfo::exists(working)) {
        const int message = kind == ReleaseKind::NotSaved && !unchanged ? 487 : 486;
        // Left under its name, the working copy is taken up at the next opening.
        renameEstimateDatabase(working, closedCopyName(working, fileName, message, kind == ReleaseKind::FirstSave));
    }
    pruneAll();
    return true;
}

bool refuseClose(EstimateDocumentState &state)
{
    if (state.Quitting) {
        state.Quitting = 0;
        QuitRefused = true;
    }
    showDocumentStatus(msg(5453));
    return false;
}

MessageAnswer askToSave(EstimateDocumentState &state)
{
    QString text;
    if (state.AddAMessageToSave)
        text = msg(6029) + kNewLine + kNewLine + msg(6590) + kNewLine + kNewLine;
    if (IsEstimateInTempFolder())
        text += msg(6788);
    else
        text += msg(6789) + kBlank + GetWindowFileName(CurrentWindowIndex).trimmed() + QStringLiteral(" ?");
    return showMessage(text, state.AddAMessageToSave ? MessageIcon::Exclamation : MessageIcon::Question, msg(2399),
                       MessageButtons::YesNoCancel);
}

bool saveNamedBeforeClose(EstimateDocument &document)
{
    SaveCompleted = 0;
    if (SaveEstimate() == SaveResult::Saved && SaveCompleted == -1) {
        pruneAfterSave();
        document.closeOpenMinute();
        return releaseEstimate(document, ReleaseKind::Saved, false);
    }
    document.documentState().NeedToSave = -1;
    return false;
}

bool saveUnnamedBeforeClose(EstimateDocument &document)
{
    EstimateDocumentState &state = document.documentState();
    document.closeOpenMinute();
    const QString path = SaveAs();
    if (path.isEmpty())
        return refuseClose(state);
    const QString oldName = GetWindowFileName(CurrentWindowIndex);
    if (SaveEstimate(path) != SaveResult::Saved || SaveEstimate() != SaveResult::Saved) {
        state.NeedToSave = -1;
        return refuseClose(state);
    }
    if (!oldName.isEmpty())
        removeEstimateDatabase(oldName);
    pruneAfterSave();
    return releaseEstimate(document, ReleaseKind::FirstSave, false);
}

} // namespace

bool AskSaveAndReleaseEstimate()
{
    EstimateDocument *document = estimateDocument(CurrentWindowIndex);
    if (!document)
        return true;
    EstimateDocumentState &state = document->documentState();
    const OperationGuard operation;
    // A written document changed in the word processor is part of the estimate.
    if (documentHost().wordDocumentChanged && documentHost().wordDocumentChanged(CurrentWindowIndex))
        state.NeedToSave = -1;
    const bool unchanged = !state.NeedToSave;
    MessageAnswer answer = MessageAnswer::No;
    if (!state.MyFileIsReadOnly && state.NeedToSave)
        answer = askToSave(state);
    bool released = false;
    if (answer == MessageAnswer::Yes) {
        released = IsEstimateInTempFolder() ? saveUnnamedBeforeClose(*document) : saveNamedBeforeClose(*document);
    } else if (answer == MessageAnswer::No) {
        document->closeOpenMinute();
        released = releaseEstimate(*document, ReleaseKind::NotSaved, unchanged);
    } else {
        refuseClose(state);
    }
    return released;
}

bool NoOtherWindowOpen(int slot)
{
    for (int used : EstimateWindows.slotsInUse()) {
        if (used != slot)
            return false;
    }
    return true;
}

namespace {

// The last estimate window closed: the folders and the settings the shared
// settings file fills are read again, so that what other programs changed
// meanwhile takes effect, and nothing of the closed estimates' dialogs
// stays behind.
void resetProgramStateWithoutEstimates()
{
    try {
        SystemFolderAndTemp();
    } catch (const ProgramEnd &) {
        // The TEMP folder stays as it was.
    }
    if (!QFileInfo::exists(DataPath + QStringLiteral("KZWINV6.INI")))
        return;
    SecondPath.clear();
    for (QString &folder : PathTable)
        folder.clear();
    PathIndex = 1;
    try {
        ReadSettingsFile();
    } catch (const ProgramEnd &) {
    }
}

} // namespace

bool CloseEstimateWindow()
{
    const int slot = CurrentWindowIndex;
    EstimateDocument *document = estimateDocument(slot);
    if (!document)
        return false;
    EstimateDocumentState &state = document->documentState();
    state.AdevisIsLoaded = 0;
    if (!AskSaveAndReleaseEstimate()) {
        state.AdevisIsLoaded = -1;
        state.Quitting = 0;
        return false;
    }
    EstimateWindowSlot &entry = EstimateWindows[slot];
    const OperationGuard operation;
    state.options.numbers.insert(QStringLiteral("GPVIsWrong"), 0);
    // Only a file the window worked on itself carries its in-use mark: with a
    // separate working copy the user's file is left alone.
    const bool workedOnItself = entry.WindowFilePath == GetWindowFileName(slot);
    if (!state.ErrorWhileLoadingIt && !entry.WindowIsZipped && workedOnItself)
        markClosedCleanly(GetWindowFileName(slot));
    // The closed estimate goes to the top of the recent files.
    AddToRecentFiles();
    LoadRecentFilesMenu();
    entry.resetForClose();
    if (NoOtherWindowOpen(slot))
        resetProgramStateWithoutEstimates();
    showDocumentStatus(msg(5453));
    state.Quitting = -1;
    FreeEstimateWindowSlot(slot);
    refreshDocumentCommandBar();
    if (RegisteredEstimateWindow *active = activeEstimateWindow())
        active->activateWindow();
    return true;
}

} // namespace kz
