/*
 * Runs a companion program beside the estimate window and waits for it by polling, with a panel
 * shown and the windows disabled meanwhile. A command checks the estimate, writes hand-off files
 * and starts the program; from then on ConfigTimer drives the wait, and MyXTRNCaller decides which
 * poll step a tick reaches. The timer is single-shot, so a poll step that wants another look must
 * start it again. The report generator can end leaving request files in the data folder, which are
 * answered here before it is started again. Each path out of a started wait goes through endWait,
 * which resets the shared state.
 */
#include "companion_wait.h"

#include "poste.h"
#include "report_hand_off.h"

#include "common/estimatefile/task_codes.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_state.h"
#include "estimating/options/option_choices.h"
#include "estimating/options/option_form.h"
#include "estimating/quotation/quotation_build.h"
#include "estimating/quotation/tree_cell_commit.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/sys/processes.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <algorithm>

namespace kz {

namespace {

// This file is the one that decides whether the generator asked for anything; the other two are
// looked at only once it has been found.
constexpr char kRequestRecalc[] = "PVCalc.TMP";
constexpr char kRequestOptions[] = "COption.TMP";
constexpr char kRequestMinuteMode[] = "ModeChg.TMP";
constexpr int kLeafMarkColumn = 253;
// The first look comes after 4 seconds, the later ones a second apart.
constexpr int kFirstTickMs = 4000;
constexpr int kNextTickMs = 1000;

// "Le générateur d'états n'est pas installé sur ce poste (%1 introuvable) : ..."
constexpr int kGeneratorNotInstalled = 9562;
// "Le programme n'a pas pu être lancé :"
constexpr int kCannotStart = 9563;

QString dataFile(const char *name)
{
    return DataPath + QLatin1String(name);
}

bool exists(const char *name)
{
    return QFileInfo::exists(dataFile(name));
}

// Called before a program is started, so that a request left from an earlier run is not taken for
// an answer of the new one.
void removeRequests()
{
    for (const char *name : {kRequestRecalc, kRequestMinuteMode, kRequestOptions})
        QFile::remove(dataFile(name));
}

} // namespace

QLabel *waitPanelOf(Poste &window)
{
    return window.findChild<QLabel *>(QStringLiteral("SSPanel5"));
}

QString reportGeneratorProgram()
{
    return ProgramPath + QStringLiteral("KZ6RGN");
}

QString workFollowerProgram()
{
    return ProgramPath + QStringLiteral("KZXport");
}

// The window is the QObject parent and so owns the wait; the object name is what of() searches
// for.
CompanionWait::CompanionWait(Poste &window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("CompanionWait"));
    ConfigTimer.setSingleShot(true);
    ConfigTimer.setInterval(kFirstTickMs);
    connect(&ConfigTimer, &QTimer::timeout, this, &CompanionWait::ConfigTimer_Timer);
}

CompanionWait::~CompanionWait()
{
    // A window that goes while it waits leaves no window kept disabled.
    if (m_waiting)
        KeepWindowsDisabled = 0;
}

// Gives the window's one wait object, created at the first call. Later calls must get the same
// object, because it holds the process id and the flags of a wait under way.
CompanionWait &CompanionWait::of(Poste &window)
{
    if (auto *wait = window.findChild<CompanionWait *>(QStringLiteral("CompanionWait"), Qt::FindDirectChildrenOnly))
        return *wait;
    return *new CompanionWait(window);
}

// Also called again when the generator is restarted within one wait: clearing m_announced makes
// the next tick put the explanatory text back on the panel.
void CompanionWait::beginWait(const QString &caption)
{
    QLabel *panel = waitPanelOf(m_window);
    panel->setStyleSheet(QStringLiteral("background-color: white;"));
    panel->setText(caption);
    panel->show();
    panel->raise();
    // Paints at once, since the work that follows keeps the event loop from doing it.
    panel->repaint();
    m_waiting = true;
    m_announced = false;
    SetWindowsEnabled(0);
    KeepWindowsDisabled = -1;
}

// Undoes beginWait in full and can be called before any program was started. The timer interval is
// not reset here, so each command sets it to the first delay itself.
void CompanionWait::endWait(bool bringWindowToFront)
{
    ConfigTimer.stop();
    KeepWindowsDisabled = 0;
    SetWindowsEnabled(-1);
    QApplication::restoreOverrideCursor();
    QLabel *panel = waitPanelOf(m_window);
    panel->hide();
    panel->setStyleSheet(QStringLiteral("background-color: white;"));
    if (bringWindowToFront)
        m_window.GiveFocusToOtherWindow();
    // With no process id companionRunning() answers false, so the next command is not refused
    // because of this run.
    CompanionProcessId = 0;
    m_startTicks = 0;
    m_waiting = false;
    m_announced = false;
}

// Starts the program and records what is needed to recognise it later. On false nothing is
// recorded, and the caller has to end the wait.
bool CompanionWait::startAwaited(const QStringList &command, const QString &workingFolder,
                                 const QStringList &environment)
{
    qint64 processId = 0;
    const bool started = environment.isEmpty() ? sys::startDetached(command, workingFolder, &processId)
                                               : sys::startDetached(command, workingFolder, &processId, environment);
    if (!started)
        return false;
    // The id alone is not enough, as the system can give it to another process once this one has
    // ended; the start moment tells the two apart.
    CompanionProcessId = processId;
    // A program that ended at once has no start moment: it is not running.
    m_startTicks = sys::processStartTicks(processId).value_or(0);
    // Lets pending paints through while user input stays queued, so no click or key can start a
    // command in the middle of the start.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

bool CompanionWait::companionRunning() const
{
    return CompanionProcessId > 0 && m_startTicks != 0 && sys::isProcessRunning(CompanionProcessId, m_startTicks);
}

// Turns a tick into the poll step of the program waited for; the argument -1 marks the call as
// coming from the timer. The tick itself does not restart the timer, so a caller name not handled
// here ends the polling.
void CompanionWait::ConfigTimer_Timer()
{
    ConfigTimer.stop();
    // Takes effect at the next start, so only the first tick of a run has the long delay.
    ConfigTimer.setInterval(kNextTickMs);
    const QString caller = MyXTRNCaller.toUpper();
    if (!m_announced && m_waiting) {
        // The wait is announced: the panel says which program works and how to go on.
        const int first = caller == QLatin1String("RGEN") ? 4192 : caller == QLatin1String("CONFIGTOOL") ? 6500 : 3723;
        QLabel *panel = waitPanelOf(m_window);
        panel->setText(msg(first) + QStringLiteral("\n\n") + msg(1560));
        panel->setStyleSheet(QString());
        panel->repaint();
        m_announced = true;
        QApplication::restoreOverrideCursor();
    }
    if (caller == QLatin1String("RGEN"))
        BuildReportAndPrint(-1);
    else if (caller == QLatin1String("WFLO"))
        ExportToWorkFollower(-1);
    else if (caller == QLatin1String("CONFIGTOOL") && m_toolPollStep)
        m_toolPollStep();
}

/* The report generator */

void CompanionWait::BuildReportAndPrint(int FromTimer21)
{
    // Set before anything else because the ticks are routed by this name.
    MyXTRNCaller = QStringLiteral("RGEN");
    ConfigTimer.stop();
    if (FromTimer21 == -1) {
        reportPollStep();
        return;
    }
    // A second command during a wait is dropped; only ticks may go on from here.
    if (m_waiting)
        return;
    ConfigTimer.setInterval(kFirstTickMs);
    beginWait(msg(1497));
    // Printing goes through the generator, which can always print to a PDF
    // file: no printer is no refusal here.
    if (!checkBeforeReport()) {
        endWait();
        return;
    }
    // Must come before the generator is started, which happens only when each row could be marked.
    if (!markLeafRows()) {
        showMessage(msg(6557) + u'\r' + msg(2798) + QStringLiteral("\r\r") + msg(820), MessageIcon::Critical, msg(2182));
        endWait();
        return;
    }
    startReportGenerator();
}

// Answers true when the report may go on. The cheap tests for out-of-date prices come first, then
// the open minute is closed and rolled up, so that the sheet check and the price comparison work
// on the result.
bool CompanionWait::checkBeforeReport()
{
    EstimateContext &estimate = m_window.estimate();
    sheet::Workbook &book = estimate.quotation();
    const auto stale = [&] {
        showMessage(msg(4402) + QStringLiteral("\r\n\r\n") + msg(5666), MessageIcon::Information, msg(1314));
        return false;
    };
    // An error value in the total of the first task row means that the prices have not been worked
    // out.
    if (book.text(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice).trimmed().compare(u"#N/A", Qt::CaseInsensitive) == 0)
        return stale();
    if (m_window.TheWhereAmI() == View::M) {
        if (minuteState(estimate).MinuteInErrorCalc == -1)
            return stale();
        CloseTheTask(estimate, false, false);
        rollUpWindowPrices(estimate, false);
    }
    bool ok = CheckSheetMatchesTaskTable(m_window, false);
    // This bit of EnvirWord turns the comparison of cost and selling price off.
    if ((estimate.window().EnvirWord & 0x800) == 0) {
        const double cost = book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalPrice);
        const double selling = book.number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalSelling);
        // Asks for confirmation when cost and selling price are within 1 % of each other. With a
        // selling price of 1000 the limits are 990 and 1010: a cost of 995 asks, one of 900 does
        // not. min and max keep the limits in order for a negative price, where the factor 0.99
        // gives the higher one.
        const double low = std::min(selling * 0.99, selling * 1.01), high = std::max(selling * 0.99, selling * 1.01);
        if (ok && selling != 0 && cost > low && cost < high
            && showMessage(msg(7418) + QStringLiteral("\r\r") + msg(7419), MessageIcon::Exclamation, msg(7420),
                           MessageButtons::YesNo, 2)
                   != MessageAnswer::Yes)
            ok = false;
    }
    return ok;
}

// Writes -1 beside a task without children and 0 beside one that has some. Positions must run
// without a gap from 0 to count - 1: a missing node or a failed write stops the loop with false,
// and rows already marked keep their mark.
bool CompanionWait::markLeafRows()
{
    EstimateContext &estimate = m_window.estimate();
    const tree::TreeModel &catalog = estimate.Catalog();
    sheet::Workbook &book = estimate.quotation();
    const int tasks = catalog.count();
    for (int position = 0; position < tasks; ++position) {
        const tree::Node node = catalog.find(nodeKeyOfPosition(position));
        if (node.isNull())
            return false;
        const double mark = catalog.childCount(node) == 0 ? -1 : 0;
        if (book.setNumber(kTreeSheet, position + kFirstTaskRow, kLeafMarkColumn, mark) != sheet::SheetError::None)
            return false;
    }
    return true;
}

// Serves both the first start and each restart after a request, so it does not rely on what the
// command set up except for the wait itself.
void CompanionWait::startReportGenerator()
{
    waitPanelOf(m_window)->setStyleSheet(QStringLiteral("background-color: white;"));
    removeRequests();
    // A running generator holds its marker locked; here a file that is open
    // can still be deleted, so the lock is asked first and the marker of a
    // running generator is never taken from it.
    if (companionRunning() || reportGeneratorIsRunning() || sys::isProgramFileInUse(reportGeneratorProgram())
        || (QFileInfo::exists(reportRunningMarkerPath()) && !QFile::remove(reportRunningMarkerPath()))) {
        showMessage(msg(4191), MessageIcon::Exclamation);
        endWait();
        return;
    }
    // The text returned is the reason of a failure; empty means the hand-off was written.
    const QString failed = WriteReportHandOff(m_window.estimate());
    if (!failed.isEmpty()) {
        showMessage(failed, MessageIcon::Critical);
        endWait();
        return;
    }
    beginWait(msg(1497));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QString program = reportGeneratorProgram();
    // Asked before the start so that a missing program gets its own message instead of the general
    // start failure.
    if (!QFileInfo(program).isFile()) {
        showMessage(msg(kGeneratorNotInstalled).arg(program, DataPath), MessageIcon::Information);
        endWait();
        return;
    }
    if (!startAwaited({program}, ProgramPath)) {
        showMessage(msg(kCannotStart) + QLatin1Char(' ') + program, MessageIcon::Critical);
        endWait();
        return;
    }
    // Kept for comparison in keepSnapshotsTaken once the generator has ended.
    m_snapshotsBefore = snapshotsFingerprint();
    // The first look is immediate: it normally just starts the timer, but also catches a program
    // that has already ended.
    reportPollStep();
}

// Joins the row count and the latest date, so a new snapshot changes the text through either part.
// Without the table the text is empty, which means that a table created during the run also counts
// as a change. A database error is not passed on.
QString CompanionWait::snapshotsFingerprint()
{
    QString fingerprint;
    try {
        db::Database &database = m_window.estimate().WPRObject();
        if (!database.hasTable(QStringLiteral("PhotoTable")))
            return fingerprint;
        database.readRows(QStringLiteral("SELECT COUNT(*), MAX(ThePhotoDate) FROM PhotoTable"), {},
                          [&](const db::RowValues &row) {
                              fingerprint = row.value(0).toString() + QLatin1Char('/') + row.value(1).toString();
                          });
    } catch (const db::Error &) {
    }
    return fingerprint;
}

void CompanionWait::keepSnapshotsTaken()
{
    if (snapshotsFingerprint() != m_snapshotsBefore)
        m_window.estimate().SetNeedToSave();
}

// One look at the generator. While it runs the timer is started again; if it ended without a
// request the wait is over; if it ended with one, the request is served and the generator started
// anew.
void CompanionWait::reportPollStep()
{
    // Whether it runs is asked before its request is looked for: a generator
    // that writes its request and ends between the two looks is then seen
    // with its request, never as ended without asking for anything.
    const bool running = companionRunning();
    if (!running)
        keepSnapshotsTaken();
    if (!exists(kRequestRecalc)) {
        if (running) {
            ConfigTimer.start();
            return;
        }
        // Ended without asking for anything: its marker goes with it.
        QFile::remove(reportRunningMarkerPath());
        endWait(true);
        return;
    }
    if (running) {
        // The request is written; the generator has yet to end.
        ConfigTimer.start();
        return;
    }
    waitPanelOf(m_window)->setText(QString());
    m_window.GiveFocusToOtherWindow();
    EstimateContext &estimate = m_window.estimate();
    // When both request files exist the options request wins and the minute mode request is not
    // served.
    if (exists(kRequestOptions)) {
        OptionsRequest request;
        request.tab = OptionTab::Rounding;
        request.roundingOnly = true;
        // Lifted while the option form is open and set again before the restart.
        KeepWindowsDisabled = 0;
        const bool validated = showOptionForm(&estimate, request, &m_window);
        // Recalculates only if the form was validated and left the prices out of date. A cancelled
        // form does not end the run: the generator starts again with the prices as they are.
        if (validated && estimate.window().GlobalPVIsWrong == -1 && !recalculateForGenerator()) {
            endWait();
            return;
        }
    } else {
        if (exists(kRequestMinuteMode)) {
            EstimateOptions &options = estimate.document().options;
            // Adds one bit and keeps the others: 0x0801 becomes 0x2801. Options are stored as
            // doubles, hence the way through int.
            options.numbers.insert(QStringLiteral("Envir_Word"), double(int(options.number(QStringLiteral("Envir_Word"))) | 0x2000));
            for (const char *label : {"Shared_NbDecPrice", "Shared_RQtyInMin", "Shared_RQtyInBord", "Shared_NbDecQty"})
                options.numbers.insert(QLatin1String(label), 0);
            // The window takes over the changed options before the columns are formatted and the
            // estimate is recalculated.
            syncWindowWithOptions(estimate);
            FormatTheColsRounded(estimate);
        }
        if (!recalculateForGenerator()) {
            endWait();
            return;
        }
    }
    SetWindowsEnabled(0);
    KeepWindowsDisabled = -1;
    // Removes the served request files before starting, so the same request cannot be answered
    // twice.
    startReportGenerator();
}

// The whole estimate recalculated for the generator; false when its
// selling prices are still out of date afterwards.
bool CompanionWait::recalculateForGenerator()
{
    EstimateContext &estimate = m_window.estimate();
    KeepWindowsDisabled = -1;
    CalculGlobal(estimate);
    return estimate.window().GlobalPVIsWrong != -1;
}

/* The work follow-up program */

void CompanionWait::ExportToWorkFollower(int FromTheTimer)
{
    // On a tick this program is only watched until it ends; unlike the generator it is not asked
    // for request files.
    ConfigTimer.stop();
    MyXTRNCaller = QStringLiteral("WFLO");
    if (FromTheTimer == -1) {
        if (companionRunning()) {
            ConfigTimer.start();
            return;
        }
        endWait(true);
        return;
    }
    if (m_waiting)
        return;
    EstimateContext &estimate = m_window.estimate();
    ConfigTimer.setInterval(kFirstTickMs);
    // Refused before beginWait, so there is no wait to end here.
    if (estimate.window().GlobalPVIsWrong == -1) {
        showMessage(msg(5665), MessageIcon::Information, msg(1314));
        CompanionProcessId = 0;
        return;
    }
    beginWait(msg(1492));
    // Each way out below restores the cursor before it shows a message.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString program = workFollowerProgram();
    if (companionRunning() || sys::isProgramFileInUse(program)) {
        QApplication::restoreOverrideCursor();
        showMessage(msg(3690), MessageIcon::Exclamation);
        endWait();
        return;
    }
    // Two files in the temporary folder and the report hand-off must all be written before the
    // program starts; the first failure ends the wait.
    const QString first = TempPath + QStringLiteral("KZXport1.tmp");
    QString failed = writeHandOffLines(first, followUpHandOffLines(estimate));
    if (!failed.isEmpty()) {
        QApplication::restoreOverrideCursor();
        showMessage(msg(9560) + QLatin1Char(' ') + first + QStringLiteral("\r\r") + failed, MessageIcon::Critical);
        endWait();
        return;
    }
    if (!WriteQuotationWithoutMargins(estimate.quotation(), TempPath + QStringLiteral("KZXport2.tmp"))) {
        QApplication::restoreOverrideCursor();
        showMessage(msg(3489), MessageIcon::Critical);
        endWait(true);
        return;
    }
    removeRequests();
    failed = WriteReportHandOff(estimate);
    if (!failed.isEmpty()) {
        QApplication::restoreOverrideCursor();
        showMessage(failed, MessageIcon::Critical);
        endWait();
        return;
    }
    QApplication::restoreOverrideCursor();
    if (!QFileInfo(program).isFile() || !startAwaited({program}, ProgramPath)) {
        showMessage(msg(4155) + QLatin1Char(' ') + ProgramPath + QStringLiteral(" !"), MessageIcon::Critical);
        endWait();
        return;
    }
    // Enters the polling path directly, which starts the timer with the long first delay.
    ExportToWorkFollower(-1);
}

/* The check of the quotation workbook */

bool CheckSheetMatchesTaskTable(Poste &window, bool silent)
{
    // Compares the task table with both sheets. Each task must have its code on its own tree row,
    // and each task that is a leaf and not an option must also be found on the bill sheet, in the
    // same order. The first difference stops the check and supplies the label for the message.
    EstimateContext &estimate = window.estimate();
    const sheet::Workbook &book = estimate.quotation();
    const tree::TreeModel &catalog = estimate.Catalog();
    QString label;
    bool matches = true;
    try {
        struct Task
        {
            QString code;
            int position = 0;
            bool option = false;
        };
        QList<Task> tasks;
        // The screen order matters: the search on the bill sheet only moves forward.
        estimate.WPRObject().readRows(
            QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRIsAnOption FROM WordProc ORDER BY WPRPosOnScreen"), {},
            [&](const db::RowValues &row) {
                tasks.push_back({row.value(0).toString(), row.value(1).toInt(), row.value(2).toInt() != 0});
            });
        const int lastBillRow = int(book.number(kBillSheet, 1, kBillLastRowCell));
        int billRow = kFirstTaskRow;
        for (const Task &task : tasks) {
            const int treeRow = task.position + kFirstTaskRow;
            if (book.text(kTreeSheet, treeRow, TreeColumn::Code) != task.code) {
                label = book.text(kTreeSheet, treeRow, 1) + QStringLiteral(" - ") + book.text(kTreeSheet, treeRow, 2);
                matches = false;
                break;
            }
            // Parents, options and tasks missing from the catalog are not looked for on the bill
            // sheet.
            const tree::Node node = catalog.find(nodeKeyOfPosition(task.position));
            if (node.isNull() || catalog.childCount(node) != 0 || task.option)
                continue;
            // Goes on from the last match and skips bill rows with other codes. With bill rows A,
            // B, C the tasks A, C pass, but A, C, B fail, as B has been passed by then.
            while (billRow <= lastBillRow && book.text(kBillSheet, billRow, BillColumn::Code) != task.code)
                ++billRow;
            if (billRow > lastBillRow) {
                // The label names the last bill row, or the first task row when the sheet has no
                // bill rows.
                const int stop = std::max(lastBillRow, kFirstTaskRow);
                label = book.text(kBillSheet, stop, 1) + QStringLiteral(" - ") + book.text(kBillSheet, stop, 2);
                matches = false;
                break;
            }
        }
    } catch (const db::Error &) {
        // A table that cannot be read counts as a mismatch, so the report is not built on an
        // unchecked workbook.
        matches = false;
    }
    if (!matches && !silent)
        showMessage(msg(4069) + QStringLiteral("\r\n") + msg(4236) + QStringLiteral(" [ ") + label + QStringLiteral(" ] ")
                        + msg(2597) + QStringLiteral("\r\n\r\n") + msg(5742),
                    MessageIcon::Critical);
    return matches;
}

void registerCompanionCommands()
{
    // The active window is looked up when the command runs, not when it is registered; if it is
    // not a Poste nothing happens. The argument 0 marks the call as a user command rather than a
    // tick.
    const auto onActiveWindow = [](void (CompanionWait::*command)(int)) {
        return [command] {
            if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
                (CompanionWait::of(*window).*command)(0);
        };
    };
    commandRegistry().add(QStringLiteral("ID_Generateuretats"), onActiveWindow(&CompanionWait::BuildReportAndPrint));
    commandRegistry().add(QStringLiteral("ID_ExportsSuivi"), onActiveWindow(&CompanionWait::ExportToWorkFollower));
}

} // namespace kz
