// Articles transferred into an open minute, in the real estimate window
// (offscreen) of the workload "estimate-5000":
// - BM_TransferHundredArticles: 100 articles written to the transfer buffer
//   and inserted at the cursor of a minute of 500 lines, as the browser's
//   insertion tool does (the buffer, the undo point, the insertion, the
//   task's recalculation and the grid bound again); an undo between
//   iterations, not counted, takes them out again;
// - BM_SqliteHundredInserts: the first peer, plain SQLite inserting the same
//   100 rows into a table of the minute's shape by one prepared statement, in
//   one transaction (nothing moves, nothing is totalled or shown);
// - BM_PlainTransferHundredArticles: the fair peer, plain SQLite doing on an
//   estimate database of the workload (the real minute table, its index, a
//   minute of 500 lines) what any program must do to put 100 articles at the
//   cursor: in one transaction, the lines below move down through an offset
//   (the unique index on task and line forbids a one-step move), the 100
//   lines go in with their totals, the task's total is summed and written to
//   the minute's line 0 and to the task, and the page shown from the cursor
//   (50 lines) is read back. An untimed undo takes them out again.

#include "common/pricedb/transfer_buffer.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/minute_view.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_transactions.h"
#include "common/number_text.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "estimate_5000.h"
#include "plain_sqlite.h"

using namespace kz;
using namespace kz::bench5000;

namespace {

constexpr int kMinuteLines = 500;
constexpr int kArticles = 100;

QList<TransferRecord> hundredArticles()
{
    QList<TransferRecord> records;
    for (int k = 1; k <= kArticles; ++k) {
        TransferRecord r = emptyTransferRecord();
        r[kTransferDescription] = QStringLiteral("Article %1").arg(k, 3, 10, QLatin1Char('0'));
        r[kTransferReference] = QStringLiteral("R%1").arg(k, 3, 10, QLatin1Char('0'));
        r[kTransferFamily] = QStringLiteral("FA");
        r[kTransferSupplier] = QStringLiteral("Fournisseur");
        r[kTransferUnit] = QStringLiteral("u");
        r[kTransferPrice] = transferNumber(k * 1.25);
        r[kTransferDiscount] = transferNumber(0);
        r[kTransferQuantity] = transferNumber(k % 7 + 1);
        records << r;
    }
    return records;
}

void BM_TransferHundredArticles(benchmark::State &state)
{
    Suite &suite = *theSuite;
    QString code;
    // The leaf's minute: its line 0 and 500 lines.
    Poste *window = minuteOfFirstLeaf(suite, state, kMinuteLines, &code);
    if (!window)
        return;
    EstimateContext &estimate = window->estimate();
    sheet::SheetView &grid = window->minuteView().grid();
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const int middle = rowOfMinuteLine(book, code, kMinuteLines / 2);
    if (middle <= 0) {
        state.SkipWithError("the minute is not shown");
        return;
    }
    const QList<TransferRecord> records = hundredArticles();
    for (auto _ : state) {
        state.PauseTiming();
        grid.setActiveCell(middle, 4);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QString error;
        writeTransferBuffer(transferBufferPath(), records, &error);
        const bool inserted = transferIntoMinute({QStringLiteral("01 - Tarif.kzb"), false, 0});
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (!inserted) {
            state.SkipWithError("the articles did not go in");
            break;
        }
        RollBackTheTrans(estimate);
        window->minuteView().reload();
        state.ResumeTiming();
    }
    suite.close();
}
BENCHMARK(BM_TransferHundredArticles)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SqliteHundredInserts(benchmark::State &state)
{
    QTemporaryDir folder;
    sqlite3 *db = nullptr;
    sqlite3_open((folder.path() + QStringLiteral("/peer.db")).toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE Minute (TaskIndex TEXT, LineNumber INTEGER, Description TEXT, Unit TEXT, Quantity REAL, "
                 "PricePerUnit REAL, Reference TEXT, Familly TEXT, Supplier TEXT, PRIMARY KEY (TaskIndex, LineNumber))",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int line = 1; line <= kMinuteLines; ++line) {
        const QByteArray sql = QStringLiteral("INSERT INTO Minute VALUES ('T', %1, 'Ligne', 'u', 2, 10, '', '', '')")
                                   .arg(line)
                                   .toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Minute VALUES ('T', ?, ?, 'u', ?, ?, ?, 'FA', 'Fournisseur')", -1, &insert,
                       nullptr);
    int next = 100000;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int k = 1; k <= kArticles; ++k) {
            const QByteArray description = QStringLiteral("Article %1").arg(k).toUtf8();
            sqlite3_bind_int(insert, 1, ++next);
            sqlite3_bind_text(insert, 2, description.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, k % 7 + 1);
            sqlite3_bind_double(insert, 4, k * 1.25);
            sqlite3_bind_text(insert, 5, "R", -1, SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}
BENCHMARK(BM_SqliteHundredInserts)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PlainTransferHundredArticles(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("peer.DEV"));
    writeEstimate(path);
    plainsqlite::Plain peer(path, SQLITE_OPEN_READWRITE);
    sqlite3 *db = peer.db;
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    auto prepare = [db](const char *sql) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        return statement;
    };
    auto run = [](sqlite3_stmt *statement) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
        }
        sqlite3_reset(statement);
    };
    // The first task with a minute gets line 0 and 500 lines, as in the window's benchmark.
    QByteArray task;
    {
        sqlite3_stmt *first = prepare("SELECT TaskIndex FROM Minute WHERE LineNumber = 1 ORDER BY TaskIndex LIMIT 1");
        if (sqlite3_step(first) == SQLITE_ROW)
            task = reinterpret_cast<const char *>(sqlite3_column_text(first, 0));
        sqlite3_finalize(first);
    }
    if (task.isEmpty()) {
        state.SkipWithError("no task with a minute");
        return;
    }
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *clear = prepare("DELETE FROM Minute WHERE TaskIndex = ?");
    sqlite3_bind_text(clear, 1, task.constData(), -1, SQLITE_STATIC);
    run(clear);
    sqlite3_finalize(clear);
    sqlite3_stmt *line = prepare("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, Quantity, PricePerUnit, "
                                 "FreeField) VALUES (?, ?, ?, 'u', ?, ?, '')");
    for (int n = 0; n <= kMinuteLines; ++n) {
        const QByteArray text = n ? QStringLiteral("Ligne %1").arg(n).toUtf8() : QByteArray();
        sqlite3_bind_text(line, 1, task.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int(line, 2, n);
        sqlite3_bind_text(line, 3, text.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(line, 4, n ? 2 : 0);
        sqlite3_bind_double(line, 5, n ? 10 : 0);
        run(line);
    }
    sqlite3_finalize(line);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

    const int at = kMinuteLines / 2;
    sqlite3_stmt *park = prepare("UPDATE Minute SET LineNumber = LineNumber + 20000 WHERE TaskIndex = ? "
                                 "AND LineNumber >= ? AND LineNumber <= 9999");
    sqlite3_stmt *settle =
        prepare("UPDATE Minute SET LineNumber = LineNumber - ? WHERE TaskIndex = ? AND LineNumber >= 20000");
    sqlite3_stmt *insert = prepare(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, Quantity, PricePerUnit, LocalDouble, "
        "SupplyKind, PriceOff, TimePerUnit, TimeUnit, TimeKind, Supplier, Reference, Familly, UserDefinedField, "
        "FreeDouble2, ArticleDate, AlterDate, DatabaseSource, FreeField, IndexForWholeMinute, TotalSupply, "
        "TotalCost) VALUES (?, ?, ?, 'u', ?, ?, 1, 1, 0, 0, '', 1, 'Fournisseur', ?, 'FA', '', 0, 0, 0, "
        "'01 - Tarif.kzb', '', 0, ?, ?)");
    sqlite3_stmt *sum =
        prepare("SELECT SUM(Quantity * PricePerUnit) FROM Minute WHERE TaskIndex = ? AND LineNumber >= 1");
    sqlite3_stmt *lineZero = prepare("UPDATE Minute SET TotalCost = ? WHERE TaskIndex = ? AND LineNumber = 0");
    sqlite3_stmt *taskTotal = prepare("UPDATE WordProc SET WPRPRDataFromMinute = ? WHERE WPRIndex = ?");
    sqlite3_stmt *page = prepare("SELECT LineNumber, Description, Unit, Quantity, PricePerUnit, LocalDouble, "
                                 "SupplyKind, PriceOff, TotalSupply, TimePerUnit, TimeUnit, TotalCost, Reference, "
                                 "Familly, Supplier, FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber >= ? "
                                 "ORDER BY LineNumber LIMIT 50");
    sqlite3_stmt *remove =
        prepare("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber < ?");
    const QList<TransferRecord> records = hundredArticles();
    auto shift = [&](int from, int by) {
        sqlite3_bind_text(park, 1, task.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int(park, 2, from);
        run(park);
        sqlite3_bind_int(settle, 1, 20000 - by);
        sqlite3_bind_text(settle, 2, task.constData(), -1, SQLITE_STATIC);
        run(settle);
    };
    double total = 0;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        shift(at, kArticles);
        for (int k = 0; k < kArticles; ++k) {
            const TransferRecord &r = records[k];
            const QByteArray description = r[kTransferDescription].toUtf8(), reference = r[kTransferReference].toUtf8();
            const double quantity = TextToDouble(r[kTransferQuantity]), price = TextToDouble(r[kTransferPrice]);
            sqlite3_bind_text(insert, 1, task.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 2, at + k);
            sqlite3_bind_text(insert, 3, description.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 4, quantity);
            sqlite3_bind_double(insert, 5, price);
            sqlite3_bind_text(insert, 6, reference.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 7, quantity * price);
            sqlite3_bind_double(insert, 8, quantity * price);
            run(insert);
        }
        sqlite3_bind_text(sum, 1, task.constData(), -1, SQLITE_STATIC);
        if (sqlite3_step(sum) == SQLITE_ROW)
            total = sqlite3_column_double(sum, 0);
        sqlite3_reset(sum);
        sqlite3_bind_double(lineZero, 1, total);
        sqlite3_bind_text(lineZero, 2, task.constData(), -1, SQLITE_STATIC);
        run(lineZero);
        sqlite3_bind_double(taskTotal, 1, total);
        sqlite3_bind_text(taskTotal, 2, task.constData(), -1, SQLITE_STATIC);
        run(taskTotal);
        sqlite3_bind_text(page, 1, task.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int(page, 2, at);
        int shown = 0;
        while (sqlite3_step(page) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(page); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(page, c));
            ++shown;
        }
        sqlite3_reset(page);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        if (shown != 50) {
            state.SkipWithError("the page is not shown");
            break;
        }
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(remove, 1, task.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int(remove, 2, at);
        sqlite3_bind_int(remove, 3, at + kArticles);
        run(remove);
        shift(at + kArticles, -kArticles);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    state.counters["task_total"] = total;
    for (sqlite3_stmt *statement : {park, settle, insert, sum, lineZero, taskTotal, page, remove})
        sqlite3_finalize(statement);
}
BENCHMARK(BM_PlainTransferHundredArticles)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return kz::bench5000::runSuiteBenchmarks(argc, argv);
}
