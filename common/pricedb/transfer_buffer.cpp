#include "transfer_buffer.h"

#include "common/databases/database_names.h"
#include "common/folders.h"
#include "common/number_text.h"
#include "common/separators.h"
#include "common/text_helpers.h"
#include "platform/sys/durable_files.h"
#include "platform/text/windows_1252.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>


namespace kz {

namespace {

MinuteTransferHook &installedTransfer()
{
    static MinuteTransferHook hook;
    return hook;
}

// A byte whose character (Windows-1252) is a blank at a value's end: the
// ASCII blanks and controls tab to carriage return, and the no-break space.
// No other byte of the code page reads as a blank.
bool isBlankByte(char byte)
{
    const auto b = uchar(byte);
    return b == 0x20 || (b >= 0x09 && b <= 0x0D) || b == 0xA0;
}

// The value of a record's line as the insertion takes it: its blanks
// trimmed off both ends unless `keepBlanks`, decoded, its double quotes made
// apostrophes; one string made, in place.
QString recordValue(QByteArrayView line, bool keepBlanks)
{
    if (!keepBlanks) {
        while (!line.isEmpty() && isBlankByte(line.front()))
            line = line.sliced(1);
        while (!line.isEmpty() && isBlankByte(line.back()))
            line.chop(1);
    }
    QString value = text::fromWindows1252(line);
    if (std::memchr(line.data(), '"', size_t(line.size())))
        for (QChar &c : value)
            if (c == u'"')
                c = u'\'';
    return value;
}

} // namespace

QString transferBufferPath()
{
    return TempPath + QStringLiteral("KZArticl.TMP");
}

QString transferNumber(double value)
{
    QString text = DotToDecimalSeparator(QString::number(value, 'g', 15));
    return (value < 0 ? QString() : QStringLiteral(" ")) + text + QLatin1Char(' ');
}

TransferRecord emptyTransferRecord()
{
    TransferRecord record;
    for (int line = 12; line <= 15; ++line)
        record[size_t(line)] = QStringLiteral("0");
    return record;
}

bool writeTransferBuffer(const QString &path, const QList<TransferRecord> &records, QString *error)
{
    QByteArray bytes = "Buffer to transfer data from articles database to minute\r\n";
    bytes += AnsiBytes(QString::number(records.size())) + "\r\n";
    // Each value on its line, in the Windows code page ('?' for a character
    // it lacks); a line break inside it (CR LF, a lone CR or LF) is a blank.
    // A character gives one byte at most: the bytes are written in place
    // into room for all of them, then cut to what was written.
    qsizetype room = bytes.size();
    for (const TransferRecord &record : records)
        for (const QString &value : record)
            room += value.size() + 2;
    const qsizetype header = bytes.size();
    bytes.resize(room);
    char *out = bytes.data() + header;
    for (const TransferRecord &record : records)
        for (const QString &value : record) {
            const qsizetype size = value.size();
            for (qsizetype k = 0; k < size; ++k) {
                const QChar c = value[k];
                if (c == u'\r' || c == u'\n') {
                    *out++ = ' ';
                    if (c == u'\r' && k + 1 < size && value[k + 1] == u'\n')
                        ++k;
                } else {
                    *out++ = text::windows1252Byte(c).value_or('?');
                }
            }
            *out++ = '\r';
            *out++ = '\n';
        }
    bytes.truncate(out - bytes.constData());
    // The buffer is read at once by the insertion: it is replaced whole
    // without waiting for the disk to hold it.
    return sys::writeHandOverFile(path, bytes, error);
}

bool readTransferBuffer(const QString &path, QList<TransferRecord> &records, bool fixedWidthLineZero)
{
    records.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // The lines as views of the bytes read, without their line ends.
    std::vector<QByteArrayView> lines;
    for (qsizetype from = 0;;) {
        const qsizetype end = bytes.indexOf('\n', from);
        QByteArrayView line(bytes.constData() + from, (end < 0 ? bytes.size() : end) - from);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.push_back(line);
        if (end < 0)
            break;
        from = end + 1;
    }
    if (lines.size() < 2)
        return false;
    const int count = text::fromWindows1252(lines[1]).trimmed().toInt();
    records.reserve(std::min(qsizetype(std::max(count, 0)), qsizetype(lines.size() / kTransferRecordLines)));
    for (int record = 0; record < count; ++record) {
        const size_t first = 2 + size_t(record) * kTransferRecordLines;
        if (first + kTransferRecordLines > lines.size())
            break; // the file ends inside this record
        TransferRecord values;
        for (int line = 0; line < kTransferRecordLines; ++line)
            values[size_t(line)] = recordValue(lines[first + size_t(line)], line == 0 && fixedWidthLineZero);
        records.push_back(std::move(values));
    }
    return true;
}

int transferWholeNumber(double value)
{
    // Beyond the range (and NaN) the conversion would be undefined.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return 0;
    return int(value);
}

QString transferAttachmentName(const QString &name)
{
    const QString plain = name.trimmed();
    return isPlainFileName(plain) ? plain : QString();
}

QString groupLineQuantityField(double quantity)
{
    if (quantity == 0)
        return QString(10, QLatin1Char(' '));
    QString text = DotToDecimalSeparator(QString::number(quantity, 'f', 7)).left(10);
    const QString separator = DecimalSeparator.isEmpty() ? QStringLiteral(",") : DecimalSeparator.left(1);
    if (text.endsWith(separator))
        text = text.chopped(1) + QLatin1Char(' ');
    return text.leftJustified(10, QLatin1Char(' '));
}

QString groupHeadQuantityField(double quantity)
{
    return DotToDecimalSeparator(QString::number(quantity, 'f', 3)).leftJustified(10, QLatin1Char(' '), true);
}

QString groupSlotField(int slot)
{
    const QString text = QLatin1Char(' ') + QString::number(slot);
    return text.size() > 10 ? text.right(10) : text.leftJustified(10, QLatin1Char(' '));
}

QString groupFileField(const QString &fileName)
{
    return fileName.trimmed().leftJustified(80, QLatin1Char(' '), true);
}

GroupLineZero readGroupLineZero(const QString &line)
{
    GroupLineZero read;
    QString text = line;
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    if (text.endsWith(kNoLabourMark)) {
        read.noLabour = true;
        text.chop(kNoLabourMark.size());
    }
    read.quantity = TextToDouble(text.left(10));
    read.folder = text.mid(11, 2).trimmed().toInt();
    read.file = text.mid(20, 80).trimmed();
    read.text = text.mid(100, 255).trimmed();
    return read;
}

void installMinuteTransfer(MinuteTransferHook hook)
{
    installedTransfer() = std::move(hook);
}

bool transferIntoMinute(const MinuteTransfer &transfer)
{
    // A program without estimate windows installs none: the buffer is all a transfer writes.
    return installedTransfer() ? installedTransfer()(transfer) : false;
}

} // namespace kz
