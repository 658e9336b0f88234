#include "fsync_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

namespace kz {

void clearSyncedPaths()
{
    syncedPaths().clear();
}

bool wasSynced(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.exists() ? info.canonicalFilePath()
                                            : QDir(info.absolutePath()).canonicalPath() + QLatin1Char('/') + info.fileName();
    const std::string native = QFile::encodeName(QDir::cleanPath(canonical)).toStdString();
    return std::find(syncedPaths().begin(), syncedPaths().end(), native) != syncedPaths().end();
}

} // namespace kz
