#include "drives.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz::sys;

namespace {

// Sets KZ_DRIVES for the life of the guard.
struct DrivesSetting
{
    explicit DrivesSetting(const QByteArray &value) { qputenv("KZ_DRIVES", value); }
    ~DrivesSetting() { qunsetenv("KZ_DRIVES"); }
};

} // namespace

TEST(Drives, LettersMapToTheConfiguredFolders)
{
    DrivesSetting setting(" e = /media/cdrom ;C=/srv/estimates/;;bad;7=/x;D=;C=/home/anne");
    const QList<DriveRoot> drives = configuredDrives();
    ASSERT_EQ(drives.size(), 2);
    EXPECT_EQ(drives[0].letter, u'C');
    EXPECT_EQ(drives[0].folder, QStringLiteral("/home/anne/")); // the last entry of a letter wins
    EXPECT_EQ(drives[1].letter, u'E');
    EXPECT_EQ(drives[1].folder, QStringLiteral("/media/cdrom/"));
    EXPECT_EQ(driveFolder(u'e'), QStringLiteral("/media/cdrom/"));
    EXPECT_EQ(driveFolder(u'D'), QString());
}

TEST(Drives, WithoutSettingDriveCIsTheHomeFolder)
{
    qunsetenv("KZ_DRIVES");
    const QList<DriveRoot> drives = configuredDrives();
    ASSERT_EQ(drives.size(), 1);
    EXPECT_EQ(drives[0].letter, u'C');
    EXPECT_EQ(drives[0].folder, QDir::homePath() + u'/');
}

TEST(Drives, AMissingFolderIsAMissingDriveWithNoNetworkSource)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone/"));
    EXPECT_EQ(driveKind(missing), DriveKind::Missing);
    EXPECT_EQ(driveKind(QString()), DriveKind::Missing);
    EXPECT_FALSE(networkSource(missing).has_value());
    EXPECT_NE(driveKind(dir.path()), DriveKind::Missing);
    EXPECT_GE(freeBytes(dir.path()), 0);
}
