#pragma once
// The single-instance hand-off of the main program. One KZ6 runs per user: a
// second start writes its command line into "MoreEstimate.TMP" of the data
// folder and ends; the running program polls that file every two seconds
// (Timer2 of the main window), opens what it names and deletes it. The
// management program and the toolbox control write the same file.
//
// The file is written whole under a temporary name and renamed into place, so
// the reader never sees half a line; a newer request replaces an older one.

#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

namespace kz {

// The instance lock of the running program: a lock file of the user's data
// folder, "KZ6.lock" for the main program, one name per program. `acquire`
// returns false when another instance of the same user holds it.
class InstanceLock
{
public:
    // `fileName`: the lock of one program of the suite in the data folder.
    explicit InstanceLock(QString fileName = QStringLiteral("KZ6.lock")) : m_fileName(std::move(fileName)) {}
    bool acquire();
    void release();

private:
    QString m_fileName;
    std::unique_ptr<QLockFile> m_lock;
};

// Writes the hand-off file with its one line; false when it could not be written.
bool writeHandOffFile(const QString &line);
QString handOffFilePath();

// What the running program does with a hand-off it accepts.
struct HandOffTarget
{
    // Number of estimate windows open.
    std::function<int()> openWindowCount;
    // True when no long operation or modal dialog runs: the windows are enabled,
    // the open tool and one of the file menus are visible and enabled.
    std::function<bool()> readyForHandOff;
    // Opens the estimate at `path` (File command 11).
    std::function<void(const QString &path)> openEstimate;
    // Creates a new estimate for a configuration-tool request (File command 1).
    std::function<void(const QString &request)> createForConfigurationRequest;
    // Puts the main window above all windows for the tick, or back to normal.
    std::function<void(bool onTop)> setMainWindowOnTop;
};

// The tick of the hand-off poll: does nothing without a file; otherwise hands
// its line over when the program can take it, refuses it with a message when
// not, and deletes the file in every case.
void pollHandOffFile(const HandOffTarget &target);

// The path or request of a command line: the text after "{SIS}" (any case, at
// most 255 characters, trimmed) is a configuration request; anything else a path
// whose double quotes become blanks.
struct CommandLineRequest
{
    bool isConfigurationRequest = false;
    QString text;
};
CommandLineRequest parseCommandLineRequest(const QString &line);

} // namespace kz
