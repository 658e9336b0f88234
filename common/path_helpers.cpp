#include "path_helpers.h"

namespace kz {

namespace {

// The longest file name the suite keeps from a path.
constexpr qsizetype kMaxFileNameLength = 128;

// Blanks only: a tab or line feed in a path is part of the name.
QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

// Position of the last "/", or -1 when the path is blank or holds none.
qsizetype lastSlash(const QString &path)
{
    if (trimBlanks(path).isEmpty())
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
    return slash < 0 ? QString() : trimBlanks(path.mid(slash + 1, kMaxFileNameLength));
}

} // namespace kz
