#pragma once
// The rights file "KZRIGHTS.RGT" of a database folder: fixed records of 75
// single-byte characters, no separators: the user name in 50, then five
// rights of 5 each (discounts, articles, groups, virtual databases, the right
// to change the file), upper case, left-aligned, padded with spaces.
// Without a file every user may do everything in the folder.

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace kz {

inline constexpr int kRightsRecordLength = 75;
inline constexpr int kRightsCount = 5;

struct RightsRecord
{
    QString user;                               // as rightsName() gives it
    std::array<QString, kRightsCount> rights{}; // trimmed, upper case
    bool operator==(const RightsRecord &) const = default;
};

// A user name as the rights file holds and compares it: trimmed, upper case
// within the file's code page (Windows-1252, one byte a character).
QString rightsName(const QString &text);
// True when the file can hold `name` as it is typed (after rightsName): a
// character Windows-1252 lacks would come back as "?".
bool rightsFileHolds(const QString &name);

// The records of a rights file's bytes; a record cut short ends them.
QList<RightsRecord> parseRightsRecords(const QByteArray &bytes);
// The bytes of the records; a record without a name is left out, an empty
// right written as "RW".
QByteArray rightsFileBytes(const QList<RightsRecord> &records);

// The records of the folder's rights file, or nothing when it has none.
// Raises kz::db::Error when the file cannot be read.
std::optional<QList<RightsRecord>> readRightsRecords(const QString &folder);
// Writes the folder's rights file; records without any name remove it (the
// folder is open to everybody again). Raises kz::db::Error on failure.
void writeRightsRecords(const QString &folder, const QList<RightsRecord> &records);

// The user who may always change a rights file ("ADMIN"), compared without
// regard to case; KZ_RIGHTS_ADMIN names another.
QString rightsAdministrator();
bool isRightsAdministrator(const QString &user);

} // namespace kz
