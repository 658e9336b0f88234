// Snapshots kept in the estimate: two taken in the same second are both
// kept, one whose workbook is missing leaves nothing, and each gives back
// the workbooks it was taken with.

#include "reports/engine/snapshots.h"

#include "platform/db/database.h"
#include "platform/db/error.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

// Works on a new, empty estimate for each test, made in a temporary folder that goes away with the
// fixture.
class SnapshotsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = folder.filePath(QStringLiteral("Dupont.DEV"));
        // Closed at once, because the functions under test open the file themselves.
        db::Workspace::defaultWorkspace().createDatabase(path).close();
    }
    // Opens the estimate anew each time, so it sees what was really stored and holds no connection
    // between calls.
    std::vector<Snapshot> listed()
    {
        db::Database estimate = db::Workspace::defaultWorkspace().openDatabase(path);
        return readSnapshots(estimate);
    }

    QTemporaryDir folder;
    QString path;
    // The 400 milliseconds are there to show that the stored date drops them.
    const QDateTime now{QDate(2026, 12, 16), QTime(10, 30, 15, 400)};
};

TEST_F(SnapshotsTest, TwoSnapshotsInOneSecondAreBothKeptAndGiveTheirWorkbooksBack)
{
    // The new estimate has no snapshot table yet, and that reads as an empty list.
    EXPECT_TRUE(listed().empty());
    const QDateTime first = storeSnapshot(path, QStringLiteral(" Avant remise "), QStringLiteral("Version 1"),
                                          QByteArray("report-1"), QByteArray("profile-1"), now);
    // Same `now` as the first, so its second is taken and the date must move on by one.
    const QDateTime second = storeSnapshot(path, QStringLiteral("Après remise"), QString(), QByteArray("report-2"),
                                           QByteArray("profile-2"), now);
    EXPECT_EQ(first, QDateTime(QDate(2026, 12, 16), QTime(10, 30, 15)));
    EXPECT_EQ(second, first.addSecs(1));
    const auto snapshots = listed();
    ASSERT_EQ(snapshots.size(), 2u);
    // The spaces around the name were trimmed when it was stored.
    EXPECT_EQ(snapshots[0].name, QStringLiteral("Avant remise"));
    EXPECT_EQ(snapshots[0].comment, QStringLiteral("Version 1"));
    EXPECT_EQ(snapshotDateText(snapshots[1].date), QStringLiteral("16/12/2026 10:30:16"));
    db::Database estimate = db::Workspace::defaultWorkspace().openDatabase(path);
    QByteArray report, profile;
    // Asks for the second snapshot, so that taking the first row found would fail.
    ASSERT_TRUE(readSnapshotBooks(estimate, second, report, profile));
    EXPECT_EQ(report, QByteArray("report-2"));
    EXPECT_EQ(profile, QByteArray("profile-2"));
    // Our connection is closed before deleteSnapshot opens one of its own on the same file.
    estimate.close();
    deleteSnapshot(path, first);
    // The other snapshot is only one second away and must survive the delete.
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_EQ(listed()[0].name, QStringLiteral("Après remise"));
}

TEST_F(SnapshotsTest, ASnapshotWithoutItsWorkbookLeavesNoRow)
{
    // A good snapshot first, so that the table exists and a stray row would show in the count.
    storeSnapshot(path, QStringLiteral("A"), QString(), QByteArray("r"), QByteArray("p"), now);
    // Either workbook missing is enough for a refusal.
    for (const auto &[report, profile] : {std::pair{QByteArray(), QByteArray("p")}, std::pair{QByteArray("r"), QByteArray()}})
        EXPECT_THROW(storeSnapshot(path, QStringLiteral("B"), QString(), report, profile, now), db::Error);
    EXPECT_EQ(listed().size(), 1u);
}

} // namespace
} // namespace kz::report
