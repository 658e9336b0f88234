#include "bill_cell_commit.h"
#include "quotation_settings.h"
#include "tree_cell_commit.h"
#include "tree_cell_commit_p.h"

#include "quotation_build.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/tasktree/row_memo_records.h"
#include "task_record.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/sheet/typed_entry.h"
#include "platform/sheet/workbook.h"

#include <cmath>

namespace kz {

namespace {

constexpr QRgb kBlack = 0xff000000;

struct BillCommit
{
    EstimateContext &estimate;
    QString &text;
    int row;        // the bill row b
    int column;
    int treeRow;    // the task's tree row r (column 12 of b)
    QString oldFormula;

    sheet::Workbook &book() const { return estimate.quotation(); }
    // The bill cell shows its formula again.
    void restore() const { text = QLatin1Char('=') + oldFormula; }
};

void recordRowInMemo(BillCommit &c)
{
    QString code = GetTaskIndexOfBillRow(c.estimate);
    if (code.isEmpty())
        return;
    int memoRow = c.row;
    X_RecInWPRMemo(c.estimate, memoRow, code);
}

void commitBillLabel(BillCommit &c)
{
    sheet::Workbook &book = c.book();
    if (book.text(kBillSheet, c.row, BillColumn::Code).trimmed().isEmpty()) {
        // A description row: the text belongs to the bill.
        book.setText(kBillSheet, c.row, BillColumn::Label, c.text);
        recordRowInMemo(c);
        const TextStyle &task = quotationSettings(c.estimate).NT;
        book.changeFormat(kBillSheet, {c.row, 1, c.row, 1}, [&task](sheet::CellFormat &f) {
            f.fontName = task.pName;
            f.fontSize = task.pSize * 20;
            f.bold = task.pBold;
            f.fontColor = kBlack;
        });
        return;
    }
    if (!moveToTaskOfTreeRow(c.estimate, c.treeRow))
        return c.restore();
    commitLabel(c.estimate, c.text);
    book.setText(kTreeSheet, c.treeRow, TreeColumn::Label, c.text);
    c.restore();
}

void commitBillDescription(BillCommit &c)
{
    sheet::Workbook &book = c.book();
    book.setText(kBillSheet, c.row, BillColumn::Text, c.text);
    recordRowInMemo(c);
    book.changeFormat(kBillSheet, {c.row, 2, c.row, 2}, [](sheet::CellFormat &f) { f.wrapText = true; });
    if (quotationSettings(c.estimate).SetRowManual == 0)
        HideBlankRows(c.estimate, c.row, c.row);
}

void commitBillUnit(BillCommit &c)
{
    if (!moveToTaskOfTreeRow(c.estimate, c.treeRow))
        return c.restore();
    commitUnit(c.estimate, c.text);
    c.book().setText(kTreeSheet, c.treeRow, TreeColumn::Unit, c.text);
    ReadInformation(c.estimate, false);
    c.restore();
}

void commitBillQuantity(BillCommit &c)
{
    EstimateContext &estimate = c.estimate;
    estimate.window().InternalQTIsOk = 0;
    const std::optional<double> value = c.text.trimmed().isEmpty() ? std::nullopt : typedNumber(c.text);
    if (!value || !moveToTaskOfTreeRow(estimate, c.treeRow))
        return c.restore();
    if (*value < 0) {
        showMessage(msg(5374), MessageIcon::Exclamation);
        return c.restore();
    }
    const bool prohibits = estimate.document().options.number(QStringLiteral("ProhibitsQtyDiffOne")) != 0;
    if (prohibits && *value != 1 && positionHasSubTasks(estimate, positionOfTreeSheetRow(c.treeRow))) {
        showMessage(msg(3314), MessageIcon::Exclamation, msg(5576));
        return c.restore();
    }
    c.text = formattedQuantity(estimate, *value);
    double stored = typedNumber(c.text).value_or(0);
    if (c.treeRow == kFirstTaskRow && stored != 1) {
        stored = 1;
        c.text = QStringLiteral("1");
        showMessage(msg(4244), MessageIcon::Exclamation);
    }
    db::Recordset &task = estimate.WPRCloneRecordset();
    task.edit();
    task.setValue(u"WPRQuantity", stored);
    task.update();
    c.book().setNumber(kTreeSheet, c.treeRow, TreeColumn::Quantity, stored);
    ReadInformation(estimate, false);
    c.restore();
    // A quantity typed in the bill never starts the deferred roll-up.
    SetGlobalPVIsWrong(estimate, true);
}

void commitBillPrice(BillCommit &c)
{
    if (!moveToTaskOfTreeRow(c.estimate, c.treeRow))
        return c.restore();
    if (!forceOrUnforce(c.estimate, c.column, c.text, c.treeRow))
        return c.restore();
    c.book().setNumber(kTreeSheet, c.treeRow, c.column, typedNumber(c.text).value_or(0));
    c.restore();
    afterForcing(c.estimate);
}

// The columns of the bill a commit writes; any other column keeps the text
// and stores nothing.
struct BillColumnRule
{
    int first, last;
    void (*commit)(BillCommit &);
};
constexpr BillColumnRule kBillRules[] = {
    {1, 1, commitBillLabel},
    {2, 2, commitBillDescription},
    {3, 3, commitBillUnit},
    {4, 4, commitBillQuantity},
    {5, 7, commitBillPrice},
};

} // namespace

int InFreeArea(EstimateContext &estimate, int firstRow, int lastRow, int column)
{
    const QuotationSettings &qs = quotationSettings(estimate);
    if (column >= BillColumn::FirstSpecialColumn || qs.FreeBottomLines - qs.MaxiTotalLine <= 0)
        return 0;
    const int total = int(estimate.quotation().number(kBillSheet, 1, kBillTotalRowCell));
    const int end = total + qs.FreeBottomLines;
    if (firstRow > total + qs.MaxiTotalLine && lastRow <= end)
        return 1;
    if ((firstRow < total && lastRow >= total) || (firstRow <= end && lastRow > end))
        return 2;
    return 0;
}

bool commitBillCell(EstimateContext &estimate, QString &text, int row, int column)
{
    if (InFreeArea(estimate, row, row, column) == 1) {
        ShowBillCellStatus(estimate);
        GridCursor cursor = estimate.quotationCursor();
        cursor.row = row;
        estimate.setQuotationCursor(cursor);
        return false;
    }
    sheet::Workbook &book = estimate.quotation();
    if (column >= 4 && column <= 9 && !text.trimmed().isEmpty()) {
        if (column == 4 && text.startsWith(QLatin1Char('=')))
            text = valueOfTypedFormula(estimate, kBillSheet, row, column, text);
        if (!typedNumber(text))
            refuseTypedNumber(text);
    }
    BillCommit commit{estimate, text, row, column, int(book.number(kBillSheet, row, BillColumn::TreeRow)),
                      book.formula(kBillSheet, row, column)};
    for (const BillColumnRule &rule : kBillRules) {
        if (column >= rule.first && column <= rule.last) {
            rule.commit(commit);
            break;
        }
    }
    // A text of a description row shows as the bill keeps it, whatever it
    // looks like; a task's cell shows its formula again.
    if (column <= 3 && !text.startsWith(QLatin1Char('=')))
        text = sheet::textKeptAsTyped(text);
    ShowBillCellStatus(estimate);
    return true;
}

void ClearAllData(EstimateContext &estimate)
{
    if (estimate.view() != View::B)
        return;
    const GridPlace place = estimate.quotationPlace();
    const GridCursor &cursor = place.cursor;
    // The bill's own rows are rebuilt from the tasks: only the special
    // columns and the free rows under the totals are the user's to clear.
    if (cursor.column < BillColumn::FirstSpecialColumn && InFreeArea(estimate, cursor.row, cursor.row, cursor.column) != 1) {
        showMessage(msg(3130), MessageIcon::Exclamation);
        return;
    }
    const sheet::Area area{place.selectionFirstRow, place.selectionFirstColumn, place.selectionLastRow,
                           place.selectionLastColumn};
    sheet::Workbook &book = estimate.quotation();
    if (book.clearRange(kBillSheet, area, sheet::ClearKind::All) != sheet::SheetError::None) {
        showMessage(msg(3128), MessageIcon::Exclamation);
        return;
    }
    book.changeFormat(kBillSheet, area, [](sheet::CellFormat &f) {
        f.locked = false;
        f.hidden = false;
    });
    estimate.SetNeedToSave();
}

BillCellStatus ShowBillCellStatus(EstimateContext &estimate)
{
    BillCellStatus status;
    if (estimate.view() != View::B)
        return status;
    const GridCursor cursor = estimate.quotationCursor();
    if (cursor.column >= BillColumn::FirstSpecialColumn || InFreeArea(estimate, cursor.row, cursor.row, cursor.column) == 1)
        return status;
    const sheet::Workbook &book = estimate.quotation();
    if (book.format(kBillSheet, cursor.row, cursor.column).locked) {
        status = {true, true, msg(2305)};
    } else if (cursor.column != BillColumn::Text) {
        const bool formula = book.hasFormula(kBillSheet, cursor.row, cursor.column);
        status = {true, false,
                  formula ? QLatin1Char('=') + book.formula(kBillSheet, cursor.row, cursor.column)
                          : book.text(kBillSheet, cursor.row, cursor.column)};
    }
    return status;
}

} // namespace kz
