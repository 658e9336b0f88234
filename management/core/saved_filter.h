#pragma once
// Saved filters: a filter of the panel kept under a name as a text file of
// the data folder (the name + ".kzf", 14 lines), listed on the panel and
// loaded back with its sort keys and direction. A name is a bare file name:
// no folder, nothing that leaves the data folder.

#include "quotation_query.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kz::mgt {

struct SavedFilter
{
    Filter filter;
    QString firstSortKey;  // texts of the two sort choosers
    QString secondSortKey;
    bool descending = false;
};

// True when `name` (trimmed) may name a saved filter: not empty, no folder
// separator, no leading dot, no control character.
bool isBareFilterName(const QString &name);
// The file of a saved filter: an existing one whose name differs only in case,
// else the name + ".kzf".
QString savedFilterPath(const QString &folder, const QString &name);

// The 14 lines of a saved filter, and back. Reading takes what it can: a
// missing line leaves its field as in `base`; a result that is not a number
// chooses "waiting"; a date that is not a number repeats the one before it.
QStringList savedFilterLines(const SavedFilter &saved);
SavedFilter readSavedFilterLines(const QStringList &lines, const SavedFilter &base);

// Writes the file beside and renames it into place; false when it could not
// be written (the old file, if any, is then unchanged).
bool writeSavedFilter(const QString &folder, const QString &name, const SavedFilter &saved);
std::optional<SavedFilter> readSavedFilter(const QString &folder, const QString &name, const SavedFilter &base);

// The names of the folder's saved filters, each word capitalised, sorted.
QStringList savedFilterNames(const QString &folder);

} // namespace kz::mgt
