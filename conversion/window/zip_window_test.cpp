/*
 * Runs the archive window once per outcome with a job that, while it runs, may press the button,
 * reports progress and tries to close the window. The job reaches the window through a pointer
 * that is filled only after the window is built, so it must not run before exec() shows the
 * window. The outcome is read once exec() has returned, and the shared estimate file host must
 * then hold no progress callback.
 */
#include "zip_window.h"

#include "common/estimatefile/estimate_file_host.h"
#include "tests/support/language_file.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace kz::conversion {
namespace {

TEST(ZipUnzipTest, TheJobsOutcomeIsWhatTheJobAnsweredUnlessTheUserGaveItUp)
{
    loadLanguageFileForTests();
    struct Case
    {
        const char *name;
        ZipJob job;
        bool succeeds;
        bool userGivesUp;
        QString result;
    };
    const Case cases[] = {
        {"an unpacking done", ZipJob::Unpack, true, false, QString()},
        {"an unpacking failed", ZipJob::Unpack, false, false, QStringLiteral("ERROR")},
        {"an unpacking given up while it ran", ZipJob::Unpack, true, true, QStringLiteral("CANCELED")},
        {"a packing done", ZipJob::Pack, true, false, QString()},
        {"a packing failed", ZipJob::Pack, false, false, QStringLiteral("ERROR")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZipUnzip *window = nullptr;
        // Both start at values that the checks below refuse, so a job that did not run at all
        // fails the test.
        bool stillShown = false;
        int progressShown = -1;
        ZipUnzip zip(c.job, QStringLiteral("/chantiers/Ecole.DVZ"), QStringLiteral("/chantiers/Ecole.DEV"), [&] {
            auto *cancel = window->findChild<QPushButton *>(QStringLiteral("Command1"));
            EXPECT_EQ(cancel->isVisible(), c.job == ZipJob::Unpack) << "a packed archive cannot be given up";
            // The job still answers true in this case, so "CANCELED" shows that giving up
            // outweighs success.
            if (c.userGivesUp)
                cancel->click();
            reportEstimateFileProgress(40);
            progressShown = window->findChild<QProgressBar *>(QStringLiteral("MajorStatusCTRL"))->value();
            // The user's close box does not end a running job.
            window->close();
            stillShown = window->isVisible();
            return c.succeeds;
        });
        window = &zip;
        zip.exec();
        EXPECT_EQ(zip.result(), c.result);
        EXPECT_TRUE(stillShown);
        EXPECT_EQ(progressShown, 40);
        EXPECT_FALSE(zip.isVisible());
        EXPECT_EQ(zip.findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("Ecole.DVZ"));
    }
    EXPECT_FALSE(estimateFileHost().progress) << "the progress goes back to nobody";
}

} // namespace
} // namespace kz::conversion
