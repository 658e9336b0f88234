#pragma once
// Private to the engine: a writer and a reader of the binary layout that
// QDataStream (version Qt_6_4) uses for the types of the workbook file, working
// straight on a byte array. The workbook file streams hundreds of thousands of
// small values; going through a QIODevice for each costs more than the rest of
// writing and reading together.
//
// Numbers are big-endian; a bool is one byte; a double 8 bytes IEEE 754; a
// QString its byte length as u32 (0xFFFFFFFF for a null string) and its UTF-16
// code units; a QStringList its count as u32 and its strings.
//
// The cell records of the workbook file (version 5 on) add unsigned LEB128
// numbers: seven bits a byte, lowest first, the top bit set on every byte but
// the last.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace kz::sheet {

class BinaryWriter
{
public:
    BinaryWriter() { m_bytes.reserve(1 << 16); }

    const QByteArray &bytes() const { return m_bytes; }
    void writeRawData(const char *data, qsizetype size) { m_bytes.append(data, size); }

    BinaryWriter &operator<<(quint8 v) { return raw(v); }
    BinaryWriter &operator<<(bool v) { return raw(quint8(v ? 1 : 0)); }
    BinaryWriter &operator<<(quint16 v) { return raw(qToBigEndian(v)); }
    BinaryWriter &operator<<(quint32 v) { return raw(qToBigEndian(v)); }
    BinaryWriter &operator<<(qint32 v) { return raw(qToBigEndian(v)); }
    BinaryWriter &operator<<(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        return raw(qToBigEndian(bits));
    }
    BinaryWriter &operator<<(const QString &s)
    {
        if (s.isNull())
            return *this << quint32(0xFFFFFFFF);
        *this << quint32(s.size() * 2);
        const qsizetype at = m_bytes.size();
        m_bytes.resize(at + s.size() * 2);
        qToBigEndian<quint16>(s.utf16(), s.size(), m_bytes.data() + at);
        return *this;
    }
    BinaryWriter &operator<<(const QStringList &list)
    {
        *this << quint32(list.size());
        for (const QString &s : list)
            *this << s;
        return *this;
    }
    void writeVarint(quint64 v)
    {
        while (v >= 0x80) {
            m_bytes.append(char(quint8(v) | 0x80));
            v >>= 7;
        }
        m_bytes.append(char(v));
    }
    void writeBytes(const char *data, qsizetype size) { m_bytes.append(data, size); }

private:
    template <typename T>
    BinaryWriter &raw(T v)
    {
        m_bytes.append(reinterpret_cast<const char *>(&v), sizeof v);
        return *this;
    }

    QByteArray m_bytes;
};

class BinaryReader
{
public:
    enum Status { Ok, ReadPastEnd, ReadCorruptData };

    explicit BinaryReader(const QByteArray &bytes)
        : m_data(bytes.constData()), m_end(bytes.constData() + bytes.size())
    {
    }

    // A reader of the next `size` bytes, which this one passes over; past
    // the end, both readers are marked so.
    BinaryReader part(qsizetype size)
    {
        const char *at = take(size);
        BinaryReader reader(at, at ? at + size : nullptr);
        reader.m_status = m_status;
        return reader;
    }
    bool atEnd() const { return m_data == m_end; }
    // How many variable-length integers the bytes left hold (the bytes that
    // end one), without reading them.
    qsizetype varintsLeft() const
    {
        if (!m_data)
            return 0;
        return std::count_if(m_data, m_end, [](char c) { return (quint8(c) & 0x80) == 0; });
    }

    Status status() const { return m_status; }
    void setStatus(Status status)
    {
        if (m_status == Ok)
            m_status = status;
    }
    void skipRawData(qsizetype size) { take(size); }

    BinaryReader &operator>>(quint8 &v) { return raw(v); }
    BinaryReader &operator>>(bool &v)
    {
        quint8 b = 0;
        raw(b);
        v = b != 0;
        return *this;
    }
    BinaryReader &operator>>(quint16 &v) { return big(v); }
    BinaryReader &operator>>(quint32 &v) { return big(v); }
    BinaryReader &operator>>(qint32 &v) { return big(v); }
    BinaryReader &operator>>(double &v)
    {
        quint64 bits = 0;
        big(bits);
        std::memcpy(&v, &bits, sizeof v);
        return *this;
    }
    BinaryReader &operator>>(QString &s)
    {
        quint32 bytes = 0;
        *this >> bytes;
        if (bytes == 0xFFFFFFFF) {
            s = QString();
            return *this;
        }
        const char *data = (bytes % 2 == 0) ? take(bytes) : nullptr;
        if (!data) {
            setStatus(ReadCorruptData);
            s = QString();
            return *this;
        }
        s.resize(bytes / 2);
        qFromBigEndian<quint16>(data, bytes / 2, reinterpret_cast<quint16 *>(s.data()));
        return *this;
    }
    // A LEB128 number of at most `maxBytes` bytes; a longer one, or one whose
    // last byte brings bits past 64, is corrupt.
    quint64 readVarint(int maxBytes = 10)
    {
        quint64 v = 0;
        for (int shift = 0, n = 0; n < maxBytes; ++n, shift += 7) {
            const char *at = take(1);
            if (!at)
                return 0;
            const quint8 byte = quint8(*at);
            if (shift == 63 && byte > 1)
                break;
            v |= quint64(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return v;
        }
        setStatus(ReadCorruptData);
        return 0;
    }
    // `size` bytes from the current position; nullptr past the end.
    const char *readBytes(qsizetype size) { return take(size); }
    BinaryReader &operator>>(QStringList &list)
    {
        quint32 count = 0;
        *this >> count;
        list.clear();
        for (quint32 i = 0; i < count && m_status == Ok; ++i) {
            QString s;
            *this >> s;
            list.append(s);
        }
        return *this;
    }

private:
    BinaryReader(const char *begin, const char *end) : m_data(begin), m_end(end) {}

    // `size` bytes from the current position; nullptr past the end.
    const char *take(qsizetype size)
    {
        if (m_status != Ok || size < 0 || m_end - m_data < size) {
            setStatus(ReadPastEnd);
            return nullptr;
        }
        const char *at = m_data;
        m_data += size;
        return at;
    }
    template <typename T>
    BinaryReader &raw(T &v)
    {
        const char *at = take(sizeof v);
        v = at ? *reinterpret_cast<const T *>(at) : T();
        return *this;
    }
    template <typename T>
    BinaryReader &big(T &v)
    {
        const char *at = take(sizeof v);
        v = at ? qFromBigEndian<T>(at) : T();
        return *this;
    }

    const char *m_data;
    const char *m_end;
    Status m_status = Ok;
};

} // namespace kz::sheet
