/*
 * Reads a table from a file or from memory, one record at a time. open() and openBytes() wrap
 * their source in a device and hand it to start(), which resets the state and has readHeader()
 * check the header and work out where each field lies in a record. next() then reads records in
 * sequence, and valueOf() turns each field's bytes into a typed value. m_fields and m_offsets run
 * in parallel, one entry per field. After a failed opening the row count is 0, so next() returns
 * false at once and never touches the device.
 */
#include "dbf_table.h"

#include "platform/text/windows_1252.h"

#include <QBuffer>
#include <QFile>

#include <cmath>

namespace kz::office {

namespace {

// Low byte first: the bytes 2C 01 give 44 + 256 = 300. uchar keeps bytes from 0x80 up positive.
int le16(const uchar *p)
{
    return p[0] | p[1] << 8;
}

// Each byte is widened before its shift. In a 32-bit int a high byte from 0x80 up would reach the
// sign bit; here FF FF FF FF gives 4294967295 and not -1.
qint64 le32(const uchar *p)
{
    return qint64(p[0]) | qint64(p[1]) << 8 | qint64(p[2]) << 16 | qint64(p[3]) << 24;
}

FileResult failure(FileError error, const QString &detail)
{
    return {error, detail};
}

// Cuts the blanks and zero bytes that pad a field on its right. Leading blanks are kept, and a
// field of padding alone becomes empty.
QByteArrayView trimmedRight(QByteArrayView bytes)
{
    qsizetype end = bytes.size();
    while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0'))
        --end;
    return bytes.first(end);
}

// The value starts as Null and stays so unless the bytes read as the field's type. A blank number
// is therefore Null and not 0, and a bad field does not make the row fail.
DbfValue valueOf(const DbfField &field, QByteArrayView bytes)
{
    DbfValue value;
    switch (field.type) {
    case 'C':
        value.kind = DbfValue::Kind::Text;
        value.text = text::fromWindows1252(trimmedRight(bytes));
        break;
    case 'N':
    case 'F': {
        const QByteArray digits = bytes.toByteArray().trimmed();
        bool ok = false;
        const double number = digits.toDouble(&ok);
        if (ok && std::isfinite(number)) {
            value.kind = DbfValue::Kind::Number;
            value.number = number;
        }
        break;
    }
    case 'D': {
        const QByteArray digits = bytes.toByteArray().trimmed();
        // "20250131" gives 31 January 2025. A blank date trims to nothing, and a day that does not
        // exist, such as "20250230", is not valid; both stay Null.
        const QDate date = digits.size() == 8 ? QDate::fromString(QString::fromLatin1(digits), QStringLiteral("yyyyMMdd"))
                                              : QDate();
        if (date.isValid()) {
            value.kind = DbfValue::Kind::Date;
            value.date = date;
        }
        break;
    }
    case 'L': {
        // '?' is in neither list below, so an empty field is read like an undecided one and stays
        // Null.
        const char c = bytes.isEmpty() ? '?' : bytes[0];
        if (QByteArrayView("TtYy").contains(c) || QByteArrayView("FfNn").contains(c)) {
            value.kind = DbfValue::Kind::Boolean;
            value.boolean = QByteArrayView("TtYy").contains(c);
        }
        break;
    }
    default:
        break; // memo and later types: no value
    }
    return value;
}

} // namespace

FileResult DbfTable::open(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        // A table opened earlier is dropped as well, so that next() cannot go on reading the old
        // file after a failed open().
        m_device.reset();
        m_fields.clear();
        m_rowCount = 0;
        return failure(FileError::CannotOpen, file->errorString());
    }
    return start(std::move(file));
}

FileResult DbfTable::openBytes(const QByteArray &bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    // The data has to be set before the buffer is opened, since QBuffer ignores setData() while it
    // is open.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return start(std::move(buffer));
}

FileResult DbfTable::start(std::unique_ptr<QIODevice> device)
{
    m_device = std::move(device);
    m_fields.clear();
    m_offsets.clear();
    m_row = 0;
    m_rowCount = 0;
    FileResult result = readHeader();
    // readHeader() may fail after it has stored the row count and some of the fields. Both are
    // cleared so that a refused table offers neither.
    if (!result.ok()) {
        m_fields.clear();
        m_rowCount = 0;
    }
    return result;
}

FileResult DbfTable::readHeader()
{
    const QByteArray head = m_device->read(32);
    if (head.size() < 32)
        return failure(FileError::WrongFormat, QStringLiteral("no table header"));
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    // The low three bits carry the version, so 0x83 and 0x8B both count as 3. 0x30 has none of
    // these bits set and must be named on its own.
    const int version = h[0] & 0x07;
    if (version != 3 && version != 4 && version != 5 && h[0] != 0x30 && h[0] != 0xF5)
        return failure(FileError::WrongFormat, QStringLiteral("version byte %1").arg(h[0]));
    m_rowCount = le32(h + 4);
    m_headerLength = le16(h + 8);
    m_recordLength = le16(h + 10);
    const qint64 size = m_device->size();
    // 33 is the fixed 32 bytes plus the end mark of the descriptors, and 2 is the deletion flag
    // plus one byte of data.
    if (m_headerLength < 33 || m_headerLength > size || m_recordLength < 2)
        return failure(FileError::Damaged, QStringLiteral("header lengths"));
    const QByteArray descriptors = m_device->read(m_headerLength - 32);
    if (descriptors.size() != m_headerLength - 32)
        return failure(FileError::Damaged, QStringLiteral("field descriptors"));
    // Byte 0 of a record is the deletion flag. Fields of 8, 10 and 6 bytes thus start at 1, 9 and
    // 19.
    int offset = 1;
    for (qsizetype at = 0; at + 32 <= descriptors.size() && descriptors[at] != '\x0D'; at += 32) {
        const auto *d = reinterpret_cast<const uchar *>(descriptors.constData() + at);
        DbfField field;
        // A name shorter than 11 bytes ends at its first zero byte; one that fills all 11 has no
        // zero and is taken whole.
        QByteArrayView name(reinterpret_cast<const char *>(d), 11);
        if (const qsizetype end = name.indexOf('\0'); end >= 0)
            name = name.first(end);
        field.name = text::fromWindows1252(name);
        field.type = char(d[11]);
        field.length = d[16];
        field.decimals = d[17];
        if (field.type == 'C')
            field.length |= d[17] << 8; // long character fields keep their high byte there
        // This check is what lets next() slice a full record without testing bounds again.
        if (field.length == 0 || offset + field.length > m_recordLength)
            return failure(FileError::Damaged, QStringLiteral("field %1 passes the record").arg(field.name));
        m_offsets.push_back(offset);
        offset += field.length;
        m_fields.push_back(field);
    }
    if (m_fields.empty())
        return failure(FileError::Damaged, QStringLiteral("no field"));
    // m_rowCount is 64 bits wide, so the product cannot overflow even with the largest count and
    // record length. Extra bytes after the last row are accepted.
    if (m_headerLength + m_rowCount * m_recordLength > size)
        return failure(FileError::Damaged, QStringLiteral("%1 rows announced, the file is shorter").arg(m_rowCount));
    if (!m_device->seek(m_headerLength))
        return failure(FileError::Damaged, m_device->errorString());
    return {};
}

bool DbfTable::next(std::vector<DbfValue> &values, FileResult *error)
{
    *error = {};
    while (m_row < m_rowCount) {
        m_record = m_device->read(m_recordLength);
        // Counted before the size check, so the message numbers rows from 1 and deleted rows count
        // too.
        ++m_row;
        if (m_record.size() != m_recordLength) {
            *error = failure(FileError::Damaged, QStringLiteral("row %1 is cut").arg(m_row));
            // Ends the table here: a further call returns false with no error, and rowCount()
            // drops to the rows tried.
            m_rowCount = m_row;
            return false;
        }
        if (m_record.at(0) == '*')
            continue;
        // Each slot is overwritten below, so the caller can reuse one vector for all rows. When
        // next() returns false, the vector still holds the row before.
        values.resize(m_fields.size());
        const QByteArrayView record(m_record);
        for (size_t i = 0; i < m_fields.size(); ++i)
            values[i] = valueOf(m_fields[i], record.sliced(m_offsets[i], m_fields[i].length));
        return true;
    }
    return false;
}

} // namespace kz::office
