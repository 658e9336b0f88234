/*
 * Writes a set of bill coefficients to a branch of tasks that the user picks in an outline. The
 * outline is built once from the task table, each item keeping its task's screen position. A
 * transfer looks up the task's code again by that position, writes the branch in the database, and
 * only then copies the product of the coefficients to the same tasks in the quotation sheet. The
 * dialog stays open afterwards, so another branch can follow; it closes itself only when the
 * chosen task is no longer found.
 */
#include "coefficient_transfer_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/boqtools/coefficient_transfer.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/recalc/task_path_text.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz {

namespace {

// Positions from this one on belong to tasks being moved, not to the tree.
constexpr int kFirstBufferedPosition = 20000;

} // namespace

TransferCoeffs::TransferCoeffs(EstimateContext &estimate, const BillCoefficients &coefficients, QWidget *parent)
    : QDialog(parent), m_estimate(estimate), m_coefficients(coefficients)
{
    setWindowTitle(msg(5826));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QVBoxLayout(this);
    // Two pages share the same place: the outline, and the message shown while a transfer runs.
    m_stack = new QStackedLayout;
    QStackedLayout *stack = m_stack;
    m_outline = new QTreeWidget;
    m_outline->setHeaderHidden(true);
    m_outline->setColumnCount(1);
    stack->addWidget(m_outline);
    m_busy = new QLabel(msg(5820));
    m_busy->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_busy);
    layout->addLayout(stack);
    auto *buttons = new QHBoxLayout;
    m_transfer = new QPushButton(msg(404));
    m_close = new QPushButton(msg(445));
    buttons->addStretch();
    buttons->addWidget(m_transfer);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_transfer, &QPushButton::clicked, this, &TransferCoeffs::transfer);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_outline, &QTreeWidget::itemDoubleClicked, this, [this] { transfer(); });
    resize(520, 460);
    fill();
}

void TransferCoeffs::fill()
{
    std::vector<QTreeWidgetItem *> parents; // the last item of each level
    try {
        // The order by position matters: a task must come after the ones above it for the level
        // search below to find its parent.
        db::Recordset tasks = m_estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRLabel, WPRThirdLines FROM WordProc "
                           "WHERE WPRPosOnScreen < ? ORDER BY WPRPosOnScreen"),
            {kFirstBufferedPosition}, db::RecordsetType::Snapshot);
        for (; !tasks.eof(); tasks.moveNext()) {
            QString third = tasks.value(3).toString();
            const QString text = tasks.value(2).toString().trimmed() + QStringLiteral(" [")
                                 + CutTextToWidth(third, 60) + QStringLiteral(" ]");
            // At least 1, so that the index level - 1 used below is never negative.
            const int level = std::max(taskCodeLevel(tasks.value(0).toString()), 1);
            // Shrinking drops the deeper items of the branch just left, and growing adds null
            // slots for skipped levels. With levels 1, 3, 2, the second task finds slot 1 null and
            // hangs under the first; the third cuts the list to two slots and hangs under the
            // first as well.
            parents.resize(size_t(level));
            QTreeWidgetItem *parent = nullptr;
            for (int l = level - 2; l >= 0 && !parent; --l)
                parent = parents[size_t(l)];
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_outline);
            item->setText(0, text);
            // The position links an item to its task; transfer() and itemOf() read it back.
            item->setData(0, Qt::UserRole, tasks.value(1).toInt());
            parents[size_t(level - 1)] = item;
        }
    } catch (const db::Error &error) {
        // Items added before the error stay in the outline.
        showMessage(msg(8640) + QStringLiteral("\n\n") + error.description(), MessageIcon::Critical);
    }
    m_outline->expandAll();
    if (m_outline->topLevelItemCount() > 0)
        m_outline->setCurrentItem(m_outline->topLevelItem(0));
}

// Searches the whole tree from the top and gives null when no item has this position.
QTreeWidgetItem *TransferCoeffs::itemOf(int position) const
{
    for (QTreeWidgetItemIterator it(m_outline); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == position)
            return *it;
    }
    return nullptr;
}

void TransferCoeffs::transfer()
{
    QTreeWidgetItem *item = m_outline->currentItem();
    if (!item) {
        QApplication::beep();
        return;
    }
    // The code is not kept in the item but read again, so a position that no longer exists is
    // noticed. A database error ends the same way, with an empty code.
    const int position = item->data(0, Qt::UserRole).toInt();
    QString code;
    try {
        db::Recordset task = m_estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT WPRIndex FROM WordProc WHERE WPRPosOnScreen = ?"), {position},
            db::RecordsetType::Snapshot);
        if (!task.eof())
            code = task.value(0).toString();
    } catch (const db::Error &) {
        // Then the outline is out of step with the tasks.
    }
    if (code.isEmpty()) {
        showMessage(msg(2190), MessageIcon::Critical);
        reject();
        return;
    }
    // Keeps a second transfer or a close from being started with the buttons while this one runs.
    m_transfer->setEnabled(false);
    m_close->setEnabled(false);
    m_stack->setCurrentWidget(m_busy);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<BranchTask> written;
    bool failed = false;
    try {
        // Inside the try, so an error when opening the transaction is reported like one in the
        // writing itself.
        CommitAndBeginTrans(m_estimate, true, QString());
        written = TransferCoeffsToBranch(m_estimate.MyWorkspace(), m_estimate.WPRObject(), code, m_coefficients);
    } catch (const db::Error &error) {
        failed = true;
        // The normal pointer comes back for the message, then the wait cursor is set again so that
        // the single restore at the end still has one to remove.
        QApplication::restoreOverrideCursor();
        showMessage(msg(8641) + QStringLiteral("\n\n") + error.description(), MessageIcon::Critical);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // After a failure the quotation sheet is left alone, so it does not show coefficients that
    // were not written.
    if (!failed) {
        sheet::Workbook &quotation = m_estimate.quotation();
        const double product = m_coefficients.product();
        // Only the tasks reported as written are updated; a task's row is its position plus the
        // first task row.
        for (const BranchTask &task : written)
            quotation.setNumber(kTreeSheet, task.position + kFirstTaskRow, TreeColumn::Coefficient, product);
        // The selling prices follow the coefficients.
        m_estimate.SetNeedToSave();
        SetGlobalPVIsWrong(m_estimate, true);
    }
    QApplication::restoreOverrideCursor();
    m_stack->setCurrentWidget(m_outline);
    m_transfer->setEnabled(true);
    m_close->setEnabled(true);
}

void TransferCoeffs::keyPressEvent(QKeyEvent *event)
{
    // QDialog would take Enter as a click on its default button; with the focus in the outline it
    // starts the transfer of the current task instead.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_outline->hasFocus()) {
        transfer();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kz
