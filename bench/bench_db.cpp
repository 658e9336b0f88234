// The database layer against plain SQLite on the Minute table of an estimate:
// 100,000 lines inserted in one transaction, scanned in IndexOnTaskAndLine
// order, sought by 100,000 random keys, and updated one by one. Both sides
// read and write the same fields into the same Qt types, so the ratio of each
// BM_Layer_* to its BM_Sqlite_* is the layer's own cost.
//
// The same four on a PostgreSQL server when KZ_BENCH_SERVER names one
// ("postgresql://127.0.0.1:5432", the role in PGUSER; scripts/test_server.sh
// starts a throwaway one): BM_Server_* through the layer, BM_Libpq_* with
// plain libpq sending the same statements to the same server and decoding
// the same result format. Inserts have two plain floors: BM_Libpq_Insert
// sends the bare statement, BM_Libpq_InsertAsLayer the layer's own (the new
// row's number back, each row in its savepoint, one round trip a row);
// updates likewise: BM_Libpq_Update and BM_Libpq_UpdateAsLayer (each record
// locked as its edit begins, in a savepoint, its write sent with the next
// lock).
// Before each scan, seek and update both tables are
// rewritten and analysed (VACUUM FULL ANALYZE, outside the timing), so the
// two sides read tables of the same size and statistics whatever the
// inserts and the server's own vacuuming left. The server's time varies
// with the machine's load; compare the sides run alternately, e.g.
//   taskset -c 5 bench_db --benchmark_filter='Server|Libpq' --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// and read the medians.
#include "common/estimatefile/estimate_database.h"
#include "platform/db/database.h"
#include "platform/db/text_functions_p.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include "platform/db/location.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QtEndian>

#include <bit>
#include <chrono>
#include <random>
#include <thread>

using namespace kz::db;

namespace {

constexpr int kLines = 100000;
constexpr int kLinesPerTask = 100;

QString taskCode(int task)
{
    return QStringLiteral("01%10000000000").arg(task, 4, 16, QLatin1Char('0')).toUpper();
}

struct Line
{
    QString task;
    int line;
    QString description;
    double quantity;
};

const std::vector<Line> &lines()
{
    static const std::vector<Line> all = [] {
        std::vector<Line> result;
        result.reserve(kLines);
        for (int i = 0; i < kLines; ++i)
            result.push_back({taskCode(i / kLinesPerTask), i % kLinesPerTask + 1,
                              QStringLiteral("Tube cuivre écroui %1 mm").arg(i % 97), double(i % 13) + 0.5});
        return result;
    }();
    return all;
}

const std::vector<int> &randomOrder()
{
    static const std::vector<int> order = [] {
        std::vector<int> result(kLines);
        std::mt19937 random(42);
        for (int &i : result)
            i = int(random() % kLines);
        return result;
    }();
    return order;
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString databasePath(const char *name)
{
    const QString path = folder().filePath(QString::fromLatin1(name));
    if (!QFile::exists(path))
        kz::CreateEstimateDatabase(path, true, true, false);
    return path;
}

// --- Layer --------------------------------------------------------------------

Database &layerDatabase()
{
    static Database db = Workspace::defaultWorkspace().openDatabase(databasePath("layer.dev"));
    return db;
}

void layerInsertAll(Database &db = layerDatabase())
{
    Workspace &workspace = Workspace::defaultWorkspace();
    TransactionGuard guard(workspace);
    Recordset rs = db.openTable(QStringLiteral("Minute"));
    for (const Line &line : lines()) {
        rs.addNew();
        rs.setValue(u"TaskIndex", line.task);
        rs.setValue(u"LineNumber", line.line);
        rs.setValue(u"Description", line.description);
        rs.setValue(u"Quantity", line.quantity);
        rs.update();
    }
    guard.commit();
}

void ensureLayerRows(Database &db = layerDatabase())
{
    if (db.openTable(QStringLiteral("Minute")).recordCount() == 0)
        layerInsertAll(db);
}

void layerInsert(benchmark::State &state, Database &db)
{
    for (auto _ : state) {
        state.PauseTiming();
        db.execute(QStringLiteral("DELETE FROM Minute"));
        state.ResumeTiming();
        layerInsertAll(db);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// One pass of a scan is a function of its own (here and in the plain
// twins), so that a profile can take the passes alone, without the setup.
[[gnu::noinline]] void layerScanOnce(Database &db)
{
    Recordset rs = db.openTable(QStringLiteral("Minute"));
    rs.setIndex(QStringLiteral("IndexOnTaskAndLine"));
    double total = 0;
    qsizetype characters = 0;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        characters += rs.value(u"TaskIndex").toString().size() + rs.value(u"Description").toString().size();
        total += rs.value(u"LineNumber").toInt() + rs.value(u"Quantity").toDouble();
    }
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(characters);
}

void layerScan(benchmark::State &state, Database &db)
{
    ensureLayerRows(db);
    for (auto _ : state)
        layerScanOnce(db);
    state.SetItemsProcessed(state.iterations() * kLines);
}

void layerSeek(benchmark::State &state, Database &db)
{
    ensureLayerRows(db);
    Recordset rs = db.openTable(QStringLiteral("Minute"));
    rs.setIndex(QStringLiteral("IndexOnTaskAndLine"));
    for (auto _ : state) {
        double total = 0;
        for (int i : randomOrder()) {
            const Line &line = lines()[size_t(i)];
            if (rs.seek(SeekComparison::Equal, {line.task, line.line}))
                total += rs.value(u"Quantity").toDouble();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void layerUpdate(benchmark::State &state, Database &db)
{
    ensureLayerRows(db);
    Workspace &workspace = Workspace::defaultWorkspace();
    for (auto _ : state) {
        TransactionGuard guard(workspace);
        Recordset rs = db.openTable(QStringLiteral("Minute"));
        rs.setIndex(QStringLiteral("IndexOnTaskAndLine"));
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            rs.edit();
            rs.setValue(u"Quantity", rs.value(u"Quantity").toDouble() + 1);
            rs.update();
        }
        guard.commit();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_Layer_Insert(benchmark::State &state) { layerInsert(state, layerDatabase()); }
void BM_Layer_Scan(benchmark::State &state) { layerScan(state, layerDatabase()); }
void BM_Layer_Seek(benchmark::State &state) { layerSeek(state, layerDatabase()); }
void BM_Layer_Update(benchmark::State &state) { layerUpdate(state, layerDatabase()); }

// --- The layer on a server ------------------------------------------------------------

QString benchServer()
{
    return qEnvironmentVariable("KZ_BENCH_SERVER");
}

// A server database with the estimate's Minute table, made afresh once per run.
QString serverLocation(const char *name)
{
    const QString location = databaseLocation(benchServer(), QStringLiteral("kzbench/") + QString::fromLatin1(name));
    static QStringList made;
    if (!made.contains(location)) {
        // The sessions of a run that just ended may still be closing on the
        // server: the database is "in use" for a moment.
        for (int attempt = 1;; ++attempt) {
            try {
                removeDatabase(location);
                break;
            } catch (const Error &error) {
                if (error.number() != engine::kFileInUse || attempt == 50)
                    throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        const TableDef minute = layerDatabase().tableDef(QStringLiteral("Minute"));
        Workspace workspace;
        workspace.createDatabase(location).createTable(minute);
        made << location;
    }
    return location;
}

// Brings a bench database's table to a state that does not depend on what
// ran before: rewritten without its dead rows, with fresh statistics.
void settleServerTable(const char *name)
{
    const QByteArray server = benchServer().toUtf8(), database = QByteArrayLiteral("kzbench/") + name;
    const char *keywords[] = {"dbname", "dbname", nullptr};
    const char *values[] = {server.constData(), database.constData(), nullptr};
    PGconn *conn = PQconnectdbParams(keywords, values, 1);
    PQclear(PQexec(conn, "VACUUM FULL ANALYZE minute"));
    PQfinish(conn);
}

Database &serverDatabase()
{
    static Database db = Workspace::defaultWorkspace().openDatabase(serverLocation("layer"));
    return db;
}

bool skipWithoutServer(benchmark::State &state)
{
    if (!benchServer().isEmpty())
        return false;
    state.SkipWithError("KZ_BENCH_SERVER names no server");
    return true;
}

void BM_Server_Insert(benchmark::State &state)
{
    if (!skipWithoutServer(state))
        layerInsert(state, serverDatabase());
}
void BM_Server_Scan(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    ensureLayerRows(serverDatabase());
    settleServerTable("layer");
    layerScan(state, serverDatabase());
}
void BM_Server_Seek(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    ensureLayerRows(serverDatabase());
    settleServerTable("layer");
    layerSeek(state, serverDatabase());
}
void BM_Server_Update(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    ensureLayerRows(serverDatabase());
    settleServerTable("layer");
    layerUpdate(state, serverDatabase());
}

// --- Plain libpq on the same server ------------------------------------------------------

PGconn *plainServer()
{
    static PGconn *conn = [] {
        const QByteArray server = benchServer().toUtf8();
        serverLocation("plain"); // made afresh
        const QByteArray name = QByteArrayLiteral("kzbench/plain");
        const char *keywords[] = {"dbname", "dbname", nullptr};
        const char *values[] = {server.constData(), name.constData(), nullptr};
        return PQconnectdbParams(keywords, values, 1);
    }();
    return conn;
}

void exec(const char *sql)
{
    PQclear(PQexec(plainServer(), sql));
}

void prepareServer(const char *name, const char *sql)
{
    PQclear(PQprepare(plainServer(), name, sql, 0, nullptr));
}

void plainServerInsertAll()
{
    exec("BEGIN");
    for (const Line &line : lines()) {
        const QByteArray task = line.task.toUtf8(), number = QByteArray::number(line.line), description = line.description.toUtf8(),
                         quantity = QByteArray::number(line.quantity, 'g', 17);
        const char *values[] = {task.constData(), number.constData(), description.constData(), quantity.constData()};
        PQclear(PQexecPrepared(plainServer(), "insert", 4, values, nullptr, nullptr, 0));
    }
    exec("COMMIT");
}

// The same rows as the layer writes them through a table recordset inside a
// transaction: its statement (the new row's number comes back, for the
// recordset's LastModified), each in its own savepoint so that a refused row
// leaves the transaction as it was, the three in one round trip.
void plainServerInsertAllAsLayer()
{
    PGconn *conn = plainServer();
    exec("BEGIN");
    for (const Line &line : lines()) {
        const QByteArray task = line.task.toUtf8(), number = QByteArray::number(line.line), description = line.description.toUtf8(),
                         quantity = QByteArray::number(line.quantity, 'g', 17);
        const char *values[] = {task.constData(), number.constData(), description.constData(), quantity.constData()};
        PQenterPipelineMode(conn);
        PQsendQueryParams(conn, "SAVEPOINT kz_statement", 0, nullptr, nullptr, nullptr, nullptr, 0);
        PQsendQueryPrepared(conn, "insertReturning", 4, values, nullptr, nullptr, 0);
        PQsendQueryParams(conn, "RELEASE kz_statement", 0, nullptr, nullptr, nullptr, nullptr, 0);
        PQpipelineSync(conn);
        qint64 rowid = 0;
        for (int statement = 0; statement < 3; ++statement) {
            PGresult *result = PQgetResult(conn);
            if (statement == 1)
                rowid = QByteArray(PQgetvalue(result, 0, 0)).toLongLong();
            PQclear(result);
            while (PGresult *more = PQgetResult(conn))
                PQclear(more);
        }
        PQclear(PQgetResult(conn)); // the sync
        PQexitPipelineMode(conn);
        benchmark::DoNotOptimize(rowid);
    }
    exec("COMMIT");
}

void ensurePlainServerRows()
{
    static bool prepared = false;
    if (!prepared) {
        prepareServer("insert", "INSERT INTO minute (taskindex, linenumber, description, quantity) VALUES ($1, $2, $3, $4)");
        prepareServer("insertReturning", "INSERT INTO minute (taskindex, linenumber, description, quantity) VALUES ($1, $2, $3, $4)"
                                         " RETURNING kz_rowid");
        prepareServer("seek", "SELECT quantity FROM minute WHERE taskindex = $1 AND linenumber = $2");
        prepareServer("update", "UPDATE minute SET quantity = $1 WHERE kz_rowid = $2");
        prepareServer("lock", "SELECT kz_rowid FROM minute WHERE kz_rowid = $1 FOR UPDATE");
        prepared = true;
    }
    PGresult *count = PQexec(plainServer(), "SELECT count(*) FROM minute");
    const bool empty = QByteArray(PQgetvalue(count, 0, 0)).toInt() == 0;
    PQclear(count);
    if (empty)
        plainServerInsertAll();
}

// Every row of a statement in the table's index order, as the layer reads a
// table recordset: through a cursor, in one round trip, in binary format
// (in its own transaction unless one is open).
PGresult *plainServerReadAll(const char *select)
{
    PGconn *conn = plainServer();
    const QByteArray declare = QByteArrayLiteral("DECLARE rows NO SCROLL CURSOR FOR ") + select;
    const bool own = PQtransactionStatus(conn) == PQTRANS_IDLE;
    std::vector<std::pair<const char *, int>> statements; // text, result format
    if (own)
        statements.push_back({"BEGIN", 0});
    statements.push_back({declare.constData(), 0});
    statements.push_back({"FETCH ALL FROM rows", 1});
    const size_t fetch = statements.size() - 1;
    statements.push_back({own ? "COMMIT" : "CLOSE rows", 0});
    PQenterPipelineMode(conn);
    for (const auto &[text, format] : statements)
        PQsendQueryParams(conn, text, 0, nullptr, nullptr, nullptr, nullptr, format);
    PQpipelineSync(conn);
    PGresult *rows = nullptr;
    for (size_t i = 0; i < statements.size(); ++i) {
        PGresult *result = PQgetResult(conn);
        while (PGresult *more = PQgetResult(conn))
            PQclear(more);
        if (i == fetch)
            rows = result;
        else
            PQclear(result);
    }
    PQclear(PQgetResult(conn)); // the sync
    PQexitPipelineMode(conn);
    return rows;
}

qint64 bigintCell(const PGresult *result, int row, int column)
{
    return qFromBigEndian<qint64>(PQgetvalue(result, row, column));
}

double doubleCell(const PGresult *result, int row, int column)
{
    return std::bit_cast<double>(qFromBigEndian<quint64>(PQgetvalue(result, row, column)));
}

QString textCell(const PGresult *result, int row, int column)
{
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

// Two floors: the bare statement a program that needs neither the new
// rows' numbers nor to go on after a refused row would send, and the layer's
// own statements (plainServerInsertAllAsLayer).
void plainServerInsert(benchmark::State &state, void (*insertAll)())
{
    if (skipWithoutServer(state))
        return;
    ensurePlainServerRows();
    for (auto _ : state) {
        state.PauseTiming();
        exec("DELETE FROM minute");
        state.ResumeTiming();
        insertAll();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_Libpq_Insert(benchmark::State &state) { plainServerInsert(state, plainServerInsertAll); }
void BM_Libpq_InsertAsLayer(benchmark::State &state) { plainServerInsert(state, plainServerInsertAllAsLayer); }

[[gnu::noinline]] void plainServerScanOnce()
{
    PGresult *scan = plainServerReadAll("SELECT kz_rowid, taskindex, linenumber, description, quantity FROM minute"
                                        " ORDER BY taskindex NULLS FIRST, linenumber NULLS FIRST");
    double total = 0;
    qsizetype characters = 0;
    std::vector<qint64> rowids(size_t(PQntuples(scan)));
    for (int row = 0; row < PQntuples(scan); ++row) {
        rowids[size_t(row)] = bigintCell(scan, row, 0);
        characters += textCell(scan, row, 1).size() + textCell(scan, row, 3).size();
        total += int(bigintCell(scan, row, 2)) + doubleCell(scan, row, 4);
    }
    benchmark::DoNotOptimize(rowids.data());
    PQclear(scan);
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(characters);
}

void BM_Libpq_Scan(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    ensurePlainServerRows();
    settleServerTable("plain");
    for (auto _ : state)
        plainServerScanOnce();
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_Libpq_Seek(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    ensurePlainServerRows();
    settleServerTable("plain");
    for (auto _ : state) {
        double total = 0;
        for (int i : randomOrder()) {
            const Line &line = lines()[size_t(i)];
            const QByteArray task = line.task.toUtf8(), number = QByteArray::number(line.line);
            const char *values[] = {task.constData(), number.constData()};
            PGresult *found = PQexecPrepared(plainServer(), "seek", 2, values, nullptr, nullptr, 0);
            if (PQntuples(found) > 0)
                total += QByteArray(PQgetvalue(found, 0, 0)).toDouble();
            PQclear(found);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_Libpq_Update(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    ensurePlainServerRows();
    settleServerTable("plain");
    for (auto _ : state) {
        exec("BEGIN");
        PGresult *rows = plainServerReadAll("SELECT kz_rowid, taskindex, linenumber, quantity FROM minute"
                                            " ORDER BY taskindex NULLS FIRST, linenumber NULLS FIRST");
        for (int row = 0; row < PQntuples(rows); ++row) {
            const QByteArray quantity = QByteArray::number(doubleCell(rows, row, 3) + 1, 'g', 17);
            const QByteArray rowid = QByteArray::number(bigintCell(rows, row, 0));
            const char *values[] = {quantity.constData(), rowid.constData()};
            PQclear(PQexecPrepared(plainServer(), "update", 2, values, nullptr, nullptr, 0));
        }
        PQclear(rows);
        exec("COMMIT");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// The same walk with the layer's statements: each record locked when its
// edit begins (inside its own savepoint, so that a refused lock or write
// leaves the transaction as it was), its write sent with the next lock, one
// round trip a row.
void BM_Libpq_UpdateAsLayer(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    ensurePlainServerRows();
    settleServerTable("plain");
    PGconn *conn = plainServer();
    const auto roundTrip = [conn](const std::vector<std::pair<const char *, std::vector<const char *>>> &statements) {
        PQenterPipelineMode(conn);
        for (const auto &[name, values] : statements) {
            if (values.empty())
                PQsendQueryParams(conn, name, 0, nullptr, nullptr, nullptr, nullptr, 0);
            else
                PQsendQueryPrepared(conn, name, int(values.size()), values.data(), nullptr, nullptr, 0);
        }
        PQpipelineSync(conn);
        for (size_t i = 0; i < statements.size(); ++i) {
            PQclear(PQgetResult(conn));
            while (PGresult *more = PQgetResult(conn))
                PQclear(more);
        }
        PQclear(PQgetResult(conn)); // the sync
        PQexitPipelineMode(conn);
    };
    for (auto _ : state) {
        exec("BEGIN");
        PGresult *rows = plainServerReadAll("SELECT kz_rowid, taskindex, linenumber, quantity FROM minute"
                                            " ORDER BY taskindex NULLS FIRST, linenumber NULLS FIRST");
        QByteArray pendingQuantity, pendingRowid;
        for (int row = 0; row < PQntuples(rows); ++row) {
            const QByteArray rowid = QByteArray::number(bigintCell(rows, row, 0));
            std::vector<std::pair<const char *, std::vector<const char *>>> statements;
            if (!pendingRowid.isEmpty()) {
                statements.push_back({"update", {pendingQuantity.constData(), pendingRowid.constData()}});
                statements.push_back({"RELEASE kz_edit", {}});
            }
            statements.push_back({"SAVEPOINT kz_edit", {}});
            statements.push_back({"lock", {rowid.constData()}});
            roundTrip(statements);
            pendingQuantity = QByteArray::number(doubleCell(rows, row, 3) + 1, 'g', 17);
            pendingRowid = rowid;
        }
        if (!pendingRowid.isEmpty())
            roundTrip({{"update", {pendingQuantity.constData(), pendingRowid.constData()}}, {"RELEASE kz_edit", {}}});
        PQclear(rows);
        exec("COMMIT");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// --- Plain SQLite -----------------------------------------------------------------

sqlite3 *plainDatabase()
{
    static sqlite3 *db = [] {
        sqlite3 *opened = nullptr;
        sqlite3_open_v2(QFile::encodeName(databasePath("plain.dev")).constData(), &opened, SQLITE_OPEN_READWRITE, nullptr);
        kz::db::registerTextFunctions(opened); // the table's columns use the layer's collation
        sqlite3_exec(opened, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        return opened;
    }();
    return db;
}

sqlite3_stmt *prepare(const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(plainDatabase(), sql, -1, &stmt, nullptr);
    return stmt;
}

void bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt *stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)), sqlite3_column_bytes(stmt, column));
}

void plainInsertAll()
{
    sqlite3_exec(plainDatabase(), "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = prepare("INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity) VALUES (?, ?, ?, ?)");
    for (const Line &line : lines()) {
        bindText(insert, 1, line.task);
        sqlite3_bind_int(insert, 2, line.line);
        bindText(insert, 3, line.description);
        sqlite3_bind_double(insert, 4, line.quantity);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(plainDatabase(), "COMMIT", nullptr, nullptr, nullptr);
}

void ensurePlainRows()
{
    sqlite3_stmt *count = prepare("SELECT count(*) FROM Minute");
    sqlite3_step(count);
    const bool empty = sqlite3_column_int(count, 0) == 0;
    sqlite3_finalize(count);
    if (empty)
        plainInsertAll();
}

void BM_Sqlite_Insert(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(plainDatabase(), "DELETE FROM Minute", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        plainInsertAll();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_Sqlite_Scan(benchmark::State &state)
{
    ensurePlainRows();
    for (auto _ : state) {
        sqlite3_stmt *scan = prepare("SELECT TaskIndex, LineNumber, Quantity, Description FROM Minute ORDER BY TaskIndex, LineNumber");
        double total = 0;
        qsizetype characters = 0;
        while (sqlite3_step(scan) == SQLITE_ROW) {
            characters += columnText(scan, 0).size() + columnText(scan, 3).size();
            total += sqlite3_column_int(scan, 1) + sqlite3_column_double(scan, 2);
        }
        sqlite3_finalize(scan);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_Sqlite_Seek(benchmark::State &state)
{
    ensurePlainRows();
    sqlite3_stmt *seek = prepare("SELECT Quantity FROM Minute WHERE TaskIndex = ? AND LineNumber = ?");
    for (auto _ : state) {
        double total = 0;
        for (int i : randomOrder()) {
            const Line &line = lines()[size_t(i)];
            bindText(seek, 1, line.task);
            sqlite3_bind_int(seek, 2, line.line);
            if (sqlite3_step(seek) == SQLITE_ROW)
                total += sqlite3_column_double(seek, 0);
            sqlite3_reset(seek);
        }
        benchmark::DoNotOptimize(total);
    }
    sqlite3_finalize(seek);
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_Sqlite_Update(benchmark::State &state)
{
    ensurePlainRows();
    for (auto _ : state) {
        sqlite3_exec(plainDatabase(), "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *scan = prepare("SELECT rowid, Quantity FROM Minute ORDER BY TaskIndex, LineNumber");
        sqlite3_stmt *update = prepare("UPDATE Minute SET Quantity = ? WHERE rowid = ?");
        while (sqlite3_step(scan) == SQLITE_ROW) {
            sqlite3_bind_double(update, 1, sqlite3_column_double(scan, 1) + 1);
            sqlite3_bind_int64(update, 2, sqlite3_column_int64(scan, 0));
            sqlite3_step(update);
            sqlite3_reset(update);
        }
        sqlite3_finalize(scan);
        sqlite3_finalize(update);
        sqlite3_exec(plainDatabase(), "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// What every benchmark reads, made before any is timed: the 100,000 lines,
// the random keys and both SQLite files with their empty tables. Built on
// first use instead, they fell into the first timed insert.
void buildFixture()
{
    benchmark::DoNotOptimize(lines().data());
    benchmark::DoNotOptimize(randomOrder().data());
    benchmark::DoNotOptimize(&layerDatabase());
    benchmark::DoNotOptimize(plainDatabase());
}

} // namespace

BENCHMARK(BM_Layer_Insert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_Insert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layer_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layer_Seek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_Seek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layer_Update)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_Insert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpq_Insert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpq_InsertAsLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpq_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_Seek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpq_Seek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_Update)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpq_Update)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpq_UpdateAsLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_Update)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    buildFixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
