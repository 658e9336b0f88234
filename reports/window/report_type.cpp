// The report type the user chooses in the list "ID_Type" and the body of the
// report it gives: the bill alone, the bill with the detail lines under each
// task (all lines, lines with an amount, merged, grouped by family with
// captions from the price databases or from the report's own list), or the
// minutes only. The column totals follow two seconds after the detail.

#include "report_gen.h"

#include "common/message_table.h"
#include "common/ui/line_spacing_dialog.h"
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

// The tools of the bar and the spacings of the profile, as the report
// engine reads them.
void ReportGen::applyDetailTools()
{
    m_settings.PercentCoefficients = PercentOn;
    m_settings.LabelsInsteadOfNumbers = LabelsInsteadOfNumbersOn;
    m_settings.HideMinutes = HideMinutesOn;
    m_detail.ShowReferences = DisplayRefOn;
    m_detail.NoGroup = NoGroupOn;
    m_detail.NoLeadingZeros = NSZeroOn;
    // The detail's prices accepted at the start of the build: shown, and
    // brought into line with the task's price.
    m_detail.AdjustDetailToTaskPrice = DetailPricesAccepted;
    m_detail.MaskDetail = MaskDetailOn && !DetailPricesAccepted;
    m_detail.ShowGrouped = ShowGroupedOn;
    m_detail.DisplayAllTheBordLines = DisplayAllTheBordLines;
    m_detail.ShowTheGridOnReport = ShowTheGridOnReport;
    m_detail.TheMinutesToPrint = TheMinutesToPrint;
    m_detail.WeReGettingAnOldOne = WeReGettingAnOldOne;
    m_detail.PageSep = PageSep;
    m_detail.ZeInterligne = spacingSetting(settingsRow::kInterligne);
    m_detail.ZeInterligneMinute = spacingSetting(settingsRow::kInterligneMinute);
}

int ReportGen::spacingSetting(int row) const
{
    const sheet::Workbook &profile = *m_books[2];
    if (profile.sheetCount() < kSettingsSheet)
        return 0;
    const int spacing = int(profile.number(kSettingsSheet, row, 1));
    return spacing >= 0 && spacing <= 4 ? spacing : 0;
}

// "ID_Interligne": the spacing of the detail lines in a report with detail,
// else of the bill's rows; the report is built again when it changed.
void ReportGen::chooseLineSpacing()
{
    const bool detail = m_type.DetailedType;
    const int row = detail ? settingsRow::kInterligneMinute : settingsRow::kInterligne;
    const int before = spacingSetting(row);
    // A stored spacing out of its range is 0 from now on, even when the
    // dialog is cancelled.
    if (Book(2).sheetCount() >= kSettingsSheet && Book(2).number(kSettingsSheet, row, 1) != before)
        Book(2).setNumber(kSettingsSheet, row, 1, before);
    LineSpacingDialog dialog(before, this, detail ? LineSpacingDialog::kDetailLabel : LineSpacingDialog::kBillLabel,
                             detail ? LineSpacingDialog::kDetailCaptions : LineSpacingDialog::kBillCaptions);
    dialog.setObjectName(detail ? QStringLiteral("InterlMinute") : QStringLiteral("Interligne"));
    if (dialog.exec() != QDialog::Accepted) {
        m_view->setFocus();
        return;
    }
    const int chosen = dialog.spacing();
    if (Book(2).sheetCount() >= kSettingsSheet)
        Book(2).setNumber(kSettingsSheet, row, 1, chosen);
    if (!detail) {
        // The bill's spacing applies at once to the report shown.
        m_detail.ZeInterligne = chosen;
        int first = 3, last = Book(1).lastRow(1);
        HideBlankRows(Book(1), m_settings, m_detail, msg(kFreeAreaText), first, last);
    }
    if (chosen != before)
        rebuild();
    else
        m_view->setFocus();
}

void ReportGen::buildReportBody()
{
    m_notices = {};
    applyDetailTools();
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
    {
        // The bill's blank rows take the spacing chosen.
        int first = 1, last = Book(1).lastRow(1);
        HideBlankRows(Book(1), m_settings, m_detail, msg(kFreeAreaText), first, last);
    }
    // Folding refused by the marks: not asked again.
    if (m_settings.CollapseChosenBranches && !m_settings.OneDetail && !m_bill.CollapseChosenBranches)
        m_settings.CollapseChosenBranches = CollapseMarksInForce = false;
    m_detail.CollapseChosenBranches = m_bill.CollapseChosenBranches;
    if (!DetailBlocks::wanted(m_settings, m_detail))
        return;
    m_detail.SingleTaskEstimate = m_bill.SingleTaskEstimate;
    m_notices.missingTaskReported = m_bill.MissingTaskReported;
    DetailBlocks blocks({Book(0), Book(1), Book(2), Book(3)}, m_handOff, m_settings, m_detail, m_lines, m_notices,
                        &m_bill);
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
