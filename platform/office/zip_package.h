#pragma once
// Private to the office layer: the zip packages of the .xlsx, .ods and .docx
// files, read entry by entry into memory within fixed limits and written
// whole from memory.

#include "spreadsheet_files.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kz::office {

class ZipPackage
{
public:
    ZipPackage();
    ~ZipPackage();
    // Opens the package and checks, from its central directory and before
    // inflating anything, the number of entries, the size each states and
    // that each lies inside the file.
    FileResult open(const QString &path);
    bool contains(const char *name) const;
    // The names of the entries, in the order of the central directory.
    std::vector<QByteArray> entryNames() const;
    // The entry's bytes; an entry that inflates past its stated size is damaged.
    FileResult read(const char *name, QByteArray *bytes) const;
    // The entry's bytes in pieces of at most 1 MiB, handed to `piece` as they
    // inflate, until it returns false or the entry ends.
    FileResult readInPieces(const char *name, const std::function<bool(const QByteArray &)> &piece) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Writes the entries, deflated, to a temporary file beside `path`, renamed
// over it once complete.
// Opens a word-processing document's package: a file that cannot be read,
// or is no zip package at all, is told apart from a damaged one.
FileResult openWordPackage(const QString &path, ZipPackage &zip);

FileResult writeZipPackage(const QString &path, const std::vector<std::pair<QString, QByteArray>> &entries);

} // namespace kz::office
