#pragma once
// FramePrint: the window of the print command of the task manager (view A)
// and the bill (view B). It lists the layouts of the quotation sheet (printed
// or previewed), and last the framed print of the price decomposition, with
// the page set-up of the sheet and the settings of the framed print beside.
// The sheet's layouts go through PrintSpreadSheet; the framed print first
// brings the estimate's selling prices up to date.

#include <QDialog>
#include <QTimer>

class QListWidget;
class QPushButton;

namespace kz {

class Poste;

class FramePrint : public QDialog
{
    Q_OBJECT
public:
    // `startRowPosition`: the screen position of the window's current task.
    FramePrint(Poste &window, double startRowPosition, QWidget *parent = nullptr);

    QListWidget &choices() { return *m_list; }
    // 0 print, 1 cancel (or stop a running framed print of every task), 2 preview.
    void Button_Click(int index);
    // The print mode of list entry `entry` (1 to 4; 0 for the framed entry).
    int sheetPrintMode(int entry) const;
    bool framedEntrySelected() const;

    // The state the framed print reads and writes while it runs.
    qint16 PrintAllTasks = 0;
    qint16 StopRequested = 0;
    qint32 StartRowPosition = 0;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillList();
    void selectionChanged();
    void SetFramePrintBusy(bool busy);
    void printFramed();
    void editPageSetup();
    void editSettings();

    Poste &m_window;
    QListWidget *m_list = nullptr;
    QPushButton *m_print = nullptr;     // Button(0)
    QPushButton *m_cancel = nullptr;    // Button(1)
    QPushButton *m_preview = nullptr;   // Button(2)
    QPushButton *m_close = nullptr;     // Command2
    QPushButton *m_settings = nullptr;  // Command3
    QPushButton *m_pageSetup = nullptr; // Command4
    QTimer m_fillTimer;                 // Timer1
    int m_lastSheetEntry = -1, m_framedEntry = -1;
    int m_savedActiveSheet = 1;
    bool m_pricesRedistributed = false;
    bool m_busyCursor = false;
};

// ShowFramePrint: the dialog shown modally over the active estimate window;
// the window's current task row is kept around it.
void ShowFramePrint(Poste &window);

} // namespace kz
