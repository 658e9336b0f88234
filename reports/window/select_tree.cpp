/*
 * Shows the rows of the bill as a tree in which the user either picks one branch or folds
 * branches. The constructor builds the widgets and starts a short timer, whose handler reads the
 * rows, opens the whole tree and folds again what earlier marks name. m_nodes, the items by screen
 * position, links the tree to the rows of the hand-off sheet. Ok, disabled until the tree is
 * built, leaves in m_answer either the code prefix of the chosen branch or, once the marks are
 * written to the hand-off workbook and the profile, whether nothing was folded.
 */
#include "select_tree.h"

#include "common/estimatefile/task_codes.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace kz::report {

namespace {

constexpr int kTreeSheet = 1, kSettingsSheet = 2;
constexpr int kCodeColumn = 10, kMarkColumn = 256;
// Bounds both the screen positions asked for in the query and the number of nodes made.
constexpr int kMostNodes = 20000;
constexpr int kLastMarkRow = 65535;
// Each item carries its icon for the folded and for the open state, so the fold and unfold
// handlers need not work it out again.
constexpr int kImageRole = Qt::UserRole + 1, kOpenImageRole = Qt::UserRole + 2;
// "Arborescence du bordereau", "Tout déplier", "Annuler", "OK", "Choisir cette branche",
// "Une option avec sous-postes ne peut pas être repliée.", the failed tree.
constexpr int kTitle = 1024, kExpandAll = 206, kCancel = 143, kOk = 340, kChooseBranch = 418,
              kOptionNotFolded = 3191, kTreeFailedTitle = 2440, kTreeFailedAdvice = 6756, kTreeFailed = 6754,
              kNoParent = 6755;
// Both words are stored in the workbooks, so changing them would make marks already saved
// unreadable.
const QString kCollapsed = QStringLiteral("COLLAPSED");
const QString kEndCollapse = QStringLiteral("ENDCOLLAPSE");

QIcon imageOf(const QStyle &style, int image)
{
    switch (image) {
    case SelectTree::ClosedBranch:
        return style.standardIcon(QStyle::SP_DirClosedIcon);
    case SelectTree::OpenBranch:
        return style.standardIcon(QStyle::SP_DirOpenIcon);
    case SelectTree::OptionRow:
        return style.standardIcon(QStyle::SP_MessageBoxQuestion);
    case SelectTree::ForcedPrice:
        return style.standardIcon(QStyle::SP_DialogApplyButton);
    case SelectTree::PricedByTotal:
        return style.standardIcon(QStyle::SP_FileDialogDetailedView);
    case SelectTree::OptionBranch:
        return style.standardIcon(QStyle::SP_DirLinkIcon);
    case SelectTree::OpenOptionBranch:
        return style.standardIcon(QStyle::SP_DirLinkOpenIcon);
    default:
        return style.standardIcon(QStyle::SP_FileIcon);
    }
}

// The node's text: its label and, in brackets, its further text on one line.
QString nodeText(const QString &label, const QString &thirdLines)
{
    // A line break of carriage return and line feed becomes two spaces. An empty text still gives
    // the brackets: Béton becomes Béton [].
    QString oneLine = thirdLines;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return label + QStringLiteral(" [") + oneLine.trimmed() + QLatin1Char(']');
}

// The code prefix all tasks of a branch share: the code up to its first
// empty level.
QString branchPrefix(const QString &code)
{
    // Padding with zeros lets a short code be read like a full one. Pairs are taken at even
    // places: 0102 stops at the third pair, 00, and gives 0102, while the zeros in the middle of
    // 1001 are no pair of their own. A code of zeros gives an empty prefix.
    QString padded = (code + QString(kTaskCodeLength, QLatin1Char('0'))).left(kTaskCodeLength);
    for (int p = 0; p < kTaskCodeLength; p += 2)
        if (padded.mid(p, 2) == QLatin1String("00"))
            return padded.left(p);
    return padded;
}

} // namespace

SelectTree::SelectTree(db::Database &estimate, sheet::Workbook &handOff, sheet::Workbook &profile, bool forMinutes,
                       QWidget *parent)
    : QDialog(parent), m_estimate(estimate), m_handOff(handOff), m_profile(profile), m_forMinutes(forMinutes),
      TreeView1(new QTreeWidget(this)), Command1(new QPushButton(this)), Command2(new QPushButton(msg(kCancel), this)),
      Command3(new QPushButton(msg(kExpandAll), this))
{
    setObjectName(QStringLiteral("SelectTree"));
    setWindowTitle(msg(kTitle));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->hide();
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3->setObjectName(QStringLiteral("Command3"));
    Command1->setText(m_forMinutes ? msg(kChooseBranch) : QStringLiteral("&Ok"));
    if (Command1->text().isEmpty())
        Command1->setText(msg(kOk));
    // Enter confirms. With autoDefault left on, a focused Cancel or expand button would take Enter
    // for itself.
    Command1->setDefault(true);
    Command2->setAutoDefault(false);
    Command3->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TreeView1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command3);
    buttons->addStretch();
    buttons->addWidget(Command2);
    layout->addLayout(buttons);
    // 6255 x 6915 twips, centred on the screen.
    setFixedSize(417, 461);
    if (const QScreen *screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    connect(Command1, &QPushButton::clicked, this, &SelectTree::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, &SelectTree::Command3_Click);
    connect(TreeView1, &QTreeWidget::itemCollapsed, this, &SelectTree::nodeCollapsed);
    connect(TreeView1, &QTreeWidget::itemExpanded, this, &SelectTree::nodeExpanded);
    // Nothing can be confirmed until the rows are read, and that is left to the timer, so that the
    // constructor returns without waiting for the database.
    Command1->setEnabled(false);
    Timer1.setSingleShot(true);
    Timer1.setInterval(250);
    connect(&Timer1, &QTimer::timeout, this, &SelectTree::Timer1_Timer);
    Timer1.start();
}

QTreeWidgetItem *SelectTree::node(int position) const
{
    const auto found = m_nodes.find(position);
    return found == m_nodes.end() ? nullptr : found->second;
}

void SelectTree::Timer1_Timer()
{
    Timer1.stop();
    TreeView1->clear();
    m_nodes.clear();
    const QString failure = fillTree();
    // A failure can leave half a tree, which is thrown away before the message; the dialog then
    // closes as if cancelled.
    if (!failure.isEmpty()) {
        TreeView1->clear();
        m_nodes.clear();
        showMessage(failure + QStringLiteral("\r\r") + msg(kTreeFailedAdvice), MessageIcon::Critical,
                    msg(kTreeFailedTitle));
        TreeView1->show();
        reject();
        return;
    }
    TreeView1->expandAll();
    // Comes after expandAll, since it only folds, and before m_built is set, so that nodeCollapsed
    // lets the stored fold of an option branch pass without its message.
    applyStoredFolds();
    TreeView1->show();
    if (!m_nodes.empty())
        TreeView1->setCurrentItem(m_nodes.begin()->second);
    // A bill without any row: nothing to confirm.
    Command1->setEnabled(!m_nodes.empty());
    m_built = true;
}

QString SelectTree::fillTree()
{
    // The position of the latest row seen at each level, -1 for none yet. Rows arrive in screen
    // order, so a row is hung under the latest one a level higher: with level 1 at position 0 and
    // level 2 at 1, another level 2 at 2 still finds its parent at 0.
    std::array<int, kMaxTaskLevel + 1> lastOfLevel;
    lastOfLevel.fill(-1);
    QString failure;
    try {
        // A database without the table is no failure: the tree stays empty and Ok stays disabled.
        if (!m_estimate.hasTable(QStringLiteral("WordProc")))
            return {};
        m_estimate.readRows(
            QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRLabel, WPRThirdLines, WPRForcedMode, WPRByTotal, "
                           "WPRIsAnOption FROM WordProc WHERE WPRPosOnScreen < ? ORDER BY WPRPosOnScreen"),
            {db::Value(kMostNodes)}, [&](const db::RowValues &row) {
                if (!failure.isEmpty() || int(m_nodes.size()) >= kMostNodes)
                    return;
                const QString code = row.value(0).toString();
                const int position = row.value(1).toInt();
                const QString label = row.value(2).toString();
                const QString text = nodeText(label, row.value(3).isNull() ? QString() : row.value(3).toString());
                const int level = ReturnIndent(code);
                auto *parent = level <= 1 ? nullptr : node(lastOfLevel[size_t(level - 1)]);
                // A code without level, a row whose parent has no node yet, or
                // two rows at one position: the tree cannot be told.
                if (level == 0 || m_nodes.count(position) || (level > 1 && !parent)) {
                    failure = msg(level > 1 && !parent ? kNoParent : kTreeFailed) + QStringLiteral(" (") + label
                            + QStringLiteral(", ") + code + QLatin1Char(')');
                    return;
                }
                auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
                item->setText(0, text);
                item->setData(0, Qt::UserRole, position);
                int image = PlainRow;
                int open = level == 1 ? int(OpenBranch) : int(PlainRowSelected);
                if (level > 1) {
                    const bool forced = !row.value(4).isNull() && row.value(4).toBool();
                    const bool byTotal = !row.value(5).isNull() && row.value(5).toBool();
                    const int option = row.value(6).isNull() ? 0 : row.value(6).toInt();
                    // A forced price hides the other two states, and a price by total hides the
                    // option. Rows of level 1 do not get here, so a top branch never becomes an
                    // option branch and can be folded.
                    if (forced)
                        image = open = ForcedPrice;
                    else if (byTotal)
                        image = open = PricedByTotal;
                    else if (option == 1 || option == 3)
                        image = open = OptionRow;
                    // The first child makes its parent a branch and replaces its icon pair. An
                    // option branch is then left alone: the next child would no longer find
                    // OptionRow there and would turn it into an ordinary branch, which
                    // nodeCollapsed lets the user fold.
                    if (parent->data(0, kImageRole).toInt() != OptionBranch) {
                        const bool optionParent = parent->data(0, kImageRole).toInt() == OptionRow;
                        parent->setData(0, kImageRole, optionParent ? int(OptionBranch) : int(ClosedBranch));
                        parent->setData(0, kOpenImageRole, optionParent ? int(OpenOptionBranch) : int(OpenBranch));
                    }
                }
                item->setData(0, kImageRole, image);
                item->setData(0, kOpenImageRole, open);
                m_nodes[position] = item;
                lastOfLevel[size_t(level)] = position;
            });
    } catch (const db::Error &error) {
        return error.description();
    }
    // Set only now, because a row's icon can still change while its children are read.
    for (const auto &[position, item] : m_nodes)
        item->setIcon(0, imageOf(*style(), item->data(0, kImageRole).toInt()));
    return failure;
}

// The folds kept beside the bill rows of the hand-off tree sheet.
void SelectTree::applyStoredFolds()
{
    if (m_handOff.sheetCount() < kTreeSheet)
        return;
    // Stops at the first row without a code or at the end mark. A mark beside a row that has no
    // node or no children is ignored.
    for (int i = 0; i <= 65536; ++i) {
        const int row = treeSheetRowOfPosition(i);
        if (m_handOff.text(kTreeSheet, row, kCodeColumn).isEmpty())
            break;
        const QString mark = m_handOff.text(kTreeSheet, row, kMarkColumn);
        if (mark == kEndCollapse)
            break;
        if (mark == kCollapsed)
            if (QTreeWidgetItem *item = node(i); item && item->childCount() > 0)
                item->setExpanded(false);
    }
}

void SelectTree::nodeCollapsed(QTreeWidgetItem *item)
{
    if (item->data(0, kImageRole).toInt() == OptionBranch && m_built) {
        showMessage(msg(kOptionNotFolded), MessageIcon::Information);
        item->setExpanded(true);
        return;
    }
    item->setIcon(0, imageOf(*style(), item->data(0, kImageRole).toInt()));
}

void SelectTree::nodeExpanded(QTreeWidgetItem *item)
{
    item->setIcon(0, imageOf(*style(), item->data(0, kOpenImageRole).toInt()));
}

void SelectTree::Command3_Click()
{
    // Opened one by one, so that itemExpanded comes for each and nodeExpanded gives it its open
    // icon.
    for (const auto &[position, item] : m_nodes)
        if (item->childCount() > 0 && !item->isExpanded())
            item->setExpanded(true);
    TreeView1->setFocus();
}

QString SelectTree::chosenBranch() const
{
    // The items hold no codes, so the prefix is made from the code in the hand-off sheet, in the
    // row that belongs to the node's position.
    const QTreeWidgetItem *selected = TreeView1->currentItem();
    if (!selected)
        return {};
    // Two nodes of the same text: the first of them in position order.
    for (const auto &[position, item] : m_nodes)
        if (item->text(0) == selected->text(0))
            return branchPrefix(m_handOff.text(kTreeSheet, treeSheetRowOfPosition(position), kCodeColumn));
    return {};
}

void SelectTree::writeFolds()
{
    const bool settings = m_profile.sheetCount() >= kSettingsSheet;
    const int count = int(m_nodes.size());
    bool folded = false;
    // Takes the node count as the run of positions, 0 to count - 1. Open and childless rows get an
    // empty mark, which wipes one left from before.
    for (int i = 0; i < count; ++i) {
        const int row = treeSheetRowOfPosition(i);
        const QTreeWidgetItem *item = node(i);
        const QString mark = item && item->childCount() > 0 && !item->isExpanded() ? kCollapsed : QString();
        folded = folded || !mark.isEmpty();
        m_handOff.setText(kTreeSheet, row, kMarkColumn, mark);
        if (settings)
            m_profile.setText(kSettingsSheet, row, kMarkColumn, mark);
    }
    if (folded) {
        // The end mark's row follows the count: with 10 nodes it is row 13. The empty answer sets
        // this case apart from kNothingFolded below.
        if (settings)
            m_profile.setText(kSettingsSheet, count + 3, kMarkColumn, kEndCollapse);
        m_answer.clear();
        return;
    }
    if (settings)
        m_profile.setText(kSettingsSheet, 4, kMarkColumn, kEndCollapse);
    // Goes on to the first row without a code, so marks on rows past the node count are cleared as
    // well.
    for (int row = treeSheetRowOfPosition(0);
         row <= kLastMarkRow && !m_handOff.text(kTreeSheet, row, kCodeColumn).isEmpty(); ++row)
        m_handOff.setText(kTreeSheet, row, kMarkColumn, QString());
    m_answer = kNothingFolded;
}

void SelectTree::Command1_Click()
{
    if (!m_built || m_nodes.empty())
        return;
    // While this is set closeEvent refuses to close the window, so the marks are not left half
    // written. It is cleared before accept() ends the dialog.
    m_writing = true;
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Command3->setEnabled(false);
    if (m_forMinutes)
        m_answer = chosenBranch();
    else
        writeFolds();
    m_writing = false;
    accept();
}

void SelectTree::closeEvent(QCloseEvent *event)
{
    if (m_writing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace kz::report
