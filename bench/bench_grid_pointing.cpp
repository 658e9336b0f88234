// The workload "estimate-5000" (bench_rollup's shape) in the real estimate
// window, offscreen, driven by the mouse and the keys:
// - BM_DoubleClickPriceToMinute: the grid's double-click handler on the unit
//   price of the leaf row nearest the middle of the tree sheet, until the
//   minute of that task is shown (view M, the grid bound, the cursor on its
//   lines, pending events run); the way back to the tree sheet is not counted;
// - BM_MinuteDownAcrossTasks: Down held in the minute from the first leaf,
//   one key per iteration, until 200 tasks' minutes were walked (the grid
//   bound again from the next task each time the cursor passes the last row
//   loaded);
// - BM_MinuteDownWithinLoadedRows: the same key over rows already loaded
//   (the walk starts again at the top of the grid before it reaches the last
//   row), the reference for the walk across tasks.

#include "estimating/estimatewindow/minute_view.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QTest>

#include "estimate_5000.h"

using namespace kz;
using namespace kz::bench5000;

namespace {

constexpr int kTasksWalked = 200;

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

void BM_DoubleClickPriceToMinute(benchmark::State &state)
{
    Suite &suite = *theSuite;
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    window->resize(1280, 900);
    window->show();
    sheet::SheetView &view = window->quotationView();
    const int row = middleLeafRow(window->estimate().quotation());
    const QString code = window->estimate().quotation().text(kTreeSheet, row, TreeColumn::Code);
    for (auto _ : state) {
        state.PauseTiming();
        placeOnTreeSheet(*window, row, TreeColumn::UnitPrice);
        view.showActiveCell();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        // What the grid's double-click event runs on the cell under the cursor.
        window->F1Book1_DblClick(0, row, TreeColumn::UnitPrice);
        QCoreApplication::processEvents();
        state.PauseTiming();
        const sheet::Workbook &minute = window->estimate().workbook(kMinuteWorkbook);
        const MinuteLineKey shown = lineKeyOfRow(minute, window->minuteView().grid().activeRow());
        state.ResumeTiming();
        if (window->TheWhereAmI() != View::M || shown.task != code) {
            state.SkipWithError(QStringLiteral("the double click did not show the task's minute (view %1, task %2, "
                                               "row %3 of %4)")
                                    .arg(QChar(char(window->TheWhereAmI())))
                                    .arg(shown.task, code)
                                    .arg(row)
                                    .toUtf8()
                                    .constData());
            break;
        }
    }
    state.counters["row"] = row;
    suite.close();
}
BENCHMARK(BM_DoubleClickPriceToMinute)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MinuteDownAcrossTasks(benchmark::State &state)
{
    Suite &suite = *theSuite;
    Poste *window = minuteOfFirstLeaf(suite, state);
    if (!window)
        return;
    sheet::SheetView &grid = window->minuteView().grid();
    const sheet::Workbook &book = window->estimate().workbook(kMinuteWorkbook);
    QString lastTask;
    int tasks = 0;
    for (auto _ : state) {
        QTest::keyClick(&grid, Qt::Key_Down);
        state.PauseTiming();
        const MinuteLineKey line = lineKeyOfRow(book, grid.activeRow());
        if (!line.task.isEmpty() && line.task != lastTask) {
            lastTask = line.task;
            ++tasks;
        }
        state.ResumeTiming();
    }
    if (tasks < kTasksWalked)
        state.SkipWithError("the walk passed fewer tasks than asked");
    state.counters["tasks"] = tasks;
    suite.close();
}
BENCHMARK(BM_MinuteDownAcrossTasks)->Unit(benchmark::kMillisecond)->Iterations(1600);

void BM_MinuteDownWithinLoadedRows(benchmark::State &state)
{
    Suite &suite = *theSuite;
    Poste *window = minuteOfFirstLeaf(suite, state);
    if (!window)
        return;
    sheet::SheetView &grid = window->minuteView().grid();
    const sheet::Workbook &book = window->estimate().workbook(kMinuteWorkbook);
    const int last = book.maxRow(kMinuteSheet) - 2;
    for (auto _ : state) {
        if (grid.activeRow() >= last) {
            state.PauseTiming();
            grid.setActiveCell(1, grid.activeColumn());
            state.ResumeTiming();
        }
        QTest::keyClick(&grid, Qt::Key_Down);
    }
    state.counters["rows_loaded"] = last + 2;
    suite.close();
}
BENCHMARK(BM_MinuteDownWithinLoadedRows)->Unit(benchmark::kMillisecond)->Iterations(1000);

} // namespace

int main(int argc, char **argv)
{
    return kz::bench5000::runSuiteBenchmarks(argc, argv);
}
