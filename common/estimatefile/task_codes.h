#pragma once
// Task codes and positions: the two ways a task of an estimate is named.
//
// A task code (WPRIndex, and TaskIndex of its minute lines) is 16 characters:
// eight pairs of upper-case hexadecimal digits, "00" an empty level, used pairs
// always leading. A used pair numbers the task among its parent's children,
// "01" to "FE". The level is the number of leading used pairs; the root
// "0100000000000000" (level 1) is the estimate as a whole. Character order of
// the codes is the order of the tree read from top to bottom. Codes beginning
// with "FF" (the task clipboard's buffered records) or "ZZ" are not tasks of
// the tree: walks stop before them.
//
// A position (WPRPosOnScreen) is the task's place in screen order: 0 for the
// root, then 1, 2, 3 without gap. The tree sheet shows position p on row p + 3,
// and the tree node of position p has the key "<p>A". Positions of 20000 and
// above belong to records outside the displayed tree.

#include <QString>

namespace kz {

inline constexpr int kTaskCodeLength = 16;
inline constexpr int kMaxTaskLevel = 8;
inline const QString kRootTaskCode = QStringLiteral("0100000000000000");
// Positions from here on are records outside the displayed tree.
inline constexpr int kFirstBufferedPosition = 20000;
// The tree sheet's row of position 0 (rows 1 and 2 are headings).
inline constexpr int kTreeSheetRowOfRoot = 3;

// The hexadecimal value 0 to 255 of a two-character text; upper-case digits
// only, any other character counting 0.
int HexPairValue(const QString &pair);
// Pair k (1 to 8) of a code; empty beyond the end of a shorter code.
QString taskCodePair(const QString &code, int k);
// The level 0 to 8 of a code: the number of leading used pairs ("FF", in any
// case, counts as used).
int ReturnIndent(const QString &VariableIndex);

// The parent's code: pair `level` replaced by "00"; empty for the root or no task.
QString parentTaskCode(const QString &code);
// The code just past every descendant of a task: its first `level` pairs,
// "FF", then "00" pairs up to 16 characters.
QString descendantsUpperBound(const QString &code);
// True when `candidate` lies in the subtree below `code` (not `code` itself).
bool isDescendantCode(const QString &candidate, const QString &code);
// The code of the `ordinal`-th child (1 to 254) of a task; empty beyond level 8
// or an ordinal outside 1..254.
QString childTaskCode(const QString &parentCode, int ordinal);
// True for codes of the tree (not "FF..." or "ZZ..." records).
bool isTreeTaskCode(const QString &code);

// The tree node key of a position ("0A" for the root) and back (-1 for a key
// that does not begin with a number).
QString nodeKeyOfPosition(int position);
int positionOfNodeKey(const QString &key);
inline int treeSheetRowOfPosition(int position) { return position + kTreeSheetRowOfRoot; }
inline int positionOfTreeSheetRow(int row) { return row - kTreeSheetRowOfRoot; }

} // namespace kz
