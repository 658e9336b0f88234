#pragma once
// The dialog AutoLinks (links built automatically over the estimate or one
// branch) with the branch chooser SelectTree, and the command that opens it.

#include "estimating/taskcommands/auto_links.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace kz {

class EstimateContext;

// SelectTree: the tasks of the estimate as a tree (at most 20 000, the
// records outside the tree left out); the user picks one. For the automatic
// links (`forLinks`) only a task with sub-tasks may be picked.
class SelectTree : public QDialog
{
    Q_OBJECT
public:
    explicit SelectTree(EstimateContext &estimate, QWidget *parent = nullptr, bool forLinks = false);
    // A tree that could not be built is said, and the dialog closes at once.
    int exec() override;
    // The code of the task picked ("" when none).
    QString chosenCode() const { return m_code; }
    // The text naming the chosen branch ("Poste : label [description]");
    // empty when the estimate's root was chosen.
    QString chosenText() const { return m_text; }
    bool rootChosen() const { return m_root; }
    QTreeWidget &tree() { return *m_tree; }
    // "Tout déplier": every branch expanded.
    void expandAll();

public slots:
    void accept() override;

private:
    void fill();

    EstimateContext &m_estimate;
    QTreeWidget *m_tree;
    bool m_forLinks;
    QString m_fillError;
    QString m_code, m_text;
    bool m_root = false;
};

class AutoLinks : public QDialog
{
    Q_OBJECT
public:
    explicit AutoLinks(EstimateContext &estimate, QWidget *parent = nullptr);
    AutoLinkOptions options() const;
    // The branch (the whole estimate for the root or an empty code).
    void chooseBranch(const QString &code, const QString &label);
    void run();
    QPushButton &branchButton() { return *m_branch; }
    QPushButton &runButton() { return *m_run; }
    QCheckBox &unitBox() { return *m_unit; }
    QCheckBox &parentBox() { return *m_parent; }
    QCheckBox &caseBox() { return *m_case; }

private:
    EstimateContext &m_estimate;
    QRadioButton *m_fromTree, *m_fromBill;
    QCheckBox *m_unit, *m_parent, *m_case;
    QLineEdit *m_branchText;
    QPushButton *m_branch, *m_run;
    QString m_prefix;
};

// CreateAutoLinks: the dialog, then the marks of the current task's group.
void CreateAutoLinks(EstimateContext &estimate);

} // namespace kz
