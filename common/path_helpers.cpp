#include "path_helpers.h"

#include "text_helpers.h"

namespace kz {

namespace {

// The longest file name the suite keeps from a path.
constexpr qsizetype kMaxFileNameLength = 128;

// Position of the last "/", or -1 when the path is blank or holds none.
qsizetype lastSlash(const QString &path)
{
    if (TrimBlanks(path).isEmpty())
        return -1;
    return path.lastIndexOf(QLatin1Char('/'));
}

} // namespace

QString FolderOfPath(const QString &path)
{
    const qsizetype slash = lastSlash(path);
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString FileNameOfPath(const QString &path)
{
    const qsizetype slash = lastSlash(path);
    return slash < 0 ? QString() : TrimBlanks(path.mid(slash + 1, kMaxFileNameLength));
}

} // namespace kz
