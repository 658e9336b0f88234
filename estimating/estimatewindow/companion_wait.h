#pragma once
// The companion programs of an estimate window and the wait for them: the
// report generator ("Générateur d'états") and the work follow-up program
// ("Export suivi"). The window checks the estimate, writes the hand-off
// files (report_hand_off.h), starts the program from the program folder and
// waits behind its waiting panel, every window disabled, polling the program
// with its one-shot timer ConfigTimer (first tick 4 s after the start, then
// every second). The wait knows the program by the process it started (its
// id and start moment): a program that ends, normally or not, ends the wait,
// and every way out of the wait gives the windows back.
//
// The report generator may hand work back before it ends, by files of the
// data folder: "PVCalc.TMP" (recalculate the selling prices, then start it
// again), with "COption.TMP" (show the rounding options first) or
// "ModeChg.TMP" (switch the estimate to minute rounding first). Its running
// marker "Finished.TMP" keeps its meaning for a generator started elsewhere:
// while it cannot be deleted, a new print is refused.

#include <QLabel>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace kz {

class Poste;

// -1 while a companion program is awaited (its waiting panel shown): no
// enabling call gives the windows back before the wait ends (the interface
// switch of interface_state.h honours it).
extern qint16 KeepWindowsDisabled;

// SSPanel5, the panel over an estimate window while it loads or awaits a companion.
QLabel *waitPanelOf(Poste &window);

class CompanionWait : public QObject
{
    Q_OBJECT
public:
    // The wait of `window`, made on first use and living as long as it.
    static CompanionWait &of(Poste &window);
    ~CompanionWait() override;

    // "RGEN", "WFLO" or "CONFIGTOOL" while that companion is awaited.
    QString MyXTRNCaller;
    // The awaited process, 0 when none.
    qint64 CompanionProcessId = 0;
    QTimer ConfigTimer;

    // "Générateur d'états": FromTimer21 -1 is the poll step.
    void BuildReportAndPrint(int FromTimer21);
    // "Export suivi": FromTheTimer -1 is the poll step.
    void ExportToWorkFollower(int FromTheTimer);
    void ConfigTimer_Timer();
    // True while a companion is awaited.
    bool waiting() const { return m_waiting; }
    // A poll step of another companion ("CONFIGTOOL"), run by the tick.
    void setToolPollStep(std::function<void()> step) { m_toolPollStep = std::move(step); }

    // The waiting panel shown with `caption` (white: the wait not announced
    // yet), every window disabled and kept so.
    void beginWait(const QString &caption);
    // Back to idle: the windows given back, the panel hidden, no process awaited.
    void endWait(bool bringWindowToFront = false);
    // Starts `command` (argument vector, no shell; with `environment`, when
    // given, as its whole environment) and awaits it. False when it could
    // not be started.
    bool startAwaited(const QStringList &command, const QString &workingFolder, const QStringList &environment = {});
    // Whether the awaited process still runs.
    bool companionRunning() const;

private:
    explicit CompanionWait(Poste &window);
    void startReportGenerator();
    void reportPollStep();
    bool recalculateForGenerator();
    bool checkBeforeReport();
    bool markLeafRows();
    // The report program keeps its snapshots in the estimate: what they are
    // when it starts, and the estimate marked to be saved when it changed them.
    QString snapshotsFingerprint();
    void keepSnapshotsTaken();

    Poste &m_window;
    QString m_snapshotsBefore;
    bool m_waiting = false;
    bool m_announced = false;
    quint64 m_startTicks = 0;
    std::function<void()> m_toolPollStep;
};

// The programs of the program folder.
QString reportGeneratorProgram();
QString workFollowerProgram();

// Registers "ID_Generateuretats" and "ID_ExportsSuivi".
void registerCompanionCommands();

// The quotation workbook of the active window checked against its task
// table: false when a task's row is not where the tree says or a leaf task
// has no row on the bill; unless `silent`, the user is told which row.
bool CheckSheetMatchesTaskTable(Poste &window, bool silent);

} // namespace kz
