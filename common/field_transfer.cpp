#include "field_transfer.h"

#include "platform/db/error.h"
#include "platform/db/recordset.h"

#include <QFile>

namespace kz {

namespace {
constexpr qint64 kMemoChunk = 32768;
constexpr qint64 kBinaryChunk = 1048576;

qint64 chunkSizeOf(const db::Recordset &recordset, const QString &field)
{
    const int ordinal = recordset.fieldIndex(field);
    return ordinal >= 0 && recordset.field(ordinal).type == db::FieldType::LongBinary ? kBinaryChunk : kMemoChunk;
}
} // namespace

QString LoadFileIntoField(db::Recordset &recordset, const QString &field, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    try {
        const int ordinal = recordset.fieldIndex(field);
        const bool isBinary = ordinal >= 0 && recordset.field(ordinal).type == db::FieldType::LongBinary;
        if (isBinary && file.size() == 0)
            return QStringLiteral("Subscript out of range");
        // A long binary goes in as one piece; a memo in chunks, in order.
        const qint64 chunk = isBinary ? std::max<qint64>(file.size(), 1) : kMemoChunk;
        while (!file.atEnd()) {
            const QByteArray bytes = file.read(chunk);
            if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
                return file.errorString();
            recordset.appendChunk(field, bytes);
        }
    } catch (const db::Error &error) {
        return error.description();
    }
    return {};
}

QString SaveFieldToFile(const db::Recordset &recordset, const QString &field, const QString &path)
{
    try {
        const qint64 size = recordset.byteSize(field);
        if (size == 0)
            return {};
        QFile::remove(path);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return file.errorString();
        const qint64 chunk = chunkSizeOf(recordset, field);
        for (qint64 offset = 0; offset < size; offset += chunk) {
            const QByteArray bytes = recordset.chunk(field, offset, std::min(chunk, size - offset));
            if (file.write(bytes) != bytes.size())
                return file.errorString();
        }
        // What is still buffered may not fit on the disk either.
        if (!file.flush())
            return file.errorString();
    } catch (const db::Error &error) {
        return error.description();
    }
    return {};
}

} // namespace kz
