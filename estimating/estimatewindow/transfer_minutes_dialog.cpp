#include "transfer_minutes_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/taskcommands/bill_to_minutes.h"
#include "estimating/taskcommands/task_deletion.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"
#include "common/estimatefile/task_codes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

TransferMinutes::TransferMinutes(EstimateContext &estimate, QWidget *parent) : QDialog(parent), m_estimate(estimate)
{
    setWindowTitle(msg(1812));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    auto *explanation = new QLabel(msg(1422), this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    m_state = new QLabel(msg(3738), this);
    m_task = new QLabel(this);
    layout->addWidget(m_state);
    layout->addWidget(m_task);
    auto *buttons = new QHBoxLayout;
    m_all = new QPushButton(msg(455), this);
    m_empty = new QPushButton(msg(4949), this);
    m_cancel = new QPushButton(msg(143), this);
    m_empty->setDefault(true);
    buttons->addWidget(m_all);
    buttons->addWidget(m_empty);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_all, &QPushButton::clicked, this, [this] { transfer(false); });
    connect(m_empty, &QPushButton::clicked, this, [this] { transfer(true); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // What the branch is.
    const TreeTask current = currentTask(estimate);
    const sheet::Workbook &book = estimate.quotation();
    const int row = current.position + kFirstTaskRow;
    if (current.code.isEmpty()) {
        m_task->setText(msg(2495));
        m_task->setStyleSheet(QStringLiteral("color: red"));
        m_all->setEnabled(false);
        m_empty->setEnabled(false);
    } else if (current.position == 0) {
        m_task->setText(msg(4080));
    } else {
        const tree::Node node = estimate.Catalog().find(nodeKeyOfPosition(current.position));
        const bool parent = node && estimate.Catalog().childCount(node) > 0;
        m_task->setText(msg(parent ? 4028 : 4236) + QLatin1Char(' ') + book.text(kTreeSheet, row, TreeColumn::Label)
                        + QStringLiteral(" - ") + book.text(kTreeSheet, row, TreeColumn::Description));
    }
}

void TransferMinutes::transfer(bool onlyEmptyLines)
{
    if (!onlyEmptyLines) {
        MessageRequest question;
        question.text = msg(2636);
        question.title = msg(5771);
        question.icon = MessageIcon::Question;
        question.buttons = MessageButtons::YesNoCancel;
        question.defaultButton = 2;
        if (prompts().message(question) != MessageAnswer::Yes) {
            reject();
            return;
        }
    }
    m_all->setEnabled(false);
    m_empty->setEnabled(false);
    m_cancel->setEnabled(false);
    m_state->setText(msg(6390) + QLatin1Char(' '));
    const int written = TransferBillTextsToMinutes(m_estimate, onlyEmptyLines, [this](const QString &task) {
        m_task->setText(msg(4236) + QLatin1Char(' ') + task);
        QCoreApplication::processEvents();
    });
    if (written >= 0)
        showMessage(msg(5122) + QStringLiteral("\r\n\r\n") + QString::number(written) + QLatin1Char(' ') + msg(4490),
                    MessageIcon::Information);
    accept();
}

void TransferBord2Detail(EstimateContext &estimate)
{
    TransferMinutes dialog(estimate, QApplication::activeWindow());
    dialog.exec();
    estimate.GiveFocusTOActiveControl();
}

} // namespace kz
