#pragma once
// Test support of the estimate window (used by the *_test.cpp files only): a
// fresh set of suite folders with the quotation templates in the program
// folder, every message reading "<n>", scripted prompts, and fixture
// estimates made by the real database creation with a small task tree.

#include "estimating/estimate/window_registry.h"
#include "estimating/commandbar/bar_composition.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/quotation/quotation_templates.h"
#include "common/estimatefile/estimate_database.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/settings_file.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/estimatewindow/poste.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>

namespace kz {

// One task of a fixture: code, position, label, unit, quantity, the cost
// price the minute gave and its option mode.
struct FixtureTask
{
    const char *code;
    int position;
    const char *label;
    const char *unit;
    double quantity;
    double costFromMinute;
    int optionMode = 0;
};

// Root, "Gros oeuvre" with two sub-tasks, and "Peinture".
inline const std::vector<FixtureTask> kSmallTree = {
    {"0100000000000000", 0, "", "", 1, 0},
    {"0101000000000000", 1, "Gros oeuvre", "", 1, 0},
    {"0101010000000000", 2, "Fondations", "m3", 2, 100},
    {"0101020000000000", 3, "Murs", "m2", 1, 50},
    {"0102000000000000", 4, "Peinture", "m2", 3, 10},
};

class EstimateWindowTestBed
{
public:
    EstimateWindowTestBed()
    {
        for (int number = 101; number < 10000; ++number)
            setMessageForTests(number, QStringLiteral("<%1>").arg(number));
        ProgramPath = m_folders.program();
        TempPath = m_folders.temp();
        DataPath = m_folders.data();
        // The cache, recovery and last-save folders lie in the test's own
        // data folder, as the program's start-up puts them.
        SetEstimatesRoot();
        QDir().mkpath(ProgramPath);
        QDir().mkpath(TempPath);
        writeQuotationTemplates(ProgramPath);
        EstimateWindows.reset();
        CurrentWindowIndex = 0;
        // The program's command bar, which the window's tools reach.
        ComposeCommandBar(m_bar);
        installMainCommandBar(&m_bar);
    }
    ~EstimateWindowTestBed()
    {
        installMainCommandBar(nullptr);
        EstimateWindows.reset();
        clearMessageTableForTests();
    }

    // A new estimate whose task table holds `tasks`.
    QString makeEstimate(const QString &name, const std::vector<FixtureTask> &tasks)
    {
        const QString path = m_folders.data() + name;
        CreateEstimateDatabase(path, true, false, false);
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("DELETE * FROM WordProc"));
        for (const FixtureTask &task : tasks) {
            database.execute(
                QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, WPRQuantity, "
                               "WPRPRDataFromMinute, WPRIsAnOption, WPRByTotal, WPRForcedMode, WPRCoeff, "
                               "WPRDataIsWrong) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0)"),
                {QString::fromLatin1(task.code), task.position, QString::fromUtf8(task.label),
                 QString::fromUtf8(task.unit), task.quantity, task.costFromMinute, task.optionMode});
        }
        database.close();
        return path;
    }

    // The same estimate whose task costs come from their minutes: one line of
    // one unit at the task's cost, so that the calculation gives them again
    // after a rebuild has marked every task for it.
    QString makePricedEstimate(const QString &name, const std::vector<FixtureTask> &tasks)
    {
        const QString path = makeEstimate(name, tasks);
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        for (const FixtureTask &task : tasks) {
            if (task.costFromMinute == 0)
                continue;
            const QString code = QString::fromLatin1(task.code);
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, FreeField) VALUES (?, 0, '')"),
                             {code});
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Quantity, PricePerUnit, "
                                            "FreeField) VALUES (?, 1, 1, ?, '')"),
                             {code, task.costFromMinute});
        }
        database.close();
        return path;
    }

    // The calculation command a user runs once a rebuild has marked every
    // task for recalculation.
    static void calculate(EstimateContext &estimate) { CalculPr(estimate); }

    // Takes a registry slot for the estimate at `path`.
    int registerEstimate(const QString &path)
    {
        const int slot = AllocEstimateWindowSlot();
        EstimateWindows[slot].WindowFilePath = path;
        return slot;
    }

    // An estimate window opened as the documents open one: a slot, the
    // window, its path in the registry, then its loading; the window is the
    // active one. The caller frees the slot and deletes the window.
    Poste *openWindow(const QString &path)
    {
        const int slot = registerEstimate(path);
        auto *window = new Poste(slot);
        EstimateWindows[slot].SlotWindow = window;
        window->loadEstimate();
        EstimateWindows[slot].WindowInUse = -1;
        CurrentWindowIndex = qint16(slot);
        return window;
    }

    ScriptedPrompts &prompts() { return *m_prompts; }
    bar::CommandBar &commandBar() { return m_bar; }
    bool pressed(const char *toolId) const { return m_bar.tool(QString::fromUtf8(toolId))->isChecked(); }

private:
    bar::CommandBar m_bar;
    TestFolders m_folders;
    ScopedScriptedPrompts m_prompts;
};

} // namespace kz
