#pragma once
// Simulations: the five alternate quantity sets of the tasks. The check box
// shows or hides their columns (42 to 46) in the tree sheet; ten buttons make
// one set the estimate's quantities, or keep the quantities as one set. The
// controls wait 250 ms after opening before they act.

#include <QDialog>

#include <array>

class QCheckBox;
class QPushButton;
class QTimer;

namespace kz {

class EstimateContext;

class Simulations : public QDialog
{
    Q_OBJECT
public:
    explicit Simulations(EstimateContext &estimate, QWidget *parent = nullptr);

    QCheckBox *showColumns() const { return m_show; }
    // Command1(0) to (4) apply sets 1 to 5; Command1(5) to (9) keep into them.
    QPushButton *button(int index) const { return m_buttons[size_t(index)]; }
    QPushButton *closeButton() const { return m_close; }
    // The controls are enabled a moment after the dialog shows.
    bool isReady() const { return m_ready; }

private:
    void ready();
    void showColumnsClicked(bool shown);
    void buttonClicked(int index);

    EstimateContext &m_estimate;
    QCheckBox *m_show = nullptr;
    std::array<QPushButton *, 10> m_buttons{};
    QPushButton *m_close = nullptr;
    QTimer *m_timer = nullptr;
    bool m_ready = false;
};

// Makes alternate set `set` (1 to 5) every task's quantity: option tasks get
// 0, tasks without quantity are left alone. False when the user said no.
bool ApplyAlternateQuantities(EstimateContext &estimate, int set);
// Keeps every task's quantity (0 without one) as alternate set `set`.
bool KeepAlternateQuantities(EstimateContext &estimate, int set);

// The tool ID_Simulation, in view A.
void registerAlternateQuantityCommands();

} // namespace kz
