/*
 * Makes automatic links between tasks, for the whole estimate or for one branch. CreateAutoLinks
 * runs the options dialog, whose branch button opens a tree of the tasks to choose from. The
 * chosen task's code becomes a prefix, an empty prefix standing for the whole estimate, and it
 * goes with the check boxes to RunAutoLinks once the user has confirmed. After the dialog closes,
 * the link group of the task under the cursor is marked.
 */
#include "auto_links_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/boqtools/branch_choice.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/taskcommands/task_deletion.h"
#include "estimating/taskcommands/task_links.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz {

// Builds the chooser and fills it at once. A failure while filling does not leave the constructor;
// it is kept as text for exec() to report. With forLinks set, accept() refuses a task that has no
// children.
SelectTree::SelectTree(EstimateContext &estimate, QWidget *parent, bool forLinks)
    : QDialog(parent), m_estimate(estimate), m_tree(new QTreeWidget(this)), m_forLinks(forLinks)
{
    setObjectName(QStringLiteral("SelectTree"));
    setWindowTitle(msg(5920));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    m_tree->setHeaderHidden(true);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    layout->addWidget(m_tree);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    auto *cancel = new QPushButton(msg(143), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    auto *expand = new QPushButton(msg(206), this);
    expand->setObjectName(QStringLiteral("Command3"));
    expand->setAutoDefault(false);
    // With auto-default off, Enter pressed on Cancel or on the expand button goes to the default
    // button, Ok.
    cancel->setAutoDefault(false);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &SelectTree::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(expand, &QPushButton::clicked, this, &SelectTree::expandAll);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &SelectTree::accept);
    buttons->addWidget(expand);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(420, 460);
    fill();
}

// One node per task in screen order, under the last node of the level above.
void SelectTree::fill()
{
    const QIcon leaf = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon branch = style()->standardIcon(QStyle::SP_DirIcon);
    QHash<int, QTreeWidgetItem *> lastOfLevel;
    try {
        // The order by screen position puts a parent before its children, which the search for the
        // parent below depends on. Positions from kFirstBufferedPosition on are left out.
        db::Recordset tasks = m_estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRLabel, WPRThirdLines FROM WordProc "
                           "WHERE WPRPosOnScreen < %1 ORDER BY WPRPosOnScreen")
                .arg(kFirstBufferedPosition),
            {}, db::RecordsetType::Snapshot);
        int count = 0;
        // The count stops the fill at kMostBranchChoices nodes; tasks further down are then not
        // offered.
        for (; !tasks.eof() && count < kMostBranchChoices; tasks.moveNext(), ++count) {
            const QString code = tasks.value(0).toString();
            const int position = tasks.value(1).toInt();
            QString label = tasks.value(2).toString().trimmed();
            // A root without a label gets the same text that the options dialog shows for the
            // whole estimate.
            if (position == 0 && label.isEmpty())
                label = msg(6363);
            const int level = ReturnIndent(code);
            QTreeWidgetItem *item = nullptr;
            if (level <= 1) {
                item = new QTreeWidgetItem(m_tree);
            } else {
                // A missing entry means that a level was skipped, such as level 3 right after
                // level 1. The error is caught below and ends the whole fill, so no task is hung
                // under a wrong parent.
                QTreeWidgetItem *parentItem = lastOfLevel.value(level - 1);
                if (!parentItem)
                    throw db::Error(0, msg(8644).arg(label, code));
                item = new QTreeWidgetItem(parentItem);
                // Each node starts with the leaf icon and changes to the branch icon when its
                // first child arrives.
                parentItem->setIcon(0, branch);
            }
            item->setText(0, branchNodeText(label, tasks.value(3).toString()));
            // The position is the only link from a node back to its task; accept() turns it into a
            // sheet row.
            item->setData(0, Qt::UserRole, position);
            item->setIcon(0, leaf);
            // After levels 1, 2, 3 and another 2, the new node replaces the entry of level 2 and
            // the entry of level 3 is dropped. A following level 3 then goes under the new node,
            // not the old one.
            lastOfLevel.insert(level, item);
            // A deeper level left open belongs to another branch now.
            for (int deeper = level + 1; deeper <= 8; ++deeper)
                lastOfLevel.remove(deeper);
        }
    } catch (const db::Error &error) {
        m_fillError = error.description();
        // A half-filled tree would look complete, so nothing of it is kept.
        m_tree->clear();
        return;
    }
    m_tree->expandAll();
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

// Reports a failed fill instead of opening an empty tree. The caller gets Rejected, the same
// answer as for Cancel, and needs no case of its own.
int SelectTree::exec()
{
    if (!m_fillError.isEmpty()) {
        showMessage(msg(6754) + QStringLiteral("\r\n\r\n") + m_fillError, MessageIcon::Critical, msg(2440));
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void SelectTree::expandAll()
{
    // Disabling the tree takes the focus away from it, which is why the focus is set again at the
    // end.
    m_tree->setEnabled(false);
    m_tree->expandAll();
    if (QTreeWidgetItem *current = m_tree->currentItem())
        m_tree->scrollToItem(current);
    m_tree->setEnabled(true);
    m_tree->setFocus();
}

// Checks the current node and stores its code, text and root flag before closing. With no node, or
// with a leaf when links are wanted, the dialog stays open for another choice.
void SelectTree::accept()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    // The automatic links join the lines of a branch, never one minute.
    if (m_forLinks && item->childCount() == 0) {
        showMessage(QStringLiteral("Impossible de lier une minute. Vous devez sélectionner une branche !"),
                    MessageIcon::Exclamation, QStringLiteral("Lien impossible"));
        m_tree->setFocus();
        return;
    }
    bool numbered = false;
    const int position = item->data(0, Qt::UserRole).toInt(&numbered);
    // Without a usable position no sheet row can be found, so the dialog closes as cancelled and
    // the stored choice stays untouched.
    if (!numbered || position < 0) {
        showMessage(msg(5925), MessageIcon::Critical, QStringLiteral(" "));
        QDialog::reject();
        return;
    }
    // The task as the tree sheet shows it.
    const sheet::Workbook &book = m_estimate.quotation();
    // Position 0 is the root's row and the other tasks follow it, so the position is simply added.
    const int row = position + kTreeSheetRowOfRoot;
    m_code = book.text(kTreeSheet, row, TreeColumn::Code).trimmed();
    const QString description = book.text(kTreeSheet, row, TreeColumn::Description).trimmed();
    const QString label = book.text(kTreeSheet, row, TreeColumn::Label).trimmed();
    // The first top-level node stands for the whole estimate; its text stays empty because the
    // caller shows its own wording.
    m_root = item == m_tree->topLevelItem(0);
    m_text = m_root ? QString() : branchChoiceText(label, description, m_forLinks);
    QDialog::accept();
}

AutoLinks::AutoLinks(EstimateContext &estimate, QWidget *parent) : QDialog(parent), m_estimate(estimate)
{
    setWindowTitle(msg(1874));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    auto *explanation = new QLabel(msg(4480), this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    // Radio buttons with the same parent exclude each other, so options() needs to read only one
    // of the two.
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
    // Matches the prefix, which is empty at the start. The field is read-only because the links
    // use m_prefix, not this text.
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
        // A new chooser for each click reads the tasks again. The choice must be taken over here,
        // before the chooser is destroyed at the end of the block. The root is passed on as
        // kRootTaskCode, whatever code its row shows.
        SelectTree chooser(m_estimate, this, true);
        if (chooser.exec() == QDialog::Accepted && !chooser.chosenCode().isEmpty())
            chooseBranch(chooser.rootChosen() ? kRootTaskCode : chooser.chosenCode(),
                         chooser.chosenText());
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

// Keeps the prefix and the shown text in step. An empty code or the root's code clears the prefix,
// which lifts the limit to one branch.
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
    // The second button, No, is the default, so Enter alone does not start the links.
    question.defaultButton = 2;
    if (prompts().message(question) != MessageAnswer::Yes) {
        // The options stay as they were, and the focus goes to the branch button so that the
        // choice can be corrected.
        m_branch->setFocus();
        return;
    }
    // The whole dialog is disabled while the links are made, so a second click cannot start
    // another run.
    setEnabled(false);
    const bool done = RunAutoLinks(m_estimate, options());
    setEnabled(true);
    // When the run reports false the dialog stays open, enabled again, with its options kept.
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
    // Row 0 means no task and remains so in views other than A and B.
    int treeRow = 0;
    // In view A the cursor's row is already a tree row; in view B the cursor stands on a bill row,
    // which has to be translated first.
    if (estimate.view() == View::A)
        treeRow = cursor.row;
    else if (estimate.view() == View::B)
        treeRow = leafTreeRowOfBillRow(estimate, cursor.row);
    // Rows above the first task, and the 0 from other views, are not read and give group 0, which
    // means no link.
    const int group = treeRow >= kFirstTaskRow ? int(book.number(kTreeSheet, treeRow, TreeColumn::LinkGroup)) : 0;
    if (group > 0) {
        state.LinkMarkGroup = group;
        // This is the cursor's own row, not treeRow: in view B it is the bill row. Without a
        // group, both marks keep their former values.
        state.LinkMarkRow = cursor.row;
    }
    TimerLink_Timer(estimate);
}

} // namespace kz
