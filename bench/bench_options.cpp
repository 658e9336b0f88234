// The options of the estimate "estimate-5000" (shared/bench), in the real
// estimate window, offscreen:
// - BM_CommitRounding: the options dialog's commit of a new price rounding
//   (prices to the ten) and of the quantities' displayed decimals: one
//   roll-up of the 5,000 tasks and the columns formatted again;
// - BM_CommitContractMode: the commit that switches the unit-price contract
//   mode on, which rewrites every task in one undo point (the window's
//   rebuild that the dialog asks for afterwards is not counted);
// - BM_PeerSqliteContract: the peer of the one before, plain SQLite
//   updating the 5,000 task rows of the same file in one transaction;
// - BM_LoadEveryGroup: the parameter load of every group from another copy of
//   the same estimate (without the window's rebuild and recalculation).

#include "estimate_5000.h"

#include "estimating/options/option_choices.h"
#include "estimating/options/parameter_load.h"

#include <QApplication>
#include <sqlite3.h>

using namespace kz;
using namespace kz::bench5000;

namespace {

// The window's follow-up (rebuild, sheet tabs, tools) is not what is measured.
void quietWindow(EstimateContext &estimate)
{
    installOptionsWindow(estimate, {[] {}, [] {}, [] {}});
}

void BM_CommitRounding(benchmark::State &state)
{
    QString archive;
    Poste *window = theSuite->openFresh(state, archive);
    if (!window)
        return;
    EstimateContext &estimate = window->estimate();
    quietWindow(estimate);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const OptionChoices opened = readOptionChoices(&estimate);
        OptionChoices chosen = opened;
        chosen.rounded = round % 2 == 0 ? 4 : 1;
        chosen.shownQuantity = round % 2 == 0 ? QStringLiteral("1") : QStringLiteral("2");
        ++round;
        state.ResumeTiming();
        commitOptionChoices(&estimate, opened, chosen);
    }
    theSuite->close();
}
BENCHMARK(BM_CommitRounding)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_CommitContractMode(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QString archive;
        Poste *window = theSuite->openFresh(state, archive);
        if (!window)
            return;
        EstimateContext &estimate = window->estimate();
        quietWindow(estimate);
        const OptionChoices opened = readOptionChoices(&estimate);
        OptionChoices chosen = opened;
        chosen.contractMode = true;
        state.ResumeTiming();
        commitOptionChoices(&estimate, opened, chosen);
        state.PauseTiming();
        theSuite->close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CommitContractMode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeerSqliteContract(benchmark::State &state)
{
    const QString path = QDir::tempPath() + QStringLiteral("/bench-options-peer.db");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        writeEstimate(path);
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "UPDATE WordProc SET WPRBordText01 = '', WPRBordText02 = '', WPRBordValue01 = 0, "
                     "WPRBordValue02 = 0, WPRBordValue05 = 0, WPRForcedMode = 0, WPRDataIsWrong = -1",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    QFile::remove(path);
}
BENCHMARK(BM_PeerSqliteContract)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadEveryGroup(benchmark::State &state)
{
    // The source: another copy of the same estimate, with its stored workbooks.
    QString archive;
    Poste *window = theSuite->openFresh(state, archive);
    if (!window)
        return;
    theSuite->prompts().queueAnswer(MessageAnswer::No);
    theSuite->click("ID_Save");
    const QString source = QFileInfo(archive).absolutePath() + QStringLiteral("/Source.DVZ");
    QFile::remove(source);
    QFile::copy(archive, source);
    EstimateContext &estimate = window->estimate();
    quietWindow(estimate);
    LoadGroups groups{};
    groups.fill(true);
    for (auto _ : state) {
        state.PauseTiming();
        theSuite->prompts().queueAnswer(MessageAnswer::No); // the special columns are not spread
        state.ResumeTiming();
        const SourceCopy copy(source);
        const LoadOutcome outcome = LoadDataEffective(estimate, copy, groups);
        if (!outcome.loaded)
            state.SkipWithError("the parameters were not loaded");
    }
    theSuite->close();
}
BENCHMARK(BM_LoadEveryGroup)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return kz::bench5000::runSuiteBenchmarks(argc, argv);
}
