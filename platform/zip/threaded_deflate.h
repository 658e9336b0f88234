#pragma once
// The writing of a new archive of one file, deflated on several threads (see
// threaded_deflate.cpp); the zip layer's own, below archive.h.

#include "zip_result.h"
#include "archive.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace kz::zip::detail {

// Writes the archive at `archivePath` (which must not exist) holding the
// file at `filePath` as its one entry `entryName`, deflated at `level`.
// Nothing (libzip to write it) for a file too large for the plain format.
// A failure or a cancel leaves no archive.
std::optional<WriteResult> writeNewArchiveThreaded(const QString &archivePath, const QString &filePath,
                                                   const QByteArray &entryName, int level, const Progress &progress);

} // namespace kz::zip::detail
