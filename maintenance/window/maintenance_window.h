#pragma once
// The small main window MainData of the database maintenance program: the
// two exchange templates opened in the spreadsheet program, a filled
// workbook loaded into the exchange window, the file converter, and quit.
// It stands at the bottom right of the screen, above the other windows
// until the user's first click on one of its buttons.

#include "maintenance/window/converter_window.h"
#include "maintenance/window/exchange_window.h"

#include "common/maintenance_hand_off_format.h"

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace kz::maint {


class MaintenanceWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MaintenanceWindow(const MaintenanceHandOff &handOff, QWidget *parent = nullptr);

    // Copies `passedFile` to "KZXLXPORT.XLS" of the TEMP folder and opens the
    // copy in the spreadsheet program.
    void LaunchMsExcel(const QString &passedFile);

    const MaintenanceHandOff &handOff() const { return m_handOff; }
    // The button of the window's table ("Command1" to "Command6").
    QPushButton &button(int number);
    // The exchange window while it is shown.
    ExchangeWindow *exchangeWindow() const { return m_exchange; }
    // The file converter while it is shown.
    ConverterWindow *converterWindow() const { return m_converter; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void leaveTopmost();
    void loadWorkbook();
    void openConverter();
    void quit();

    MaintenanceHandOff m_handOff;
    QPushButton *m_buttons[7] = {};
    QPointer<ExchangeWindow> m_exchange;
    QPointer<ConverterWindow> m_converter;
};

} // namespace kz::maint
