#pragma once
// The task tree `Catalog` of an estimate window built from the task table:
// one node per task of position below 20000, keyed "<position>A", each the
// last child of the last node seen one level up, with the pictures that tell
// tasks with and without sub-tasks and option tasks apart. Also the tree's
// collapsed branches turned into hidden rows of the tree sheet and back.

#include <QString>
#include <array>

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
// " [", the description on one line and "] ".
QString taskNodeText(const QString &label, const QString &thirdLines, bool withComment);

// Rebuilds the whole tree, every node expanded (`CommentTree`: texts with
// their descriptions). Throws TaskTreeError with message 6755.
void TraceCatalog(EstimateContext &estimate, bool CommentTree);
// Rebuilds the tree with plain labels and no node expanded. Throws
// TaskTreeError with messages 6577, 4032, 4356 and 2538.
void ReloadingTree(EstimateContext &estimate);

// Shows (Expand) or hides the tree-sheet rows of a node's descendants, from
// the position of its first child to that of its last descendant; in view A
// only, the rows of collapsed sub-branches staying hidden.
void X_CollapseExpandSpreadSheet(EstimateContext &estimate, int FirstLineCollapsed, int LastLineCollapsed,
                                 bool Expand);
// Collapses the tree's nodes whose rows are hidden on the tree sheet (with
// `expandFirst`, every node is expanded first). With `select` false it acts
// only in view A.
void SyncSheetOutlineWithTree(EstimateContext &estimate, bool select, bool expandFirst);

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

// True when the node of the task at `position` exists and has children.
bool positionHasSubTasks(EstimateContext &estimate, int position);

} // namespace kz
