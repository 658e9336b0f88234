#include "rights_file.h"

#include "platform/db/location.h"

namespace kz {

namespace {

constexpr int kUserNameLength = 50;
constexpr int kRightLength = 5;

QByteArray field(const QString &text, int width)
{
    QByteArray bytes = text.trimmed().toUpper().left(width).toLatin1();
    return bytes.leftJustified(width, ' ', true);
}

} // namespace

QList<RightsRecord> parseRightsRecords(const QByteArray &bytes)
{
    QList<RightsRecord> records;
    for (qsizetype start = 0; start + kRightsRecordLength <= bytes.size(); start += kRightsRecordLength) {
        const QString record = QString::fromLatin1(bytes.mid(start, kRightsRecordLength));
        RightsRecord entry;
        entry.user = record.left(kUserNameLength).trimmed().toUpper();
        for (int i = 0; i < kRightsCount; ++i)
            entry.rights[i] = record.mid(kUserNameLength + i * kRightLength, kRightLength).trimmed().toUpper();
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
    db::writeRightsFile(folder, bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes));
}

QString rightsAdministrator()
{
    const QString name = qEnvironmentVariable("KZ_RIGHTS_ADMIN").trimmed();
    return name.isEmpty() ? QStringLiteral("ADMIN") : name.toUpper();
}

bool isRightsAdministrator(const QString &user)
{
    return user.trimmed().toUpper() == rightsAdministrator();
}

} // namespace kz
