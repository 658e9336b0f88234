#pragma once
// The bill of the estimate as a tree, one node per task row nested by the
// levels of the task codes. In the folding mode the user folds the branches
// the report shows as one row; the folds are written beside the bill rows of
// the hand-off workbook and of the profile's settings sheet. In the branch
// mode he picks one branch: the code prefix its tasks share.

#include <QDialog>
#include <QTimer>

#include <map>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kz::db {
class Database;
}
namespace kz::sheet {
class Workbook;
}

namespace kz::report {

// The answer of the folding mode when no branch is folded.
inline const QString kNothingFolded = QStringLiteral("NOCOLLASPE");

class SelectTree : public QDialog
{
    Q_OBJECT
public:
    // `handOff` is the hand-off quotation workbook (tree sheet 1), `profile`
    // the profile workbook (settings sheet 2). `forMinutes` chooses the
    // branch mode.
    SelectTree(db::Database &estimate, sheet::Workbook &handOff, sheet::Workbook &profile, bool forMinutes,
               QWidget *parent = nullptr);

    // After an accepted dialog: in the branch mode the code prefix of the
    // chosen branch (empty for the whole bill); in the folding mode
    // `kNothingFolded` when nothing is folded, else empty.
    QString secondExchangeText() const { return m_answer; }
    QTreeWidget &tree() { return *TreeView1; }
    bool built() const { return m_built; }

    // Image roles of the nodes.
    enum Image {
        ClosedBranch = 1,
        OpenBranch = 2,
        PlainRow = 3,
        OptionRow = 7,
        ForcedPrice = 8,
        PricedByTotal = 9,
        OptionBranch = 11,
        OpenOptionBranch = 12,
        PlainRowSelected = 13,
    };

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Timer1_Timer();
    // The nodes from the bill rows; empty, or why the tree cannot be built.
    QString fillTree();
    void applyStoredFolds();
    void Command1_Click();
    void Command3_Click();
    void nodeCollapsed(QTreeWidgetItem *item);
    void nodeExpanded(QTreeWidgetItem *item);
    void writeFolds();
    QString chosenBranch() const;
    QTreeWidgetItem *node(int position) const;

    db::Database &m_estimate;
    sheet::Workbook &m_handOff;
    sheet::Workbook &m_profile;
    bool m_forMinutes;
    QTreeWidget *TreeView1;
    QPushButton *Command1, *Command2, *Command3;
    QTimer Timer1;
    std::map<int, QTreeWidgetItem *> m_nodes;
    QString m_answer;
    bool m_built = false;
    bool m_writing = false;
};

} // namespace kz::report
