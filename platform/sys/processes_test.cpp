#include "processes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace kz::sys;

namespace {

// Waits (within a generous limit) for a detached program to leave its file.
QByteArray waitForFile(const QString &path)
{
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// A copy of the sleep program under the name `name`, so that the test's own
// processes can be told apart from every other.
QString copyOfSleep(const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    const QString target = folder + u'/' + name;
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    if (sleep.isEmpty() || !QFile::copy(sleep, target))
        return {};
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return target;
}

// Ends the started process when the test leaves.
struct StartedProcess
{
    qint64 id = 0;
    ~StartedProcess()
    {
        if (id > 0)
            endProcess(id);
    }
};

} // namespace

TEST(Processes, ArgumentsReachTheProgramUnchanged)
{
    QTemporaryDir dir;
    const char *arguments[] = {
        "two words",
        "\"double\" and 'single' quotes",
        "$HOME `id` ; | & > *",
        "",
        "ligne\nsuivante é",
    };
    int index = 0;
    for (const char *argument : arguments) {
        SCOPED_TRACE(argument);
        const QString output = dir.filePath(QString::number(index++));
        // The output is written under another name and renamed, so that it is
        // seen only when complete.
        const QStringList command = {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                     QStringLiteral("printf %s \"$1\" > \"$2.part\" && mv \"$2.part\" \"$2\""),
                                     QStringLiteral("sh"), QString::fromUtf8(argument), output};
        qint64 id = 0;
        ASSERT_TRUE(startDetached(command, dir.path(), &id));
        EXPECT_GT(id, 0);
        EXPECT_EQ(waitForFile(output), QByteArray(argument));
    }
}

TEST(Processes, AMissingProgramDoesNotStart)
{
    qint64 id = -5;
    EXPECT_FALSE(startDetached({QStringLiteral("/nonexistent/KZnothing")}, QString(), &id));
    EXPECT_FALSE(startDetached({}, QString(), &id));
    EXPECT_EQ(id, -5);
}

TEST(Processes, ARunningProgramIsFoundByItsFileNameInAnyCase)
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("KZt%1").arg(QCoreApplication::applicationPid() % 100000);
    const QString program = copyOfSleep(dir.path(), name);
    ASSERT_FALSE(program.isEmpty());
    EXPECT_EQ(isProgramNameRunning(name), false);
    StartedProcess started;
    ASSERT_TRUE(startDetached({program, QStringLiteral("60")}, QString(), &started.id));
    EXPECT_EQ(isProgramNameRunning(name.toUpper()), true);
    EXPECT_EQ(isProgramNameRunning(QStringLiteral("  ") + name.toLower() + QStringLiteral(" ")), true);
    EXPECT_EQ(isProgramNameRunning(QString()), false);
    EXPECT_TRUE(endProcess(started.id));
    started.id = 0;
    // The end is asynchronous: wait (within a generous limit) for it to show.
    QDeadlineTimer deadline(20000);
    while (isProgramNameRunning(name) == true && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(isProgramNameRunning(name), false);
}

TEST(Processes, AProgramFileInUseIsThatFileAndNotAnotherCopy)
{
    QTemporaryDir dir;
    const QString running = copyOfSleep(dir.filePath(QStringLiteral("one")), QStringLiteral("KZ6RGN"));
    const QString idle = copyOfSleep(dir.filePath(QStringLiteral("two")), QStringLiteral("KZ6RGN"));
    ASSERT_FALSE(running.isEmpty());
    ASSERT_FALSE(idle.isEmpty());
    EXPECT_FALSE(isProgramFileInUse(running));
    StartedProcess started;
    ASSERT_TRUE(startDetached({running, QStringLiteral("60")}, QString(), &started.id));
    EXPECT_TRUE(isProgramFileInUse(running));
    EXPECT_FALSE(isProgramFileInUse(idle));
    const QString missing = dir.filePath(QStringLiteral("KZXport"));
    EXPECT_FALSE(isProgramFileInUse(missing));
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(Processes, EndingAProcessThatIsGoneCountsAsEnded)
{
    EXPECT_FALSE(endProcess(0));
    EXPECT_TRUE(endProcess(0x3FFFFFF0)); // above any process id the kernel gives
}
