// The conversion program's work on a client's bill of 10,000 rows by 12
// columns (a reference, a description, a unit, a quantity, two prices and
// six more columns of text and numbers, under a heading row).
//   BM_OpenForeign             the ".xlsx" read, prepared as a conversion sheet
//                              and dressed, as the open command does (target: 2 s)
//   BM_OpenForeignByLibreOffice LibreOffice converting the same file to CSV,
//                              headless (skipped without LibreOffice)
//   BM_SaveSheet               the prepared sheet written as ".xlsx" (target: 1 s)
//   BM_SaveSheetByLibreOffice  LibreOffice converting the CSV back to ".xlsx"
//   BM_MarkerKey               one marker typed on the 10,000th row (target: 16 ms):
//                              the key rule on the sheet
//   BM_MarkerKeyTyped          the same key typed into the sheet window's grid,
//                              the grid repainted (offscreen)
//   BM_Generate, BM_GenerateFloor, BM_Update, BM_Fill, BM_FillFloor: below,
//                              on the workload "estimate-5000"
// Each reports the process's peak memory beside its time ("peak_MB").

#include "conversion/core/conversion_sheet.h"
#include "conversion/core/estimate_generation.h"
#include "conversion/core/sheet_fill.h"
#include "conversion/core/sheet_preparation.h"
#include "conversion/window/main_frame.h"
#include "conversion/window/sheet_window.h"

#include "common/estimatefile/estimate_database.h"
#include "common/estimatefile/option_rows.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/workbook_files.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <functional>
#include <memory>

#include "plain_sqlite.h"

namespace {

using namespace kz;

// Lines of the bill, without its heading row: the file written by Bill has kRows + 1 rows, and the
// counts checked below are reckoned from this number.
constexpr int kRows = 10000;
constexpr int kColumns = 12;

// The peak belongs to the whole process and never falls, so a benchmark run after a heavier one
// reports at least the heavier one's figure. To compare peaks, run one benchmark at a time with
// the library's filter.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes: 204,800 becomes 200 MB.
    return double(usage.ru_maxrss) / 1024.0;
}

// The workbook file lives in a temporary folder that is deleted with this object, so `path` is
// good only as long as the Bill is kept. bill() keeps one until the program ends.
struct Bill
{
    QTemporaryDir folder;
    QString path;

    Bill()
    {
        // Loaded before anything else because conversionSheet() takes its headings from the
        // message table. Conversion5000 calls bill() for this effect alone.
        loadMessageTableFrom(QStringLiteral(KZ_SOURCE_DIR "/resources/"), true);
        sheet::Workbook book;
        const char *headings[] = {"Réf.", "Désignation", "U", "Qté", "P.U.", "Total",
                                  "Lot", "Niveau", "Pièce", "Note", "Poids", "Délai"};
        for (int column = 1; column <= kColumns; ++column)
            book.setText(1, 1, column, QString::fromUtf8(headings[column - 1]));
        // Every value is worked out from the row number, so each run measures the same file. Row 1
        // holds the headings, hence lines from 2 to kRows + 1.
        for (int row = 2; row <= kRows + 1; ++row) {
            // Row 2 gives "1.2", row 100 gives "2.0" and row 250 gives "3.50"; no two rows share a
            // reference.
            book.setText(1, row, 1, QStringLiteral("%1.%2").arg(row / 100 + 1).arg(row % 100));
            book.setText(1, row, 2, QStringLiteral("Ouvrage de maçonnerie numéro %1").arg(row));
            book.setText(1, row, 3, QStringLiteral("m2"));
            book.setNumber(1, row, 4, row * 0.5);
            book.setNumber(1, row, 5, 12.75 + row % 7);
            // The total is a real formula, written without a leading equals sign, so that reading
            // the file also meets 10,000 formulas and not only constants.
            book.setFormula(1, row, 6, QStringLiteral("D%1*E%1").arg(row));
            book.setText(1, row, 7, QStringLiteral("Lot %1").arg(row % 12));
            book.setText(1, row, 8, QStringLiteral("R+%1").arg(row % 5));
            book.setText(1, row, 9, QStringLiteral("Pièce %1").arg(row % 40));
            // Two rows in three get an empty text: row 3 has the note, rows 4 and 5 do not.
            book.setText(1, row, 10, row % 3 ? QString() : QStringLiteral("voir plan"));
            book.setNumber(1, row, 11, row % 90 + 0.25);
            book.setNumber(1, row, 12, row % 30);
        }
        path = folder.filePath(QStringLiteral("Bordereau.xlsx"));
        book.write(path, sheet::FileType::ExcelWorkbook);
    }
};

// Built on the first call and then shared. Each benchmark calls it before its timed loop, so the
// writing of the file is not measured, and a run filtered down to other benchmarks may never pay
// for it.
Bill &bill()
{
    static Bill made;
    return made;
}

// Reads the file into `book`, prepares its current sheet if it is still a foreign one, then
// dresses it. A sheet already of another kind skips the preparation and is only dressed. False
// means that one of the steps failed, and `book` may then be left half done.
bool openForeign(const QString &path, sheet::Workbook &book)
{
    sheet::FileType type = sheet::FileType::Workbook;
    if (book.read(path, &type) != sheet::SheetError::None)
        return false;
    const int sheetNumber = book.currentSheet();
    if (conversion::sheetKind(book, sheetNumber) == conversion::SheetKind::Foreign
        && !conversion::prepareForeignSheet(book, sheetNumber))
        return false;
    return conversion::dressConversionSheet(book, sheetNumber);
}

void BM_OpenForeign(benchmark::State &state)
{
    const QString &path = bill().path;
    for (auto _ : state) {
        // A new workbook each round, because preparation changes the sheet. Its destruction at the
        // end of the round is part of the measured time.
        sheet::Workbook book;
        // The file has 10,001 rows and the prepared sheet must have 10,003, so a read that reports
        // success but loses lines also stops the benchmark.
        if (!openForeign(path, book) || book.lastRow(1) != kRows + 3) {
            state.SkipWithError("the bill was not prepared");
            // SkipWithError only marks the run as failed; the loop has to be left by hand. The
            // other loops do the same.
            break;
        }
        // Uses a result of the work, so that the compiler cannot drop it as unused.
        benchmark::DoNotOptimize(book.lastColumn(1));
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_OpenForeign)->Unit(benchmark::kMillisecond);

// Runs one conversion and waits for it. On failure it has already marked `state` as skipped, so
// callers only need to return or leave their loop.
bool libreOffice(benchmark::State &state, const QString &to, const QString &source, const QString &folder)
{
    // Searched for on the PATH; an empty result means that the program is not there.
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        state.SkipWithError("LibreOffice is not installed");
        return false;
    }
    QProcess convert;
    convert.start(office, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), to,
                           QStringLiteral("--outdir"), folder, source});
    // Waits ten minutes at most. The wait also fails when the process could not be started, so
    // that case ends here as well.
    if (!convert.waitForFinished(600000) || convert.exitCode() != 0) {
        state.SkipWithError("LibreOffice did not convert the workbook");
        return false;
    }
    return true;
}

void BM_OpenForeignByLibreOffice(benchmark::State &state)
{
    QTemporaryDir folder;
    // Its profile made before the conversion is timed.
    if (!libreOffice(state, QStringLiteral("csv"), bill().path, folder.path()))
        return;
    // Each round starts a new LibreOffice process, so the time includes its start and not only the
    // conversion. The same output file is written again every time.
    for (auto _ : state)
        if (!libreOffice(state, QStringLiteral("csv"), bill().path, folder.path()))
            break;
}
// Three rounds are fixed here; otherwise the library would choose the number itself from the time
// one round takes.
BENCHMARK(BM_OpenForeignByLibreOffice)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveSheet(benchmark::State &state)
{
    // Prepared once, before the loop, so that only the writing is measured.
    sheet::Workbook book;
    if (!openForeign(bill().path, book)) {
        state.SkipWithError("the bill was not prepared");
        return;
    }
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("Bordereau conv.xlsx"));
    const WorkbookControl control{book, QStringLiteral("SS"), 0};
    // A result that converts to true means failure here, the reverse of openForeign(). From the
    // second round on, the target already exists and is written over.
    for (auto _ : state)
        if (SaveWorkbookFile(control, target, int(sheet::FileType::ExcelWorkbook))) {
            state.SkipWithError("the sheet was not written");
            break;
        }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_SaveSheet)->Unit(benchmark::kMillisecond);

void BM_SaveSheetByLibreOffice(benchmark::State &state)
{
    QTemporaryDir folder;
    // The CSV gets a subfolder of its own, apart from the ".xlsx" files the timed rounds put in
    // the folder above.
    QDir().mkpath(folder.filePath(QStringLiteral("csv")));
    // This untimed conversion makes the CSV to start from and also leaves LibreOffice's profile
    // ready, so the first timed round does not pay for it.
    if (!libreOffice(state, QStringLiteral("csv"), bill().path, folder.filePath(QStringLiteral("csv"))))
        return;
    const QString csv = folder.filePath(QStringLiteral("csv/Bordereau.csv"));
    for (auto _ : state)
        if (!libreOffice(state, QStringLiteral("xlsx"), csv, folder.path()))
            break;
}
BENCHMARK(BM_SaveSheetByLibreOffice)->Unit(benchmark::kMillisecond)->Iterations(3);

// One sheet serves all the rounds: the key acts on the same cell each time, setting and clearing
// it in turn, so the sheet does not grow as the rounds go on. Both directions must answer Marked.
void BM_MarkerKey(benchmark::State &state)
{
    sheet::Workbook book;
    if (!openForeign(bill().path, book)) {
        state.SkipWithError("the bill was not prepared");
        return;
    }
    const int row = kRows + 2; // the 10,000th row of the bill's lines
    for (auto _ : state) {
        // "x" sets the marker, the next "x" takes it away again.
        if (conversion::applyKey(book, 1, row, 2, QLatin1Char('x')) != conversion::KeyOutcome::Marked) {
            state.SkipWithError("no marker was set");
            break;
        }
    }
    state.counters["peak_MB"] = peakMegabytes();
}
// Shown in microseconds, so the target of 16 ms reads as 16,000 here.
BENCHMARK(BM_MarkerKey)->Unit(benchmark::kMicrosecond);

// The whole path of a key: the event reaches the grid widget, the sheet changes and the grid
// repaints. The difference from BM_MarkerKey is the cost of the window. It needs the QApplication
// made in main().
void BM_MarkerKeyTyped(benchmark::State &state)
{
    conversion::MainFrame frame;
    frame.resize(1200, 800);
    frame.show();
    conversion::SheetWindow *window = frame.OpenSheetFile(bill().path);
    if (!window) {
        state.SkipWithError("the bill was not opened");
        return;
    }
    sheet::SheetView &grid = window->SS();
    const int row = kRows + 2;
    grid.setActiveCell(row, 2);
    // Lets the window finish showing and painting before the loop, so that the first timed key
    // does not carry that work.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // The event is delivered straight to the grid, whichever window has the focus, and the key
        // lands on the active cell set above.
        QTest::keyClick(&grid, 'x');
        // The grid draws what the key changed, as the event loop does.
        QCoreApplication::processEvents();
    }
    // The key toggles the marker, so the cell holds "X" after an odd number of rounds and is empty
    // after an even number. Since the library chooses the number, both are accepted.
    if (window->book().text(1, row, 2) != QLatin1String("X") && window->book().text(1, row, 2) != QString())
        state.SkipWithError("the key set no marker");
    // The typed keys changed the sheet and nothing saves it, so the mark is cleared before the
    // frame is destroyed at the end of the function.
    window->setModified(false);
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_MarkerKeyTyped)->Unit(benchmark::kMillisecond);

// --- From a bill to an estimate and back, on the workload "estimate-5000" ---
// The conversion sheet of the estimate "estimate-5000": its 5,000 tasks in
// depth-first order, one row each, the level's "X" in columns A to F (its
// root task on level 1), reference, description, unit and quantity in I to
// L, the selling-price headings in M and N and the first specific column in O.
//   BM_Generate        the estimate generated from the sheet and written (target: 3 s)
//   BM_GenerateFloor   the same WordProc and Minute rows inserted by plain SQLite
//                      in one transaction into the same new estimate
//   BM_Update          the estimate rebuilt after 50 rows moved: copied, matched,
//                      regenerated keeping the minute lines, put in place (target: 4 s)
//   BM_Fill            units, quantities, selling prices and four per-kind
//                      columns written back into the sheet (target: 2 s)
//   BM_FillFloor       the same cells written into the sheet directly
//   BM_FillReadFloor   what a plain program filling the sheet must do: the
//                      estimate's stored bill read and loaded, the columns of
//                      its tasks the fill reads read by plain SQLite in screen
//                      order, and the same cells written, each task's row
//                      known without looking for its key

constexpr int kTasks5000 = 5000;
// Indexed by level - 1. The full tree would have 1 + 4 + 20 + 100 + 500 + 4,500 = 5,125 tasks, so
// the limit kTasks5000 cuts off its end.
constexpr int kChildren5000[] = {4, 5, 5, 5, 9}; // the sub-tasks of a task of levels 1 to 5
const char *const kUnits5000[] = {"u", "m", "m2", "m3", "kg", "h", "ens"};

// One line of the conversion sheet. `level` runs from 1 to 6 and is also the number of the column
// that gets the "X". Only level 6 has a unit and a drawn quantity; the levels above keep an empty
// unit and the quantity 1.
struct TaskRow
{
    int level = 1;
    QString reference, description, unit;
    double quantity = 1;
};

// Builds the tree by recursion, each task stored before its sub-tasks, so that the order of the
// vector is the depth-first order of the sheet's rows. The fixed seed makes the workload the same
// on every run.
std::vector<TaskRow> tasks5000()
{
    std::vector<TaskRow> rows;
    quint64 x = 20260101;
    const auto draw = [&x] {
        // The unsigned product wraps modulo 2^64, which the language defines. The shift keeps the
        // upper 31 bits, because the low bits of such a generator repeat after short periods.
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return x >> 33;
    };
    // A std::function, since a plain lambda cannot call itself by its own name.
    std::function<void(int)> add = [&](int level) {
        // Once the limit is reached, each call still pending in the parents' loops returns here
        // without adding a row.
        if (int(rows.size()) >= kTasks5000)
            return;
        // The row's index in the vector, from 0 for the root. The first leaf lies below five
        // parents, so it is at 5 and gets the reference "O00005".
        const int position = int(rows.size());
        TaskRow row;
        row.level = level;
        // A leaf takes three draws in a fixed order: quantity, one thrown away, unit. Removing or
        // moving one changes all the values that follow.
        if (level == 6) {
            const quint64 u = draw();
            row.reference = QStringLiteral("O%1").arg(position, 5, 10, QLatin1Char('0'));
            // From 0.01 to 99.99 and never zero; checkFilled() relies on this to tell a filled
            // cell from an empty one.
            row.quantity = double(u % 9999 + 1) / 100;
            draw(); // the cost price, which the sheet does not hold
            row.unit = QString::fromLatin1(kUnits5000[draw() % 7]);
        } else {
            row.reference = QStringLiteral("L%1.%2").arg(level).arg(position);
        }
        row.description = QStringLiteral("Ouvrage %1 de niveau %2").arg(row.reference).arg(level);
        rows.push_back(row);
        if (level < 6)
            for (int child = 0; child < kChildren5000[level - 1]; ++child)
                add(level + 1);
    };
    add(1);
    return rows;
}

// Writes `rows` in their order as a conversion sheet, data starting at kFirstDataRow. Without
// `keys` the sheet is one that was never generated; with them it is one that already has its
// estimate. keys[n] must belong to rows[n].
void conversionSheet(sheet::Workbook &book, const std::vector<TaskRow> &rows, const QStringList &keys = {})
{
    book.setText(1, 1, 1, msg(conversion::text::Identity));
    book.setText(1, 2, conversion::kKeyColumn, msg(conversion::text::OrdinaryKind));
    const int headings[] = {conversion::text::Reference,        conversion::text::Description,
                            conversion::text::Unit,             conversion::text::Quantity,
                            conversion::text::UnitSellingPrice, conversion::text::TotalSellingPrice,
                            conversion::text::FirstSpecific};
    for (int n = 0; n < 7; ++n)
        book.setText(1, 2, 9 + n, msg(headings[n]));
    int sheetRow = conversion::kFirstDataRow;
    for (std::size_t n = 0; n < rows.size(); ++n, ++sheetRow) {
        const TaskRow &row = rows[n];
        book.setText(1, sheetRow, row.level, QStringLiteral("X"));
        // A list shorter than the rows, or the empty default, leaves the remaining key cells
        // untouched.
        if (n < std::size_t(keys.size()))
            book.setText(1, sheetRow, conversion::kKeyColumn, keys[qsizetype(n)]);
        book.setText(1, sheetRow, 9, row.reference);
        book.setText(1, sheetRow, 10, row.description);
        book.setText(1, sheetRow, 11, row.unit);
        book.setNumber(1, sheetRow, 12, row.quantity);
    }
}

// The workload shared by the generation, update and fill benchmarks: the rows, an empty estimate
// used as a template, an estimate generated from the rows, and the keys that generation gave. The
// files live in `folder` and go with this object.
struct Conversion5000
{
    QTemporaryDir folder;
    std::vector<TaskRow> rows = tasks5000();
    QString emptyEstimate, generated;
    QStringList keys;         // column H after the generation
    // The plan of the last successful generate(). BM_Generate replaces it each round, with one
    // made from the same rows.
    std::vector<conversion::GeneratedTask> tasks;

    // The order matters: the message table first, because the sheet's headings come from it, then
    // the empty estimate, which generate() copies. `rows` is already built by its initializer.
    Conversion5000()
    {
        bill(); // the language file
        // A global, pointing to this folder from here on. The slash is added because path() gives
        // none at the end.
        TempPath = folder.path() + QLatin1Char('/');
        emptyEstimate = folder.filePath(QStringLiteral("Vide.DEV"));
        CreateEstimateDatabase(emptyEstimate, true, false, false);
        generated = folder.filePath(QStringLiteral("Large.DEV"));
        sheet::Workbook book;
        conversionSheet(book, rows);
        QString failure;
        // Ends the whole program: the benchmarks that share this workload would have nothing to
        // work on.
        if (!generate(book, generated, &failure))
            qFatal("the workload was not generated: %s", qPrintable(failure));
        // Read back in row order, so that keys[n] is the key of rows[n].
        for (int row = conversion::kFirstDataRow; row < conversion::kFirstDataRow + int(rows.size()); ++row)
            keys << book.text(1, row, conversion::kKeyColumn);
    }

    // The generate command's work on `book`, without its windows: planned,
    // written under a temporary name, put in place, keys into column H.
    bool generate(sheet::Workbook &book, const QString &target, QString *failure)
    {
        conversion::GenerationSettings settings;
        settings.linesPerTask = conversion::LinesPerTask::OneRow;
        conversion::GenerationOutcome plan = conversion::planTasks(book, 1, settings);
        if (plan.status != conversion::GenerationOutcome::Done) {
            *failure = plan.message;
            return false;
        }
        const QString temporary = target + QStringLiteral(".partial");
        // QFile::copy refuses to write over an existing file, so a leftover of an earlier try must
        // go first.
        QFile::remove(temporary);
        if (!QFile::copy(emptyEstimate, temporary)) {
            *failure = QStringLiteral("no copy of the new estimate");
            return false;
        }
        // QFile::copy takes over the permissions of its source, so the copy is made writable
        // explicitly before it is opened for writing.
        QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        {
            db::Database database = db::Workspace::defaultWorkspace().openDatabase(
                temporary, {.exclusive = true, .readOnly = false, .connect = {}});
            conversion::writeTasks(database, plan.tasks);
            conversion::setGeneratedOptions(database, false);
            // Closed before the file is renamed, so that the renamed file is complete and no
            // longer held open.
            database.close();
        }
        // QFile::rename does not replace an existing file. The old target is removed only now,
        // when the new estimate is complete, so a failure before this point leaves it in place.
        QFile::remove(target);
        if (!QFile::rename(temporary, target)) {
            *failure = QStringLiteral("not put in place");
            return false;
        }
        // Done last: if an earlier step fails, this one does not give the sheet keys for an
        // estimate that was not put in place.
        conversion::writeKeysAndPath(book, 1, plan.tasks, target);
        // Moves the tasks out of the plan, so nothing may read plan.tasks after this line.
        tasks = std::move(plan.tasks);
        return true;
    }
};

// The first benchmark to call this pays for a whole generation, before its loop and so untimed.
Conversion5000 &conversion5000()
{
    static Conversion5000 made;
    return made;
}

void BM_Generate(benchmark::State &state)
{
    Conversion5000 &work = conversion5000();
    const QString target = work.folder.filePath(QStringLiteral("Ecole.DEV"));
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that it can be freed at a chosen moment, with the clock stopped. A
        // local workbook would be destroyed at the end of the round, inside the measured time.
        auto book = std::make_unique<sheet::Workbook>();
        conversionSheet(*book, work.rows);
        state.ResumeTiming();
        QString failure;
        if (!work.generate(*book, target, &failure)) {
            state.SkipWithError(qPrintable(failure));
            break;
        }
        state.PauseTiming();
        book.reset();
        state.ResumeTiming();
    }
    state.counters["tasks"] = double(work.tasks.size());
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond);

// The lower bound for BM_Generate: it leaves out reading the sheet and planning, and takes the
// finished tasks from the shared workload.
void BM_GenerateFloor(benchmark::State &state)
{
    Conversion5000 &work = conversion5000();
    const QString target = work.folder.filePath(QStringLiteral("Floor.DEV"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        QFile::copy(work.emptyEstimate, target);
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        state.ResumeTiming();
        plainsqlite::Plain plain(target, SQLITE_OPEN_READWRITE);
        // One transaction for all the inserts; without it SQLite would commit every row on its
        // own, and the floor would measure the disk. Rows already in the copied estimate are
        // deleted first.
        sqlite3_exec(plain.db, "BEGIN; DELETE FROM WordProc; DELETE FROM Minute;", nullptr, nullptr, nullptr);
        sqlite3_stmt *task = nullptr, *line = nullptr;
        // WPRIsAnOption is a constant 0 and takes no parameter, so from there on the parameter
        // numbers fall one behind the columns: WPRLineInExcel is the ninth column but parameter 8.
        sqlite3_prepare_v2(plain.db,
                           "INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, WPRQuantity, "
                           "WPRIsAMinute, WPRWholeMinuteIndex, WPRIsAnOption, WPRLineInExcel, WPRThirdLines, "
                           "WPRDataMemo) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)",
                           -1, &task, nullptr);
        sqlite3_prepare_v2(plain.db,
                           "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, "
                           "Reference, Familly, UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute) "
                           "VALUES (?, ?, '', '', '', '', '', '', '', '', '', ?)",
                           -1, &line, nullptr);
        for (const conversion::GeneratedTask &t : work.tasks) {
            const QByteArray code = t.code.toUtf8(), label = t.label.toUtf8(), unit = t.unit.toUtf8(),
                             third = t.thirdLines.toUtf8(), memo = t.memo.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes. The bindings outlive the reset below,
            // while these byte arrays end with the round of the loop.
            sqlite3_bind_text(task, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(task, 2, t.position);
            sqlite3_bind_text(task, 3, label.constData(), int(label.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(task, 4, unit.constData(), int(unit.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(task, 5, t.quantity);
            // -1 stands for true; BM_FillReadFloor reads the column back as "not zero".
            sqlite3_bind_int(task, 6, t.leaf ? -1 : 0);
            sqlite3_bind_double(task, 7, t.wholeMinuteIndex);
            sqlite3_bind_int(task, 8, t.lineInSheet);
            sqlite3_bind_text(task, 9, third.constData(), int(third.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(task, 10, memo.constData(), int(memo.size()), SQLITE_TRANSIENT);
            sqlite3_step(task);
            // A statement must be reset before it can run again. The reset keeps the bindings, and
            // all ten are set anew for the next task.
            sqlite3_reset(task);
            if (!t.leaf)
                continue;
            // Each leaf gets two Minute lines, numbered 0 and 1, with the same whole-minute index
            // as its task.
            for (int number = 0; number <= 1; ++number) {
                sqlite3_bind_text(line, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(line, 2, number);
                sqlite3_bind_double(line, 3, t.wholeMinuteIndex);
                sqlite3_step(line);
                sqlite3_reset(line);
            }
        }
        sqlite3_finalize(task);
        sqlite3_finalize(line);
        // Inside the measured time, since this is where the rows are made lasting on disk.
        sqlite3_exec(plain.db, "COMMIT;", nullptr, nullptr, nullptr);
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_GenerateFloor)->Unit(benchmark::kMillisecond);

// The sheet of the workload with 50 leaf rows moved one row down (each
// swapped with the sibling below it), its keys as the generation wrote them.
void movedSheet(sheet::Workbook &book, const Conversion5000 &work)
{
    std::vector<TaskRow> rows = work.rows;
    QStringList keys = work.keys;
    int moved = 0;
    // In depth-first order two neighbouring rows of level 6 are always siblings, because a change
    // of parent puts a higher-level row between them. The step of 97 keeps the swapped pairs
    // apart: 100 with 101, then 197 with 198.
    for (std::size_t n = 100; n + 1 < rows.size() && moved < 50; n += 97)
        if (rows[n].level == 6 && rows[n + 1].level == 6) {
            std::swap(rows[n], rows[n + 1]);
            // The key moves with its row, so the match sees a known task in a new place and not
            // two tasks that changed their contents.
            keys.swapItemsAt(qsizetype(n), qsizetype(n + 1));
            ++moved;
        }
    conversionSheet(book, rows, keys);
}

void BM_Update(benchmark::State &state)
{
    Conversion5000 &work = conversion5000();
    const QString estimate = work.folder.filePath(QStringLiteral("Maj.DEV"));
    const QString workCopy = work.folder.filePath(QStringLiteral("KZMIXED.DEV"));
    const QString oldCopy = work.folder.filePath(QStringLiteral("Ancien.DEV"));
    std::size_t lost = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round replaces the estimate, so it is set back to the generated one first, with the
        // clock stopped.
        QFile::remove(estimate);
        QFile::copy(work.generated, estimate);
        QFile::setPermissions(estimate, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto book = std::make_unique<sheet::Workbook>();
        movedSheet(*book, work);
        state.ResumeTiming();
        // The private copies: the old estimate read, its copy rebuilt.
        QFile::remove(oldCopy);
        QFile::remove(workCopy);
        if (!QFile::copy(estimate, oldCopy) || !QFile::copy(estimate, workCopy)) {
            state.SkipWithError("no private copy");
            break;
        }
        // Only the work copy is written to; the old copy is opened for reading.
        QFile::setPermissions(workCopy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        std::vector<conversion::OldTask> old;
        {
            db::Database database = db::Workspace::defaultWorkspace().openDatabase(
                oldCopy, {.exclusive = false, .readOnly = true, .connect = {}});
            old = conversion::readOldTasks(database);
            database.close();
        }
        const conversion::SheetMatch match = conversion::matchSheet(*book, 1, old);
        // Every round starts from the same sheet and estimate, so the value of the last round is
        // the one reported after the loop.
        lost = std::size_t(match.lost.size());
        conversion::GenerationSettings settings;
        settings.linesPerTask = conversion::LinesPerTask::OneRow;
        settings.update = true;
        // The reason the match comes before the plan: planning an update needs the largest key
        // found.
        settings.largestRowKey = match.largestKey;
        conversion::GenerationOutcome plan = conversion::planTasks(*book, 1, settings);
        if (plan.status != conversion::GenerationOutcome::Done) {
            state.SkipWithError(qPrintable(plan.message));
            break;
        }
        {
            db::Database database = db::Workspace::defaultWorkspace().openDatabase(
                workCopy, {.exclusive = true, .readOnly = false, .connect = {}});
            conversion::writeTasks(database, plan.tasks, true);
            // Runs on the database just written and takes the old estimate by its path, so it must
            // follow writeTasks(), and the old copy must still exist.
            conversion::mergeOldEstimate(database, oldCopy, plan.tasks, old);
            conversion::setGeneratedOptions(database, false);
            database.close();
        }
        // The dated safety copy, then the estimate replaced.
        const QString safety = work.folder.filePath(QStringLiteral("Maj avant mise à jour.DEV"));
        QFile::remove(safety);
        const QString beside = estimate + QStringLiteral(".partial");
        QFile::remove(beside);
        // The conditions run from left to right and stop at the first failure. The estimate is
        // removed only once the safety copy and the new file beside it both exist.
        if (!QFile::copy(estimate, safety) || !QFile::copy(workCopy, beside) || !QFile::remove(estimate)
            || !QFile::rename(beside, estimate)) {
            state.SkipWithError("the estimate was not replaced");
            break;
        }
        conversion::writeKeysAndPath(*book, 1, plan.tasks, estimate);
        state.PauseTiming();
        book.reset();
        state.ResumeTiming();
    }
    state.counters["lost"] = double(lost);
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond);

// The estimate to fill from: the generated one with selling prices and its
// stored quotation workbook (tree sheet and bill sheet with four per-kind
// columns).
struct FillSource
{
    QString path;
    // Builds a small quotation with the links a fill follows, sheet 1 as the tree and sheet 2 as
    // the bill, then stores it in a copy of the generated estimate and gives the tasks prices.
    FillSource()
    {
        Conversion5000 &work = conversion5000();
        path = work.folder.filePath(QStringLiteral("Prix.DEV"));
        QFile::copy(work.generated, path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        sheet::Workbook quotation;
        quotation.insertSheets(2, 1);
        const char *kinds[] = {"MO001", "FO002", "MA003", "ST004"};
        for (int k = 0; k < 4; ++k) {
            // Columns 26 to 29, that is Z to AC, with the kind's name in row 1 and an identifier
            // in row 2.
            quotation.setText(2, 1, 26 + k, QString::fromLatin1(kinds[k]));
            quotation.setText(2, 2, 26 + k, QStringLiteral("ID%1").arg(k));
        }
        for (const conversion::GeneratedTask &task : work.tasks) {
            const int billRow = task.position + 5;
            // Column 12 of the tree sheet points to the task's row in the bill sheet: a task at
            // position 5 has tree row 8, which holds 10, its bill row.
            quotation.setNumber(1, task.position + 3, 12, billRow);
            for (int k = 0; k < 4; ++k)
                quotation.setNumber(2, billRow, 26 + k, task.quantity * (k + 1) * 10);
        }
        db::Database database =
            db::Workspace::defaultWorkspace().openDatabase(path, {.exclusive = true, .readOnly = false, .connect = {}});
        // BM_FillReadFloor finds this workbook by its place, as the second record of the table.
        database.execute(QStringLiteral("INSERT INTO EnvironTable (DataString, CurrentSheet) VALUES (?, 1)"),
                         {quotation.toBytes()});
        // A quantity of 2 gives a unit price of 6 and a total of 12, the same rule BM_FillFloor
        // writes by. The marks for wrong data are set to 0 here and below, as BM_Fill stops at an
        // estimate whose prices are out of date.
        database.execute(QStringLiteral("UPDATE WordProc SET WPRForcedSellingPricePerUnit = WPRQuantity * 3, "
                                        "WPRForcedSellingTotalPrice = WPRQuantity * WPRQuantity * 3, WPRDataIsWrong = 0"));
        writeNumberOption(database, QStringLiteral("GPVIsWrong"), 0);
        database.close();
    }
};

FillSource &fillSource()
{
    static FillSource made;
    return made;
}

// The sheet as the generation left it (keys in column H), made untimed.
std::unique_ptr<sheet::Workbook> generatedSheet(benchmark::State &state, const Conversion5000 &work)
{
    // The clock may be stopped and started only inside the benchmark's loop, so call this and
    // checkFilled() from there.
    state.PauseTiming();
    auto book = std::make_unique<sheet::Workbook>();
    conversionSheet(*book, work.rows, work.keys);
    state.ResumeTiming();
    return book;
}

// The filled sheet checked and dropped, untimed.
void checkFilled(benchmark::State &state, std::unique_ptr<sheet::Workbook> &book)
{
    state.PauseTiming();
    // This row is the first leaf, "O00005". Its quantity is at least 0.01, so its first per-kind
    // value is at least 0.1, and 0 can only mean that nothing was written.
    if (book->number(1, conversion::kFirstDataRow + 5, 15) == 0)
        state.SkipWithError("no per-kind value was written");
    // The pointer comes by reference so that the workbook is freed here, while the clock is
    // stopped.
    book.reset();
    state.ResumeTiming();
}

void BM_Fill(benchmark::State &state)
{
    const FillSource &source = fillSource();
    Conversion5000 &work = conversion5000();
    for (auto _ : state) {
        std::unique_ptr<sheet::Workbook> book = generatedSheet(state, work);
        // New each round, so reading the estimate and its quotation counts in the time together
        // with the fill.
        conversion::EstimateForFill estimate;
        sheet::Workbook quotation;
        bool noQuotation = false;
        // A true result means that the read failed. A missing quotation and outdated prices are
        // reported apart, and either would leave the fill with less to do than is meant to be
        // measured.
        if (conversion::readEstimateForFill(source.path, estimate, quotation, &noQuotation) || noQuotation
            || estimate.pricesOutOfDate) {
            state.SkipWithError("the estimate was not read");
            break;
        }
        conversion::fillSheet(*book, 1, conversion::FillChoices(), estimate, &quotation, {});
        checkFilled(state, book);
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond);

void BM_FillFloor(benchmark::State &state)
{
    Conversion5000 &work = conversion5000();
    for (auto _ : state) {
        std::unique_ptr<sheet::Workbook> book = generatedSheet(state, work);
        // The same cells: unit, quantity, two prices and four per-kind values a row.
        int row = conversion::kFirstDataRow;
        // Parents get prices and per-kind values too, so each row costs the same eight cells.
        for (const TaskRow &task : work.rows) {
            book->setText(1, row, 11, task.unit);
            book->setNumber(1, row, 12, task.quantity);
            book->setNumber(1, row, 13, task.quantity * 3);
            book->setNumber(1, row, 14, task.quantity * task.quantity * 3);
            for (int k = 0; k < 4; ++k)
                book->setNumber(1, row, 15 + k, task.quantity * (k + 1) * 10);
            ++row;
        }
        state.PauseTiming();
        book.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_FillFloor)->Unit(benchmark::kMillisecond);

void BM_FillReadFloor(benchmark::State &state)
{
    const FillSource &source = fillSource();
    Conversion5000 &work = conversion5000();
    struct Task
    {
        QString code, label, unit;
        double quantity, unitSelling, totalSelling;
        bool leaf, wrong;
        int position, lineInSheet;
    };
    for (auto _ : state) {
        std::unique_ptr<sheet::Workbook> book = generatedSheet(state, work);
        plainsqlite::Plain plain(source.path);
        // The stored bill: the second record of the environment table.
        sheet::Workbook quotation;
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(plain.db, "SELECT DataString FROM EnvironTable ORDER BY rowid LIMIT 1 OFFSET 1", -1,
                           &statement, nullptr);
        // The QByteArray copies the blob, whose memory SQLite takes back when the statement is
        // finalized.
        if (sqlite3_step(statement) == SQLITE_ROW)
            quotation.fromBytes(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, 0)),
                                           sqlite3_column_bytes(statement, 0)));
        sqlite3_finalize(statement);
        // Captures `statement` by reference, so it reads from the query prepared after it and not
        // from the one just finalized.
        const auto text = [&](int column) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                     sqlite3_column_bytes(statement, column));
        };
        std::vector<Task> tasks;
        sqlite3_prepare_v2(plain.db,
                           "SELECT WPRIndex, WPRLabel, WPRUnit, WPRQuantity, WPRForcedSellingPricePerUnit, "
                           "WPRForcedSellingTotalPrice, WPRIsAMinute, WPRDataIsWrong, WPRPosOnScreen, "
                           "WPRLineInExcel FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex",
                           -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            tasks.push_back({text(0), text(1), text(2).trimmed(), sqlite3_column_double(statement, 3),
                             sqlite3_column_double(statement, 4), sqlite3_column_double(statement, 5),
                             sqlite3_column_int(statement, 6) != 0, sqlite3_column_int(statement, 7) != 0,
                             sqlite3_column_int(statement, 8), sqlite3_column_int(statement, 9)});
        sqlite3_finalize(statement);
        // The sheet's rows are the tasks' rows in order, the root task having
        // none: no key is looked for.
        int row = conversion::kFirstDataRow;
        // Starts at 1 to pass over the root, so that tasks[1] goes to kFirstDataRow.
        for (std::size_t n = 1; n < tasks.size(); ++n, ++row) {
            const Task &task = tasks[n];
            // The field is not used to place the row; this keeps the compiler from dropping its
            // reading.
            benchmark::DoNotOptimize(task.lineInSheet);
            book->setText(1, row, 9, task.label);
            book->setText(1, row, 11, task.unit);
            book->setNumber(1, row, 12, task.quantity);
            if (task.leaf) {
                book->setNumber(1, row, 13, task.unitSelling);
                book->setNumber(1, row, 14, task.totalSelling);
            }
            // Follows the link laid by FillSource: for position 5, tree row 8 gives bill row 10,
            // whose columns 26 to 29 go to columns 15 to 18 of the sheet.
            const int billRow = int(quotation.number(1, task.position + 3, 12));
            for (int k = 0; k < 4; ++k)
                book->setNumber(1, row, 15 + k, quotation.number(2, billRow, 26 + k));
        }
        checkFilled(state, book);
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_FillReadFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which chooses its platform when it is made. A value set
    // by the user is kept, so the window can still be shown on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes its own options out of the arguments first, then the benchmark library takes its
    // own.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
