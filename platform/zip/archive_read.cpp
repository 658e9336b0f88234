// Reading, testing and extracting archives. Entry data are copied through one
// fixed buffer; libzip verifies each entry's check sum when its last byte has
// been read, so a damaged entry is only known at the end of its copy, which is
// why every extracted file is written through QSaveFile and committed last.

#include "archive.h"
#include "platform/sys/durable_files.h"
#include "archive_p.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace kz::zip {

using detail::ArchiveHandle;

namespace {

constexpr qint64 kCopyBufferSize = 64 * 1024;

struct LibzipReadError
{
    int libzipCode;
    ReadResult result;
};

constexpr LibzipReadError kReadErrors[] = {
    {ZIP_ER_NOENT, ReadResult::ArchiveMissing},
    {ZIP_ER_NOZIP, ReadResult::ArchiveInvalid},
    {ZIP_ER_INCONS, ReadResult::ArchiveInvalid},
    {ZIP_ER_EOF, ReadResult::ArchiveInvalid},
    {ZIP_ER_MULTIDISK, ReadResult::ArchiveInvalid},
    {ZIP_ER_MEMORY, ReadResult::OutOfMemory},
    {ZIP_ER_CRC, ReadResult::EntryDamaged},
    {ZIP_ER_ZLIB, ReadResult::EntryDamaged},
    {ZIP_ER_COMPRESSED_DATA, ReadResult::EntryDamaged},
    {ZIP_ER_COMPNOTSUPP, ReadResult::EntryUnsupported},
    {ZIP_ER_ENCRNOTSUPP, ReadResult::EntryUnsupported},
    {ZIP_ER_NOPASSWD, ReadResult::EntryUnsupported},
    {ZIP_ER_WRONGPASSWD, ReadResult::EntryUnsupported},
    {ZIP_ER_OPEN, ReadResult::ArchiveUnreadable},
    {ZIP_ER_READ, ReadResult::ArchiveUnreadable},
    {ZIP_ER_SEEK, ReadResult::ArchiveUnreadable},
    {ZIP_ER_CANCELLED, ReadResult::Cancelled},
};

ReadResult readResultOf(int libzipCode)
{
    for (const LibzipReadError &error : kReadErrors) {
        if (error.libzipCode == libzipCode)
            return error.result;
    }
    return ReadResult::Other;
}

struct OpenedForReading
{
    ArchiveHandle archive;
    ReadResult result = ReadResult::Ok;
};

OpenedForReading openForReading(const QString &archivePath, int flags = 0)
{
    const QFileInfo info(archivePath);
    if (!info.exists())
        return {nullptr, ReadResult::ArchiveMissing};
    // libzip takes an empty file for an empty archive; for us it is a damaged one.
    if (info.isDir() || info.size() == 0)
        return {nullptr, ReadResult::ArchiveInvalid};
    int error = 0;
    zip_t *archive = zip_open(detail::nativePath(archivePath).constData(), ZIP_RDONLY | flags, &error);
    if (!archive)
        return {nullptr, readResultOf(error)};
    return {ArchiveHandle(archive), ReadResult::Ok};
}

qint64 entryCount(zip_t *archive)
{
    return zip_get_num_entries(archive, 0);
}

QString entryName(zip_t *archive, qint64 index)
{
    return QString::fromUtf8(zip_get_name(archive, zip_uint64_t(index), ZIP_FL_ENC_GUESS));
}

qint64 entrySize(zip_t *archive, qint64 index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    return qint64(stat.size);
}

bool isSymbolicLink(zip_t *archive, qint64 index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, zip_uint64_t(index), 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Reports progress over the bytes of all the entries an operation copies.
class ProgressMeter
{
public:
    ProgressMeter(const Progress &progress, qint64 total) : m_progress(progress), m_total(total) {}

    // False when the caller asked to stop.
    bool advance(qint64 bytes)
    {
        m_done += bytes;
        const int percent = m_total > 0 ? int(m_done * 100 / m_total) : 100;
        if (!m_progress || percent == m_lastPercent)
            return true;
        m_lastPercent = percent;
        return m_progress(percent);
    }

private:
    const Progress &m_progress;
    qint64 m_total;
    qint64 m_done = 0;
    int m_lastPercent = -1;
};

// Copies the data of entry `index` into `out`, or only reads and verifies
// them when `out` is null.
ReadResult copyEntry(zip_t *archive, qint64 index, QIODevice *out, ProgressMeter &meter)
{
    zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file)
        return readResultOf(detail::lastError(archive));
    QByteArray buffer(kCopyBufferSize, Qt::Uninitialized);
    ReadResult result = ReadResult::Ok;
    for (;;) {
        const zip_int64_t count = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (count < 0) {
            result = readResultOf(zip_error_code_zip(zip_file_get_error(file)));
            break;
        }
        if (count == 0)
            break;
        if (out && out->write(buffer.constData(), count) != count) {
            result = ReadResult::TargetUnwritable;
            break;
        }
        if (!meter.advance(count)) {
            result = ReadResult::Cancelled;
            break;
        }
    }
    const int closeError = zip_fclose(file);
    if (result == ReadResult::Ok && closeError != 0)
        result = readResultOf(closeError);
    return result;
}

ReadResult extractToFile(zip_t *archive, qint64 index, const QString &targetPath, ProgressMeter &meter)
{
    QSaveFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly))
        return ReadResult::TargetUnwritable;
    const ReadResult result = copyEntry(archive, index, &target, meter);
    if (result != ReadResult::Ok) {
        target.cancelWriting();
        return result;
    }
    return sys::commitDurably(target) ? ReadResult::Ok : ReadResult::TargetUnwritable;
}

ReadResult extractOne(zip_t *archive, qint64 index, const QString &targetPath, const Progress &progress)
{
    if (index < 0 || index >= entryCount(archive))
        return ReadResult::NoSuchEntry;
    ProgressMeter meter(progress, entrySize(archive, index));
    return extractToFile(archive, index, targetPath, meter);
}

qint64 firstMatching(zip_t *archive, const QString &pattern)
{
    const qint64 count = entryCount(archive);
    for (qint64 index = 0; index < count; ++index) {
        if (matchesPattern(entryName(archive, index), pattern))
            return index;
    }
    return -1;
}

/* Extracting into a folder. */

// Refuses the whole archive before anything is written when one name would
// leave the folder, so that a hostile archive leaves no trace.
ReadResult checkEntryNames(zip_t *archive)
{
    const qint64 count = entryCount(archive);
    for (qint64 index = 0; index < count; ++index) {
        if (!isSafeEntryName(entryName(archive, index)) || isSymbolicLink(archive, index))
            return ReadResult::UnsafeEntryName;
    }
    return ReadResult::Ok;
}

bool isInside(const QString &canonicalPath, const QString &canonicalFolder)
{
    return canonicalPath == canonicalFolder || canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

// The names are safe; a link already present in the folder could still lead
// elsewhere, so the place actually reached is checked too.
ReadResult extractUnder(zip_t *archive, qint64 index, const QString &canonicalFolder, ProgressMeter &meter)
{
    const QString name = entryName(archive, index);
    const QString targetPath = canonicalFolder + QLatin1Char('/') + name;
    const bool isFolder = name.endsWith(QLatin1Char('/'));
    const QString parent = isFolder ? targetPath : QFileInfo(targetPath).path();
    if (!QDir().mkpath(parent))
        return ReadResult::TargetUnwritable;
    if (!isInside(QFileInfo(parent).canonicalFilePath(), canonicalFolder))
        return ReadResult::UnsafeEntryName;
    if (isFolder)
        return ReadResult::Ok;
    if (QFileInfo(targetPath).isSymLink())
        return ReadResult::UnsafeEntryName;
    return extractToFile(archive, index, targetPath, meter);
}

qint64 totalSize(zip_t *archive)
{
    qint64 total = 0;
    for (qint64 index = 0; index < entryCount(archive); ++index)
        total += entrySize(archive, index);
    return total;
}

} // namespace

ReadResult readComment(const QString &archivePath, QString *comment)
{
    comment->clear();
    const OpenedForReading opened = openForReading(archivePath);
    if (!opened.archive)
        return opened.result;
    int length = 0;
    const char *text = zip_get_archive_comment(opened.archive.get(), &length, ZIP_FL_ENC_RAW);
    if (text)
        *comment = QString::fromUtf8(text, length);
    return ReadResult::Ok;
}

ReadResult listEntries(const QString &archivePath, QList<Entry> *entries)
{
    entries->clear();
    const OpenedForReading opened = openForReading(archivePath);
    if (!opened.archive)
        return opened.result;
    zip_t *archive = opened.archive.get();
    for (qint64 index = 0; index < entryCount(archive); ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0)
            return readResultOf(detail::lastError(archive));
        entries->append({entryName(archive, index), qint64(stat.size), qint64(stat.comp_size),
                         QDateTime::fromSecsSinceEpoch(stat.mtime)});
    }
    return ReadResult::Ok;
}

ReadResult testArchive(const QString &archivePath, int index, const Progress &progress)
{
    const OpenedForReading opened = openForReading(archivePath, ZIP_CHECKCONS);
    if (!opened.archive)
        return opened.result;
    zip_t *archive = opened.archive.get();
    if (index >= entryCount(archive))
        return ReadResult::NoSuchEntry;
    const qint64 first = index < 0 ? 0 : index;
    const qint64 end = index < 0 ? entryCount(archive) : index + 1;
    ProgressMeter meter(progress, index < 0 ? totalSize(archive) : entrySize(archive, index));
    for (qint64 entry = first; entry < end; ++entry) {
        if (const ReadResult result = copyEntry(archive, entry, nullptr, meter); result != ReadResult::Ok)
            return result;
    }
    return ReadResult::Ok;
}

ReadResult extractEntry(const QString &archivePath, int index, const QString &targetPath,
                        const Progress &progress)
{
    const OpenedForReading opened = openForReading(archivePath);
    if (!opened.archive)
        return opened.result;
    return extractOne(opened.archive.get(), index, targetPath, progress);
}

ReadResult extractMatching(const QString &archivePath, const QString &pattern, const QString &targetPath,
                           const Progress &progress)
{
    const OpenedForReading opened = openForReading(archivePath);
    if (!opened.archive)
        return opened.result;
    const qint64 index = firstMatching(opened.archive.get(), pattern);
    return extractOne(opened.archive.get(), index, targetPath, progress);
}

ReadResult extractAll(const QString &archivePath, const QString &folder, const Progress &progress)
{
    const OpenedForReading opened = openForReading(archivePath);
    if (!opened.archive)
        return opened.result;
    zip_t *archive = opened.archive.get();
    if (const ReadResult checked = checkEntryNames(archive); checked != ReadResult::Ok)
        return checked;
    if (!QDir().mkpath(folder))
        return ReadResult::TargetUnwritable;
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    ProgressMeter meter(progress, totalSize(archive));
    for (qint64 index = 0; index < entryCount(archive); ++index) {
        if (const ReadResult result = extractUnder(archive, index, canonicalFolder, meter);
            result != ReadResult::Ok)
            return result;
    }
    return ReadResult::Ok;
}

} // namespace kz::zip
