// Replacing a file durably: the new file is flushed while it still has its
// temporary name, the folder after the rename. The test binary records every
// fsync() by the path of its descriptor.
#include "durable_files.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> &syncedPaths()
{
    static std::vector<std::string> paths;
    return paths;
}

} // namespace

extern "C" int fsync(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length > 0)
        syncedPaths().emplace_back(target, size_t(length));
    return int(::syscall(SYS_fsync, fd));
}

namespace kz::sys {
namespace {

std::string native(const QString &path)
{
    return QFile::encodeName(QDir(path).canonicalPath()).toStdString();
}

bool wasSynced(const std::string &path)
{
    return std::find(syncedPaths().begin(), syncedPaths().end(), path) != syncedPaths().end();
}

TEST(DurableFiles, RenameFlushesTheNewFileThenItsFolder)
{
    QTemporaryDir folder;
    const QString temporary = folder.filePath(QStringLiteral("KZWINV6.INI.tmp"));
    const QString target = folder.filePath(QStringLiteral("KZWINV6.INI"));
    for (const auto &[path, text] : {std::pair{temporary, "new"}, std::pair{target, "old"}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    const std::string temporaryName = native(temporary);
    syncedPaths().clear();
    ASSERT_TRUE(renameDurably(temporary, target));
    // The data was flushed under the temporary name, before the rename.
    EXPECT_TRUE(wasSynced(temporaryName));
    EXPECT_TRUE(wasSynced(native(folder.path())));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(temporary));

    EXPECT_FALSE(renameDurably(folder.filePath(QStringLiteral("missing")), target));
    EXPECT_TRUE(QFile::exists(target));
}

TEST(DurableFiles, CommittedSaveFileFlushesItsFolder)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("Barre.ATB"));
    syncedPaths().clear();
    QSaveFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("layout");
    ASSERT_TRUE(commitDurably(file));
    EXPECT_TRUE(wasSynced(native(folder.path())));
    EXPECT_TRUE(QFile::exists(target));
}

} // namespace
} // namespace kz::sys
