// The report type the user chooses in the list "ID_Type" and the body of the
// report it gives: the bill alone, the bill with the detail lines under each
// task (all lines, lines with an amount, merged, grouped by family with
// captions from the price databases or from the report's own list), or the
// minutes only. The column totals follow two seconds after the detail.

#include "report_gen.h"

#include "common/message_table.h"
#include "reports/engine/column_totals.h"
#include "reports/engine/task_records.h"
#include "platform/db/error.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>

namespace kz::report {

namespace {

constexpr int kFreeAreaText = 5139;
constexpr int kColumnTotalsDelayMs = 2000;

} // namespace

void ReportGen::armColumnTotals()
{
    CalcColSpecTimer.setSingleShot(true);
    CalcColSpecTimer.setInterval(kColumnTotalsDelayMs);
    connect(&CalcColSpecTimer, &QTimer::timeout, this, &ReportGen::CalcColSpecTimer_Timer);
}

void ReportGen::buildReportBody()
{
    m_notices = {};
    // The minute lines, read once: the main program waits for the report
    // while it runs, so the estimate does not change under it.
    if (!m_linesRead && (m_settings.ShowOnlyTheMinutes || DetailBlocks::wanted(m_settings, m_detail))) {
        try {
            m_lines.read(m_estimate);
            m_linesRead = true;
        } catch (const db::Error &) {
            m_lines = EstimateLines(); // an unreadable minute gives tasks without lines
        }
    }
    if (m_settings.ShowOnlyTheMinutes) {
        m_minutes.DefineReportColumns({Book(0), Book(1), Book(2), Book(3)}, Book(4), m_handOff, m_settings, m_detail,
                                      m_lines);
        m_bill.LastColumn = m_minutes.LastReportColumn;
        return;
    }
    const TaskRecords tasks = TaskRecords::read(m_estimate);
    BuildBillSheet({Book(0), Book(1), Book(2), Book(3)}, m_handOff, m_settings, msg(kFreeAreaText), m_bill, &tasks,
                   &m_estimate);
    if (!DetailBlocks::wanted(m_settings, m_detail))
        return;
    m_detail.SingleTaskEstimate = m_bill.SingleTaskEstimate;
    m_notices.missingTaskReported = m_bill.MissingTaskReported;
    DetailBlocks blocks({Book(0), Book(1), Book(2), Book(3)}, m_handOff, m_settings, m_detail, m_lines, m_notices);
    blocks.insertAll();
    m_bill.LastBillRow = Book(1).lastRow(1);
    Book(1).setMaxRow(1, std::max(1, m_bill.LastBillRow));
    Book(1).recalc();
    if (blocks.columnTotalsArmed()) {
        ColumnTotalsPending = true;
        CalcColSpecTimer.start();
    }
}

void ReportGen::CalcColSpecTimer_Timer()
{
    ColumnTotalsPending = true;
    const bool enabled = m_view->isEnabled();
    m_view->setEnabled(false);
    CalcColumnTotals(Book(1), Book(2), m_settings, m_detail, false);
    m_view->setEnabled(enabled);
    ColumnTotalsPending = false;
    m_view->setFocus();
}

} // namespace kz::report
