// The work follow-up program on the workload "estimate-5000" (three minute
// lines a leaf), on the hand-off the main program's own writer leaves:
// - BM_BillView: the program's window from its start (hand-off read, the
//   estimate opened read-only) to the bill shown;
// - BM_MinutesView: the minutes under the bill, built and shown;
// - BM_FollowUp12: the follow-up view in 12 periods and its summary;
// - BM_Export: the bill view written as an .xlsx workbook;
// - BM_ExportByLibreOffice: the peer, LibreOffice headless opening the
//   exported workbook, recalculating and writing it (skipped without it).
// Peak resident memory is printed beside them.

#include "estimate_5000.h"

#include "common/follow_up_hand_off.h"
#include "common/report_hand_off_format.h"
#include "estimating/estimatewindow/report_hand_off.h"
#include "followup/window/follow_work.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace kz::bench5000 {
namespace {

bool g_prepared = false;

// The files "Exports de suivi" leaves, from the open and calculated estimate.
bool leaveHandOff(benchmark::State &state)
{
    if (g_prepared)
        return true;
    EstimateContext *estimate = openWithLeafLines(state);
    if (!estimate)
        return false;
    const QString failed = writeHandOffLines(followUpHandOffPath(), followUpHandOffLines(*estimate));
    if (!failed.isEmpty() || !WriteQuotationWithoutMargins(estimate->quotation(), followUpWorkbookPath())) {
        state.SkipWithError("the hand-off was not written");
        return false;
    }
    g_prepared = true;
    return true;
}

void BM_BillView(benchmark::State &state)
{
    if (!leaveHandOff(state))
        return;
    resetPeakResident();
    for (auto _ : state) {
        followup::FollowWork window;
        window.show();
        window.start();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.shownBook().lastRow(1));
    }
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_BillView)->Unit(benchmark::kMillisecond)->Iterations(3);

// The window started once; each iteration builds the view from the hand-off.
followup::FollowWork *g_window = nullptr;

followup::FollowWork *window(benchmark::State &state)
{
    if (!leaveHandOff(state))
        return nullptr;
    if (!g_window) {
        g_window = new followup::FollowWork;
        g_window->show();
        g_window->start();
    }
    return g_window;
}

void BM_MinutesView(benchmark::State &state)
{
    followup::FollowWork *follow = window(state);
    if (!follow)
        return;
    resetPeakResident();
    for (auto _ : state) {
        // The question on rounded prices, answered yes once.
        theSuite->prompts().queueAnswer(MessageAnswer::Yes);
        follow->toolClick(QStringLiteral("ID_Minutes"));
        if (!follow->minutesShown()) {
            state.SkipWithError("the minutes were not shown");
            break;
        }
        state.PauseTiming();
        follow->toolClick(QStringLiteral("ID_Bordereau"));
        state.ResumeTiming();
    }
    state.counters["rows"] = double(follow->shownBook().lastRow(1));
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_MinutesView)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FollowUp12(benchmark::State &state)
{
    if (!leaveHandOff(state))
        return;
    sheet::Workbook handOff;
    if (handOff.read(followUpWorkbookPath()) != sheet::SheetError::None) {
        state.SkipWithError("the hand-off workbook was not read");
        return;
    }
    followup::PeriodChoice choice;
    choice.count = 12;
    followup::BillViewOptions options;
    options.followUp = true;
    options.managedQuantities = choice.entryMode;
    resetPeakResident();
    for (auto _ : state) {
        sheet::Workbook shown;
        followup::buildBillView(handOff, shown, options);
        followup::buildFollowUpSheets(shown, choice, {});
        benchmark::DoNotOptimize(shown.sheetCount());
    }
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_FollowUp12)->Unit(benchmark::kMillisecond)->Iterations(3);

bool writeBillView(const QString &path)
{
    sheet::Workbook handOff, shown;
    if (handOff.read(followUpWorkbookPath()) != sheet::SheetError::None)
        return false;
    followup::buildBillView(handOff, shown, {});
    return shown.write(path, sheet::FileType::ExcelWorkbook) == sheet::SheetError::None;
}

void BM_Export(benchmark::State &state)
{
    if (!leaveHandOff(state))
        return;
    sheet::Workbook handOff, shown;
    if (handOff.read(followUpWorkbookPath()) != sheet::SheetError::None) {
        state.SkipWithError("the hand-off workbook was not read");
        return;
    }
    followup::buildBillView(handOff, shown, {});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("TempXLExport.XLS"));
    resetPeakResident();
    if (qEnvironmentVariableIsSet("KZ_KEEP_EXPORT"))
        shown.write(qEnvironmentVariable("KZ_KEEP_EXPORT"), sheet::FileType::ExcelWorkbook);
    for (auto _ : state)
        if (shown.write(path, sheet::FileType::ExcelWorkbook) != sheet::SheetError::None) {
            state.SkipWithError("the workbook was not written");
            break;
        }
    state.counters["file_KB"] = double(QFileInfo(path).size()) / 1024.0;
    state.counters["columns"] = double(shown.lastColumn(1));
    state.counters["bill_columns"] = double(handOff.lastColumn(2));
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportByLibreOffice(benchmark::State &state)
{
    if (leaveHandOff(state))
        convertedByLibreOffice(state, QStringLiteral("Suivi.xlsx"), QStringLiteral("xlsx"), writeBillView);
}
BENCHMARK(BM_ExportByLibreOffice)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace kz::bench5000

int main(int argc, char **argv)
{
    return kz::bench5000::runSuiteBenchmarks(argc, argv);
}
