/*
 * Converts between the fixed-width bytes of a rights file and its records, and tells who may
 * always change it. Reading and writing both pass through rightsName, so that names and rights
 * have one form in either direction; moving the bytes to and from the folder is left to the
 * database layer.
 */
#include "rights_file.h"

#include "common/text_helpers.h"
#include "platform/db/location.h"

namespace kz {

namespace {

constexpr int kUserNameLength = 50;
constexpr int kRightLength = 5;

QByteArray field(const QString &text, int width)
{
    // Cut to `width` characters, then padded or cut to `width` bytes: a field of another size
    // would shift all that follow.
    QByteArray bytes = AnsiBytes(rightsName(text).left(width));
    return bytes.leftJustified(width, ' ', true);
}

} // namespace

QString rightsName(const QString &text)
{
    return AnsiUpperCase(text.trimmed());
}

bool rightsFileHolds(const QString &name)
{
    return FitsAnsiCodePage(rightsName(name));
}

QList<RightsRecord> parseRightsRecords(const QByteArray &bytes)
{
    QList<RightsRecord> records;
    // The condition drops a tail shorter than a record: 163 bytes give two records.
    for (qsizetype start = 0; start + kRightsRecordLength <= bytes.size(); start += kRightsRecordLength) {
        const QString record = AnsiText(bytes.mid(start, kRightsRecordLength));
        RightsRecord entry;
        entry.user = rightsName(record.left(kUserNameLength));
        // Right i starts at 50 + 5 * i, so the last one fills characters 70 to 74.
        for (int i = 0; i < kRightsCount; ++i)
            entry.rights[i] = rightsName(record.mid(kUserNameLength + i * kRightLength, kRightLength));
        records << entry;
    }
    return records;
}

QByteArray rightsFileBytes(const QList<RightsRecord> &records)
{
    QByteArray bytes;
    for (const RightsRecord &record : records) {
        if (record.user.trimmed().isEmpty())
            continue;
        bytes += field(record.user, kUserNameLength);
        for (const QString &right : record.rights)
            bytes += field(right.trimmed().isEmpty() ? QStringLiteral("RW") : right, kRightLength);
    }
    return bytes;
}

std::optional<QList<RightsRecord>> readRightsRecords(const QString &folder)
{
    const std::optional<QByteArray> bytes = db::readRightsFile(folder);
    if (!bytes)
        return std::nullopt;
    return parseRightsRecords(*bytes);
}

void writeRightsRecords(const QString &folder, const QList<RightsRecord> &records)
{
    const QByteArray bytes = rightsFileBytes(records);
    // No named user means no file, not an empty one: a list without records gives everybody RO in
    // GetUserRights.
    db::writeRightsFile(folder, bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes));
}

QString rightsAdministrator()
{
    // Read at each call, so a changed setting counts at once; unset or blank gives the default.
    const QString name = qEnvironmentVariable("KZ_RIGHTS_ADMIN").trimmed();
    return name.isEmpty() ? QStringLiteral("ADMIN") : rightsName(name);
}

bool isRightsAdministrator(const QString &user)
{
    return rightsName(user) == rightsAdministrator();
}

} // namespace kz
