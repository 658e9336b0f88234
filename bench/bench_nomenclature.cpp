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
#include "estimate_200k_window.h"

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

// The estimate window on the 200,000-line estimate in view N, made once for the run.
class NomenclatureBed
{
public:
    NomenclatureBed()
    {
        // View N without the screen's switch: its layout shown, its settings by supplier.
        EstimateContext &e = estimate();
        e.window().TheWhereAmI = View::N;
        CopyColumnLayout(columnLayouts(e), LayoutCopy::NomToCurrent);
        NomenclatureSettings settings;
        settings.TheKeyOne = 0;
        writeNomenclatureSettings(e, settings);
    }
    EstimateContext &estimate() { return m_bed.estimate(); }

private:
    bench200k::Estimate200kWindow m_bed;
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
