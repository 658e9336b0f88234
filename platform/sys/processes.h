#pragma once
// Processes: starting a program, telling whether a program runs, ending one.
//
// A program is always started from an argument vector (program, then each
// argument as one element), never from a command text that a shell would split:
// blanks, quotes and shell characters in an argument reach the program as they
// are. Started programs are detached: they outlive the program that started them.
//
// The process list is read from /proc, where every process shows its command
// name (comm), its argument vector (cmdline) and, for the user's own processes,
// the file it runs (exe).

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QObject;

namespace kz::sys {

// Starts command[0] with the arguments command[1...] in `workingFolder` (the
// current folder when empty). On success gives the process id through
// `processId` (when not null) and returns true; on failure leaves it unchanged.
bool startDetached(const QStringList &command, const QString &workingFolder, qint64 *processId);
// The same with the environment `environment` ("NAME=value" entries) for
// this one program, the own process's environment left as it is.
bool startDetached(const QStringList &command, const QString &workingFolder, qint64 *processId,
                   const QStringList &environment);

// Whether a process runs whose program file name is `fileName`, compared
// without regard to case with its command name, the file name of its first
// argument and the file name of the file it runs. Nothing when the process
// list cannot be read.
std::optional<bool> isProgramNameRunning(const QString &fileName);

// Whether the program file at `path` is being run by a process: the file itself
// is checked, not its name, so another copy of the same program elsewhere does
// not count. A missing file is not running (and is never created).
bool isProgramFileInUse(const QString &path);

// The moment process `processId` started (clock ticks since the machine's
// start), nothing when no such process runs: it ended (a process that ended
// but was not yet collected counts as ended) or never was. A companion that
// was started and is awaited is known by its id and this moment together, so
// that another process given the same id later is not taken for it.
std::optional<quint64> processStartTicks(qint64 processId);
// Whether the process started at `startTicks` under `processId` still runs.
bool isProcessRunning(qint64 processId, quint64 startTicks);

// Ends the process at once. True when it has ended or was no longer there.
bool endProcess(qint64 processId);

// Asks a process to close as its user would (the desktop's request at the
// end of a session, SIGTERM): a program that listens closes its windows in
// order; false when there is no such process.
bool askProcessToClose(qint64 processId);
// Runs `close` on the event loop of `context` when this process is asked to
// close (SIGTERM), instead of ending at once. Once a program.
void whenAskedToClose(QObject *context, std::function<void()> close);

} // namespace kz::sys
