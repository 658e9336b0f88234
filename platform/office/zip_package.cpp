// Zip packages on libzip. The limits bound what any file can make a reader
// take in memory: an entry is refused when its central directory says it
// inflates past kMaxEntryBytes, and the reading of an entry stops at its
// stated size, so a directory that lies gains nothing.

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

constexpr zip_int64_t kMaxEntries = 10000;
constexpr zip_uint64_t kMaxEntryBytes = 256ull * 1024 * 1024;
constexpr zip_uint64_t kMaxPackageBytes = 1024ull * 1024 * 1024;

struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

} // namespace

struct ZipPackage::Impl
{
    zip_t *archive = nullptr;
    ~Impl()
    {
        if (archive)
            zip_discard(archive);
    }
};

ZipPackage::ZipPackage() : d(std::make_unique<Impl>()) {}
ZipPackage::~ZipPackage() = default;

FileResult ZipPackage::open(const QString &path)
{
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
        if (zip_stat_index(d->archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
            || !(stat.valid & ZIP_STAT_NAME))
            return {FileError::Damaged, QStringLiteral("entry %1 unreadable").arg(i)};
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

FileResult ZipPackage::read(const char *name, QByteArray *bytes) const
{
    zip_stat_t stat;
    if (!d->archive || zip_stat(d->archive, name, 0, &stat) != 0)
        return {FileError::Damaged, QStringLiteral("no entry %1").arg(QString::fromUtf8(name))};
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen(d->archive, name, 0));
    if (!file)
        return {FileError::Damaged, QStringLiteral("entry %1 unreadable").arg(QString::fromUtf8(name))};
    bytes->resize(qsizetype(stat.size));
    const zip_int64_t read = zip_fread(file.get(), bytes->data(), stat.size);
    char extra;
    if (read != zip_int64_t(stat.size) || zip_fread(file.get(), &extra, 1) != 0) {
        bytes->clear();
        return {FileError::Damaged, QStringLiteral("entry %1 damaged").arg(QString::fromUtf8(name))};
    }
    return {};
}

FileResult writeZipPackage(const QString &path, const std::vector<std::pair<QString, QByteArray>> &entries)
{
    QTemporaryFile reserved(QFileInfo(path).absolutePath() + QStringLiteral("/.zip-XXXXXX"));
    if (!reserved.open())
        return {FileError::WriteFailed, reserved.errorString()};
    const QByteArray temporary = QFile::encodeName(reserved.fileName());
    reserved.close();
    int error = 0;
    zip_t *archive = zip_open(temporary.constData(), ZIP_TRUNCATE | ZIP_CREATE, &error);
    if (!archive)
        return {FileError::WriteFailed, QStringLiteral("libzip error %1").arg(error)};
    for (const auto &[name, bytes] : entries) {
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return {FileError::WriteFailed, QStringLiteral("cannot add %1").arg(name)};
        }
    }
    if (zip_close(archive) != 0) {
        const QString message = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return {FileError::WriteFailed, message};
    }
    if (!sys::renameDurably(reserved.fileName(), path))
        return {FileError::WriteFailed, QStringLiteral("cannot rename over %1").arg(path)};
    reserved.setAutoRemove(false);
    return {};
}

} // namespace kz::office
