#pragma once
// The task tree `Catalog` of an estimate window built from the task table:
// one node per task of position below 20000, keyed "<position>A", each the
// last child of the last node seen one level up, with the pictures that tell
// tasks with and without sub-tasks and option tasks apart. Also the tree's
// collapsed branches turned into hidden rows of the tree sheet and back.

#include <QString>
#include <array>
#include <vector>

namespace kz {

class EstimateContext;

// Picture indexes of the tree's image list.
namespace TreePicture {
enum : int {
    Parent = 1, ParentSelected = 2, Leaf = 3, OptionLeaf = 7, OptionParent = 11, OptionParentSelected = 12,
    LeafSelected = 13,
};
}

// The tree could not be built from the task table (a task whose parent is
// missing); `message` is what the user is told.
struct TaskTreeError
{
    QString message;
};

// The text of a task's node: its label, or with comments (view T) the label,
// " [", the description on one line and "] " (the label alone while the
// description is empty).
QString taskNodeText(const QString &label, const QString &thirdLines, bool withComment);

// Rebuilds the whole tree, every node expanded (`CommentTree`: texts with
// their descriptions). Throws TaskTreeError with message 6755.
void TraceCatalog(EstimateContext &estimate, bool CommentTree);
// Rebuilds the tree with plain labels and no node expanded. A task whose
// parent is missing throws TaskTreeError with messages 6753 and 5711, after
// a root task was added when there was none (the estimate opens with it the
// next time); a database failure throws it with messages 6577, 4032, 4356
// and 2538 and the error's number and text.
void ReloadingTree(EstimateContext &estimate);

// The position of the last descendant of the task at `position` (itself when
// it has none).
int lastDescendantPosition(EstimateContext &estimate, int position);

// The fonts of the tree's eight levels, read with the estimate's options and
// written back on saving (the estimate's own state, treeLevelFonts()).
struct TreeLevelFonts
{
    std::array<QString, 8> LevelFontName;
    std::array<qint16, 8> LevelFontSize{};
    std::array<qint16, 8> LevelFontType{};

    TreeLevelFonts()
    {
        LevelFontName.fill(QStringLiteral("Arial"));
        LevelFontSize.fill(8);
    }
};

TreeLevelFonts &treeLevelFonts(EstimateContext &estimate);

// Before a save: every task record notes whether its node is collapsed
// (`WPRFullPath` "Collapsed": it has children and is not expanded) or not
// ("Expanded"), so that the tree opens again as the user left it. The
// window's current task does not move; a record that cannot be written
// keeps its old state.
void recordTreeExpansion(EstimateContext &estimate);

// True when the node of the task at `position` exists and has children.
bool positionHasSubTasks(EstimateContext &estimate, int position);
// The same for every position at once (indexed by position; a position past
// the end has none): one walk over the tree's nodes instead of a lookup each.
std::vector<bool> positionsWithSubTasks(EstimateContext &estimate);

} // namespace kz
