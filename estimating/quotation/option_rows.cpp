#include "option_rows.h"

#include "quotation_build.h"
#include "quotation_settings.h"
#include "tree_row_writer.h"

#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <algorithm>

namespace kz {

namespace {

constexpr int kLastBillRow = 65535;

// While rows move: the grids' handlers skip their work and the bill, which
// refuses row moves while protected, is open; both as they were after.
class BillOpen
{
public:
    explicit BillOpen(EstimateContext &estimate)
        : m_estimate(estimate), m_recall(estimate.window().RunningRecall),
          m_protected(estimate.quotation().isSheetProtected(kBillSheet)),
          m_maxRow(estimate.quotation().maxRow(kBillSheet))
    {
        m_estimate.window().RunningRecall = -1;
        m_estimate.quotation().setSheetProtected(kBillSheet, false);
        m_estimate.quotation().setMaxRow(kBillSheet, kLastBillRow);
    }
    ~BillOpen()
    {
        sheet::Workbook &book = m_estimate.quotation();
        book.setMaxRow(kBillSheet, m_maxRow);
        book.setSheetProtected(kBillSheet, m_protected);
        m_estimate.window().RunningRecall = m_recall;
    }

private:
    EstimateContext &m_estimate;
    qint16 m_recall;
    bool m_protected;
    int m_maxRow;
};

int treeNumber(const sheet::Workbook &book, int treeRow, int column)
{
    return int(book.number(kTreeSheet, treeRow, column));
}

bool coded(const sheet::Workbook &book, int billRow)
{
    return !book.text(kBillSheet, billRow, BillColumn::Code).trimmed().isEmpty();
}

// The first bill row after `row` whose code column is not blank, searched up
// to the bill's last row; 0 when there is none.
int nextCodedRow(const sheet::Workbook &book, int row)
{
    const int last = int(book.number(kBillSheet, 1, kBillLastRowCell));
    for (int r = row + 1; r <= last; ++r)
        if (coded(book, r))
            return r;
    return 0;
}

// A task with sub-tasks has its subtotal row apart from its first row.
bool hasSubTasks(const sheet::Workbook &book, int treeRow)
{
    return treeNumber(book, treeRow, TreeColumn::PriceBillRow) != treeNumber(book, treeRow, TreeColumn::FirstBillRow);
}

int optionMode(EstimateContext &estimate, const QString &code)
{
    db::Recordset rows = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRIsAnOption FROM WordProc WHERE WPRIndex = ?"), {code}, db::RecordsetType::Snapshot);
    return rows.eof() || rows.value(0).isNull() ? 0 : rows.value(0).toInt();
}

// Where the rows of a task made an option go: after the nearest option
// above it in the tree, else first in the options section.
int optionDestination(EstimateContext &estimate, int treeRow)
{
    const sheet::Workbook &book = estimate.quotation();
    for (int r = treeRow - 1; r >= kFirstTaskRow; --r) {
        if (book.number(kTreeSheet, r, TreeColumn::Option) != -1
            || optionMode(estimate, book.text(kTreeSheet, r, TreeColumn::Code)) != 1)
            continue;
        const int price = treeNumber(book, r, TreeColumn::PriceBillRow);
        if (hasSubTasks(book, r))
            return price + 2;
        const int next = nextCodedRow(book, price);
        return next > 0 ? next : price + 1;
    }
    return int(book.number(kBillSheet, 1, kBillTotalRowCell)) + 4 + quotationSettings(estimate).FreeBottomLines;
}

// Where the rows of a task made normal again go: after the nearest normal
// task above it at its level or higher (its parent's heading when that is
// the parent).
int normalDestination(EstimateContext &estimate, int treeRow, const QString &prefix)
{
    const sheet::Workbook &book = estimate.quotation();
    int target = treeRow - 1;
    for (int r = treeRow - 1; r >= kFirstTaskRow; --r) {
        const QString code = book.text(kTreeSheet, r, TreeColumn::Code);
        if (book.number(kTreeSheet, r, TreeColumn::Option) != -1 && code.mid(prefix.size(), 2) == QLatin1String("00")) {
            target = r;
            break;
        }
    }
    const QString targetCode = book.text(kTreeSheet, target, TreeColumn::Code);
    const int price = treeNumber(book, target, TreeColumn::PriceBillRow);
    if (!hasSubTasks(book, target)) {
        const int next = nextCodedRow(book, price);
        return next > 0 ? next - 1 : price + 1;
    }
    if (targetCode.mid(prefix.size() - 2, 2) == QLatin1String("00")) {
        const int heading = treeNumber(book, target, TreeColumn::FirstBillRow);
        const int next = nextCodedRow(book, heading + 1);
        return next > 0 ? next - 1 : heading + 1;
    }
    return price + 1;
}

void setBranchImages(tree::TreeModel &catalog, tree::Node node, bool option)
{
    if (catalog.childCount(node) > 0) {
        catalog.setImage(node, option ? TreePicture::OptionParent : TreePicture::Parent);
        catalog.setSelectedImage(node, option ? TreePicture::OptionParentSelected : TreePicture::ParentSelected);
        catalog.setExpandedImage(node, option ? TreePicture::OptionParentSelected : TreePicture::ParentSelected);
        for (tree::Node child = catalog.firstChild(node); child; child = catalog.next(child))
            setBranchImages(catalog, child, option);
        return;
    }
    catalog.setImage(node, option ? TreePicture::OptionLeaf : TreePicture::Leaf);
    catalog.setSelectedImage(node, option ? TreePicture::OptionLeaf : TreePicture::LeafSelected);
}

} // namespace

bool moveOptionRows(EstimateContext &estimate, int treeRow, const QString &code, bool madeOption)
{
    sheet::Workbook &book = estimate.quotation();
    if (treeRow <= kFirstTaskRow || book.text(kTreeSheet, treeRow, TreeColumn::Code).trimmed() != code)
        return false;
    const int lastBill = int(book.number(kBillSheet, 1, kBillLastRowCell));
    // The task's block: its first row to its spacing row (to the row after
    // its subtotal for a task with sub-tasks).
    const int first = treeNumber(book, treeRow, TreeColumn::FirstBillRow);
    int last = 0;
    if (hasSubTasks(book, treeRow)) {
        last = treeNumber(book, treeRow, TreeColumn::PriceBillRow) + 1;
    } else {
        const int next = nextCodedRow(book, first);
        last = next > 0 ? next - 1 : first + 1;
    }
    if (first < kFirstTaskRow || last < first || last > lastBill || !coded(book, first))
        return false;
    const int count = last - first + 1;
    const QString prefix = code.left(2 * ReturnIndent(code));
    // The block goes with its own spacing row (and its looks): before the
    // first row of the block after the nearest option above, or after the
    // spacing row of the task it comes back behind.
    const int from = first;
    const int before = madeOption ? optionDestination(estimate, treeRow)
                                  : normalDestination(estimate, treeRow, prefix) + 1;
    if (before < kFirstTaskRow || before > lastBill + 1 || (before > from && before < from + count))
        return false;
    {
        BillOpen open(estimate);
        if (book.moveRows(kBillSheet, from, count, before) != sheet::SheetError::None)
            return false;
    }
    // The tree rows of the branch as its records now give them.
    tree::TreeModel &catalog = estimate.Catalog();
    const int position = treeRow - kFirstTaskRow;
    const int lastRow = lastDescendantPosition(estimate, position) + kFirstTaskRow;
    {
        const FlagGuard recall(estimate.window().RunningRecall);
        // As the builder writes them: the bill's cells keep their looks.
        db::Recordset &tasks = estimate.WPRCloneRecordset();
        if (tasks.index() != QLatin1String("ScreenIndex"))
            tasks.setIndex(QStringLiteral("ScreenIndex"));
        for (int row = treeRow; row <= lastRow; ++row) {
            if (!tasks.seek(db::SeekComparison::Equal, {row - kFirstTaskRow, book.text(kTreeSheet, row, TreeColumn::Code)}))
                continue;
            book.setNumber(kTreeSheet, row, TreeColumn::Quantity, tasks.value(u"WPRQuantity").toDouble());
            int billRow = treeNumber(book, row, TreeColumn::PriceBillRow);
            X_PullBasicDataInSheet1(estimate, row, true, billRow, false);
        }
    }
    if (lastRow > treeRow)
        WriteTreeSumFormulas(estimate, treeRow, lastRow);
    if (const tree::Node node = catalog.find(nodeKeyOfPosition(position)))
        setBranchImages(catalog, node, madeOption);
    // The rows around the move take the heights a rebuild gives them.
    if (quotationSettings(estimate).SetRowManual == 0) {
        BillOpen open(estimate);
        const int top = std::min(from, before) - 1;
        const int bottom = std::max(from + count, before) + 1;
        fitBillRowsToText(estimate, top, bottom);
        HideBlankRows(estimate, top, bottom);
    }
    book.recalc();
    estimate.window().InternalQTIsOk = 0;
    return true;
}

} // namespace kz
