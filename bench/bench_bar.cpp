// The pictures of the command bar: every one of the 311 tools of the main
// window's bar given its icon from the desktop's theme (here none: the
// fallback theme Breeze alone) and drawn at the bars' size, as the main
// window's start-up does.
// - BM_BarPicturesFirstTime: once, in a fresh process, the icon theme not
//   read yet (what the start-up pays);
// - BM_BarPictures: again, the theme's index already read;
// - BM_BarPicturesDrawn: again, every picture drawn at 16 pixels too.

#include "estimating/commandbar/bar_composition.h"
#include "estimating/commandbar/tool_pictures.h"
#include "platform/bar/command_bar.h"
#include "platform/bar/command_bar_view.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A bar shown in a main window, without pictures yet.
struct ShownBar
{
    QMainWindow window;
    kz::bar::CommandBar bar;
    std::unique_ptr<kz::bar::CommandBarView> view;
    ShownBar()
    {
        kz::ComposeCommandBar(bar);
        view = std::make_unique<kz::bar::CommandBarView>(bar, window);
    }
};

// Gives every tool its picture (the view takes each icon from the theme:
// its file found) and, when `draw`, draws each once at the bars' size;
// returns the number found (or drawn).
int resolveAllPictures(ShownBar &shown, bool draw)
{
    kz::SetToolPictures(shown.bar);
    int found = 0;
    for (int i = 0; i < shown.bar.toolCount(); ++i) {
        const QIcon icon = kz::bar::toolPicture(shown.bar.toolAt(i)->picture());
        if (draw ? !icon.pixmap(16, 16).isNull() : !icon.isNull())
            ++found;
    }
    return found;
}

void measure(benchmark::State &state, bool draw)
{
    int drawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<ShownBar>();
        state.ResumeTiming();
        drawn = resolveAllPictures(*shown, draw);
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
    state.counters["pictures"] = drawn;
}

void BM_BarPicturesFirstTime(benchmark::State &state)
{
    measure(state, false);
}
BENCHMARK(BM_BarPicturesFirstTime)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BarPictures(benchmark::State &state)
{
    measure(state, false);
}
BENCHMARK(BM_BarPictures)->Unit(benchmark::kMillisecond);

// The same, each picture drawn at 16 pixels as well (a bar draws only the
// pictures it shows, a menu those of its entries when it opens).
void BM_BarPicturesDrawn(benchmark::State &state)
{
    measure(state, true);
}
BENCHMARK(BM_BarPicturesDrawn)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QIcon::setThemeName(QStringLiteral("kz-no-desktop-theme"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
