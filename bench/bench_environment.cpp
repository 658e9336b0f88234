// The environment workbook of a new estimate brought to the screen:
//
//   BM_EnvironmentFirstShow  the template "ZivuZazu.VTS" read from the
//                            program folder, its sheets completed and
//                            labelled in the user's language, the mode's
//                            formulas written and the hours sheet painted in
//                            a sheet view of 1280 x 800 pixels (offscreen).
//
//   BM_GlobalCalculation     the global calculation's environment feed on the
//                            200,000 lines of bench_recalc, whose lines name
//                            250 suppliers and 250 families, in a real
//                            estimate window (offscreen): every task and line
//                            walked once, the totals by kind, currency,
//                            supplier and family written into the sheets,
//                            the workbook recalculated, its directives and
//                            variables read. The tasks' totals are up to date
//                            (one untimed calculation first), so it compares
//                            with bench_recalc's BM_RecalcAll.
//                            The feed keeps the lines it read: a feed after
//                            one on unchanged lines reads none of them again.
//   BM_GlobalCalculationAfterALineWritten  the same after one line of the
//                            middle task was written (untimed): that task's
//                            lines are read again.
//   BM_SqliteGroupByFloor    the floor of the feed's collection: plain SQLite
//                            summing the same fields of the same lines by
//                            supplier and by family (two GROUP BY queries).
//
//   BM_Estimate5000Feed/0    the feeds of a global calculation on
//                            "estimate-5000" (its lines given 40 suppliers,
//                            12 families and 7 lots, the three tables on):
//                            the main pass, and the call after the roll-up,
//                            which without "prix de vente" only shows the
//                            quotation's total.
//   BM_Estimate5000Feed/1    the same with "prix de vente" (ThirdEnvirWord
//                            0x200): the call after the roll-up is the
//                            selling-price pass. The selling side is to cost
//                            at most a fifth more.
//                            Run apart from the 200,000-line benchmarks:
//                            --benchmark_filter=Estimate5000
//
//   build/bench/bench_environment
#include "estimate_200k_window.h"
#include "estimate_5000.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/commandbar/bar_composition.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/environment/environment_feed.h"
#include "estimating/environment/environment_layout.h"
#include "estimating/environment/environment_modes.h"
#include "estimating/environment/environment_storage.h"
#include "estimating/environment/environment_template.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/recalc/recalc_state.h"
#include "estimating/quotation/quotation_templates.h"
#include "platform/bar/command_bar.h"
#include "platform/db/text_functions_p.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

using namespace kz;

void BM_EnvironmentFirstShow(benchmark::State &state)
{
    QTemporaryDir folder;
    ProgramPath = folder.path() + QLatin1Char('/');
    if (!writeEnvironmentTemplate(ProgramPath)) {
        state.SkipWithError("the template could not be written");
        return;
    }
    for (auto _ : state) {
        sheet::Workbook book;
        LoadEnvironmentTemplate(book);
        RemoveCharsInTabs(book);
        CompleteEnvironmentSheets(book);
        AssignSheetNamesIn(book);
        SetFormulasInWorkForce(book, 0);
        book.recalc();
        book.setCurrentSheet(EnvSheet::Hours);
        sheet::SheetView view;
        view.resize(1280, 800);
        view.setWorkbook(&book);
        const QPixmap shown = view.grab();
        benchmark::DoNotOptimize(shown.cacheKey());
    }
}
BENCHMARK(BM_EnvironmentFirstShow)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// The estimate window on the 200,000-line estimate, its tasks' totals
// computed once, made once for the run.
class CalculationBed
{
public:
    CalculationBed()
    {
        QElapsedTimer timer;
        timer.start();
        // The tables by supplier, family and user field are collected and written.
        estimate().window().EnvirWord |= 0x1 | 0x2 | 0x4;
        // The tasks' totals computed once: the feed then only reads them.
        GetAllDataForEnvironnement(estimate(), true, false);
        std::fprintf(stderr, "first calculation (recalculation and feed) in %lld ms\n", timer.restart());
    }
    EstimateContext &estimate() { return m_bed.estimate(); }
    const QString &path() const { return m_bed.path(); }

private:
    bench200k::Estimate200kWindow m_bed;
};

CalculationBed &calculationBed()
{
    static CalculationBed bed;
    return bed;
}

void BM_GlobalCalculation(benchmark::State &state)
{
    EstimateContext &estimate = calculationBed().estimate();
    for (auto _ : state)
        GetAllDataForEnvironnement(estimate, true, false);
    state.SetItemsProcessed(state.iterations() * bench200k::kChapters * bench200k::kTasksPerChapter
                            * bench200k::kLinesPerTask);
    const sheet::Workbook &book = estimate.workbook(1);
    state.counters["supplies"] = book.number(EnvSheet::SupplyKinds, 106, 3);
    state.counters["hours"] = book.number(EnvSheet::Hours, 106, 3);
}

void BM_GlobalCalculationAfterALineWritten(benchmark::State &state)
{
    EstimateContext &estimate = calculationBed().estimate();
    const QString middle = bench200k::taskCode(bench200k::kChapters / 2, bench200k::kTasksPerChapter / 2);
    for (auto _ : state) {
        state.PauseTiming();
        estimate.WPRObject().execute(
            QStringLiteral("UPDATE Minute SET Quantity = Quantity WHERE TaskIndex = ? AND LineNumber = 1"), {middle});
        state.ResumeTiming();
        GetAllDataForEnvironnement(estimate, true, false);
    }
    state.SetItemsProcessed(state.iterations() * bench200k::kChapters * bench200k::kTasksPerChapter
                            * bench200k::kLinesPerTask);
}

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void BM_SqliteGroupByFloor(benchmark::State &state)
{
    const QString path = calculationBed().path();
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    check(kz::db::registerTextFunctions(db), db);
    std::vector<sqlite3_stmt *> queries;
    for (const char *key : {"Supplier", "Familly"}) {
        const QByteArray sql = QByteArray("SELECT m.") + key
                               + " , SUM(w.WPRInternalQuantity * m.TotalSupply), SUM(w.WPRInternalQuantity * "
                                 "m.TotalTime), SUM(w.WPRInternalQuantity * m.TotalAmountForTime), "
                                 "SUM(w.WPRInternalQuantity * m.TotalSupply / (1 - m.PriceOff / 100.0)) "
                                 "FROM Minute m JOIN WordProc w ON w.WPRIndex = m.TaskIndex "
                                 "WHERE m.LineNumber >= 1 AND m.Quantity <> 0 AND w.WPRInternalQuantity <> 0 "
                                 "GROUP BY m."
                               + key;
        sqlite3_stmt *statement = nullptr;
        check(sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr), db);
        queries.push_back(statement);
    }
    double total = 0;
    for (auto _ : state) {
        for (sqlite3_stmt *statement : queries) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                total += sqlite3_column_double(statement, 1);
            sqlite3_reset(statement);
        }
    }
    benchmark::DoNotOptimize(total);
    for (sqlite3_stmt *statement : queries)
        sqlite3_finalize(statement);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * bench200k::kChapters * bench200k::kTasksPerChapter
                            * bench200k::kLinesPerTask);
}

// The estimate-5000 suite, started on first use and ended before the
// application.
std::unique_ptr<bench5000::Suite> g_suite5000;

void BM_Estimate5000Feed(benchmark::State &state)
{
    if (!g_suite5000)
        g_suite5000 = std::make_unique<bench5000::Suite>();
    const bool selling = state.range(0) != 0;
    QString archive;
    Poste *window = g_suite5000->openFresh(state, archive);
    if (!window)
        return;
    EstimateContext &estimate = window->estimate();
    estimate.WPRObject().execute(QStringLiteral(
        "UPDATE Minute SET Supplier = 'Fournisseur ' || (rowid % 40), Familly = 'Famille ' || (rowid % 12), "
        "UserDefinedField = 'Lot ' || (rowid % 7) WHERE LineNumber >= 1"));
    EstimateWindowState &w = estimate.window();
    w.EnvirWord |= 0x1 | 0x2 | 0x4;
    if (selling)
        w.ThirdEnvirWord |= 0x200;
    else
        w.ThirdEnvirWord &= ~0x200;
    // The tasks' totals and the feed's lines up to date: the feed only reads them.
    GetAllDataForEnvironnement(estimate, true, false);
    double afterRollUp = 0, mainPass = 0;
    for (auto _ : state) {
        // Both feeds within one global calculation, as its passes run them.
        const GlobalCalculationNumbered calculation(recalcState(estimate));
        QElapsedTimer timer;
        timer.start();
        GetAllDataForEnvironnement(estimate, true, false);
        mainPass += double(timer.restart());
        GetAllDataForEnvironnement(estimate, false, true);
        afterRollUp += double(timer.nsecsElapsed()) / 1e6;
    }
    // Each call alone, in ms of the clock (the machine's load counts in them).
    state.counters["afterRollUp"] = afterRollUp / double(state.iterations());
    state.counters["mainPass"] = mainPass / double(state.iterations());
    double sold = 0;
    for (int row = 4; row <= 254; ++row)
        sold += estimate.workbook(1).number(5, row, 8) + estimate.workbook(1).number(5, row, 9);
    state.counters["sold"] = sold;
    g_suite5000->close();
}

BENCHMARK(BM_Estimate5000Feed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_GlobalCalculation)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_GlobalCalculationAfterALineWritten)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_SqliteGroupByFloor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    loadMessageTableFrom(QStringLiteral(KZ_SOURCE_DIR "/resources/"), true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_suite5000.reset();
    benchmark::Shutdown();
    return 0;
}
