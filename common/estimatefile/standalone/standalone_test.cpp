// The estimate file as a companion program sees it: this program links the
// estimate-file library alone (no window, no estimating program), creates an
// estimate, zips it, finds it locked while another process holds it, unzips
// it and reads it as the main program does before trusting it.

#include "common/estimatefile/estimate_archive.h"
#include "common/estimatefile/estimate_database.h"
#include "common/estimatefile/estimate_file_info.h"
#include "common/estimatefile/estimate_lock.h"
#include "common/estimatefile/estimate_paths.h"
#include "common/estimatefile/option_rows.h"
#include "common/estimatefile/task_table_checks.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>

namespace kz {
namespace {

// Gives each test its own temporary folders, reached through the globals EstimatesRoot and
// TempPath, and scripted prompts that record messages instead of waiting for a user.
class StandaloneEstimateFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // folders.
        ASSERT_TRUE(m_dir.isValid());
        m_old = setPrompts(&m_prompts);
        EstimatesRoot = m_dir.path() + QStringLiteral("/root");
        // The closing slash matters: file names are appended to TempPath directly.
        TempPath = m_dir.path() + QStringLiteral("/temp/");
        for (const QString &folder : {cacheFolder(), TempPath, user()})
            ASSERT_TRUE(QDir().mkpath(folder));
    }
    void TearDown() override
    {
        // The prompts and paths are globals that outlive the fixture, while m_prompts and the
        // folder die with it.
        setPrompts(m_old);
        EstimatesRoot.clear();
        TempPath.clear();
    }
    QString user() const { return m_dir.path() + QStringLiteral("/user/"); }

    QTemporaryDir m_dir;
    ScriptedPrompts m_prompts;
    UserPrompts *m_old = nullptr;
};

// A child process holding the lock of `path` until its input closes.
class LockHolder
{
public:
    explicit LockHolder(const QString &path)
    {
        // Starts this same executable again; main() sees --hold-lock and takes the lock instead of
        // running tests.
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), path});
        const QDeadlineTimer deadline(30000);
        // Output is gathered in m_output because "held" may arrive in pieces. The loop also ends
        // when the child stops early, as it does with code 2 when the lock is refused.
        while (!m_output.contains("held") && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            m_output += m_process.readAllStandardOutput();
        }
    }
    ~LockHolder() { release(); }
    bool holds() const { return m_output.contains("held"); }
    void release()
    {
        // The destructor calls this again after an explicit release(); an ended child needs
        // nothing more.
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Closing the channel gives the child end of file on its input, which ends its loop.
        // Waiting for its exit lets the caller test the lock afterwards without a race.
        m_process.closeWriteChannel();
        m_process.waitForFinished(30000);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Takes one estimate through the whole round trip: zipping removes the .DEV, a foreign lock blocks
// the unzip, and the cache copy must still hold the options written at the start.
TEST_F(StandaloneEstimateFile, CreatedZippedLockedUnzippedAndRead)
{
    const QString dev = user() + QStringLiteral("Devis.DEV");
    CreateEstimateDatabase(dev, false, false, false);
    {
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(dev);
        // The spaces around the password tell the two readers apart below: ReadEstimateFileInfo
        // gives "secret", readTextOption the stored text with its spaces.
        writeTextOption(database, QStringLiteral("QuotePassword"), QStringLiteral(" secret "));
        writeNumberOption(database, QStringLiteral("Error_In_File"), 0);
        database.close();
    }
    ASSERT_TRUE(ZipOrUnzipEstimate(dev, {}, ArchiveMode::Beside)) << m_prompts.messageTexts().join(u'|').toStdString();
    const QString archive = siblingPath(baseOfPath(dev), QStringLiteral("DVZ"));
    ASSERT_TRUE(QFileInfo::exists(archive));
    EXPECT_FALSE(QFileInfo::exists(dev));

    EXPECT_FALSE(estimateFileIsLocked(archive));
    {
        LockHolder other(archive);
        ASSERT_TRUE(other.holds());
        EXPECT_TRUE(estimateFileIsLocked(archive));
        // Another program's estimate is not unzipped away beneath it.
        EXPECT_FALSE(ZipOrUnzipEstimate({}, archive, ArchiveMode::KillArchive));
        EXPECT_TRUE(QFileInfo::exists(archive));
        other.release();
    }
    EXPECT_FALSE(estimateFileIsLocked(archive));

    ASSERT_TRUE(ZipOrUnzipEstimate({}, archive, ArchiveMode::DezipInCache));
    // The unzipped file keeps the archive's base name: Devis.DVZ becomes Devis.DEV in the cache
    // folder.
    const QString copy = cacheFolder() + QStringLiteral("Devis.DEV");
    ASSERT_TRUE(QFileInfo::exists(copy));
    const EstimateFileInfo info = ReadEstimateFileInfo(copy, true);
    EXPECT_FALSE(info.cannotOpen);
    EXPECT_NE(info.version, 0);
    EXPECT_FALSE(info.fileErrorFlag);
    EXPECT_EQ(info.password, QStringLiteral("secret"));

    db::Database database = db::Workspace::defaultWorkspace().openDatabase(copy);
    EXPECT_EQ(readTextOption(database, QStringLiteral("QuotePassword")), QStringLiteral(" secret "));
    EXPECT_EQ(readNumberOption(database, QStringLiteral("Error_In_File")), 0.0);
    database.close();
}

TEST_F(StandaloneEstimateFile, TheTaskTableOfADamagedEstimateIsRepaired)
{
    const QString dev = user() + QStringLiteral("Damaged.DEV");
    CreateEstimateDatabase(dev, false, false, false);
    db::Database database = db::Workspace::defaultWorkspace().openDatabase(dev);
    int tasksBefore = 0;
    {
        // Every task's position is spoiled: the rows are out of screen order.
        db::Recordset tasks = database.openTable(QStringLiteral("WordProc"));
        ASSERT_GE(tasks.fieldIndex(u"WPRIndex"), 0);
        for (tasks.moveFirst(); !tasks.eof(); tasks.moveNext()) {
            tasks.edit();
            // Position 7 is wrong for the first row, which should have 0, so even an estimate with
            // a single task counts as damaged.
            tasks.setValue(u"WPRPosOnScreen", 7);
            tasks.update();
            ++tasksBefore;
        }
    }
    ASSERT_GT(tasksBefore, 0);
    int asked = 0;
    // The answer is true each time, so the repair goes on instead of being refused.
    const TaskTableCheck check = checkTaskTable(database, [&](int, const QString &, const QString &) {
        ++asked;
        return true;
    });
    // Closed before ReadEstimateFileInfo opens the same file by its path.
    database.close();
    EXPECT_FALSE(check.refused);
    EXPECT_TRUE(check.positionsRepaired || check.codesRepaired > 0 || check.tasksDeleted > 0);
    EXPECT_GT(check.tasksLeft, 0);

    const EstimateFileInfo info = ReadEstimateFileInfo(dev, true);
    EXPECT_FALSE(info.cannotOpen);
}

TEST_F(StandaloneEstimateFile, AFileThatIsNoEstimateIsToldAndNotTrusted)
{
    const QString path = user() + QStringLiteral("Texte.DEV");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database at all");
    file.close();
    const EstimateFileInfo info = ReadEstimateFileInfo(path, true);
    EXPECT_TRUE(info.cannotOpen);
    // Exactly one message: the user is told once, not again at each step of the reading.
    EXPECT_EQ(m_prompts.calls().size(), 1);
}

} // namespace
} // namespace kz

int main(int argc, char **argv)
{
    // Built before the branch below because LockHolder needs applicationFilePath(), which relies
    // on the application object.
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--hold-lock") {
        kz::EstimateFileLock lock;
        // Without the lock nothing is printed, so holds() stays false in the parent and the test
        // fails there.
        if (!lock.lock(QString::fromLocal8Bit(argv[2])))
            return 2;
        std::fputs("held\n", stdout);
        // Standard output is a pipe here and therefore buffered; unflushed, the word would not
        // reach the parent, which would wait out its 30 seconds.
        std::fflush(stdout);
        // Held until the test closes our input.
        while (std::fgetc(stdin) != EOF) {
        }
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
