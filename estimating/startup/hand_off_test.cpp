/*
 * Checks both ends of the hand-off between two starts of the program: the running one polls a file
 * for a command line, the second start writes that file and ends. The first test calls the poll
 * directly with a recording target and compares what was asked of it. The second builds a real
 * main window, starts another process beside it and lets the window's timer handler take the file
 * the process left behind.
 */
#include "common/hand_off.h"

#include "main_startup.h"
#include "rorev.h"

#include "common/folders.h"
#include "common/program_end.h"
#include "common/scripted_prompts.h"
#include "common/settings_file.h"
#include "estimating/estimate/interface_state.h"
#include "tests/support/test_folders.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

using namespace kz;

namespace {

// Plays the running program: it answers with the window count and readiness a case sets and keeps
// the arguments it is called with. The callbacks capture this object, so it must outlive the
// targets it hands out.
struct RecordingTarget
{
    int windows = 0;
    bool ready = true;
    QStringList opened;
    QStringList requests;

    HandOffTarget target()
    {
        HandOffTarget t;
        t.openWindowCount = [this] { return windows; };
        t.readyForHandOff = [this] { return ready; };
        t.openEstimate = [this](const QString &path) { opened << path; };
        t.createForConfigurationRequest = [this](const QString &request) { requests << request; };
        t.setMainWindowOnTop = [](bool) {};
        return t;
    }
};

class HandOffTest : public ::testing::Test
{
protected:
    // DataPath is global, so each test points it at its own folder before anything is read or
    // written.
    void SetUp() override { DataPath = m_folders.data(); }

    TestFolders m_folders;
    ScopedScriptedPrompts m_prompts;
    RecordingTarget m_recorder;
};

} // namespace

TEST_F(HandOffTest, TheRunningProgramTakesTheHandOffOnce)
{
    // Each row holds the line written, the state of the program and what must arrive. In the
    // second row only the text behind the {sis} mark counts, trimmed to NEW:12; the last row shows
    // that 26 open windows are too many.
    const struct {
        const char *name;
        QString line;
        int windows;
        bool ready;
        QStringList opened, requests;
        int messages;
    } cases[] = {
        {"a path, quotes dropped, case kept", QStringLiteral("\"/home/Jean/Devis Été.dvz\""), 0, true,
         {QStringLiteral("/home/Jean/Devis Été.dvz")}, {}, 0},
        {"a configuration request", QStringLiteral("x {sis}  NEW:12 "), 0, true, {}, {QStringLiteral("NEW:12")}, 0},
        {"busy program refuses", QStringLiteral("/tmp/a.dvz"), 0, false, {}, {}, 1},
        {"too many windows", QStringLiteral("/tmp/a.dvz"), 26, true, {}, {}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_recorder = RecordingTarget();
        m_recorder.windows = c.windows;
        m_recorder.ready = c.ready;
        m_prompts->clear();
        ASSERT_TRUE(writeHandOffFile(c.line));
        pollHandOffFile(m_recorder.target());
        EXPECT_EQ(m_recorder.opened, c.opened);
        EXPECT_EQ(m_recorder.requests, c.requests);
        EXPECT_EQ(m_prompts->calls().size(), c.messages);
        EXPECT_FALSE(QFile::exists(handOffFilePath())) << "deleted in every case";
        // The file is gone by now, so a second poll must add nothing to what was recorded.
        pollHandOffFile(m_recorder.target());
        EXPECT_EQ(m_recorder.opened, c.opened) << "nothing twice";
    }
}

TEST_F(HandOffTest, ASecondStartHandsItsCommandLineToTheRunningProgram)
{
    // The build lays the programs out beside the test executables' folder.
    const QString binFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    TestFolders folders;
    QStringList installed(15, QString());
    installed[12] = QStringLiteral(" 1");
    TestFolders::writeLines(folders.system() + QStringLiteral("KZWINV6.INI"), installed);
    folders.writeLanguageFile(QStringLiteral("KZResFR.dll"), QStringLiteral("6.07"));

    // The window returned by Main belongs to the test from here on. Its file commands are replaced
    // below, so a path handed over is recorded instead of opened.
    std::unique_ptr<ROREV> first(Main(QStringLiteral("/nowhere/none.dvz")));
    QStringList opened;
    first->fileCommands().openEstimate = [&](const QString &path) { opened << path; };
    first->fileCommands().fileCommandsAvailable = [] { return true; };

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets the second program start on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(environment); // the test's KZ_*_DIR folders
    second.start(binFolder + QStringLiteral("KZ6"), {QStringLiteral("/home/jean/Devis 2.dvz")});
    ASSERT_TRUE(second.waitForFinished(30000)) << second.errorString().toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(TestFolders::readLines(handOffFilePath()), QStringList{QStringLiteral("/home/jean/Devis 2.dvz")});

    // Cleared before the handler is called by hand, so the test need not wait for the timer's
    // interval.
    WindowsDisabled = 0;
    first->Timer2_Timer();
    EXPECT_EQ(opened, QStringList{QStringLiteral("/home/jean/Devis 2.dvz")});
    EXPECT_FALSE(QFile::exists(handOffFilePath()));
    EXPECT_TRUE(first->timer2()->isActive()) << "the poll goes on";
}
