/*
 * Runs the archive functions on real files in a test bed's folders and checks what is left on disk
 * and which messages were shown. Most tests build an archive with makeArchive or write plain text
 * files named like databases, call ZipOrUnzipEstimate in one mode, then compare contents, since
 * short distinct texts show which entry ended up where. The later tests cover the recorded
 * working-copy path and EmptyFolder. GoogleTest builds a new fixture for each test, so files and
 * prompts are set up afresh in each one.
 */
#include "estimate_archive.h"

#include "estimating/documents/documents_test_support.h"
#include "estimate_lock.h"
#include "estimate_paths.h"
#include "option_rows.h"

#include "platform/zip/archive.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace kz {
namespace {

class EstimateArchiveTest : public ::testing::Test
{
protected:
    QString user(const QString &name) const { return m_bed.user() + name; }

    // An archive made of `entries` (files written with the given contents).
    void makeArchive(const QString &archive, const QList<QPair<QString, QByteArray>> &entries)
    {
        // Entries are numbered in list order, so the first becomes entry 0. The sources are
        // written to "src/", away from the archive, because a ".DEV" or ".BAK" beside it would
        // change what an unzip does.
        for (const auto &[name, data] : entries) {
            const QString file = m_bed.user() + QStringLiteral("src/") + name;
            QDir().mkpath(m_bed.user() + QStringLiteral("src/"));
            DocumentsTestBed::writeContent(file, data);
            // A failing ASSERT here leaves only this helper; the calling test carries on with an
            // incomplete archive.
            ASSERT_EQ(zip::addFile(archive, file), zip::WriteResult::Ok);
        }
    }

    DocumentsTestBed m_bed;
};

// Both cases fail, but with a different message and icon, depending on whether "Devis.DEV" exists.
TEST_F(EstimateArchiveTest, MissingArchiveNamesWhetherADatabaseLiesBesideIt)
{
    const struct { bool databaseBeside; int message; MessageIcon icon; } cases[] = {
        {true, 2599, MessageIcon::Exclamation},
        {false, 2592, MessageIcon::Critical},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // The cases share one test bed. The prompts of the first would spoil the count of exactly
        // one call, and its database would turn the second case into a repeat of the first.
        m_bed.prompts().clear();
        QFile::remove(user("Devis.DEV"));
        if (c.databaseBeside)
            DocumentsTestBed::writeContent(user("Devis.DEV"), "db");
        EXPECT_FALSE(ZipOrUnzipEstimate({}, user("Devis.dvz"), ArchiveMode::Beside));
        ASSERT_EQ(m_bed.prompts().calls().size(), 1);
        EXPECT_TRUE(m_bed.shown(c.message));
        EXPECT_EQ(m_bed.prompts().calls().at(0).message.icon, c.icon);
    }
}

// An existing database is refused and keeps its content, and no ".BAK" appears either. Once it is
// gone, the same archive unzips, and its only entry supplies both files because no ".BAK" was
// there before.
TEST_F(EstimateArchiveTest, UnzipsBesideTheArchiveOnlyWhenNoDatabaseIsThere)
{
    makeArchive(user("Devis.dvz"), {{"a.dev", "entry zero"}});
    DocumentsTestBed::writeContent(user("Devis.DEV"), "mine");
    EXPECT_FALSE(ZipOrUnzipEstimate({}, user("Devis.dvz"), ArchiveMode::Beside));
    EXPECT_TRUE(m_bed.shown(573));
    EXPECT_EQ(DocumentsTestBed::contentOf(user("Devis.DEV")), "mine");
    EXPECT_FALSE(QFileInfo::exists(user("Devis.BAK")));

    QFile::remove(user("Devis.DEV"));
    EXPECT_TRUE(ZipOrUnzipEstimate({}, user("Devis.dvz"), ArchiveMode::Beside));
    EXPECT_EQ(DocumentsTestBed::contentOf(user("Devis.DEV")), "entry zero");
    EXPECT_EQ(DocumentsTestBed::contentOf(user("Devis.BAK")), "entry zero");
    EXPECT_TRUE(QFileInfo::exists(user("Devis.dvz")));
}

// The same situation that is refused beside the archive is resolved in the cache by replacing the
// file.
TEST_F(EstimateArchiveTest, UnzipIntoTheCacheReplacesAStaleCopy)
{
    makeArchive(user("Devis.dvz"), {{"a.dev", "fresh"}});
    DocumentsTestBed::writeContent(cacheFolder() + QStringLiteral("Devis.DEV"), "stale");
    EXPECT_TRUE(ZipOrUnzipEstimate({}, user("Devis.dvz"), ArchiveMode::DezipInCache));
    EXPECT_EQ(DocumentsTestBed::contentOf(cacheFolder() + QStringLiteral("Devis.DEV")), "fresh");
}

// The existing ".BAK" makes the unzip ask for entry 1, which the first archive lacks. The failure
// must take back the extracted "Devis.DEV" and leave the archive, which is then the only copy of
// the database.
TEST_F(EstimateArchiveTest, KillArchiveWithoutSafetyEntryKeepsTheArchive)
{
    makeArchive(user("Devis.dvz"), {{"a.dev", "zero"}});
    DocumentsTestBed::writeContent(user("Devis.BAK"), "old bak");
    EXPECT_FALSE(ZipOrUnzipEstimate({}, user("Devis.dvz"), ArchiveMode::KillArchive));
    EXPECT_TRUE(m_bed.shown(2491));
    EXPECT_FALSE(QFileInfo::exists(user("Devis.DEV")));
    EXPECT_TRUE(QFileInfo::exists(user("Devis.dvz")));

    // addFile would append to the existing archive, so it is removed before one with two entries
    // is built. The ".BAK" is written again because its presence is what selects entry 1.
    QFile::remove(user("Devis.dvz"));
    makeArchive(user("Devis.dvz"), {{"a.dev", "zero"}, {"a.bak", "one"}});
    DocumentsTestBed::writeContent(user("Devis.BAK"), "old bak");
    EXPECT_TRUE(ZipOrUnzipEstimate({}, user("Devis.dvz"), ArchiveMode::KillArchive));
    EXPECT_EQ(DocumentsTestBed::contentOf(user("Devis.DEV")), "zero");
    EXPECT_EQ(DocumentsTestBed::contentOf(user("Devis.BAK")), "one");
    EXPECT_FALSE(QFileInfo::exists(user("Devis.dvz")));
}

// The texts have different lengths, 8 bytes for "database" and 6 for "backup", so the entry sizes
// prove the order: database first, safety copy second. The sizes also show that completing these
// plain text files before zipping leaves their length alone.
TEST_F(EstimateArchiveTest, ZippingADatabaseWithItsBackupMakesTwoEntriesAndRemovesBoth)
{
    DocumentsTestBed::writeContent(user("Devis.DEV"), "database");
    DocumentsTestBed::writeContent(user("Devis.BAK"), "backup");
    EXPECT_TRUE(ZipOrUnzipEstimate(user("Devis.DEV"), {}, ArchiveMode::Beside));
    QList<zip::Entry> entries;
    ASSERT_EQ(zip::listEntries(user("Devis.DVZ"), &entries), zip::ReadResult::Ok);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).size, 8);
    EXPECT_EQ(entries.at(1).size, 6);
    EXPECT_FALSE(QFileInfo::exists(user("Devis.DEV")));
    EXPECT_FALSE(QFileInfo::exists(user("Devis.BAK")));
}

// The No is queued before the call that asks. Comparing the archive byte for byte shows that it
// was not rewritten, and the database must survive as well.
TEST_F(EstimateArchiveTest, DecliningToReplaceAnArchiveLeavesBothFiles)
{
    makeArchive(user("Devis.DVZ"), {{"a.dev", "old"}});
    const QByteArray before = DocumentsTestBed::contentOf(user("Devis.DVZ"));
    DocumentsTestBed::writeContent(user("Devis.DEV"), "new");
    m_bed.prompts().queueAnswer(MessageAnswer::No);
    EXPECT_FALSE(ZipOrUnzipEstimate(user("Devis.DEV"), {}, ArchiveMode::Beside));
    EXPECT_TRUE(m_bed.shown(576));
    EXPECT_EQ(DocumentsTestBed::contentOf(user("Devis.DVZ")), before);
    EXPECT_EQ(DocumentsTestBed::contentOf(user("Devis.DEV")), "new");
}

TEST_F(EstimateArchiveTest, ADatabaseOpenInAWindowIsZippedOnlyAsTheCurrentFile)
{
    DocumentsTestBed::writeContent(user("Devis.DEV"), "open");
    const int slot = AllocEstimateWindowSlot();
    // The window's path is in lower case while the call uses "Devis.DEV", so the comparison of
    // open files has to ignore case for the refusal to happen.
    EstimateWindows[slot].WindowFilePath = user("devis.dev");
    EXPECT_FALSE(ZipOrUnzipEstimate(user("Devis.DEV"), {}, ArchiveMode::Beside));
    EXPECT_TRUE(m_bed.shown(2606));
    // The open database may still be saved into another archive, and it stays on disk afterwards.
    EXPECT_TRUE(ZipOrUnzipEstimate(user("Devis.DEV"), lastSaveFolder() + QStringLiteral("copy.dvz"),
                                   ArchiveMode::ZipCurrentFile));
    EXPECT_TRUE(QFileInfo::exists(user("Devis.DEV")));
    EXPECT_TRUE(QFileInfo::exists(lastSaveFolder() + QStringLiteral("copy.dvz")));
}

// Covers both directions in which a locked file would be deleted: the database after a zip, the
// archive after KillArchive. The missing "Other.DEV" at the end shows that the lock is checked
// before extraction starts.
TEST_F(EstimateArchiveTest, AFileLockedByAnOpenEstimateIsNeitherZippedNorUnzippedAway)
{
    DocumentsTestBed::writeContent(user("Devis.DEV"), "held elsewhere");
    EstimateFileLock held;
    ASSERT_TRUE(held.lock(user("Devis.DEV")));
    EXPECT_FALSE(ZipOrUnzipEstimate(user("Devis.DEV"), {}, ArchiveMode::Beside));
    EXPECT_TRUE(QFileInfo::exists(user("Devis.DEV")));
    // The lock is given up before the file is deleted, and the same object then locks the second
    // file.
    held.release();
    QFile::remove(user("Devis.DEV"));

    makeArchive(user("Other.dvz"), {{"a.dev", "zero"}, {"a.bak", "one"}});
    ASSERT_TRUE(held.lock(user("Other.dvz")));
    EXPECT_FALSE(ZipOrUnzipEstimate({}, user("Other.dvz"), ArchiveMode::KillArchive));
    EXPECT_TRUE(QFileInfo::exists(user("Other.dvz")));
    EXPECT_FALSE(QFileInfo::exists(user("Other.DEV")));
}

TEST_F(EstimateArchiveTest, AFailedZipLeavesTheOldArchiveIntact)
{
    makeArchive(user("Devis.dvz"), {{"a.dev", "good old content"}});
    const QByteArray before = DocumentsTestBed::contentOf(user("Devis.dvz"));
    // A folder by the database's name cannot be added to an archive.
    QDir().mkpath(user("Work.DEV"));
    // The folder passes the check that the source exists, so the failure comes in a later step.
    // Message 2484 heads the error of completing the database as well as that of adding it. The
    // old archive must be unchanged and no ".kzw" file may remain.
    EXPECT_FALSE(ZipOrUnzipEstimate(user("Work.DEV"), user("Devis.dvz"), ArchiveMode::ZipCurrentFile));
    EXPECT_TRUE(m_bed.shown(2484));
    EXPECT_EQ(DocumentsTestBed::contentOf(user("Devis.dvz")), before);
    EXPECT_FALSE(QFileInfo::exists(user("Devis.dvz.kzw")));
}

TEST_F(EstimateArchiveTest, RecordedWorkingCopyIsTrustedOnlyInsideTheCacheFolder)
{
    makeArchive(user("Devis.dvz"), {{"a.dev", "zero"}});
    const QString inCache = cacheFolder() + QStringLiteral("Devis~100.dev");
    const QString outside = user("Elsewhere.dev");
    DocumentsTestBed::writeContent(inCache, "copy");
    DocumentsTestBed::writeContent(outside, "not ours");
    // In order: a valid copy, a file that does not exist, a file outside the cache, a path that
    // begins with the cache folder but climbs out of it, and an empty record. The fourth would get
    // past a plain comparison of prefixes.
    const struct { QString comment; QString expected; } cases[] = {
        {inCache, inCache},
        {cacheFolder() + QStringLiteral("Deleted~1.dev"), {}},
        {outside, {}},
        {cacheFolder() + QStringLiteral("../user/Elsewhere.dev"), {}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.comment.toStdString());
        // Starts as false so that the check below proves the ".DVZ" ending alone set it.
        bool zipped = false;
        ASSERT_TRUE(WriteFullNameInCache(user("Devis.dvz"), c.comment, zipped));
        EXPECT_TRUE(zipped);
        EXPECT_EQ(ReadFullNameInCache(user("Devis.dvz"), true), c.expected);
    }
    // Reading and writing the record stays silent, even for the paths that are refused.
    EXPECT_TRUE(m_bed.prompts().calls().isEmpty());
}

// The default text options of a new estimate contain no "Full_Name_In_Cache", so writing cannot
// count on a row being there. A ".DEV" path leaves `zipped` false, and a database that cannot be
// opened reads as an empty path.
TEST_F(EstimateArchiveTest, WritingTheRecordedPathIntoADatabaseAddsItsRow)
{
    const QString dev = user("Plain.DEV");
    DocumentsTestBed::makeEstimate(dev);
    const QString inCache = cacheFolder() + QStringLiteral("Plain~5.dev");
    DocumentsTestBed::writeContent(inCache, "copy");
    bool zipped = false;
    ASSERT_TRUE(WriteFullNameInCache(dev, inCache, zipped));
    EXPECT_FALSE(zipped);
    EXPECT_EQ(ReadFullNameInCache(dev, false), inCache);
    EXPECT_EQ(ReadFullNameInCache(user("Missing.DEV"), false), QString());
}

TEST_F(EstimateArchiveTest, EmptyFolderStopsAtTheFileToKeep)
{
    const QString folder = m_bed.user() + QStringLiteral("empty/");
    QDir().mkpath(folder);
    for (const char *name : {"a", "b", "c"})
        DocumentsTestBed::writeContent(folder + QLatin1String(name), "x");
    // The name to keep is empty, so the loop never stops early and all three files go.
    EmptyFolder(folder, {});
    EXPECT_TRUE(DocumentsTestBed::filesIn(folder).isEmpty());
}

} // namespace
} // namespace kz
