// Copies, renames and deletions of database files, each after the file was
// brought to a complete state (completeDatabaseFile, in workspace.cpp, where
// the process's connections are known).
#include "database_files.h"
#include "sqlite_p.h"

#include "platform/sys/durable_files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kz::db {

namespace {

const QString kLogSuffixes[] = {QStringLiteral("-wal"), QStringLiteral("-shm")};

[[noreturn]] void throwFileError(const QString &what, const QString &path)
{
    throw Error(engine::kCannotOpenForWriting,
                QStringLiteral("%1 '%2': %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno))));
}

// The name is about to hold another file: what an earlier database of that
// name left beside it must not be replayed onto the new one.
void clearForNewFile(const QString &path)
{
    if (QFileInfo::exists(path))
        completeDatabaseFile(path);
    for (const QString &suffix : kLogSuffixes) {
        if (QFileInfo::exists(path + suffix) && !QFile::remove(path + suffix))
            throwFileError(QStringLiteral("Cannot delete"), path + suffix);
    }
}

} // namespace

void copyDatabaseFile(const QString &source, const QString &target)
{
    completeDatabaseFile(source);
    clearForNewFile(target);
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throwFileError(QStringLiteral("Cannot replace"), target);
    errno = 0;
    if (!QFile::copy(source, target)) {
        if (errno == 0)
            errno = EIO;
        throwFileError(QStringLiteral("Cannot copy to"), target);
    }
    // QFile::copy gives the copy the source's permissions: the copy of a
    // read-only file (a medium the user may not write, a file shared without
    // rights) would be a database its own owner cannot open for writing.
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if ((QFile::permissions(target) & owner) != owner && !QFile::setPermissions(target, QFile::permissions(target) | owner))
        throwFileError(QStringLiteral("Cannot make writable"), target);
}

void snapshotDatabaseFile(const QString &source, const QString &target)
{
    const QString part = target + QStringLiteral(".kzpart");
    clearForNewFile(part);
    if (QFileInfo::exists(part) && !QFile::remove(part))
        throwFileError(QStringLiteral("Cannot replace"), part);
    if (!snapshotSqliteFile(source, part)) {
        copyDatabaseFile(source, target);
        return;
    }
    clearForNewFile(target);
    // Replaced in one step, as a plain copy would leave it (not flushed).
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        throwFileError(QStringLiteral("Cannot rename to"), target);
    }
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if ((QFile::permissions(target) & owner) != owner && !QFile::setPermissions(target, QFile::permissions(target) | owner))
        throwFileError(QStringLiteral("Cannot make writable"), target);
}

void renameDatabaseFile(const QString &source, const QString &target)
{
    completeDatabaseFile(source);
    clearForNewFile(target);
    if (!sys::renameDurably(source, target))
        throwFileError(QStringLiteral("Cannot rename to"), target);
}

void removeDatabaseFile(const QString &path)
{
    clearForNewFile(path);
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throwFileError(QStringLiteral("Cannot delete"), path);
}

} // namespace kz::db
