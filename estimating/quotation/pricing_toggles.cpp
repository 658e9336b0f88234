#include "pricing_toggles.h"
#include "estimating/estimate/wait_cursor.h"

#include "option_rows.h"
#include "task_record.h"
#include "tree_cell_commit.h"
#include "tree_cell_commit_p.h"
#include "tree_row_writer.h"
#include "tree_sheet_sync.h"
#include "window_rebuild.h"
#include "quotation_build.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

namespace kz {

namespace {

constexpr int kBillCoefficientBit = 0x800;


bool linksOn(EstimateContext &estimate)
{
    return (estimate.window().EnvirWord & kBillCoefficientBit) == 0;
}

bool treeRowHasSubTasks(EstimateContext &estimate, int treeRow)
{
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node node = catalog.find(nodeKeyOfPosition(treeRow - kFirstTaskRow));
    return node && catalog.childCount(node) > 0;
}

struct ToggledTask
{
    bool found = false;
    QString code;
    int position = 0;
    bool byTotal = false;
    int option = 0;
    bool linked = false;
    bool follower = false;
};

ToggledTask taskAtTreeRow(EstimateContext &estimate, int treeRow)
{
    ToggledTask task;
    db::Recordset rows = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRByTotal, WPRIsAnOption, WPRBordText01, WPRBordText02 "
                       "FROM WordProc WHERE WPRPosOnScreen = ?"),
        {treeRow - kFirstTaskRow}, db::RecordsetType::Snapshot);
    if (rows.eof())
        return task;
    task.found = true;
    task.code = rows.value(0).toString();
    task.position = rows.value(1).toInt();
    task.byTotal = rows.value(2).toBool();
    task.option = rows.value(3).isNull() ? 0 : rows.value(3).toInt();
    const QString master = rows.value(4).isNull() ? QString() : rows.value(4).toString();
    task.linked = linksOn(estimate) && rows.value(5).toString().trimmed().compare(QStringLiteral("LINKED"), Qt::CaseInsensitive) == 0
                  && master.size() == kTaskCodeLength;
    task.follower = task.linked && master != task.code;
    return task;
}

// The tree row of the task the cursor stands on: the row itself on the tree
// sheet; on the bill, the nearest task row at or above the cursor.
int currentTreeRow(EstimateContext &estimate, bool moveCursor)
{
    GridCursor cursor = estimate.quotationCursor();
    const sheet::Workbook &book = estimate.quotation();
    if (cursor.sheet != kBillSheet)
        return cursor.row;
    int row = cursor.row;
    while (row > kFirstTaskRow && book.text(kBillSheet, row, BillColumn::Code).trimmed().isEmpty())
        --row;
    if (moveCursor && row != cursor.row) {
        cursor.row = row;
        estimate.setQuotationCursor(cursor);
    }
    return int(book.number(kBillSheet, row, BillColumn::TreeRow));
}

void setToolPressed(const char *tool, bool pressed)
{
    MainBarChanges tools;
    tools.setPressed(tool, pressed);
}

void rewriteTreeRow(EstimateContext &estimate, int treeRow)
{
    int billRow = 0;
    X_PullBasicDataInSheet1(estimate, treeRow, true, billRow, true);
}

// The task's own pairs (its code up to its first "00" pair).
QString usedPrefix(const QString &code)
{
    return code.left(2 * ReturnIndent(code));
}

} // namespace

void ToggleUnitTotal(EstimateContext &estimate, bool ToTotal)
{
    WaitCursor wait;
    WindowsDisabledGuard disabled;
    ReadInformation(estimate, false);
    const int treeRow = currentTreeRow(estimate, true);
    estimate.processEvents();
    if (treeRow < kFirstTaskRow)
        return;
    if (treeRowHasSubTasks(estimate, treeRow)) {
        showMessage(msg(6547), MessageIcon::Exclamation);
        setToolPressed("ID_Total_Unite", false);
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const ToggledTask task = taskAtTreeRow(estimate, treeRow);
    if (!task.found)
        return;
    if (ToTotal && task.linked) {
        showMessage(msg(7154), MessageIcon::Exclamation, msg(7155));
        setToolPressed("ID_Total_Unite", task.byTotal);
        estimate.GiveFocusTOActiveControl();
        return;
    }
    if (task.byTotal != ToTotal) {
        db::Database &database = estimate.WPRObject();
        try {
            // The number shown stays; a forced price moves with the pricing
            // kind, in the same transaction as the kind.
            db::TransactionGuard transaction(estimate.MyWorkspace());
            if (ToTotal)
                database.execute(QStringLiteral("UPDATE WordProc SET WPRByTotal = -1, WPRForcedTotalPrice = "
                                                "WPRForcedPricePerUnit, WPRForcedPricePerUnit = NULL WHERE WPRIndex = ? "
                                                "AND WPRForcedPricePerUnit IS NOT NULL"),
                                 {task.code});
            else
                database.execute(QStringLiteral("UPDATE WordProc SET WPRByTotal = 0, WPRForcedPricePerUnit = "
                                                "WPRForcedTotalPrice, WPRForcedTotalPrice = NULL WHERE WPRIndex = ? "
                                                "AND WPRForcedTotalPrice IS NOT NULL"),
                                 {task.code});
            database.execute(QStringLiteral("UPDATE WordProc SET WPRByTotal = ? WHERE WPRIndex = ?"),
                             {ToTotal ? -1 : 0, task.code});
            transaction.commit();
        } catch (const db::Error &error) {
            showMessage(msg(9901) + QStringLiteral("\r\r") + error.description(), MessageIcon::Critical);
            setToolPressed("ID_Total_Unite", task.byTotal);
            estimate.GiveFocusTOActiveControl();
            return;
        }
        rewriteTreeRow(estimate, treeRow);
        estimate.SetNeedToSave();
        ReadInformation(estimate, false);
    }
    SetGlobalPVIsWrong(estimate, true);
    estimate.redrawQuotation();
    estimate.GiveFocusTOActiveControl();
}

void ToggleTaskOption(EstimateContext &estimate, bool makeOption)
{
    ReadInformation(estimate, false);
    if (!viewIsOneOf(estimate.view(), {View::A, View::B})) {
        QApplication::beep();
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const auto refuse = [&estimate](const QString &text, MessageIcon icon) {
        showMessage(text, icon);
        ReadInformation(estimate, false);
        ResetTreePosition(estimate, false, false);
        estimate.GiveFocusTOActiveControl();
    };
    const int treeRow = currentTreeRow(estimate, false);
    const ToggledTask task = treeRow >= kFirstTaskRow ? taskAtTreeRow(estimate, treeRow) : ToggledTask{};
    if (!task.found) {
        refuse(msg(4073), MessageIcon::Critical);
        return;
    }
    if (!((task.option == 0 && makeOption) || (task.option == 1 && !makeOption))) {
        refuse(msg(3145), MessageIcon::Exclamation);
        return;
    }
    if (makeOption && task.byTotal) {
        refuse(msg(3146), MessageIcon::Exclamation);
        return;
    }
    if (task.position == 0) {
        refuse(msg(3126), MessageIcon::Critical);
        return;
    }
    const QString prefix = usedPrefix(task.code);
    const bool parent = treeRowHasSubTasks(estimate, treeRow);
    std::vector<std::pair<QString, int>> tasks; // code, option mode, in screen order
    {
        db::Recordset rows = estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT WPRIndex, WPRIsAnOption FROM WordProc WHERE WPRPosOnScreen > 0 AND "
                           "WPRPosOnScreen < 20000 ORDER BY WPRPosOnScreen"),
            {}, db::RecordsetType::Snapshot);
        for (; !rows.eof(); rows.moveNext()) {
            const QString code = rows.value(0).toString();
            if (!isTreeTaskCode(code))
                break;
            tasks.emplace_back(code, rows.value(1).isNull() ? 0 : rows.value(1).toInt());
        }
    }
    if (makeOption) {
        const bool normalElsewhere = std::any_of(tasks.begin(), tasks.end(), [&](const auto &t) {
            return !t.first.startsWith(prefix) && t.second == 0;
        });
        if (!normalElsewhere) {
            refuse(msg(3199), MessageIcon::Exclamation);
            return;
        }
        const QString parentPairs = prefix.left(prefix.size() - 2);
        const int level = ReturnIndent(task.code);
        const int normalSiblings = int(std::count_if(tasks.begin(), tasks.end(), [&](const auto &t) {
            return t.first.startsWith(parentPairs) && ReturnIndent(t.first) == level && t.second == 0;
        }));
        if (normalSiblings < 2) {
            refuse(msg(5960) + QStringLiteral("\r\r") + msg(6955), MessageIcon::Exclamation);
            return;
        }
        if (parent && std::any_of(tasks.begin(), tasks.end(), [&](const auto &t) {
                return t.first != task.code && t.first.startsWith(prefix) && t.second != 0;
            })) {
            refuse(msg(3803) + QStringLiteral("\r\r") + msg(6201), MessageIcon::Exclamation);
            return;
        }
    }
    {
        WaitCursor wait;
        try {
            db::TransactionGuard transaction(estimate.MyWorkspace());
            db::Database &database = estimate.WPRObject();
            database.execute(QStringLiteral("UPDATE WordProc SET WPRIsAnOption = ? WHERE WPRIndex = ?"),
                             {makeOption ? 1 : 0, task.code});
            if (parent) {
                // The tasks inside an option branch are marked as such.
                for (const auto &t : tasks)
                    if (t.first != task.code && t.first.startsWith(prefix))
                        database.execute(QStringLiteral("UPDATE WordProc SET WPRIsAnOption = ? WHERE WPRIndex = ?"),
                                         {makeOption ? 3 : 0, t.first});
            }
            if (makeOption)
                database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = 0 WHERE WPRIndex = ?"), {task.code});
            else
                database.execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = 1 WHERE WPRIndex = ? AND "
                                                "(WPRQuantity = 0 OR WPRQuantity IS NULL)"),
                                 {task.code});
            transaction.commit();
        } catch (const db::Error &error) {
            refuse(msg(4073) + QStringLiteral("\r\r") + error.description(), MessageIcon::Critical);
            return;
        }
        estimate.SetNeedToSave();
        estimate.window().NeedEnvirRefresh = -1;
    }
    // The task's bill rows move to the options section or back; the window
    // is rebuilt only when the sheets do not hold them where the tree says.
    const int bill = estimate.quotationCursor().sheet;
    SetGlobalPVIsWrongBeforeRollup(estimate);
    if (moveOptionRows(estimate, treeRow, task.code, makeOption)) {
        estimate.rollUpPrices();
        ShowGlobalPVFlag(estimate);
    } else {
        // The builder places every option's rows in the options section below
        // the bill's totals and every normal task's rows in tree order: the
        // rebuild keeps the user's layout and special columns with their tasks.
        try {
            ReindexCurrentFile(estimate, true, false, true);
        } catch (const QuotationTemplateError &error) {
            showMessage(error.message, MessageIcon::Critical);
            return;
        }
        // The rebuild leaves every task to be calculated: the totals come back.
        CalculPr(estimate);
        SetGlobalPVIsWrong(estimate, true);
    }
    ReadInformation(estimate, false);
    GridCursor cursor = estimate.quotationCursor();
    cursor.sheet = bill;
    const int row = task.position + kFirstTaskRow;
    cursor.row = bill == kBillSheet ? int(estimate.quotation().number(kTreeSheet, row, TreeColumn::FirstBillRow)) : row;
    cursor.column = bill == kBillSheet ? 2 : cursor.column;
    estimate.setQuotationCursor(cursor);
    ResetTreePosition(estimate, false, false);
    estimate.GiveFocusTOActiveControl();
}

void ModeSelected(EstimateContext &estimate, int Index)
{
    switch (Index) {
    case 0:
    case 1:
        ToggleUnitTotal(estimate, Index == 0);
        return;
    case 2:
    case 3: {
        if (linksOn(estimate) && viewIsOneOf(estimate.view(), {View::A, View::B})) {
            const int treeRow = currentTreeRow(estimate, false);
            const ToggledTask task = treeRow >= kFirstTaskRow ? taskAtTreeRow(estimate, treeRow) : ToggledTask{};
            if (task.follower) {
                showMessage(msg(7163), MessageIcon::Exclamation, msg(7155));
                estimate.GiveFocusTOActiveControl();
                return;
            }
        }
        if (Index == 2) {
            if (linksOn(estimate))
                showMessage(msg(5380), MessageIcon::Exclamation);
            else
                showMessage(msg(2359), MessageIcon::Critical);
            estimate.GiveFocusTOActiveControl();
            setToolPressed("ID_Force", false);
            return;
        }
        // The forced price and the forced coefficient go, as the Delete key
        // takes them off their cells.
        const GridCursor cursor = estimate.quotationCursor();
        const int treeRow = currentTreeRow(estimate, false);
        const ToggledTask task = treeRow >= kFirstTaskRow ? taskAtTreeRow(estimate, treeRow) : ToggledTask{};
        if (task.found) {
            QuotationDeleteKey(estimate, cursor.row, task.byTotal ? TreeColumn::TotalPrice : TreeColumn::UnitPrice);
            QuotationDeleteKey(estimate, cursor.row, TreeColumn::Coefficient);
        }
        estimate.setQuotationCursor(cursor);
        ReadInformation(estimate, false);
        estimate.GiveFocusTOActiveControl();
        return;
    }
    case 4:
    case 5:
        ToggleTaskOption(estimate, Index == 4);
        return;
    default:
        return;
    }
}

} // namespace kz
