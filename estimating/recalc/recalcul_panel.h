#pragma once
// The progress panel of the recalculation (`Recalcul`): shown modally, its
// 100 ms timer runs the engine once with the panel's texts as progress, and
// the panel closes. Its one button cancels the run: the engine hears it at
// its next progress point (GlobalCancel).

#include "recalculation_run.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

namespace kz {

class EstimateContext;

class Recalcul : public QDialog, public RecalcProgress
{
public:
    explicit Recalcul(EstimateContext &estimate, QWidget *parent = nullptr);

    // The timer's tick: runs the engine, then closes the panel.
    void Timer1_Timer();
    // The cancel button.
    void CommandCalc1_Click();

    QLabel *LabelCalc3() const { return m_labelCalc3; }
    QLabel *Evolut() const { return m_evolut; }
    QPushButton *CommandCalc1() const { return m_commandCalc1; }

    // RecalcProgress
    void setTaskText(const QString &text) override;
    void setCounterText(const QString &text) override;
    void processEvents() override;

private:
    EstimateContext &m_estimate;
    QLabel *m_labelCalc3;
    QLabel *m_evolut;
    QPushButton *m_commandCalc1;
    QTimer m_timer1;
};

} // namespace kz
