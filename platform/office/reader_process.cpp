/*
 * Runs a reader as a child process, so that a crash or endless loop in it becomes a FileResult
 * instead of bringing down the caller. The starting side finds the executable with readerProgram
 * and hands its path to runReaderProgram, which blocks until exit, cancellation or the wall clock
 * limit. limitReaderProcess is for the child itself: it lowers the limits of whichever process
 * calls it.
 */
#include "reader_process.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace kz::office {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Soft and hard limit are equal, so an unprivileged process cannot raise it again.
void limit(int resource, rlim_t most)
{
    rlimit bounds{most, most};
    setrlimit(resource, &bounds);
}

} // namespace

QString readerProgram(const QString &name)
{
    // Resolves links, then drops the last part: "/opt/kz/bin/app" gives "/opt/kz/bin".
    const QString folder =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    if (folder.isEmpty())
        return {};
    for (const QString &candidate : {folder + QLatin1Char('/') + name, folder + QStringLiteral("/../bin/") + name}) {
        const QFileInfo program(candidate);
        if (program.isFile() && program.isExecutable())
            return program.canonicalFilePath();
    }
    return {};
}

ReaderRun runReaderProgram(const QString &what, const QString &program, const QStringList &arguments,
                           int wallMilliseconds, const std::function<bool()> &cancelled)
{
    ReaderRun run;
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments(arguments);
    // With null devices the reader cannot wait for input or block on a full output pipe.
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardOutputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    reader.start();
    if (!reader.waitForStarted()) {
        run.result = {FileError::CannotOpen, QStringLiteral("%1 did not start: %2").arg(what, reader.errorString())};
        return run;
    }
    QElapsedTimer clock;
    clock.start();
    // Without a callback a single wait covers the whole allowance.
    const int step = cancelled ? 50 : wallMilliseconds;
    // A false return can also mean that the process has already ended, hence the state check.
    while (!reader.waitForFinished(step) && reader.state() != QProcess::NotRunning) {
        run.cancelled = cancelled && cancelled();
        if (run.cancelled || clock.elapsed() >= wallMilliseconds) {
            reader.kill();
            // Collects the killed child before `reader` is destroyed.
            reader.waitForFinished();
            run.result = run.cancelled ? FileResult{FileError::CannotOpen, QStringLiteral("cancelled")}
                                       : FileResult{FileError::TookTooLong, QStringLiteral("%1 took too long").arg(what)};
            return run;
        }
    }
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        run.result = {FileError::Damaged,
                      QStringLiteral("%1 stopped (%2 %3)")
                          .arg(what,
                               reader.exitStatus() == QProcess::NormalExit ? QStringLiteral("exit code")
                                                                           : QStringLiteral("crash"))
                          .arg(reader.exitCode())};
    return run;
}

void limitReaderProcess()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    limit(RLIMIT_CPU, 120);
    limit(RLIMIT_CORE, 0);
    // The sanitizer reserves far more address space than this for its shadow memory.
    if (!kAddressSanitizer)
        limit(RLIMIT_AS, rlim_t(2048) * 1024 * 1024);
}

} // namespace kz::office
