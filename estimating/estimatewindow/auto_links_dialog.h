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

// SelectTree: the tasks of the estimate as a tree; the user picks one.
class SelectTree : public QDialog
{
    Q_OBJECT
public:
    explicit SelectTree(EstimateContext &estimate, QWidget *parent = nullptr);
    // The code and label of the task picked ("" when none).
    QString chosenCode() const;
    QString chosenLabel() const;
    QTreeWidget &tree() { return *m_tree; }

private:
    QTreeWidget *m_tree;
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
