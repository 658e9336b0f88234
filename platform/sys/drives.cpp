#include "drives.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/statvfs.h>

namespace kz::sys {

namespace {

// File system types and the kind of drive each stands for; any other type on a
// block device is a fixed drive, unless the device says it is removable.
struct FileSystemKind
{
    const char *type;
    DriveKind kind;
};
constexpr FileSystemKind kFileSystemKinds[] = {
    {"9p", DriveKind::Network},       {"afs", DriveKind::Network},
    {"ceph", DriveKind::Network},     {"cifs", DriveKind::Network},
    {"fuse.sshfs", DriveKind::Network}, {"ncpfs", DriveKind::Network},
    {"nfs", DriveKind::Network},      {"nfs4", DriveKind::Network},
    {"smb3", DriveKind::Network},     {"smbfs", DriveKind::Network},
    {"sshfs", DriveKind::Network},    {"iso9660", DriveKind::CdRom},
    {"udf", DriveKind::CdRom},        {"ramfs", DriveKind::RamDisk},
    {"tmpfs", DriveKind::RamDisk},
};

std::optional<DriveKind> kindOfFileSystem(const QByteArray &type)
{
    for (const FileSystemKind &entry : kFileSystemKinds)
        if (type == entry.type)
            return entry.kind;
    return std::nullopt;
}

// Whether the block device (such as /dev/sdb1) holding a file system is
// removable: the flag sits on the disk, one level above a partition.
bool isRemovableDevice(const QByteArray &device)
{
    if (!device.startsWith("/dev/"))
        return false;
    const QString block = QStringLiteral("/sys/class/block/") + QString::fromLocal8Bit(device.mid(5));
    for (const QString &flag : {block + QLatin1String("/removable"), block + QLatin1String("/../removable")}) {
        QFile file(flag);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll().trimmed() == "1";
    }
    return false;
}

} // namespace

DriveKind driveKind(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return DriveKind::Missing;
    const QStorageInfo storage(folder);
    if (!storage.isValid())
        return DriveKind::Unknown;
    if (const auto kind = kindOfFileSystem(storage.fileSystemType()))
        return *kind;
    return isRemovableDevice(storage.device()) ? DriveKind::Removable : DriveKind::Fixed;
}

std::optional<QString> networkSource(const QString &folder)
{
    if (driveKind(folder) != DriveKind::Network)
        return std::nullopt;
    return QString::fromLocal8Bit(QStorageInfo(folder).device());
}

qint64 freeBytes(const QString &folder)
{
    // Asked of the folder itself: in some containers and chroots no mount
    // entry covers it, and a mount-table lookup would find nothing.
    struct statvfs info = {};
    if (folder.isEmpty() || ::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

} // namespace kz::sys
