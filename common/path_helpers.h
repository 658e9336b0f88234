#pragma once
// The folder and file-name parts of a full path, by text only: neither helper
// touches the disk, so they also work on paths of files that do not exist yet.
// Paths use "/"; a folder text ends with "/".

#include <QString>

namespace kz {

// The path up to and including its last "/" ("/a/b.txt" gives "/a/"), leading
// blanks kept. Empty when the path is blank or holds no "/".
QString FolderOfPath(const QString &path);

// The part after the last "/", cut to 128 characters and trimmed of blanks.
// Empty when the path is blank or holds no "/": a bare file name gives "".
QString FileNameOfPath(const QString &path);

} // namespace kz
