// A story that fails in one of the steps the story helpers take for it (an
// estimate that does not reopen, a button the dialog does not have) names
// its own line, the one that asked for the step: the reader of a failed run
// goes straight to the story's place, not to the helper's.

#include "story.h"

#include <QWidget>
#include <gtest/gtest-spi.h>

using namespace kz;

namespace {

class StoryHelpersStory : public Story
{
protected:
    // Runs `steps`, keeping their failures from the test's own result, and
    // checks that each is reported at `line` of this file.
    static void expectFailuresAt(const int &line, const std::function<void()> &steps)
    {
        ::testing::TestPartResultArray failures;
        {
            const ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            steps();
        }
        ASSERT_GT(failures.size(), 0);
        for (int i = 0; i < failures.size(); ++i) {
            const ::testing::TestPartResult &failure = failures.GetTestPartResult(i);
            EXPECT_TRUE(failure.fatally_failed()) << failure.message();
            ASSERT_NE(failure.file_name(), nullptr) << failure.message();
            EXPECT_TRUE(QString::fromUtf8(failure.file_name()).endsWith(QStringLiteral("story_helpers_story_test.cpp")))
                << failure.file_name() << ": " << failure.message();
            EXPECT_EQ(failure.line_number(), line) << failure.message();
        }
    }
};

} // namespace

TEST_F(StoryHelpersStory, AFailedStepOfAHelperNamesTheStorysOwnLine)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Essai.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();

    // Saved and closed, then a file that is not there asked for.
    int line = 0;
    expectFailuresAt(line, [&] {
        line = __LINE__ + 1;
        saveCloseAndReopen(dataFile(QStringLiteral("Absent.DVZ")));
    });
    EXPECT_EQ(openWindows(), 0);

    // A button a window does not have.
    QWidget window;
    expectFailuresAt(line, [&] {
        line = __LINE__ + 1;
        clickButton(window, "Command1");
    });
}
