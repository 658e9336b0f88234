// The report generator on the workload "estimate-5000" (shared/bench): the
// estimate opened and calculated by the main program, which leaves its
// hand-off files through its own writer as the report tool does; then, as
// the generator does:
// - BM_ReadHandOff: the hand-off read and "SpredRep.VTS" loaded and trimmed;
// - BM_BuildBillSheet: the estimate's task table read and the report's sheet
//   of the whole bill built with the total written in words under it.
// Peak resident memory is printed beside them.

#include "estimate_5000.h"

#include "common/message_table.h"
#include "common/report_hand_off_format.h"
#include "common/separators.h"
#include "reports/engine/bill_sheet.h"
#include "reports/engine/hand_off.h"
#include "reports/engine/task_records.h"
#include "estimating/estimatewindow/report_hand_off.h"
#include "platform/db/database.h"

namespace kz::bench5000 {
namespace {

bool g_prepared = false;

// The files the report tool leaves, from the open and calculated estimate.
bool leaveHandOff(benchmark::State &state)
{
    if (g_prepared)
        return true;
    QString archive;
    Poste *window = theSuite->openFresh(state, archive);
    if (!window)
        return false;
    EstimateContext *estimate = activeEstimateContext();
    if (!estimate) {
        state.SkipWithError("no estimate window");
        return false;
    }
    // The main program's own writer: "ForReports.INI", "SpredRep.VTS" and
    // "SpredShe.VTS".
    const QString failed = WriteReportHandOff(*estimate);
    if (!failed.isEmpty()) {
        state.SkipWithError(qPrintable(failed));
        return false;
    }
    g_prepared = true;
    return true;
}

void BM_ReadHandOff(benchmark::State &state)
{
    if (!leaveHandOff(state))
        return;
    resetPeakResident();
    for (auto _ : state) {
        report::ReportHandOff handOff;
        sheet::Workbook source;
        QString failure;
        if (!report::ReadHandOffFile(handOff, source, failure))
            state.SkipWithError(qPrintable(failure));
    }
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_ReadHandOff)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BuildBillSheet(benchmark::State &state)
{
    if (!leaveHandOff(state))
        return;
    report::ReportHandOff handOff;
    sheet::Workbook books[4];
    QString failure;
    if (!report::ReadHandOffFile(handOff, books[3], failure)) {
        state.SkipWithError(qPrintable(failure));
        return;
    }
    report::ReportSettings settings;
    settings.ReportedCurLetterMode = 1;
    settings.ReportedSingleCur = handOff.SingleCur;
    settings.ReportedMultipleCur = handOff.MultipleCur;
    db::OpenOptions options;
    options.readOnly = true;
    db::Database estimate = db::Workspace::defaultWorkspace().openDatabase(handOff.EstimateDatabasePath, options);
    resetPeakResident();
    int rows = 0;
    for (auto _ : state) {
        // As the report window builds: the task table read, then the sheet.
        const report::TaskRecords tasks = report::TaskRecords::read(estimate);
        report::BillSheetState built;
        report::BuildBillSheet({books[0], books[1], books[2], books[3]}, handOff, settings, msg(5139), built, &tasks,
                               &estimate);
        rows = built.LastBillRow;
    }
    state.counters["rows"] = rows;
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_BuildBillSheet)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace kz::bench5000

int main(int argc, char **argv)
{
    return kz::bench5000::runSuiteBenchmarks(argc, argv);
}
