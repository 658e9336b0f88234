// The recalculation engine on an estimate of 10,000 tasks of 20 lines each
// (200,000 lines; 6 supply kinds, 3 hourly rates, 2 currencies), against the
// floor: plain SQLite reading every Minute row in task order and writing its
// four totals back in one transaction.
//
//   BM_RecalcAll             every task recomputed and every line written
//                            (no progress panel)
//   BM_RecalcOneTask         one task recalculated after one of its lines changed
//   BM_SqliteReadWriteLines  the floor
//   BM_RecalcAllWithUserColumns  BM_RecalcAll with three user columns carrying
//                            formulas (quantity x weight, an hourly rate by its
//                            name, price x quantity): goal within 1.3x of BM_RecalcAll
//   BM_RecalcAllWithLineSheets  BM_RecalcAll with 1,000 lines whose calculation
//                            sheets feed their quantity and price, all due:
//                            goal under BM_RecalcAll + 1 s
//   BM_ApplyColumnFormulas   the three formulas over every line at once, half
//                            the lines holding their results already: goal
//                            under 2x BM_SqliteReadWriteLines
//
// The run and the floor are measured the same way: one untimed pass first
// (the file in the system's cache, the statements prepared, the lines holding
// what a pass writes), then single passes repeated, of which the median is
// the figure (run with --benchmark_repetitions to change their number), both
// on connections that commit with synchronous=NORMAL as the database layer's do:
//
//   taskset -c 7 build/bench/bench_recalc
#include "estimate_200k.h"

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "estimating/minutecolumns/column_formulas.h"
#include "estimating/recalc/column_formulas_run.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "estimating/minutecolumns/line_sheets.h"
#include "estimating/recalc/recalculation_run.h"
#include "platform/sheet/workbook.h"
#include "platform/db/database.h"
#include "platform/db/text_functions_p.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using namespace kz;

using namespace kz::bench200k;

QString &path()
{
    static QTemporaryDir dir;
    static QString file = dir.filePath(QStringLiteral("Bench.DEV"));
    return file;
}

void buildEstimate()
{
    buildEstimate200k(path());
}

RecalcRunInput makeInput(db::Workspace &workspace, db::Database &database)
{
    RecalcRunInput input;
    input.database = database;
    input.workspace = &workspace;
    input.rules.PrecisionAsDisplayed = true;
    input.rates.CurrencyRate[0] = 1;
    input.rates.CurrencyRate[2] = 1.1;
    for (int kind = 0; kind <= 6; ++kind)
        input.rates.SupplyKindCoeff[size_t(kind)] = 1.1 + kind / 100.0;
    for (int rate = 1; rate <= 3; ++rate) {
        input.rates.HoursRateUnitPerHour[size_t(rate)] = 1;
        input.rates.HoursRateInBasis[size_t(rate)] = 35 + 5 * rate;
        input.rates.TimeKindCoeff[size_t(rate)] = 1.2;
        input.rates.HoursRateUnitName[size_t(rate)] = QStringLiteral("h");
    }
    // Positions 0 (root) and every chapter have sub-tasks.
    input.hasSubTasks = [](int position) { return position == 0 || (position - 1) % (kTasksPerChapter + 1) == 0; };
    input.taskPathText = [](int) { return QString(); };
    return input;
}

void BM_RecalcAll(benchmark::State &state)
{
    buildEstimate();
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path());
    RecalcRunInput input = makeInput(workspace, database);
    input.rules.CalcReallyEverything = true;
    RecalcState run;
    run.DialogMode = QStringLiteral("RECALCUL");
    run.DialogSubMode = QStringLiteral("CALCALLTASKS");
    runRecalculation(input, run);
    for (auto _ : state)
        benchmark::DoNotOptimize(runRecalculation(input, run));
    state.SetItemsProcessed(state.iterations() * kChapters * kTasksPerChapter * kLinesPerTask);
}

// Description D, Quantity E, unit price F, then user columns 1 to 4 in G to
// J: the weight (typed), and three formulas.
std::shared_ptr<const ColumnFormulas> userColumnFormulas(RecalcRunInput &input)
{
    // The weights the user typed in column 1.
    input.database.execute(QStringLiteral("UPDATE Minute SET FreeUSERNumField01 = (LineNumber % 5) + 1.5 "
                                          "WHERE LineNumber > 0"));
    ColumnLayouts layouts;
    layouts.MinuteColumns[2].PositionOfField = 1;
    layouts.MinuteColumns[4].PositionOfField = 2;
    layouts.MinuteColumns[5].PositionOfField = 3;
    for (int field = 36; field <= 39; ++field) {
        layouts.MinuteColumns[size_t(field)].PositionOfField = qint16(field - 32);
        layouts.MinuteColumns[size_t(field)].Width = 900;
    }
    layouts.MinuteColumns[37].ColumnFormula = QStringLiteral("@E2*G2");
    layouts.MinuteColumns[38].ColumnFormula = QStringLiteral("VALUE") + msg(4713) + QStringLiteral("01*E2");
    layouts.MinuteColumns[39].ColumnFormula = QStringLiteral("#F2*E2");
    return std::make_shared<ColumnFormulas>(layouts, input.rates.HoursRateInBasis);
}

void BM_RecalcAllWithUserColumns(benchmark::State &state)
{
    buildEstimate();
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path());
    RecalcRunInput input = makeInput(workspace, database);
    input.rules.CalcReallyEverything = true;
    input.columnFormulas = userColumnFormulas(input);
    RecalcState run;
    run.DialogMode = QStringLiteral("RECALCUL");
    run.DialogSubMode = QStringLiteral("CALCALLTASKS");
    runRecalculation(input, run);
    for (auto _ : state)
        benchmark::DoNotOptimize(runRecalculation(input, run));
    state.SetItemsProcessed(state.iterations() * kChapters * kTasksPerChapter * kLinesPerTask);
}

// 1,000 lines (every 200th) carry a calculation sheet that feeds their
// quantity and price from a variable; line 0 of every task asks for its
// sheets, so each run recomputes all of them.
void BM_RecalcAllWithLineSheets(benchmark::State &state)
{
    buildEstimate();
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path());
    RecalcRunInput input = makeInput(workspace, database);
    input.rules.CalcReallyEverything = true;
    input.variables = {{QStringLiteral("ENV_Epaisseur"), QStringLiteral("0,2")}};
    sheet::Workbook sheet;
    writeReturnCells(sheet, true, true);
    sheet.setNumber(1, 5, 2, 5);
    sheet.setNumber(1, 6, 2, 4);
    sheet.setFormula(1, 2, 1, QStringLiteral("80+B5"));
    sheet.setFormula(1, 2, 4, QStringLiteral("B5*B6*ENV_Epaisseur"));
    const std::optional<StoredAttachments> stored = storeLineAttachments({sheet.toBytes(), {}}, QString(), true);
    {
        db::TransactionGuard writes(workspace);
        database.execute(QStringLiteral("UPDATE Minute SET DataTextString = ?, FreeField = ? WHERE LineNumber > 0 AND "
                                        "rowid % 200 = 0"),
                         {stored->field, stored->freeField});
        writes.commit();
    }
    RecalcState run;
    run.DialogMode = QStringLiteral("RECALCUL");
    run.DialogSubMode = QStringLiteral("CALCALLTASKS");
    auto markSheets = [&] {
        db::TransactionGuard writes(workspace);
        // What a change of the estimate's variables leaves (MarkWorkbooksToBeCalculated).
        database.execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 0 WHERE LineNumber = 0"));
        writes.commit();
    };
    markSheets();
    runRecalculation(input, run);
    int sheets = 0;
    database.readRows(QStringLiteral("SELECT COUNT(*) FROM Minute WHERE DataTextString IS NOT NULL"), {},
                      [&sheets](const db::RowValues &row) { sheets = row.value(0).toInt(); });
    for (auto _ : state) {
        state.PauseTiming();
        markSheets();
        state.ResumeTiming();
        benchmark::DoNotOptimize(runRecalculation(input, run));
    }
    state.counters["sheets"] = sheets;
    state.SetItemsProcessed(state.iterations() * kChapters * kTasksPerChapter * kLinesPerTask);
}

void BM_ApplyColumnFormulas(benchmark::State &state)
{
    buildEstimate();
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path());
    RecalcRunInput input = makeInput(workspace, database);
    const std::shared_ptr<const ColumnFormulas> formulas = userColumnFormulas(input);
    {
        db::TransactionGuard writes(workspace);
        applyColumnFormulas(database, *formulas);
        writes.commit();
    }
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // Every other line's results out of date.
            db::TransactionGuard stale(workspace);
            database.execute(QStringLiteral("UPDATE Minute SET FreeUSERNumField02 = 0, FreeUSERNumField03 = 0, "
                                            "FreeUSERNumField04 = 0 WHERE LineNumber % 2 = 0"));
            stale.commit();
        }
        state.ResumeTiming();
        db::TransactionGuard writes(workspace);
        written = applyColumnFormulas(database, *formulas);
        writes.commit();
    }
    state.counters["written"] = written;
    state.SetItemsProcessed(state.iterations() * kChapters * kTasksPerChapter * kLinesPerTask);
}

void BM_RecalcOneTask(benchmark::State &state)
{
    buildEstimate();
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path());
    RecalcRunInput input = makeInput(workspace, database);
    RecalcState run;
    run.DialogMode = QStringLiteral("RECALCUL");
    run.ExchangeText = taskCode(42, 42);
    double quantity = 1;
    for (auto _ : state) {
        database.execute(QStringLiteral("UPDATE Minute SET Quantity = ? WHERE TaskIndex = ? AND LineNumber = 7"),
                         {quantity, run.ExchangeText});
        quantity = quantity == 1 ? 2 : 1;
        benchmark::DoNotOptimize(runRecalculation(input, run));
    }
}

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// Every line read in task order and its four totals written back, in one transaction.
void readWriteLines(sqlite3 *db, sqlite3_stmt *read, sqlite3_stmt *write)
{
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    while (sqlite3_step(read) == SQLITE_ROW) {
        const double supply = sqlite3_column_double(read, 1) * sqlite3_column_double(read, 2);
        const double hours = sqlite3_column_double(read, 1) * sqlite3_column_double(read, 3);
        sqlite3_bind_double(write, 1, supply);
        sqlite3_bind_double(write, 2, hours);
        sqlite3_bind_double(write, 3, hours * 40);
        sqlite3_bind_double(write, 4, supply + hours * 40);
        sqlite3_bind_int64(write, 5, sqlite3_column_int64(read, 0));
        check(sqlite3_step(write), db);
        sqlite3_reset(write);
    }
    sqlite3_reset(read);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

void BM_SqliteReadWriteLines(benchmark::State &state)
{
    buildEstimate();
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(path()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    check(kz::db::registerTextFunctions(db), db);
    check(sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *read = nullptr, *write = nullptr;
    check(sqlite3_prepare_v2(db,
                             "SELECT rowid, Quantity, PricePerUnit, TimePerUnit FROM Minute "
                             "ORDER BY TaskIndex, LineNumber",
                             -1, &read, nullptr),
          db);
    check(sqlite3_prepare_v2(db,
                             "UPDATE Minute SET TotalSupply = ?, TotalTime = ?, TotalAmountForTime = ?, TotalCost = ? "
                             "WHERE rowid = ?",
                             -1, &write, nullptr),
          db);
    readWriteLines(db, read, write);
    for (auto _ : state)
        readWriteLines(db, read, write);
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kChapters * kTasksPerChapter * kLinesPerTask);
}

// The floor runs right after the run, on the file as the run left it.
BENCHMARK(BM_RecalcAll)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_RecalcOneTask)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_RecalcAllWithUserColumns)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_RecalcAllWithLineSheets)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_ApplyColumnFormulas)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_SqliteReadWriteLines)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
