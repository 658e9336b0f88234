#include "tree_cell_commit.h"
#include "quotation_settings.h"
#include "tree_cell_commit_p.h"
#include "task_prices.h"

#include "price_rounding.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/tasktree/row_memo_records.h"
#include "task_prices_markers.h"
#include "task_record.h"
#include "tree_row_writer.h"
#include "common/error_text.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/estimate_context.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/sheet/typed_entry.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <cmath>

namespace kz {

namespace {

constexpr int kMaxTypedLength = 250;
constexpr int kMaxOwnerLength = 20;
constexpr int kSubTasksSumColumn = TreeColumn::ChildSum;

db::Recordset &currentTask(EstimateContext &estimate)
{
    return estimate.WPRCloneRecordset();
}

void setCursorRow(EstimateContext &estimate, int row)
{
    GridCursor cursor = estimate.quotationCursor();
    cursor.row = row;
    estimate.setQuotationCursor(cursor);
}

bool rowHasSubTasks(EstimateContext &estimate, int treeRow)
{
    return positionHasSubTasks(estimate, positionOfTreeSheetRow(treeRow));
}

/* Tree-sheet rules, one per kind of column */

struct TreeCommit
{
    EstimateContext &estimate;
    QString &text;
    int row;
    int column;
    bool refused = false; // the cell keeps what it held
};

void commitTreeLabel(TreeCommit &c)
{
    commitLabel(c.estimate, c.text);
}

void commitTreeDescription(TreeCommit &c)
{
    QuotationSettings &qs = quotationSettings(c.estimate);
    QuotationEditState &edit = quotationEditState(c.estimate);
    sheet::Workbook &book = c.estimate.quotation();
    FlagGuard recall(c.estimate.window().RunningRecall);
    c.text = c.text.trimmed();
    int billRow = int(book.number(kTreeSheet, c.row, TreeColumn::FirstBillRow));
    book.setText(kBillSheet, billRow, BillColumn::Text, c.text);
    if (c.text != edit.EditStartEntry) {
        if (qs.SetRowManual == 0)
            edit.BillRowHeightsStale = true;
        QString code = kFindTaskFromRow;
        int memoRow = billRow;
        X_RecInWPRMemo(c.estimate, memoRow, code, billRow);
    }
    recall.restore();
    writeTreeDescription(book, c.row, billRow);
    c.text = QStringLiteral("=Edition!B") + QString::number(billRow);
    c.estimate.GiveFocusTOActiveControl();
}

void commitTreeUnit(TreeCommit &c)
{
    commitUnit(c.estimate, c.text);
}

// The owner of one task: the text, keeping a stored share mark "[\...".
void applyOwner(db::Recordset &task, const QString &owner)
{
    try {
        task.edit();
        const QString stored = task.value(u"TheTaskOwner").toString();
        const int mark = stored.indexOf(QStringLiteral("[\\"));
        task.setValue(u"TheTaskOwner", mark < 0 ? owner : owner + stored.mid(mark, 10));
        task.update();
    } catch (const db::Error &) {
        task.cancelUpdate();
    }
}

void commitTreeOwner(TreeCommit &c)
{
    c.text = c.text.trimmed();
    if (c.text.size() > kMaxOwnerLength) {
        showMessage(msg(4301), MessageIcon::Exclamation, msg(6302));
        c.text = c.text.left(kMaxOwnerLength);
    }
    if (!rowHasSubTasks(c.estimate, c.row)) {
        applyOwner(currentTask(c.estimate), c.text);
        return;
    }
    MessageRequest question;
    question.text = msg(2664) + QLatin1Char(' ') + c.text + QLatin1Char(' ') + msg(785);
    question.title = msg(1016);
    question.icon = MessageIcon::Question;
    question.buttons = MessageButtons::YesNoCancel;
    if (prompts().message(question) == MessageAnswer::Yes) {
        sheet::Workbook &book = c.estimate.quotation();
        const QString code = book.text(kTreeSheet, c.row, TreeColumn::Code);
        db::Recordset &tasks = c.estimate.WPRMouseRecordset();
        tasks.setIndex(QStringLiteral("MasterIndex"));
        for (int r = c.row + 1; r <= book.lastRow(kTreeSheet); ++r) {
            const QString rowCode = book.text(kTreeSheet, r, TreeColumn::Code);
            if (!isDescendantCode(rowCode, code))
                break;
            if (rowHasSubTasks(c.estimate, r)) {
                book.setText(kTreeSheet, r, TreeColumn::Owner, QString());
                continue;
            }
            if (tasks.seek(db::SeekComparison::GreaterOrEqual, {rowCode, 0})
                && tasks.value(u"WPRIndex").toString() == rowCode)
                applyOwner(tasks, c.text);
            book.setText(kTreeSheet, r, TreeColumn::Owner, c.text);
        }
    }
    c.text.clear();
}

const char16_t *quantityField(int column)
{
    static const char16_t *const fields[] = {u"WPRQuantity", u"TheAlternateQty1", u"TheAlternateQty2",
                                             u"TheAlternateQty3", u"TheAlternateQty4", u"TheAlternateQty5"};
    return column == TreeColumn::Quantity ? fields[0] : fields[column - TreeColumn::FirstAlternateQty + 1];
}

void commitTreeQuantity(TreeCommit &c)
{
    EstimateWindowState &w = c.estimate.window();
    w.InternalQTIsOk = 0;
    sheet::Workbook &book = c.estimate.quotation();
    db::Recordset &task = currentTask(c.estimate);
    const QString field = QString::fromUtf16(quantityField(c.column));
    const QString old = NumberTextNoTrailingZeros(book.number(kTreeSheet, c.row, c.column));
    const std::optional<double> value = typedNumber(c.text);
    if (!value) {
        c.text = QLatin1Char('=') + old;
        return;
    }
    if (*value < 0) {
        showMessage(msg(5375), MessageIcon::Exclamation);
        c.text = formattedQuantity(c.estimate, task.value(field).toDouble());
        return;
    }
    const bool prohibits = c.estimate.document().options.number(QStringLiteral("ProhibitsQtyDiffOne")) != 0;
    if (prohibits && *value != 1 && rowHasSubTasks(c.estimate, c.row)) {
        showMessage(msg(3314), MessageIcon::Exclamation, msg(5576));
        c.text = QLatin1Char('=') + old;
        return;
    }
    c.text = formattedQuantity(c.estimate, std::fabs(*value));
    double stored = typedNumber(c.text).value_or(0);
    if (c.row == kFirstTaskRow && stored != 1) {
        stored = 1;
        c.text = QStringLiteral("1");
        showMessage(msg(4244), MessageIcon::Exclamation);
    }
    task.edit();
    task.setValue(field, stored);
    task.update();
    if (c.column != TreeColumn::Quantity)
        return;
    // The totals follow what the user types, whatever the state of the
    // selling prices: the roll-up that follows says whether they are still
    // out of date once it has run.
    if (w.PVMode != 2 || w.GlobalPVIsWrong == -1)
        SetGlobalPVIsWrong(c.estimate, true);
    w.NeedEnvirRefresh = -1;
    c.estimate.document().NeedANomRefresh = -1;
    startDeferredRollUp(c.estimate);
}

void commitTreePrice(TreeCommit &c)
{
    if (!forceOrUnforce(c.estimate, c.column, c.text, c.row)) {
        c.refused = true;
        return;
    }
    afterForcing(c.estimate);
}

// The columns of the tree sheet a commit writes; any other column keeps the
// text and stores nothing.
struct TreeColumnRule
{
    int first, last;
    void (*commit)(TreeCommit &);
};
constexpr TreeColumnRule kTreeRules[] = {
    {TreeColumn::Label, TreeColumn::Label, commitTreeLabel},
    {TreeColumn::Description, TreeColumn::Description, commitTreeDescription},
    {TreeColumn::Unit, TreeColumn::Unit, commitTreeUnit},
    {TreeColumn::Quantity, TreeColumn::Quantity, commitTreeQuantity},
    {TreeColumn::UnitPrice, TreeColumn::Coefficient, commitTreePrice},
    {TreeColumn::Owner, TreeColumn::Owner, commitTreeOwner},
    {TreeColumn::FirstAlternateQty, TreeColumn::FirstAlternateQty + 4, commitTreeQuantity},
};

// The number check of the tree sheet, for columns past the unit (not the owner).
void checkTreeNumber(EstimateContext &estimate, QString &text, int row, int column)
{
    if (column <= TreeColumn::Unit || column == TreeColumn::Owner || text.trimmed().isEmpty())
        return;
    if (column == TreeColumn::Quantity && text.startsWith(QLatin1Char('=')))
        text = valueOfTypedFormula(estimate, kTreeSheet, row, column, text);
    if (!typedNumber(text))
        refuseTypedNumber(text);
}

/* A price typed on a task with sub-tasks: spread over its leaves */

bool showsNotAvailable(const sheet::Workbook &book, int row, int column)
{
    return book.text(kTreeSheet, row, column) == QLatin1String("#N/A");
}

void spreadOverLeaves(EstimateContext &estimate, int row, int column, double ratio, double value, bool onShown)
{
    sheet::Workbook &book = estimate.quotation();
    const QString code = book.text(kTreeSheet, row, TreeColumn::Code);
    db::Recordset &tasks = currentTask(estimate);
    const int lastRow = estimate.Catalog().count() + 2;
    for (int r = row + 1; r <= lastRow; ++r) {
        if (!isDescendantCode(book.text(kTreeSheet, r, TreeColumn::Code), code))
            break;
        if (rowHasSubTasks(estimate, r))
            continue;
        if (moveToTaskOfTreeRow(estimate, r)) {
            // The ratio applies to the leaf's own cost, or, when the spread
            // is made on what the rows show, to the price the leaf shows.
            const auto basePrice = [&tasks, onShown](QStringView forced, QStringView computed) {
                const db::Value value = tasks.value(forced);
                return onShown && !value.isNull() ? value.toDouble() : tasks.value(computed).toDouble();
            };
            tasks.edit();
            if (column == TreeColumn::Coefficient)
                tasks.setValue(u"WPRForcedCoeff", marginOfCoefficient(value));
            else if (!tasks.value(u"WPRByTotal").toBool())
                tasks.setValue(u"WPRForcedPricePerUnit", ratio * basePrice(u"WPRForcedPricePerUnit", u"WPRPricePerUnit"));
            else
                tasks.setValue(u"WPRForcedTotalPrice", ratio * basePrice(u"WPRForcedTotalPrice", u"WPRTotalPrice"));
            tasks.setValue(u"WPRForcedMode", true);
            tasks.update();
        }
        int billRow = 0;
        X_PullBasicDataInSheet1(estimate, r, true, billRow, true);
    }
}

// Delete in a price or coefficient cell of a task with sub-tasks: after a
// question, every leaf of the branch loses its forced prices (or its forced
// coefficient) and the prices roll up again.
void removeForcedValuesOfBranch(EstimateContext &estimate, int row, int column)
{
    const bool coefficient = column == TreeColumn::Coefficient;
    MessageRequest question;
    question.icon = MessageIcon::Question;
    question.buttons = MessageButtons::YesNo;
    question.text = msg(coefficient ? 3087 : 1009);
    question.title = msg(coefficient ? 3088 : 1010);
    if (prompts().message(question) == MessageAnswer::Yes) {
        const WindowsDisabledGuard disabled;
        sheet::Workbook &book = estimate.quotation();
        const QString code = book.text(kTreeSheet, row, TreeColumn::Code);
        db::Recordset &tasks = currentTask(estimate);
        const int lastRow = estimate.Catalog().count() + 2;
        for (int r = row + 1; r <= lastRow; ++r) {
            if (!isDescendantCode(book.text(kTreeSheet, r, TreeColumn::Code), code))
                break;
            if (rowHasSubTasks(estimate, r))
                continue;
            if (moveToTaskOfTreeRow(estimate, r)) {
                tasks.edit();
                const bool byTotal = tasks.value(u"WPRByTotal").toBool();
                if (coefficient) {
                    tasks.setValue(u"WPRForcedCoeff", db::Value());
                    if (tasks.value(byTotal ? u"WPRForcedTotalPrice" : u"WPRForcedPricePerUnit").isNull())
                        tasks.setValue(u"WPRForcedMode", false);
                } else {
                    tasks.setValue(u"WPRForcedPricePerUnit", db::Value());
                    tasks.setValue(u"WPRForcedTotalPrice", db::Value());
                    if (tasks.value(u"WPRForcedCoeff").isNull())
                        tasks.setValue(u"WPRForcedMode", false);
                }
                tasks.update();
            }
            int billRow = 0;
            X_PullBasicDataInSheet1(estimate, r, true, billRow, true);
        }
        estimate.SetNeedToSave();
        rollUpWindowPrices(estimate, true);
    }
    setCursorRow(estimate, row);
    estimate.GiveFocusTOActiveControl();
}

void commitParentPrice(EstimateContext &estimate, QString &text, qint16 &cancel, int row, int column)
{
    cancel = -1;
    quotationEditState(estimate).EditedParentCode.clear();
    MessageRequest question;
    question.icon = MessageIcon::Question;
    question.buttons = MessageButtons::YesNo;
    if (column == TreeColumn::Coefficient) {
        question.text = msg(3089);
        question.title = msg(3090);
    } else {
        question.text = msg(863) + QLatin1Char(' ') + text.trimmed() + QStringLiteral(" ?");
        question.title = msg(1485);
    }
    const auto finish = [&] {
        setCursorRow(estimate, row);
        estimate.GiveFocusTOActiveControl();
    };
    if (prompts().message(question) != MessageAnswer::Yes)
        return finish();
    sheet::Workbook &book = estimate.quotation();
    double base = 0;
    bool onShown = false;
    if (column != TreeColumn::Coefficient) {
        if (showsNotAvailable(book, kFirstTaskRow, TreeColumn::TotalPrice))
            rollUpWindowPrices(estimate, true);
        if (showsNotAvailable(book, row, TreeColumn::TotalPrice))
            return setCursorRow(estimate, row);
        base = book.number(kTreeSheet, row, kSubTasksSumColumn);
        // Leaves without a cost of their own (every price typed): the spread
        // is made in proportion to what the rows show instead of zeroing them.
        if (base == 0) {
            base = book.number(kTreeSheet, row, TreeColumn::ShownChildSum);
            onShown = true;
        }
    }
    const std::optional<double> typed = typedNumber(text.trimmed());
    if (!typed) {
        refuseTypedNumber(text);
        QApplication::beep();
        return finish();
    }
    if (column == TreeColumn::Coefficient && !typedCoefficientAccepted(text))
        return finish();
    double value = *typed;
    if (column == TreeColumn::TotalPrice) {
        const double quantity = book.number(kTreeSheet, row, TreeColumn::Quantity);
        value = quantity == 0 ? 0 : value / quantity;
    }
    const double ratio = base == 0 ? 0 : value / base;
    {
        const WindowsDisabledGuard disabled;
        spreadOverLeaves(estimate, row, column, ratio, value, onShown);
        rollUpWindowPrices(estimate, true);
    }
    finish();
}

void commitTreeCell(EstimateContext &estimate, QString &text, qint16 &cancel, int row, int column)
{
    QuotationEditState &edit = quotationEditState(estimate);
    checkTreeNumber(estimate, text, row, column);
    const bool parentPrice = column >= TreeColumn::UnitPrice && column <= TreeColumn::Coefficient;
    if (parentPrice && !edit.EditedParentCode.isEmpty()) {
        commitParentPrice(estimate, text, cancel, row, column);
        return;
    }
    TreeCommit commit{estimate, text, row, column};
    for (const TreeColumnRule &rule : kTreeRules) {
        if (column >= rule.first && column <= rule.last) {
            rule.commit(commit);
            if (commit.refused)
                cancel = -1;
            break;
        }
    }
    // The cell of a label, a unit or an owner shows the text the record holds.
    if (column == TreeColumn::Label || column == TreeColumn::Unit || column == TreeColumn::Owner)
        text = sheet::textKeptAsTyped(text);
    edit.EditedParentCode.clear();
}

// The finishing steps of every commit that did not end early.
void finishCommit(EstimateContext &estimate, QString &text, int row, int column)
{
    if (column == TreeColumn::UnitPrice)
        WritePriceInLinkedRows(estimate, typedNumber(text).value_or(0));
    if (text.trimmed() == QLatin1String("=")) {
        text = QStringLiteral("=NA()");
        showMessage(msg(2460), MessageIcon::Exclamation, msg(2440));
        WriteRecalcInAllWPRRecords(estimate);
    }
    const FlagGuard recall(estimate.window().RunningRecall);
    if (estimate.quotationCursor().row > 3)
        setCursorRow(estimate, row);
}

} // namespace

QuotationEditState &quotationEditState(EstimateContext &estimate)
{
    return estimate.subsystemState<QuotationEditState>();
}

void CommitQuotationCell(EstimateContext &estimate, QString &text, qint16 &cancel, int &row)
{
    QuotationEditState &edit = quotationEditState(estimate);
    if (estimate.window().RunningRecall == -1) {
        edit.EditedParentCode.clear();
        return;
    }
    const GridCursor cursor = estimate.quotationCursor();
    if (row < 1)
        row = cursor.row;
    if (text.size() > kMaxTypedLength) {
        showMessage(msg(4426) + QStringLiteral("\r\r") + msg(6626), MessageIcon::Exclamation);
        cancel = -1;
        edit.EditedParentCode.clear();
        setCursorRow(estimate, row);
        return;
    }
    try {
        if (cursor.sheet == kBillSheet) {
            if (!commitBillCell(estimate, text, row, cursor.column))
                return;
        } else {
            if (!moveToTaskOfTreeRow(estimate, row)) {
                edit.EditedParentCode.clear();
                return;
            }
            commitTreeCell(estimate, text, cancel, row, cursor.column);
            if (cancel == -1)
                return;
        }
    } catch (const db::Error &error) {
        // The task record could not be written: the entry is refused, not lost silently.
        db::Recordset &tasks = estimate.WPRCloneRecordset();
        if (tasks.editMode() != db::EditMode::None)
            tasks.cancelUpdate();
        showMessage(msg(1229) + QStringLiteral("\r\n") + engineErrorText(error.number()), MessageIcon::Critical);
        cancel = -1;
        edit.EditedParentCode.clear();
        estimate.window().RunningRecall = 0;
        return;
    }
    finishCommit(estimate, text, row, cursor.column);
}

bool QuotationDeleteKey(EstimateContext &estimate, int row, int column)
{
    if (column < TreeColumn::UnitPrice || column > TreeColumn::Coefficient || estimate.window().RunningRecall == -1)
        return false;
    const sheet::Workbook &book = estimate.quotation();
    int treeRow = row;
    if (book.currentSheet() == kBillSheet) {
        if (book.text(kBillSheet, row, BillColumn::Code).trimmed().size() != kTaskCodeLength)
            return false;
        treeRow = int(book.number(kBillSheet, row, BillColumn::TreeRow));
    }
    if (treeRow < kFirstTaskRow || book.text(kTreeSheet, treeRow, TreeColumn::Code).trimmed().size() != kTaskCodeLength)
        return false;
    if (rowHasSubTasks(estimate, treeRow)) {
        if (book.currentSheet() == kTreeSheet)
            removeForcedValuesOfBranch(estimate, treeRow, column);
        else
            QApplication::beep();
        return true;
    }
    if (!moveToTaskOfTreeRow(estimate, treeRow))
        return false;
    QString text;
    forceOrUnforce(estimate, column, text, treeRow);
    int billRow = 0;
    X_PullBasicDataInSheet1(estimate, treeRow, true, billRow, true);
    estimate.SetNeedToSave();
    afterForcing(estimate);
    return true;
}

QString GetTaskIndexOfBillRow(EstimateContext &estimate)
{
    const sheet::Workbook &book = estimate.quotation();
    for (int row = estimate.quotationCursor().row; row > 2; --row) {
        const int treeRow = int(book.number(kBillSheet, row, BillColumn::TreeRow));
        if (treeRow != 0 && !book.text(kBillSheet, row, BillColumn::Code).isEmpty())
            return book.text(kTreeSheet, treeRow, TreeColumn::Code).trimmed();
    }
    return {};
}

void WritePriceInLinkedRows(EstimateContext &estimate, double value)
{
    constexpr int kBillCoefficientMode = 0x800;
    if (estimate.window().EnvirWord & kBillCoefficientMode)
        return;
    sheet::Workbook &book = estimate.quotation();
    const GridCursor cursor = estimate.quotationCursor();
    int source = 0;
    if (cursor.sheet == kTreeSheet) {
        source = cursor.row;
    } else {
        for (int row = cursor.row; row > 2 && source == 0; --row) {
            if (book.text(kBillSheet, row, BillColumn::Code).size() != kTaskCodeLength)
                continue;
            const int treeRow = int(book.number(kBillSheet, row, BillColumn::TreeRow));
            if (rowHasSubTasks(estimate, treeRow))
                return;
            source = treeRow;
        }
    }
    if (source != 0)
        showPriceInLinkGroup(estimate, source, value);
}

void showPriceInLinkGroup(EstimateContext &estimate, int treeRow, double value)
{
    sheet::Workbook &book = estimate.quotation();
    const int group = int(book.number(kTreeSheet, treeRow, TreeColumn::LinkGroup));
    if (group <= 0)
        return;
    const int lastRow = estimate.Catalog().count() + 3;
    for (int row = kFirstTaskRow; row <= lastRow; ++row) {
        if (row != treeRow && int(book.number(kTreeSheet, row, TreeColumn::LinkGroup)) == group)
            book.setNumber(kTreeSheet, row, TreeColumn::UnitPrice, value);
    }
}

} // namespace kz
