/*
 * Copies a source of the converter into fixed-length records and reads such a file back.
 * buildAsciiStage refuses the kinds it cannot build, then drives one StageRun, whose run() picks a
 * path by source kind. The path settles the record length, creates the StageWriter with it and
 * then moves one line, record or row at a time, with goOn() between them to turn the observer's
 * answer into a cancel. A failure on the way travels as a thrown StageStop, which buildAsciiStage
 * catches and shows. AsciiStageReader stands apart from the build and maps a finished file for
 * access by record number.
 */
#include "ascii_stage.h"

#include "ascii_stage_tables.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/text_helpers.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace kz::maint {

namespace {

constexpr int kSampleLines = 10;
// A line of 32000 characters, the wider field width of 250 and the 4 header bytes make 32254,
// which stays below the format's 32767.
constexpr int kLongestSampleLine = 32000;
constexpr int kSeparatedLineCap = 1100;
constexpr int kSeparatorScan = 1000;
// At the wider field width, 100 fields make a record of 25000 characters, so a table never reaches
// the length limit of StageWriter.
constexpr int kLargestTableFields = 100;
constexpr qint64 kChunk = 1 << 20;

// A run that cannot go on; its message is shown once.
struct StageStop
{
    QString message;
};

// The message of an error of the file system or a reader during the run.
StageStop conversionError(int number, const QString &systemText)
{
    return {stageErrorMessage(number, systemText)};
}

// Lines of a text file, read in large chunks. A line ends at LF, CR LF or
// CR; what passes `cap` bytes is skipped.
class LineSource
{
public:
    explicit LineSource(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw conversionError(int(m_file.error()), m_file.errorString());
    }
    // Gathers one line across chunks: without a line end in the buffer the loop refills it and
    // goes on. The flag tells a last line without line end, which is still returned, from the end
    // of the file, so "a LF b" gives two lines and "a LF" gives one. With a cap of 5, "abcdefgh"
    // comes back as "abcde", and the next call starts after its line end.
    bool next(QByteArray &line, qsizetype cap)
    {
        line.clear();
        bool any = false;
        for (;;) {
            if (m_pos >= m_buffer.size() && !fill())
                return any;
            any = true;
            const char *begin = m_buffer.constData() + m_pos;
            const qsizetype available = m_buffer.size() - m_pos;
            qsizetype i = 0;
            while (i < available && begin[i] != '\n' && begin[i] != '\r')
                ++i;
            if (line.size() < cap)
                line.append(begin, std::min(i, cap - line.size()));
            m_pos += i;
            if (i < available) {
                const char end = begin[i];
                ++m_pos;
                // The CR can be the last byte of one chunk and its LF the first of the next.
                // Refilling before the look ahead keeps such a pair from counting as two line
                // ends.
                if (end == '\r' && (m_pos < m_buffer.size() || fill()) && m_buffer.at(m_pos) == '\n')
                    ++m_pos;
                return true;
            }
        }
    }

private:
    bool fill()
    {
        if (m_atEnd)
            return false;
        m_buffer = m_file.read(kChunk);
        m_pos = 0;
        // An empty read means either the end or an error, and only error() tells them apart.
        if (m_buffer.isEmpty()) {
            if (m_file.error() != QFileDevice::NoError)
                throw conversionError(int(m_file.error()), m_file.errorString());
            m_atEnd = true;
            return false;
        }
        return true;
    }

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_atEnd = false;
};

// The stage file, written record by record through a buffer.
class StageWriter
{
public:
    // The length test comes first because the header has two bytes for it. For a length of 300 the
    // header bytes are 8, 0, 44 and 1, as 300 = 1 x 256 + 44.
    StageWriter(const QString &path, int length) : m_file(path), m_length(length)
    {
        if (length + 4 > 32767)
            throw conversionError(int(QFileDevice::WriteError), QStringLiteral("record length %1").arg(length));
        QFile::remove(path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw conversionError(int(m_file.error()), m_file.errorString());
        m_header[0] = 8;
        m_header[1] = 0;
        m_header[2] = char(length & 0xFF);
        m_header[3] = char(length >> 8);
        m_buffer.reserve(kChunk + length + 4);
    }
    // Writes `bytes` cut or blank-padded to the record length.
    void write(const QByteArray &bytes)
    {
        m_buffer.append(m_header, 4);
        const qsizetype kept = std::min<qsizetype>(bytes.size(), m_length);
        m_buffer.append(bytes.constData(), kept);
        m_buffer.append(m_length - kept, ' ');
        ++m_count;
        // Records collect up to about 1 MiB before they are written, so the tail of the stage
        // reaches the file only through finish().
        if (m_buffer.size() >= kChunk)
            flush();
    }
    void finish()
    {
        flush();
        m_file.close();
        // QFile buffers as well, so a full disk may show only when close() empties that buffer;
        // hence the test after it.
        if (m_file.error() != QFileDevice::NoError)
            throw conversionError(int(m_file.error()), m_file.errorString());
    }
    int count() const { return m_count; }

private:
    void flush()
    {
        if (!m_buffer.isEmpty() && m_file.write(m_buffer) != m_buffer.size())
            throw conversionError(int(m_file.error()), m_file.errorString());
        m_buffer.clear();
    }

    QFile m_file;
    int m_length;
    char m_header[4];
    QByteArray m_buffer;
    int m_count = 0;
};

// The run of one build: the request, the counter and the outcome.
class StageRun
{
public:
    // The request and the observer are kept by reference and must outlive the run.
    StageRun(const StageRequest &request, StageObserver &observer)
        : m_request(request), m_observer(observer),
          m_stagePath(request.stagePath.isEmpty() ? asciiStagePath() : request.stagePath),
          m_width(stageFieldWidth(request.columnSlotChoice))
    {
    }

    void run()
    {
        switch (m_request.sourceKind) {
        case FixedColumnLines: fixedColumnLines(); break;
        case SeparatedLines: separatedLines(); break;
        case FixedLengthRecords: fixedLengthRecords(); break;
        default: table(); break;
        }
    }

    int length() const { return m_length; }
    int written() const { return m_writer ? m_writer->count() : 0; }
    bool cancelled() const { return m_cancelled; }
    void finish()
    {
        if (m_writer)
            m_writer->finish();
    }
    const QString &stagePath() const { return m_stagePath; }

private:
    QString sourcePath() const { return m_request.sourceFolder + m_request.sourceFileName; }

    // Before record n: every tenth shows the counter; false on a cancel.
    bool goOn(int n)
    {
        // Records count from 1, so the first question comes before record 10, with nine written. A
        // cancel sticks: later calls answer false too.
        if (n % 10 == 0 && m_observer.progress(n))
            m_cancelled = true;
        return !m_cancelled;
    }

    // Each path calls this once, when its record length is known. Until then written() answers 0
    // and finish() has nothing to do, which covers a run that stops early.
    void create(int length)
    {
        m_length = length;
        m_writer = std::make_unique<StageWriter>(m_stagePath, length);
    }

    // Measures the first ten lines, then reads the file again from its start. The record gets the
    // longest of them plus one field width, as room for longer lines further down: with a longest
    // of 80 and W = 50, L is 130, so a line of 100 is kept whole and one of 140 is cut. An empty
    // file gives L = W and no records.
    void fixedColumnLines()
    {
        int longest = 0;
        {
            LineSource sample(sourcePath());
            QByteArray line;
            // One byte more than the limit is asked for; otherwise a line cut by the cap would
            // look like one of exactly 32000.
            for (int i = 0; i < kSampleLines && sample.next(line, kLongestSampleLine + 1); ++i) {
                if (line.size() > kLongestSampleLine)
                    throw StageStop{msg(1785) + QStringLiteral("\n\n") + msg(1325)};
                longest = std::max<int>(longest, int(line.size()));
            }
        }
        LineSource source(sourcePath());
        create(longest + m_width);
        QByteArray line;
        for (int n = 1; goOn(n) && source.next(line, m_length); ++n)
            m_writer->write(line);
    }

    // The last line sampled, which is the tenth or the last of a shorter file, alone decides the
    // number of slots. If it is "a;b;c", its two separators give three slots and L = 150 at W =
    // 50. Later lines with fewer fields are filled up with blanks.
    void separatedLines()
    {
        const char separator = char(m_request.separatorCode);
        int separators = 0;
        {
            LineSource sample(sourcePath());
            QByteArray line, last;
            for (int i = 0; i < kSampleLines && sample.next(line, kSeparatorScan); ++i)
                last = line;
            separators = int(std::count(last.cbegin(), last.cend(), separator));
        }
        if (separators == 0)
            throw StageStop{msg(4009) + AnsiText(QByteArray(1, separator)) + msg(473) + QLatin1Char('\n')
                            + msg(5943)};
        LineSource source(sourcePath());
        create(m_width * (separators + 1));
        // One more separator ends the last field where the line ends: nothing
        // is glued to the last value, and a line that ends with its own
        // separator gets a blank slot after its last field.
        const QByteArray tail = separator + QByteArray(100, ' ');
        QByteArray line, record;
        record.reserve(m_length + m_width);
        for (int n = 1; goOn(n) && source.next(line, kSeparatedLineCap); ++n) {
            line += tail;
            line.truncate(kSeparatedLineCap);
            splitFields(line, separator, record);
            m_writer->write(record);
        }
        if (!m_cancelled && !m_request.fromRun)
            m_endInformation = msg(3925) + QLatin1Char(' ') + QString::number(m_width) + QLatin1Char(' ')
                               + msg(1328) + QLatin1Char('\n') + msg(3741);
    }

    static QByteArrayView trimmed(QByteArrayView text)
    {
        qsizetype begin = 0, end = text.size();
        while (begin < end && text[begin] == ' ')
            ++begin;
        while (end > begin && text[end - 1] == ' ')
            --end;
        return text.sliced(begin, end - begin);
    }

    // The fields of a separated line put into their slots of `record`.
    void splitFields(const QByteArray &line, char separator, QByteArray &record) const
    {
        // With W = 50 and ';', the line a; "b" ;c and its tail give a, b and c, each padded to 50;
        // what is left of the tail trims to nothing and ends the loop. The split comes before the
        // quotes are looked at, so a separator between quotes divides too: "x;y" becomes x and y.
        record.clear();
        QByteArrayView rest(line);
        for (qsizetype at = rest.indexOf(separator); at >= 0; at = rest.indexOf(separator)) {
            QByteArrayView field = trimmed(rest.first(at));
            // A quote that opens or closes the field goes with the blanks
            // beside it; a quote inside stays.
            const bool opens = !field.isEmpty() && field.front() == '"';
            // A field that is a single quote counts as opening only; if it also closed, the length
            // taken below would be -1.
            const bool closes = field.size() > (opens ? 1 : 0) && field.back() == '"';
            if (opens || closes)
                field = trimmed(field.sliced(opens ? 1 : 0, field.size() - (opens ? 1 : 0) - (closes ? 1 : 0)));
            const qsizetype kept = std::min<qsizetype>(field.size(), m_width);
            record.append(field.data(), kept);
            record.append(m_width - kept, ' ');
            rest = trimmed(rest.sliced(at + 1).first(std::min<qsizetype>(rest.size() - at - 1, kSeparatorScan)));
            // More fields than slots: at L = 150 a fourth field makes the record 200 bytes, which
            // is cut back to 150, and the rest of the line is dropped.
            if (record.size() > m_length) {
                record.truncate(m_length);
                break;
            }
        }
    }

    // The file must hold a whole number of records: at 300 bytes each, a size of 3000 passes and
    // 3010 stops the run. A missing file has size 0 here and passes, so that the open below
    // reports it. Testing for a length of 0 first keeps the remainder from dividing by zero.
    void fixedLengthRecords()
    {
        const int length = m_request.recordLength;
        const qint64 size = QFileInfo(sourcePath()).size();
        if (length <= 0 || size % length != 0)
            throw StageStop{msg(3901) + QStringLiteral(" '") + QString::number(length) + msg(472)};
        QFile source(sourcePath());
        if (!source.open(QIODevice::ReadOnly))
            throw conversionError(int(source.error()), source.errorString());
        create(length);
        const qint64 records = size / length;
        // Reads ask for whole records, so none is split between two chunks: at 300 bytes that is
        // 3495 records, or 1048500 bytes.
        const qint64 perChunk = std::max<qint64>(1, kChunk / length);
        QByteArray chunk;
        qsizetype at = 0;
        for (qint64 i = 0; i < records && goOn(int(i + 1)); ++i) {
            if (at >= chunk.size()) {
                chunk = source.read(perChunk * length);
                at = 0;
                if (chunk.size() < length)
                    throw conversionError(int(source.error()), source.errorString());
            }
            // fromRawData copies nothing; that is enough because write() takes the bytes into its
            // own buffer before the chunk is replaced.
            m_writer->write(QByteArray::fromRawData(chunk.constData() + at, length));
            at += length;
        }
    }

    // The first row is fetched before the stage is created, since its number of values sets the
    // record length: 12 values at W = 50 give L = 600. Later rows keep to that number, with blank
    // slots for missing values and surplus ones dropped. The opening owns the table, so it must
    // live until the loop ends.
    void table()
    {
        StageTableOpening opening = openStageTable(m_request, m_observer);
        if (opening.cancelled) {
            m_cancelled = true;
            return;
        }
        if (!opening.message.isEmpty())
            throw StageStop{opening.message};
        StageTable *source = opening.table.get();
        QStringList values;
        QByteArray record;
        int n = 1;
        if (!source->next(values))
            throw StageStop{msg(1784) + QStringLiteral("\n\n") + msg(2536) + QStringLiteral("003021")};
        const int fields = std::min<int>(int(values.size()), kLargestTableFields);
        create(std::max(1, fields) * m_width);
        do {
            record.clear();
            for (int k = 0; k < fields; ++k) {
                const QString value = k < values.size() ? values.at(k).trimmed() : QString();
                record += AnsiBytes(value.left(m_width)).leftJustified(m_width, ' ', true);
            }
            m_writer->write(record);
            ++n;
        } while (goOn(n) && source->next(values));
        // next() answers false at the end of the table and on an error alike, so the error text
        // decides which it was.
        if (!source->error().isEmpty())
            throw conversionError(source->errorNumber(), source->error());
    }

    const StageRequest &m_request;
    StageObserver &m_observer;
    const QString m_stagePath;
    const int m_width;
    std::unique_ptr<StageWriter> m_writer;
    int m_length = 0;
    bool m_cancelled = false;
    QString m_endInformation;

public:
    const QString &endInformation() const { return m_endInformation; }
};

} // namespace

QString asciiStagePath()
{
    return TempPath + QStringLiteral("KZ-ASCII.TMP");
}

StageOutcome buildAsciiStage(const StageRequest &request, StageObserver &observer, int previousRecordLength)
{
    StageOutcome outcome;
    StageRun run(request, observer);
    QString failure;
    if (request.sourceKind == Btrieve) {
        failure = msg(8872);
    } else if (request.sourceKind == OldDosDatabase || request.sourceKind < 0
               || request.sourceKind > kLastSourceKind) {
        failure = msg(8873).arg(sourceKindName(request.sourceKind));
    } else {
        try {
            run.run();
            // This belongs inside the try, because the last flush can fail like any other write.
            run.finish();
        } catch (const StageStop &stop) {
            failure = stop.message;
        }
    }
    outcome.count = run.written();
    // The answer is not used: a cancel asked for at this last report no longer changes the
    // outcome.
    observer.progress(outcome.count);
    if (!failure.isEmpty())
        observer.warn(failure);
    outcome.cancelled = run.cancelled();
    // A cancel counts as a failure without a message, so the caller gets its earlier record length
    // back and no warning is shown for it.
    outcome.failed = !failure.isEmpty() || run.cancelled();
    if (outcome.failed) {
        outcome.recordLength = previousRecordLength;
        QFile::remove(run.stagePath());
    } else {
        outcome.recordLength = run.length();
        if (!run.endInformation().isEmpty())
            observer.inform(run.endInformation());
    }
    return outcome;
}

AsciiStageReader::~AsciiStageReader() = default;

// Destroying the QFile also ends its mapping, so the data pointer has to go with it. With the
// count at 0, recordBytes() returns before it would use the pointer.
void AsciiStageReader::close()
{
    m_file.reset();
    m_data = nullptr;
    m_length = 0;
    m_count = 0;
}

// Closes first, so a failed open leaves an empty reader and not the earlier file. Only the first
// header is looked at; the file size has to bear out the rest: with L = 150, 1540 bytes are 10
// records and 1541 are refused.
bool AsciiStageReader::open(const QString &path)
{
    close();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file->size();
    // A mapping of zero bytes is not possible, so a stage without records is accepted before map()
    // is tried.
    if (size == 0) {
        m_file = std::move(file);
        return true;
    }
    if (size < 4)
        return false;
    const uchar *data = file->map(0, size);
    if (!data)
        return false;
    const int type = data[0] | data[1] << 8;
    const int length = data[2] | data[3] << 8;
    if (type != 8 || length <= 0 || length > kLargestStageRecord || size % (length + 4) != 0
        || size / (length + 4) > std::numeric_limits<int>::max())
        return false;
    m_file = std::move(file);
    m_data = data;
    m_length = length;
    m_count = int(size / (length + 4));
    return true;
}

// The offset is worked out in 64 bits because a large stage passes the range of int. With L = 150,
// record 3 starts at byte 308 and its text at 312. The result is a copy and stays valid after
// close().
QByteArray AsciiStageReader::recordBytes(int n) const
{
    if (n < 1 || n > m_count)
        return {};
    const uchar *record = m_data + qint64(n - 1) * (m_length + 4);
    return QByteArray(reinterpret_cast<const char *>(record) + 4, m_length);
}

QString AsciiStageReader::record(int n) const
{
    return AnsiText(recordBytes(n));
}

} // namespace kz::maint
