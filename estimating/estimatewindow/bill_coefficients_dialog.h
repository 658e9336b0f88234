#pragma once
// KBordereau: the five bill coefficients of a task (or the estimate's one
// set) in a grid of five rows, a label and a value each. OK checks every row
// (a value from 0,01 to 10, a label of at most 40 characters), writes them
// and marks the selling prices out of date; a refused row keeps the dialog
// open on its cell. Copy and paste carry the five rows through the
// clipboard as tab-separated text.

#include "estimating/quotation/bill_coefficients.h"

#include <QDialog>

class QTableWidget;
class QPushButton;

namespace kz {

class EstimateContext;

class KBordereau : public QDialog
{
    Q_OBJECT
public:
    KBordereau(EstimateContext &estimate, const QString &taskCode, QWidget *parent = nullptr);

    QTableWidget &grid() { return *m_grid; }
    // The buttons: OK, cancel, copy, paste, transfer (Command1(0) to (4)).
    QPushButton *button(int index) const { return m_buttons[size_t(index)]; }

    // The rows checked: false (the user told, the cell selected) on the first wrong one.
    bool check(BillCoefficients &coefficients);

private:
    void accepted();
    void copyRows();
    void pasteRows();

    EstimateContext &m_estimate;
    QString m_taskCode;
    QTableWidget *m_grid = nullptr;
    std::array<QPushButton *, 5> m_buttons{};
};

// Command2_Click: the dialog for the selected task (refused with a word for
// a task with sub-tasks), or for the estimate's one set with EnvirWord
// 0x4000.
void Command2_Click(EstimateContext &estimate, QWidget *parent);

} // namespace kz
