// The toolbox helper's article transfer on the workload "articles-200k"
// (../shared/bench/articles-200k.md), in the real picker window, offscreen:
// - BM_GetArt: 100 articles picked in the picker (one in every 2,000, with
//   their quantities) are transferred: the picker's transfer tool writes the
//   transfer buffer and closes the picker, and the buffer is turned into the
//   rows "getart" answers (reference, price, quantity). The picker is opened
//   and the articles picked outside the timing.
// - BM_PlainGetArt: the peer, plain SQLite (C API, the same file and indexes)
//   reading the same 100 articles by their references.
//
// The worksheet function in LibreOffice Calc, headless, with the extension
// installed (toolbox/extension/tests/calc_driver.py):
// - BM_Letters: 1,000 cells of KZ4XL_LETTERS recalculated: new amounts are
//   written into the column they read and their texts read back, which
//   computes every one of them through the session's helper.
// - BM_BahttextPeer: the peer, 1,000 cells of Calc's own BAHTTEXT in the same
//   document, recalculated the same way.
// Calc is started, the extension installed and the cells made once, outside
// the timing; each iteration is one round timed by the driver inside the
// session (manual time).

#include "toolbox/extension/calc_session.h"
#include "toolbox/helper/article_fields.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/browser_requests.h"
#include "common/separators.h"
#include "common/pricedb/transfer_buffer.h"
#include "common/pricedb/windows/browser_windows.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "platform/db/database.h"
#include "platform/db/database_files.h"

#include <QApplication>
#include <QFile>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "articles_200k.h"
#include "plain_sqlite.h"

using namespace kz;

namespace {

constexpr int kPicked = 100;
constexpr int kEvery = 2000;

QString g_folder;
QString g_master;
QStringList g_bookmarks;
QList<QByteArray> g_references;

// Built on first use, so that choosing only the letters benchmarks does not build 200,000 articles.
void buildMaster()
{
    if (!g_master.isEmpty())
        return;
    g_master = articles200k::buildArticles200k(g_folder, QStringLiteral("master.kzb"));
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(g_master, {false, true, {}});
    db::Recordset table = database.openTable(QStringLiteral("Articles"));
    int n = 0;
    for (table.moveFirst(); !table.eof() && g_bookmarks.size() < kPicked; table.moveNext(), ++n)
        if (n % kEvery == 0) {
            g_bookmarks << table.bookmark();
            g_references << table.value(1).toString().toUtf8();
        }
    table.close();
    database.close();
}

void BM_GetArt(benchmark::State &state)
{
    buildMaster();
    if (g_bookmarks.size() != kPicked) {
        state.SkipWithError("the articles were not found");
        return;
    }
    const QStringList fields{msg(5720), msg(5483), msg(5558)};
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CurrentDatabasePath = g_master;
        CurrentDatabasePathNum = 1;
        const int slot = AllocArticleWindowSlot();
        NextArticleWindowSlot = slot;
        QPointer<ListArtMatrix> picker = new ListArtMatrix(nullptr, BrowserVariant::ToolboxPicker);
        ArticleWindowRegistry.setWindow(slot, picker);
        picker->show();
        for (int k = 0; k < kPicked; ++k)
            picker->core().selection().add(g_bookmarks[k], QString::number(k % 7 + 1));
        QFile::remove(transferBufferPath());
        QCoreApplication::processEvents();
        state.ResumeTiming();
        picker->commandBar().notifyToolClick(QStringLiteral("ID_InsertSelection"));
        QCoreApplication::processEvents();
        const std::optional<QString> answer = toolbox::articleRowsOfBuffer(transferBufferPath(), fields);
        state.PauseTiming();
        rows = answer ? answer->count(QLatin1Char('\n')) : 0;
        if (picker)
            delete picker.data();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    if (rows != kPicked)
        state.SkipWithError("the rows are not the articles picked");
}
BENCHMARK(BM_GetArt)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PlainGetArt(benchmark::State &state)
{
    buildMaster();
    plainsqlite::Plain plain(g_master);
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const QByteArray &reference : g_references)
            rows += plain.rows("SELECT * FROM Articles WHERE Reference = ?", {reference});
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PlainGetArt)->Unit(benchmark::kMillisecond)->Iterations(10);

constexpr int kLetterCells = 1000;
constexpr int kCalcRounds = 10;

struct CalcRounds
{
    std::vector<double> letters;
    std::vector<double> bahttext;
    QString failure;
};

// One Calc session for both benchmarks.
const CalcRounds &calcRounds()
{
    static const CalcRounds rounds = [] {
        CalcRounds result;
        if (const QString why = toolbox::testing::calcUnavailableReason(); !why.isEmpty()) {
            result.failure = why;
            return result;
        }
        toolbox::testing::CalcSuiteFolders folders;
        const toolbox::testing::CalcRun run = toolbox::testing::runCalc(
            folders.calc(),
            {QJsonObject{{QStringLiteral("install"), toolbox::testing::extensionFile()}},
             QJsonObject{{QStringLiteral("new"), true}},
             QJsonObject{{QStringLiteral("bench"),
                          QJsonObject{{QStringLiteral("cells"), kLetterCells}, {QStringLiteral("rounds"), kCalcRounds}}}}},
            folders.environment());
        result.failure = folders.failure().isEmpty() ? run.failure : folders.failure();
        if (!result.failure.isEmpty())
            return result;
        const QJsonObject times = run.answers.last().toObject().value(QStringLiteral("bench")).toObject();
        for (const QJsonValue &seconds : times.value(QStringLiteral("letters")).toArray())
            result.letters.push_back(seconds.toDouble());
        for (const QJsonValue &seconds : times.value(QStringLiteral("bahttext")).toArray())
            result.bahttext.push_back(seconds.toDouble());
        return result;
    }();
    return rounds;
}

void reportRounds(benchmark::State &state, const std::vector<double> &seconds)
{
    const CalcRounds &rounds = calcRounds();
    if (!rounds.failure.isEmpty() || seconds.empty()) {
        state.SkipWithError(rounds.failure.isEmpty() ? "no round was timed" : qPrintable(rounds.failure));
        return;
    }
    std::size_t round = 0;
    for (auto _ : state)
        state.SetIterationTime(seconds[round++ % seconds.size()]);
    state.counters["cells"] = kLetterCells;
}

void BM_Letters(benchmark::State &state)
{
    reportRounds(state, calcRounds().letters);
}
BENCHMARK(BM_Letters)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kCalcRounds);

void BM_BahttextPeer(benchmark::State &state)
{
    reportRounds(state, calcRounds().bahttext);
}
BENCHMARK(BM_BahttextPeer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kCalcRounds);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    g_folder = root.path() + QLatin1Char('/');
    DataPath = g_folder;
    TempPath = g_folder;
    loadMessageTableFrom(QStringLiteral(KZ_SOURCE_DIR "/resources/"), true);
    DecimalSeparator = QStringLiteral(".");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
