#pragma once
// The tender sheet as the marking window shows it: the tender's rows under a
// header row, the level structure drawn in columns 2 to 10 (column k + 2 draws
// level k), the tender's columns 2 to 5 moved to 11 to 14, "M" in column 20 on
// the rows marked to become detail lines and "X" in column 21 on the rows of a
// block that may be marked. Marked blocks are red, markable ones grey, the
// rest of the structure silver. The sheet is locked and column 1 (the marker)
// hidden.

#include <QString>

namespace kz {
namespace sheet {
class Workbook;
}

inline constexpr int kTenderMarkColumn = 20;
inline constexpr int kTenderMarkableColumn = 21;
inline constexpr int kTenderLastShownColumn = 14;

// The working copy's path beside the tender: the tender's path without its
// last four characters followed by ".KSB".
QString tenderWorkingCopyPath(const QString &tenderPath);

// Turns a freshly read tender (sheet 1) into the marking layout, nothing marked.
void layOutTenderSheet(sheet::Workbook &book, const QString &headerLevels, const QStringList &headers);

// Option markers "O1" to "O7" of column 1 become the numbers 1 to 7.
void convertOptionMarkers(sheet::Workbook &book);

// Redraws the structure and the blocks: every block marked (markAll) or none.
void markTenderBlocks(sheet::Workbook &book, bool markAll);

// Marks (or unmarks) the block at `row`; false when the row lies in no block
// that may be marked (for marking) or in no block at all (for unmarking).
bool markTenderBlockAt(sheet::Workbook &book, int row, bool mark);

} // namespace kz
