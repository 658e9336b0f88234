#pragma once
// What the reading and the writing halves of the zip layer share: ownership of
// an open libzip archive and the translation of paths.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

#include <zip.h>

namespace kz::zip::detail {

// An open archive that is discarded (nothing written) unless it was closed:
// whoever succeeds in closing it releases the pointer first.
struct DiscardArchive
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, DiscardArchive>;

inline QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// The libzip error code of an archive's last failure.
inline int lastError(zip_t *archive)
{
    return zip_error_code_zip(zip_get_error(archive));
}

} // namespace kz::zip::detail
