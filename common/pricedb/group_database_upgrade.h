#pragma once
// Group databases of older layouts, brought to the current one when a group
// browser opens them: article lines whose description is narrower than 250
// characters get a table of the current widths (the rows kept, in one
// transaction); a table Groups without its reference index, or with fewer
// than 5 or 6 fields, is rebuilt with the whole database into a new file,
// the old file staying beside it under a dated name as a safety copy.

#include <QString>

namespace kz {

enum class GroupLayoutStage {
    Current,
    NarrowLines,       // ArticleDescription narrower than 250 characters
    NoReferenceIndex,  // Groups without IndexOnGroupReference
    FourFields,        // Groups with fewer than 5 fields
    FiveFields,        // Groups with fewer than 6 fields
};

// What the database at `path` needs (read-only look); Current when it cannot
// be read either (the opening then says why).
GroupLayoutStage groupLayoutStage(const QString &path);

// Widens the lines' description (255) and reference (50) in one transaction
// on the database opened exclusively. False with the reason in `error`;
// nothing is then changed.
bool widenGroupLines(const QString &path, QString &error);

// Rebuilds the database into a new file of the current layout, the groups
// filled as `stage` says, the lines, the tree and a price-library table
// copied; the old file keeps its content under the dated name answered in
// `keptName` (in the same folder). False with the reason in `error`: the old
// file is then untouched under its own name.
bool rebuildGroupDatabase(const QString &path, GroupLayoutStage stage, QString &keptName, QString &error);

} // namespace kz
