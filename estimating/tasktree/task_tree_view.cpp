#include "task_tree_view.h"

#include "task_codes.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "common/message_table.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <array>

namespace kz {

namespace {

constexpr int kMaxNodes = 20000;

struct RecordsetPlace
{
    db::Recordset &tasks;
    QString index;
    QString bookmark;

    explicit RecordsetPlace(db::Recordset &rs) : tasks(rs), index(rs.index())
    {
        if (!rs.eof() && !rs.bof())
            bookmark = rs.bookmark();
    }
    ~RecordsetPlace()
    {
        try {
            if (!index.isEmpty())
                tasks.setIndex(index);
            if (!bookmark.isEmpty())
                tasks.setBookmark(bookmark);
        } catch (...) {
            // The place is restored on a best-effort basis; the tree stands.
        }
    }
};

bool isOptionMode(int mode)
{
    return mode == 1 || mode == 3;
}

// A child was added under `parent`: the parent's pictures now tell it has sub-tasks.
void markAsParent(tree::TreeModel &catalog, tree::Node parent, tree::Node child)
{
    const int image = catalog.image(parent);
    if (image == TreePicture::OptionParent)
        return;
    if (image == TreePicture::OptionLeaf) {
        catalog.setImage(parent, TreePicture::OptionParent);
        catalog.setSelectedImage(parent, TreePicture::OptionParentSelected);
        catalog.setExpandedImage(parent, TreePicture::OptionParentSelected);
        catalog.setSelectedImage(child, TreePicture::OptionParentSelected);
        return;
    }
    catalog.setImage(parent, TreePicture::Parent);
    catalog.setSelectedImage(parent, TreePicture::ParentSelected);
    catalog.setExpandedImage(parent, TreePicture::ParentSelected);
}

struct BuildStyle
{
    bool withComment;
    bool expand;
};

// Adds the nodes of every task of the table in screen order. False when a
// task's parent level has no node (the tree cannot hold it).
bool addTaskNodes(EstimateContext &estimate, const BuildStyle &style)
{
    tree::TreeModel &catalog = estimate.Catalog();
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    std::array<QString, kMaxTaskLevel + 1> lastKeyOfLevel;
    tasks.setIndex(QStringLiteral("ScreenIndex"));
    catalog.clear();
    int added = 0;
    for (tasks.moveFirst(); !tasks.eof() && added < kMaxNodes; tasks.moveNext(), ++added) {
        const int position = tasks.value(u"WPRPosOnScreen").toInt();
        if (position >= kFirstBufferedPosition)
            break;
        const QString key = nodeKeyOfPosition(position);
        const QString text = taskNodeText(tasks.value(u"WPRLabel").toString(),
                                          tasks.value(u"WPRThirdLines").toString(), style.withComment);
        const int level = ReturnIndent(tasks.value(u"WPRIndex").toString());
        if (level <= 1) {
            const tree::Node node = catalog.add({}, tree::Relation::First, key, text, TreePicture::Parent);
            catalog.setExpandedImage(node, TreePicture::ParentSelected);
            if (style.expand)
                catalog.setExpanded(node, true);
        } else {
            const tree::Node parent = catalog.find(lastKeyOfLevel[size_t(level - 1)]);
            if (!parent)
                return false;
            const tree::Node node = catalog.add(parent, tree::Relation::Child, key, text, TreePicture::Leaf);
            const bool option = isOptionMode(tasks.value(u"WPRIsAnOption").toInt());
            catalog.setImage(node, option ? TreePicture::OptionLeaf : TreePicture::Leaf);
            catalog.setSelectedImage(node, option ? TreePicture::OptionLeaf : TreePicture::LeafSelected);
            markAsParent(catalog, parent, node);
            if (style.expand)
                catalog.setExpanded(parent, true);
        }
        lastKeyOfLevel[size_t(std::clamp(level, 0, kMaxTaskLevel))] = key;
    }
    if (catalog.count() > 0)
        catalog.setSelectedNode(catalog.node(1));
    return true;
}

QString treeFailureText(const QString &detail)
{
    return msg(6577) + QLatin1Char('\r') + msg(4032) + QLatin1Char('\r') + msg(4356) + QStringLiteral("\r\r")
        + msg(2538) + QLatin1Char(' ') + QStringLiteral("%1").arg(32001, 6, 10, QLatin1Char('0'))
        + QLatin1Char('\r') + detail;
}

} // namespace

QString taskNodeText(const QString &label, const QString &thirdLines, bool withComment)
{
    if (!withComment)
        return label;
    QString comment = thirdLines;
    comment.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return label + QStringLiteral(" [") + comment.trimmed() + QStringLiteral("] ");
}

void TraceCatalog(EstimateContext &estimate, bool CommentTree)
{
    RecordsetPlace place(estimate.WPRCloneRecordset());
    if (!addTaskNodes(estimate, {CommentTree, true}))
        throw TaskTreeError{msg(6755) + QStringLiteral("\r\n\r\n") + msg(2440)};
}

void ReloadingTree(EstimateContext &estimate)
{
    RecordsetPlace place(estimate.WPRCloneRecordset());
    if (!addTaskNodes(estimate, {false, false}))
        throw TaskTreeError{treeFailureText(msg(6753))};
}

int lastDescendantPosition(EstimateContext &estimate, int position)
{
    tree::TreeModel &catalog = estimate.Catalog();
    tree::Node node = catalog.find(nodeKeyOfPosition(position));
    while (node && catalog.childCount(node) > 0)
        node = catalog.lastSibling(catalog.firstChild(node));
    return node ? positionOfNodeKey(catalog.key(node)) : position;
}

void X_CollapseExpandSpreadSheet(EstimateContext &estimate, int FirstLineCollapsed, int LastLineCollapsed,
                                 bool Expand)
{
    if (estimate.view() != View::A)
        return;
    sheet::Workbook &book = estimate.quotation();
    if (!Expand) {
        book.setRowsHidden(kTreeSheet, treeSheetRowOfPosition(FirstLineCollapsed),
                           treeSheetRowOfPosition(LastLineCollapsed), true);
        return;
    }
    tree::TreeModel &catalog = estimate.Catalog();
    for (int position = FirstLineCollapsed; position <= LastLineCollapsed; ++position) {
        const tree::Node node = catalog.find(nodeKeyOfPosition(position));
        if (!node)
            continue;
        const tree::Node parent = catalog.parent(node);
        if (!parent || catalog.isExpanded(parent))
            book.setRowsHidden(kTreeSheet, treeSheetRowOfPosition(position), treeSheetRowOfPosition(position), false);
        if (catalog.childCount(node) > 0 && !catalog.isExpanded(node))
            position = lastDescendantPosition(estimate, position);
    }
}

void SyncSheetOutlineWithTree(EstimateContext &estimate, bool select, bool expandFirst)
{
    if (!select && estimate.view() != View::A)
        return;
    sheet::Workbook &book = estimate.quotation();
    tree::TreeModel &catalog = estimate.Catalog();
    const int count = catalog.count();
    if (expandFirst) {
        for (int position = count - 1; position >= 0; --position) {
            const tree::Node node = catalog.find(nodeKeyOfPosition(position));
            if (node && catalog.childCount(node) > 0 && !catalog.isExpanded(node))
                catalog.setExpanded(node, true);
        }
    }
    bool hiddenBelow = false;
    for (int row = count + 2; row >= kFirstTaskRow; --row) {
        const tree::Node node = catalog.find(nodeKeyOfPosition(positionOfTreeSheetRow(row)));
        if (!node)
            continue;
        const bool hidden = book.isRowHidden(kTreeSheet, row);
        if (catalog.childCount(node) > 0) {
            if (hiddenBelow)
                catalog.setExpanded(node, false);
            hiddenBelow = hidden;
        } else {
            hiddenBelow = hiddenBelow || hidden;
        }
    }
}

bool positionHasSubTasks(EstimateContext &estimate, int position)
{
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node node = catalog.find(nodeKeyOfPosition(position));
    return node && catalog.childCount(node) > 0;
}

TreeLevelFonts &treeLevelFonts(EstimateContext &estimate)
{
    return estimate.subsystemState<TreeLevelFonts>();
}

} // namespace kz
