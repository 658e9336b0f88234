// The pictures of the command bar: every one of the 311 tools of the main
// window's bar given its icon from the desktop's theme (here none: the
// fallback theme Breeze alone) and drawn at the bars' size, as the main
// window's start-up does.
// - BM_BarPicturesFirstTime: once, in a fresh process, the icon theme not
//   read yet (what the start-up pays);
// - BM_BarPictures: again, the theme's index already read.

#include "estimating/commandbar/bar_composition.h"
#include "estimating/commandbar/tool_pictures.h"
#include "platform/bar/command_bar.h"
#include "platform/bar/command_bar_view.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

// Composes a bar shown in a main window, gives every tool its picture and
// draws each once; returns the number of pictures drawn.
int resolveAllPictures()
{
    QMainWindow window;
    kz::bar::CommandBar bar;
    kz::ComposeCommandBar(bar);
    kz::bar::CommandBarView view(bar, window);
    kz::SetToolPictures(bar);
    int drawn = 0;
    for (int i = 0; i < bar.toolCount(); ++i) {
        const kz::bar::Tool &tool = *bar.toolAt(i);
        const QIcon icon = kz::bar::toolPicture(tool.picture());
        if (!icon.pixmap(16, 16).isNull())
            ++drawn;
    }
    return drawn;
}

void BM_BarPicturesFirstTime(benchmark::State &state)
{
    int drawn = 0;
    for (auto _ : state)
        drawn = resolveAllPictures();
    state.counters["pictures"] = drawn;
}
BENCHMARK(BM_BarPicturesFirstTime)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BarPictures(benchmark::State &state)
{
    int drawn = 0;
    for (auto _ : state)
        drawn = resolveAllPictures();
    state.counters["pictures"] = drawn;
}
BENCHMARK(BM_BarPictures)->Unit(benchmark::kMillisecond);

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
