#include "branch_rows.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/bill_text_styles.h"
#include "estimating/quotation/quotation_build.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/quotation/rollup_memory.h"
#include "common/estimatefile/position_key.h"
#include "common/estimatefile/row_memo.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace kz {

namespace {

constexpr int kLastTreeRow = 65535;
constexpr int kLastBillRow = 65533;
constexpr int kBillRowsPerChunk = 64;

// While rows move: the grids' handlers skip their work and the sheets,
// which refuse row insertions while protected, are open; both as they were after.
class RowsScope
{
public:
    explicit RowsScope(EstimateContext &estimate) : m_estimate(estimate), m_recall(estimate.window().RunningRecall)
    {
        m_estimate.window().RunningRecall = -1;
        sheet::Workbook &book = m_estimate.quotation();
        for (int sheetNumber : {kTreeSheet, kBillSheet}) {
            m_protected[sheetNumber - 1] = book.isSheetProtected(sheetNumber);
            book.setSheetProtected(sheetNumber, false);
        }
    }
    ~RowsScope()
    {
        sheet::Workbook &book = m_estimate.quotation();
        for (int sheetNumber : {kTreeSheet, kBillSheet})
            book.setSheetProtected(sheetNumber, m_protected[sheetNumber - 1]);
        m_estimate.window().RunningRecall = m_recall;
    }

private:
    EstimateContext &m_estimate;
    qint16 m_recall;
    bool m_protected[2] = {};
};

bool nodeHasChildren(EstimateContext &estimate, int position)
{
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node node = catalog.find(nodeKeyOfPosition(position));
    return node && catalog.childCount(node) > 0;
}

int billLastRow(const sheet::Workbook &book)
{
    return int(book.number(kBillSheet, 1, kBillLastRowCell));
}

// The bill row after the rows of the task at tree row `treeRow` of its own
// (its first row, its description rows and its spacing row).
int rowAfterOwnBlock(const sheet::Workbook &book, int treeRow)
{
    const int first = int(book.number(kTreeSheet, treeRow, TreeColumn::FirstBillRow));
    const int last = std::max(billLastRow(book), first);
    for (int row = first + 1; row <= last + 1; ++row)
        if (!book.text(kBillSheet, row, BillColumn::Code).trimmed().isEmpty())
            return row;
    return first + 2;
}

// The bill rows of the branch whose root stands on tree row `treeRow`.
std::pair<int, int> branchBillRows(EstimateContext &estimate, int treeRow)
{
    const sheet::Workbook &book = estimate.quotation();
    const int first = int(book.number(kTreeSheet, treeRow, TreeColumn::FirstBillRow));
    if (nodeHasChildren(estimate, treeRow - kFirstTaskRow))
        return {first, int(book.number(kTreeSheet, treeRow, TreeColumn::PriceBillRow)) + 1};
    return {first, rowAfterOwnBlock(book, treeRow) - 1};
}

// Each task row from `fromRow` on (a row whose code cell holds something;
// its value is asked, not its text, which would be formatted) takes its
// position. The codes are constants, which no position written changes: all
// are read first and the positions written in one go.
void writePositions(sheet::Workbook &book, int fromRow)
{
    const int last = book.lastRow(kTreeSheet);
    std::vector<std::pair<int, double>> positions;
    positions.reserve(std::size_t(std::max(0, last - std::max(fromRow, kFirstTaskRow) + 1)));
    for (int row = std::max(fromRow, kFirstTaskRow); row <= last; ++row)
        if (!book.isBlank(kTreeSheet, row, TreeColumn::Code))
            positions.emplace_back(row, double(row - kFirstTaskRow));
    book.setNumbers(kTreeSheet, TreeColumn::Position, positions);
}

// The keys of the nodes from `position` on move by `shift`, all at once.
// The keys are the nodes' positions, so those from `position` run to
// `lastPosition` (the node count's last): shifted without looking each one
// up first. Should a key be missing on the way (the shift, all or nothing,
// is refused) or another follow the last, they are looked for one by one.
void shiftNodeKeys(tree::TreeModel &catalog, int position, int shift, int lastPosition)
{
    if (!catalog.find(nodeKeyOfPosition(lastPosition + 1))) {
        // Each key lent from one place, until the next is asked for.
        std::optional<PositionKey> lent;
        const auto keyOf = [&lent](int p) {
            lent.emplace(p);
            return lent->view();
        };
        try {
            catalog.shiftKeys(position, lastPosition, shift, keyOf);
            return;
        } catch (const tree::TreeError &) {
        }
    }
    std::vector<std::pair<QString, QString>> renames;
    for (int p = position;; ++p) {
        QString key = nodeKeyOfPosition(p);
        if (!catalog.find(key))
            break;
        renames.emplace_back(std::move(key), nodeKeyOfPosition(p + shift));
    }
    catalog.renameKeys(renames);
}

// What the pasted tasks need of the bill, read before any row is made: each
// task's level, whether it has sub-tasks (the next one is deeper) and the
// rows its description takes.
struct PastedTask
{
    int level = 0;
    bool parent = false;
    int descriptionRows = 1;
};

std::vector<PastedTask> readPastedTasks(EstimateContext &estimate, int first, int count)
{
    std::vector<PastedTask> tasks;
    estimate.WPRObject().readRows(
        QStringLiteral("SELECT WPRIndex, WPRDataMemo FROM WordProc WHERE WPRPosOnScreen >= ? AND WPRPosOnScreen < ? "
                       "ORDER BY WPRPosOnScreen"),
        {first, first + count}, [&tasks](const db::RowValues &row) {
            PastedTask task;
            task.level = ReturnIndent(row.value(0).toString());
            const QString memo = row.value(1).toString();
            task.descriptionRows = int(parseRowMemo(memo.isEmpty() ? defaultRowMemoText() : joinRowMemoPieces(memo))
                                           .rows.size());
            tasks.push_back(task);
        });
    for (size_t k = 0; k + 1 < tasks.size(); ++k)
        tasks[k].parent = tasks[k + 1].level > tasks[k].level;
    return tasks;
}

// The bill rows a pasted task takes: its description rows and spacing row,
// and a subtotal of two rows when it has sub-tasks.
int billRowsOf(const PastedTask &task)
{
    return std::max(1, task.descriptionRows) + 1 + (task.parent ? 2 : 0);
}

// The sums of the tasks above the pasted rows that hold them (the pasted
// root's ancestors in the tree): each one's sums over its direct sub-tasks
// reach its last one again.
// The sums of `parent` over its direct sub-tasks, from its next row to its
// last sub-task's (written only where they differ).
void writeChildSums(EstimateContext &estimate, tree::Node parent)
{
    sheet::Workbook &book = estimate.quotation();
    const tree::TreeModel &catalog = estimate.Catalog();
    const int row = positionOfNodeKey(catalog.key(parent)) + kFirstTaskRow;
    const int n = ReturnIndent(book.text(kTreeSheet, row, TreeColumn::Code));
    const int children = catalog.childCount(parent);
    if (n <= 0 || n >= kMaxTaskLevel || children == 0)
        return;
    const int lastChild = positionOfNodeKey(catalog.key(catalog.childAt(parent, children - 1))) + kFirstTaskRow;
    const QString total = sheet::columnName(TreeColumn::LevelTotalBase + n + 1);
    const QString shown = sheet::columnName(TreeColumn::ShownTotalBase + n + 1);
    const QString sum = QStringLiteral("Sum(%1%2:%1%3)").arg(total).arg(row + 1).arg(lastChild);
    const QString shownSum = QStringLiteral("Sum(%1%2:%1%3)").arg(shown).arg(row + 1).arg(lastChild);
    if (book.formula(kTreeSheet, row, TreeColumn::ChildSum).compare(sum, Qt::CaseInsensitive) != 0)
        book.setFormula(kTreeSheet, row, TreeColumn::ChildSum, sum);
    if (book.formula(kTreeSheet, row, TreeColumn::ShownChildSum).compare(shownSum, Qt::CaseInsensitive) != 0)
        book.setFormula(kTreeSheet, row, TreeColumn::ShownChildSum, shownSum);
}

void writeAncestorSums(EstimateContext &estimate, int treeRow)
{
    const tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node pasted = catalog.find(nodeKeyOfPosition(treeRow - kFirstTaskRow));
    if (!pasted)
        return;
    for (tree::Node parent = catalog.parent(pasted); parent; parent = catalog.parent(parent))
        writeChildSums(estimate, parent);
}

void markAsParentNode(tree::TreeModel &catalog, tree::Node node)
{
    catalog.setImage(node, TreePicture::Parent);
    catalog.setSelectedImage(node, TreePicture::ParentSelected);
    catalog.setExpandedImage(node, TreePicture::ParentSelected);
}

} // namespace

bool canRemoveBranchInPlace(EstimateContext &estimate, int position, int count)
{
    const sheet::Workbook &book = estimate.quotation();
    if (position <= 0 || count <= 0)
        return false;
    db::Recordset rows = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRIndex, WPRIsAnOption FROM WordProc WHERE WPRPosOnScreen >= ? AND WPRPosOnScreen < ? "
                       "ORDER BY WPRPosOnScreen"),
        {position, position + count}, db::RecordsetType::Snapshot);
    int row = position + kFirstTaskRow;
    for (; !rows.eof(); rows.moveNext(), ++row) {
        if (!rows.value(1).isNull() && rows.value(1).toInt() != 0)
            return false;
        if (book.text(kTreeSheet, row, TreeColumn::Code).trimmed() != rows.value(0).toString())
            return false;
        if (book.number(kTreeSheet, row, TreeColumn::LinkGroup) > 0)
            return false;
    }
    if (row != position + count + kFirstTaskRow)
        return false;
    const auto [first, last] = branchBillRows(estimate, position + kFirstTaskRow);
    return first >= kFirstTaskRow && last >= first && last <= billLastRow(book);
}

void removeBranchRows(EstimateContext &estimate, int position, int count)
{
    sheet::Workbook &book = estimate.quotation();
    tree::TreeModel &catalog = estimate.Catalog();
    RowsScope scope(estimate);
    const int treeRow = position + kFirstTaskRow;
    const auto [first, last] = branchBillRows(estimate, treeRow);
    const int treeMax = book.maxRow(kTreeSheet);
    // Both sheets in one edit: the bill's formulas reading the tree are
    // re-encoded once.
    book.editRows({{kBillSheet, first, -(last - first + 1)}, {kTreeSheet, treeRow, -count}});
    book.setMaxRow(kTreeSheet, std::max(treeMax - count, kFirstTaskRow + 1));
    book.setMaxRow(kBillSheet, billLastRow(book));
    writePositions(book, treeRow);
    tree::Node parent;
    if (const tree::Node node = catalog.find(nodeKeyOfPosition(position))) {
        parent = catalog.parent(node);
        catalog.remove(node);
        if (parent && catalog.childCount(parent) == 0) {
            catalog.setImage(parent, TreePicture::Leaf);
            catalog.setSelectedImage(parent, TreePicture::LeafSelected);
        }
    }
    shiftNodeKeys(catalog, position + count, -count, catalog.count() + count - 1);
    // The deleted rows cut the parent's sums short of them: when the branch
    // was its last sub-task they end at the last row of the one before,
    // where they must end at that sub-task's own row.
    if (parent)
        writeChildSums(estimate, parent);
    // The internal quantities stay as they are: a task's is the product of
    // its own quantity and its ancestors', and a branch in a link group,
    // whose master counts its followers', is not removed in place.
}

bool insertBranchRows(EstimateContext &estimate, int destination, bool asSubTask, int first, int count)
{
    const int destinationRow = destination + kFirstTaskRow;
    const bool destinationHasSubTasks = nodeHasChildren(estimate, destination);
    const int billRow = !asSubTask && destinationHasSubTasks
                            ? int(estimate.quotation().number(kTreeSheet, destinationRow, TreeColumn::PriceBillRow)) + 2
                            : rowAfterOwnBlock(estimate.quotation(), destinationRow);
    sheet::Workbook &book = estimate.quotation();
    tree::TreeModel &catalog = estimate.Catalog();
    // The pasted records stand at their positions even while the tasks
    // after them wait to be renumbered: they are read as the file holds them.
    const std::shared_ptr<RollupMemory> memory = rollupMemory(estimate);
    const auto besideWaitingPositions = [&memory](const std::function<void()> &read) {
        if (memory)
            memory->readBesideWaitingPositions(read);
        else
            read();
    };
    std::vector<PastedTask> pasted;
    besideWaitingPositions([&] { pasted = readPastedTasks(estimate, first, count); });
    if (int(pasted.size()) != count)
        return false;
    // The rows the tasks from each one on take (all of them first).
    std::vector<int> stillNeeded(pasted.size() + 1, 0);
    for (size_t k = pasted.size(); k-- > 0;)
        stillNeeded[k] = stillNeeded[k + 1] + billRowsOf(pasted[k]);
    const int billRows = stillNeeded.front();
    if (book.lastRow(kTreeSheet) + count > kLastTreeRow || billLastRow(book) + billRows > kLastBillRow)
        return false;
    RowsScope scope(estimate);
    const int treeRow = first + kFirstTaskRow;
    const int treeMax = book.maxRow(kTreeSheet);
    book.setMaxRow(kTreeSheet, kLastTreeRow + 1);
    book.setMaxRow(kBillSheet, kLastBillRow + 3);
    // The bill makes room for what the tasks take, so that no row is
    // inserted or deleted again after them; both sheets in one edit, so
    // that the bill's formulas reading the tree are re-encoded once.
    int reserved = billRows;
    book.editRows({{kTreeSheet, treeRow, count}, {kBillSheet, billRow, reserved}});

    // The nodes after the branch make room, then the branch's nodes come.
    shiftNodeKeys(catalog, first, count, catalog.count() - 1);
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    // Set again, the index would go back to the record the recordset is on,
    // which may wait for the renumbering.
    if (tasks.index().compare(QLatin1String("ScreenIndex"), Qt::CaseInsensitive) != 0)
        tasks.setIndex(QStringLiteral("ScreenIndex"));
    std::vector<std::pair<int, tree::Node>> parents; // level, node
    const int rootLevel = pasted.front().level;
    BranchRowsWriter build(estimate, treeRow - 1, billRow, rootLevel);
    // Each record is sought at its position: a seek, unlike a move, may
    // read past a renumbering that waits.
    for (int k = 0; k < count; ++k) {
        tasks.seek(db::SeekComparison::GreaterOrEqual, {first + k, QString()});
        if (tasks.eof())
            break;
        const int position = tasks.value(u"WPRPosOnScreen").toInt();
        const int level = pasted[size_t(k)].level;
        const bool parent = pasted[size_t(k)].parent;
        // The tree node.
        const QString key = nodeKeyOfPosition(position);
        const QString text = taskNodeText(tasks.value(u"WPRLabel").toString(), QString(), false);
        while (!parents.empty() && parents.back().first >= level)
            parents.pop_back();
        tree::Node node;
        if (parents.empty()) {
            const tree::Node anchor = catalog.find(nodeKeyOfPosition(destination));
            if (anchor && asSubTask) {
                const tree::Node firstChild = catalog.firstChild(anchor);
                node = firstChild ? catalog.add(firstChild, tree::Relation::First, key, text, TreePicture::Leaf)
                                  : catalog.add(anchor, tree::Relation::Child, key, text, TreePicture::Leaf);
                catalog.setExpanded(anchor, true);
            } else if (anchor) {
                node = catalog.add(anchor, tree::Relation::Next, key, text, TreePicture::Leaf);
            }
        } else {
            node = catalog.add(parents.back().second, tree::Relation::Child, key, text, TreePicture::Leaf);
        }
        if (node) {
            catalog.setSelectedImage(node, TreePicture::LeafSelected);
            if (parent) {
                markAsParentNode(catalog, node);
                catalog.setExpanded(node, true);
                parents.emplace_back(level, node);
            }
        }
        // The rows, with more room made on the bill should they take more.
        if (build.billRow() + stillNeeded[size_t(k)] > billRow + reserved) {
            book.insertRows(kBillSheet, billRow + reserved, kBillRowsPerChunk);
            reserved += kBillRowsPerChunk;
        }
        build.writeTask(parent, level);
    }
    build.finish();
    const int unused = billRow + reserved - build.billRow();
    if (unused > 0)
        book.deleteRows(kBillSheet, build.billRow(), unused);
    book.setMaxRow(kTreeSheet, std::max(treeMax + count, book.lastRow(kTreeSheet)));
    writePositions(book, treeRow);
    formatQuantityAndPriceColumns(estimate, kTreeSheet, treeRow, treeRow + count - 1);
    formatQuantityAndPriceColumns(estimate, kBillSheet, billRow, build.billRow());
    // The branch's own sums, then those of the tasks that hold it.
    WriteTreeSumFormulas(estimate, treeRow, treeRow + count - 1);
    writeAncestorSums(estimate, treeRow);
    // What the rows changed is computed by the roll-up that follows (a cell
    // read meanwhile is computed as it is read).
    book.setMaxRow(kBillSheet, billLastRow(book));
    // The rows take the bill's text styles, as a rebuild gives them.
    AssignRowFonts(estimate, billRow, build.billRow() - 1);
    if (quotationSettings(estimate).SetRowManual == 0) {
        fitBillRowsToText(estimate, billRow, build.billRow());
        HideBlankRows(estimate, billRow, build.billRow());
    }
    estimate.window().InternalQTIsOk = 0;
    return true;
}

} // namespace kz
