/*
 * Carries out the main window's new, open, zip, unzip and quit commands and gives the document
 * code its way back to that window. A new estimate passes a chain in which a step can end the
 * command: the default estimate, the name, the check against open windows and existing files, the
 * folder, the clearing of the path, and then creation or copy. New and existing estimates alike
 * are finally opened by openEstimateFile. The hooks work only after installMainWindowFileCommands
 * has run, and the window passed to it must outlive them.
 */
#include "main_file_commands.h"

#include "estimating/documents/document_host.h"
#include "common/estimatefile/estimate_archive.h"
#include "estimating/documents/estimate_file_commands.h"
#include "estimating/estimate/estimate_context.h"
#include "common/estimatefile/estimate_lock.h"
#include "estimating/documents/estimate_opening.h"
#include "common/estimatefile/estimate_paths.h"
#include "estimating/documents/older_estimates.h"
#include "estimating/documents/recent_files.h"

#include "common/estimatefile/estimate_database.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_bar_setup.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/config_tool_run.h"
#include "main_command_bar.h"
#include "rorev.h"
#include "shutdown.h"
#include "estimating/documents/window_file_names.h"

#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTime>

namespace kz {

// Keeps its value between commands, so that a later zip or unzip dialog can start in the folder of
// the file handled last.
QString LastArchiveToolFile;

namespace {

const QString kBlank = QStringLiteral(" ");
const QString kNewLine = QStringLiteral("\n");

// --- The default estimate -------------------------------------------------------------

struct DefaultChoice
{
    // Tells a cancelled choice from an empty path: the first ends the command, the second leads to
    // an empty estimate.
    bool cancelled = false;
    QString path; // empty: no default estimate
};

// "DefaultEstimates.ini" lists the estimates a new one can start from, one a
// line, the path before "/;/".
DefaultChoice chooseDefaultEstimate()
{
    QFile file(DataPath + QStringLiteral("DefaultEstimates.ini"));
    DefaultChoice choice;
    // Reset before anything else, so that a missing file, an empty list or a cancelled choice
    // leaves no default behind from an earlier call.
    Settings.DefaultEstimateSet = false;
    Settings.DefaultEstimatePath.clear();
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return choice;
    QTextStream in(&file);
    QStringList lines;
    // Reading stops at the second filled line, because it only matters whether there are none, one
    // or several. Blank lines do not count.
    while (!in.atEnd() && lines.size() < 2) {
        const QString line = in.readLine();
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }
    if (lines.size() == 1) {
        // Takes the part before the first mark: "C:/Base.dvz /;/ Standard" gives "C:/Base.dvz". A
        // line without the mark is taken whole.
        choice.path = lines.at(0).section(QStringLiteral("/;/"), 0, 0).trimmed();
    } else if (lines.size() >= 2 && documentHost().chooseDefaultEstimate) {
        // With several lines the user chooses. If no dialog is installed this branch is passed
        // over and the new estimate starts empty.
        const std::optional<QString> chosen = documentHost().chooseDefaultEstimate();
        if (!chosen) {
            choice.cancelled = true;
            return choice;
        }
        choice.path = chosen->section(QStringLiteral("/;/"), 0, 0).trimmed();
    }
    Settings.DefaultEstimateSet = !choice.path.isEmpty();
    Settings.DefaultEstimatePath = choice.path;
    return choice;
}

// --- Naming the new estimate ---------------------------------------------------------------

// The new file's name: chosen by the user, or a name of the program's own in
// the TEMP folder for an unnamed estimate. Empty when the command ends.
QString newEstimateName(bool configurationCall)
{
    // The user is asked only when neither condition speaks against it; in the other cases the
    // program makes up a name below.
    if (!configurationCall && !Settings.defaultEstimateFirstCheckInverted) {
        FileRequest request;
        request.title = msg(5058);
        request.filter = msg(2867);
        request.folder = estimateDialogFolder();
        const std::optional<QString> chosen = prompts().saveFileName(request);
        if (!chosen || chosen->trimmed().isEmpty())
            return {};
        // The TEMP folder is where the made-up names go, so a file the user names himself is
        // refused there.
        if (isInTempFolder(*chosen)) {
            showMessage(msg(3153), MessageIcon::Critical);
            return {};
        }
        return chosen->trimmed();
    }
    // The seconds since midnight in six digits: at 10:15:30 they are 36930, and the name contains
    // "036930".
    const int seconds = QTime::currentTime().msecsSinceStartOfDay() / 1000;
    const QString name = TempPath + QStringLiteral("VazuzivTempFile~%1~.dvz").arg(seconds, 6, 10, QLatin1Char('0'));
    // The same number comes round every day, so a file left from an earlier day may bear this name
    // and has to go first.
    if (QFileInfo::exists(name) && !QFile::remove(name)) {
        showMessage(msg(3439) + kBlank + name, MessageIcon::Critical, msg(2118));
        return {};
    }
    return name;
}

// The base of the new estimate (without extension), after the checks against
// open windows and files of the same base. Empty when the command ends.
QString newEstimateBase(const QString &name)
{
    QString base = name;
    // Only the three letters go and the dot stays: "C:/Plan.DEV" becomes "C:/Plan.". The names of
    // the open windows are cut in the same way below, so both sides end in the dot.
    if (hasExtension(name, QStringLiteral(".DEV")) || hasExtension(name, QStringLiteral(".DVZ")))
        base.chop(3);
    for (int slot : EstimateWindows.slotsInUse()) {
        const QString open = GetWindowFileName(slot);
        // Compared without the letters of the extension, so an open "Plan.DVZ" also stands in the
        // way of a new "Plan.DEV".
        if (samePathText(open.left(open.size() - 3), base)) {
            showMessage(msg(4077) + kBlank + name + kBlank + msg(5165), MessageIcon::Information, msg(3562));
            return {};
        }
    }
    // newEstimate appends ".DEV" with its own dot, so the one kept for the comparison must go, or
    // the name would have two.
    if (base.endsWith(QLatin1Char('.')))
        base.chop(1);
    const QString dev = siblingPath(base, QStringLiteral("DEV"));
    const QString dvz = siblingPath(base, QStringLiteral("DVZ"));
    if (!QFileInfo::exists(dev) && !QFileInfo::exists(dvz))
        return base;
    // Asked before the question about replacing, so the user does not agree to something a lock
    // then prevents.
    if (estimateFileIsLocked(dev) || estimateFileIsLocked(dvz)) {
        showMessage(msg(4077) + kBlank + name + kBlank + msg(2607), MessageIcon::Critical);
        return {};
    }
    const QString text = msg(4121) + kBlank + base + msg(572) + kBlank + base + msg(577) + kNewLine + kNewLine + msg(2092);
    if (showMessage(text, MessageIcon::Question, msg(2273), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
        return {};
    // Both forms are removed, otherwise an old DVZ would remain beside the new DEV under the same
    // base.
    for (const QString &file : {dev, dvz}) {
        if (QFileInfo::exists(file) && !removeEstimateDatabase(file)) {
            showMessage(msg(3434) + kBlank + file, MessageIcon::Critical);
            return {};
        }
    }
    return base;
}

// On false the user has been told and the status line is set, so the caller only has to stop.
bool clearNewPath(const QString &path)
{
    if (removeEstimateDatabase(path))
        return true;
    showMessage(msg(4156) + kNewLine + msg(2235) + kNewLine + kNewLine + msg(2538) + kBlank +
                    QStringLiteral("%1").arg(errno, 6, 10, QLatin1Char('0')),
                MessageIcon::Exclamation);
    showDocumentStatus(msg(5453));
    return false;
}

int openNewEstimate(OpeningRequest::Source source, const QString &path, bool configurationCall)
{
    OpeningRequest request;
    request.source = source;
    request.path = path;
    request.configurationCall = configurationCall;
    // Set for both kinds of new estimate just before the opening; openPath, which serves existing
    // files, leaves it alone.
    ResetLayoutOnLoad = -1;
    return openEstimateFile(request);
}

// Returns the slot of the opened window, or a negative number when the creation or the opening
// failed.
int newEmptyEstimate(const QString &path, bool configurationCall)
{
    try {
        CreateEstimateDatabase(path, true, false, false);
    } catch (const db::Error &) {
        showMessage(msg(3412) + kNewLine + msg(6671), MessageIcon::Critical);
        // Whatever a failed creation left is removed, so that the next attempt under this name
        // does not meet a half-made file.
        removeEstimateDatabase(path);
        showDocumentStatus(msg(5453));
        return -1;
    }
    // Set before the opening, so SecondPath holds the new folder even if the opening then fails.
    SecondPath = FolderOfPath(path);
    WriteSettingsFile();
    const int slot = openNewEstimate(OpeningRequest::Source::NewEmpty, path, configurationCall);
    if (slot >= 0) {
        // Its opening computed its (empty) prices. It is still to be saved
        // under the name the user gave it: closing it asks.
        if (EstimateContext *estimate = activeEstimateContext())
            estimate->SetNeedToSave();
        // The list is extended first and the menu loaded after it, so that the new entry shows at
        // once.
        AddToRecentFiles();
        LoadRecentFilesMenu();
    }
    return slot;
}

int newEstimateFromDefault(const QString &defaultPath, const QString &path, bool configurationCall)
{
    showDocumentStatus(msg(2256));
    if (!QFileInfo::exists(defaultPath)) {
        showMessage(msg(4140) + kBlank + defaultPath + kBlank + msg(2600), MessageIcon::Critical);
        return -1;
    }
    // The extension comes from the default estimate and not from the path: "C:/Plan.DEV" with the
    // default "C:/Base.DVZ" gives "C:/Plan.DVZ". The copy therefore keeps the form of its source.
    const QString target = baseOfPath(path) + defaultPath.right(4);
    if (!copyEstimateDatabase(defaultPath, target)) {
        showMessage(msg(3441) + kBlank + defaultPath + kBlank + msg(6694) + kBlank + target + kNewLine + kNewLine +
                        msg(6675),
                    MessageIcon::Critical);
        return -1;
    }
    return openNewEstimate(OpeningRequest::Source::NewFromDefault, target, configurationCall);
}

// Items 0 and 1.
int newEstimate(bool configurationCall)
{
    // This comes before the name, so a cancelled choice or an unsuitable default ends the command
    // before the user has named a file.
    const DefaultChoice choice = chooseDefaultEstimate();
    if (choice.cancelled)
        return -1;
    // Only the DEV form is refused as a default; an empty path has no extension and passes on to
    // the empty estimate.
    if (hasExtension(choice.path, QStringLiteral(".DEV"))) {
        showMessage(msg(4172) + kBlank + choice.path + kBlank + msg(1670) + kNewLine + kNewLine + msg(6147),
                    MessageIcon::Exclamation, msg(3562));
        return -1;
    }
    if (!prepareEstimatesRoot())
        return -1;
    // Lives until the function returns, and so spans the dialogs, the creation and the opening.
    const OperationGuard operation;
    int slot = -1;
    const QString name = newEstimateName(configurationCall);
    // An empty name gives an empty base, and that skips everything below; the slot stays -1. The
    // path is then just ".DEV" and is not used.
    const QString base = name.isEmpty() ? QString() : newEstimateBase(name);
    QString path = base + QStringLiteral(".DEV");
    if (!base.isEmpty() && CheckFolderValidity(path, QStringLiteral(".DEV"))) {
        showDocumentStatus(msg(1495));
        if (clearNewPath(path)) {
            showDocumentStatus(msg(1858));
            slot = choice.path.isEmpty() ? newEmptyEstimate(path, configurationCall)
                                         : newEstimateFromDefault(choice.path, path, configurationCall);
        }
    }
    return slot;
}

// Opens without the configuration flag and without a layout reset. For the dialog source the path
// is passed empty.
int openPath(OpeningRequest::Source source, const QString &path)
{
    OpeningRequest request;
    request.source = source;
    request.path = path;
    return openEstimateFile(request);
}

// --- Zip and unzip by dialog ------------------------------------------------------------------

std::optional<QStringList> chooseArchiveToolFiles(int title, int filter, bool zipping)
{
    FileRequest request;
    request.title = msg(title);
    request.filter = msg(filter);
    // Zipping starts in the folder set for estimates, if there is one. Otherwise, and whenever
    // unzipping, the folder of the last file handled is taken, and at the first use the general
    // dialog folder.
    if (zipping && !Settings.estimateDialogFolder.trimmed().isEmpty())
        request.folder = Settings.estimateDialogFolder;
    else if (!LastArchiveToolFile.isEmpty())
        request.folder = FolderOfPath(LastArchiveToolFile);
    else
        request.folder = estimateDialogFolder();
    return prompts().openFileNames(request);
}

// What an estimate window's File menu passes on to the main window.
class ForwardedFileCommands : public MainFileCommands
{
public:
    // Keeps only a reference, so the window must live as long as this object is installed.
    explicit ForwardedFileCommands(ROREV &main) : m_main(main) {}
    void newEstimate() override { NewEstimateCommand(m_main); }
    void openEstimateByDialog() override { OpenEstimateCommand(m_main); }
    void quit() override { QuitFileCommand(m_main); }

private:
    ROREV &m_main;
};

void installDocumentHost(ROREV &main)
{
    DocumentHost &host = documentHost();
    host.showStatus = [&main](const QString &text) { main.setStatusMessage(text); };
    host.statusText = [&main] { return main.statusMessage(); };
    // Holds are not counted: a single release starts the timer again, however many holds came
    // before it.
    host.holdTimer = [&main](bool held) {
        if (held)
            main.timer1()->stop();
        else
            main.timer1()->start();
    };
    // The layout answer is written back even after a failed conversion. The result is turned
    // round: the conversion reports failure, while this hook returns true for success.
    host.convertOldEstimate = [](const QString &path, bool &resetLayout) {
        ConversionRequest request;
        request.path = path;
        request.replicaSource = ConversionSourcePath;
        request.readOnly = ReadOnlyModeActive != 0;
        const ConversionResult result = ConvertOldEstimate(request);
        resetLayout = result.resetLayout;
        return !result.failed;
    };
    // The tools for the current view are chosen first, then the window list is renewed.
    host.refreshCommandBar = [&main] {
        main.commandBar().ApplyViewToolSet(false);
        main.commandBar().BuildWindowListTools();
    };
    host.showRecentFileTool = [&main](int n, const QString &caption, const QString &tooltip) {
        // A number without a tool on the bar is passed over, so the caller may offer more entries
        // than the bar has.
        if (bar::Tool *tool = main.commandBar().bar().tool(QStringLiteral("ID_RecentFile%1").arg(n))) {
            tool->setCaption(caption);
            tool->setToolTip(tooltip);
            tool->setCategory(QString::fromLatin1(kRecentFileMark));
            // An entry hidden while it was empty shows once it names a file,
            // unless the user's restrictions hide the tool.
            if (tool->tag() != kRestrictedToolTag)
                tool->setVisible(true);
        }
    };
    host.hideRecentFileTool = [&main](int n) {
        if (bar::Tool *tool = main.commandBar().bar().tool(QStringLiteral("ID_RecentFile%1").arg(n)))
            tool->setVisible(false);
    };
}

} // namespace

void NewEstimateCommand(ROREV &main)
{
    // The flag on the window decides between a named estimate and a made-up name. Callers must
    // therefore set it before: the menu command clears it, a configuration request raises it.
    newEstimate(main.ForConfigurationDirectCall);
}

void OpenEstimateCommand(ROREV &)
{
    openPath(OpeningRequest::Source::Dialog, {});
}

void OpenPathToOpenCommand(ROREV &main)
{
    // PathToOpen serves as the argument, so it has to be set on the window before this is called.
    openPath(OpeningRequest::Source::GivenPath, main.PathToOpen);
}

void QuitFileCommand(ROREV &main)
{
    showDocumentStatus(msg(2791));
    QuitCommand(main);
}

// Several files chosen at once are handled in turn; the first failure (already
// shown to the user) ends the command.
void zipOrUnzipChosen(const QStringList &files, const QString &extension, bool zipping)
{
    for (QString file : files) {
        if (!CheckFolderValidity(file, extension))
            return;
        // Noted before the work is done, so the next dialog can return to this folder even when
        // the file fails.
        LastArchiveToolFile = file;
        // The file goes in the first argument for zipping and in the second for unzipping; the
        // other one is left empty.
        const bool done = zipping ? ZipOrUnzipEstimate(file, {}, ArchiveMode::Beside)
                                  : ZipOrUnzipEstimate({}, file, ArchiveMode::KillArchive);
        if (!done)
            return;
    }
}

void UnzipEstimateByDialog()
{
    // No value means that the dialog was cancelled, and then nothing happens.
    if (const std::optional<QStringList> chosen = chooseArchiveToolFiles(1980, 2178, false))
        zipOrUnzipChosen(*chosen, QStringLiteral(".DVZ"), false);
}

void ZipEstimateByDialog()
{
    if (const std::optional<QStringList> chosen = chooseArchiveToolFiles(1672, 2865, true))
        zipOrUnzipChosen(*chosen, QStringLiteral(".DEV"), true);
}

void installMainWindowFileCommands(ROREV &main)
{
    installDocumentHost(main);
    // Static because only a bare pointer is handed over below, and the object must still exist
    // after this function returns. A second call replaces the object and installs the new pointer.
    static std::unique_ptr<ForwardedFileCommands> forwarded;
    forwarded = std::make_unique<ForwardedFileCommands>(main);
    installMainFileCommands(forwarded.get());
    MainWindowFileCommands &commands = main.fileCommands();
    commands.openEstimate = [&main](const QString &path) {
        main.PathToOpen = path;
        OpenPathToOpenCommand(main);
    };
    commands.createForConfigurationRequest = [&main](const QString &request) {
        // Raised only while the new estimate is made, so that later commands ask for a name again.
        // The request's result is taken back after that, whether or not an estimate was opened.
        main.ForConfigurationDirectCall = true;
        NewEstimateCommand(main);
        main.ForConfigurationDirectCall = false;
        TakeBackRequestedToolResult(request);
    };
    // Completes the path from the bar: its LoadRecentFilesMenu calls this loader, which runs the
    // free function of the same name.
    main.commandBar().recentFilesLoader = [] { LoadRecentFilesMenu(); };
}

} // namespace kz
