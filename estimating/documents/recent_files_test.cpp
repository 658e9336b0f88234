/*
 * Exercises the recent-files list, the pruning of kept copies and the removal of leftovers against
 * real files and a real INI file. The tests share one fixture, whose test bed supplies the folders
 * and writes the sample files. A pruning test first writes files, then sets their modification
 * times by hand, then sets Settings.CacheKeepCount and calls the function, because age decides
 * what is kept. The outcome is read back from disk or from the INI file, not from values held in
 * memory.
 */
#include "recent_files.h"

#include "documents_test_support.h"
#include "common/estimatefile/estimate_archive.h"
#include "estimate_opening.h"
#include "document_host.h"

#include "common/folders.h"
#include "common/ini_file.h"
#include "common/message_table.h"
#include "common/settings_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kz {
namespace {

class RecentFilesTest : public ::testing::Test
{
protected:
    // Reads the four entries back from the INI file, so a test checks what was stored. The result
    // has four elements in every case, and an unused slot is expected to read as an empty string.
    QStringList recentList() const
    {
        QStringList entries;
        for (int n = 1; n <= 4; ++n)
            entries.append(ReadIniValue(QStringLiteral("Vazuziv"), QStringLiteral("RecentFile%1").arg(n),
                                        DataPath + QStringLiteral("KZV.INI")));
        return entries;
    }

    // `count` files of the last-save folder, one minute apart, the newest first by name.
    void makeDatedFiles(int count)
    {
        // Starting a day back keeps the dates in the past: the largest count used here, 120, adds
        // only two hours.
        const QDateTime start = QDateTime::currentDateTime().addDays(-1);
        for (int i = 0; i < count; ++i) {
            // Padding to three digits makes the order by name the order by number, so copy002
            // sorts before copy010.
            const QString path = lastSaveFolder() + QStringLiteral("copy%1.dvz").arg(i, 3, 10, QLatin1Char('0'));
            DocumentsTestBed::writeContent(path, "x");
            QFile file(path);
            // The date is set after the content is written, since writing would renew it, and
            // setFileTime needs the file open.
            file.open(QIODevice::ReadWrite);
            // With a count of 30, copy000 is dated 30 minutes after the start and copy029 one
            // minute after it, so a lower number means a newer file.
            file.setFileTime(start.addSecs(60 * (count - i)), QFileDevice::FileModificationTime);
        }
    }

    // GoogleTest builds a new fixture object for each test, so the bed is constructed again every
    // time.
    DocumentsTestBed m_bed;
};

TEST_F(RecentFilesTest, AnEntryMovesToTheTopAndTheOthersMoveDown)
{
    // The steps build on one another, each starting from the list the previous one left. Adding
    // "b" to d, c, b, a moves it up without a duplicate, and adding it again changes nothing. "E"
    // and "e" count as two entries, so the comparison is case-sensitive.
    const struct { const char *added; QStringList expected; } steps[] = {
        {"a", {"a", "", "", ""}},
        {"b", {"b", "a", "", ""}},
        {"c", {"c", "b", "a", ""}},
        {"d", {"d", "c", "b", "a"}},
        {"b", {"b", "d", "c", "a"}},
        {"b", {"b", "d", "c", "a"}},
        {"e", {"e", "b", "d", "c"}},
        {"E", {"E", "e", "b", "d"}},
        {"d", {"d", "E", "e", "b"}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.added);
        addPathToRecentFiles(QString::fromLatin1(step.added));
        EXPECT_EQ(recentList(), step.expected);
    }
}

TEST_F(RecentFilesTest, OpeningFiveEstimatesKeepsTheLastFourNewestFirst)
{
    // Filled from the front, so it ends as Devis5 to Devis1 and its first four elements are the
    // expected list. Devis1, opened first, is the one that drops out.
    QStringList archives;
    for (int i = 1; i <= 5; ++i) {
        const QString dev = m_bed.user() + QStringLiteral("Devis%1.DEV").arg(i);
        DocumentsTestBed::makeEstimate(dev);
        // Produces the .DVZ next to the .DEV; the archive is what gets opened below.
        ASSERT_TRUE(ZipOrUnzipEstimate(dev, {}, ArchiveMode::Beside));
        OpeningRequest request;
        request.path = m_bed.user() + QStringLiteral("Devis%1.DVZ").arg(i);
        ASSERT_GE(openEstimateFile(request), 0);
        archives.prepend(request.path);
    }
    EXPECT_EQ(recentList(), archives.mid(0, 4)) << "each archive as named on disk";
}

TEST_F(RecentFilesTest, TheToolsShowTheEntriesWhoseFileExistsAndTheListDropsTheOthers)
{
    const QString first = m_bed.user() + QStringLiteral("First.DVZ");
    const QString second = m_bed.user() + QStringLiteral("Second.dvz");
    for (const QString &file : {first, second})
        DocumentsTestBed::writeContent(file, "archive");
    // The last one added comes first, so the stored list is First, Gone, Second before the menu is
    // loaded. Gone.dvz is never written to disk.
    addPathToRecentFiles(second);
    addPathToRecentFiles(m_bed.user() + QStringLiteral("Gone.dvz"));
    addPathToRecentFiles(first);
    QStringList shown;
    QList<int> hidden;
    documentHost().showRecentFileTool = [&](int n, const QString &caption, const QString &tooltip) {
        // The caption and tooltip go in through one two-argument call, so a percent sign followed
        // by a digit in a path is not taken for a placeholder.
        shown.append(QStringLiteral("%1|%2|%3").arg(n).arg(caption, tooltip));
    };
    documentHost().hideRecentFileTool = [&](int n) { hidden.append(n); };
    LoadRecentFilesMenu();
    // One arg() call fills both %1 places, the caption and the tooltip. Second moves up to number
    // 2 because the missing file takes no number.
    EXPECT_EQ(shown, QStringList({QStringLiteral("1|&1 %1|<5195> %1").arg(ShortenPathForMenu(first)),
                                  QStringLiteral("2|&2 %1|<5195> %1").arg(ShortenPathForMenu(second))}));
    // Two entries remain, so tools 3 and 4 are hidden, and the stored list is closed up in the
    // same way.
    EXPECT_EQ(hidden, QList<int>({3, 4}));
    EXPECT_EQ(recentList(), QStringList({first, second, QString(), QString()}));
}

TEST_F(RecentFilesTest, LongPathsAreShortenedAroundTheirLastComponent)
{
    // 1 + 44 + 5 characters make exactly 50, a length that is still returned whole.
    const QString fifty = QStringLiteral("/") + QString(44, QLatin1Char('a')) + QStringLiteral("/b.dv");
    ASSERT_EQ(fifty.size(), 50);
    EXPECT_EQ(ShortenPathForMenu(fifty), fifty);
    const QString tail = QStringLiteral("/Estimate.dvz");
    // 47 + 13 characters make 60. The result keeps the first 40, then " ..." and the last
    // component with its slash, 57 characters in all.
    const QString sixty = QString(47, QLatin1Char('c')) + tail;
    ASSERT_EQ(sixty.size(), 60);
    EXPECT_EQ(ShortenPathForMenu(sixty), sixty.left(40) + QStringLiteral(" ...") + tail);
    // A long path that ends in a slash has no last component to keep, and the result is an empty
    // string.
    EXPECT_EQ(ShortenPathForMenu(QString(60, QLatin1Char('d')) + QStringLiteral("/")), QString());
}

TEST_F(RecentFilesTest, PruningKeepsTheNewestFilesTheSettingsAllow)
{
    // The setting is held between 20 and 99: 5 still keeps 20 files, and 150 keeps 99 of 120. With
    // fewer files than the limit, as with 19, nothing is removed.
    const struct { int setting; int files; int kept; } cases[] = {
        {20, 30, 20}, {20, 21, 20}, {20, 20, 20}, {20, 19, 19}, {5, 30, 20}, {150, 120, 99}, {50, 60, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        // Emptied for each case, or files left by the previous case would be counted in this one.
        QDir(lastSaveFolder()).removeRecursively();
        QDir().mkpath(lastSaveFolder());
        makeDatedFiles(c.files);
        // The lock file must be gone afterwards: it would raise the count, and it sorts after the
        // copies, so it would also be the last name.
        DocumentsTestBed::writeContent(lastSaveFolder() + QStringLiteral("old.LDB"), "lock");
        Settings.CacheKeepCount = c.setting;
        PruneCacheFolder(PrunedFolder::LastSave);
        const QStringList left = DocumentsTestBed::filesIn(lastSaveFolder());
        ASSERT_EQ(left.size(), c.kept);
        // The newest are the lowest numbers.
        EXPECT_EQ(left.last(), QStringLiteral("copy%1.dvz").arg(c.kept - 1, 3, 10, QLatin1Char('0')));
    }
}

// The recovery folder holds copies of archives and of plain estimates: both
// count, and the newest stay.
TEST_F(RecentFilesTest, RecoveryCopiesOfPlainEstimatesArePrunedToo)
{
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < 30; ++i) {
        // Even numbers become archives and odd ones plain estimates. If only one kind were
        // counted, more than 20 files would be left.
        const QString path = recoveryFolder() + QStringLiteral("copy%1.%2").arg(i, 3, 10, QLatin1Char('0'))
                                                    .arg(i % 2 ? QStringLiteral("DEV") : QStringLiteral("dvz"));
        DocumentsTestBed::writeContent(path, "x");
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(start.addSecs(60 * (30 - i)), QFileDevice::FileModificationTime);
    }
    Settings.CacheKeepCount = 20;
    PruneCacheFolder(PrunedFolder::Recovery);
    const QStringList left = DocumentsTestBed::filesIn(recoveryFolder());
    ASSERT_EQ(left.size(), 20);
    EXPECT_EQ(left.first(), QStringLiteral("copy000.dvz"));
    EXPECT_EQ(left.last(), QStringLiteral("copy019.DEV"));
}

// Many copies of one estimate never push out the last copy of another: each
// folder keeps its count of newest files and the newest copy of every estimate.
TEST_F(RecentFilesTest, EveryEstimateKeepsItsNewestCopy)
{
    const QDateTime start = QDateTime::currentDateTime().addDays(-2);
    // The word in the copies' names differs between the two folders, so each folder is tested with
    // names built from its own message.
    const struct { PrunedFolder kind; QString (*folder)(); int word; } folders[] = {
        {PrunedFolder::Recovery, &recoveryFolder, 2519},
        {PrunedFolder::LastSave, &lastSaveFolder, 5904},
    };
    for (const auto &f : folders) {
        SCOPED_TRACE(f.word);
        QDir(f.folder()).removeRecursively();
        QDir().mkpath(f.folder());
        // Minute m: the copy's date; the higher, the newer.
        auto copy = [&](const char *estimate, int minute) {
            const QDateTime when = start.addSecs(60 * minute);
            const QString name = QString::fromUtf8(estimate) + QLatin1Char(' ') + msg(f.word) + QLatin1Char(' ')
                                 + when.toString(QStringLiteral("dd-MM-yyyy hh.mm.ss")) + QStringLiteral(".DVZ");
            DocumentsTestBed::writeContent(f.folder() + name, "x");
            QFile file(f.folder() + name);
            file.open(QIODevice::ReadWrite);
            file.setFileTime(when, QFileDevice::FileModificationTime);
            return name;
        };
        // Both "Autre devis" copies and the one of "Villa" are older than all the "Devis" copies,
        // so by date alone none of them would be among the twenty newest.
        const QString autreNewest = copy("Autre devis", 2);
        copy("Autre devis", 1);
        const QString villaNewest = copy("Villa", 3);
        QStringList devis;
        // Thirty copies, minutes 10 to 39, put in front one by one: devis[0] is minute 39 and
        // devis[19] is minute 20, the oldest expected to stay.
        for (int m = 10; m < 40; ++m)
            devis.prepend(copy("Devis", m));
        Settings.CacheKeepCount = 20;
        PruneCacheFolder(f.kind);
        const QStringList left = DocumentsTestBed::filesIn(f.folder());
        // 20 copies of "Devis" plus one each of the other two estimates. The older "Autre devis"
        // copy, minute 1, goes.
        ASSERT_EQ(left.size(), 22) << left.join(QLatin1Char('|')).toStdString();
        for (int k = 0; k < 20; ++k)
            EXPECT_TRUE(left.contains(devis.at(k))) << devis.at(k).toStdString();
        EXPECT_TRUE(left.contains(autreNewest));
        EXPECT_TRUE(left.contains(villaNewest));
    }
}

// What a run that ended with estimates open left in the cache: a working copy
// stays with what belongs to it; what belongs to no working copy goes, also
// once the pruning has taken its working copy; the copy of a plain file kept
// for a close without saving never counts among the dated copies kept.
TEST_F(RecentFilesTest, AnEndedRunLeavesInTheCacheOnlyWhatCanBeTakenUp)
{
    // Garage has its working copy, so its untouched copy stays despite its 1000 hours. Hangar has
    // none, so its companions go however recent they are. Remise loses its working copy to the
    // pruning, and then its one-hour-old untouched copy goes as well.
    const struct { const char *name; int hoursAgo; bool stays; } files[] = {
        {"Garage~3600.dev", 1, true},
        {"Garage~3600 untouched.dev", 1000, true},
        {"Garage~3600.dev-wal", 1, true},
        {"Garage~3600.dev-shm", 1, true},
        {"Hangar~3700 untouched.dev", 1000, false},
        {"Hangar~3700.dev-wal", 1, false},
        {"Hangar~3700.dev-shm", 1, false},
        {"Remise~3800.dev", 1000, false}, // pruned: twenty newer copies stand
        {"Remise~3800 untouched.dev", 1, false},
        {"Remise~3800.dev-wal", 1000, false},
    };
    QDir().mkpath(cacheFolder());
    const QDateTime now = QDateTime::currentDateTime();
    const auto write = [](const QString &path, const QDateTime &when) {
        DocumentsTestBed::writeContent(path, "x");
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(when, QFileDevice::FileModificationTime);
    };
    for (const auto &f : files)
        write(cacheFolder() + QString::fromUtf8(f.name), now.addSecs(-3600 * f.hoursAgo));
    // Closed copies of other estimates, newer than the oldest working copy.
    for (int i = 0; i < 20; ++i)
        write(cacheFolder() + QStringLiteral("Copie%1.DEV").arg(i, 2, 10, QLatin1Char('0')), now.addSecs(-7200 - 60 * i));
    Settings.CacheKeepCount = 20;
    ClearCacheOfEndedRuns();
    const QStringList left = DocumentsTestBed::filesIn(cacheFolder());
    for (const auto &f : files)
        EXPECT_EQ(left.contains(QString::fromUtf8(f.name)), f.stays) << f.name;
    // Garage at one hour and Copie00 to Copie18 make up the twenty, so Copie19 goes. If the recent
    // untouched copy of Remise were counted, only 18 would be left.
    EXPECT_EQ(left.filter(QStringLiteral("Copie")).size(), 19) << "twenty dated copies with the working copy";
}

// What an interrupted save or comment change left beside an estimate goes;
// the estimate, other estimates' files and other names stay.
TEST_F(RecentFilesTest, LeftoverTemporariesOfAnEstimateAreRemoved)
{
    const QString folder = recoveryFolder();
    // The names that go end in six letters or digits, in .kzw, or in .kzw and six more characters,
    // in either case of the extension. "notes" has five characters and "n1w92a2" seven, so both
    // stay.
    const QStringList names = {QStringLiteral("Devis.DVZ"), QStringLiteral("Devis.DVZ.n1w92a"),
                               QStringLiteral("Devis.dvz.kzw"), QStringLiteral("Devis.DVZ.kzw.AbC123"),
                               QStringLiteral("Devis.DVZ.notes"), QStringLiteral("Devis.DVZ.n1w92a2"),
                               QStringLiteral("Autre.DEV.x1y2z3"), QStringLiteral("Devis.DEV"),
                               QStringLiteral("Devis.txt.a1b2c3")};
    for (const QString &name : names)
        DocumentsTestBed::writeContent(folder + name, "x");
    removeLeftoverTemporaries(folder + QStringLiteral("Devis.DVZ"));
    EXPECT_EQ(DocumentsTestBed::filesIn(folder),
              QStringList({QStringLiteral("Autre.DEV.x1y2z3"), QStringLiteral("Devis.DEV"), QStringLiteral("Devis.DVZ"),
                           QStringLiteral("Devis.DVZ.n1w92a2"), QStringLiteral("Devis.DVZ.notes"),
                           QStringLiteral("Devis.txt.a1b2c3")}));
    // The sweep of the folder also takes Autre.DEV.x1y2z3, although no Autre.DEV exists, and still
    // leaves the .txt name alone.
    removeLeftoverTemporariesIn(folder);
    EXPECT_EQ(DocumentsTestBed::filesIn(folder),
              QStringList({QStringLiteral("Devis.DEV"), QStringLiteral("Devis.DVZ"), QStringLiteral("Devis.DVZ.n1w92a2"),
                           QStringLiteral("Devis.DVZ.notes"), QStringLiteral("Devis.txt.a1b2c3")}));
}

} // namespace
} // namespace kz
