/*
 * Checks the path helpers that opening and saving rely on. The extension and stamp tests are plain
 * tables of inputs and results. The others build a DocumentsTestBed first, because they need its
 * user folder or the shared EstimateWindows table, which they fill by hand or through
 * openEstimateFile before asking GetWindowFileName for a name.
 */
#include "common/estimatefile/estimate_paths.h"

#include "documents_test_support.h"
#include "estimate_opening.h"
#include "window_file_names.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(EstimatePaths, ExtensionsCompareWithoutCaseOnPathsOfFourCharactersOrMore)
{
    const struct { const char *path; const char *extension; bool has; } cases[] = {
        {"/a/Devis.dvz", ".DVZ", true}, {"/a/Devis.DVZ", ".DVZ", true}, {"/a/Devis.dev", ".DVZ", false},
        {".dvz", ".DVZ", true},         {"dvz", ".DVZ", false},         {"", ".DEV", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(hasExtension(QString::fromLatin1(c.path), QString::fromLatin1(c.extension)), c.has);
    }
}

TEST(EstimatePaths, TheWorkingCopyStampCountsSecondsSinceMidnight)
{
    const struct { int h, m, s; const char *stamp; } cases[] = {
        {0, 0, 0, "~0"}, {0, 1, 5, "~65"}, {23, 59, 59, "~86399"},
    };
    // The stamp depends on the time alone and is not padded: 0:01:05 gives 60 + 5, so "~65",
    // whereas saveAsCacheName pads its seconds to five digits.
    for (const auto &c : cases)
        EXPECT_EQ(workingCopyStamp(QDateTime(QDate(2026, 1, 2), QTime(c.h, c.m, c.s))), QString::fromLatin1(c.stamp));
}

TEST(EstimatePaths, UnnamedEstimatesLieInTheTempFolderOrBelowIt)
{
    DocumentsTestBed bed;
    QDir().mkpath(TempPath + QStringLiteral("sub"));
    // The link's own text lies outside TempPath, so the third case holds only if the folder link
    // is resolved; the test creates no Devis.DEV there.
    QFile::link(TempPath, bed.user() + QStringLiteral("temp-link"));
    const struct { QString path; bool inTemp; } cases[] = {
        {TempPath + QStringLiteral("VazuzivTempFile~1~.DEV"), true},
        {TempPath + QStringLiteral("sub/Devis.DEV"), true},
        {bed.user() + QStringLiteral("temp-link/Devis.DEV"), true},
        {bed.user() + QStringLiteral("Devis.DEV"), false},
        {QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(isInTempFolder(c.path), c.inTemp);
    }
}

TEST(EstimatePaths, TheShownNameIsTheArchiveWhenThereIsOne)
{
    DocumentsTestBed bed;
    const int slot = AllocEstimateWindowSlot();
    EstimateWindows[slot].WindowFilePath = cacheFolder() + QStringLiteral("Devis~5.dev");
    EXPECT_EQ(GetWindowFileName(slot), cacheFolder() + QStringLiteral("Devis~5.dev"));
    EstimateWindows[slot].WindowArchivePath = bed.user() + QStringLiteral("Devis.dvz");
    EXPECT_EQ(GetWindowFileName(slot), bed.user() + QStringLiteral("Devis.dvz"));
    // Outer blanks and letter case must not hide an open estimate.
    EXPECT_TRUE(isEstimateOpenInWindow(QStringLiteral(" ") + (bed.user() + QStringLiteral("devis.dvz ")).toUpper()));
    // The second argument leaves out that window, as checkedTarget does with the window being
    // saved.
    EXPECT_FALSE(isEstimateOpenInWindow(bed.user() + QStringLiteral("Devis.dvz"), slot));
    EXPECT_EQ(GetWindowFileName(slot + 1), QString());
}

TEST(EstimatePaths, TheSharingUserIsTakenFromTheActiveWindowsFileName)
{
    DocumentsTestBed bed;
    OpeningRequest request;
    const QString dev = bed.user() + QStringLiteral("Devis {durand }.DEV");
    DocumentsTestBed::makeEstimate(dev);
    request.path = dev;
    const int slot = openEstimateFile(request);
    ASSERT_GE(slot, 0);
    CurrentWindowIndex = qint16(slot);
    // The returned name is dropped; what counts is the sharing user in the document state,
    // "{durand }" being trimmed and put in capitals.
    GetWindowFileName(slot);
    EXPECT_EQ(bed.window(slot)->documentState().TheGlobalSharingUSER, QStringLiteral("DURAND"));
}

} // namespace
} // namespace kz
