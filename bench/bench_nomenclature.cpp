// The nomenclature of the 200,000-line estimate of bench_recalc (its lines
// name 250 suppliers and 250 families, every task counted once), in a real
// estimate window (offscreen):
//
//   BM_NomenclatureRebuild  one full rebuild from the database, by supplier,
//                           every line listed: the query in the keys' order,
//                           every line tested and written with its totals for
//                           the whole estimate, the run rows, the 250
//                           sub-totals and the grand total as formulas, the
//                           heading rows, the sheet finished and computed.
//   BM_NomenclatureReload   the kept grid read back from its layout files,
//                           as returning to the view without a change does.
//
//   build/bench/bench_nomenclature
#include "estimate_200k.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/commandbar/bar_composition.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/environment/environment_template.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minutecolumns/column_layout_copy.h"
#include "estimating/nomenclature/nomenclature_refresh.h"
#include "estimating/nomenclature/nomenclature_sheet.h"
#include "estimating/nomenclature/nomenclature_state.h"
#include "estimating/quotation/quotation_templates.h"
#include "platform/bar/command_bar.h"
#include "platform/sheet/workbook.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace kz;

// The folders, the templates, the command bar and the estimate window on the
// 200,000-line estimate in view N, made once for the run.
class NomenclatureBed
{
public:
    NomenclatureBed()
    {
        const QString root = m_folder.path() + QLatin1Char('/');
        ProgramPath = root + QStringLiteral("program/");
        TempPath = root + QStringLiteral("temp/");
        DataPath = root + QStringLiteral("data/");
        for (const QString &folder : {ProgramPath, TempPath, DataPath})
            QDir().mkpath(folder);
        writeQuotationTemplates(ProgramPath);
        writeEnvironmentTemplate(ProgramPath);
        EstimateWindows.reset();
        CurrentWindowIndex = 0;
        ComposeCommandBar(m_bar);
        installMainCommandBar(&m_bar);
        const QString path = DataPath + QStringLiteral("Bench.DEV");
        QElapsedTimer timer;
        timer.start();
        bench200k::buildEstimate200k(path, true);
        std::fprintf(stderr, "estimate built in %lld ms\n", timer.restart());
        const int slot = AllocEstimateWindowSlot();
        EstimateWindows[slot].WindowFilePath = path;
        m_window = std::make_unique<Poste>(slot);
        EstimateWindows[slot].SlotWindow = m_window.get();
        m_window->loadEstimate();
        EstimateWindows[slot].WindowInUse = -1;
        CurrentWindowIndex = qint16(slot);
        std::fprintf(stderr, "window opened in %lld ms\n", timer.restart());
        // View N without the screen's switch: its layout shown, its settings by supplier.
        EstimateContext &e = estimate();
        e.window().TheWhereAmI = View::N;
        CopyColumnLayout(columnLayouts(e), LayoutCopy::NomToCurrent);
        NomenclatureSettings settings;
        settings.TheKeyOne = 0;
        writeNomenclatureSettings(e, settings);
    }
    ~NomenclatureBed() { installMainCommandBar(nullptr); }
    EstimateContext &estimate() { return m_window->estimate(); }

private:
    QTemporaryDir m_folder;
    bar::CommandBar m_bar;
    std::unique_ptr<Poste> m_window;
};

NomenclatureBed &nomenclatureBed()
{
    static NomenclatureBed bed;
    return bed;
}

void BM_NomenclatureRebuild(benchmark::State &state)
{
    EstimateContext &e = nomenclatureBed().estimate();
    for (auto _ : state) {
        e.document().NeedANomRefresh = -1;
        RefreshNomenclature(e, true, false);
        benchmark::DoNotOptimize(e.workbook(kMinuteWorkbook).maxRow(kMinuteSheet));
    }
    state.counters["rows"] = e.workbook(kMinuteWorkbook).maxRow(kMinuteSheet);
}
BENCHMARK(BM_NomenclatureRebuild)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->DisplayAggregatesOnly(true);

void BM_NomenclatureReload(benchmark::State &state)
{
    EstimateContext &e = nomenclatureBed().estimate();
    e.document().NeedANomRefresh = -1;
    RefreshNomenclature(e, true, false);
    SaveNomenclatureLayout(e);
    e.document().NeedANomRefresh = 0;
    for (auto _ : state) {
        RefreshNomenclature(e, true, false);
        benchmark::DoNotOptimize(e.workbook(kMinuteWorkbook).maxRow(kMinuteSheet));
    }
}
BENCHMARK(BM_NomenclatureReload)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->DisplayAggregatesOnly(true);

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
