/*
 * Runs the shut-down against a real ROREV and the global window registry, with stub estimates that
 * either free their slot or set QuitRefused. The outcome is read from three places: the slots
 * still in use, the temporary files left in a test folder, and programEnded. The registry,
 * WindowsDisabled and KeepRunningAfterQuit are globals, so SetUp puts them back before each test.
 */
#include "shutdown.h"

#include "rorev.h"

#include "common/folders.h"
#include "common/scripted_prompts.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kz;

namespace {

// An estimate window whose close command either closes it (freeing its slot)
// or is refused as when the user cancels the save question.
class ClosingWindow : public RegisteredEstimateWindow
{
public:
    int slot = -1;
    bool refuses = false;
    bool closeAsked = false;
    View TheWhereAmI() const override { return View::A; }
    void unloadWindow() override {}
    void setWindowEnabled(bool) override {}
    void setTreeEnabled(bool) override {}
    void setGridEnabled(int, bool) override {}
    void focusTree() override {}
    void focusGrid(int) override {}
    void commitAndBeginTransaction() override {}
    void activateWindow() override {}
    // The answer is complete when the call returns, as CloseAllAndQuit reads QuitRefused straight
    // afterwards. A refusal leaves the slot in use.
    void closeEstimate() override
    {
        closeAsked = true;
        if (refuses)
            QuitRefused = true;
        else
            FreeEstimateWindowSlot(slot);
    }
};

class ShutdownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TempPath = m_folders.temp();
        EstimateWindows.reset();
        WindowsDisabled = 0;
        KeepRunningAfterQuit = false;
    }
    // The registry holds plain pointers into m_windows, which end with the fixture.
    void TearDown() override { EstimateWindows.reset(); }

    // Takes at most three, the size of m_windows. Each stub learns its slot number because
    // closeEstimate has to free that very slot.
    void openWindows(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int slot = AllocEstimateWindowSlot();
            m_windows[i].slot = slot;
            EstimateWindows[slot].SlotWindow = &m_windows[i];
            EstimateWindows[slot].WindowInUse = -1;
        }
        // Makes the first window the current one, so it is asked first and the loop then goes on
        // with the others.
        CurrentWindowIndex = 0;
    }
    void writeTempFiles(int count)
    {
        for (int i = 0; i < count; ++i)
            TestFolders::writeLines(m_folders.temp() + QStringLiteral("VazuzivTempFile~%1.tmp").arg(i), {});
    }
    int tempFileCount() const
    {
        return int(QDir(m_folders.temp()).entryList({QStringLiteral("VazuzivTempFile~*")}, QDir::Files).size());
    }

    TestFolders m_folders;
    ScopedScriptedPrompts m_prompts;
    ClosingWindow m_windows[3];
    ROREV m_mainWindow;
};

} // namespace

TEST_F(ShutdownTest, WithNoEstimateOpenTheProgramEndsAtOnceAndDeletesNothing)
{
    writeTempFiles(2);
    // With no slot in use the request goes directly to QuitCommand, which deletes no files; hence
    // both are still there.
    MDIForm_QueryUnload(m_mainWindow, CloseRequestSource::User);
    EXPECT_TRUE(m_mainWindow.programEnded());
    EXPECT_EQ(tempFileCount(), 2);
}

TEST_F(ShutdownTest, ARefusedCloseKeepsTheProgramAndTheLaterWindows)
{
    openWindows(3);
    // Slot 0 closes, slot 1 refuses, and the return after that refusal keeps slot 2 from being
    // asked.
    m_windows[1].refuses = true;
    MDIForm_QueryUnload(m_mainWindow, CloseRequestSource::User);
    EXPECT_FALSE(EstimateWindows.isInUse(0));
    EXPECT_TRUE(EstimateWindows.isInUse(1));
    EXPECT_TRUE(EstimateWindows.isInUse(2));
    EXPECT_FALSE(m_windows[2].closeAsked) << "the sequence stops at the refusal";
    EXPECT_FALSE(m_mainWindow.programEnded());
}

TEST_F(ShutdownTest, ClosingEveryWindowDeletesTheTemporaryFilesAndEnds)
{
    openWindows(3);
    writeTempFiles(3);
    MDIForm_QueryUnload(m_mainWindow, CloseRequestSource::User);
    EXPECT_FALSE(EstimateWindows.anyInUse());
    EXPECT_EQ(tempFileCount(), 0);
    EXPECT_TRUE(m_mainWindow.programEnded());
}

TEST_F(ShutdownTest, ACloseRequestFromCodeStillAsksEveryEstimate)
{
    openWindows(2);
    // The first window asked refuses, so the source Code alone must not carry the request past it.
    m_windows[0].refuses = true;
    MDIForm_QueryUnload(m_mainWindow, CloseRequestSource::Code);
    EXPECT_TRUE(m_windows[0].closeAsked);
    EXPECT_FALSE(m_mainWindow.programEnded()) << "no unsaved estimate is dropped";
}

TEST_F(ShutdownTest, TheUserCannotCloseWhileAnOperationRuns)
{
    // No estimate is open, so without the early return for -1 this request would reach QuitCommand
    // and end the program.
    WindowsDisabled = -1;
    MDIForm_QueryUnload(m_mainWindow, CloseRequestSource::User);
    EXPECT_FALSE(m_mainWindow.programEnded());
    WindowsDisabled = 0;
}

TEST_F(ShutdownTest, AtMost501TemporaryFilesGoAtOnce)
{
    // One call takes 501 of the 600 files, which leaves 99 for a later call.
    writeTempFiles(600);
    DeleteProgramTempFiles();
    EXPECT_EQ(tempFileCount(), 99);
}
