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
// - BM_DiscountMerge: a downloaded discount file of 500 suppliers x 100
//   families merged with a local file of the same suppliers (half of them
//   the same release, half an older one) and ten tables of the user's own
//   of 100 families each; its peer BM_PlainSqliteDiscountMerge makes the
//   same reads and writes as plain SQLite statements.
// - BM_ReleasePage: the links of a 200 KB update page (the release check's
//   reading); its peer BM_Libxml2Parse is libxml2's own parse of the page.

#include "articles_200k.h"
#include "plain_sqlite.h"

#include "common/folders.h"
#include "common/pricedb/page_text.h"
#include "common/databases/price_databases.h"
#include "download/core/discounts.h"
#include "download/core/fetch.h"
#include "download/core/merge.h"
#include "platform/db/database.h"
#include "platform/net/transfer.h"
#include "tests/support/local_ftp_server.h"
#include "tests/support/page_text_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <memory>

namespace {

using namespace kz;

// Points at the QTemporaryDir on main's stack. main sets it before any benchmark runs, and path()
// dereferences it without a check, so nothing may build a path during static initialisation.
QTemporaryDir *g_folder = nullptr;
// Both servers are made by prepareServers and serve files from the temporary folder. main resets
// them by hand before it returns, because as globals they would otherwise outlive both that folder
// and the QCoreApplication.
std::unique_ptr<LocalFtpServer> g_ftp;
std::unique_ptr<LocalPageServer> g_http;
// An empty string also means that prepareBases has not run yet. Once made, the file is only a
// master: freshTarget copies it, and the merges write to the copy.
QString g_localBase;  // the local 200,000-article base
QString g_download;   // the downloaded one

QString path(const QString &name)
{
    return g_folder->filePath(name);
}

// Runs once per process. The library may call a benchmark function several times while it settles
// the iteration count, so the flag keeps the 50 MB fixture and the servers from being made again.
// Each caller runs this before its timed loop.
void prepareServers()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QDir().mkpath(path(QStringLiteral("served")));
    // 50 << 20 is 52,428,800 bytes. They can start uninitialised because the fill below overwrites
    // them all, as 13,107,200 values of four bytes. Random content leaves nothing for a
    // compressing step to gain from.
    QByteArray archive(50 << 20, Qt::Uninitialized);
    auto *random = QRandomGenerator::global();
    random->fillRange(reinterpret_cast<quint32 *>(archive.data()), archive.size() / 4);
    QFile zipFile(path(QStringLiteral("served/tarif.zip")));
    zipFile.open(QIODevice::WriteOnly);
    zipFile.write(archive);
    zipFile.close();
    QFile page(path(QStringLiteral("served/tarif.htm")));
    page.open(QIODevice::WriteOnly);
    // The page carries the very bytes of tarif.zip in text form, so the HTTP and FTP fetches must
    // both end with the same archive.
    page.write(writePageText(archive));
    page.close();
    g_ftp = std::make_unique<LocalFtpServer>(path(QStringLiteral("served")),
                                             QList<LocalFtpServer::Account>{{QStringLiteral("bench"), QStringLiteral("pw")}});
    g_http = std::make_unique<LocalPageServer>(path(QStringLiteral("served")));
}

// Turns a transfer that reports through a callback into a blocking call that a benchmark can time.
// True means that no error was reported and that the received file has exactly the archive's size;
// the content itself is not compared.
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
    // The callback writes to finished and error by reference. Both are declared before the
    // transfer, so they are destroyed after it and the references stay valid for its whole life.
    download::Fetch transfer(request, [&](const QString &e) {
        error = e;
        finished = true;
    });
    // Events are processed on this thread until the callback sets finished; without this loop the
    // function would go on to check a file still being received.
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // The same size holds for both transports: with textTransport the target is expected to
    // contain the decoded archive, not the longer page that carried it.
    return error.isEmpty() && QFile(request.target).size() == (50 << 20);
}

// Runs curl as a child process, so its start-up time is part of the measure. The wait ends after
// 600,000 ms, ten minutes; a program that can't be started, a timeout or a non-zero exit code all
// give false. The output goes to a file of its own, apart from the one fetch() writes.
bool curl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("curl"), arguments + QStringList{QStringLiteral("-s"), QStringLiteral("-o"),
                                                                  path(QStringLiteral("curl.out"))});
    return process.waitForFinished(600000) && process.exitCode() == 0;
}

// The port is asked of the running server, so prepareServers must have been called first. The same
// holds for ftpFile.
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
// Wall time is what counts here: the transfer spends much of its time waiting for a server, and
// for the curl peers the work is done in another process, which this thread's CPU time would not
// show.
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
    // Only the FTP benchmarks depend on this server. They report the reason and return before the
    // loop, so the other benchmarks still run.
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

// Builds the download once and copies it as the local base. The two therefore hold the same
// articles, which is why a merge is expected to update 200,000 of them.
void prepareBases()
{
    if (!g_localBase.isEmpty())
        return;
    const QString folder = g_folder->path() + QLatin1Char('/');
    g_download = articles200k::buildArticles200k(folder, QStringLiteral("download.kzb"));
    g_localBase = folder + QStringLiteral("local.kzb");
    QFile::copy(g_download, g_localBase);
}

// Gives each iteration an unmerged base. The old target is removed first because QFile::copy
// refuses to overwrite an existing file, and without the removal the second iteration would merge
// into the result of the first.
QString freshTarget()
{
    const QString target = path(QStringLiteral("Tarif [0326].kzb"));
    QFile::remove(target);
    QFile::copy(g_localBase, target);
    // QFile::copy carries over the source's permissions, so write access is added in case the
    // master is read-only.
    QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
    return target;
}

void BM_MergeDownload(benchmark::State &state)
{
    prepareBases();
    for (auto _ : state) {
        // The copy of the base is set-up work and stays outside the measure, here and in the plain
        // peer.
        state.PauseTiming();
        const QString target = freshTarget();
        state.ResumeTiming();
        const download::MergeResult result = download::mergeDownloadedBase(g_download, target, true);
        // The count is checked as well as the failure flag, so that a merge that quietly skipped
        // articles does not pass for a fast one.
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
        // Opening the target, attaching the download and preparing the statements are timed, since
        // the layer's merge is likewise handed file names and not open databases.
        plainsqlite::Plain plain(target, SQLITE_OPEN_READWRITE);
        const QByteArray attach = "ATTACH DATABASE '" + QFile::encodeName(g_download) + "' AS src";
        sqlite3_exec(plain.db, attach.constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(plain.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *read = nullptr, *update = nullptr, *insert = nullptr;
        sqlite3_prepare_v2(plain.db,
                           "SELECT Reference, Description, Familly, Supplier, UserDefinedField, Unit, HardPrice, "
                           "PriceOff, Currencies FROM src.Articles",
                           -1, &read, nullptr);
        // The parameter numbers follow the column order of the SELECT above, with Reference as ?1
        // although it comes last in this statement. That lets one loop bind column c to parameter
        // c + 1 for both the update and the insert. A column added to one statement must take the
        // same place in all three.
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
            // A statement that has been stepped must be reset before new values can be bound to
            // it. The reset does not alter the count that sqlite3_changes returns next.
            sqlite3_reset(update);
            // Zero changed rows means that no article has this Reference, so the row is inserted
            // instead. With the local base being a copy of the download, the updates normally find
            // their row and this branch costs only the test.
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
        // BaseDate 999.99 marks the rows written by this run. Rows without the mark are absent
        // from the download and are deleted; only then may the mark be replaced by 46000. Swapping
        // the two statements would delete every article that has a BaseDate.
        sqlite3_exec(plain.db, "DELETE FROM Articles WHERE BaseDate <> 999.99; UPDATE Articles SET BaseDate = 46000; COMMIT",
                     nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_PlainSqliteUpserts)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- The discount file -----------------------------------------------------------------

QString g_discountDownload; // the server's discount file
// Only read by the merge's plain peer, so it is written once and, unlike the download, not copied
// for each iteration.
QString g_discountLocal;    // the user's

// Writes 500 suppliers, S000 to S499, with 100 families each, 50,000 rates in all. The local
// variant adds ten tables of the user's own, another 1,000 rates, and starts its supplier rates at
// 32 instead of 30, so that the two files differ in each rate the merge may carry over.
void writeDiscountFile(const QString &file, bool local)
{
    CreateDiscountDatabase(file);
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(file);
    // One transaction covers the whole file; otherwise each of the tens of thousands of inserts
    // would be committed on its own.
    db::TransactionGuard transaction(workspace);
    // The code goes into both SupplierCode and code_fab, which ties a header to its rates.
    // CurrentMonth varies with the family while MonthBefore stays flat: with a rate of 32, family
    // F009 gets 32 + 9 % 7 = 34 and 32.
    const auto table = [&database](const QString &code, const QString &name, const QString &dated, int families,
                                   double rate) {
        database.execute(QStringLiteral("INSERT INTO Header (SupplierCode, SupplierName, DatabaseName, code_fab) "
                                        "VALUES (?, ?, ?, ?)"),
                         {code, name, dated, code});
        for (int f = 0; f < families; ++f)
            database.execute(QStringLiteral("INSERT INTO remises (code_fab, fampr, libfamr, CurrentMonth, MonthBefore) "
                                            "VALUES (?, ?, ?, ?, ?)"),
                             {code, QStringLiteral("F%1").arg(f, 3, 10, QLatin1Char('0')),
                              QStringLiteral("Famille %1").arg(f), rate + f % 7, rate});
    };
    for (int s = 0; s < 500; ++s) {
        const QString code = QStringLiteral("S%1").arg(s, 3, 10, QLatin1Char('0'));
        // The condition groups as (local && s % 2). In the local file the odd suppliers carry 0126
        // and the even ones 0226; in the download they all carry 0226. Half of the local tables
        // are thus of the same release and half of another.
        const QString release = local && s % 2 ? QStringLiteral("0126") : QStringLiteral("0226");
        table(code, QStringLiteral("Fournisseur %1").arg(s), QStringLiteral("FOURNISSEUR %1 [%2]").arg(s).arg(release),
              100, local ? 32 : 30);
    }
    // The leading @ sets the user's tables apart from the suppliers' codes, and the plain merge
    // below sorts the headers by it.
    if (local)
        for (int u = 0; u < 10; ++u)
            table(QStringLiteral("@U%1").arg(u), QStringLiteral("Mes remises %1").arg(u),
                  QStringLiteral("MES REMISES %1 [0126]").arg(u), 100, 40);
    transaction.commit();
    database.close();
}

// The path doubles as the sign that both files exist, so repeated calls do nothing.
void prepareDiscounts()
{
    if (!g_discountDownload.isEmpty())
        return;
    g_discountDownload = path(QStringLiteral("server-remises.rem"));
    g_discountLocal = path(QStringLiteral("remises.rem"));
    writeDiscountFile(g_discountDownload, false);
    writeDiscountFile(g_discountLocal, true);
}

// The discount merge writes into the downloaded file and reads the local one, the reverse of the
// article merge. It is therefore the download that needs a fresh copy for each iteration.
QString freshDiscountDownload()
{
    const QString copy = path(QStringLiteral("Temporary.tmp"));
    QFile::remove(copy);
    QFile::copy(g_discountDownload, copy);
    QFile(copy).setPermissions(QFile(copy).permissions() | QFileDevice::WriteOwner);
    return copy;
}

void BM_DiscountMerge(benchmark::State &state)
{
    prepareDiscounts();
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshDiscountDownload();
        state.ResumeTiming();
        const download::DiscountMergeResult result = download::mergeLocalDiscounts(target, g_discountLocal, {});
        if (result.failed)
            state.SkipWithError(result.error.toUtf8().constData());
    }
}
BENCHMARK(BM_DiscountMerge)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads the local file into hashes, then walks the download's headers and writes the local rates
// over the matching families, and last copies the user's own tables whole. All the writes share
// one transaction.
void BM_PlainSqliteDiscountMerge(benchmark::State &state)
{
    prepareDiscounts();
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshDiscountDownload();
        state.ResumeTiming();
        plainsqlite::Plain plain(target, SQLITE_OPEN_READWRITE);
        sqlite3 *db = plain.db;
        const QByteArray attach = "ATTACH DATABASE '" + QFile::encodeName(g_discountLocal) + "' AS loc";
        sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const auto prepare = [db](const char *sql) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            return statement;
        };
        // Codes and names are trimmed and upper-cased on both sides, so lookups ignore case and
        // outer spaces. A NULL column becomes an empty string. The writes bind these normalised
        // values too, which works because the fixture's codes are already in that form.
        const auto text = [](sqlite3_stmt *s, int c) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c))).trimmed().toUpper();
        };
        // The local file read once.
        QHash<QString, QString> localNames;
        QStringList userCodes;
        sqlite3_stmt *headers = prepare("SELECT SupplierCode, DatabaseName FROM loc.Header ORDER BY SupplierName");
        while (sqlite3_step(headers) == SQLITE_ROW) {
            // Codes with @ are kept for the final copy. For the others, the first header in
            // SupplierName order wins if a code comes twice.
            const QString code = text(headers, 0);
            if (code.startsWith(QLatin1Char('@')))
                userCodes << code;
            else if (!localNames.contains(code))
                localNames.insert(code, text(headers, 1));
        }
        sqlite3_finalize(headers);
        // The key is code and family joined by the control character 0x1f. Without a separator, S1
        // with 23 and S12 with 3 would give the same key.
        QHash<QString, QPair<double, double>> localRates;
        sqlite3_stmt *rates = prepare("SELECT code_fab, fampr, CurrentMonth, MonthBefore FROM loc.remises");
        while (sqlite3_step(rates) == SQLITE_ROW)
            localRates.insert(text(rates, 0) + QChar(0x1f) + text(rates, 1),
                              {sqlite3_column_double(rates, 2), sqlite3_column_double(rates, 3)});
        sqlite3_finalize(rates);
        // The download's tables and their families, written row by row.
        QHash<QString, QStringList> families;
        // The families are collected before anything is updated, so no cursor is reading remises
        // while its rows change.
        sqlite3_stmt *downloaded = prepare("SELECT code_fab, fampr FROM remises ORDER BY code_fab, fampr");
        while (sqlite3_step(downloaded) == SQLITE_ROW)
            families[text(downloaded, 0)] << text(downloaded, 1);
        sqlite3_finalize(downloaded);
        sqlite3_stmt *note = prepare("UPDATE Header SET Free1 = ?1 WHERE SupplierCode = ?2");
        sqlite3_stmt *both = prepare("UPDATE remises SET CurrentMonth = ?1, MonthBefore = ?2 WHERE code_fab = ?3 AND fampr = ?4");
        sqlite3_stmt *before = prepare("UPDATE remises SET MonthBefore = ?1 WHERE code_fab = ?2 AND fampr = ?3");
        headers = prepare("SELECT SupplierCode, DatabaseName FROM Header ORDER BY SupplierName");
        while (sqlite3_step(headers) == SQLITE_ROW) {
            const QString code = text(headers, 0);
            const QString name = text(headers, 1);
            const auto local = localNames.constFind(code);
            // A supplier the user does not have keeps the downloaded rates and gets no note.
            if (local == localNames.cend())
                continue;
            const QByteArray codeBytes = code.toUtf8();
            sqlite3_bind_text(note, 1, "note", -1, SQLITE_STATIC);
            sqlite3_bind_text(note, 2, codeBytes.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(note);
            sqlite3_reset(note);
            // DatabaseName includes the release in brackets. S002 is FOURNISSEUR 2 [0226] in both
            // files and counts as the same; S003 ends in [0126] locally and [0226] in the
            // download, so it does not.
            const bool same = *local == name;
            for (const QString &family : families.value(code)) {
                const auto rate = localRates.constFind(code + QChar(0x1f) + family);
                if (rate == localRates.cend())
                    continue;
                const QByteArray familyBytes = family.toUtf8();
                // For the same release both local rates replace the downloaded ones: S002 with
                // F009 goes from 32 and 30 to 34 and 32. For a different release the local current
                // rate becomes the month before: S003 with F009 keeps CurrentMonth 32, and its
                // MonthBefore goes from 30 to 34.
                sqlite3_stmt *write = same ? both : before;
                // The statements differ in length, so the index is counted along: rates at 1 and
                // 2, code at 3 and family at 4 for the same release; one rate at 1, code at 2 and
                // family at 3 otherwise.
                int i = 1;
                if (same)
                    sqlite3_bind_double(write, i++, rate->first);
                sqlite3_bind_double(write, i++, same ? rate->second : rate->first);
                sqlite3_bind_text(write, i++, codeBytes.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(write, i++, familyBytes.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_step(write);
                sqlite3_reset(write);
            }
        }
        sqlite3_finalize(headers);
        for (sqlite3_stmt *s : {note, both, before})
            sqlite3_finalize(s);
        // The user's own tables, whole.
        for (const QString &code : std::as_const(userCodes)) {
            const QByteArray c = code.toUtf8();
            // Each delete comes before its insert, so a code already in the download is replaced
            // and not doubled. SELECT * relies on both files having the same columns in the same
            // order, which holds because CreateDiscountDatabase made them both.
            for (const char *sql : {"DELETE FROM remises WHERE code_fab = ?1",
                                    "INSERT INTO remises SELECT * FROM loc.remises WHERE code_fab = ?1",
                                    "DELETE FROM Header WHERE SupplierCode = ?1",
                                    "INSERT INTO Header SELECT * FROM loc.Header WHERE SupplierCode = ?1"}) {
                sqlite3_stmt *s = prepare(sql);
                sqlite3_bind_text(s, 1, c.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_step(s);
                sqlite3_finalize(s);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_PlainSqliteDiscountMerge)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- The update page -----------------------------------------------------------------------

// About 200 KB of a maker's page: news paragraphs, a table of files with
// their links, the documentation's link, the release's link last.
const QByteArray &updatePage()
{
    static const QByteArray page = [] {
        QByteArray html = "<!DOCTYPE html><html><head><title>Mises a jour</title></head><body><h1>Mises a jour</h1>";
        int n = 0;
        // The loop stops at the first size of 204,600 bytes or more, which leaves about 200 bytes
        // for the closing links. Each round adds two links, a note and a patch.
        while (html.size() < 200 * 1024 - 200) {
            html += "<div class=\"news\"><h2>Nouveautes " + QByteArray::number(n) + "</h2><p>Correction du calcul des "
                    "remises et de l'affichage des lignes de metre. <a href=\"/notes/note" + QByteArray::number(n) +
                    ".htm\">Lire la suite</a></p><table><tr><td>Fichier</td><td><a href=\"/files/patch" +
                    QByteArray::number(n) + ".zip\">patch" + QByteArray::number(n) + "</a></td></tr></table></div>";
            ++n;
        }
        // The release link has to stay last: BM_ReleasePage looks for kzsp in the last link it
        // gets back.
        html += "<a href=\"/doc/DOC1024/index.htm\">Documentation</a>"
                "<a href=\"/files/kzsp60607492.exe\">Version 6.07.492</a></body></html>";
        return html;
    }();
    return page;
}

void BM_ReleasePage(benchmark::State &state)
{
    const QByteArray &page = updatePage();
    for (auto _ : state) {
        const QStringList links = net::pageLinks(page, QStringLiteral("https://www.example.test/upgrade/upgradefr.htm"));
        // Checking the last link shows that the page was read to its end, so a reader that stopped
        // early can't look fast.
        if (links.isEmpty() || !links.last().contains(QLatin1String("kzsp")))
            state.SkipWithError("the release link was not read");
        benchmark::DoNotOptimize(links);
    }
    // This extra read comes after the timed loop and only reports how many links the page yields:
    // two for each news block, plus the documentation and the release.
    state.counters["links"] = double(net::pageLinks(page, QString()).size());
}
BENCHMARK(BM_ReleasePage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Libxml2Parse(benchmark::State &state)
{
    const QByteArray &page = updatePage();
    for (auto _ : state) {
        // Messages about malformed markup are silenced so that printing them is not measured, and
        // network access is forbidden to the parser. Freeing the tree is timed as well, since each
        // parse has to pay for it.
        htmlDocPtr document = htmlReadMemory(page.constData(), int(page.size()), "https://www.example.test/", "UTF-8",
                                             HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        benchmark::DoNotOptimize(document);
        xmlFreeDoc(document);
    }
}
BENCHMARK(BM_Libxml2Parse)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before the benchmarks, because fetch() runs its event
    // loop.
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    g_folder = &folder;
    // The trailing slash is part of the value. DataPath points to the same place, so code that
    // reads either folder stays inside the temporary one.
    kz::TempPath = folder.path() + QLatin1Char('/');
    kz::DataPath = kz::TempPath;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The servers go while the folder they serve and the application object still exist; both of
    // those are destroyed when main returns.
    g_ftp.reset();
    g_http.reset();
    return 0;
}
