// Zip packages on libzip. The limits bound what any file can make a reader
// take in memory: an entry is refused when its central directory says it
// inflates past kMaxEntryBytes, and the reading of an entry stops at its
// stated size, so a directory that lies gains nothing. liborcus reads the
// same packages with its own zip reader, which believes the sizes and offsets
// the directory and the local headers state: those are checked against the
// file itself before any reader sees the package.

#include "zip_package.h"
#include "platform/sys/durable_files.h"

#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cstdio>

namespace kz::office {
namespace {

// Applied to the count the end record states, before any entry is looked at, and again to the
// count libzip reports.
constexpr zip_int64_t kMaxEntries = 10000;
constexpr zip_uint64_t kMaxEntryBytes = 256ull * 1024 * 1024;
// Parts strictly larger than this are compressed at level 1 by writeZipPackage; one of exactly 1
// MiB keeps the default.
constexpr qsizetype kFastDeflateFrom = 1024 * 1024;
// Bounds the sum of the sizes the entries expand to, where kMaxEntryBytes bounds each alone: four
// entries of 256 MiB just fit, a fifth does not.
constexpr zip_uint64_t kMaxPackageBytes = 1024ull * 1024 * 1024;

// The central directory is read into memory whole, so its stated size is held to this first.
constexpr qint64 kMaxDirectoryBytes = 64ll * 1024 * 1024;

// Lets a unique_ptr close the entry on every way out of the reading functions.
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// Low byte first: 34 12 reads as 0x1234. The casts to quint8 matter where char is signed, as a
// byte of 0x80 or more would otherwise set all the higher bits. The caller must have made sure
// that both bytes are there.
quint16 le16(const QByteArray &b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

quint32 le32(const QByteArray &b, qsizetype at)
{
    // The upper half is widened before the shift; as a quint16 it would be promoted to int, and a
    // value from 0x8000 up would not fit once shifted by 16.
    return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16;
}

quint64 le64(const QByteArray &b, qsizetype at)
{
    return quint64(le32(b, at)) | quint64(le32(b, at + 4)) << 32;
}

FileResult damaged(const QString &detail)
{
    return {FileError::Damaged, detail};
}

// A central directory entry's sizes and offset, with the ZIP64 extra field's
// values where the 32-bit fields are saturated.
struct DirectoryEntry
{
    quint64 compressed = 0, uncompressed = 0, offset = 0;
    QString name;
};

// Walks the extra fields, each an id and a length of two bytes followed by its data. Returns false
// when a field runs past the end or when a saturated value has no 64-bit one to replace it.
bool readZip64Extra(const QByteArray &extra, DirectoryEntry &entry)
{
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const quint16 id = le16(extra, at), length = le16(extra, at + 2);
        if (at + 4 + length > extra.size())
            return false;
        if (id == 0x0001) {
            qsizetype field = at + 4;
            const qsizetype end = field + length;
            // The field holds only the values that are saturated in the entry, in this order. When
            // the offset alone is 0xFFFFFFFF, the first eight bytes are the offset, not the
            // uncompressed size.
            for (quint64 *value : {&entry.uncompressed, &entry.compressed, &entry.offset}) {
                if (*value != 0xFFFFFFFFu)
                    continue;
                if (field + 8 > end)
                    return false;
                *value = le64(extra, field);
                field += 8;
            }
            return true;
        }
        // Moves on by at least 4, so a field of length 0 cannot hold the loop in place.
        at += 4 + length;
    }
    // Saturated fields without their ZIP64 values.
    return entry.uncompressed != 0xFFFFFFFFu && entry.compressed != 0xFFFFFFFFu && entry.offset != 0xFFFFFFFFu;
}

// Checks the package's end record, its central directory and every entry's
// local header against the file's real size and the limits: every entry's
// data lies inside the file, before the directory, and states no size past
// the limits, so no reader that trusts them can be made to allocate more
// than the file and the limits allow.
FileResult checkDirectory(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {FileError::CannotOpen, file.errorString()};
    const qint64 fileSize = file.size();
    // The end record is 22 bytes plus a comment of at most 65535, so it must start within this
    // much of the file's end; a shorter file is read whole.
    const qint64 tailSize = std::min<qint64>(fileSize, 22 + 65535);
    if (tailSize < 22 || !file.seek(fileSize - tailSize))
        return damaged(QStringLiteral("no end of central directory"));
    const QByteArray tail = file.read(tailSize);
    // The last end record whose comment fits in the file.
    qsizetype end = tail.lastIndexOf("PK\x05\x06", tail.size() - 22);
    // A match whose stated comment would run past the file is no end record, so the search goes on
    // backwards. Each match lies at least 22 bytes before the end, which keeps the length at end +
    // 20 readable. A match at 0 stops the search, because lastIndexOf takes -1 for "from the end"
    // and would find the same ones again.
    while (end >= 0 && end + 22 + le16(tail, end + 20) > tail.size())
        end = end > 0 ? tail.lastIndexOf("PK\x05\x06", end - 1) : -1;
    if (end < 0)
        return damaged(QStringLiteral("no end of central directory"));
    // From a position in the tail back to one in the file: with 100000 bytes the tail is 65557
    // long and starts at 34443.
    const qint64 endOffset = fileSize - tailSize + end;
    quint64 count = le16(tail, end + 10), directorySize = le32(tail, end + 12), directoryOffset = le32(tail, end + 16);
    // A field at its greatest value says that the real one is in the ZIP64 record. One such field
    // is enough, and all three are then taken from there.
    if (count == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu) {
        // ZIP64: the locator just before the end record names the ZIP64 end record.
        if (endOffset < 20 + 56 || !file.seek(endOffset - 20))
            return damaged(QStringLiteral("no ZIP64 locator"));
        const QByteArray locator = file.read(20);
        if (locator.size() != 20 || !locator.startsWith("PK\x06\x07"))
            return damaged(QStringLiteral("no ZIP64 locator"));
        const quint64 recordOffset = le64(locator, 8);
        // The record's 56 bytes must end before the 20 of the locator. The subtraction cannot
        // wrap, as endOffset was found to be at least 76 above.
        if (recordOffset > quint64(endOffset) - 20 - 56 || !file.seek(qint64(recordOffset)))
            return damaged(QStringLiteral("ZIP64 end record outside the file"));
        const QByteArray record = file.read(56);
        if (record.size() != 56 || !record.startsWith("PK\x06\x06"))
            return damaged(QStringLiteral("no ZIP64 end record"));
        count = le64(record, 32);
        directorySize = le64(record, 40);
        directoryOffset = le64(record, 48);
    }
    if (count > quint64(kMaxEntries))
        return {FileError::TooLarge, QStringLiteral("%1 entries").arg(count)};
    // The directory must end no later than the end record. Offset and size are tested one after
    // the other by subtraction, because the sum of two 64-bit values from the file could wrap and
    // look small.
    if (directorySize > quint64(kMaxDirectoryBytes) || directoryOffset > quint64(endOffset)
        || directorySize > quint64(endOffset) - directoryOffset)
        return damaged(QStringLiteral("central directory outside the file"));
    if (!file.seek(qint64(directoryOffset)))
        return damaged(QStringLiteral("central directory unreadable"));
    const QByteArray directory = file.read(qint64(directorySize));
    if (directory.size() != qsizetype(directorySize))
        return damaged(QStringLiteral("central directory unreadable"));
    qsizetype at = 0;
    for (quint64 i = 0; i < count; ++i) {
        // 46 is the fixed part of a directory entry; every field read below lies within it, and
        // the name, extra fields and comment follow it.
        if (at + 46 > directory.size() || !directory.mid(at, 4).startsWith("PK\x01\x02"))
            return damaged(QStringLiteral("central directory entry %1 damaged").arg(i));
        const quint16 nameLength = le16(directory, at + 28), extraLength = le16(directory, at + 30),
                      commentLength = le16(directory, at + 32);
        // The three lengths are 16-bit values added up as wider integers, so the sum cannot wrap.
        // Tested before the name and the extra fields are cut out.
        if (at + 46 + nameLength + extraLength + commentLength > directory.size())
            return damaged(QStringLiteral("central directory entry %1 damaged").arg(i));
        DirectoryEntry entry;
        entry.compressed = le32(directory, at + 20);
        entry.uncompressed = le32(directory, at + 24);
        entry.offset = le32(directory, at + 42);
        entry.name = QString::fromUtf8(directory.mid(at + 46, nameLength));
        // Must come before the limits below: until then a saturated size is only a marker, and the
        // real one may be larger or smaller than it.
        if (!readZip64Extra(directory.mid(at + 46 + nameLength, extraLength), entry))
            return damaged(QStringLiteral("entry %1: ZIP64 sizes missing").arg(entry.name));
        at += 46 + nameLength + extraLength + commentLength;
        // Placed before the offset test, which adds 30 to the compressed size; with the size
        // bounded here that sum cannot wrap.
        if (entry.uncompressed > kMaxEntryBytes || entry.compressed > kMaxEntryBytes)
            return {FileError::TooLarge, QStringLiteral("entry %1 states %2 bytes")
                                             .arg(entry.name).arg(std::max(entry.uncompressed, entry.compressed))};
        // The local header and the data it leads lie before the directory.
        if (entry.offset > directoryOffset || directoryOffset - entry.offset < 30 + entry.compressed
            || !file.seek(qint64(entry.offset)))
            return damaged(QStringLiteral("entry %1 lies outside the file").arg(entry.name));
        const QByteArray local = file.read(30);
        if (local.size() != 30 || !local.startsWith("PK\x03\x04"))
            return damaged(QStringLiteral("entry %1 has no local header").arg(entry.name));
        const quint64 localCompressed = le32(local, 18), localUncompressed = le32(local, 22);
        // The name and extra lengths are taken from the local header, since they may differ from
        // those in the directory and they decide where the data begins.
        const quint64 dataStart = entry.offset + 30 + le16(local, 26) + le16(local, 28);
        // The first test keeps the subtraction in the second from wrapping; the one on the local
        // sizes further down relies on it too.
        if (dataStart > directoryOffset || directoryOffset - dataStart < entry.compressed)
            return damaged(QStringLiteral("entry %1 lies outside the file").arg(entry.name));
        // Sizes deferred to a data descriptor are zero here; saturated ones
        // stand for the ZIP64 values checked above.
        const bool deferred = le16(local, 6) & 0x0008;
        if (!deferred && localCompressed != 0xFFFFFFFFu
            && (localCompressed > directoryOffset - dataStart || localUncompressed > kMaxEntryBytes))
            return damaged(QStringLiteral("entry %1: its local header states other sizes").arg(entry.name));
    }
    return {};
}

} // namespace

struct ZipPackage::Impl
{
    zip_t *archive = nullptr;
    ~Impl()
    {
        // Closes the archive without writing anything. The pointer is null when open() was never
        // called or was refused before libzip had the file.
        if (archive)
            zip_discard(archive);
    }
};

ZipPackage::ZipPackage() : d(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because the unique_ptr needs its destructor to delete it.
ZipPackage::~ZipPackage() = default;

// Two rounds of checks: checkDirectory reads the raw file before libzip opens it, then the sizes
// libzip itself reports are held to the limits. The other methods use those sizes, so a package
// must be read only after this has succeeded.
FileResult ZipPackage::open(const QString &path)
{
    if (const FileResult checked = checkDirectory(path); !checked.ok())
        return checked;
    int error = 0;
    d->archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!d->archive)
        return {FileError::Damaged, QStringLiteral("not a readable zip package (libzip error %1)").arg(error)};
    const zip_int64_t count = zip_get_num_entries(d->archive, 0);
    if (count > kMaxEntries)
        return {FileError::TooLarge, QStringLiteral("%1 entries").arg(count)};
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        // libzip fills the fields it knows and marks them in `valid`; without these bits the size
        // and name below would be meaningless.
        if (zip_stat_index(d->archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
            || !(stat.valid & ZIP_STAT_NAME))
            return {FileError::Damaged, QStringLiteral("entry %1 unreadable").arg(i)};
        // Added before it is tested, which is sound: the sum so far is at most 1 GiB, so only a
        // size the first half of the test refuses anyway could make it wrap.
        total += stat.size;
        if (stat.size > kMaxEntryBytes || total > kMaxPackageBytes)
            return {FileError::TooLarge, QStringLiteral("entry %1 expands to %2 bytes")
                                             .arg(QString::fromUtf8(stat.name)).arg(stat.size)};
    }
    return {};
}

bool ZipPackage::contains(const char *name) const
{
    return d->archive && zip_name_locate(d->archive, name, 0) >= 0;
}

// Gives copies in the order of the directory, and an empty list when no package is open. An entry
// whose name libzip cannot give is left out, so the list may be shorter than the entry count.
std::vector<QByteArray> ZipPackage::entryNames() const
{
    std::vector<QByteArray> names;
    const zip_int64_t count = d->archive ? zip_get_num_entries(d->archive, 0) : 0;
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char *name = zip_get_name(d->archive, zip_uint64_t(i), 0))
            names.emplace_back(name);
    return names;
}

FileResult ZipPackage::read(const char *name, QByteArray *bytes) const
{
    zip_stat_t stat;
    if (!d->archive || zip_stat(d->archive, name, 0, &stat) != 0)
        return {FileError::Damaged, QStringLiteral("no entry %1").arg(QString::fromUtf8(name))};
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen(d->archive, name, 0));
    if (!file)
        return {FileError::Damaged, QStringLiteral("entry %1 unreadable").arg(QString::fromUtf8(name))};
    // The size is the one open() held to kMaxEntryBytes, so the allocation is bounded before a
    // byte is inflated.
    bytes->resize(qsizetype(stat.size));
    const zip_int64_t read = zip_fread(file.get(), bytes->data(), stat.size);
    char extra;
    // The entry must give exactly its stated size. The extra read has to return 0: a 1 means there
    // is more data, a negative value an error at the end.
    if (read != zip_int64_t(stat.size) || zip_fread(file.get(), &extra, 1) != 0) {
        // No partly read content is left for a caller that overlooks the result.
        bytes->clear();
        return {FileError::Damaged, QStringLiteral("entry %1 damaged").arg(QString::fromUtf8(name))};
    }
    return {};
}

// Hands over the entry in pieces of at most 1 MiB, so that it is never in memory whole. A later
// piece may still turn out damaged, so what was made of the earlier ones counts only when the
// result is ok.
FileResult ZipPackage::readInPieces(const char *name, const std::function<bool(const QByteArray &)> &piece) const
{
    zip_stat_t stat;
    if (!d->archive || zip_stat(d->archive, name, 0, &stat) != 0)
        return {FileError::Damaged, QStringLiteral("no entry %1").arg(QString::fromUtf8(name))};
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen(d->archive, name, 0));
    if (!file)
        return {FileError::Damaged, QStringLiteral("entry %1 unreadable").arg(QString::fromUtf8(name))};
    QByteArray buffer(qsizetype(1) << 20, Qt::Uninitialized);
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(file.get(), buffer.data(), zip_uint64_t(buffer.size()));
        // The error is tested first, so a negative count is never added as a huge unsigned one. An
        // entry that inflates past its stated size is stopped before the excess piece is handed
        // over.
        if (read < 0 || (total += zip_uint64_t(read)) > stat.size)
            return {FileError::Damaged, QStringLiteral("entry %1 damaged").arg(QString::fromUtf8(name))};
        if (read == 0)
            return {};
        // The array passed is a view of `buffer`, which the next round overwrites: `piece` must
        // use it during the call or make a deep copy. Returning false stops the reading early, and
        // that is no error.
        if (!piece(QByteArray::fromRawData(buffer.constData(), qsizetype(read))))
            return {};
    }
}

FileResult writeZipPackage(const QString &path, const std::vector<std::pair<QString, QByteArray>> &entries)
{
    // Created in the target's own directory, so that the rename at the end stays within one file
    // system. Until setAutoRemove(false) the object removes the file when it goes, which cleans up
    // after every failure below.
    QTemporaryFile reserved(QFileInfo(path).absolutePath() + QStringLiteral("/.zip-XXXXXX"));
    if (!reserved.open())
        return {FileError::WriteFailed, reserved.errorString()};
    const QByteArray temporary = QFile::encodeName(reserved.fileName());
    reserved.close();
    int error = 0;
    // The reserved file exists but is empty and is no archive; ZIP_TRUNCATE makes libzip start
    // afresh instead of trying to read it.
    zip_t *archive = zip_open(temporary.constData(), ZIP_TRUNCATE | ZIP_CREATE, &error);
    if (!archive)
        return {FileError::WriteFailed, QStringLiteral("libzip error %1").arg(error)};
    for (const auto &[name, bytes] : entries) {
        // The last 0 leaves the memory with the caller. libzip reads it only in zip_close, so the
        // arrays in `entries` must stay unchanged until then.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // Without ZIP_FL_OVERWRITE a name given twice fails here, and with it the whole write.
        const zip_int64_t index = source ? zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // Freed only on failure: once zip_file_add succeeds, the source belongs to the
            // archive.
            zip_source_free(source);
            zip_discard(archive);
            return {FileError::WriteFailed, QStringLiteral("cannot add %1").arg(name)};
        }
        // A large part (the body of a long document) is deflated at the
        // fastest level: its repetitive XML still shrinks about tenfold, in a
        // fraction of the time.
        if (bytes.size() > kFastDeflateFrom)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    // The compressing and writing happen here, so a full disk shows up now. A failed close leaves
    // the archive allocated; its message is copied before zip_discard releases it.
    if (zip_close(archive) != 0) {
        const QString message = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return {FileError::WriteFailed, message};
    }
    // The target is touched only now, when the package is complete; every failure before this
    // leaves an existing file at `path` as it was.
    if (!sys::renameDurably(reserved.fileName(), path))
        return {FileError::WriteFailed, QStringLiteral("cannot rename over %1").arg(path)};
    // The temporary name is gone after the rename, so there is nothing left to remove.
    reserved.setAutoRemove(false);
    return {};
}

FileResult openWordPackage(const QString &path, ZipPackage &zip)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {FileError::CannotOpen, file.errorString()};
    // Separates a file of another kind, reported as WrongFormat, from a damaged package, which
    // zip.open() reports. A file shorter than four bytes fails here as well.
    if (!file.read(4).startsWith("PK\x03\x04"))
        return {FileError::WrongFormat, QStringLiteral("not a .docx package")};
    // Closed first, since zip.open() opens the path again by itself.
    file.close();
    return zip.open(path);
}

} // namespace kz::office
