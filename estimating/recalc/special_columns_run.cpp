/*
 * Readies the bill's special columns for an all-task run and supplies the function that writes
 * each task's sums into its bill row. Columns are recognised by their caption in row 1 and take
 * their kind list from row 2; their bodies are emptied and formatted before any link formula is
 * written. Those formulas later tell the row writer which rows follow another task, so they must
 * be in place before the first task is written. The writer keeps a reference to the estimate,
 * which must therefore outlive the returned run.
 */
#include "special_columns_run.h"

#include "estimate_rates.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "platform/db/database.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"

namespace kz {

namespace {

constexpr QRgb kColumnFill = 0xffe0e0e0;
// A 1 in this column of the tree sheet marks a row whose link group has been dealt with for the
// bill column in hand.
constexpr int kTreeScratchColumn = 48;

// The code whose caption (in the program's language) heads a column.
std::optional<SpecialCode> codeOfCaption(const QString &caption)
{
    // Without this test an uncaptioned column would match any kind whose message text is empty.
    if (caption.isEmpty())
        return std::nullopt;
    for (int k = 0; k < kSpecialCodeCount; ++k) {
        if (caption == msg(kSpecialColumnKinds[k].message))
            return SpecialCode(k);
    }
    return std::nullopt;
}

// Callers take a result below 1 to mean that the task has no row in the bill.
int billRowOfTreeRow(const sheet::Workbook &book, int treeRow)
{
    return int(book.number(kTreeSheet, treeRow, TreeColumn::PriceBillRow));
}

// Every later task of a link group shows the value of its group's first task.
void writeLinkFormulas(sheet::Workbook &book, int column)
{
    const int lastTreeRow = book.lastRow(kTreeSheet);
    const QString letters = sheet::columnName(column);
    // The marks left by the previous special column must go first, or every linked row would be
    // skipped and this column would get no formulas.
    if (lastTreeRow >= kFirstTaskRow)
        book.clearRange(kTreeSheet, {kFirstTaskRow, kTreeScratchColumn, lastTreeRow, kTreeScratchColumn},
                        sheet::ClearKind::Contents);
    for (int j = kFirstTaskRow; j <= lastTreeRow; ++j) {
        const int group = int(book.number(kTreeSheet, j, TreeColumn::LinkGroup));
        if (group <= 0 || book.number(kTreeSheet, j, kTreeScratchColumn) != 0)
            continue;
        const int firstBillRow = billRowOfTreeRow(book, j);
        // The row stays unmarked, so the next task of the group that has a bill row becomes the
        // one the others point at.
        if (firstBillRow < 1)
            continue;
        for (int k = j + 1; k <= lastTreeRow; ++k) {
            if (int(book.number(kTreeSheet, k, TreeColumn::LinkGroup)) != group)
                continue;
            // Marked even when it has no bill row, so that the outer loop does not take it for the
            // first task of its group.
            book.setNumber(kTreeSheet, k, kTreeScratchColumn, 1);
            const int billRow = billRowOfTreeRow(book, k);
            if (billRow >= 1)
                book.setFormula(kBillSheet, billRow, column, letters + QString::number(firstBillRow));
        }
        book.setNumber(kTreeSheet, j, kTreeScratchColumn, 1);
    }
}

// `between` follows the first message directly, ahead of the blank line; a `title` of 0 leaves the
// request's own title.
void warn(int first, int second, int title = 0, const QString &between = QString())
{
    MessageRequest request;
    request.text = msg(first) + between + QStringLiteral("\n\n") + msg(second);
    if (title)
        request.title = msg(title);
    request.icon = MessageIcon::Exclamation;
    prompts().message(request);
}

} // namespace

void SpecialColumnLook(sheet::CellFormat &f)
{
    f.left.style = f.right.style = 1;
    f.locked = false;
    f.hidden = false;
    f.vertical = sheet::VerticalAlignment::Center;
    f.fontName = QStringLiteral("Arial");
    // In twentieths of a point: 160 / 20 = 8.
    f.fontSize = 160;
    f.italic = f.underline = f.strikeOut = false;
    f.fontColor = 0xff000000;
    f.pattern = 1;
}

void FormatSpecialColumnBody(sheet::Workbook &book, int column, int firstRow, int lastRow)
{
    if (lastRow < firstRow)
        return;
    const sheet::Area cells{firstRow, column, lastRow, column};
    // The change below edits the format already there, so whatever it does not set, such as the
    // top and bottom borders, would otherwise survive from the old cells.
    book.clearRange(kBillSheet, cells, sheet::ClearKind::Formats);
    book.changeFormat(kBillSheet, cells, [](sheet::CellFormat &f) {
        SpecialColumnLook(f);
        f.numberFormat = QStringLiteral("0.00");
        f.horizontal = sheet::HorizontalAlignment::General;
        f.wrapText = false;
        f.bold = false;
        f.patternForeground = kColumnFill;
    });
}

std::unique_ptr<SpecialColumnsRun> PrepareSpecialColumns(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.quotation();
    // A set bit turns links off; passTask tests the same bit, so the rows given formulas here and
    // the tasks it treats as linked follow one setting.
    const bool linksOn = (estimate.window().EnvirWord & 0x800) == 0;
    std::vector<SpecialColumn> columns;
    {
        // The guard lasts to the end of this block, so the rates are fetched after it is gone.
        const FlagGuard recall(estimate.window().RunningRecall);
        const int currentSheet = book.currentSheet();
        const int lastColumn = std::min<int>(BillColumn::LastSpecialColumn, book.lastColumn(kBillSheet));
        const int lastRow = book.lastRow(kBillSheet);
        bool warned = false;
        for (int column = BillColumn::FirstSpecialColumn; column <= lastColumn; ++column) {
            const std::optional<SpecialCode> code = codeOfCaption(book.text(kBillSheet, 1, column));
            if (!code)
                continue;
            if (book.currentSheet() == kTreeSheet)
                book.setCurrentSheet(kBillSheet);
            if (lastRow >= kFirstTaskRow) {
                // Contents go too: an old link formula left in a row that no longer follows
                // another task would make the writer pass over that row.
                book.clearRange(kBillSheet, {kFirstTaskRow, column, lastRow, column}, sheet::ClearKind::All);
                FormatSpecialColumnBody(book, column, kFirstTaskRow, lastRow);
            }
            SpecialColumn special{column, *code, {}};
            // Read after the body is cleared, so a column with an unreadable list stays empty
            // instead of showing old sums. The message names the first such column only.
            if (!parseSpecialKinds(book.text(kBillSheet, 2, column), special.kinds)) {
                if (!warned)
                    warn(2543, 5709, 0, QLatin1Char(' ') + sheet::columnName(column) + QLatin1Char('.'));
                warned = true;
                continue;
            }
            if (linksOn)
                writeLinkFormulas(book, column);
            columns.push_back(std::move(special));
        }
        book.setCurrentSheet(currentSheet);
    }
    if (columns.empty())
        return nullptr;

    const EstimateRates &rates = estimateRates(estimate);
    auto run = std::make_unique<SpecialColumnsRun>();
    run->sums = std::make_unique<SpecialColumnSums>(std::move(columns), rates.HoursRateCurrency, rates.CurrencyRate);
    // Shared because the flag must outlive this function and stay one flag across copies of the
    // std::function.
    auto noBillRowWarned = std::make_shared<bool>(false);
    run->writeTaskRow = [&estimate, linksOn, noBillRowWarned](const QString &taskCode, int position,
                                                               const SpecialColumnSums &sums) {
        sheet::Workbook &book = estimate.quotation();
        // Positions count from 0, so position 0 is the tree row kFirstTaskRow.
        const int row = billRowOfTreeRow(book, position + kFirstTaskRow);
        if (linksOn) {
            // With links on, a task without a bill row makes the writer return false, and only the
            // first one shows the message. With links off such a task is passed over silently and
            // the result is true.
            if (row < 1) {
                if (!*noBillRowWarned)
                    warn(6686, 2540, 5492);
                *noBillRowWarned = true;
                return false;
            }
            // One column holding a formula that starts with a letter, such as AE12, is enough to
            // leave the whole row alone, since writeLinkFormulas treats the same rows in every
            // column.
            for (const SpecialColumn &column : sums.columns()) {
                // The row shows the sums of the task it follows.
                if (book.hasFormula(kBillSheet, row, column.column)
                    && book.formula(kBillSheet, row, column.column).front().isLetter())
                    return true;
            }
        }
        if (row < 1)
            return true;
        // These values stand when the task has no record, and the sums are then written undivided.
        bool byTotal = false;
        double quantity = 0;
        estimate.WPRObject().readRows(
            QStringLiteral("SELECT WPRByTotal, WPRQuantity FROM WordProc WHERE WPRIndex = ?"), {taskCode},
            [&](const db::RowValues &values) {
                byTotal = values.value(0).toBool();
                quantity = values.value(1).toDouble();
            });
        for (const SpecialColumn &column : sums.columns())
            book.setNumber(kBillSheet, row, column.column, sums.value(column, byTotal, quantity));
        return true;
    };
    return run;
}

} // namespace kz
