#pragma once
// What the estimate files need of the program that opens them and cannot own:
// the status line and the timer held off while a file is worked on, the
// progress of a long zip or unzip, and whether one of the program's own
// windows holds an estimate open. The main program installs these hooks where
// its estimate documents are composed; until then the progress goes nowhere
// and no window holds anything, which is what tests and the companion
// programs want (the lock on the file still speaks for other programs).

#include <QString>
#include <functional>

namespace kz {

struct EstimateFileHost
{
    // The program's status line.
    std::function<void(const QString &text)> showStatus;
    std::function<QString()> statusText;
    // Holds the program's timer off (true) or lets it run again (false).
    std::function<void(bool held)> holdTimer;
    // The progress of a zip or unzip, 0 to 100.
    std::function<void(int percent)> progress;
    // Whether a window of this program shows `path` (trimmed, case-blind).
    std::function<bool(const QString &path)> isOpenInWindow;
};

EstimateFileHost &estimateFileHost();

// Shorthands that do nothing (or answer false) while a hook is missing.
void reportEstimateFileProgress(int percent);
bool isEstimateOpenInProgramWindow(const QString &path);

// Holds the program's timer off and keeps its status text for the life of a
// scope in which an estimate's files are worked on, showing `status` meanwhile.
class EstimateFileBusy
{
public:
    explicit EstimateFileBusy(const QString &status = {});
    ~EstimateFileBusy();
    EstimateFileBusy(const EstimateFileBusy &) = delete;
    EstimateFileBusy &operator=(const EstimateFileBusy &) = delete;

private:
    QString m_previous;
};

} // namespace kz
