// The bill-of-quantities tools on the workload "estimate-5000" with three
// detail lines per leaf drawn from its generator (13,167 lines): the recap of
// the root (every leaf weighted by its quantity) against plain SQLite summing
// the same lines by kind in one GROUP BY, and an alternate quantity set
// applied to the 5,000 tasks in one transaction.
//
//   BM_RecapOfTheRoot        buildRecap of the root (target: 300 ms)
//   BM_PeerSqliteGroupBy     the lines summed by supply and hours kind
//   BM_ApplyAlternateSet     applyAlternateSet over every task (target: 200 ms)

#include "estimate_5000.h"
#include "plain_sqlite.h"

#include "estimating/boqtools/alternate_quantities.h"
#include "estimating/boqtools/recap.h"

namespace {

using namespace kz;

struct Workbench
{
    QTemporaryDir folder;
    QString path;
    int lines = 0;
    EstimateRates rates;

    Workbench()
    {
        path = folder.filePath(QStringLiteral("Large.DEV"));
        bench5000::writeEstimate(path);
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        db::TransactionGuard guard(workspace);
        database.execute(QStringLiteral("DELETE * FROM Minute WHERE LineNumber >= 1"));
        bench5000::Draws draws;
        for (const bench5000::Task &task : bench5000::workloadTasks(bench5000::Workload())) {
            if (task.cost == 0)
                continue;
            for (int line = 1; line <= 3; ++line) {
                database.execute(
                    QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Quantity, PricePerUnit, LocalDouble, "
                                   "SupplyKind, PriceOff, CoeffOnPrice, TimePerUnit, TimeKind, CoeffOnTime, FreeField) "
                                   "VALUES (?, ?, ?, ?, 1, ?, ?, 1, ?, ?, 1, '')"),
                    {task.code, line, double(draws.next() % 999 + 1) / 10, double(draws.next() % 99999 + 1) / 100,
                     int(draws.next() % 10), double(draws.next() % 3) * 5, double(draws.next() % 20) / 10,
                     int(draws.next() % 4) + 1});
                ++lines;
            }
        }
        guard.commit();
        database.close();
        rates.CurrencyRate[1] = 1;
        for (size_t k = 1; k <= 4; ++k) {
            rates.HoursRateUnitPerHour[k] = 1;
            rates.HoursRateInBasis[k] = 30 + 5 * double(k);
        }
    }
};

Workbench &bench()
{
    static Workbench workbench;
    return workbench;
}

void BM_RecapOfTheRoot(benchmark::State &state)
{
    Workbench &w = bench();
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(w.path);
    RecapRequest request;
    request.task = kRootTaskCode;
    double total = 0;
    for (auto _ : state)
        total = buildRecap(database, request, w.rates).grandTotal();
    state.counters["lines"] = w.lines;
    state.counters["total"] = total;
}
BENCHMARK(BM_RecapOfTheRoot)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PeerSqliteGroupBy(benchmark::State &state)
{
    Workbench &w = bench();
    plainsqlite::Plain plain(w.path);
    for (auto _ : state)
        plain.rows("SELECT SupplyKind, TimeKind, SUM(Quantity * PricePerUnit), SUM(Quantity * TimePerUnit) "
                   "FROM Minute WHERE LineNumber >= 1 GROUP BY SupplyKind, TimeKind");
    state.counters["lines"] = w.lines;
}
BENCHMARK(BM_PeerSqliteGroupBy)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ApplyAlternateSet(benchmark::State &state)
{
    Workbench &w = bench();
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(w.path);
    int tasks = 0;
    double quantity = 1;
    for (auto _ : state) {
        quantity += 1;
        tasks = int(applyAlternateSet(workspace, database, [quantity](int position) { return quantity + position % 7; })
                        .size());
    }
    state.counters["tasks"] = tasks;
}
BENCHMARK(BM_ApplyAlternateSet)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return kz::bench5000::runSuiteBenchmarks(argc, argv);
}
