// The report generator on the workload "estimate-5000" (shared/bench): the
// estimate opened and calculated by the main program, which leaves its
// hand-off files through its own writer as the report tool does; then, as
// the generator does:
// - BM_ReadHandOff: the hand-off read and "SpredRep.VTS" loaded and trimmed;
// - BM_BuildBillSheet: the estimate's task table read and the report's sheet
//   of the whole bill built with the total written in words under it.
// - BM_DetailBlocks: the report with every task's detail block (3 lines a
//   leaf, 13,167 lines), the bill included;
// - BM_MergedFamilies: the same with lines merged and grouped by family;
// - BM_MinutesReport: the minutes-only report;
// - BM_ColumnTotals: the level totals of the built report (cost amounts).
// - BM_ReportByLibreOffice and BM_DetailReportByLibreOffice: the peers,
//   LibreOffice headless loading the same report sheet (the bill, the report
//   with every detail block) as .xlsx, recalculating and writing it.
// With the report window on that hand-off: BM_ReportFirstPage (the window's
// start to the bill's first page shown), BM_ChangeType (the bill to the
// detailed bill, built and shown), BM_ScrollToEnd (page by page to the last
// row) and BM_Zoom (one zoom step with its new layout).
// The layout and the spreadsheet types: BM_RefreshSpreadsheetEdition (the
// spreadsheet edition built from the hand-off workbooks under a first page
// of two rows), BM_LevelFilter/2 and /8 (the edition refreshed at level 2,
// then at every level, as the level list does) and BM_LeavePageEdit (the
// first page edited in the window, left: the report rebuilt and shown).
// Peak resident memory is printed beside them.

#include "estimate_5000.h"

#include "common/message_table.h"
#include "common/report_hand_off_format.h"
#include "common/separators.h"
#include "reports/engine/bill_sheet.h"
#include "reports/engine/column_totals.h"
#include "reports/engine/detail_blocks.h"
#include "reports/engine/estimate_lines.h"
#include "reports/engine/hand_off.h"
#include "reports/engine/pagination.h"
#include "reports/engine/profile_record.h"
#include "reports/engine/running_marker.h"
#include "reports/engine/snapshots.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_printer.h"
#include "reports/window/report_export.h"
#include "reports/window/report_gen.h"
#include "reports/window/word_export.h"
#include "platform/sheetview/sheet_view.h"
#include <QElapsedTimer>
#include "reports/engine/task_records.h"
#include "estimating/estimatewindow/report_hand_off.h"
#include "platform/db/database.h"
#include "reports/engine/minutes_report.h"
#include "reports/engine/spreadsheet_edition.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace kz::bench5000 {
namespace {

// Set once the hand-off files are written, then kept for the whole process. Every benchmark goes
// through leaveHandOff(), so whichever runs first does the writing and a filtered run works in any
// order. A failed attempt leaves it false, so the next benchmark tries again.
bool g_prepared = false;
// The files the report tool leaves, from the open and calculated estimate.
bool leaveHandOff(benchmark::State &state)
{
    if (g_prepared)
        return true;
    EstimateContext *estimate = openWithLeafLines(state);
    if (!estimate)
        return false;
    // The main program's own writer: "ForReports.INI", "SpredRep.VTS" and
    // "SpredShe.VTS".
    const QString failed = WriteReportHandOff(*estimate);
    // An empty string means that the files were written; any other text is the reason, shown as
    // the skip message. g_prepared is still false here, so no benchmark goes on with a partial
    // hand-off.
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
    // Reset after leaveHandOff(), which may just have opened and calculated the whole estimate, so
    // that the peak belongs to the loop below. The other benchmarks keep the same order.
    resetPeakResident();
    for (auto _ : state) {
        // All three are new in each iteration, so the file is read into empty objects; their
        // destruction is part of the measured time.
        report::ReportHandOff handOff;
        sheet::Workbook source;
        QString failure;
        if (!report::ReadHandOffFile(handOff, source, failure))
            state.SkipWithError(qPrintable(failure));
    }
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
// The fixed count replaces the library's own search for an iteration count, which would repeat
// slow work until a minimum time is reached.
BENCHMARK(BM_ReadHandOff)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BuildBillSheet(benchmark::State &state)
{
    if (!leaveHandOff(state))
        return;
    report::ReportHandOff handOff;
    // The hand-off sheet is read into books[3], and the report is built in books[1], the book that
    // other benchmarks save and measure. The array stands outside the loop, so later iterations
    // build over books already filled.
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
    // The loop only reads the task table; opening read-only keeps the estimate unchanged for the
    // benchmarks that follow.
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
        // Copied out because `built` ends with the iteration while the counter is set after the
        // loop. The value reported is that of the last iteration.
        rows = built.LastBillRow;
    }
    state.counters["rows"] = rows;
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_BuildBillSheet)->Unit(benchmark::kMillisecond)->Iterations(5);

// The report's sheet built by the generator with the report type `type`.
struct ReportRun
{
    report::ReportHandOff handOff;
    sheet::Workbook books[5];
    report::ReportSettings settings;
    report::DetailSettings detail;
    report::EstimateLines lines;
    db::Database estimate;

    // Reads the hand-off into books[3] and opens the estimate whose path the hand-off gives, so
    // the database can't be opened first. On false the reason is already in `state` and the caller
    // just returns.
    bool prepare(benchmark::State &state)
    {
        QString failure;
        if (!report::ReadHandOffFile(handOff, books[3], failure)) {
            state.SkipWithError(qPrintable(failure));
            return false;
        }
        db::OpenOptions options;
        options.readOnly = true;
        estimate = db::Workspace::defaultWorkspace().openDatabase(handOff.EstimateDatabasePath, options);
        return true;
    }
    // The bill, the lines read and every detail block.
    int build()
    {
        report::BillSheetState bill;
        const report::TaskRecords tasks = report::TaskRecords::read(estimate);
        report::BuildBillSheet({books[0], books[1], books[2], books[3]}, handOff, settings, msg(5139), bill, &tasks,
                               &estimate);
        lines.read(estimate);
        report::DetailNotices notices;
        // The blocks work on a copy, so `detail` stays as the benchmark set it and every iteration
        // starts from the same settings.
        report::DetailSettings detailOfRun = detail;
        report::DetailBlocks blocks({books[0], books[1], books[2], books[3]}, handOff, settings, detailOfRun, lines,
                                    notices);
        blocks.insertAll();
        // Recalculated once after all the insertions rather than block by block; its cost is part
        // of each build.
        books[1].recalc();
        return books[1].lastRow(1);
    }
};

// Shared body of BM_DetailBlocks and BM_MergedFamilies. Both ask for every detail line; `merged`
// adds the merging and the grouping by family, so the difference between the two times is the cost
// of those steps.
void detailBenchmark(benchmark::State &state, bool merged)
{
    if (!leaveHandOff(state))
        return;
    ReportRun run;
    if (!run.prepare(state))
        return;
    run.settings.WithAllDetailLines = true;
    // One assignment sets both flags to `merged`: with false, only WithAllDetailLines remains on.
    run.settings.WithDetailLines = run.settings.WithMergedLines = merged;
    run.detail.WithFamilies = merged;
    resetPeakResident();
    int rows = 0;
    for (auto _ : state)
        rows = run.build();
    state.counters["rows"] = rows;
    // Lines read from the estimate, not rows of the sheet: the merged report can be compared with
    // the plain one on the same number of lines.
    state.counters["lines"] = run.lines.lineCount();
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}

void BM_DetailBlocks(benchmark::State &state)
{
    detailBenchmark(state, false);
}
BENCHMARK(BM_DetailBlocks)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MergedFamilies(benchmark::State &state)
{
    detailBenchmark(state, true);
}
BENCHMARK(BM_MergedFamilies)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MinutesReport(benchmark::State &state)
{
    if (!leaveHandOff(state))
        return;
    ReportRun run;
    if (!run.prepare(state))
        return;
    // Set before the loop because DefineReportColumns() receives these settings. No bill is built
    // here: the report is made directly from the lines, with books[4] as its additional workbook.
    run.settings.ShowOnlyTheMinutes = true;
    resetPeakResident();
    int rows = 0;
    for (auto _ : state) {
        // Read inside the loop so that the time covers the database read as well, as in the detail
        // benchmarks.
        run.lines.read(run.estimate);
        report::MinutesReport minutes;
        minutes.DefineReportColumns({run.books[0], run.books[1], run.books[2], run.books[3]}, run.books[4],
                                    run.handOff, run.settings, run.detail, run.lines);
        rows = minutes.lastRow;
    }
    state.counters["rows"] = rows;
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_MinutesReport)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ColumnTotals(benchmark::State &state)
{
    if (!leaveHandOff(state))
        return;
    ReportRun run;
    if (!run.prepare(state))
        return;
    run.settings.WithAllDetailLines = true;
    run.settings.AmountMode = 1;
    // Built once and not timed, as only the totals are measured. The row count it returns isn't
    // needed.
    run.build();
    // The built sheet is kept as bytes so that each iteration can start from it again. Without
    // this, the second pass would work on a sheet that has already been through
    // CalcColumnTotals().
    const QByteArray built = run.books[1].toBytes();
    resetPeakResident();
    for (auto _ : state) {
        // Restoring the sheet is kept out of the timing. Only books[1] is restored; books[2] stays
        // as the build and the earlier passes left it.
        state.PauseTiming();
        run.books[1].fromBytes(built);
        state.ResumeTiming();
        report::CalcColumnTotals(run.books[1], run.books[2], run.settings, run.detail, false);
    }
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_ColumnTotals)->Unit(benchmark::kMillisecond)->Iterations(5);
// The peer: a report sheet `writeReport` saves as .xlsx, loaded, recalculated
// and written again by LibreOffice headless (skipped without it).
void reportByLibreOfficeAs(benchmark::State &state, const QString &format,
                           const std::function<bool(const QString &)> &writeReport)
{
    // The hand-off must exist before the conversion starts, because the `writeReport` callbacks
    // read it to build their sheet.
    if (leaveHandOff(state))
        convertedByLibreOffice(state, QStringLiteral("Report.xlsx"), format, writeReport);
}
void reportByLibreOffice(benchmark::State &state, const std::function<bool(const QString &)> &writeReport)
{
    reportByLibreOfficeAs(state, QStringLiteral("xlsx"), writeReport);
}

// The bill's report sheet.
void BM_ReportByLibreOffice(benchmark::State &state)
{
    // The callback builds its own books and writes books[1] to `source`. It returns false when the
    // hand-off can't be read or the workbook can't be saved.
    reportByLibreOffice(state, [](const QString &source) {
        report::ReportHandOff handOff;
        sheet::Workbook books[4];
        QString failure;
        if (!report::ReadHandOffFile(handOff, books[3], failure))
            return false;
        report::ReportSettings settings;
        settings.ReportedCurLetterMode = 1;
        report::BillSheetState built;
        // Unlike BM_BuildBillSheet, this call passes neither task records nor a database and
        // leaves both to the defaults.
        report::BuildBillSheet({books[0], books[1], books[2], books[3]}, handOff, settings, msg(5139), built);
        return books[1].write(source, sheet::FileType::ExcelWorkbook) == sheet::SheetError::None;
    });
}
BENCHMARK(BM_ReportByLibreOffice)->Unit(benchmark::kMillisecond)->Iterations(3);

// The report with every task's detail block, as BM_DetailBlocks builds it.
void BM_DetailReportByLibreOffice(benchmark::State &state)
{
    // `state` is captured so that prepare() can record why it failed; the bool alone would lose
    // the reason.
    reportByLibreOffice(state, [&state](const QString &source) {
        ReportRun run;
        if (!run.prepare(state))
            return false;
        run.settings.WithAllDetailLines = true;
        run.build();
        return run.books[1].write(source, sheet::FileType::ExcelWorkbook) == sheet::SheetError::None;
    });
}
BENCHMARK(BM_DetailReportByLibreOffice)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs the event loop until `condition` holds, since the window builds through events and timers
// on this same thread and a plain sleep would stop it. The condition is tested first, so one that
// already holds returns true without handling any event. After 120,000 ms, two minutes, it gives
// up and returns false.
bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 120000)
            return false;
        // The 5 ms limit bounds how long a stream of events can delay the next test of the
        // condition, and so keeps the measured end close to the real one.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The report window started as the program starts it, its first report shown.
std::unique_ptr<report::ReportGen> startReportWindow(benchmark::State &state)
{
    QString failure;
    if (!report::runningMarker().take(failure)) {
        state.SkipWithError(qPrintable(failure));
        return nullptr;
    }
    auto window = std::make_unique<report::ReportGen>();
    window->show();
    // Waiting for Timer4IsOver as well as isBuilt() lets the work that follows the first display
    // finish, so that it doesn't fall into the caller's measurement.
    if (!waitFor([&] { return window->isBuilt() && window->Timer4IsOver; })) {
        state.SkipWithError("the report was not shown");
        return nullptr;
    }
    return window;
}

// Starts the window itself instead of calling startReportWindow(), because the start is what it
// measures: the clock stops at isBuilt(), without waiting for Timer4IsOver.
void BM_ReportFirstPage(benchmark::State &state)
{
    if (!leaveHandOff(state))
        return;
    // With no recorded profile the window begins from the default layout, whatever an earlier
    // benchmark left in the data folder.
    QFile::remove(DataPath + QStringLiteral("Generic.PFL"));
    resetPeakResident();
    int rows = 0;
    for (auto _ : state) {
        QString failure;
        report::runningMarker().take(failure);
        auto window = std::make_unique<report::ReportGen>();
        window->show();
        if (!waitFor([&] { return window->isBuilt(); }))
            state.SkipWithError("the report was not shown");
        // Read while the window still exists; it is destroyed a few lines below.
        rows = window->billSheet().LastBillRow;
        // Closing the window, giving back the marker and deleting the profile are not timed. They
        // follow this order so that the next iteration starts as the first did: no window, marker
        // free, no "Generic.PFL".
        state.PauseTiming();
        window.reset();
        report::runningMarker().release();
        QFile::remove(DataPath + QStringLiteral("Generic.PFL"));
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_ReportFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// The report window on the hand-off, from the default layout.
std::unique_ptr<report::ReportGen> freshReportWindow(benchmark::State &state)
{
    if (!leaveHandOff(state))
        return nullptr;
    // Must come before the window is started, as the layout is chosen during the start.
    QFile::remove(DataPath + QStringLiteral("Generic.PFL"));
    std::unique_ptr<report::ReportGen> window = startReportWindow(state);
    resetPeakResident();
    return window;
}

void BM_ChangeType(benchmark::State &state)
{
    std::unique_ptr<report::ReportGen> window = freshReportWindow(state);
    if (!window)
        return;
    for (auto _ : state) {
        // The count of finished builds before the change. Right after the command isBuilt() can
        // still be true for the report already shown, so the wait also asks for a higher count;
        // otherwise it could end at once.
        const int built = window->buildsEnded();
        window->commandBar().notifyComboChange(QStringLiteral("ID_Type"), 0);
        if (!waitFor([&] { return window->buildsEnded() > built && window->isBuilt(); }))
            state.SkipWithError("the detailed report was not shown");
        state.PauseTiming();
        // Lets the detailed report finish its later work before the type is changed again; none of
        // this is timed.
        waitFor([&] { return window->Timer4IsOver; });
        // Entry 0 is the detailed bill and entry 1 the bill. Going back here means that each
        // iteration measures the same change, from the bill to the detailed bill.
        window->commandBar().notifyComboChange(QStringLiteral("ID_Type"), 1);
        // Two builds have to end since `built` was read. If it was 3, the detailed bill made it 4,
        // and the return to the bill is over only when it exceeds 4.
        waitFor([&] { return window->buildsEnded() > built + 1 && window->Timer4IsOver; });
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
    window.reset();
    report::runningMarker().release();
}
BENCHMARK(BM_ChangeType)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollToEnd(benchmark::State &state)
{
    if (!leaveHandOff(state))
        return;
    std::unique_ptr<report::ReportGen> window = startReportWindow(state);
    if (!window)
        return;
    sheet::SheetView &view = window->sheetView();
    // Taken once before the loop: it is the row the scrolling has to reach.
    const int last = window->Book(1).lastRow(1);
    resetPeakResident();
    int pages = 0;
    for (auto _ : state) {
        // Back to the first cell, or the second iteration would start at the end and count no
        // pages.
        view.setActiveCell(1, 1);
        pages = 0;
        // The limit of 100,000 key presses ends the loop even if the active row stops short of
        // `last`.
        while (view.activeRow() < last && pages < 100000) {
            view.pressKey(34);
            ++pages;
        }
        // Handles the events that the key presses left waiting, so that their cost is counted in
        // this iteration.
        QCoreApplication::processEvents();
    }
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
    window.reset();
    report::runningMarker().release();
}
BENCHMARK(BM_ScrollToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Zoom(benchmark::State &state)
{
    if (!leaveHandOff(state))
        return;
    std::unique_ptr<report::ReportGen> window = startReportWindow(state);
    if (!window)
        return;
    resetPeakResident();
    // Zooming in and out takes turns, so the ten iterations make five steps each way and the scale
    // doesn't drift towards a limit.
    bool in = true;
    for (auto _ : state) {
        window->commandBar().notifyToolClick(in ? QStringLiteral("ID_ZoomAvant") : QStringLiteral("ID_ZoomArrière"));
        // repaint() draws at once, whereas update() would only queue the drawing and leave it
        // outside the measured step.
        window->sheetView().viewport()->repaint();
        in = !in;
    }
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
    window.reset();
    report::runningMarker().release();
}
BENCHMARK(BM_Zoom)->Unit(benchmark::kMillisecond)->Iterations(10);

// A profile of the layout with a first page of two rows.
void editionProfile(sheet::Workbook &profile)
{
    profile.clear();
    profile.insertSheets(2, 4);
    profile.setText(1, 7, 1, QStringLiteral("DEVIS N° 2024-017"));
    profile.setText(1, 8, 2, QStringLiteral("Désignation"));
    profile.setMaxRow(1, 8);
    // Columns 10 to 50, 41 in all, each get the text of message 4463 in row 2 and are hidden,
    // which leaves the first nine columns visible.
    for (int column = 10; column <= 50; ++column) {
        profile.setText(1, 2, column, msg(4463));
        profile.setColumnsHidden(1, column, column, true);
    }
}

// Shared body of the edition benchmarks; `level` is passed on to the refresh unchanged. The
// hand-off is read once before the loop, so the time covers the refresh alone.
void editionBenchmark(benchmark::State &state, int level)
{
    if (!leaveHandOff(state))
        return;
    report::ReportHandOff handOff;
    sheet::Workbook hand;
    QString failure;
    if (!report::ReadHandOffFile(handOff, hand, failure)) {
        state.SkipWithError(qPrintable(failure));
        return;
    }
    resetPeakResident();
    // The window's workbooks live as long as it: each refresh rebuilds them.
    report::SpreadsheetEdition edition;
    sheet::Workbook view, profile, scratch;
    for (auto _ : state) {
        // The profile is set up anew without being timed, so that each refresh receives the same
        // two-row first page.
        state.PauseTiming();
        editionProfile(profile);
        state.ResumeTiming();
        if (!report::RefreshSpreadsheetEdition(view, profile, scratch, handOff, level, edition, failure))
            state.SkipWithError(qPrintable(failure));
    }
    // The rows of data without the heading: if DataEnd is 120 and HeaderRows is 20, the counter
    // shows 100. Both values come from the last refresh.
    state.counters["rows"] = edition.DataEnd - edition.HeaderRows;
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}

void BM_RefreshSpreadsheetEdition(benchmark::State &state)
{
    editionBenchmark(state, 8);
}
BENCHMARK(BM_RefreshSpreadsheetEdition)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LevelFilter(benchmark::State &state)
{
    // The argument given at the registration, 2 or 8, is the level; each one is run and reported
    // as a benchmark of its own.
    editionBenchmark(state, int(state.range(0)));
}
BENCHMARK(BM_LevelFilter)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LeavePageEdit(benchmark::State &state)
{
    std::unique_ptr<report::ReportGen> window = freshReportWindow(state);
    if (!window)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        // The first page entered and its first cell set bold.
        window->commandBar().notifyToolClick(QStringLiteral("ID_FirstPage"));
        window->layoutView().setActiveCell(7, 1);
        window->commandBar().notifyToolClick(QStringLiteral("ID_Bold"));
        // Read after the edit and just before leaving, so that only a build started by leaving can
        // raise the count above it.
        const int built = window->buildsEnded();
        state.ResumeTiming();
        window->commandBar().notifyToolClick(QStringLiteral("ID_FirstPage"));
        // Three things must hold: a further build has ended, the report is complete, and the
        // report's view is visible again in place of the layout.
        if (!waitFor([&] { return window->buildsEnded() > built && window->isBuilt() && window->sheetView().isVisible(); }))
            state.SkipWithError("the report was not built again");
        state.PauseTiming();
        // The later work ends outside the timing, before the next iteration enters the page edit
        // again.
        waitFor([&] { return window->Timer4IsOver; });
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
    window.reset();
    report::runningMarker().release();
}
BENCHMARK(BM_LeavePageEdit)->Unit(benchmark::kMillisecond)->Iterations(3);

// The bill of the window, its separators taken out: what a build leaves
// before the pagination.
struct UnpaginatedBill
{
    QByteArray report, profile;
    report::PageFrame frame;
};

// Builds the bill through a real window, then takes what the pagination needs from it: the report,
// the profile and the page frame. It deletes "Generic.PFL" first, so the bill has the default
// layout. When it returns true the window is gone and the marker is free.
bool unpaginatedBill(benchmark::State &state, UnpaginatedBill &bill)
{
    if (!leaveHandOff(state))
        return false;
    QFile::remove(DataPath + QStringLiteral("Generic.PFL"));
    std::unique_ptr<report::ReportGen> window = startReportWindow(state);
    if (!window)
        return false;
    // The window has already paginated its bill. The separators must go before toBytes(), or the
    // saved report would contain them and a new pagination would start from a sheet already
    // divided into pages.
    report::stripPageSeparators(window->Book(1), 1, window->pagination(), window->profileBlockSizes(),
                                msg(5139));
    bill.report = window->Book(1).toBytes();
    bill.profile = window->Book(2).toBytes();
    bill.frame.lastColumn = window->LastColumn;
    // The page setup stores landscape while the frame asks for portrait, hence the negation.
    bill.frame.portrait = !window->Book(1).pageSetup(1).landscape;
    window.reset();
    report::runningMarker().release();
    return true;
}

// Places the page breaks over the whole of `book`, which it changes; `profile` is only read.
// Callers pass a new `pages` with each unpaginated book, since it carries the state of the
// pagination.
report::PaginationOutcome paginateAll(sheet::Workbook &book, const sheet::Workbook &profile,
                                      const report::PageFrame &frame, report::PaginationState &pages)
{
    report::PaginationRequest request;
    request.startFilling = true;
    // The same row is given to PositionPageBreaks() in paginatedReportWindow(). It lies beyond the
    // last row of these reports, so the breaks are placed to the end rather than up to a row on
    // the screen.
    request.forForcedRowCur = 65535;
    request.ignoreRowCurSpec = true;
    request.secondTitleMarker = msg(5139);
    // Row heights and column widths are both measured in twips, 1/1440 inch, so that they can be
    // compared with the page in one unit.
    const report::SheetMeasure measure{&sheet::rowHeightTwips, &sheet::columnWidthTwips};
    return report::positionPageBreaks(book, profile, report::profileBlocks(profile), pages, frame, measure, request);
}

void BM_PaginateAll(benchmark::State &state)
{
    UnpaginatedBill bill;
    if (!unpaginatedBill(state, bill))
        return;
    // Loaded once, because paginateAll() takes the profile as const; the report book is changed
    // and so is loaded again in each iteration.
    sheet::Workbook profile;
    profile.fromBytes(bill.profile);
    resetPeakResident();
    int pageCount = 0, rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sheet::Workbook book;
        book.fromBytes(bill.report);
        report::PaginationState pages;
        state.ResumeTiming();
        paginateAll(book, profile, bill.frame, pages);
        // Counting the pages and rows is not part of the pagination and is done with the clock
        // stopped, while `book` still exists.
        state.PauseTiming();
        pageCount = int(report::pageRowRanges(book).size());
        rows = book.lastRow(1);
        state.ResumeTiming();
    }
    state.counters["pages"] = pageCount;
    state.counters["rows"] = rows;
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_PaginateAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReportToPdf(benchmark::State &state)
{
    UnpaginatedBill bill;
    if (!unpaginatedBill(state, bill))
        return;
    sheet::Workbook profile, book;
    profile.fromBytes(bill.profile);
    book.fromBytes(bill.report);
    report::PaginationState pages;
    // Done once before the loop: the measurement covers only the writing of the PDF from a report
    // already paginated.
    paginateAll(book, profile, bill.frame, pages);
    // Comes after the pagination because the print setup is made from the paginated book. Its
    // print areas are what the "pages" counter reports below.
    book.setPageSetup(1, report::pagesPrintSetup(book, book.pageSetup(1), bill.frame.lastColumn));
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("Bordereau.pdf"));
    sheet::PrintOptions options;
    options.minimumScale = sheet::kSmallestPrintScale;
    resetPeakResident();
    for (auto _ : state) {
        // Each iteration writes to the same path, so the size read after the loop is that of the
        // last PDF.
        if (!sheet::printSheetToPdf(book, 1, pdf, options))
            state.SkipWithError("the PDF was not written");
    }
    state.counters["pages"] = double(book.pageSetup(1).printAreas.size());
    state.counters["pdf_KB"] = double(QFileInfo(pdf).size()) / 1024.0;
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The profile of the bill's window, and where a benchmark records it.
struct BillProfile
{
    sheet::Workbook profile;
    QTemporaryDir folder;
    QString path;
};

// Gets the profile from the window's bill and sets the path, but writes nothing: the caller
// decides whether the recording is measured or is only preparation.
bool billProfile(benchmark::State &state, BillProfile &bill)
{
    UnpaginatedBill unpaginated;
    if (!unpaginatedBill(state, unpaginated))
        return false;
    bill.profile.fromBytes(unpaginated.profile);
    bill.path = bill.folder.filePath(QStringLiteral("Dupont.PFL"));
    return true;
}

void BM_RecordProfile(benchmark::State &state)
{
    BillProfile bill;
    if (!billProfile(state, bill))
        return;
    resetPeakResident();
    for (auto _ : state)
        if (!report::RecordProfile(bill.profile, bill.path).isEmpty())
            state.SkipWithError("the profile was not written");
    state.counters["PFL_KB"] = double(QFileInfo(bill.path).size()) / 1024.0;
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_RecordProfile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadProfile(benchmark::State &state)
{
    BillProfile bill;
    if (!billProfile(state, bill))
        return;
    // The file to be read is written once here, before the loop and outside the timing.
    report::RecordProfile(bill.profile, bill.path);
    resetPeakResident();
    for (auto _ : state) {
        sheet::Workbook loaded;
        if (loaded.read(bill.path) != sheet::SheetError::None)
            state.SkipWithError("the profile was not read");
        // Finding the profile's blocks is timed along with the reading. DoNotOptimize keeps the
        // result in use, so the compiler can't drop the call as having no effect.
        benchmark::DoNotOptimize(report::profileBlocks(loaded));
    }
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_LoadProfile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SnapshotTakeRestore(benchmark::State &state)
{
    UnpaginatedBill bill;
    if (!unpaginatedBill(state, bill))
        return;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Dupont.DEV"));
    // Only the file is wanted here. It is closed at once, because storeSnapshot() is given the
    // path and not an open database.
    db::Workspace::defaultWorkspace().createDatabase(path).close();
    QDateTime now = QDateTime::currentDateTime();
    resetPeakResident();
    for (auto _ : state) {
        // The time returned, not `now`, identifies the snapshot when it is read back below.
        const QDateTime taken = report::storeSnapshot(path, QStringLiteral("Avant remise"), QString(), bill.report,
                                                      bill.profile, now);
        db::Database estimate = db::Workspace::defaultWorkspace().openDatabase(path);
        QByteArray shown, profile;
        if (!report::readSnapshotBooks(estimate, taken, shown, profile))
            state.SkipWithError("the snapshot was not read");
        sheet::Workbook restored;
        restored.fromBytes(shown);
        // Closed before the next iteration stores another snapshot in the same file.
        estimate.close();
        // Moves on one second from the stored time, so that no two snapshots share one even when
        // an iteration takes less: 10:00:00, then 10:00:01, then 10:00:02.
        now = taken.addSecs(1);
    }
    // The size of the two books as handed over, not the space they take in the database.
    state.counters["snapshot_KB"] = double(bill.report.size() + bill.profile.size()) / 1024.0;
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_SnapshotTakeRestore)->Unit(benchmark::kMillisecond)->Iterations(3);

// The report window paginated to its end, as every export starts.
std::unique_ptr<report::ReportGen> paginatedReportWindow(benchmark::State &state)
{
    std::unique_ptr<report::ReportGen> window = freshReportWindow(state);
    if (!window)
        return nullptr;
    window->PositionPageBreaks(false, 65535, true, false);
    // An export needs every page, so an incomplete pagination skips the benchmark rather than
    // timing only part of the report.
    if (!window->pagination().complete()) {
        state.SkipWithError("the report was not paginated");
        return nullptr;
    }
    // Set again here because freshReportWindow() did so before the pagination, whose memory would
    // otherwise count towards the export's peak.
    resetPeakResident();
    return window;
}

// The export copy of the whole report, its title block and hidden columns out.
void BM_ExportCopy(benchmark::State &state)
{
    std::unique_ptr<report::ReportGen> window = paginatedReportWindow(state);
    if (!window)
        return;
    // Shape and setup are asked of the window once, outside the timing, as the shown report
    // doesn't change during the loop. `copy` is reused by every iteration.
    const report::ReportShape shape = window->exportShape();
    const sheet::PageSetup setup = window->exportSetup(true);
    sheet::Workbook copy;
    report::CopyRequest request;
    request.removeTitleBlock = true;
    request.removeHiddenColumns = true;
    for (auto _ : state)
        report::copyForExport(window->Book(1), copy, request, shape, setup);
    state.counters["rows"] = copy.lastRow(1);
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
    window.reset();
    report::runningMarker().release();
}
BENCHMARK(BM_ExportCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole report copied and written as .xlsx, the title block kept.
void BM_ExportXlsx(benchmark::State &state)
{
    std::unique_ptr<report::ReportGen> window = paginatedReportWindow(state);
    if (!window)
        return;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("KZXLTEMP.XLS"));
    const report::ReportShape shape = window->exportShape();
    const sheet::PageSetup setup = window->exportSetup(true);
    sheet::Workbook copy;
    report::CopyRequest request;
    request.removeHiddenColumns = true;
    for (auto _ : state) {
        // Copy and writing are timed together. Set against BM_ExportCopy, the difference is not
        // the writing alone, as that benchmark also removes the title block.
        report::copyForExport(window->Book(1), copy, request, shape, setup);
        if (copy.write(path, sheet::FileType::ExcelWorkbook) != sheet::SheetError::None)
            state.SkipWithError("the workbook was not written");
    }
    state.counters["rows"] = copy.lastRow(1);
    state.counters["file_KB"] = double(QFileInfo(path).size()) / 1024.0;
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
    window.reset();
    report::runningMarker().release();
}
BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond)->Iterations(5);

// The peer of BM_ExportXlsx: LibreOffice headless opening the written
// workbook and writing it as CSV (skipped without it).
void BM_ExportXlsxOpenedByLibreOffice(benchmark::State &state)
{
    reportByLibreOfficeAs(state, QStringLiteral("csv"), [&state](const QString &source) {
        std::unique_ptr<report::ReportGen> window = paginatedReportWindow(state);
        if (!window)
            return false;
        sheet::Workbook copy;
        report::CopyRequest request;
        request.removeHiddenColumns = true;
        report::copyForExport(window->Book(1), copy, request, window->exportShape(), window->exportSetup(true));
        // The window can go before the file is written because `copy` holds the exported sheet on
        // its own; the marker is then free again.
        window.reset();
        report::runningMarker().release();
        return copy.write(source, sheet::FileType::ExcelWorkbook) == sheet::SheetError::None;
    });
}
BENCHMARK(BM_ExportXlsxOpenedByLibreOffice)->Unit(benchmark::kMillisecond)->Iterations(3);

// 500 rows of the report from its first task sent to a document: the copy,
// the selection found in it, the table written as .docx.
void BM_ExportDocx(benchmark::State &state)
{
    std::unique_ptr<report::ReportGen> window = paginatedReportWindow(state);
    if (!window)
        return;
    const sheet::Workbook &shown = window->Book(1);
    // Zero means "not found yet", as rows count from 1, and it also ends the search: the loop
    // stops at the first row whose text in column 2 begins with "L".
    int first = 0;
    for (int row = 1; row <= shown.lastRow(1) && first == 0; ++row)
        if (shown.text(1, row, 2).startsWith(QLatin1Char('L')))
            first = row;
    // Both ends are included, so 499 is added to get 500 rows: a first task in row 21 gives rows
    // 21 to 520.
    const sheet::Area selection{first, 1, first + 499, window->LastColumn};
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("KZWDTEMP.DOC"));
    const report::ReportShape shape = window->exportShape();
    const sheet::PageSetup setup = window->exportSetup(true);
    sheet::Workbook copy;
    report::CopyRequest request;
    request.removeTitleBlock = true;
    request.removeHiddenColumns = true;
    size_t rows = 0;
    for (auto _ : state) {
        // copyForExport() fills it, and selectionInCopy() needs it to find the selected report
        // rows in the copy, where the removed title block has shifted them. It is new in each
        // iteration, so no rows of an earlier copy remain.
        std::vector<int> reportRows;
        report::copyForExport(shown, copy, request, shape, setup, &reportRows);
        const report::CopyCells cells = report::selectionInCopy(shown, copy, selection, reportRows, window->LastColumn);
        // Counted from the cells found in the copy, so the counter shows what was really sent to
        // the document rather than the 500 rows asked for.
        rows = cells.rows.size();
        if (!report::writeExportDocument({}, path, report::documentTable(copy, cells), false).isEmpty())
            state.SkipWithError("the document was not written");
    }
    state.counters["rows"] = double(rows);
    state.counters["file_KB"] = double(QFileInfo(path).size()) / 1024.0;
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
    window.reset();
    report::runningMarker().release();
}
BENCHMARK(BM_ExportDocx)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace kz::bench5000

int main(int argc, char **argv)
{
    return kz::bench5000::runSuiteBenchmarks(argc, argv);
}
