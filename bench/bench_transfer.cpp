// Articles transferred into an open minute, in the real estimate window
// (offscreen) of the workload "estimate-5000":
// - BM_TransferHundredArticles: 100 articles written to the transfer buffer
//   and inserted at the cursor of a minute of 500 lines, as the browser's
//   insertion tool does (the buffer, the undo point, the insertion, the
//   task's recalculation and the grid bound again); an undo between
//   iterations, not counted, takes them out again;
// - BM_SqliteHundredInserts: the peer, plain SQLite inserting the same 100
//   rows into a table of the minute's shape by one prepared statement, in
//   one transaction.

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

} // namespace

int main(int argc, char **argv)
{
    return kz::bench5000::runSuiteBenchmarks(argc, argv);
}
