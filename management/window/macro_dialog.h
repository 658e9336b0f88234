#pragma once
// The ten spreadsheet macros of the management program: each row runs its
// macro, opens its parameters, and says whether its tool is on the bar.

#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kz::mgt {

class ManagementWindow;

class MacroDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MacroDialog(ManagementWindow &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void parameters(int k);
    void run(int k);
    void barChanged();
    void closeList();

    ManagementWindow &m_window;
    std::array<QLabel *, 10> m_titles{};
    std::array<QPushButton *, 10> m_run{}, m_parameters{};
    std::array<QCheckBox *, 10> m_onBar{};
    QPushButton *m_close = nullptr;
    bool m_loading = true;
};

} // namespace kz::mgt
