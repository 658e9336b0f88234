#include "processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kz::sys {

namespace {

constexpr QLatin1StringView kProcFolder("/proc/");

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QByteArray readProcFile(const QString &pid, const char *name)
{
    QFile file(kProcFolder + pid + u'/' + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether process `pid` has ended and only waits for its parent to collect its
// exit status (state "Z" after the command name in "stat").
bool isEnded(const QString &pid)
{
    const QByteArray stat = readProcFile(pid, "stat");
    const qsizetype state = stat.lastIndexOf(')') + 2;
    return state < 2 || state >= stat.size() || stat[state] == 'Z' || stat[state] == 'X';
}

// The names under which process `pid` may be known: its command name, the file
// name of its first argument, the file name of the file it runs. None for a
// process that has ended.
QStringList namesOfProcess(const QString &pid)
{
    QStringList names;
    if (isEnded(pid))
        return names;
    names << QString::fromLocal8Bit(readProcFile(pid, "comm")).trimmed();
    const QByteArray commandLine = readProcFile(pid, "cmdline");
    names << fileNameOf(QString::fromLocal8Bit(commandLine.left(commandLine.indexOf('\0'))));
    const QString executable = QFileInfo(kProcFolder + pid + QLatin1String("/exe")).symLinkTarget();
    names << fileNameOf(executable);
    names.removeAll(QString());
    return names;
}

QStringList processIds()
{
    return QDir(kProcFolder).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether any process of the list runs the file described by `target`.
bool anyProcessRuns(const struct stat &target)
{
    for (const QString &pid : processIds()) {
        struct stat running{};
        const QByteArray link = QString(kProcFolder + pid + QLatin1String("/exe")).toLocal8Bit();
        if (::stat(link.constData(), &running) == 0 && sameFile(running, target))
            return true;
    }
    return false;
}

} // namespace

bool startDetached(const QStringList &command, const QString &workingFolder, qint64 *processId)
{
    return startDetached(command, workingFolder, processId, QProcess::systemEnvironment());
}

bool startDetached(const QStringList &command, const QString &workingFolder, qint64 *processId,
                   const QStringList &environment)
{
    if (command.isEmpty() || command.first().isEmpty())
        return false;
    QProcess process;
    process.setEnvironment(environment);
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    process.setWorkingDirectory(workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 started = 0;
    if (!process.startDetached(&started))
        return false;
    if (processId)
        *processId = started;
    return true;
}

std::optional<bool> isProgramNameRunning(const QString &fileName)
{
    const QString wanted = fileName.trimmed();
    if (!QFileInfo(kProcFolder).isReadable())
        return std::nullopt;
    if (wanted.isEmpty())
        return false;
    for (const QString &pid : processIds()) {
        const QStringList names = namesOfProcess(pid);
        if (names.contains(wanted, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isProgramFileInUse(const QString &path)
{
    const QByteArray localPath = path.toLocal8Bit();
    struct stat target{};
    if (path.isEmpty() || ::stat(localPath.constData(), &target) != 0 || !S_ISREG(target.st_mode))
        return false;
    // The kernel refuses to open a file for writing while a process runs it;
    // this sees the processes of every user. Without the right to write the
    // file, look for it among the processes instead.
    const int fd = ::open(localPath.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    if (errno == ETXTBSY)
        return true;
    return anyProcessRuns(target);
}

std::optional<quint64> processStartTicks(qint64 processId)
{
    if (processId <= 0)
        return std::nullopt;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // "pid (comm) state ppid ...": the command name may hold blanks and
    // parentheses, so the fields are counted from its last ")".
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // fields[0] is the state (field 3), fields[19] the start time (field 22).
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X" || fields[0] == "x")
        return std::nullopt;
    bool ok = false;
    const quint64 ticks = fields[19].toULongLong(&ok);
    return ok ? std::optional<quint64>(ticks) : std::nullopt;
}

bool isProcessRunning(qint64 processId, quint64 startTicks)
{
    const std::optional<quint64> ticks = processStartTicks(processId);
    return ticks && *ticks == startTicks;
}

bool endProcess(qint64 processId)
{
    if (processId <= 0)
        return false;
    return ::kill(pid_t(processId), SIGKILL) == 0 || errno == ESRCH;
}

bool askProcessToClose(qint64 processId)
{
    return processId > 0 && ::kill(pid_t(processId), SIGTERM) == 0;
}

namespace {

int closeRequestPipe[2] = {-1, -1};

void closeRequested(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(closeRequestPipe[1], &byte, 1);
}

} // namespace

void whenAskedToClose(QObject *context, std::function<void()> close)
{
    if (closeRequestPipe[0] >= 0 || ::pipe2(closeRequestPipe, O_CLOEXEC) != 0)
        return;
    auto *notifier = new QSocketNotifier(closeRequestPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [close = std::move(close)] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(closeRequestPipe[0], &byte, 1);
        close();
    });
    struct sigaction action = {};
    action.sa_handler = closeRequested;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace kz::sys
