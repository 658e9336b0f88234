#pragma once
// Drives: what kind of storage holds a folder, where a network folder comes
// from, how much room is left. The suite names storage by drive letter; which
// folder a letter stands for is the common layer's setting (driveRoot).

#include <QString>
#include <optional>

namespace kz::sys {

// The kinds of drive, with the numbers Windows gives them.
enum class DriveKind {
    Unknown = 0,
    Missing = 1,
    Removable = 2,
    Fixed = 3,
    Network = 4,
    CdRom = 5,
    RamDisk = 6,
};

// The kind of the storage that holds `folder`.
DriveKind driveKind(const QString &folder);

// The source of the network file system that holds `folder` (such as
// "//server/share" or "server:/export"); nothing when it is not on a network
// file system.
std::optional<QString> networkSource(const QString &folder);

// Free bytes available to the user on the storage that holds `folder`, asked
// of the folder itself (statvfs); -1 when it cannot be known.
qint64 freeBytes(const QString &folder);

} // namespace kz::sys
