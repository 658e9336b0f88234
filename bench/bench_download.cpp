// The download program's transfers and merge, beside their peers.
//
// - BM_HttpDownload: a 50 MB archive carried by a transport page from
//   "python3 -m http.server" on 127.0.0.1, fetched and decoded into the
//   archive; its peer BM_CurlHttp is "curl -o" of the same page.
// - BM_FtpDownload: the same archive from pyftpdlib on 127.0.0.1; its peer
//   BM_CurlFtp is "curl ftp://" from the same server.
// - BM_MergeDownload: the 200,000 articles of "articles-200k" merged into a
//   copy of a 200,000-article local base (the same workload); its peer
//   BM_PlainSqliteUpserts runs the same upserts and deletion in plain SQLite.

#include "articles_200k.h"
#include "plain_sqlite.h"

#include "common/folders.h"
#include "common/pricedb/page_text.h"
#include "download/core/fetch.h"
#include "download/core/merge.h"
#include "tests/support/local_ftp_server.h"
#include "tests/support/page_text_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kz;

QTemporaryDir *g_folder = nullptr;
std::unique_ptr<LocalFtpServer> g_ftp;
std::unique_ptr<LocalPageServer> g_http;
QString g_localBase;  // the local 200,000-article base
QString g_download;   // the downloaded one

QString path(const QString &name)
{
    return g_folder->filePath(name);
}

void prepareServers()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QDir().mkpath(path(QStringLiteral("served")));
    QByteArray archive(50 << 20, Qt::Uninitialized);
    auto *random = QRandomGenerator::global();
    random->fillRange(reinterpret_cast<quint32 *>(archive.data()), archive.size() / 4);
    QFile zipFile(path(QStringLiteral("served/tarif.zip")));
    zipFile.open(QIODevice::WriteOnly);
    zipFile.write(archive);
    zipFile.close();
    QFile page(path(QStringLiteral("served/tarif.htm")));
    page.open(QIODevice::WriteOnly);
    page.write(writePageText(archive));
    page.close();
    g_ftp = std::make_unique<LocalFtpServer>(path(QStringLiteral("served")),
                                             QList<LocalFtpServer::Account>{{QStringLiteral("bench"), QStringLiteral("pw")}});
    g_http = std::make_unique<LocalPageServer>(path(QStringLiteral("served")));
}

bool fetch(const QString &address, bool textTransport, bool ftp)
{
    download::FetchRequest request;
    request.address = address;
    request.target = path(QStringLiteral("received.zip"));
    request.textTransport = textTransport;
    request.options = download::archiveOptions();
    if (ftp) {
        request.options.user = QStringLiteral("bench");
        request.options.password = QStringLiteral("pw");
    }
    bool finished = false;
    QString error;
    download::Fetch transfer(request, [&](const QString &e) {
        error = e;
        finished = true;
    });
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return error.isEmpty() && QFile(request.target).size() == (50 << 20);
}

bool curl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("curl"), arguments + QStringList{QStringLiteral("-s"), QStringLiteral("-o"),
                                                                  path(QStringLiteral("curl.out"))});
    return process.waitForFinished(600000) && process.exitCode() == 0;
}

QString httpPage()
{
    return QStringLiteral("http://127.0.0.1:%1/tarif.htm").arg(g_http->port());
}

QString ftpFile()
{
    return QStringLiteral("ftp://127.0.0.1:%1/tarif.zip").arg(g_ftp->port());
}

void BM_HttpDownload(benchmark::State &state)
{
    prepareServers();
    for (auto _ : state)
        if (!fetch(httpPage(), true, false))
            state.SkipWithError("HTTP fetch failed");
}
BENCHMARK(BM_HttpDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlHttp(benchmark::State &state)
{
    prepareServers();
    for (auto _ : state)
        if (!curl({httpPage()}))
            state.SkipWithError("curl failed");
}
BENCHMARK(BM_CurlHttp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FtpDownload(benchmark::State &state)
{
    prepareServers();
    if (!g_ftp->running()) {
        state.SkipWithError("no pyftpdlib");
        return;
    }
    for (auto _ : state)
        if (!fetch(ftpFile(), false, true))
            state.SkipWithError("FTP fetch failed");
}
BENCHMARK(BM_FtpDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlFtp(benchmark::State &state)
{
    prepareServers();
    if (!g_ftp->running()) {
        state.SkipWithError("no pyftpdlib");
        return;
    }
    for (auto _ : state)
        if (!curl({QStringLiteral("-u"), QStringLiteral("bench:pw"), ftpFile()}))
            state.SkipWithError("curl failed");
}
BENCHMARK(BM_CurlFtp)->Unit(benchmark::kMillisecond)->UseRealTime();

void prepareBases()
{
    if (!g_localBase.isEmpty())
        return;
    const QString folder = g_folder->path() + QLatin1Char('/');
    g_download = articles200k::buildArticles200k(folder, QStringLiteral("download.kzb"));
    g_localBase = folder + QStringLiteral("local.kzb");
    QFile::copy(g_download, g_localBase);
}

QString freshTarget()
{
    const QString target = path(QStringLiteral("Tarif [0326].kzb"));
    QFile::remove(target);
    QFile::copy(g_localBase, target);
    QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
    return target;
}

void BM_MergeDownload(benchmark::State &state)
{
    prepareBases();
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshTarget();
        state.ResumeTiming();
        const download::MergeResult result = download::mergeDownloadedBase(g_download, target, true);
        if (result.failed || result.updated != 200000)
            state.SkipWithError(result.error.toUtf8().constData());
    }
}
BENCHMARK(BM_MergeDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainSqliteUpserts(benchmark::State &state)
{
    prepareBases();
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshTarget();
        state.ResumeTiming();
        plainsqlite::Plain plain(target, SQLITE_OPEN_READWRITE);
        const QByteArray attach = "ATTACH DATABASE '" + QFile::encodeName(g_download) + "' AS src";
        sqlite3_exec(plain.db, attach.constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(plain.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *read = nullptr, *update = nullptr, *insert = nullptr;
        sqlite3_prepare_v2(plain.db,
                           "SELECT Reference, Description, Familly, Supplier, UserDefinedField, Unit, HardPrice, "
                           "PriceOff, Currencies FROM src.Articles",
                           -1, &read, nullptr);
        sqlite3_prepare_v2(plain.db,
                           "UPDATE Articles SET Description=?2, Familly=?3, Supplier=?4, UserDefinedField=?5, Unit=?6, "
                           "HardPrice=?7, PriceOff=?8, Currencies=?9, BaseDate=999.99 WHERE Reference=?1",
                           -1, &update, nullptr);
        sqlite3_prepare_v2(plain.db,
                           "INSERT INTO Articles (Reference, Description, Familly, Supplier, UserDefinedField, Unit, "
                           "HardPrice, PriceOff, Currencies, BaseDate) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,999.99)",
                           -1, &insert, nullptr);
        while (sqlite3_step(read) == SQLITE_ROW) {
            for (int c = 0; c < 9; ++c)
                sqlite3_bind_value(update, c + 1, sqlite3_column_value(read, c));
            sqlite3_step(update);
            sqlite3_reset(update);
            if (sqlite3_changes(plain.db) == 0) {
                for (int c = 0; c < 9; ++c)
                    sqlite3_bind_value(insert, c + 1, sqlite3_column_value(read, c));
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(read);
        sqlite3_finalize(update);
        sqlite3_finalize(insert);
        sqlite3_exec(plain.db, "DELETE FROM Articles WHERE BaseDate <> 999.99; UPDATE Articles SET BaseDate = 46000; COMMIT",
                     nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_PlainSqliteUpserts)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    g_folder = &folder;
    kz::TempPath = folder.path() + QLatin1Char('/');
    kz::DataPath = kz::TempPath;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_ftp.reset();
    g_http.reset();
    return 0;
}
