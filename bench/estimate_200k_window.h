#pragma once
// The bed of the benchmarks that time work in a real estimate window
// (offscreen) on the 200,000-line estimate of estimate_200k.h (suppliers and
// families named): the program, temporary and data folders in a folder of
// their own, the program's templates, the command bar installed and the
// estimate window opened on the estimate. Made once for a run.

#include "estimate_200k.h"

#include "common/folders.h"
#include "estimating/commandbar/bar_composition.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/environment/environment_template.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/quotation/quotation_templates.h"
#include "platform/bar/command_bar.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace kz::bench200k {

class Estimate200kWindow
{
public:
    Estimate200kWindow()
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
        m_path = DataPath + QStringLiteral("Bench.DEV");
        QElapsedTimer timer;
        timer.start();
        buildEstimate200k(m_path, true);
        std::fprintf(stderr, "estimate built in %lld ms\n", timer.restart());
        const int slot = AllocEstimateWindowSlot();
        EstimateWindows[slot].WindowFilePath = m_path;
        m_window = std::make_unique<Poste>(slot);
        EstimateWindows[slot].SlotWindow = m_window.get();
        m_window->loadEstimate();
        EstimateWindows[slot].WindowInUse = -1;
        CurrentWindowIndex = qint16(slot);
        std::fprintf(stderr, "window opened in %lld ms\n", timer.restart());
    }
    ~Estimate200kWindow() { installMainCommandBar(nullptr); }
    Estimate200kWindow(const Estimate200kWindow &) = delete;
    Estimate200kWindow &operator=(const Estimate200kWindow &) = delete;

    EstimateContext &estimate() { return m_window->estimate(); }
    // The estimate file.
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    bar::CommandBar m_bar;
    QString m_path;
    std::unique_ptr<Poste> m_window;
};

} // namespace kz::bench200k
