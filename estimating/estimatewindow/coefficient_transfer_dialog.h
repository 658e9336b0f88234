#pragma once
// TransferCoeffs: the outline of the estimate's tasks from which the bill
// coefficients being edited are given to a whole branch (the chosen task and
// every task below it). Stays open for further transfers until closed.

#include "estimating/quotation/bill_coefficients.h"

#include <QDialog>

class QLabel;
class QStackedLayout;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kz {

class EstimateContext;

class TransferCoeffs : public QDialog
{
    Q_OBJECT
public:
    TransferCoeffs(EstimateContext &estimate, const BillCoefficients &coefficients, QWidget *parent = nullptr);

    QTreeWidget &outline() { return *m_outline; }
    // The outline's item of the task at screen position `position`; none when not listed.
    QTreeWidgetItem *itemOf(int position) const;
    QPushButton *transferButton() const { return m_transfer; }
    QPushButton *closeButton() const { return m_close; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fill();
    void transfer();

    EstimateContext &m_estimate;
    BillCoefficients m_coefficients;
    QTreeWidget *m_outline = nullptr;
    QStackedLayout *m_stack = nullptr;
    QLabel *m_busy = nullptr;
    QPushButton *m_transfer = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace kz
