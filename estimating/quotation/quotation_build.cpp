#include "quotation_build.h"
#include "quotation_settings.h"

#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "quotation_templates.h"
#include "common/estimatefile/row_memo.h"
#include "tree_row_writer.h"
#include "estimating/estimate/estimate_context.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/fitted_sizes.h"
#include "platform/tree/tree_model.h"
#include "price_rounding.h"
#include "rollup_memory.h"

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <tuple>
#include <vector>
#include <cmath>

namespace kz {

namespace {

// About the formulas a build writes for a task in both sheets (some 22),
// with a little more.
constexpr std::size_t kFormulasPerTask = 24;
// The rows of either sheet above and below the tasks' rows.
constexpr int kSpareRows = 64;
constexpr int kTaskRowHeight = 240;     // twips
constexpr int kTotalRowHeight = 384;
constexpr int kOptionsHeadingHeight = 512;
const QString kPageBreakMark = QStringLiteral("&PB&");

// The bill cells of a task's first row and of a subtotal row that refer to
// its tree row {r}; each formula written row after row without reading its
// text again.
struct BillReference
{
    int column;
    sheet::RowFormula formula;
};
BillReference kLeafRowCells[] = {
    {3, sheet::RowFormula("Arborescence!C{r}")}, {4, sheet::RowFormula("Arborescence!D{r}")},
    {5, sheet::RowFormula("Arborescence!E{r}")}, {6, sheet::RowFormula("Arborescence!F{r}")},
    {7, sheet::RowFormula("Arborescence!G{r}")}, {8, sheet::RowFormula("Arborescence!H{r}")},
    {9, sheet::RowFormula("Arborescence!I{r}")}, {10, sheet::RowFormula("Arborescence!J{r}")},
    {11, sheet::RowFormula("Arborescence!K{r}")}, {12, sheet::RowFormula("Arborescence!K{r}+3")},
    {13, sheet::RowFormula("Row()")},
};
BillReference kHeadingRowCells[] = {
    {11, sheet::RowFormula("Arborescence!K{r}")}, {12, sheet::RowFormula("Arborescence!K{r}+3")},
    {13, sheet::RowFormula("Row()")},
};
BillReference kGrandTotalCells[] = {
    {6, sheet::RowFormula("Arborescence!F3")}, {9, sheet::RowFormula("Arborescence!I3")},
    {10, sheet::RowFormula("Arborescence!J3")}, {11, sheet::RowFormula("Arborescence!K3")},
    {12, sheet::RowFormula("Arborescence!K3+3")}, {13, sheet::RowFormula("Row()")},
};

// The tree row's own formulas, and its cells that refer to its bill rows.
sheet::RowFormula kUnitSellingFormula("IF($M$1=0,AM{r},NA())");
sheet::RowFormula kTotalSellingFormula("IF($M$1=0,AN{r},NA())");
sheet::RowFormula kPriceBillRowFormula("Edition!M{r}");
sheet::RowFormula kFirstBillRowFormula("Edition!M{r}");

// A parent row's totals at its level (one column a level) and its prices.
static_assert(kMaxTaskLevel == 8);
sheet::RowFormula kLevelTotalFormulas[] = {
    sheet::RowFormula("D{r}*AA{r}"), sheet::RowFormula("D{r}*AA{r}"), sheet::RowFormula("D{r}*AA{r}"),
    sheet::RowFormula("D{r}*AA{r}"), sheet::RowFormula("D{r}*AA{r}"), sheet::RowFormula("D{r}*AA{r}"),
    sheet::RowFormula("D{r}*AA{r}"), sheet::RowFormula("D{r}*AA{r}"),
};
sheet::RowFormula kShownTotalFormulas[] = {
    sheet::RowFormula("D{r}*AJ{r}"), sheet::RowFormula("D{r}*AJ{r}"), sheet::RowFormula("D{r}*AJ{r}"),
    sheet::RowFormula("D{r}*AJ{r}"), sheet::RowFormula("D{r}*AJ{r}"), sheet::RowFormula("D{r}*AJ{r}"),
    sheet::RowFormula("D{r}*AJ{r}"), sheet::RowFormula("D{r}*AJ{r}"),
};
sheet::RowFormula kParentUnitPriceFormula("AJ{r}");
sheet::RowFormula kParentTotalPriceFormula("D{r}*E{r}");

template <size_t N>
void writeReferences(sheet::Workbook &book, int billRow, int treeRow, BillReference (&cells)[N])
{
    for (BillReference &cell : cells)
        book.setFormula(kBillSheet, billRow, cell.column, cell.formula, treeRow);
}

// The changes of formats a build gives every row it writes are kept from row
// to row (sheet::FormatChange): each format they meet is worked out once.
void setArial8(sheet::Workbook &book, int sheetNumber, const sheet::Area &area, bool bold)
{
    const auto arial8 = [](bool bold) {
        return sheet::FormatChange([bold](sheet::CellFormat &f) {
            f.fontName = QStringLiteral("Arial");
            f.fontSize = 160;
            f.bold = bold;
            f.fontColor = 0xff000000;
        });
    };
    static sheet::FormatChange plain = arial8(false), boldFace = arial8(true);
    book.changeFormat(sheetNumber, area, bold ? boldFace : plain);
}

void unlock(sheet::Workbook &book, int sheetNumber, const sheet::Area &area)
{
    static sheet::FormatChange unlocked([](sheet::CellFormat &f) { f.locked = false; });
    book.changeFormat(sheetNumber, area, unlocked);
}

void thinGrid(sheet::Workbook &book, int sheetNumber, const sheet::Area &area)
{
    static sheet::FormatChange grid([](sheet::CellFormat &f) {
        f.left.style = f.right.style = f.top.style = f.bottom.style = 1;
    });
    book.changeFormat(sheetNumber, area, grid);
}

// Columns 1 to 9 of bill rows: a thin line on each side of every cell, the
// lines between the columns; top and bottom lines stay as they are. Over a
// whole area in one change.
void billColumnLines(sheet::Workbook &book, int firstRow, int lastRow)
{
    if (lastRow < firstRow)
        return;
    book.changeFormat(kBillSheet, {firstRow, 1, lastRow, 9},
                      [](sheet::CellFormat &f) { f.left.style = f.right.style = 1; });
}

// The build shows the task it is at and lets the window repaint about ten
// times a second, not at every task: on a large estimate, the label's layout
// and the repaint once a task took a third of the opening.
class ProgressPace
{
public:
    bool due()
    {
        if (m_clock.isValid() && m_clock.elapsed() < kIntervalMs)
            return false;
        m_clock.start();
        return true;
    }

private:
    static constexpr qint64 kIntervalMs = 100;
    QElapsedTimer m_clock;
};

// State of one build: the bill row being written and the stack of parent
// rows whose subtotal is still owed, one entry per level.
struct Build
{
    EstimateContext &estimate;
    sheet::Workbook &book;
    ProgressPace pace;
    // The whole build draws the tree rows' grid at its end, over all of them.
    bool gridAtEnd = false;
    // The whole build writes a parent's price formulas as it reaches the
    // parent (WriteTreeSumFormulas writes them again at the end): its cells
    // then exist when the sums come, which would otherwise put each one into
    // the middle of a column holding every other task's price.
    bool parentPricesAhead = false;
    std::vector<int> pricesAhead; // the rows they were written in
    bool yieldAfterTask = false; // the progress was shown: let the window repaint
    // What the walk over the ordinary tasks read of the task being written
    // (its record the current one), not read again; null otherwise.
    struct ReadTask
    {
        QString code;
        int position;
        WalkedTaskFields fields;
    };
    const ReadTask *read = nullptr;
    // The records the walk over the ordinary tasks corrects, written once it is over.
    ForcedStateRepairs repairs;
    int billRow = kFirstTaskRow;
    int treeRow = 2;
    std::array<int, kMaxTaskLevel + 1> stack{};
    int depth = 0;

    void writeSubtotal(int parentRow)
    {
        if (parentRow == 0)
            return;
        const int b = billRow;
        book.setFormula(kTreeSheet, parentRow, TreeColumn::PriceBillRow, kPriceBillRowFormula, b);
        book.setFormula(kBillSheet, b, BillColumn::Text,
                        QStringLiteral("\"%1 \" & Arborescence!A%2").arg(msg(6130)).arg(parentRow));
        static sheet::FormatChange caption([](sheet::CellFormat &f) {
            f.horizontal = sheet::HorizontalAlignment::Right;
            f.wrapText = true;
            f.vertical = sheet::VerticalAlignment::Bottom;
        });
        book.changeFormat(kBillSheet, {b, 2, b, 2}, caption);
        writeReferences(book, b, parentRow, kLeafRowCells);
        setArial8(book, kBillSheet, {b, 1, b, 9}, true);
        unlock(book, kBillSheet, {b, 3, b, 4});
        billRow += 2;
    }

    void popWhileAtLeast(int level)
    {
        while (depth >= level && depth > 0) {
            writeSubtotal(stack[size_t(depth)]);
            stack[size_t(depth)] = 0;
            --depth;
        }
    }

    void pushParent(int level, int row)
    {
        if (depth < level) {
            ++depth;
            stack[size_t(depth)] = row;
        } else {
            popWhileAtLeast(level);
            depth = level;
            stack[size_t(level)] = row;
        }
    }
};

db::Value field(EstimateContext &estimate, const char *name)
{
    return recordField(estimate.WPRCloneRecordset(), name);
}

void writeTreeRow(Build &b, bool parent)
{
    EstimateContext &estimate = b.estimate;
    sheet::Workbook &book = b.book;
    const int i = b.treeRow;
    if (!b.gridAtEnd)
        thinGrid(book, kTreeSheet, {i, 1, i, 9});
    book.setText(kTreeSheet, i, TreeColumn::Label, trimmedText(field(estimate, "WPRLabel")));
    book.setText(kTreeSheet, i, TreeColumn::Code, b.read ? b.read->code : field(estimate, "WPRIndex").toString());
    book.setNumber(kTreeSheet, i, TreeColumn::Position,
                   b.read ? b.read->position : field(estimate, "WPRPosOnScreen").toInt());
    book.setText(kTreeSheet, i, TreeColumn::Unit, trimmedText(field(estimate, "WPRUnit")));
    const double quantity = field(estimate, "WPRQuantity").toDouble();
    book.setNumber(kTreeSheet, i, TreeColumn::Quantity, quantity);
    int billRow = b.billRow;
    if (b.read) {
        WalkedTaskFields fields = b.read->fields;
        fields.quantity = quantity;
        writeWalkedTaskRow(estimate, i, billRow, fields);
    } else
        X_PullBasicDataInSheet1(estimate, i, true, billRow, false);
    if (parent && b.parentPricesAhead) {
        book.setFormula(kTreeSheet, i, TreeColumn::UnitPrice, kParentUnitPriceFormula, i);
        book.setFormula(kTreeSheet, i, TreeColumn::TotalPrice, kParentTotalPriceFormula, i);
        b.pricesAhead.push_back(i);
    }
    book.setFormula(kTreeSheet, i, TreeColumn::UnitSelling, kUnitSellingFormula, i);
    book.setFormula(kTreeSheet, i, TreeColumn::TotalSelling, kTotalSellingFormula, i);
    writeTreeDescription(book, i, b.billRow);
    book.setFormula(kTreeSheet, i, TreeColumn::PriceBillRow, kPriceBillRowFormula, b.billRow);
    book.setFormula(kTreeSheet, i, TreeColumn::FirstBillRow, kFirstBillRowFormula, b.billRow);
}

// The bill's price cells take the look of the tree cells they show.
void copyPriceLook(sheet::Workbook &book, int billRow, int treeRow, int column)
{
    const sheet::CellFormat tree = book.format(kTreeSheet, treeRow, column);
    // One change for each look a tree cell may have: a few.
    using Look = std::tuple<bool, QRgb, quint8, QRgb, bool>;
    static std::map<Look, sheet::FormatChange> changes;
    const Look look{tree.bold, tree.fontColor, tree.pattern, tree.patternForeground, tree.locked};
    auto change = changes.find(look);
    if (change == changes.end())
        change = changes.emplace(look, sheet::FormatChange([look](sheet::CellFormat &f) {
                                     f.fontName = QStringLiteral("Arial");
                                     f.fontSize = 160;
                                     std::tie(f.bold, f.fontColor, f.pattern, f.patternForeground, f.locked) = look;
                                 })).first;
    book.changeFormat(kBillSheet, {billRow, column, billRow, column}, change->second);
}

void writeBillFirstRow(Build &b, bool parent)
{
    sheet::Workbook &book = b.book;
    const int r = b.billRow, i = b.treeRow;
    writeBillLabel(book, r, i);
    unlock(book, kBillSheet, {r, 1, r, 1});
    if (parent) {
        book.setText(kBillSheet, r, BillColumn::Code, kNodeMark);
        writeReferences(book, r, i, kHeadingRowCells);
        return;
    }
    writeReferences(book, r, i, kLeafRowCells);
    unlock(book, kBillSheet, {r, 3, r, 4});
    for (int column = TreeColumn::UnitPrice; column <= TreeColumn::Coefficient; ++column)
        copyPriceLook(book, r, i, column);
}

void writeTask(Build &b, bool parent, int level)
{
    ++b.treeRow;
    setArial8(b.book, kTreeSheet, {b.treeRow, 1, b.treeRow, 9}, parent);
    if (parent)
        b.pushParent(level, b.treeRow);
    else
        b.popWhileAtLeast(level);
    writeTreeRow(b, parent);
    writeBillFirstRow(b, parent);
    b.estimate.window().RunningRecall = -1;
    WriteBillRowsFromMemo(b.estimate, b.billRow);
    b.billRow += 1; // the spacing row
    if (b.yieldAfterTask)
        b.estimate.processEvents();
}

void showRecordProgress(Build &b)
{
    b.yieldAfterTask = b.pace.due();
    if (!b.yieldAfterTask)
        return;
    EstimateContext &estimate = b.estimate;
    estimate.showProgress(msg(5780), QStringLiteral("%1 %2  (%3)")
                                         .arg(msg(6208))
                                         .arg(field(estimate, "WPRPosOnScreen").toInt(), 4, 10, QLatin1Char('0'))
                                         .arg(trimmedText(field(estimate, "WPRLabel"))));
}

// What the pass over the ordinary tasks keeps of each task for the pass over
// the option tasks, so that the task table is walked once.
struct WalkedTask
{
    int position;
    int level;
    bool parent;
    bool option;
};

void startWalk(Build &b)
{
    b.stack.fill(0);
    b.depth = 0;
    b.treeRow = 2;
}

// The subtotals still owed once the tasks of a pass are written; the last
// tree row written.
int finishWalk(Build &b)
{
    const int lastRow = b.treeRow;
    while (b.depth >= 2) {
        b.writeSubtotal(b.stack[size_t(b.depth)]);
        b.stack[size_t(b.depth)] = 0;
        --b.depth;
    }
    return lastRow;
}

// Pass 1, in screen order: the ordinary tasks are written, every task kept in
// `walked`. Returns the last tree row written.
int walkOrdinaryTasks(Build &b, std::vector<WalkedTask> &walked)
{
    db::Recordset &tasks = b.estimate.WPRCloneRecordset();
    // The roll-up's memory takes every record read here: the first roll-up
    // after the build reads none of them again.
    const std::shared_ptr<RollupMemory> memory = rollupMemory(b.estimate);
    // The tree's tasks, and the few records from the estimate's total line on.
    constexpr std::size_t kRecordsPastTheTree = 64;
    if (memory)
        memory->startPriming(b.estimate.WPRObject(),
                             std::size_t(std::max(0, b.estimate.Catalog().count())) + kRecordsPastTheTree);
    startWalk(b);
    tasks.moveFirst();
    for (; !tasks.eof(); tasks.moveNext()) {
        const QString code = field(b.estimate, "WPRIndex").toString();
        if (code.startsWith(QLatin1String("FF"), Qt::CaseInsensitive))
            break;
        if (memory)
            memory->primeRecord(tasks);
        showRecordProgress(b);
        const int position = field(b.estimate, "WPRPosOnScreen").toInt();
        const int optionMode = field(b.estimate, "WPRIsAnOption").toInt();
        const WalkedTask task{position, ReturnIndent(code), positionHasSubTasks(b.estimate, position),
                              optionMode != 0};
        walked.push_back(task);
        if (task.option) {
            ++b.treeRow;
            continue;
        }
        const Build::ReadTask read{code, position, WalkedTaskFields{task.level, task.parent, optionMode, 0, &b.repairs}};
        b.read = &read;
        writeTask(b, task.parent, task.level);
        b.read = nullptr;
    }
    if (memory) {
        // The records from the estimate's total line on, which the walk leaves.
        if (!tasks.eof()) {
            db::Recordset rest = tasks.clone();
            rest.setBookmark(tasks.bookmark());
            for (; !rest.eof(); rest.moveNext())
                memory->primeRecord(rest);
        }
    }
    writeForcedStateRepairs(b.estimate.WPRObject(), b.repairs, memory.get());
    if (memory)
        memory->finishPriming(b.estimate.WPRObject());
    return finishWalk(b);
}

// Pass 2: the option tasks, each below the rows already written, with the
// parents of the ordinary tasks kept for their subtotals.
int walkOptionTasks(Build &b, const std::vector<WalkedTask> &walked)
{
    db::Recordset &tasks = b.estimate.WPRCloneRecordset();
    startWalk(b);
    for (const WalkedTask &task : walked) {
        if (!task.option) {
            if (task.parent)
                b.pushParent(task.level, 0);
            continue;
        }
        if (!tasks.seek(db::SeekComparison::GreaterOrEqual, {task.position, QString()}))
            continue;
        showRecordProgress(b);
        while (!b.book.text(kTreeSheet, b.treeRow + 1, TreeColumn::Code).isEmpty())
            ++b.treeRow;
        writeTask(b, task.parent, task.level);
    }
    return finishWalk(b);
}

} // namespace

struct BranchRowsWriter::Impl
{
    Build build;
    int rootLevel;
    int firstBillRow;
};

BranchRowsWriter::BranchRowsWriter(EstimateContext &estimate, int treeRowBefore, int billRow, int rootLevel)
    : d(new Impl{Build{estimate, estimate.quotation(), {}}, rootLevel, billRow})
{
    d->build.treeRow = treeRowBefore;
    d->build.billRow = billRow;
    d->build.stack.fill(0);
    d->build.depth = std::max(0, rootLevel - 1);
}

BranchRowsWriter::~BranchRowsWriter() = default;

void BranchRowsWriter::writeTask(bool parent, int level)
{
    kz::writeTask(d->build, parent, level);
    // The number, description, unit and quantity take typing, as the end of
    // a whole build leaves them on every task row.
    unlock(d->build.book, kTreeSheet, {d->build.treeRow, 1, d->build.treeRow, 4});
}

void BranchRowsWriter::finish()
{
    d->build.popWhileAtLeast(std::max(2, d->rootLevel));
    // The rows written take the lines between the columns a build gives.
    billColumnLines(d->build.book, d->firstBillRow, d->build.billRow - 1);
}

int BranchRowsWriter::billRow() const
{
    return d->build.billRow;
}

namespace {

QString grandTotalCaption(const EstimateContext &estimate, bool vatShown)
{
    return msg(vatShown ? 4801 : 4796) + estimate.window().MasterMoney.trimmed().toUpper() + QLatin1Char(')');
}

int writeGrandTotal(Build &b)
{
    sheet::Workbook &book = b.book;
    const int t = b.billRow;
    book.setFormula(kTreeSheet, kFirstTaskRow, TreeColumn::PriceBillRow, rowFormula("Edition!M{r}", t));
    book.setText(kBillSheet, t, BillColumn::Text, grandTotalCaption(b.estimate, false));
    book.changeFormat(kBillSheet, {t, 2, t, 2}, [](sheet::CellFormat &f) {
        f.horizontal = sheet::HorizontalAlignment::Right;
        f.wrapText = true;
        f.vertical = sheet::VerticalAlignment::Center;
    });
    writeReferences(book, t, kFirstTaskRow, kGrandTotalCells);
    book.setFormula(kBillSheet, 1, kBillTotalRowCell, rowFormula("Edition!M{r}", t));
    b.billRow = t + quotationSettings(b.estimate).FreeBottomLines + 4;
    return t;
}

void prepareSheets(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.quotation();
    // Automatic calculation computes a formula when it is read, and nothing
    // when it is written: a formula written row after row is computed once,
    // at the end of the build.
    book.setAutoRecalc(true);
    for (int sheetNumber : {kTreeSheet, kBillSheet})
        book.setMaxRow(sheetNumber, sheet::kMaxRows);
    book.changeFormat(kTreeSheet, {1, 1, sheet::kMaxRows, 12}, [](sheet::CellFormat &f) { f.locked = true; });
    book.setRowHeight(kTreeSheet, 3, sheet::kMaxRows, kTaskRowHeight);
    book.changeFormat(kBillSheet, {1, 1, sheet::kMaxRows, 13}, [](sheet::CellFormat &f) { f.locked = true; });
    // The lines between the bill's columns go on the whole columns while they
    // are bare, one format each: every cell the build writes starts with
    // them, and no cell is changed afterwards. The finish takes them off
    // past the last row.
    billColumnLines(book, 1, sheet::kMaxRows);
    makeBillStyleCells(estimate);
    if (quotationSettings(estimate).SetRowManual == 0)
        book.setRowHeight(kBillSheet, 3, sheet::kMaxRows, kTaskRowHeight);
}

void loadTemplate(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.quotation();
    if (book.read(ProgramPath + kQuotationTemplateName) != sheet::SheetError::None || book.sheetCount() < 2)
        throw QuotationTemplateError{msg(3507) + QLatin1Char(' ') + ProgramPath + msg(5510)};
    setQuotationPalette(estimate);
    thinGrid(book, kTreeSheet, {1, 1, 2, 9});
}

void writeOptionsHeading(Build &b, int totalRow)
{
    sheet::Workbook &book = b.book;
    const QuotationSettings &qs = quotationSettings(b.estimate);
    const int m = totalRow + qs.FreeBottomLines + 1;
    if (m >= book.maxRow(kBillSheet))
        return;
    // The options area is boxed (its sides and its last row's bottom are
    // those of the whole bill), and so is its heading.
    book.changeFormat(kBillSheet, {m, 1, m, 9}, [&qs](sheet::CellFormat &f) {
        f.top.style = 1;
        f.bottom.style = 1;
        f.pattern = 1;
        f.patternForeground = rgbOfStoredColour(qs.GenHeaderColor);
        f.fontName = QStringLiteral("Arial");
        f.fontSize = 320;
        f.bold = false;
        f.fontColor = 0xff000000;
        f.horizontal = sheet::HorizontalAlignment::CenterAcrossSelection;
        f.vertical = sheet::VerticalAlignment::Center;
    });
    book.setText(kBillSheet, m, 1, msg(5139));
    if (qs.SetRowManual == 0)
        book.setRowHeight(kBillSheet, m, m + 1, kOptionsHeadingHeight);
    if (qs.FreeBottomLines > 0)
        book.changeFormat(kBillSheet, {totalRow + 1, 1, totalRow + qs.FreeBottomLines, 9}, [](sheet::CellFormat &f) {
            f.left = f.right = f.top = f.bottom = sheet::Border();
        });
}

void finishSheets(Build &b, int totalRow, int lastTreeRow)
{
    sheet::Workbook &book = b.book;
    EstimateContext &estimate = b.estimate;
    const int limit = b.billRow;
    book.setMaxRow(kBillSheet, limit);
    book.setMaxRow(kTreeSheet, lastTreeRow);
    thinGrid(book, kTreeSheet, {kFirstTaskRow, 1, lastTreeRow, 9});
    unlock(book, kTreeSheet, {kFirstTaskRow, 1, lastTreeRow, 4});
    setArial8(book, kBillSheet, {totalRow, 1, totalRow, 9}, true);
    // The rows are fitted to their text by the rebuild, once the styles and
    // the kept column widths are back.
    if (quotationSettings(estimate).SetRowManual == 0)
        book.setRowHeight(kBillSheet, totalRow, totalRow, kTotalRowHeight);
    // Rows 1 to the last one: an outline and the lines between the columns
    // (drawn by the preparation); the heading rows and the total row boxed.
    if (limit < sheet::kMaxRows)
        book.changeFormat(kBillSheet, {limit + 1, 1, sheet::kMaxRows, 9},
                          [](sheet::CellFormat &f) { f.left.style = f.right.style = 0; });
    book.changeFormat(kBillSheet, {limit, 1, limit, 9}, [](sheet::CellFormat &f) { f.bottom.style = 1; });
    thinGrid(book, kBillSheet, {1, 1, 2, 9});
    thinGrid(book, kBillSheet, {totalRow, 1, totalRow, 9});
    book.changeFormat(kBillSheet, {totalRow, 4, totalRow, 9}, [](sheet::CellFormat &f) {
        f.horizontal = sheet::HorizontalAlignment::Right;
        f.vertical = sheet::VerticalAlignment::Center;
        f.wrapText = false;
    });
    writeOptionsHeading(b, totalRow);
    book.setText(kBillSheet, limit, BillColumn::Code, kLastRowMark);
    book.setFormula(kBillSheet, limit, BillColumn::Position, QStringLiteral("ROW()"));
    book.setFormula(kBillSheet, 1, kBillLastRowCell, rowFormula("K{r}", limit));
    book.setMaxColumn(kBillSheet, sheet::kMaxColumns);
    book.setColumnsHidden(kBillSheet, BillColumn::Code, BillColumn::LastHiddenColumn, true);
    unlock(book, kBillSheet, {1, BillColumn::FirstSpecialColumn, limit, BillColumn::LastSpecialColumn});
    book.setFormula(kTreeSheet, 1, 11, QStringLiteral("Edition!K1"));
    book.setFormula(kTreeSheet, 1, 12, QStringLiteral("Edition!M1"));
    book.setNumber(kTreeSheet, 1, kTreeStaleFlagCell, estimate.window().GlobalPVIsWrong);
    book.setColumnsHidden(kTreeSheet, TreeColumn::Code, TreeColumn::FirstBillRow, true);
    book.setMaxColumn(kTreeSheet, 9);
    for (int sheetNumber : {kTreeSheet, kBillSheet})
        book.setSheetProtected(sheetNumber, true);
}

void writeTreeSums(EstimateContext &estimate, int FirstLine, int LastLine, bool sellingWritten,
                   std::vector<int> *parentRows);

} // namespace

void X_ScanDataFillSpreadSheet(EstimateContext &estimate, bool recordsMarkedStaleAfter)
{
    EstimateWindowState &w = estimate.window();
    w.InternalQTIsOk = 0;
    estimate.SetNeedToSave();
    w.NeedEnvirRefresh = -1;
    estimate.showProgress(msg(5780), QString());
    FlagGuard recall(w.RunningRecall);
    sheet::Workbook &book = estimate.quotation();
    const int previousSheet = book.currentSheet();
    loadTemplate(estimate);
    prepareSheets(estimate);
    // The formulas of every task's rows, in both sheets, made room for at once.
    const int taskCount = std::max(0, estimate.Catalog().count());
    book.reserveFormulas(std::size_t(taskCount) * kFormulasPerTask);
    // So are the cells of the columns the rows fill: a row per task in the
    // tree sheet, a few more in the bill for its sub-totals and longer texts.
    book.reserveRows(kTreeSheet, taskCount + kSpareRows);
    book.reserveRows(kBillSheet, taskCount + taskCount / 4 + kSpareRows);

    db::Recordset &tasks = estimate.WPRCloneRecordset();
    const QString previousIndex = tasks.index();
    tasks.setIndex(QStringLiteral("ScreenIndex"));
    Build build{estimate, book, ProgressPace()};
    build.gridAtEnd = true; // finishSheets
    build.parentPricesAhead = true;
    build.repairs.markStale = recordsMarkedStaleAfter;
    std::vector<WalkedTask> walked;
    const int lastOrdinaryRow = walkOrdinaryTasks(build, walked);
    const int totalRow = writeGrandTotal(build);
    const int lastOptionRow = walkOptionTasks(build, walked);
    const int lastTreeRow = std::max(lastOrdinaryRow, lastOptionRow);
    finishSheets(build, totalRow, lastTreeRow);
    if (!previousIndex.isEmpty())
        tasks.setIndex(previousIndex);
    // Every task's row got its selling-price formulas as it was written.
    std::vector<int> summed;
    writeTreeSums(estimate, kFirstTaskRow, lastTreeRow, true, &summed);
    // A row written as a parent that its code does not make one keeps no
    // price formula, as if it had never had one.
    for (const int row : build.pricesAhead)
        if (!std::binary_search(summed.begin(), summed.end(), row))
            book.clearRange(kTreeSheet, {row, TreeColumn::UnitPrice, row, TreeColumn::TotalPrice},
                            sheet::ClearKind::Contents);

    book.setCurrentSheet(previousSheet >= 1 && previousSheet <= book.sheetCount() ? previousSheet : kTreeSheet);
    estimate.showProgress(QString(), QString());
    recall.restore();
    // Nothing is computed here: a formula read meanwhile is computed as it is
    // read, and the caller computes everything pending once the totals,
    // styles and recalculation markers are written (computed now, every
    // selling cell the markers make stale would be computed twice).
    if (!book.autoRecalc())
        book.setAutoRecalc(true);
}

namespace {

// WriteTreeSumFormulas; the rows given a parent's sums listed in `parentRows`
// (sorted) when asked.
void writeTreeSums(EstimateContext &estimate, int FirstLine, int LastLine, bool sellingWritten,
                   std::vector<int> *parentRows)
{
    if (LastLine < FirstLine)
        std::swap(FirstLine, LastLine);
    FirstLine = std::max(FirstLine, kFirstTaskRow);
    sheet::Workbook &book = estimate.quotation();
    // A parent's sums reach down to the last row of its children, so the rows
    // are read from the foot up; the formulas are then written from the top
    // down, each cell placed after the cells above it in its column.
    struct TreeRow
    {
        int row, level, childEnd;
        bool parent;
    };
    std::vector<TreeRow> rows;
    std::array<int, kMaxTaskLevel + 2> lastOfRun{};
    int previousLevel = 0;
    for (int r = LastLine; r >= FirstLine; --r) {
        const QString code = book.text(kTreeSheet, r, TreeColumn::Code);
        if (code.isEmpty())
            continue;
        const int n = ReturnIndent(code);
        const bool parent = n < previousLevel && n >= 1 && n < kMaxTaskLevel;
        int childEnd = 0;
        if (parent) {
            childEnd = lastOfRun[size_t(n + 1)];
            lastOfRun[size_t(n + 1)] = 0;
        }
        if (parent || !sellingWritten)
            rows.push_back({r, n, childEnd, parent});
        if (n >= 0 && n <= kMaxTaskLevel && lastOfRun[size_t(n)] == 0)
            lastOfRun[size_t(n)] = r;
        previousLevel = n;
    }
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int r = it->row, n = it->level;
        if (it->parent) {
            const QString total = sheet::columnName(TreeColumn::LevelTotalBase + n + 1);
            const QString shown = sheet::columnName(TreeColumn::ShownTotalBase + n + 1);
            // "Sum(<column><r + 1>:<column><end>)"
            const QString from = QString::number(r + 1), to = QString::number(it->childEnd);
            const auto childSum = [&from, &to](const QString &column) {
                QString formula;
                formula.reserve(6 + 2 * column.size() + from.size() + to.size());
                formula.append(u"Sum(").append(column).append(from).append(u':').append(column).append(to).append(u')');
                return formula;
            };
            book.setFormula(kTreeSheet, r, TreeColumn::ChildSum, childSum(total));
            book.setFormula(kTreeSheet, r, TreeColumn::ShownChildSum, childSum(shown));
            book.setFormula(kTreeSheet, r, TreeColumn::LevelTotalBase + n, kLevelTotalFormulas[n], r);
            book.setFormula(kTreeSheet, r, TreeColumn::ShownTotalBase + n, kShownTotalFormulas[n], r);
            book.setFormula(kTreeSheet, r, TreeColumn::UnitPrice, kParentUnitPriceFormula, r);
            book.setFormula(kTreeSheet, r, TreeColumn::TotalPrice, kParentTotalPriceFormula, r);
            if (parentRows)
                parentRows->push_back(r);
        }
        if (!sellingWritten) {
            book.setFormula(kTreeSheet, r, TreeColumn::UnitSelling, kUnitSellingFormula, r);
            book.setFormula(kTreeSheet, r, TreeColumn::TotalSelling, kTotalSellingFormula, r);
        }
    }
}

} // namespace

void WriteTreeSumFormulas(EstimateContext &estimate, int FirstLine, int LastLine, bool sellingWritten)
{
    writeTreeSums(estimate, FirstLine, LastLine, sellingWritten, nullptr);
}

namespace {

// The stored memo of the current task, compacted when it was cut by a blank piece.
QString readMemoForBill(EstimateContext &estimate)
{
    db::Recordset &tasks = estimate.WPRCloneRecordset();
    const QString field = recordField(tasks, "WPRDataMemo").toString();
    if (field.isEmpty())
        return defaultRowMemoText();
    bool stopped = false;
    const QString text = joinRowMemoPieces(field, &stopped);
    if (stopped && field.size() > kRowMemoCompactionLength) {
        estimate.SetNeedToSave();
        estimate.window().MemoCompactedDuringRebuild = -1;
        tasks.edit();
        // Compacted from the memo as the edit reads it.
        bool cut = false;
        const QString current = joinRowMemoPieces(tasks.value(u"WPRDataMemo").toString(), &cut);
        tasks.setValue(u"WPRDataMemo", rowMemoField(current.trimmed()));
        tasks.update();
    }
    return text;
}

QString shownMemoText(QString text)
{
    if (text.startsWith(kPageBreakMark))
        text = text.mid(kPageBreakMark.size());
    text = text.left(255);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

void applyRowLook(sheet::Workbook &book, int row, const BillRowLook &look)
{
    book.setText(kBillSheet, row, BillColumn::Text, shownMemoText(look.text));
    // The descriptions of an estimate mostly share one look: its change is
    // kept while the rows written have that look.
    BillRowLook format = look;
    format.text.clear();
    static BillRowLook lastFormat;
    static std::optional<sheet::FormatChange> lookChange;
    if (!lookChange || !(format == lastFormat)) {
        lastFormat = format;
        lookChange.emplace([format](sheet::CellFormat &f) {
            f.locked = false;
            f.horizontal = sheet::HorizontalAlignment(std::clamp(format.horizontalAlignment, 1, 7));
            f.wrapText = true;
            f.vertical = sheet::VerticalAlignment(std::clamp(format.verticalAlignment, 1, 3));
            f.orientation = 0;
            f.fontName = format.fontName;
            f.fontSize = int(std::lround(format.fontSize / 20.0)) * 20;
            f.bold = format.bold != 0;
            f.italic = format.italic != 0;
            f.underline = format.underline != 0;
            f.strikeOut = format.strikeOut != 0;
            const quint32 colour = format.colour == 0xFFFFFF ? 0u : quint32(format.colour);
            f.fontColor = rgbOfStoredColour(colour);
        });
    }
    book.changeFormat(kBillSheet, {row, BillColumn::Text, row, BillColumn::Text}, *lookChange);
    static sheet::FormatChange unlocked([](sheet::CellFormat &f) { f.locked = false; });
    book.changeFormat(kBillSheet, {row, BillColumn::Label, row, BillColumn::Label}, unlocked);
}

} // namespace

void WriteBillRowsFromMemo(EstimateContext &estimate, int &billRow)
{
    sheet::Workbook &book = estimate.quotation();
    // Tasks in a row often share their memo (the same look, no text): the
    // last one read is kept with its text.
    static QString lastText;
    static RowMemo lastMemo;
    const QString text = readMemoForBill(estimate);
    if (text != lastText || text.isNull() != lastText.isNull()) {
        lastMemo = parseRowMemo(text);
        lastText = text;
    }
    const RowMemo &memo = lastMemo;
    const int first = billRow;
    for (const BillRowLook &look : memo.rows)
        applyRowLook(book, billRow++, look);
    for (int k = 0; k < memo.firstColumnTexts.size() && k + 1 < int(memo.rows.size()); ++k)
        book.setText(kBillSheet, first + 1 + k, BillColumn::Label, memo.firstColumnTexts.at(k));
}

void setQuotationPalette(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.quotation();
    const QuotationSettings &qs = quotationSettings(estimate);
    book.setPaletteColor(kPaletteHeader, rgbOfStoredColour(qs.GenHeaderColor));
    book.setPaletteColor(kPaletteForced, rgbOfStoredColour(qs.ForcedCellsColor));
    book.setPaletteColor(kPaletteUnforced, rgbOfStoredColour(qs.UnForcedCellsColor));
}

bool GetAutoAdjustQuantities(const EstimateContext &estimate)
{
    return quotationSettings(estimate).RoundedQtyInBordereau == 3;
}

namespace {

sheet::HorizontalAlignment alignmentOf(int setting)
{
    return setting == 1 ? sheet::HorizontalAlignment::Left
                        : setting == 3 ? sheet::HorizontalAlignment::Center : sheet::HorizontalAlignment::Right;
}

QString quantityFormat(const EstimateContext &estimate)
{
    if (GetAutoAdjustQuantities(estimate))
        return QStringLiteral("General");
    const int decimals = GetNbDecRoundedQtyInBordereau(quotationSettings(estimate).RoundedQtyInBordereau);
    return decimals > 0 ? QStringLiteral("#,##0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("#,##0");
}

QString priceFormat(int NbDecPrice)
{
    switch (NbDecPrice) {
    case 2: return QStringLiteral("#,##0.0");
    case 1: return QStringLiteral("#,##0");
    default: return QStringLiteral("#,##0.00");
    }
}

void formatColumn(sheet::Workbook &book, int sheetNumber, int column, int firstRow, int lastRow,
                  const QString &format, int alignment)
{
    book.changeFormat(sheetNumber, {firstRow, column, lastRow, column}, [&](sheet::CellFormat &f) {
        f.numberFormat = format;
        f.horizontal = alignmentOf(alignment);
        f.vertical = sheet::VerticalAlignment::Bottom;
        f.wrapText = false;
    });
}

} // namespace

void formatQuantityAndPriceColumns(EstimateContext &estimate, int sheetNumber, int firstRow, int lastRow)
{
    sheet::Workbook &book = estimate.quotation();
    const QuotationSettings &qs = quotationSettings(estimate);
    formatColumn(book, sheetNumber, TreeColumn::Quantity, firstRow, lastRow, quantityFormat(estimate),
                 qs.AlignTheQuantity);
    for (int column : {5, 6, 8, 9})
        formatColumn(book, sheetNumber, column, firstRow, lastRow, priceFormat(qs.NbDecPrice), qs.AlignThePrices);
}

void FormatTheColsRounded(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.quotation();
    for (int sheetNumber : {kTreeSheet, kBillSheet})
        formatQuantityAndPriceColumns(estimate, sheetNumber, kFirstTaskRow,
                                      std::max(book.lastRow(sheetNumber), kFirstTaskRow));
    book.setColumnsHidden(kBillSheet, BillColumn::Code, BillColumn::LastHiddenColumn, true);
    book.setMaxColumn(kTreeSheet, 9);
}

void fitBillRowsToText(EstimateContext &estimate, int firstRow, int lastRow)
{
    sheet::fitRowsToColumn(estimate.quotation(), kBillSheet, firstRow, lastRow, BillColumn::Text);
}

void HideBlankRows(EstimateContext &estimate, int Row1, int Row2)
{
    static constexpr int kHeights[] = {-1, 128, 64, 32, 0}; // by line-spacing setting; -1: leave
    EstimateWindowState &w = estimate.window();
    if (w.GlobalInterligne < 0 || w.GlobalInterligne > 4) {
        w.GlobalInterligne = 0;
        return;
    }
    const int height = kHeights[w.GlobalInterligne];
    if (height < 0)
        return;
    sheet::Workbook &book = estimate.quotation();
    Row1 = std::max(Row1, 4);
    Row2 = std::min(Row2, std::min(65535, book.maxRow(kBillSheet)));
    for (int i = Row1; i <= Row2; ++i) {
        if (!book.text(kBillSheet, i, BillColumn::Code).isEmpty())
            book.setRowHeight(kBillSheet, i - 1, i - 1, height);
    }
}

} // namespace kz
