/*
 * Checks the handling of estimate copies, mostly on real files in a fresh test bed: the order and
 * filtering of the cache list, the proposed names, the emptying of a folder and the cleared cache
 * pointer. An open window is simulated by filling slot 0 of the registry, which the tested
 * functions read. Messages read "<n>" in the test bed, so the expected texts contain numbers such
 * as <489>.
 */
#include "estimate_copies.h"

#include "documents_test_support.h"
#include "common/estimatefile/estimate_paths.h"
#include "common/estimatefile/option_rows.h"

#include "common/estimatefile/estimate_lock.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace kz {
namespace {

void touch(const QString &path, const QDateTime &when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    // The byte must be written before the time is set: a write left until closing would move the
    // modification time to now.
    file.flush();
    file.setFileTime(when, QFileDevice::FileModificationTime);
}

TEST(EstimateCopies, TheCacheListShowsNewestFirstWithoutOpenCopiesLocksOrSideFiles)
{
    DocumentsTestBed bed;
    const QDateTime now = QDateTime::currentDateTime();
    touch(cacheFolder() + QStringLiteral("Devis.DVZ <486> 01-12-26 <765> 10-00-00).DEV"), now.addDays(-3));
    touch(cacheFolder() + QStringLiteral("Chantier~41234.dev"), now.addDays(-1));
    touch(cacheFolder() + QStringLiteral("Ouvert~500.dev"), now);
    touch(cacheFolder() + QStringLiteral("Ouvert~500.dev-wal"), now);
    touch(cacheFolder() + QStringLiteral("Ouvert~500.LDB"), now);
    // Four characters, one fewer than the shortest name the list accepts.
    touch(cacheFolder() + QStringLiteral("a.tm"), now);
    EstimateWindows[0].WindowInUse = -1;
    EstimateWindows[0].WindowFilePath = cacheFolder() + QStringLiteral("Ouvert~500.dev");

    const QList<CacheEntry> entries = cacheEntries();
    ASSERT_EQ(entries.size(), 2);
    const QDateTime yesterday = now.addDays(-1);
    EXPECT_EQ(entries[0].fileName, QStringLiteral("Chantier~41234.dev"));
    EXPECT_EQ(entries[0].shown, (QStringLiteral("Chantier~41234.dev <489> ") + yesterday.toString(QStringLiteral("dd-MM-yy")) +
                                 QStringLiteral(" <765> ") + yesterday.toString(QStringLiteral("hh-mm-ss")) +
                                 QStringLiteral(").DEV")).toLower());
    // This name already carries its date and does not end in a tilde number, so it is only put in
    // lower case.
    EXPECT_EQ(entries[1].shown, QStringLiteral("devis.dvz <486> 01-12-26 <765> 10-00-00).dev"));
}

TEST(EstimateCopies, ASavedCopyIsProposedUnderTheNameOfItsEstimate)
{
    // The rows cover a leftover with its added text, a closed archive, a closed plain file, a bare
    // working copy and a name without any marker.
    const struct
    {
        const char *entry;
        const char *proposed;
    } cases[] = {
        {"chantier~41234.dev (copie de travail laissée ouverte le 13-12-26 à 10-00-00).dev", "chantier.DEV"},
        {"devis.dvz (fermé sans modification le 01-12-26 à 10-00-00).dev", "devis.DEV"},
        {"atelier.dev (fermé le 01-12-26).dev", "atelier.DEV"},
        {"chantier~7.dev", "chantier.DEV"},
        {"notes.txt", "notes.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(proposedCacheCopyName(QString::fromUtf8(c.entry)), QString::fromUtf8(c.proposed)) << c.entry;
}

TEST(EstimateCopies, EmptyingAFolderKeepsWhatAnEstimateHolds)
{
    DocumentsTestBed bed;
    const QString working = cacheFolder() + QStringLiteral("Ouvert~500.dev");
    const QString locked = cacheFolder() + QStringLiteral("Autre.DVZ");
    const QString elsewhere = cacheFolder() + QStringLiteral("Ailleurs~9.dev");
    const QString free = cacheFolder() + QStringLiteral("Libre~10.dev");
    for (const QString &path : {working, elsewhere, free})
        DocumentsTestBed::makeEstimate(path);
    // A single byte is no real archive, but the check does not open .DVZ files: the lock alone
    // holds this one.
    touch(locked, QDateTime::currentDateTime());
    EstimateWindows[0].WindowInUse = -1;
    EstimateWindows[0].WindowFilePath = working;
    EstimateFileLock lock;
    ASSERT_TRUE(lock.lock(locked));
    // A second connection, kept open to the end of the test, makes the exclusive open fail.
    db::Workspace other;
    db::Database open = other.openDatabase(elsewhere);

    EXPECT_EQ(emptyCopiesFolder(cacheFolder()), 3);
    EXPECT_TRUE(QFileInfo::exists(working));
    EXPECT_TRUE(QFileInfo::exists(locked));
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    EXPECT_FALSE(QFileInfo::exists(free));
}

TEST(EstimateCopies, ASavedCopyNoLongerPointsToAWorkingCopy)
{
    DocumentsTestBed bed;
    const QString copy = bed.user() + QStringLiteral("Repris.DEV");
    DocumentsTestBed::makeEstimate(copy);
    DocumentsTestBed::makeEstimate(cacheFolder() + QStringLiteral("Repris~1.dev"));
    {
        // This connection ends with its scope, before detachSavedCopy opens the file exclusively.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(copy);
        writeTextOption(database, QStringLiteral("Full_Name_In_Cache"), cacheFolder() + QStringLiteral("Repris~1.dev"));
    }
    detachSavedCopy(copy);
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(copy, {false, true, {}});
    // A "?" here would mean that the row is gone: the option must still exist, with an empty text.
    EXPECT_EQ(readTextOption(database, QStringLiteral("Full_Name_In_Cache")).value_or(QStringLiteral("?")), QString());
}

} // namespace
} // namespace kz
