#pragma once
// The report handed to the spreadsheet program: the page set-up the written
// workbook carries (the report's paper, margins and centring, a print scale
// that fits the page width and, when it can be known, the first page's
// height), and the small window that runs the job step after step with a
// gauge and a cancel label.

#include "platform/sheet/page_setup.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QTimer;

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

// What the written workbook takes from the report.
struct SpreadsheetPrint
{
    sheet::PageSetup report;      // the report's own page set-up
    sheet::Area printArea;        // the area of the copy to print
    int areaColumns = 1;          // leading columns measured for the width
    bool gridOnScreen = false;    // the grid shown in the report
    bool plainSheet = false;      // minutes alone or a spreadsheet type: no grid
};

// The print scale (10 to 400) that fits the first `areaColumns` visible
// columns of `copy` to the printable width of the report's paper, or the
// first page's height when a page separator of `report` (column 1, same
// rows) ends it within its first 250 rows and that height asks for less.
int spreadsheetZoom(const sheet::Workbook &copy, const sheet::Workbook &report, const SpreadsheetPrint &print);

// `copySetup` (the copy's own set-up: header, footer, breaks) given the
// report's orientation, paper, colours, margins and centring, the print
// area, the scale above with fitting off, zeros hidden on screen and the
// report's grid.
sheet::PageSetup spreadsheetPageSetup(const sheet::Workbook &copy, const sheet::Workbook &report,
                                      const SpreadsheetPrint &print, sheet::PageSetup copySetup);

// The job's window: shown modally, it runs its steps once, from its first
// timer tick, advancing the gauge and letting the window repaint between
// them. A step returning false ends the job (it said why). Clicking the
// cancel label or closing the window stops the job before its next step.
class ShowViaExcel : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Print, Export };
    ShowViaExcel(Mode mode, std::vector<std::function<bool()>> steps, QWidget *owner);

    bool canceled() const { return m_canceled; }
    // Every step ran and succeeded.
    bool completed() const { return m_completed; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run();
    void cancel();

    std::vector<std::function<bool()>> m_steps;
    QLabel *m_cancel = nullptr;
    QProgressBar *m_gauge = nullptr;
    QTimer *m_timer = nullptr;
    bool m_canceled = false, m_completed = false, m_running = false;
};

} // namespace kz::report
