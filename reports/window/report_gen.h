#pragma once
// ReportGen, the window of the report generator: the five workbooks the
// report engine works on, the report shown, and the tools that end the
// program or hand work back to the main program.
//   Book(0) export copy and scratch workbook
//   Book(1) the report's source sheet, shown
//   Book(2) the profile workbook
//   Book(3) the hand-off quotation workbook "SpredRep.VTS"
//   Book(4) the environment workbook "SpredShe.VTS"

#include "reports/engine/bill_sheet.h"
#include "reports/engine/detail_blocks.h"
#include "reports/engine/estimate_lines.h"
#include "reports/engine/hand_off.h"
#include "reports/engine/minutes_report.h"
#include "reports/engine/running_marker.h"

#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <memory>

namespace kz::bar {
class CommandBarView;
}
namespace kz::sheet {
class SheetView;
}

namespace kz::report {

class ReportGen : public QMainWindow
{
    Q_OBJECT
public:
    // Loading: reads the hand-off and opens the estimate read-only; a failure
    // ends the program with its message (ProgramEnd), the marker released.
    ReportGen();
    ~ReportGen() override;

    sheet::Workbook &Book(int index) { return *m_books[size_t(index)]; }
    const ReportHandOff &handOff() const { return m_handOff; }
    db::Database &estimateDatabase() { return m_estimate; }
    bar::CommandBar &commandBar() { return m_bar; }
    sheet::SheetView &sheetView() { return *m_view; }
    const BillSheetState &billSheet() const { return m_bill; }
    ReportSettings &settings() { return m_settings; }
    DetailSettings &detailSettings() { return m_detail; }
    // The entry of the report type list "ID_Type" that belongs to the
    // current settings.
    int reportTypeEntry() const;
    // True from the moment the column totals are armed until they are done.
    bool columnTotalsPending() const { return ColumnTotalsPending; }
    // Set once the first build has shown the report.
    bool isBuilt() const { return m_built; }

    // The command bar's dispatcher.
    void SSActiveToolBars1_ToolClick(const QString &id);
    // Writes the request files, releases the marker and ends the program;
    // stays open, having said why, when a request could not be written.
    void RequestMainProgramAndEnd(bool minuteMode, bool callOptions, bool noCompensation);
    void LockMainBar(bool locked);

signals:
    void reportShown();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Timer1_Timer();
    void buildCommandBar();
    // The report type list and what a choice in it does.
    void addReportTypeTool(QStringList &entries);
    void applyReportType(int entry);
    // The body of the report after the header names: the bill with the
    // detail blocks the report type asks for, or the minutes only.
    void buildReportBody();
    void CalcColSpecTimer_Timer();

    std::array<std::unique_ptr<sheet::Workbook>, 5> m_books;
    ReportHandOff m_handOff;
    ReportSettings m_settings;
    BillSheetState m_bill;
    db::Database m_estimate;
    bar::CommandBar m_bar;
    std::unique_ptr<bar::CommandBarView> m_barView;
    sheet::SheetView *m_view = nullptr;
    QTimer Timer1;
    DetailSettings m_detail;
    DetailNotices m_notices;
    EstimateLines m_lines;
    MinutesReport m_minutes;
    QTimer CalcColSpecTimer;
    bool ColumnTotalsPending = false;
    bool m_built = false;
    bool m_profileRecorded = false;
};

} // namespace kz::report
