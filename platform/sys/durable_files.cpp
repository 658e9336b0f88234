#include "durable_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kz::sys {

namespace {

bool syncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return rc == 0;
}

} // namespace

bool syncFile(const QString &path)
{
    return syncPath(path, O_RDONLY);
}

bool syncFolderOf(const QString &path)
{
    return syncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
}

bool renameDurably(const QString &temporary, const QString &target)
{
    syncFile(temporary);
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    const int saved = errno;
    syncFolderOf(target);
    errno = saved;
    return true;
}

bool commitChecked(QSaveFile &file, QString *reason)
{
    const auto refused = [&] {
        if (reason)
            *reason = file.errorString();
        return false;
    };
    if (!file.isOpen())
        return refused();
    // Qt's commit takes a buffered write the disk cut short (a full disk) for
    // a whole one and renames the short file over the former: flushed first,
    // such a file is refused.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        // Throws the temporary file away (the former file stays) and leaves
        // the disk's own reason as the file's error text.
        file.commit();
        return refused();
    }
    return file.commit() || refused();
}

bool commitDurably(QSaveFile &file, QString *reason)
{
    if (!commitChecked(file, reason))
        return false;
    syncFolderOf(file.fileName());
    return true;
}

bool writeFileWhole(const QString &path, const QByteArray &bytes, FolderFlush folder, QString *reason)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        if (reason)
            *reason = file.errorString();
        file.cancelWriting();
        return false;
    }
    return folder == FolderFlush::Yes ? commitDurably(file, reason) : commitChecked(file, reason);
}

bool writeHandOverFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    // Written beside under a name of this process alone, then put in the
    // former file's place: the change of names replaces it at once for every
    // reader.
    static std::atomic<unsigned> written{0};
    const QString temporary =
        path + QStringLiteral(".%1-%2.new").arg(QCoreApplication::applicationPid()).arg(++written);
    QFile file(temporary);
    const auto refused = [&](const QString &why) {
        if (reason)
            *reason = why;
        file.close();
        QFile::remove(temporary);
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        if (reason)
            *reason = file.errorString(); // a file of that name is not this one's to remove
        return false;
    }
    // A write the disk cut short (a full disk) leaves the former file. The
    // rest of a short write is written again: the disk then says why.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 now = file.write(bytes.constData() + done, bytes.size() - done);
        if (now <= 0)
            return refused(file.errorString());
        done += now;
    }
    file.close();
    const QByteArray from = QFile::encodeName(temporary), to = QFile::encodeName(path);
    // The two names are exchanged, then the former file, left under the
    // temporary name, is removed. Some file systems start writing a file
    // renamed over another to the disk at once (ext4 does, so that a power
    // cut does not leave it empty), work a file of no use after a power cut
    // need not cost. Without a former file, or where names cannot be
    // exchanged, or when what was exchanged cannot be removed (a folder of
    // that name: exchanged back), the file is renamed over the former one.
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        if (::unlink(from.constData()) == 0)
            return true;
        renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE);
    }
    if (std::rename(from.constData(), to.constData()) != 0)
        return refused(QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

} // namespace kz::sys
