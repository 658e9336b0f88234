/*
 * Turns a table answer into bytes and parses it back. When writing, begin comes first, then row
 * for each record, then end; the bytes gather in one buffer that goes to the device in large
 * blocks, and a refused write shows only in what end returns. When reading, open must succeed
 * before next is called, and once next returns false, error tells a proper end from damage.
 */
#include "table_transfer.h"

namespace kz::office {

namespace {

constexpr qint64 kLargestText = 16 * 1024 * 1024;
constexpr int kLargestCount = 100000;
constexpr qsizetype kFlushAt = 1 << 20;

FileResult damaged(const QString &detail)
{
    return {FileError::Damaged, QStringLiteral("the table reader's answer: %1").arg(detail)};
}

// Writes the lowest byte first, so 300 goes out as 2C 01 00 00 whatever the machine's byte order.
void appendLength(QByteArray &buffer, quint32 length)
{
    for (int i = 0; i < 4; ++i)
        buffer += char(length >> (8 * i));
}

} // namespace

void TableAnswerWriter::text(const QString &text)
{
    const QByteArray bytes = text.toUtf8().left(kLargestText);
    appendLength(m_buffer, quint32(bytes.size()));
    m_buffer += bytes;
}

void TableAnswerWriter::flush()
{
    // A short write counts as failure, and it sticks: later blocks are dropped, but the buffer is
    // still emptied so that it cannot keep growing.
    if (!m_failed && !m_buffer.isEmpty() && m_device.write(m_buffer) != m_buffer.size())
        m_failed = true;
    m_buffer.clear();
}

void TableAnswerWriter::begin(const FileResult &status, const QStringList &names)
{
    m_buffer += "KZTR";
    m_buffer += char(1);
    m_buffer += char(status.error);
    text(status.detail);
    appendLength(m_buffer, quint32(std::min<qsizetype>(names.size(), kLargestCount)));
    for (qsizetype i = 0; i < names.size() && i < kLargestCount; ++i)
        text(names.at(i));
}

// No count goes out with a row, so values must have as many entries as the names written by begin;
// otherwise the reader takes the wrong bytes for kinds and lengths.
void TableAnswerWriter::row(const std::vector<ForeignValue> &values)
{
    m_buffer += 'R';
    for (const ForeignValue &value : values) {
        m_buffer += char(value.kind);
        if (value.kind != ForeignValue::Kind::Null)
            text(value.text);
    }
    if (m_buffer.size() >= kFlushAt)
        flush();
}

bool TableAnswerWriter::end()
{
    m_buffer += 'E';
    flush();
    return !m_failed;
}

bool TableAnswerReader::take(char *into, qint64 length)
{
    return m_device->read(into, length) == length;
}

bool TableAnswerReader::takeText(QString &text)
{
    uchar length[4];
    if (!take(reinterpret_cast<char *>(length), 4))
        return false;
    // Widened to 64 bits before shifting, so a top byte of 0x80 or more cannot make the size
    // negative.
    const qint64 size = qint64(length[0]) | qint64(length[1]) << 8 | qint64(length[2]) << 16 | qint64(length[3]) << 24;
    // Checked before the allocation, so a false length costs no memory. It also means the whole
    // text must already be available in the device.
    if (size > kLargestText || size > m_device->bytesAvailable())
        return false;
    QByteArray bytes(size, Qt::Uninitialized);
    if (!take(bytes.data(), size))
        return false;
    text = QString::fromUtf8(bytes);
    return true;
}

FileResult TableAnswerReader::open(QIODevice &device)
{
    m_device = &device;
    m_names.clear();
    m_error = {};
    m_ended = false;
    char head[6];
    if (!take(head, 6) || QByteArrayView(head, 4) != "KZTR" || head[4] != 1)
        return m_error = damaged(QStringLiteral("no head"));
    const auto status = uchar(head[5]);
    QString detail;
    if (status > uchar(FileError::TookTooLong) || !takeText(detail))
        return m_error = damaged(QStringLiteral("no status"));
    uchar count[4];
    if (!take(reinterpret_cast<char *>(count), 4))
        return m_error = damaged(QStringLiteral("no names"));
    const qint64 names = qint64(count[0]) | qint64(count[1]) << 8 | qint64(count[2]) << 16 | qint64(count[3]) << 24;
    if (names > kLargestCount)
        return m_error = damaged(QStringLiteral("too many names"));
    for (qint64 i = 0; i < names; ++i) {
        QString name;
        if (!takeText(name))
            return m_error = damaged(QStringLiteral("name %1").arg(i + 1));
        m_names.append(name);
    }
    // A failed status ends the answer here: the names stay readable, but next returns false at
    // once and this error is kept.
    if (status != 0) {
        m_ended = true;
        return m_error = {FileError(status), detail};
    }
    return {};
}

bool TableAnswerReader::next(std::vector<ForeignValue> &values)
{
    if (m_ended || !m_device)
        return false;
    char mark = 0;
    if (!take(&mark, 1) || (mark != 'R' && mark != 'E')) {
        m_ended = true;
        m_error = damaged(QStringLiteral("no row mark"));
        return false;
    }
    if (mark == 'E') {
        m_ended = true;
        return false;
    }
    values.resize(size_t(m_names.size()));
    for (ForeignValue &value : values) {
        char kind = 0;
        if (!take(&kind, 1) || uchar(kind) > uchar(ForeignValue::Kind::Boolean)) {
            m_ended = true;
            m_error = damaged(QStringLiteral("a value's kind"));
            return false;
        }
        value.kind = ForeignValue::Kind(kind);
        value.text.clear();
        if (value.kind != ForeignValue::Kind::Null && !takeText(value.text)) {
            m_ended = true;
            m_error = damaged(QStringLiteral("a value's text"));
            return false;
        }
    }
    return true;
}

} // namespace kz::office
