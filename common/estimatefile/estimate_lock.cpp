#include "estimate_lock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kz {

namespace {

// How long a lock is tried again before its holder counts as another
// window or program: a look from another process (estimateFileIsLocked) holds
// the file for an instant only, a real holder for as long as it works on it.
constexpr int kLookWaitMs = 1000;

int lockedDescriptor(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const QDeadlineTimer deadline(kLookWaitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
            ::close(fd);
            return -1;
        }
        QThread::msleep(5);
    }
    return fd;
}

} // namespace

bool EstimateFileLock::lock(const QString &path)
{
    release();
    m_fd = lockedDescriptor(path);
    if (m_fd >= 0)
        m_path = path;
    return m_fd >= 0;
}

void EstimateFileLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool estimateFileIsLocked(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared look: two looks at once never see each other as the holder.
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

} // namespace kz
