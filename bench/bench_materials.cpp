// The bill of materials over three archived copies of the workload
// "estimate-5000" with three detail lines per leaf drawn from its generator
// (3 x 13,167 = 39,501 lines):
//
//   BM_BuildBill           the build: private copies, checks, every line written
//                          into the indexed table (target: 2 s)
//   BM_PeerInsertSelect    plain SQLite copying the same lines into the same
//                          indexed table with INSERT ... SELECT
//   BM_SortOrder/n         the list shown in order n: the table opened on its
//                          index and a screen of 40 rows read (target: 50 ms)
//   BM_GroupView           the group table of the first order filled and shown
//                          (target: 200 ms)
//   BM_ExportDetail        the sheet of the detail view made and written as
//                          .xlsx (target: 2 s)
//   BM_ExportSheetOnly     the same sheet laid out, not written
//   BM_ExportByLibreOffice LibreOffice opening the same .xlsx headless and
//                          writing it again (skipped without LibreOffice)
//   BM_TenderImport        a tender of 5,001 rows (the root, 100 chapters of 49
//                          tasks) read and built into a new estimate (target: 2 s)

#include "estimate_5000.h"
#include "plain_sqlite.h"

#include "estimating/boqtools/bill_of_materials.h"
#include "estimating/documents/tender_import.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

using namespace kz;

// The fixture picks an entry with article % 7, so the 7 there has to follow the length of this
// list: a larger divisor would read past its end.
const char *const kSuppliers[] = {"LAFARGE", "Weber", "Placo", "Knauf", "Saint-Gobain", "Wavin", "Legrand"};

// The constructor does all the work: it writes one estimate, replaces its detail lines, then fans
// the finished file out into three archives for the build and three plain databases for the peer.
// Both sides therefore start from the same rows.
struct Workbench
{
    // Owns the files made below; QTemporaryDir deletes the directory when the workbench is
    // destroyed, so the paths in the lists are good only as long as this object lives.
    QTemporaryDir folder;
    QStringList archives;
    QStringList databases; // plain copies for the peer
    int lines = 0;

    Workbench()
    {
        const QString path = folder.filePath(QStringLiteral("Large.DEV"));
        bench5000::writeEstimate(path);
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        db::TransactionGuard guard(workspace);
        database.execute(QStringLiteral("DELETE * FROM Minute WHERE LineNumber >= 1"));
        bench5000::Draws draws;
        for (const bench5000::Task &task : bench5000::workloadTasks(bench5000::Workload())) {
            // A task without a cost gets no detail lines and does not count towards the total.
            if (task.cost == 0)
                continue;
            // The task is found by task.code, the same value that its new lines carry in
            // TaskIndex; that shared code ties the lines to their task.
            database.execute(QStringLiteral("UPDATE WordProc SET WPRIsAMinute = ?, WPRInternalQuantity = 2 "
                                            "WHERE WPRIndex = ?"),
                             {true, task.code});
            for (int line = 1; line <= 3; ++line) {
                // The article number decides the description, reference, supplier, family and user
                // field, so equal articles agree in all of them and the groups have repeated
                // values. Article 123 gives REF-123, the supplier at index 4 (123 % 7), F8 (123 %
                // 23) and U2 (123 % 11).
                const int article = int(draws.next() % 400);
                // The values stand in a braced list, which C++ evaluates from left to right, so
                // quantity, price and supply kind take their draws in a fixed order. A draw of
                // 1234 gives the quantity (1234 % 999 + 1) / 10 = 23.6; adding 1 before dividing
                // keeps a draw of 0 from giving a zero quantity. The two totals are the constants
                // 10 and 12, not quantity times price.
                database.execute(
                    QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Reference, Supplier, "
                                   "Familly, UserDefinedField, Unit, Quantity, PricePerUnit, LocalDouble, SupplyKind, "
                                   "TotalSupply, TotalCost, FreeField) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, 'u', ?, ?, 1, ?, ?, ?, '')"),
                    {task.code, line, QStringLiteral("Article %1").arg(article), QStringLiteral("REF-%1").arg(article),
                     QString::fromLatin1(kSuppliers[article % 7]), QStringLiteral("F%1").arg(article % 23),
                     QStringLiteral("U%1").arg(article % 11), double(draws.next() % 999 + 1) / 10,
                     double(draws.next() % 99999 + 1) / 100, int(draws.next() % 10), 10.0, 12.0});
                ++lines;
            }
        }
        // The commit and the close must come before the copies: QFile::copy takes the file as it
        // stands on disk and knows nothing of rows still held in an open transaction.
        guard.commit();
        database.close();
        for (const char *name : {"A", "B", "C"}) {
            const QString copy = folder.filePath(QString::fromLatin1(name) + QStringLiteral(".DEV"));
            QFile::copy(path, copy);
            // Copied from the original rather than from the file about to be archived, so it does
            // not depend on what archiving does to that file.
            const QString plain = folder.filePath(QString::fromLatin1(name) + QStringLiteral("-plain.DEV"));
            QFile::copy(path, plain);
            databases << plain;
            ZipOrUnzipEstimate(copy, QString(), ArchiveMode::Beside);
            // The archive's path is composed here, not returned by the call: A.DEV is expected to
            // give A.DVZ in the same folder.
            archives << folder.filePath(QString::fromLatin1(name) + QStringLiteral(".DVZ"));
        }
        // The loop counted the lines of one file, and three copies exist: 13,167 becomes 39,501.
        lines *= 3;
    }
};

// The static is constructed at the first call and then shared. Benchmarks call this before their
// timing loop, so the slow setup stays out of the measured time.
Workbench &bench()
{
    static Workbench workbench;
    return workbench;
}

// A bill built once for the view's benchmarks.
const QString &builtBill()
{
    // The lambda runs once, with the same archives, filter and target path as BM_BuildBill, so a
    // later run of that benchmark writes the same bill over this one.
    static const QString path = [] {
        buildBillOfMaterials(bench().archives, BillLineFilter::All, BillKindNames(), billOfMaterialsDatabasePath());
        return billOfMaterialsDatabasePath();
    }();
    return path;
}

void BM_BuildBill(benchmark::State &state)
{
    Workbench &w = bench();
    BillBuildResult result;
    for (auto _ : state)
        result = buildBillOfMaterials(w.archives, BillLineFilter::All, BillKindNames(), billOfMaterialsDatabasePath());
    state.counters["lines"] = result.lines;
    // Only the last iteration's result is examined. The texts of the messages shown so far become
    // the error text of the benchmark.
    if (!result.built)
        if (auto *scripted = dynamic_cast<ScriptedPrompts *>(&prompts()))
            state.SkipWithError(qPrintable(scripted->messageTexts().join(QLatin1Char('|'))));
}
BENCHMARK(BM_BuildBill)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeerInsertSelect(benchmark::State &state)
{
    // The peer reads the plain copies because SQLite attaches database files, not archives.
    Workbench &w = bench();
    const QString target = w.folder.filePath(QStringLiteral("peer.TMP"));
    // One list serves both the INSERT and the SELECT, so the columns pair up by position; a name
    // added here must exist in both tables.
    const char *fields = "TaskIndex, LineNumber, Description, Unit, Quantity, PricePerUnit, LocalDouble, SupplyKind, "
                         "PriceOff, CoeffOnPrice, TotalSupply, TimePerUnit, TimeUnit, TimeKind, CoeffOnTime, TotalTime, "
                         "TotalAmountForTime, TotalCost, Supplier, Reference, Familly, UserDefinedField, ArticleDate, "
                         "AlterDate, DatabaseSource, FreeField, KSPForSupply, KSPForTime, LineSellingPrice";
    int copied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The target is prepared while the clock is stopped; opening the connection and copying
        // the rows are timed.
        createBillOfMaterialsDatabase(target);
        state.ResumeTiming();
        plainsqlite::Plain plain(target, SQLITE_OPEN_READWRITE);
        sqlite3_exec(plain.db, "BEGIN", nullptr, nullptr, nullptr);
        copied = 0;
        for (const QString &source : w.databases) {
            const QByteArray attach = "ATTACH DATABASE '" + QFile::encodeName(source) + "' AS src";
            sqlite3_exec(plain.db, attach.constData(), nullptr, nullptr, nullptr);
            const QByteArray copy = QByteArray("INSERT INTO ReindexTable (") + fields + ") SELECT " + fields +
                                    " FROM src.Minute WHERE LineNumber >= 1 AND Quantity <> 0";
            sqlite3_exec(plain.db, copy.constData(), nullptr, nullptr, nullptr);
            copied += sqlite3_changes(plain.db);
            sqlite3_exec(plain.db, "DETACH DATABASE src", nullptr, nullptr, nullptr);
        }
        sqlite3_exec(plain.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.counters["lines"] = copied;
}
BENCHMARK(BM_PeerInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortOrder(benchmark::State &state)
{
    const QString &path = builtBill();
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    const int order = int(state.range(0));
    int count = 0;
    for (auto _ : state) {
        // The table is reopened in each iteration, so the opening, the choice of index and the
        // count belong to the measured time.
        db::Recordset lines = database.openTable(QString::fromLatin1(kBillLinesTable));
        lines.setIndex(QString::fromLatin1(billSortOrder(order).index));
        count = lines.recordCount();
        lines.moveFirst();
        // The eof test ends the loop early for a bill of fewer than 40 rows.
        for (int row = 0; row < 40 && !lines.eof(); ++row) {
            benchmark::DoNotOptimize(lines.value(u"Description"));
            benchmark::DoNotOptimize(lines.value(u"Quantity"));
            lines.moveNext();
        }
    }
    state.counters["rows"] = count;
}
BENCHMARK(BM_SortOrder)->DenseRange(0, kBillSortOrders - 1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GroupView(benchmark::State &state)
{
    const QString &path = builtBill();
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    const QString table = QString::fromLatin1(billSortOrder(0).groupTable);
    int groups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied outside the timing, so that each fill starts without the groups of the previous
        // iteration.
        database.execute(QStringLiteral("DELETE * FROM ") + table);
        state.ResumeTiming();
        fillBillGroupTable(database, 0);
        db::Recordset rows = database.openTable(table);
        rows.setIndex(QString::fromLatin1(billSortOrder(0).groupIndex));
        groups = rows.recordCount();
        rows.moveFirst();
    }
    state.counters["groups"] = groups;
}
BENCHMARK(BM_GroupView)->Unit(benchmark::kMillisecond)->Iterations(5);

std::vector<BillExportColumn> detailColumns()
{
    std::vector<BillExportColumn> columns;
    for (int n = 0; n < kBillColumns; ++n) {
        const BillGridColumn column = billColumn(n, 0, false, QStringLiteral("Champ"), QStringLiteral("€"));
        // Each grid column gets an entry, even one that is not exported, so entry n stands for
        // grid column n. The fourth value is true only for a detail column that has a field name.
        columns.push_back({column.field, column.caption, column.format, column.inDetail && !column.field.isEmpty(),
                           column.width});
    }
    return columns;
}

void BM_ExportDetail(benchmark::State &state)
{
    const QString &path = builtBill();
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    const std::vector<BillExportColumn> columns = detailColumns();
    int rows = 0;
    for (auto _ : state) {
        // A new workbook for each iteration keeps the rows of one export out of the next.
        sheet::Workbook book;
        billOfMaterialsSheet(database, 0, false, columns, book);
        book.write(billOfMaterialsWorkbookPath(), sheet::FileType::ExcelWorkbook);
        rows = book.lastRow(1);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ExportDetail)->Unit(benchmark::kMillisecond)->Iterations(3);

// The part of the export that lays the sheet out, without writing the file.
void BM_ExportSheetOnly(benchmark::State &state)
{
    // The setup matches BM_ExportDetail, so the difference between the two times is the cost of
    // writing the file.
    const QString &path = builtBill();
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    const std::vector<BillExportColumn> columns = detailColumns();
    int rows = 0;
    for (auto _ : state) {
        sheet::Workbook book;
        billOfMaterialsSheet(database, 0, false, columns, book);
        rows = book.lastRow(1);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ExportSheetOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportByLibreOffice(benchmark::State &state)
{
    const QString &path = builtBill();
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        state.SkipWithError("LibreOffice is not installed");
        return;
    }
    QTemporaryDir folder;
    // The source sits in a subfolder because the converter keeps the base name and writes
    // KZNomenclature.xlsx into the output folder; side by side, the output would fall on its own
    // input.
    const QString source = folder.filePath(QStringLiteral("source/KZNomenclature.xlsx"));
    QDir().mkpath(QFileInfo(source).absolutePath());
    {
        // The inner block ends the lives of the database and the workbook before the conversions
        // are timed.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        sheet::Workbook book;
        billOfMaterialsSheet(database, 0, false, detailColumns(), book);
        book.write(source, sheet::FileType::ExcelWorkbook);
    }
    for (auto _ : state) {
        QProcess convert;
        convert.start(office, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                               QStringLiteral("--outdir"), folder.path(), source});
        // The wait is raised to ten minutes, as Qt's default of 30 seconds could cut a slow
        // conversion short. The exit code is read only once the process has finished.
        if (!convert.waitForFinished(600000) || convert.exitCode() != 0) {
            state.SkipWithError("LibreOffice did not convert the workbook");
            break;
        }
    }
}
BENCHMARK(BM_ExportByLibreOffice)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TenderImport(benchmark::State &state)
{
    QTemporaryDir folder;
    sheet::Workbook book;
    int row = 1;
    // Captures row by reference, so each call fills the next row. A quantity of 0 marks a heading,
    // which gets neither unit nor quantity.
    auto line = [&book, &row](const QString &marker, const QString &number, const QString &text, double quantity) {
        book.setText(1, row, 1, marker);
        book.setText(1, row, 2, number);
        book.setText(1, row, 3, text);
        if (quantity != 0) {
            book.setText(1, row, 4, QStringLiteral("m2"));
            book.setNumber(1, row, 5, quantity);
        }
        ++row;
    };
    line(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("Lycée"), 0);
    for (int chapter = 1; chapter <= 100; ++chapter) {
        line(QStringLiteral("1"), QString::number(chapter), QStringLiteral("Chapitre %1").arg(chapter), 0);
        // Task 4 of chapter 3 is numbered 3.4 and has the quantity 4 * 1.5 = 6. Starting at 1
        // keeps the quantity from being 0, which would turn the task into a heading.
        for (int task = 1; task <= 49; ++task)
            line(QStringLiteral("2"), QStringLiteral("%1.%2").arg(chapter).arg(task),
                 QStringLiteral("Ouvrage %1 du chapitre %2").arg(task).arg(chapter), task * 1.5);
    }
    const QString tender = folder.filePath(QStringLiteral("Lycee.KZS"));
    book.write(tender, sheet::FileType::ExcelWorkbook);
    const QString target = folder.filePath(QStringLiteral("Lycee.DEV"));
    TenderImportResult result;
    for (auto _ : state) {
        state.PauseTiming();
        // The estimate of the previous iteration is removed off the clock, so each build starts
        // without a target file.
        QFile::remove(target);
        state.ResumeTiming();
        sheet::Workbook read;
        read.read(tender);
        const TenderSheet sheet = readTenderSheet(read, false);
        result = buildEstimateFromTender(sheet, tender, target);
    }
    // row points at the next free row: 1 + 100 + 100 * 49 rows leave it at 5,002, hence the 1
    // taken off.
    state.counters["rows"] = row - 1;
    if (result.outcome != TenderImportResult::Outcome::Built)
        state.SkipWithError(qPrintable(result.message));
}
BENCHMARK(BM_TenderImport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return kz::bench5000::runSuiteBenchmarks(argc, argv);
}
