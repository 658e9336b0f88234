#pragma once
// The progress panel of the recalculation (`Recalcul`): run() runs the
// engine once with the panel as its progress and closes the panel. The
// engine starts at once; the panel shows, modally, only when the run lasts
// (kRecalculPanelDelay), and from then on its texts follow the run and the
// program's events are handled every kRecalculPanelPoll at most, so that a
// large estimate is not slowed by its own progress. Its one button (or
// Escape) cancels the run: the engine hears it at its next progress point
// (GlobalCancel).

#include "recalculation_run.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QPushButton;

namespace kz {

class EstimateContext;

inline constexpr int kRecalculPanelDelay = 300; // ms before the panel shows
inline constexpr int kRecalculPanelPoll = 40;   // ms between two event passes

// The time between two event passes of a run's panel, kRecalculPanelPoll
// unless set otherwise: a driver of the program that must see every task a
// run names (and cancel it at one) sets 0, then puts it back.
int recalculPanelPoll();
void setRecalculPanelPoll(int ms);

class Recalcul : public QDialog, public RecalcProgress
{
public:
    explicit Recalcul(EstimateContext &estimate, QWidget *parent = nullptr);

    // Runs the engine, then closes the panel.
    void run();
    // The cancel button.
    void CommandCalc1_Click();

    QLabel *LabelCalc3() const { return m_labelCalc3; }
    QLabel *Evolut() const { return m_evolut; }
    QPushButton *CommandCalc1() const { return m_commandCalc1; }

    // RecalcProgress
    bool due() const override;
    void setTaskText(const QString &text) override;
    void setCounterText(const QString &text) override;
    void processEvents() override;

protected:
    void reject() override;

private:
    EstimateContext &m_estimate;
    QLabel *m_labelCalc3;
    QLabel *m_evolut;
    QPushButton *m_commandCalc1;
    QElapsedTimer m_started, m_lastPass;
    bool m_firstPassDone = false;
};

} // namespace kz
