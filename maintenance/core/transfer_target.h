#pragma once
// Where a transfer writes. A new database (a new file, or one that replaces
// an existing target) is built under a temporary name beside the target and
// renamed into place once the transfer ends, so that a cancelled creation or
// a failed transfer never costs the user his old database; an existing
// target kept for an addition is changed only by the transfer itself.

#include <QString>

namespace kz::maint {

enum class DatabaseKind { Articles, Groups };

// The temporary location beside `target` (a file path or a server location).
QString temporaryLocationBeside(const QString &target);
// The folder part (ending with "/") and the name part of a location.
QString folderOfLocation(const QString &location);
QString nameOfLocation(const QString &location);

// Whether the user may write the databases of `kind` in the folder of
// `target`: "RW" in the folder's rights file, as the main program asks.
bool mayWriteDatabases(const QString &target, DatabaseKind kind);

// Replaces whatever is at `target` by the database at `temporary`; false
// (and `temporary` left where it is) when the rename fails.
bool installNewDatabase(const QString &temporary, const QString &target);

} // namespace kz::maint
