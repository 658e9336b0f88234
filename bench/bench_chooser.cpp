// The database chooser over a big folder, offscreen: a database folder of
// 2,000 databases (1,300 article databases, 500 of them dated downloads,
// 400 group and 300 virtual databases), 300 of them with a last-use file.
// - BM_ChooserListByLastUse: the chooser's list of the folder, kind "ANY"
//   ordered by last use (listing, dated names, last-use times, order);
// - BM_ChooserWindowByLastUse: the same shown in the chooser window;
// - BM_PlainDirectoryListing: the folder's names and the data folder's
//   last-use files read by a plain directory listing, for comparison;
// - BM_PrefixesOverTenFolders: the prefix list over ten such folders.

#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/chooser_list.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/prefix_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kz;

namespace {

QString g_root;

void touch(const QString &path, const QDateTime &time = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (time.isValid())
        file.setFileTime(time, QFileDevice::FileModificationTime);
}

// Folder n (1 to 10) holding the 2,000 databases; its last-use files in the data folder.
void buildFolder(int number)
{
    const QString folder = g_root + QStringLiteral("bases%1/").arg(number);
    QDir().mkpath(folder);
    PathTable[number] = folder;
    const QDateTime now = QDateTime::currentDateTime();
    QStringList names;
    for (int i = 0; i < 800; ++i)
        names << QStringLiteral("Tarif fournisseur %1.KZB").arg(i, 4, 10, QLatin1Char('0'));
    for (int i = 0; i < 500; ++i)
        names << QStringLiteral("Catalogue %1 [%2%3].KZB").arg(i / 5).arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(20 + i % 6);
    for (int i = 0; i < 400; ++i)
        names << QStringLiteral("Ouvrages %1.GRP").arg(i, 4, 10, QLatin1Char('0'));
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("Virtuelle %1.VDB").arg(i, 4, 10, QLatin1Char('0'));
    for (int i = 0; i < names.size(); ++i) {
        touch(folder + names[i]);
        if (i % 7 == 0 && i / 7 < 300)
            touch(lastUseFilePath(number, names[i]), now.addSecs(-i));
    }
}

void BM_ChooserListByLastUse(benchmark::State &state)
{
    ChooserListRequest request{PathTable[9], 9, QStringLiteral("ANY"), true, {}};
    for (auto _ : state) {
        const ChooserList list = buildChooserList(request);
        benchmark::DoNotOptimize(list.rows.size());
        if (list.rows.size() != 2000)
            state.SkipWithError("not 2,000 rows");
    }
}
BENCHMARK(BM_ChooserListByLastUse)->Unit(benchmark::kMillisecond);

void BM_ChooserWindowByLastUse(benchmark::State &state)
{
    PathIndex = 9;
    ChooserKind = QStringLiteral("ANY");
    setDateSortMarker(9, true);
    for (auto _ : state) {
        GetDataF chooser;
        chooser.choose(9, {});
        if (chooser.rowCount() != 2000)
            state.SkipWithError("not 2,000 rows");
    }
    setDateSortMarker(9, false);
}
BENCHMARK(BM_ChooserWindowByLastUse)->Unit(benchmark::kMillisecond);

void BM_PlainDirectoryListing(benchmark::State &state)
{
    for (auto _ : state) {
        const QStringList names = QDir(PathTable[9]).entryList(QDir::Files);
        const QFileInfoList times = QDir(DataPath).entryInfoList({QStringLiteral("09 - *.tim")}, QDir::Files);
        qint64 newest = 0;
        for (const QFileInfo &info : times)
            newest = std::max(newest, info.lastModified().toMSecsSinceEpoch());
        benchmark::DoNotOptimize(names.size() + newest);
    }
}
BENCHMARK(BM_PlainDirectoryListing)->Unit(benchmark::kMillisecond);

void BM_PrefixesOverTenFolders(benchmark::State &state)
{
    for (auto _ : state) {
        const QList<PrefixRow> rows = buildPrefixRows();
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_PrefixesOverTenFolders)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    g_root = root.path() + QLatin1Char('/');
    DataPath = g_root + QStringLiteral("data/");
    TempPath = g_root;
    QDir().mkpath(DataPath);
    loadMessageTableFrom(QStringLiteral(KZ_SOURCE_DIR "/resources/"), true);
    PathTable = QStringList(11);
    for (int number = 1; number <= 10; ++number)
        buildFolder(number);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
