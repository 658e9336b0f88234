#pragma once
// The window BPUControl: the selling prices of a group database given to the
// groups inserted from it in the active estimate (as their head line's
// forced unit price, times a coefficient), or taken off again. The chosen
// database and the coefficient are remembered in the shared settings file.

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kz {

class EstimateContext;

class BPUControl : public QDialog
{
    Q_OBJECT
public:
    explicit BPUControl(EstimateContext &estimate, QWidget *parent = nullptr);

    // Command1(0) applies the prices, Command1(1) removes them, Command1(2) closes.
    void command1Clicked(int index);
    // Command2: the group database chosen in the database chooser.
    void chooseDatabase();

    QString designation() const;
    QLineEdit &coefficientBox() { return *m_coefficient; }
    QLabel &countLabel() { return *m_count; }
    bool running() const { return m_running; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void storeCoefficient();
    void run(bool applying);

    EstimateContext &m_estimate;
    QLabel *m_designation, *m_task, *m_count;
    QLineEdit *m_coefficient;
    QPushButton *m_apply, *m_remove, *m_close, *m_choose;
    QGroupBox *m_progress;
    bool m_running = false;
};

// The command-bar tool "ID_Marchésaubordereau" (views A, B and M).
void registerGroupPriceCommands();

} // namespace kz
