#include "drives.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz::sys;

TEST(Drives, AMissingFolderIsAMissingDriveWithNoNetworkSource)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone/"));
    EXPECT_EQ(driveKind(missing), DriveKind::Missing);
    EXPECT_EQ(driveKind(QString()), DriveKind::Missing);
    EXPECT_FALSE(networkSource(missing).has_value());
    EXPECT_NE(driveKind(dir.path()), DriveKind::Missing);
    EXPECT_GT(freeBytes(dir.path()), 0);
    EXPECT_EQ(freeBytes(missing), -1);
}
