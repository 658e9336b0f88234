#include "task_tree_view.h"

#include "common/estimatefile/task_codes.h"
#include "common/estimatefile/position_key.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "common/message_table.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <array>

#include <optional>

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

// The root task as a new estimate has it, added when the tree cannot be
// built; a root already there is left as it is.
void addNewRootTask(db::Database &database)
{
    const QString root = QStringLiteral("0100000000000000");
    db::Recordset existing = database.openRecordset(QStringLiteral("SELECT WPRIndex FROM WordProc WHERE WPRIndex = ?"),
                                                    {root}, db::RecordsetType::Snapshot);
    if (!existing.eof())
        return;
    database.execute(QStringLiteral(
                         "INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, WPRQuantity, "
                         "WPRPricePerUnit, WPRTotalPrice, WPRCoeff, WPRByTotal, WPRForcedMode, WPRForcedPricePerUnit, "
                         "WPRForcedTotalPrice, WPRForcedCoeff, WPRDataIsWrong, WPRPRDataFromMinute, WPRIsAMinute, "
                         "WPRSellingPricePerUnit, WPRSellingTotalPrice, WPRForcedSellingPricePerUnit, "
                         "WPRForcedSellingTotalPrice, WPRInternalQuantity) "
                         "VALUES (?, 0, '', '', 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1)"),
                     {root});
}

} // namespace

QString taskNodeText(const QString &label, const QString &thirdLines, bool withComment)
{
    if (!withComment)
        return label;
    QString comment = thirdLines;
    comment.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    comment = comment.trimmed();
    // A task without a description (a new root, a new task) shows its label
    // alone: empty brackets tell the user nothing.
    if (comment.isEmpty())
        return label;
    return label + QStringLiteral(" [") + comment + QStringLiteral("] ");
}

void TraceCatalog(EstimateContext &estimate, bool CommentTree)
{
    RecordsetPlace place(estimate.WPRCloneRecordset());
    if (!addTaskNodes(estimate, {CommentTree, true}))
        throw TaskTreeError{msg(6755) + QStringLiteral("\r\n\r\n") + msg(2440)};
}

void ReloadingTree(EstimateContext &estimate)
{
    try {
        RecordsetPlace place(estimate.WPRCloneRecordset());
        if (addTaskNodes(estimate, {false, false}))
            return;
    } catch (const db::Error &error) {
        throw TaskTreeError{msg(6577) + QLatin1Char('\r') + msg(4032) + QLatin1Char('\r') + msg(4356)
                            + QStringLiteral("\r\r") + msg(2538) + QLatin1Char(' ')
                            + QStringLiteral("%1").arg(error.number(), 6, 10, QLatin1Char('0')) + QLatin1Char('\r')
                            + error.description()};
    }
    // The tree cannot hold the tasks: the estimate gets a new root task, so
    // that it can be mended, and its opening stops.
    addNewRootTask(estimate.WPRObject());
    throw TaskTreeError{msg(6753) + QLatin1Char('\r') + msg(5711)};
}

int lastDescendantPosition(EstimateContext &estimate, int position)
{
    tree::TreeModel &catalog = estimate.Catalog();
    tree::Node node = catalog.find(nodeKeyOfPosition(position));
    while (node && catalog.childCount(node) > 0)
        node = catalog.lastSibling(catalog.firstChild(node));
    return node ? positionOfNodeKey(catalog.key(node)) : position;
}

void recordTreeExpansion(EstimateContext &estimate)
{
    tree::TreeModel &catalog = estimate.Catalog();
    db::Recordset tasks = estimate.WPRCloneRecordset().clone();
    tasks.setIndex(QStringLiteral("ScreenIndex"));
    // The tasks whose state changed, by their key: written once the walk is
    // over, in one transaction of their own unless the caller's is open, so
    // that a file whose tasks never held their state takes it in one commit.
    struct Change
    {
        db::Value code, position;
        QString state;
    };
    std::vector<Change> changes;
    for (tasks.moveFirst(); !tasks.eof(); tasks.moveNext()) {
        if (tasks.value(u"WPRIndex").toString().startsWith(QLatin1String("FF"), Qt::CaseInsensitive))
            break;
        const tree::Node node = catalog.find(nodeKeyOfPosition(tasks.value(u"WPRPosOnScreen").toInt()));
        const bool collapsed = node && catalog.childCount(node) > 0 && !catalog.isExpanded(node);
        const QString state = collapsed ? QStringLiteral("Collapsed") : QStringLiteral("Expanded");
        if (tasks.value(u"WPRFullPath").toString() != state)
            changes.push_back({tasks.value(u"WPRIndex"), tasks.value(u"WPRPosOnScreen"), state});
    }
    if (changes.empty())
        return;
    db::Database database = estimate.WPRObject();
    db::Workspace &workspace = estimate.MyWorkspace();
    std::optional<db::TransactionGuard> transaction;
    if (workspace.transactionLevel() == 0)
        transaction.emplace(workspace);
    const QString table = QStringLiteral("WordProc");
    const QString field = QStringLiteral("WPRFullPath");
    const QStringList key = {QStringLiteral("WPRIndex"), QStringLiteral("WPRPosOnScreen")};
    for (const Change &change : changes) {
        try {
            database.updateField(table, field, change.state, key, {change.code, change.position});
        } catch (const db::Error &) {
            // This task keeps the state it had in the file.
        }
    }
    if (transaction) {
        try {
            transaction->commit();
        } catch (const db::Error &) {
            // The states stay as they were in the file.
        }
    }
}

namespace {

// The positions with sub-tasks as last listed, with the tree's shape they
// were listed from: a calculation asks for them several times (its run over
// every task, the environment's feed) of a tree the open listed already.
struct ParentPositionsKept
{
    quint64 shapeVersion = 0; // none: versions start at 1
    std::vector<bool> flags;
};

} // namespace

bool positionHasSubTasks(EstimateContext &estimate, int position)
{
    tree::TreeModel &catalog = estimate.Catalog();
    // While the tree keeps the shape they were listed from, the positions
    // listed last answer without a look-up of the node, which for a large
    // tree asked about every task is out of the caches. (The list leaves
    // out the keys of negative positions.)
    const ParentPositionsKept &kept = estimate.subsystemState<ParentPositionsKept>();
    if (position >= 0 && kept.shapeVersion == catalog.shapeVersion())
        return size_t(position) < kept.flags.size() && kept.flags[size_t(position)];
    const PositionKey key(position);
    const tree::Node node = catalog.find(key.view());
    return node && catalog.childCount(node) > 0;
}

std::vector<bool> positionsWithSubTasks(EstimateContext &estimate)
{
    const tree::TreeModel &catalog = estimate.Catalog();
    ParentPositionsKept &kept = estimate.subsystemState<ParentPositionsKept>();
    if (kept.shapeVersion == catalog.shapeVersion())
        return kept.flags;
    std::vector<bool> flags;
    catalog.forEachParentKey([&flags](const QString &key) {
        // Only a key positionHasSubTasks would look for.
        const int position = positionOfNodeKey(key);
        if (position < 0 || nodeKeyOfPosition(position) != key)
            return;
        if (size_t(position) >= flags.size())
            flags.resize(size_t(position) + 1);
        flags[size_t(position)] = true;
    });
    kept.shapeVersion = catalog.shapeVersion();
    kept.flags = flags;
    return flags;
}

TreeLevelFonts &treeLevelFonts(EstimateContext &estimate)
{
    return estimate.subsystemState<TreeLevelFonts>();
}

} // namespace kz
