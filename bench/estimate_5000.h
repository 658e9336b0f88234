#pragma once
// The workload "estimate-5000" (shared/bench): the estimate database of 5,000
// tasks over 6 levels made by the suite's own creation and saved as the
// archive "Large.DVZ", and the suite's folders with the main window started
// once for every benchmark of a program. Included by the benchmarks that
// work on it (bench_estimate, bench_options).

#include "common/estimatefile/estimate_database.h"
#include "common/folders.h"
#include "common/program_end.h"
#include "common/scripted_prompts.h"
#include "common/settings_file.h"
#include "common/estimatefile/estimate_archive.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/minute_view.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/quotation/quotation_templates.h"
#include "estimating/startup/main_file_commands.h"
#include "estimating/startup/main_startup.h"
#include "estimating/startup/rorev.h"
#include "common/estimatefile/task_codes.h"
#include "platform/bar/command_bar.h"
#include "estimating/estimate/quotation_layout.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <QFileInfo>
#include <QStandardPaths>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace kz::bench5000 {

constexpr int kTaskCount = 5000;
constexpr int kChildrenPerLevel[] = {4, 5, 5, 5, 9}; // levels 1 to 5
constexpr int kLeafLevel = 6;
const char *const kUnits[] = {"u", "m", "m2", "m3", "kg", "h", "ens"};

// The size of a workload: how many tasks, and how many sub-tasks a task of
// each level above the leaves has. The same estimate at 20,000 tasks (to
// see how a figure grows) has its root fan out to 16 sub-tasks instead of 4.
struct Workload
{
    int tasks = kTaskCount;
    int children[5] = {4, 5, 5, 5, 9};
};

inline Workload workloadOf(int tasks)
{
    Workload workload;
    workload.tasks = tasks;
    // The root's sub-tasks, each with its 1 + 5 + 25 + 125 + 1,125 tasks.
    workload.children[0] = std::max(4, (tasks - 1 + 1280) / 1281);
    return workload;
}

// The generator of the workloads: a 64-bit linear congruential sequence.
struct Draws
{
    quint64 x = 20260101;
    quint64 next()
    {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return x >> 33;
    }
};

struct Task
{
    QString code, label, unit;
    int position = 0;
    double quantity = 1, cost = 0;
};

void addSubtree(std::vector<Task> &tasks, Draws &draws, const QString &code, int level,
                const Workload &workload = Workload())
{
    if (int(tasks.size()) >= workload.tasks)
        return;
    Task task;
    task.code = code;
    task.position = int(tasks.size());
    if (level == kLeafLevel) {
        task.label = QStringLiteral("O%1").arg(task.position, 5, 10, QLatin1Char('0'));
        task.quantity = double(draws.next() % 9999 + 1) / 100;
        task.cost = double(draws.next() % 99999 + 1) / 100;
        task.unit = QString::fromLatin1(kUnits[draws.next() % 7]);
        tasks.push_back(task);
        return;
    }
    task.label = QStringLiteral("L%1.%2").arg(level).arg(task.position);
    tasks.push_back(task);
    for (int ordinal = 1; ordinal <= workload.children[level - 1]; ++ordinal)
        addSubtree(tasks, draws, childTaskCode(code, ordinal), level + 1, workload);
}

// The tasks of a workload, in the order of creation.
inline std::vector<Task> workloadTasks(const Workload &workload)
{
    std::vector<Task> tasks;
    Draws draws;
    addSubtree(tasks, draws, kRootTaskCode, 1, workload);
    return tasks;
}

// The leaves' cost total of a workload (the sum of quantity times cost).
inline double leafCostTotal(int taskCount)
{
    double total = 0;
    for (const Task &task : workloadTasks(workloadOf(taskCount)))
        total += task.quantity * task.cost;
    return total;
}

// The estimate database "estimate-5000" (or the same at another size), made
// by the suite's own creation.
void writeEstimate(const QString &path, int taskCount = kTaskCount)
{
    const std::vector<Task> tasks = workloadTasks(workloadOf(taskCount));
    CreateEstimateDatabase(path, true, false, false);
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    db::TransactionGuard guard(workspace);
    database.execute(QStringLiteral("DELETE * FROM WordProc"));
    for (const Task &task : tasks) {
        database.execute(
            QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, WPRQuantity, "
                           "WPRPRDataFromMinute, WPRIsAnOption, WPRByTotal, WPRForcedMode, WPRCoeff, "
                           "WPRDataIsWrong) VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0)"),
            {task.code, task.position, task.label, task.unit, task.quantity, task.cost});
        // A leaf's cost comes from its minute: one line of one unit at that price.
        if (task.cost != 0) {
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, FreeField) VALUES (?, 0, '')"),
                             {task.code});
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Quantity, PricePerUnit, "
                                            "FreeField) VALUES (?, 1, 1, ?, '')"),
                             {task.code, task.cost});
        }
    }
    guard.commit();
    database.close();
}

// Starts a new peak: the benchmarks run one after the other in one process.
void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

long peakResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The suite's folders of one run, the main window and the pristine archive.
class Suite
{
public:
    Suite()
    {
        for (const char *child : {"program", "data", "temp", "system", "windows"})
            QDir().mkpath(m_root.filePath(QString::fromLatin1(child)));
        qputenv("KZ_PROGRAM_DIR", (m_root.filePath(QStringLiteral("program")) + '/').toUtf8());
        qputenv("KZ_DATA_DIR", (m_root.filePath(QStringLiteral("data")) + '/').toUtf8());
        qputenv("KZ_TEMP_DIR", (m_root.filePath(QStringLiteral("temp")) + '/').toUtf8());
        qputenv("KZ_SYSTEM_DIR", (m_root.filePath(QStringLiteral("system")) + '/').toUtf8());
        qputenv("KZ_WINDOWS_DIR", (m_root.filePath(QStringLiteral("windows")) + '/').toUtf8());
        const QString program = m_root.filePath(QStringLiteral("program/"));
        QFile::copy(QStringLiteral(KZ_SOURCE_DIR "/resources/KZResFR.dll"), program + QStringLiteral("KZResFR.dll"));
        writeQuotationTemplates(program);
        {
            // The installation's default settings file, as the packages install it.
            QFile settings(m_root.filePath(QStringLiteral("system/KZWINV6.INI")));
            if (settings.open(QIODevice::WriteOnly)) {
                for (int line = 0; line < 15; ++line)
                    settings.write(line == 12 ? " 1\n" : "\n");
            }
        }
        try {
            m_main.reset(Main(QString()));
        } catch (const ProgramEnd &) {
            std::fprintf(stderr, "the program did not start: %s\n",
                         qPrintable(m_prompts->messageTexts().join(QLatin1Char('|'))));
            throw;
        }
        pristine(kTaskCount);
    }

    // A fresh copy of the archive (of `tasks` tasks) in the data folder,
    // replacing the last one.
    QString freshArchive(int tasks = kTaskCount)
    {
        const QString archive = m_root.filePath(QStringLiteral("data/Large.DVZ"));
        QFile::remove(archive);
        QFile::copy(pristine(tasks), archive);
        return archive;
    }

    Poste *open(const QString &archive)
    {
        m_main->PathToOpen = archive;
        OpenPathToOpenCommand(*m_main);
        EstimateContext *context = activeEstimateContext();
        if (!context)
            return nullptr;
        return dynamic_cast<Poste *>(EstimateWindows[CurrentWindowIndex].SlotWindow);
    }

    // A fresh copy opened for a benchmark that works on an open estimate; the
    // benchmark is skipped when it does not open. The archive holds no stored
    // quotation workbook, so its opening rebuilt the window and left every
    // task to recalculate: the calculation runs first, as a user runs it.
    Poste *openFresh(benchmark::State &state, QString &archive, int tasks = kTaskCount)
    {
        archive = freshArchive(tasks);
        Poste *window = open(archive);
        if (!window)
            state.SkipWithError("the estimate did not open");
        else
            click("ID_SommePR");
        return window;
    }

    void click(const char *tool) { m_main->commandBar().bar().notifyToolClick(QString::fromUtf8(tool)); }

    // Closes the active estimate without saving it. An estimate just saved
    // closes without asking: the answer not taken is dropped, so that the
    // next benchmark's first question does not receive it.
    void close()
    {
        m_prompts->queueAnswer(MessageAnswer::No);
        click("ID_Fermerdevis");
        QCoreApplication::processEvents();
        // The closed window goes as the program's event loop would let it go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_prompts->clear();
    }

    ScriptedPrompts &prompts() { return *m_prompts; }

private:
    // The pristine archive of the workload of `tasks` tasks, made the first
    // time it is asked for (between two benchmarks: no estimate is open).
    QString pristine(int tasks)
    {
        QString &archive = m_pristine[tasks];
        if (!archive.isEmpty())
            return archive;
        const QString database = m_root.filePath(QStringLiteral("data/Large.DEV"));
        const QString built = m_root.filePath(QStringLiteral("data/Large.DVZ"));
        QFile::remove(database);
        QFile::remove(built);
        writeEstimate(database, tasks);
        ZipOrUnzipEstimate(database, built, ArchiveMode::Beside);
        archive = m_root.filePath(QStringLiteral("Large%1.DVZ").arg(tasks));
        QFile::rename(built, archive);
        return archive;
    }

    QTemporaryDir m_root;
    ScopedScriptedPrompts m_prompts;
    std::unique_ptr<ROREV> m_main;
    std::map<int, QString> m_pristine;
};

// The row of the tree sheet showing the first leaf task (labels "O...").
inline int firstLeafRow(const sheet::Workbook &book)
{
    for (int row = kFirstTaskRow; row <= book.lastRow(kTreeSheet); ++row)
        if (book.text(kTreeSheet, row, TreeColumn::Label).startsWith(QLatin1Char('O')))
            return row;
    return 0;
}

// The window on the tree sheet with the cursor on (row, column), the tree following.
inline void placeOnTreeSheet(Poste &window, int row, int column)
{
    window.MenuStrip(View::A);
    window.quotationView().setActiveCell(row, column);
    window.estimate().quotationSelectionChanged();
}

// A fresh copy in its window (1280 x 900) on the minute of its first leaf,
// the cursor on the minute's first row; with `lines`, that minute first
// holds its line 0 and `lines` lines ("Ligne n", 2 u at 10). `leafCode`
// receives the leaf's code. Null when the copy did not open (the benchmark
// is skipped).
inline Poste *minuteOfFirstLeaf(Suite &suite, benchmark::State &state, int lines = 0, QString *leafCode = nullptr)
{
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return nullptr;
    window->resize(1280, 900);
    window->show();
    EstimateContext &estimate = window->estimate();
    const int row = firstLeafRow(estimate.quotation());
    const QString code = estimate.quotation().text(kTreeSheet, row, TreeColumn::Code);
    if (lines > 0) {
        db::Database &database = estimate.WPRObject();
        database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {code});
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, FreeField) VALUES (?, 0, '')"), {code});
        for (int line = 1; line <= lines; ++line)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, Quantity, "
                                            "PricePerUnit, FreeField) VALUES (?, ?, ?, 'u', 2, 10, '')"),
                             {code, line, QStringLiteral("Ligne %1").arg(line)});
    }
    placeOnTreeSheet(*window, row, TreeColumn::Label);
    window->MenuStrip(View::M);
    QCoreApplication::processEvents();
    if (lines > 0) {
        // The lines calculated once, as a minute the user filled is, and
        // kept: an undo of the benchmarks' edits comes back to them.
        MinuteRecalcTask(estimate, true, false);
        CommitAndBeginTrans(estimate, true, QString());
        window->minuteView().reload();
        QCoreApplication::processEvents();
    }
    if (leafCode)
        *leafCode = code;
    return window;
}

// One start-up of the program for every benchmark of a run: its folders
// hold the estimates of every run.
inline Suite *theSuite = nullptr;

// The main of a benchmark program over the suite, offscreen.
inline int runSuiteBenchmarks(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Suite suite;
        theSuite = &suite;
        benchmark::RunSpecifiedBenchmarks();
        theSuite = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

inline constexpr int kLinesPerLeaf = 3;
inline const char *const kFamilies[] = {"BET", "SAB", "ACI", "BOI", ""};

// Every leaf's minute: three lines from the workload's generator, of 25
// articles (so that some merge) in five families, one without a family.
inline void addLeafDetailLines(db::Database &database)
{
    Draws draws;
    db::Recordset leaves = database.openRecordset(
        QStringLiteral("SELECT DISTINCT TaskIndex FROM Minute WHERE LineNumber = 1 ORDER BY TaskIndex"), {},
        db::RecordsetType::Snapshot);
    QStringList codes;
    for (; !leaves.eof(); leaves.moveNext())
        codes << leaves.value(0).toString();
    database.execute(QStringLiteral("DELETE FROM Minute WHERE LineNumber > 0"));
    for (const QString &code : codes)
        for (int line = 1; line <= kLinesPerLeaf; ++line) {
            const int article = int(draws.next() % 25);
            const double quantity = double(draws.next() % 999 + 1) / 100;
            const double cost = double(draws.next() % 9999 + 1) / 100;
            const double selling = std::round(cost * 120) / 100;
            database.execute(
                QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, Quantity, PricePerUnit, "
                               "TotalSupply, TotalCost, FreeDouble1, LineSellingPrice, Reference, Familly, FreeField, "
                               "CoeffOnPrice, CoeffOnTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', 1, 1)"),
                {code, line, QStringLiteral("Article %1").arg(article), QString::fromLatin1(kUnits[article % 7]),
                 quantity, cost, quantity * cost, quantity * cost, selling, quantity * selling,
                 QStringLiteral("R%1").arg(article), QString::fromLatin1(kFamilies[article % 5])});
        }
}

// The workload opened fresh in its window, with three minute lines a leaf:
// the estimate a companion program is handed. Null, the benchmark skipped
// with its reason, when it could not be opened.
inline EstimateContext *openWithLeafLines(benchmark::State &state)
{
    QString archive;
    if (!theSuite->openFresh(state, archive))
        return nullptr;
    EstimateContext *estimate = activeEstimateContext();
    if (!estimate) {
        state.SkipWithError("no estimate window");
        return nullptr;
    }
    addLeafDetailLines(estimate->WPRObject());
    return estimate;
}

// The peer of a workbook the suite writes: `write` saves it as `fileName`,
// then LibreOffice headless loads it, recalculates it and writes it as
// `format`, timed after a first run that makes its profile (skipped without
// LibreOffice). The file's size is printed beside.
inline void convertedByLibreOffice(benchmark::State &state, const QString &fileName, const QString &format,
                                   const std::function<bool(const QString &)> &write)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        state.SkipWithError("LibreOffice is not installed");
        return;
    }
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source/") + fileName);
    QDir().mkpath(QFileInfo(source).absolutePath());
    if (!write(source)) {
        state.SkipWithError("the workbook was not written");
        return;
    }
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + folder.filePath(QStringLiteral("profile"));
    const auto convert = [&](const QString &outdir) {
        QProcess process;
        process.start(office, {profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                               QStringLiteral("--outdir"), outdir, source});
        return process.waitForFinished(600000) && process.exitCode() == 0;
    };
    convert(folder.filePath(QStringLiteral("warm")));
    for (auto _ : state)
        if (!convert(folder.filePath(QStringLiteral("out")))) {
            state.SkipWithError("LibreOffice did not convert the workbook");
            break;
        }
    state.counters["file_KB"] = double(QFileInfo(source).size()) / 1024.0;
}

} // namespace kz::bench5000
