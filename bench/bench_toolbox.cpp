// The toolbox helper's article transfer on the workload "articles-200k"
// (../shared/bench/articles-200k.md), in the real picker window, offscreen:
// - BM_GetArt: 100 articles picked in the picker (one in every 2,000, with
//   their quantities) are transferred: the picker's transfer tool writes the
//   transfer buffer and closes the picker, and the buffer is turned into the
//   rows "getart" answers (reference, price, quantity). The picker is opened
//   and the articles picked outside the timing.
// - BM_PlainGetArt: the peer, plain SQLite (C API, the same file and indexes)
//   reading the same 100 articles by their references.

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

void buildMaster()
{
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
    buildMaster();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
