#pragma once
// TransferMinutes: the bill's texts of the current branch written into the
// first line of each task's minute (TransferBord2Detail).

#include <QDialog>

class QLabel;
class QPushButton;

namespace kz {

class EstimateContext;

class TransferMinutes : public QDialog
{
    Q_OBJECT
public:
    explicit TransferMinutes(EstimateContext &estimate, QWidget *parent = nullptr);
    QPushButton &allLinesButton() { return *m_all; }
    QPushButton &emptyLinesButton() { return *m_empty; }
    // Writes every line (after the user agrees) or only the empty ones.
    void transfer(bool onlyEmptyLines);

private:
    EstimateContext &m_estimate;
    QLabel *m_state, *m_task;
    QPushButton *m_all, *m_empty, *m_cancel;
};

void TransferBord2Detail(EstimateContext &estimate);

} // namespace kz
