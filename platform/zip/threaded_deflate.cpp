// A new archive of one file, written without libzip: the file is deflated in
// blocks of 1 MiB on several threads at once. Each block but the first is
// primed with the 32 KiB before it and each but the last ends on a byte
// boundary (a sync flush), so the blocks joined make one deflate stream that
// any reader inflates as if one thread had written it, a few bytes longer.
// The file is read a round of blocks at a time: memory stays bounded, as with
// libzip. The archive is written beside its name and renamed into place when
// whole, as libzip does; the caller flushes it and its folder.

#include "threaded_deflate.h"

#include "platform/sys/durable_files.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <thread>
#include <vector>

#include <zlib.h>

namespace kz::zip::detail {

namespace {

constexpr qint64 kBlock = qint64(1) << 20;
constexpr qint64 kWindow = qint64(1) << 15;
// Sizes and offsets of the plain format: beyond them libzip writes the archive.
constexpr qint64 kLargestPlain = qint64(0xFFFFFFFF) - (qint64(1) << 24);

constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEndOfCentral = 0x06054b50;
constexpr quint16 kVersionNeeded = 20;           // deflate
constexpr quint16 kVersionMadeBy = 3 << 8 | 20;  // Unix, 2.0
constexpr quint16 kUtf8Name = 0x0800;
constexpr quint16 kDeflated = 8;
constexpr quint32 kRegularFile = 0100644u << 16; // -rw-r--r--

struct Block
{
    QByteArray input;  // the window before the block, then the block
    qint64 primed = 0; // how many bytes of `input` are the window
    bool last = false;
    QByteArray output;
    quint32 crc = 0;
    bool failed = false;
};

void deflateBlock(Block &block, int level)
{
    const auto *data = reinterpret_cast<const Bytef *>(block.input.constData());
    const qint64 size = block.input.size() - block.primed;
    block.crc = quint32(crc32_z(0, data + block.primed, size_t(size)));
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        block.failed = true;
        return;
    }
    if (block.primed > 0 && deflateSetDictionary(&stream, data, uInt(block.primed)) != Z_OK) {
        deflateEnd(&stream);
        block.failed = true;
        return;
    }
    block.output.resize(qsizetype(deflateBound(&stream, uLong(size)) + 64));
    stream.next_in = const_cast<Bytef *>(data + block.primed);
    stream.avail_in = uInt(size);
    const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
    int result = Z_OK;
    do {
        // Room runs out only past the bound's estimate: the output grows.
        if (stream.total_out == uLong(block.output.size()))
            block.output.resize(block.output.size() * 2);
        stream.next_out = reinterpret_cast<Bytef *>(block.output.data() + stream.total_out);
        stream.avail_out = uInt(block.output.size() - qsizetype(stream.total_out));
        result = deflate(&stream, flush);
    } while ((result == Z_OK || result == Z_BUF_ERROR) && stream.avail_out == 0);
    block.failed = block.last ? result != Z_STREAM_END : (result != Z_OK || stream.avail_in != 0);
    block.output.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
}

// The file's time as the archive's two 16-bit fields hold it.
void dosTime(const QDateTime &modified, quint16 &time, quint16 &date)
{
    const QDateTime local = modified.isValid() ? modified.toLocalTime() : QDateTime::currentDateTime();
    const QDate day = local.date();
    const QTime clock = local.time();
    if (day.year() < 1980) {
        time = 0;
        date = 1 << 5 | 1;
        return;
    }
    time = quint16(clock.hour() << 11 | clock.minute() << 5 | clock.second() / 2);
    date = quint16((day.year() - 1980) << 9 | day.month() << 5 | day.day());
}

class LittleEndian
{
public:
    LittleEndian &operator<<(quint16 v)
    {
        const qsizetype at = m_bytes.size();
        m_bytes.resize(at + 2);
        qToLittleEndian(v, m_bytes.data() + at);
        return *this;
    }
    LittleEndian &operator<<(quint32 v)
    {
        const qsizetype at = m_bytes.size();
        m_bytes.resize(at + 4);
        qToLittleEndian(v, m_bytes.data() + at);
        return *this;
    }
    LittleEndian &operator<<(const QByteArray &bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The header fields after the version: flags, method, time, CRC, sizes,
// name length, extra length.
void commonFields(LittleEndian &out, quint16 time, quint16 date, quint32 crc, quint32 packed, quint32 size,
                  const QByteArray &name)
{
    out << kUtf8Name << kDeflated << time << date << crc << packed << size << quint16(name.size()) << quint16(0);
}

} // namespace

std::optional<WriteResult> writeNewArchiveThreaded(const QString &archivePath, const QString &filePath,
                                                   const QByteArray &entryName, int level, const Progress &progress)
{
    QFile in(filePath);
    if (!in.open(QIODevice::ReadOnly))
        return WriteResult::FileUnreadable;
    const qint64 size = in.size();
    if (size > kLargestPlain || entryName.size() > 0xFFFF)
        return std::nullopt;
    quint16 time = 0, date = 0;
    dosTime(QFileInfo(in).lastModified(), time, date);

    // Left uncommitted, the file written beside is removed when `out` goes.
    QSaveFile out(archivePath);
    if (!out.open(QIODevice::WriteOnly))
        return WriteResult::ArchiveUnwritable;
    const auto unwritable = [&out] {
        out.cancelWriting();
        return WriteResult::ArchiveUnwritable;
    };
    // The local header, its CRC and sizes filled in once the data is written.
    LittleEndian local;
    local << kLocalHeader << kVersionNeeded;
    commonFields(local, time, date, 0, 0, 0, entryName);
    local << entryName;
    if (out.write(local.bytes()) != local.bytes().size())
        return unwritable();

    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    QByteArray window;
    qint64 read = 0, packed = 0;
    quint32 crc = 0;
    do {
        std::vector<Block> round;
        for (int t = 0; t < threads && (read < size || round.empty()); ++t) {
            Block block;
            block.primed = window.size();
            block.input = window + in.read(std::min(kBlock, size - read));
            const qint64 got = block.input.size() - block.primed;
            if (got != std::min(kBlock, size - read)) {
                out.cancelWriting();
                return WriteResult::FileUnreadable;
            }
            read += got;
            block.last = read == size;
            window = block.input.right(std::min<qsizetype>(kWindow, block.input.size()));
            round.push_back(std::move(block));
            if (round.back().last)
                break;
        }
        std::vector<std::thread> workers;
        for (std::size_t b = 1; b < round.size(); ++b)
            workers.emplace_back(deflateBlock, std::ref(round[b]), level);
        deflateBlock(round.front(), level);
        for (std::thread &worker : workers)
            worker.join();
        for (const Block &block : round) {
            if (block.failed)
                return unwritable();
            if (out.write(block.output) != block.output.size())
                return unwritable();
            crc = quint32(crc32_combine(crc, block.crc, z_off_t(block.input.size() - block.primed)));
            packed += block.output.size();
        }
        if (packed > kLargestPlain) {
            out.cancelWriting();
            return std::nullopt;
        }
        if (progress && !progress(size > 0 ? int(read * 100 / size) : 100)) {
            out.cancelWriting();
            return WriteResult::Cancelled;
        }
    } while (read < size);

    const qint64 dataEnd = local.bytes().size() + packed;
    LittleEndian sizes;
    sizes << crc << quint32(packed) << quint32(size);
    LittleEndian central;
    central << kCentralHeader << kVersionMadeBy << kVersionNeeded;
    commonFields(central, time, date, crc, quint32(packed), quint32(size), entryName);
    central << quint16(0) << quint16(0) << quint16(0) << kRegularFile << quint32(0) << entryName;
    LittleEndian end;
    end << kEndOfCentral << quint16(0) << quint16(0) << quint16(1) << quint16(1) << quint32(central.bytes().size())
        << quint32(dataEnd) << quint16(0);
    if (!out.seek(14) || out.write(sizes.bytes()) != sizes.bytes().size() || !out.seek(dataEnd)
        || out.write(central.bytes()) != central.bytes().size() || out.write(end.bytes()) != end.bytes().size())
        return unwritable();
    if (!sys::commitChecked(out))
        return WriteResult::ArchiveUnwritable;
    return WriteResult::Ok;
}

} // namespace kz::zip::detail
