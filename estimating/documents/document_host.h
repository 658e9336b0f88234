#pragma once
// What the estimate documents need of the program around them and cannot own:
// the main window's status bar, its Timer1 and progress bar, the creation of an
// estimate window, the conversion of older estimates and the recent-file tools
// of the command bar. The main window installs these hooks (see
// main_file_commands.h); until then each does nothing, which is what tests
// and the companion programs want.

#include <QString>
#include <functional>
#include <optional>

namespace kz {

class RegisteredEstimateWindow;
class EstimateContext;

struct DocumentHost
{
    // The first panel of the main window's status bar.
    std::function<void(const QString &text)> showStatus;
    std::function<QString()> statusText;
    // Holds the main window's Timer1 off (true) or lets it run again (false).
    std::function<void(bool held)> holdTimer;
    // The progress bar of the main window, 0 to 100.
    std::function<void(int percent)> progress;

    // Creates and shows the estimate window of `slot` (its Form_Load); the
    // window implements RegisteredEstimateWindow and EstimateDocument.
    std::function<RegisteredEstimateWindow *(int slot)> createEstimateWindow;
    // Converts an estimate of an older format in place (its working copy);
    // false when the conversion failed and told the user why. Sets
    // `resetLayout` when the layout of the quotation sheet must be reset.
    std::function<bool(const QString &workingCopy, bool &resetLayout)> convertOldEstimate;

    // The choice among several default estimates: the chosen line, an empty
    // text for none, nothing when the user cancelled.
    std::function<std::optional<QString>()> chooseDefaultEstimate;

    // The panel of the conversion of the task texts of an older estimate:
    // shown with its progress line, closed by an empty text.
    std::function<void(const QString &progress)> showTextConversion;

    // Shows the recovery notice for a moment (the estimate left behind by a
    // run that did not end normally is being taken up).
    std::function<void()> showRecoveryNotice;

    // The command bar follows the windows: the tool set of the active view and
    // the list of open windows.
    std::function<void()> refreshCommandBar;
    // The management record dialog of the active estimate (a new estimate
    // opens it when the settings ask for it).
    std::function<void()> showManagementDialog;
    // After a save that reached its end (the estimate of registry slot
    // `slot`): the recording into the firm's register, as the settings ask.
    std::function<void(int slot)> estimateSaved;

    // The estimate's written document: copied into the estimate when a save
    // starts (which then has something to save), whether its working file
    // holds what the estimate does not (the close then asks to save), and
    // its working file closed with the window.
    std::function<void(int slot)> storeWordDocument;
    std::function<bool(int slot)> wordDocumentChanged;
    std::function<void(EstimateContext &estimate)> closeWordDocument;

    // The recent-file tools "ID_RecentFile1" to "ID_RecentFile4" (n = 1..4).
    std::function<void(int n, const QString &caption, const QString &tooltip)> showRecentFileTool;
    std::function<void(int n)> hideRecentFileTool;
};

DocumentHost &documentHost();

// Shorthands that do nothing while a hook is missing.
void showDocumentStatus(const QString &text);
QString documentStatusText();
void holdDocumentTimer(bool held);
void refreshDocumentCommandBar();

// Holds Timer1 off and keeps the status text for the life of a scope, as
// every step that touches an estimate's files does.
class StatusAndTimerHold
{
public:
    explicit StatusAndTimerHold(const QString &status = {});
    ~StatusAndTimerHold();
    StatusAndTimerHold(const StatusAndTimerHold &) = delete;
    StatusAndTimerHold &operator=(const StatusAndTimerHold &) = delete;

private:
    QString m_previous;
};

} // namespace kz
