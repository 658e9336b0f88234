// Entry names: wildcard patterns and the names that may be extracted.

#include "archive.h"

namespace kz::zip {

bool matchesPattern(const QString &name, const QString &pattern)
{
    const QString text = name.toCaseFolded();
    const QString wanted = pattern.toCaseFolded();
    qsizetype t = 0;
    qsizetype w = 0;
    // Where the last "*" stood and how much of the text it had taken, so that
    // a failed match can give it one more character and try again.
    qsizetype starAt = -1;
    qsizetype starTextEnd = 0;
    while (t < text.size()) {
        if (w < wanted.size() && (wanted[w] == QLatin1Char('?') || wanted[w] == text[t])) {
            ++t;
            ++w;
        } else if (w < wanted.size() && wanted[w] == QLatin1Char('*')) {
            starAt = w++;
            starTextEnd = t;
        } else if (starAt >= 0) {
            w = starAt + 1;
            t = ++starTextEnd;
        } else {
            return false;
        }
    }
    while (w < wanted.size() && wanted[w] == QLatin1Char('*'))
        ++w;
    return w == wanted.size();
}

// Archives made on Windows may separate folders with "\" and start with a
// drive: both count, so that no spelling of a way out slips through.
bool isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.contains(QChar(0)))
        return false;
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')) || (path.size() >= 2 && path[1] == QLatin1Char(':')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

} // namespace kz::zip
