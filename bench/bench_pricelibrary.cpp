// The price-library conversion of KZ6BATX on a generated library of 20,000
// materials, 15,000 works of five lines in 30 trades and 500 macro-works:
// - BM_Convert: the article database, the 30 group databases and the model
//   estimate (from the installed template) made in a fresh database folder,
//   as "Convertir" makes them;
// - BM_ConvertFloor: the same rows (read back from those databases) inserted
//   by plain SQLite into databases of the same tables and indexes, one
//   transaction each.
// Peak resident memory is printed beside them.

#include "pricelibrary/core/fixture_library_test_support.h"
#include "pricelibrary/core/materials.h"
#include "pricelibrary/core/model_estimate.h"
#include "pricelibrary/core/works.h"

#include "common/estimatefile/estimate_database.h"
#include "common/folders.h"
#include "plain_sqlite.h"
#include "platform/db/location.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace kz::pricelib {
namespace {

// Takes the figure from the line Linux writes as "VmHWM:   123456 kB": substr(6) drops the key,
// stol skips the blanks and stops at the unit, giving 123456. Returns 0 where the file or the line
// is missing. The peak is that of the whole process since its start, so it also covers the
// generation of the library in workload().
long peakResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// What both benchmarks share. The conversion folders are numbered from round, which lives as long
// as the process, so a second call of BM_Convert goes on counting and gets folders that are still
// empty.
struct Workload
{
    std::unique_ptr<TestFolders> folders;
    QString library;
    QString modelTemplate;   // as the build installs it beside the programs
    int round = 0;
};

// Builds the library and the template at the first call and hands out the same object afterwards;
// folders being set marks it as built. The benchmarks call it before their timed loops, so the
// generation is not in their figures.
Workload &workload()
{
    static Workload w;
    if (!w.folders) {
        w.folders = std::make_unique<TestFolders>();
        loadLanguageFileForTests();
        w.library = w.folders->temp() + QStringLiteral("Batiprix/");
        fixture::LibrarySize size;
        size.trades = 30;
        size.materialsPerTrade = 667;   // 20,010 materials
        size.worksPerTrade = 500;       // 15,000 works
        size.linesPerWork = 5;
        size.macroWorks = 500;
        fixture::writeLibrary(w.library, size);
        w.modelTemplate = w.folders->program() + kModelTemplateName;
        CreateEstimateDatabase(w.modelTemplate, true, false, false);
    }
    return w;
}

// One conversion into the fresh folder `folder`; false with the reason skipped.
bool convertInto(benchmark::State &state, const QString &folder)
{
    Workload &w = workload();
    QDir().mkpath(folder);
    // Both callbacks do nothing, so the timings hold no cost of showing progress.
    const ConversionReport report{[](const QString &) {}, [](const QString &) {}};
    // The three steps must keep this order: the articles found here are handed to the works
    // through articlesById, and the top family names to the model estimate. A failure ends the
    // conversion at once, as the later steps would lack their input.
    const MaterialsResult materials = convertMaterials(w.library, folder, kMaterialsDatabaseName, report);
    if (!materials.ok) {
        state.SkipWithError(qPrintable(materials.error));
        return false;
    }
    const WorksResult works = buildGroupDatabases(w.library, folder, 3, materials.articlesById, report);
    if (!works.error.isEmpty()) {
        state.SkipWithError(qPrintable(works.error));
        return false;
    }
    const ModelResult model =
        makeModelEstimate(w.library, w.modelTemplate, db::databaseLocation(folder, modelEstimateName(QDateTime::currentDateTime())),
                          materials.topFamilyNames, report);
    if (!model.ok) {
        state.SkipWithError(qPrintable(model.error));
        return false;
    }
    return true;
}

// Each iteration converts into a folder of its own. Only the making of its name is outside the
// timing; creating the folder is done by convertInto and counts.
void BM_Convert(benchmark::State &state)
{
    Workload &w = workload();
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = w.folders->data() + QStringLiteral("bases%1/").arg(++w.round);
        state.ResumeTiming();
        // SkipWithError has already been called inside convertInto; leaving the loop keeps the
        // next iteration from starting on a failed state.
        if (!convertInto(state, folder))
            break;
    }
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024.0;
}
// Three iterations are fixed here, where the benchmark library would otherwise choose the number
// itself.
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond)->Iterations(3);

// A database's tables and rows, read once to be written again, with the
// indexes the same inserts keep up to date.
struct Table
{
    QByteArray create, insert;
    std::vector<QByteArray> indexes;
    std::vector<std::vector<QByteArray>> rows;   // texts; null as an empty array with a marker
    // SQLite's type code of each value, parallel to rows: types[r][c] tells writeTables how
    // rows[r][c] has to be bound, and is what tells a null from an empty text.
    std::vector<std::vector<int>> types;
};

// Reads a whole database into memory, so that the timed part of the floor has only writing to do.
std::vector<Table> tablesOf(const QString &path)
{
    std::vector<Table> tables;
    plainsqlite::Plain source(path);
    sqlite3_stmt *schema = nullptr;
    sqlite3_prepare_v2(source.db, "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND sql IS NOT NULL", -1,
                       &schema, nullptr);
    while (sqlite3_step(schema) == SQLITE_ROW) {
        Table table;
        const QByteArray name = reinterpret_cast<const char *>(sqlite3_column_text(schema, 0));
        table.create = reinterpret_cast<const char *>(sqlite3_column_text(schema, 1));
        sqlite3_stmt *rows = nullptr;
        sqlite3_prepare_v2(source.db, "SELECT * FROM \"" + name + "\"", -1, &rows, nullptr);
        const int columns = sqlite3_column_count(rows);
        // One placeholder per column: for three columns the repeated text is "?,?,?," and chopping
        // its last character leaves "?,?,?".
        table.insert = "INSERT INTO \"" + name + "\" VALUES (" + QByteArray("?,").repeated(columns).chopped(1) + ")";
        sqlite3_stmt *indexes = nullptr;
        // The indexes SQLite makes by itself for keys and unique columns have no SQL text. They
        // are left out because the CREATE TABLE statement brings them back.
        sqlite3_prepare_v2(source.db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name = ?",
                           -1, &indexes, nullptr);
        sqlite3_bind_text(indexes, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(indexes) == SQLITE_ROW)
            table.indexes.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(indexes, 0)));
        sqlite3_finalize(indexes);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            std::vector<QByteArray> values;
            std::vector<int> types;
            for (int c = 0; c < columns; ++c) {
                // The type has to be asked before the value is fetched, because fetching a number
                // as a blob converts it and the type is then no longer defined. The integer 42
                // arrives as the text "42", which writeTables turns back with toLongLong.
                types.push_back(sqlite3_column_type(rows, c));
                values.emplace_back(reinterpret_cast<const char *>(sqlite3_column_blob(rows, c)),
                                    sqlite3_column_bytes(rows, c));
            }
            table.rows.push_back(std::move(values));
            table.types.push_back(std::move(types));
        }
        sqlite3_finalize(rows);
        tables.push_back(std::move(table));
    }
    sqlite3_finalize(schema);
    return tables;
}

void writeTables(const QString &path, const std::vector<Table> &tables)
{
    plainsqlite::Plain target(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_exec(target.db, "BEGIN", nullptr, nullptr, nullptr);
    for (const Table &table : tables) {
        sqlite3_exec(target.db, table.create.constData(), nullptr, nullptr, nullptr);
        // The indexes are made before the rows go in, so each insert pays for keeping them up to
        // date.
        for (const QByteArray &index : table.indexes)
            sqlite3_exec(target.db, index.constData(), nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(target.db, table.insert.constData(), -1, &insert, nullptr);
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
                const QByteArray &value = table.rows[r][c];
                switch (table.types[r][c]) {
                case SQLITE_NULL:
                    sqlite3_bind_null(insert, int(c) + 1);
                    break;
                case SQLITE_INTEGER:
                    sqlite3_bind_int64(insert, int(c) + 1, value.toLongLong());
                    break;
                case SQLITE_FLOAT:
                    sqlite3_bind_double(insert, int(c) + 1, value.toDouble());
                    break;
                case SQLITE_BLOB:
                    // SQLITE_STATIC lets SQLite use the bytes without copying them. This holds
                    // because tables is not changed and outlives the step below.
                    sqlite3_bind_blob(insert, int(c) + 1, value.constData(), int(value.size()), SQLITE_STATIC);
                    break;
                default:
                    sqlite3_bind_text(insert, int(c) + 1, value.constData(), int(value.size()), SQLITE_STATIC);
                }
            }
            sqlite3_step(insert);
            // A reset keeps the old bindings, which does no harm as the next row binds every
            // column again, nulls included.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    sqlite3_exec(target.db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_ConvertFloor(benchmark::State &state)
{
    Workload &w = workload();
    const QString folder = w.folders->data() + QStringLiteral("floor-source/");
    // This conversion only supplies the rows to write and runs before the timed loop.
    if (!convertInto(state, folder))
        return;
    std::vector<std::vector<Table>> databases;
    qint64 rows = 0;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files)) {
        // The -wal and -shm files are SQLite's companions of an open database and hold no tables
        // of their own to read.
        if (file.fileName().endsWith(QLatin1String("-wal")) || file.fileName().endsWith(QLatin1String("-shm")))
            continue;
        databases.push_back(tablesOf(file.absoluteFilePath()));
        for (const Table &table : databases.back())
            rows += qint64(table.rows.size());
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = w.folders->data() + QStringLiteral("floor%1/").arg(++round);
        QDir().mkpath(target);
        state.ResumeTiming();
        // The copies are simply called db1, db2 and so on within the round's folder, since only
        // the writing is measured.
        int n = 0;
        for (const std::vector<Table> &tables : databases)
            writeTables(target + QStringLiteral("db%1").arg(++n), tables);
    }
    state.counters["databases"] = double(databases.size());
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ConvertFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace kz::pricelib

// Initialize takes the benchmark options out of argc and argv, so it has to come before the run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
