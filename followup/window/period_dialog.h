#pragma once
// Period: the dialog that asks how the follow-up is cut into periods (their
// word and number), how progress is typed (per cent, quantities, per mille)
// and on which column of the bill it works.

#include "followup/core/follow_up_view.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;

namespace kz::followup {

class PeriodDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PeriodDialog(QWidget *parent = nullptr);

    // The choice made with OK.
    PeriodChoice choice() const { return m_choice; }

    void accept() override;

private:
    void baseColumnChosen(int index);

    QComboBox *m_word = nullptr;
    QLineEdit *m_count = nullptr;
    QButtonGroup *m_entry = nullptr;
    QComboBox *m_column = nullptr;
    QLabel *m_modeLabel = nullptr;
    QComboBox *m_mode = nullptr;
    PeriodChoice m_choice;
};

} // namespace kz::followup
