// The environment workbook of a new estimate brought to the screen:
//
//   BM_EnvironmentFirstShow  the template "ZivuZazu.VTS" read from the
//                            program folder, its sheets completed and
//                            labelled in the user's language, the mode's
//                            formulas written and the hours sheet painted in
//                            a sheet view of 1280 x 800 pixels (offscreen).
//
//   build/bench/bench_environment
#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/environment/environment_layout.h"
#include "estimating/environment/environment_modes.h"
#include "estimating/environment/environment_storage.h"
#include "estimating/environment/environment_template.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace kz;

void BM_EnvironmentFirstShow(benchmark::State &state)
{
    QTemporaryDir folder;
    ProgramPath = folder.path() + QLatin1Char('/');
    if (!writeEnvironmentTemplate(ProgramPath)) {
        state.SkipWithError("the template could not be written");
        return;
    }
    for (auto _ : state) {
        sheet::Workbook book;
        LoadEnvironmentTemplate(book);
        RemoveCharsInTabs(book);
        CompleteEnvironmentSheets(book);
        AssignSheetNamesIn(book);
        SetFormulasInWorkForce(book, 0);
        book.recalc();
        book.setCurrentSheet(EnvSheet::Hours);
        sheet::SheetView view;
        view.resize(1280, 800);
        view.setWorkbook(&book);
        const QPixmap shown = view.grab();
        benchmark::DoNotOptimize(shown.cacheKey());
    }
}
BENCHMARK(BM_EnvironmentFirstShow)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    loadMessageTableFrom(QStringLiteral(KZ_SOURCE_DIR "/resources/"), true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
