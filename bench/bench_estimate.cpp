// The workload "estimate-5000" in the real estimate window, offscreen: a new
// estimate of 5,000 tasks over 6 levels (4,389 priced leaves) saved as the
// archive "Large.DVZ", then what a user waits for on it:
// - BM_OpenEstimate: the open command on the archive until the window is
//   ready (tree and quotation workbook built from the tasks, every price
//   marked for the calculation, which the other benchmarks run first); its
//   counters idle_write_ms and idle_recalc_ms are what the opening leaves for
//   the window's next idle moment (the formulas of the workbook built, not
//   read yet, and the minute lines read ahead for the next calculation),
//   outside the timing;
// - BM_ConvertOlderEstimate: the same tasks written in the oldest layout of
//   an estimate, opened: converted to the current layout, then the window ready;
// - BM_CostCalculation: "Somme des prix de revient" clicked on the estimate
//   just opened, until the root's total is on the tree sheet (the progress
//   panel's own start-up delay included, as a user waits for it);
// - BM_SellingPrices: "Somme des prix de vente" clicked on the estimate just
//   opened, until the bill's grand total is on the sheet; for both, the
//   counter idle_write_ms is what the file's writes left for the window's
//   next idle moment take, and idle_recalc_ms the formulas of the quotation
//   workbook not read yet, computed there, both outside the timing;
//   idle_before_ms is what the window did after the opening before the
//   click, outside the timing too: the formulas the opening left, and the
//   minute lines read ahead for the calculation on its first idle moment;
// - BM_TypePriceRollUp: a unit price typed into the leaf row nearest the
//   middle of the tree sheet (keys into the grid, Return), then the deferred
//   roll-up run at once, until the root's total on the sheet shows it (the
//   window's 250 ms deferral itself is not counted);
// - BM_SaveEstimate: the save command until the archive is on disk;
// - BM_ReopenSaved: opening the archive saved after a typed price (a save
//   without a change leaves the archive as it was);
// - BM_DeleteTask: the leaf nearest the middle of the tree sheet selected,
//   the delete tool clicked and its confirmation answered, until the root's
//   total on the sheet shows the change; its counter idle_write_ms is what
//   the file's writes left for the window's next idle moment take (the
//   positions closed up and the roll-up's records), and idle_recalc_ms what
//   the formulas fed by the moved rows, computed there, take, both outside
//   the timing;
// - BM_PasteTask: a leaf copied once, then pasted beside the leaf nearest the
//   middle, until the root's total on the sheet shows the change; its
//   counter idle_write_ms is what the file's writes left for the window's
//   next idle moment take (the positions after the paste renumbered), and
//   idle_recalc_ms the formulas fed by the moved rows, outside the timing;
// - BM_FindInBill: the find of the bill (by columns, from its first cell) of
//   the label of the last task's row;
// - BM_PrintBillToPdf: the whole bill printed to a PDF file in the layout of
//   every price (mode 2), the sheet put back after; BM_PrintTreeToPdf the
//   same of the tree sheet; BM_FramedPrintAllTasksToPdf the framed print of
//   the price decomposition of every task with lines;
// - BM_BillViewToXlsx: the bill opened in the spreadsheet program, up to the
//   .xlsx written (values, formats, the program's columns removed); and
//   BM_BillViewToXlsxByLibreOffice, LibreOffice converting that workbook;
// - BM_FormatColumn: a font, then a centred alignment, on the descriptions
//   of every task of the bill (each task recorded), then the rebuild of the
//   window, which must keep them;
// - BM_UndoMinuteLineEdit: a description typed into the middle line of a
//   500-line minute, the cursor moved away, then the undo tool until the
//   line, the cursor and the rows shown are as they were at the edit.
// - BM_ReportHandOff: the report generator's hand-off of the estimate just
//   opened ("ForReports.INI" and both workbooks in the data folder); and
//   BM_QuotationWorkbookByLibreOffice, LibreOffice saving the quotation
//   workbook, for comparison;
// - BM_ToolTakeBack: 500 lines of a configuration tool's answer taken back
//   into a minute: a locked block, the tool's files stored with it, its
//   prices brought from the tool's database;
// - BM_DecodeTransportText: 5 MB of the transport text of a tool's upgrade
//   page decoded into its bytes.
// BM_OpenEstimate, BM_CostCalculation, BM_SellingPrices, BM_TypePriceRollUp,
// BM_SaveEstimate, BM_DeleteTask and BM_PasteTask also run on the same
// estimate at 20,000 tasks (its root fanning out to 16 sub-tasks), to see
// how each grows with the estimate: their argument is the number of tasks.
// Each benchmark reports the peak resident memory of the process during its
// own run (the peak is reset when it starts) and the archive's size. Every run
// works in a fresh set of folders.

#include "common/estimatefile/estimate_database.h"
#include "common/folders.h"
#include "common/program_end.h"
#include "common/scripted_prompts.h"
#include "common/settings_file.h"
#include "estimating/estimate/window_registry.h"
#include "common/databases/price_databases.h"
#include "common/register/management_register.h"
#include "estimating/management/estimate_record.h"
#include "common/register/record_grid_test_support.h"
#include "estimating/management/register_recording.h"
#include "platform/db/location.h"
#include "common/estimatefile/estimate_archive.h"
#include "estimating/startup/main_file_commands.h"
#include "estimating/estimate/estimate_context.h"
#include "common/sheettools/find_in_sheet_dialog.h"
#include "estimating/estimatewindow/minute_view.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/estimatewindow/sheet_format_commands.h"
#include "estimating/estimatewindow/framed_print.h"
#include "estimating/estimatewindow/sheet_print_commands.h"
#include "estimating/estimatewindow/view_in_spreadsheet.h"
#include "estimating/estimatewindow/config_tool_run.h"
#include "estimating/estimatewindow/minute_menu_commands.h"
#include "estimating/estimatewindow/report_hand_off.h"
#include "common/pricedb/transfer_buffer.h"
#include "common/pricedb/page_text.h"
#include "estimating/minute/article_insertion.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/quotation/window_rebuild.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/quotation_templates.h"
#include "estimating/quotation/tree_cell_commit.h"
#include "estimating/quotation/rollup_memory.h"
#include "estimating/startup/main_startup.h"
#include "estimating/startup/rorev.h"
#include "common/estimatefile/task_codes.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/tree/tree_model.h"
#include "estimating/commandbar/command_bar_setup.h"
#include "estimating/worddocument/bill_document.h"
#include "estimating/worddocument/estimate_word_document.h"
#include "platform/office/word_package.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

#include "estimate_5000.h"
#include "tests/support/article_databases.h"
#include "tests/support/older_estimate_files.h"

using namespace kz;
using namespace kz::bench5000;

namespace {

// BENCH_ESTIMATE_ARCHIVE_COPY names where a copy of the last archive goes, to look into.
void report(benchmark::State &state, const QString &archive)
{
    if (const QString copy = qEnvironmentVariable("BENCH_ESTIMATE_ARCHIVE_COPY"); !copy.isEmpty()) {
        QFile::remove(copy);
        QFile::copy(archive, copy);
    }
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024;
    state.counters["archive_KB"] = double(QFileInfo(archive).size()) / 1024;
}

// The leaves' cost total of estimate-5000 as its description gives it (the sum of
// quantity times cost): the generator is checked against it.
constexpr double kLeafCostTotal = 110483661.7286;

// The leaf row nearest the middle of the tree sheet.
int middleLeafRow(const sheet::Workbook &book)
{
    const int last = book.lastRow(kTreeSheet);
    const int middle = (kFirstTaskRow + last) / 2;
    for (int distance = 0; distance < last; ++distance)
        for (int row : {middle - distance, middle + distance})
            if (book.text(kTreeSheet, row, TreeColumn::Label).startsWith(QLatin1Char('O')))
                return row;
    return 0;
}

// The bill's grand total (column M of its total row's price column).
double billGrandTotal(const sheet::Workbook &book)
{
    const int total = int(book.number(kBillSheet, 1, kBillTotalRowCell));
    return total > 0 ? book.number(kBillSheet, total, 9) : 0;
}

// What an opening, a calculation, a task's delete or a paste leaves for the
// window's next idle moment, timed apart: the file's writes, then the
// formulas fed by the rows built, written or moved, computed with the redraw
// that follows.
void runIdleWork(Poste &window, double &writes, double &recalc)
{
    QElapsedTimer idle;
    idle.start();
    window.estimate().WPRObject().flushDeferredWrites();
    writes += double(idle.nsecsElapsed()) / 1e6;
    idle.restart();
    flushRollupMemoryNow(window.estimate());
    recalc += double(idle.nsecsElapsed()) / 1e6;
}

void BM_OpenEstimate(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    double idleWrites = 0, idleRecalc = 0;
    for (auto _ : state) {
        state.PauseTiming();
        archive = suite.freshArchive(int(state.range(0)));
        state.ResumeTiming();
        Poste *window = suite.open(archive);
        state.PauseTiming();
        if (!window) {
            state.SkipWithError("the estimate did not open");
            break;
        }
        const sheet::Workbook &book = window->estimate().quotation();
        state.counters["root_total"] = book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice);
        runIdleWork(*window, idleWrites, idleRecalc);
        suite.close();
        state.ResumeTiming();
    }
    state.counters["idle_write_ms"] = state.iterations() > 0 ? idleWrites / double(state.iterations()) : 0;
    state.counters["idle_recalc_ms"] = state.iterations() > 0 ? idleRecalc / double(state.iterations()) : 0;
    report(state, archive);
}
BENCHMARK(BM_OpenEstimate)->Arg(kTaskCount)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same 5,000 tasks written in the oldest layout an estimate can have
// (before its minutes had lines 0 and 1), opened: the conversion to the
// current layout, then the window ready.
QString olderEstimate(const QString &folder)
{
    static QString pristine;
    if (pristine.isEmpty()) {
        std::vector<Task> tasks;
        Draws draws;
        addSubtree(tasks, draws, kRootTaskCode, 1);
        std::vector<test::OlderTask> older;
        std::vector<test::OlderLine> lines;
        for (const Task &task : tasks) {
            older.push_back({task.code, task.position, task.label, task.quantity, 0, {}});
            if (task.cost != 0)
                lines.push_back({task.code, 2, QString(), 1, task.cost});
        }
        pristine = folder + QStringLiteral("Older419.pristine");
        test::writeOlderEstimate(pristine, 419, older, lines);
    }
    const QString path = folder + QStringLiteral("Older.DEV");
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*Older.DEV*")}, QDir::Files))
        QFile::remove(folder + name);
    QFile::copy(pristine, path);
    return path;
}

void BM_ConvertOlderEstimate(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString path;
    for (auto _ : state) {
        state.PauseTiming();
        path = olderEstimate(DataPath);
        // Answers left from the other benchmarks' closes do not answer the conversion.
        suite.prompts().clear();
        suite.prompts().queueAnswer(MessageAnswer::Yes);
        state.ResumeTiming();
        Poste *window = suite.open(path);
        state.PauseTiming();
        if (!window) {
            state.SkipWithError(qPrintable(QStringLiteral("the estimate did not open: ") +
                                           suite.prompts().messageTexts().join(QLatin1Char('|'))));
            break;
        }
        state.counters["tasks"] = window->estimate().quotation().lastRow(kTreeSheet) - kFirstTaskRow + 1;
        suite.close();
        state.ResumeTiming();
    }
    report(state, path);
}
BENCHMARK(BM_ConvertOlderEstimate)->Unit(benchmark::kMillisecond)->Iterations(3);

void runCalculation(benchmark::State &state, const char *tool)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    double root = 0, bill = 0, idleWrites = 0, idleRecalc = 0, idleBefore = 0;
    const int tasks = int(state.range(0));
    const double leafTotal = leafCostTotal(tasks);
    if (tasks == kTaskCount && std::abs(leafTotal - kLeafCostTotal) > 0.005) {
        state.SkipWithError("the workload's generator does not give the leaves' cost total");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        archive = suite.freshArchive(tasks);
        Poste *window = suite.open(archive);
        if (!window) {
            state.SkipWithError("the estimate did not open");
            break;
        }
        const sheet::Workbook &book = window->estimate().quotation();
        // The window as the user sees it once opened: what the opening left
        // for the event loop (the tool bar's bands of the estimate's view,
        // the window's first idle moment) is done before he clicks.
        QElapsedTimer beforeClick;
        beforeClick.start();
        QCoreApplication::processEvents();
        idleBefore += double(beforeClick.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
        suite.click(tool);
        root = book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice);
        bill = billGrandTotal(book);
        state.PauseTiming();
        runIdleWork(*window, idleWrites, idleRecalc);
        if (std::abs(root - leafTotal) > 0.005) {
            state.SkipWithError(QStringLiteral("the root's total is %1, not %2")
                                    .arg(root, 0, 'f', 4).arg(leafTotal, 0, 'f', 4).toUtf8().constData());
            break;
        }
        suite.close();
        state.ResumeTiming();
    }
    state.counters["root_total"] = root;
    state.counters["bill_total"] = bill;
    state.counters["idle_write_ms"] = state.iterations() > 0 ? idleWrites / double(state.iterations()) : 0;
    state.counters["idle_recalc_ms"] = state.iterations() > 0 ? idleRecalc / double(state.iterations()) : 0;
    state.counters["idle_before_ms"] = state.iterations() > 0 ? idleBefore / double(state.iterations()) : 0;
    report(state, archive);
}

void BM_CostCalculation(benchmark::State &state)
{
    runCalculation(state, "ID_SommePR");
}
BENCHMARK(BM_CostCalculation)->Arg(kTaskCount)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SellingPrices(benchmark::State &state)
{
    runCalculation(state, "ID_SommePV");
}
BENCHMARK(BM_SellingPrices)->Arg(kTaskCount)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TypePriceRollUp(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    Poste *window = suite.openFresh(state, archive, int(state.range(0)));
    if (!window)
        return;
    sheet::Workbook &book = window->estimate().quotation();
    const int row = middleLeafRow(book);
    sheet::SheetView &view = window->quotationView();
    view.show();
    const double quantity = book.number(kTreeSheet, row, TreeColumn::Quantity);
    int typed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double oldPrice = book.number(kTreeSheet, row, TreeColumn::UnitPrice);
        const double rootBefore = book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice);
        const int price = typed++ % 2 == 0 ? 1234 : 4321;
        view.setActiveCell(row, TreeColumn::UnitPrice);
        state.ResumeTiming();
        QTest::keyClicks(&view, QString::number(price));
        QTest::keyClick(&view, Qt::Key_Return);
        runDeferredRollUp(window->estimate());
        const double rootAfter = book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice);
        state.PauseTiming();
        // The window's own timer still fires: let it, while the estimate is open.
        QTest::qWait(300);
        const double expected = rootBefore + quantity * (price - oldPrice);
        if (std::abs(rootAfter - expected) > 0.005) {
            state.SkipWithError(QStringLiteral("the root's total is %1, not %2")
                                    .arg(rootAfter, 0, 'f', 4).arg(expected, 0, 'f', 4).toUtf8().constData());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["row"] = row;
    report(state, archive);
    suite.close();
}
BENCHMARK(BM_TypePriceRollUp)->Arg(kTaskCount)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SaveEstimate(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    Poste *window = suite.openFresh(state, archive, int(state.range(0)));
    if (!window)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        window->estimate().SetNeedToSave();
        state.ResumeTiming();
        suite.click("ID_Save");
    }
    report(state, archive);
    suite.close();
}
BENCHMARK(BM_SaveEstimate)->Arg(kTaskCount)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The firm's register of `quotations` quotations laid out with its extended
// columns (virtual numbers 1 onward), and the estimate of `window` recorded
// as its quotation `quotations / 2`.
double registerEstimate(Poste &window, const QString &firm, int quotations)
{
    CreateManagementDatabase(firm);
    {
        reg::ManagementRegister r(firm);
        layOutRegister(r.database(), sampleDefinitions());
        db::Workspace workspace;
        db::Database d = workspace.openDatabase(firm);
        db::TransactionGuard transaction(workspace);
        for (int n = 1; n <= quotations; ++n)
            d.execute(QStringLiteral("INSERT INTO Quotation ([QUO-ClientNumber], [QUO-QuotationNumber], [QUO-Title], "
                                     "[QUO-StoredState], [QUO-VirtualNumber], [QUO-Currency]) VALUES (?, ?, ?, 1, ?, 'EUR')"),
                      {QStringLiteral("C%1").arg(n % 500), QStringLiteral("26-%1").arg(n, 5, 10, QLatin1Char('0')),
                       QStringLiteral("Devis %1").arg(n), double(n)});
        transaction.commit();
    }
    EstimateRecord record;
    record.exists = true;
    record.state = 1;
    record.virtualNumber = quotations / 2;
    record.quotationNumber = QStringLiteral("26-%1").arg(quotations / 2, 5, 10, QLatin1Char('0'));
    record.database = firm;
    writeEstimateRecord(window.estimate().MyWorkspace(), window.estimate().WPRObject(), record);
    return record.virtualNumber;
}

// BM_SaveEstimate with the recording at each save into a register of 20,000
// quotations (argument 1), or without (0): the difference is the recording's.
void BM_SaveEstimateRecorded(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    const QString firm = DataPath + QStringLiteral("Entreprise.kzc");
    const double quotation = registerEstimate(*window, firm, 20000);
    Settings.AutoRecordInManagement = state.range(0) != 0;
    Settings.AutoRecordMoment = 1;
    for (auto _ : state) {
        state.PauseTiming();
        window->estimate().SetNeedToSave();
        state.ResumeTiming();
        suite.click("ID_Save");
    }
    Settings.AutoRecordInManagement = false;
    reg::ManagementRegister check(firm);
    const std::optional<reg::QuotationRow> row = check.quotation(quotation);
    if (state.range(0) != 0 && (!row || row->storedState != 1))
        state.SkipWithError("the estimate's row is gone");
    report(state, archive);
    suite.close();
    db::removeDatabase(firm);
}
BENCHMARK(BM_SaveEstimateRecorded)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// The recording alone, into a register of 20,000 quotations: a file
// (argument 0), or on the server KZ_TEST_SERVER names (argument 1).
void BM_RecordToManagement(benchmark::State &state)
{
    const QString server = qEnvironmentVariable("KZ_TEST_SERVER");
    if (state.range(0) == 1 && server.isEmpty()) {
        state.SkipWithError("no server (KZ_TEST_SERVER)");
        return;
    }
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    const QString firm = state.range(0) == 1 ? db::databaseLocation(server + QStringLiteral("/kzbench"), QStringLiteral("Entreprise.kzc"))
                                             : DataPath + QStringLiteral("Entreprise.kzc");
    if (state.range(0) == 1 && db::databaseExists(firm))
        db::removeDatabase(firm);
    const double quotation = registerEstimate(*window, firm, 20000);
    for (auto _ : state)
        if (RecordToManagement(window->estimate()) != RecordingOutcome::Recorded)
            state.SkipWithError("the estimate was not recorded");
    reg::ManagementRegister check(firm);
    double amount = 0;
    check.database().readRows(QStringLiteral("SELECT [QUO-LastAmount] FROM Quotation WHERE [QUO-VirtualNumber] = ?"),
                              {quotation}, [&amount](const db::RowValues &r) { amount = r.number(0); });
    state.counters["recorded_amount"] = amount;
    report(state, archive);
    suite.close();
    db::removeDatabase(firm);
}
BENCHMARK(BM_RecordToManagement)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ReopenSaved(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    const QDateTime pristine = QFileInfo(archive).lastModified();
    // A change, so that the save writes the archive anew.
    sheet::SheetView &view = window->quotationView();
    view.show();
    view.setActiveCell(middleLeafRow(window->estimate().quotation()), TreeColumn::UnitPrice);
    QTest::keyClicks(&view, QStringLiteral("1234"));
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::qWait(300);
    suite.click("ID_Save");
    suite.close();
    if (QFileInfo(archive).lastModified() == pristine) {
        state.SkipWithError("the save did not write the archive");
        return;
    }
    for (auto _ : state) {
        Poste *window = suite.open(archive);
        state.PauseTiming();
        if (!window) {
            state.SkipWithError("the saved estimate did not open");
            break;
        }
        suite.close();
        state.ResumeTiming();
    }
    report(state, archive);
}
BENCHMARK(BM_ReopenSaved)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the leaf of tree row `row` adds to the root's total: its total times
// the quantities of the tasks above it.
double contributionToRoot(const sheet::Workbook &book, int row)
{
    double amount = book.number(kTreeSheet, row, TreeColumn::TotalPrice);
    QString code = book.text(kTreeSheet, row, TreeColumn::Code);
    for (int r = row - 1; r > kFirstTaskRow; --r) {
        const QString above = book.text(kTreeSheet, r, TreeColumn::Code);
        const int level = ReturnIndent(above);
        if (level < ReturnIndent(code) && code.startsWith(above.left(2 * level))) {
            amount *= book.number(kTreeSheet, r, TreeColumn::Quantity);
            code = above;
        }
    }
    return amount;
}

// The leaf nearest the middle that has a sibling: deleting it leaves its
// parent a parent (the last sub-task would hand its minute to its parent).
int middleLeafWithSibling(const sheet::Workbook &book)
{
    const int last = book.lastRow(kTreeSheet);
    const int middle = (kFirstTaskRow + last) / 2;
    const auto sibling = [&book](int row, int other) {
        const QString a = book.text(kTreeSheet, row, TreeColumn::Code);
        const QString b = book.text(kTreeSheet, other, TreeColumn::Code);
        const int level = ReturnIndent(a);
        return ReturnIndent(b) == level && a.left(2 * (level - 1)) == b.left(2 * (level - 1));
    };
    for (int distance = 0; distance < last; ++distance)
        for (int row : {middle - distance, middle + distance})
            if (book.text(kTreeSheet, row, TreeColumn::Label).startsWith(QLatin1Char('O'))
                && (sibling(row, row - 1) || sibling(row, row + 1)))
                return row;
    return 0;
}

// Selects the task of tree row `row` as a click on its node does, then lets
// the window show the selection, as it does before the user's next click.
void selectRow(Poste &window, int row)
{
    tree::TreeModel &catalog = window.estimate().Catalog();
    catalog.setSelectedNode(catalog.node(nodeKeyOfPosition(row - kFirstTaskRow)));
    window.quotationView().setActiveCell(row, 1);
    window.estimate().readCurrentTask();
    QCoreApplication::processEvents();
}

void BM_DeleteTask(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    Poste *window = suite.openFresh(state, archive, int(state.range(0)));
    if (!window)
        return;
    sheet::Workbook &book = window->estimate().quotation();
    window->quotationView().show();
    double idleWrites = 0, idleRecalc = 0;
    // What the calculation left for the window's next idle moment is done
    // there, long before the user's first delete (the paste's copy does it
    // as it starts).
    runIdleWork(*window, idleWrites, idleRecalc);
    idleWrites = idleRecalc = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int row = middleLeafWithSibling(book);
        const double rootBefore = book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice);
        const double leaf = contributionToRoot(book, row);
        selectRow(*window, row);
        suite.prompts().queueAnswer(MessageAnswer::Ok);
        state.ResumeTiming();
        suite.click("ID_Détruireposte");
        const double rootAfter = book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice);
        state.PauseTiming();
        runIdleWork(*window, idleWrites, idleRecalc);
        if (qEnvironmentVariableIsSet("BENCH_DEBUG")) {
            fprintf(stderr, "before %.4f leaf %.4f after %.4f row %d\n", rootBefore, leaf, rootAfter, row);
            window->estimate().rollUpPrices(true);
            fprintf(stderr, "after a whole roll-up %.4f\n", book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice));
        }
        if (std::abs(rootAfter - (rootBefore - leaf)) > 0.01 * std::max(1.0, std::abs(leaf))) {
            state.SkipWithError(QStringLiteral("the root's total is %1, not %2")
                                    .arg(rootAfter, 0, 'f', 4).arg(rootBefore - leaf, 0, 'f', 4).toUtf8().constData());
            break;
        }
        QTest::qWait(10);
        state.ResumeTiming();
    }
    state.counters["idle_write_ms"] = state.iterations() > 0 ? idleWrites / double(state.iterations()) : 0;
    state.counters["idle_recalc_ms"] = state.iterations() > 0 ? idleRecalc / double(state.iterations()) : 0;
    report(state, archive);
    suite.close();
}
BENCHMARK(BM_DeleteTask)->Arg(kTaskCount)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PasteTask(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    Poste *window = suite.openFresh(state, archive, int(state.range(0)));
    if (!window)
        return;
    sheet::Workbook &book = window->estimate().quotation();
    window->quotationView().show();
    const int row = middleLeafRow(book);
    selectRow(*window, row);
    suite.click("ID_Copierunposteouunebranche");
    const double leafTotal = book.number(kTreeSheet, row, TreeColumn::TotalPrice);
    double idleWrites = 0, idleRecalc = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double rootBefore = book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice);
        const int beside = middleLeafRow(book);
        // The pasted leaf has the quantities above the selected one's.
        const double leaf = contributionToRoot(book, beside) / book.number(kTreeSheet, beside, TreeColumn::TotalPrice)
                            * leafTotal;
        selectRow(*window, beside);
        suite.prompts().queueAnswer(MessageAnswer::Yes); // beside the selected task
        state.ResumeTiming();
        suite.click("ID_Collerunposteouunebranche");
        const double rootAfter = book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice);
        state.PauseTiming();
        runIdleWork(*window, idleWrites, idleRecalc);
        if (std::abs(rootAfter - (rootBefore + leaf)) > 0.01 * std::max(1.0, std::abs(leaf))) {
            state.SkipWithError(QStringLiteral("the root's total is %1, not %2")
                                    .arg(rootAfter, 0, 'f', 4).arg(rootBefore + leaf, 0, 'f', 4).toUtf8().constData());
            break;
        }
        QTest::qWait(10);
        state.ResumeTiming();
    }
    state.counters["idle_write_ms"] = state.iterations() > 0 ? idleWrites / double(state.iterations()) : 0;
    state.counters["idle_recalc_ms"] = state.iterations() > 0 ? idleRecalc / double(state.iterations()) : 0;
    report(state, archive);
    suite.close();
}
BENCHMARK(BM_PasteTask)->Arg(kTaskCount)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The last task row of the bill, above its grand total.
int lastTaskBillRow(const sheet::Workbook &book)
{
    const int total = int(book.number(kBillSheet, 1, kBillTotalRowCell));
    for (int row = total - 1; row >= kFirstTaskRow; --row)
        if (book.number(kBillSheet, row, BillColumn::TreeRow) > 0 && !book.text(kBillSheet, row, 1).isEmpty())
            return row;
    return 0;
}

void BM_FindInBill(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    const sheet::Workbook &book = window->estimate().quotation();
    const int row = lastTaskBillRow(book);
    SheetSearch search;
    search.text = book.text(kBillSheet, row, 1);
    search.entireCell = true;
    search.lastColumn = 9;
    for (auto _ : state) {
        const std::optional<sheet::CellPosition> found = FindNextInSheet(book, kBillSheet, 1, 1, search);
        if (!found || found->row != row) {
            state.SkipWithError("the last task's row was not found");
            break;
        }
    }
    state.counters["row"] = row;
    report(state, archive);
    suite.close();
}
BENCHMARK(BM_FindInBill)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PrintBillToPdf(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("bill.pdf"));
    for (auto _ : state) {
        if (!PrintSpreadSheet(window->estimate(), kBillSheet, 2, PrintOutput::Pdf, archive, pdf)) {
            state.SkipWithError("the bill did not print");
            break;
        }
    }
    state.counters["pdf_KB"] = double(QFileInfo(pdf).size()) / 1024;
    report(state, archive);
    suite.close();
}
BENCHMARK(BM_PrintBillToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tree sheet printed to a PDF file in the layout of every price (mode 2).
void BM_PrintTreeToPdf(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("tree.pdf"));
    for (auto _ : state) {
        if (!PrintSpreadSheet(window->estimate(), kTreeSheet, 2, PrintOutput::Pdf, archive, pdf)) {
            state.SkipWithError("the tree did not print");
            break;
        }
    }
    state.counters["pdf_KB"] = double(QFileInfo(pdf).size()) / 1024;
    report(state, archive);
    suite.close();
}
BENCHMARK(BM_PrintTreeToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The framed print of the price decomposition of every task with lines, to
// a PDF file, with the default settings.
void BM_FramedPrintAllTasksToPdf(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    EstimateContext &estimate = window->estimate();
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("decomposition.pdf"));
    int tasks = 0, pages = 0;
    for (auto _ : state) {
        FramedPrintRun run;
        run.allTasks = true;
        run.tasks = decompositionTasks(estimate);
        run.tasks.erase(run.tasks.begin());
        run.settings = defaultDecompositionSettings();
        run.supplyKindCoeff.fill(1);
        run.timeKindCoeff.fill(1);
        run.currency = QStringLiteral("EUR");
        run.estimatePath = archive;
        run.started = QDateTime::currentDateTime();
        run.lines = [&estimate](const QString &code) { return decompositionLines(estimate, code); };
        sheet::TwipPagePrinter printer;
        sheet::PageJob job;
        job.orientation = sheet::PageOrientation::Landscape;
        job.pdfPath = pdf;
        if (!printer.prepare(job) || !printer.begin()) {
            state.SkipWithError("the printer refused the job");
            break;
        }
        FramedPrinterSink sink(printer);
        pages = drawFramedDecomposition(run, sink);
        if (!printer.end()) {
            state.SkipWithError("the decomposition did not print");
            break;
        }
        tasks = int(run.tasks.size());
    }
    state.counters["pages"] = pages;
    state.counters["tasks"] = tasks;
    state.counters["pdf_KB"] = double(QFileInfo(pdf).size()) / 1024;
    report(state, archive);
    suite.close();
}
BENCHMARK(BM_FramedPrintAllTasksToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// "Feuille de calcul" on the bill: the sheet as values with its formats,
// the program's columns removed, written as .xlsx.
void BM_BillViewToXlsx(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("KZXLBORD.xlsx"));
    sheet::Workbook buffer;
    for (auto _ : state) {
        copySheetAsValues(window->estimate().quotation(), kBillSheet, 10, 26, buffer);
        if (buffer.write(path, sheet::FileType::ExcelWorkbook) != sheet::SheetError::None) {
            state.SkipWithError("the bill was not written");
            break;
        }
    }
    state.counters["xlsx_KB"] = double(QFileInfo(path).size()) / 1024;
    state.counters["rows"] = buffer.lastRow(1);
    report(state, archive);
    suite.close();
}
BENCHMARK(BM_BillViewToXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

// Times LibreOffice, headless, loading `source` and saving it as .xlsx into
// `folder`: the peer of the suite's own spreadsheet writing.
void timeLibreOfficeSavingAsXlsx(benchmark::State &state, const QString &folder, const QString &source,
                                 const char *failure)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        state.SkipWithError("LibreOffice is not installed");
        return;
    }
    for (auto _ : state) {
        QProcess convert;
        convert.start(office, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                               QStringLiteral("--outdir"), folder, source});
        if (!convert.waitForFinished(600000) || convert.exitCode() != 0) {
            state.SkipWithError(failure);
            break;
        }
    }
}

// The reference: LibreOffice converting the same workbook to .xlsx.
void BM_BillViewToXlsxByLibreOffice(benchmark::State &state)
{
    Suite &suite = *theSuite;
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source/KZXLBORD.xlsx"));
    QDir().mkpath(QFileInfo(source).absolutePath());
    sheet::Workbook buffer;
    copySheetAsValues(window->estimate().quotation(), kBillSheet, 10, 26, buffer);
    buffer.write(source, sheet::FileType::ExcelWorkbook);
    suite.close();
    timeLibreOfficeSavingAsXlsx(state, folder.path(), source, "LibreOffice did not convert the workbook");
}
BENCHMARK(BM_BillViewToXlsxByLibreOffice)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FormatColumn(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    EstimateContext &estimate = window->estimate();
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int last = lastTaskBillRow(estimate.quotation());
        sheet::CellFormat look;
        look.fontName = turn++ % 2 == 0 ? QStringLiteral("Courier New") : QStringLiteral("Times New Roman");
        look.fontSize = 220;
        look.horizontal = sheet::HorizontalAlignment::Center;
        look.wrapText = true;
        state.ResumeTiming();
        AssignFonts(estimate, kFirstTaskRow, last, look, FontPart::Whole);
        ApplyAlignmentToTaskRows(estimate, kFirstTaskRow, last, look);
        ReindexCurrentFile(estimate, true, false, true);
        state.PauseTiming();
        const sheet::Workbook &book = estimate.quotation();
        const int row = lastTaskBillRow(book);
        if (book.format(kBillSheet, row, BillColumn::Text).fontName != look.fontName) {
            state.SkipWithError("the rebuild lost the description's font");
            break;
        }
        state.ResumeTiming();
    }
    report(state, archive);
    suite.close();
}
BENCHMARK(BM_FormatColumn)->Unit(benchmark::kMillisecond)->Iterations(3);

// A description typed into the middle line of a 500-line minute, then the
// undo tool: timed from the click until the grid shows the line as it was,
// with the cursor on its cell and the rows shown as they were at the edit.
void BM_UndoMinuteLineEdit(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    constexpr int kLines = 500;
    QString code;
    Poste *window = minuteOfFirstLeaf(suite, state, kLines, &code);
    if (!window)
        return;
    EstimateContext &estimate = window->estimate();
    sheet::SheetView &grid = window->minuteView().grid();
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const int row = rowOfMinuteLine(book, code, kLines / 2);
    const int column = GetTheColFromField(minuteGridState(estimate), MinuteField::Description);
    if (row <= 0 || column <= 0) {
        state.SkipWithError("the minute is not shown");
        return;
    }
    const QString original = book.text(kMinuteSheet, row, column);
    for (auto _ : state) {
        state.PauseTiming();
        grid.setActiveCell(row, column);
        grid.setTopLeft(std::max(1, row - 5), grid.leftColumn());
        const int top = grid.topRow();
        QTest::keyClicks(&grid, QStringLiteral("Mur en parpaings"));
        QTest::keyClick(&grid, Qt::Key_Return);
        QCoreApplication::processEvents();
        if (book.text(kMinuteSheet, row, column) != QLatin1String("Mur en parpaings")) {
            state.SkipWithError("the description was not written");
            break;
        }
        // Elsewhere before the undo, as the user is once he has typed.
        grid.setActiveCell(2, column);
        grid.setTopLeft(1, grid.leftColumn());
        state.ResumeTiming();
        suite.click("ID_Annuler");
        state.PauseTiming();
        if (book.text(kMinuteSheet, row, column) != original || grid.activeRow() != row
            || grid.activeColumn() != column || grid.topRow() != top) {
            state.SkipWithError("the undo did not put back the line and the cursor");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024;
    suite.close();
}
BENCHMARK(BM_UndoMinuteLineEdit)->Unit(benchmark::kMillisecond)->Iterations(20);

// --- The estimate's written document ------------------------------------------------

// The tasks of estimate-5000 as the writer takes them (the root aside), the
// labels as numbers and descriptions, 100 lines in every tenth task (500
// tables of 100 rows).
std::vector<BillTask> wordDocumentTasks()
{
    std::vector<BillTask> tasks;
    for (const Task &t : workloadTasks(workloadOf(kTaskCount))) {
        if (t.position == 0)
            continue;
        BillTask task;
        task.code = t.code;
        task.number = t.label;
        task.label = QStringLiteral("Ouvrage %1").arg(t.position);
        if (t.position % 10 == 0)
            for (int n = 1; n <= 100; ++n) {
                BillLine line;
                line.number = n;
                line.description = QStringLiteral("Fourniture et pose %1").arg(n);
                line.unit = QString::fromLatin1(kUnits[n % 7]);
                line.quantity = n * 1.5;
                line.freeField = QString(10, QLatin1Char(' '));
                task.lines.push_back(line);
            }
        tasks.push_back(std::move(task));
    }
    return tasks;
}

QString masterDocument()
{
    return QStringLiteral(KZ_SOURCE_DIR "/resources/KZMasterDocument.docx");
}

// BM_WordDocumentFirstWrite: the master read, 5,000 headings and 500 tables
// written, the document saved; BM_WordDocumentRewrite: the same document
// written again with no change in the estimate (each heading and table found
// and rewritten in place), read and saved.
void BM_WordDocumentFirstWrite(benchmark::State &state)
{
    std::vector<BillTask> tasks = wordDocumentTasks();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Large.docx"));
    BillWriteRequest request;
    request.options = DocumentOptions::fromLetters(QStringLiteral("TDS"));
    request.firstWrite = true;
    for (auto _ : state) {
        office::WordPackage document;
        if (!document.open(masterDocument()).ok()) {
            state.SkipWithError("no master document");
            return;
        }
        const BillWriteResult result = writeBillIntoDocument(document, tasks, request);
        if (result.newBookmarks.size() != tasks.size() || !document.save(path).ok()) {
            state.SkipWithError("the document was not written");
            return;
        }
    }
    state.counters["docx_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
}
BENCHMARK(BM_WordDocumentFirstWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WordDocumentRewrite(benchmark::State &state)
{
    std::vector<BillTask> tasks = wordDocumentTasks();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Large.docx"));
    {
        office::WordPackage document;
        document.open(masterDocument());
        BillWriteRequest request;
        request.options = DocumentOptions::fromLetters(QStringLiteral("TDS"));
        request.firstWrite = true;
        const BillWriteResult result = writeBillIntoDocument(document, tasks, request);
        for (size_t t = 0; t < tasks.size() && t < result.newBookmarks.size(); ++t)
            tasks[t].bookmark = result.newBookmarks[tasks.size() - 1 - t].second;
        document.save(path);
    }
    BillWriteRequest request;
    request.options = DocumentOptions::fromLetters(QStringLiteral("TDS"));
    for (auto _ : state) {
        office::WordPackage document;
        if (!document.open(path).ok()) {
            state.SkipWithError("the document cannot be read");
            return;
        }
        const BillWriteResult result = writeBillIntoDocument(document, tasks, request);
        if (!result.newBookmarks.empty() || !document.save(path).ok()) {
            state.SkipWithError("the second write did not find the headings");
            return;
        }
    }
}
BENCHMARK(BM_WordDocumentRewrite)->Unit(benchmark::kMillisecond)->Iterations(3);

// BM_WordDocumentByLibreOffice: LibreOffice converting a document of the same
// headings and tables (written as the suite's first write) to .docx, the peer
// the two figures above are held against.
void BM_WordDocumentByLibreOffice(benchmark::State &state)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        state.SkipWithError("LibreOffice is not installed");
        return;
    }
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("Large.docx"));
    {
        office::WordPackage document;
        document.open(masterDocument());
        BillWriteRequest request;
        request.options = DocumentOptions::fromLetters(QStringLiteral("TDS"));
        request.firstWrite = true;
        writeBillIntoDocument(document, wordDocumentTasks(), request);
        document.save(source);
    }
    const QString out = folder.filePath(QStringLiteral("out"));
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + folder.filePath(QStringLiteral("profile"));
    {
        // LibreOffice makes its profile on its first run: not what is measured.
        QProcess warmUp;
        warmUp.start(soffice, {profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("docx"),
                               QStringLiteral("--outdir"), folder.filePath(QStringLiteral("warm")), masterDocument()});
        warmUp.waitForFinished(600000);
    }
    for (auto _ : state) {
        QProcess process;
        process.start(soffice, {profile,
                                QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("docx"),
                                QStringLiteral("--outdir"), out, source});
        if (!process.waitForFinished(600000) || !QFileInfo::exists(out + QStringLiteral("/Large.docx"))) {
            state.SkipWithError("LibreOffice did not convert the document");
            return;
        }
    }
}
BENCHMARK(BM_WordDocumentByLibreOffice)->Unit(benchmark::kMillisecond)->Iterations(1);

// BM_StoreWordDocument: a 2 MB document stored into the estimate database
// at a save (record 1 of WordTable), the step a save adds.
void BM_StoreWordDocument(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Stored.DEV"));
    writeEstimate(path, 100);
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    QByteArray bytes(2 * 1024 * 1024, '\0');
    Draws draws;
    for (char &c : bytes)
        c = char(draws.next());
    for (auto _ : state) {
        bytes[0] = char(bytes[0] + 1);
        writeWordDocument(database, bytes);
    }
    database.close();
}
BENCHMARK(BM_StoreWordDocument)->Unit(benchmark::kMillisecond)->Iterations(20);

// "Générateur d'états": the three hand-off files of the estimate just opened.
void BM_ReportHandOff(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    for (auto _ : state) {
        if (!WriteReportHandOff(window->estimate()).isEmpty()) {
            state.SkipWithError("the hand-off was not written");
            break;
        }
    }
    state.counters["ini_lines"] = kReportHandOffLines;
    state.counters["SpredRep_KB"] = double(QFileInfo(reportWorkbookPath()).size()) / 1024;
    state.counters["SpredShe_KB"] = double(QFileInfo(reportEnvironmentWorkbookPath()).size()) / 1024;
    report(state, archive);
    suite.close();
}
BENCHMARK(BM_ReportHandOff)->Unit(benchmark::kMillisecond)->Iterations(5);

// The reference: LibreOffice saving the same quotation workbook (read from .xlsx, written as .xlsx).
void BM_QuotationWorkbookByLibreOffice(benchmark::State &state)
{
    Suite &suite = *theSuite;
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source/SpredRep.xlsx"));
    QDir().mkpath(QFileInfo(source).absolutePath());
    window->estimate().quotation().write(source, sheet::FileType::ExcelWorkbook);
    suite.close();
    timeLibreOfficeSavingAsXlsx(state, folder.path(), source, "LibreOffice did not save the workbook");
}
BENCHMARK(BM_QuotationWorkbookByLibreOffice)->Unit(benchmark::kMillisecond)->Iterations(3);

// A tool's answer of 500 articles taken back into the minute of a leaf: the
// locked block, the tool's two files stored with its head line, the prices
// brought from the tool's database of 500 articles.
void BM_ToolTakeBack(benchmark::State &state)
{
    Suite &suite = *theSuite;
    resetPeakResident();
    QString code;
    Poste *window = minuteOfFirstLeaf(suite, state, 0, &code);
    if (!window)
        return;
    constexpr int kArticles = 500;
    const QString tools = PathTable.value(9);
    QTemporaryDir exchangeFolder;
    if (tools.isEmpty() || !QDir().mkpath(tools) || !exchangeFolder.isValid()) {
        state.SkipWithError("no folder for the tool");
        return;
    }
    QList<ArticleFixture> articles;
    for (int n = 0; n < kArticles; ++n)
        articles.push_back({QStringLiteral("Article %1").arg(n), QStringLiteral("REF-%1").arg(n), QStringLiteral("EL"),
                            QString(), QStringLiteral("Bench"), 1.5 + n, QStringLiteral("u")});
    addArticles(makeArticleDatabase(tools, QStringLiteral("KZV-BENCH.kzb"), {}), articles);
    ConfigToolSetup setup;
    setup.ini = QStringLiteral("KZV-BENCH.INI");
    setup.databaseName = QStringLiteral("KZV-BENCH");
    setup.headerName = QStringLiteral(" - Tableau");
    setup.exchangeFolder = exchangeFolder.path() + QLatin1Char('/');
    setup.exchangeFile = setup.exchangeFolder + QStringLiteral("resultat.txt");
    setup.binaryFiles[0] = setup.exchangeFolder + QStringLiteral("tableau.bin");
    setup.binaryFiles[1] = setup.exchangeFolder + QStringLiteral("schema.bin");
    QByteArray exchange = "Tableau\r\n";
    for (int n = 0; n < kArticles; ++n)
        exchange += QByteArray::number(n % 7 + 1) + "\tREF-" + QByteArray::number(n) + "\tArticle " + QByteArray::number(n) + "\r\n";
    const QByteArray binary(64 * 1024, 'x');
    EstimateContext &estimate = window->estimate();
    const auto lineCount = [&] {
        int count = 0;
        estimate.WPRObject().readRows(QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ? AND LineNumber > 0"),
                                      {code}, [&](const db::RowValues &row) { count = row.value(0).toInt(); });
        return count;
    };
    suite.prompts().clear();
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto &[path, bytes] : {std::pair{setup.exchangeFile, exchange}, std::pair{setup.binaryFiles[0], binary},
                                          std::pair{setup.binaryFiles[1], binary}}) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                state.SkipWithError("the tool's files were not written");
        }
        const int before = lineCount();
        state.ResumeTiming();
        TakeBackToolResult(*window, setup);
        state.PauseTiming();
        if (lineCount() != before + kArticles + 1 || !suite.prompts().messageTexts().isEmpty()) {
            state.SkipWithError(qPrintable(QStringLiteral("the block was not taken back: ")
                                           + suite.prompts().messageTexts().join(QLatin1Char('|'))));
            break;
        }
        state.ResumeTiming();
    }
    state.counters["lines"] = kArticles;
    state.counters["peak_MB"] = double(peakResidentKilobytes()) / 1024;
    suite.close();
}
BENCHMARK(BM_ToolTakeBack)->Unit(benchmark::kMillisecond)->Iterations(5);

// 5 MB of transport text (every byte of the file written as a code letter
// and a character, a line break every 76 characters) decoded.
void BM_DecodeTransportText(benchmark::State &state)
{
    QByteArray text;
    text.reserve(5 * 1024 * 1024 + 100);
    while (text.size() < 5 * 1024 * 1024) {
        for (int n = 0; n < 38; ++n)
            text += n % 3 == 0 ? QByteArray("a") + char('A' + n % 26) : QByteArray("b") + char('0' + n % 10);
        text += "\r\n";
    }
    qsizetype decoded = 0;
    for (auto _ : state)
        decoded = decodePageText(text).size();
    state.counters["text_MB"] = double(text.size()) / (1024 * 1024);
    state.counters["bytes_out"] = double(decoded);
}
BENCHMARK(BM_DecodeTransportText)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return kz::bench5000::runSuiteBenchmarks(argc, argv);
}
