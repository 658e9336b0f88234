#include "auto_links_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/taskcommands/task_deletion.h"
#include "estimating/taskcommands/task_links.h"
#include "common/estimatefile/task_codes.h"
#include "platform/sheet/workbook.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz {

SelectTree::SelectTree(EstimateContext &estimate, QWidget *parent) : QDialog(parent), m_tree(new QTreeWidget(this))
{
    setWindowTitle(msg(5343));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    m_tree->setHeaderHidden(true);
    layout->addWidget(m_tree);
    QHash<int, QTreeWidgetItem *> lastOfLevel;
    for (const TreeTask &task : tasksInScreenOrder(estimate)) {
        const int level = ReturnIndent(task.code);
        QTreeWidgetItem *parentItem = lastOfLevel.value(level - 1);
        auto *item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_tree);
        item->setText(0, task.position == 0 ? msg(6363) : task.label);
        item->setData(0, Qt::UserRole, task.code);
        lastOfLevel.insert(level, item);
    }
    m_tree->expandAll();
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(msg(143), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(360, 420);
}

QString SelectTree::chosenCode() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

QString SelectTree::chosenLabel() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    return item ? item->text(0) : QString();
}

AutoLinks::AutoLinks(EstimateContext &estimate, QWidget *parent) : QDialog(parent), m_estimate(estimate)
{
    setWindowTitle(msg(1874));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    auto *explanation = new QLabel(msg(4480), this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    m_fromTree = new QRadioButton(msg(4915), this);
    m_fromBill = new QRadioButton(msg(1666), this);
    m_fromTree->setChecked(true);
    m_unit = new QCheckBox(msg(5439), this);
    m_unit->setChecked(true);
    m_parent = new QCheckBox(msg(5441), this);
    m_case = new QCheckBox(msg(5440), this);
    for (QWidget *w : std::initializer_list<QWidget *>{m_fromTree, m_fromBill, m_unit, m_parent, m_case})
        layout->addWidget(w);
    layout->addWidget(new QLabel(msg(5343), this));
    auto *branchRow = new QHBoxLayout;
    m_branchText = new QLineEdit(msg(6363), this);
    m_branchText->setReadOnly(true);
    m_branch = new QPushButton(msg(427), this);
    branchRow->addWidget(m_branchText);
    branchRow->addWidget(m_branch);
    layout->addLayout(branchRow);
    auto *buttons = new QHBoxLayout;
    m_run = new QPushButton(msg(201), this);
    auto *cancel = new QPushButton(msg(143), this);
    m_run->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_run);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_branch, &QPushButton::clicked, this, [this] {
        SelectTree chooser(m_estimate, this);
        if (chooser.exec() == QDialog::Accepted && !chooser.chosenCode().isEmpty())
            chooseBranch(chooser.chosenCode(), chooser.chosenLabel());
    });
    connect(m_run, &QPushButton::clicked, this, &AutoLinks::run);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

AutoLinkOptions AutoLinks::options() const
{
    AutoLinkOptions options;
    options.fromBill = m_fromBill->isChecked();
    options.withUnit = m_unit->isChecked();
    options.sameParent = m_parent->isChecked();
    options.matchCase = m_case->isChecked();
    options.branchPrefix = m_prefix;
    return options;
}

void AutoLinks::chooseBranch(const QString &code, const QString &label)
{
    if (code.isEmpty() || code == kRootTaskCode) {
        m_prefix.clear();
        m_branchText->setText(msg(6363));
        return;
    }
    m_prefix = branchPrefixOf(code);
    m_branchText->setText(label);
}

void AutoLinks::run()
{
    MessageRequest question;
    question.text = msg(7174) + QLatin1Char('\r') + msg(7175) + QLatin1Char('\r') + msg(7176) + QStringLiteral("\r\r")
                    + msg(7177);
    question.title = msg(7178);
    question.icon = MessageIcon::Question;
    question.buttons = MessageButtons::YesNo;
    question.defaultButton = 2;
    if (prompts().message(question) != MessageAnswer::Yes) {
        m_branch->setFocus();
        return;
    }
    setEnabled(false);
    const bool done = RunAutoLinks(m_estimate, options());
    setEnabled(true);
    if (done)
        accept();
}

void CreateAutoLinks(EstimateContext &estimate)
{
    AutoLinks dialog(estimate, QApplication::activeWindow());
    dialog.exec();
    estimate.SetNeedToSave();
    const GridCursor cursor = estimate.quotationCursor();
    const sheet::Workbook &book = estimate.quotation();
    TaskLinkState &state = taskLinkState(estimate);
    int treeRow = 0;
    if (estimate.view() == View::A)
        treeRow = cursor.row;
    else if (estimate.view() == View::B)
        treeRow = leafTreeRowOfBillRow(estimate, cursor.row);
    const int group = treeRow >= kFirstTaskRow ? int(book.number(kTreeSheet, treeRow, TreeColumn::LinkGroup)) : 0;
    if (group > 0) {
        state.LinkMarkGroup = group;
        state.LinkMarkRow = cursor.row;
    }
    TimerLink_Timer(estimate);
}

} // namespace kz
