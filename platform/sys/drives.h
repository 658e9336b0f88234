#pragma once
// Drives: the suite names storage by drive letter ("C", "D"...), as users of
// the original system are used to. On Linux each letter stands for a folder
// chosen in the configuration: KZ_DRIVES lists them as "C=/home/anne;D=/media/cdrom"
// (letters in any case, entries separated by ";"). Without KZ_DRIVES the one
// drive C is the user's home folder.

#include <QChar>
#include <QList>
#include <QString>
#include <optional>

namespace kz::sys {

struct DriveRoot
{
    QChar letter;   // upper case
    QString folder; // ends with "/"
};

// The configured drives, in alphabetical order of their letters.
QList<DriveRoot> configuredDrives();

// The folder of drive `letter` (any case), ending with "/"; empty when no such
// drive is configured.
QString driveFolder(QChar letter);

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

// Free bytes available to the user on the storage that holds `folder`; -1 when
// it cannot be queried.
qint64 freeBytes(const QString &folder);

} // namespace kz::sys
