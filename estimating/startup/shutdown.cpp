/*
 * Closes the open estimates one after another and ends the program once none is left, unless
 * KeepRunningAfterQuit is set. MDIForm_QueryUnload and QuitAnyway lead into CloseAllAndQuit, or on
 * to QuitCommand when there is nothing to close. A refusal travels through the shared QuitRefused:
 * it is cleared before the closing starts and read after each closeEstimate, and once set it stops
 * the sequence with the later windows untouched.
 */
#include "shutdown.h"

#include "rorev.h"

#include "common/pricedb/windows/browser_windows.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

namespace kz {

bool KeepRunningAfterQuit = false;

namespace {

constexpr int kMaxTempFilesDeleted = 501;

void unloadBrowsers(BrowserWindowRegistry &registry)
{
    // Events run after each close, so that what one browser has posted while closing is handled
    // before the next one goes.
    for (int slot = registry.upperBound(); slot >= 0; --slot) {
        if (QWidget *browser = registry.window(slot)) {
            browser->close();
            QCoreApplication::processEvents();
        }
    }
}

bool anyEstimateOpen()
{
    return EstimateWindows.anyInUse();
}

} // namespace

void MDIForm_QueryUnload(ROREV &mainWindow, CloseRequestSource source)
{
    QuitRefused = false;
    // Leaves before the browsers are touched; a request from Code goes on even at -1.
    if (WindowsDisabled == -1 && source == CloseRequestSource::User)
        return;
    unloadBrowsers(ArticleWindowRegistry);
    unloadBrowsers(GroupWindowRegistry);
    // A request that does not come from the user is treated as the user's: the
    // open estimates are asked in turn, so that none loses unsaved work.
    if (RegisteredEstimateWindow *active = activeEstimateWindow())
        active->commitAndBeginTransaction();
    if (anyEstimateOpen())
        CloseAllAndQuit(mainWindow);
    else
        QuitCommand(mainWindow);
}

void CloseAllAndQuit(ROREV &mainWindow)
{
    QuitRefused = false;
    // Kept because the loop below overwrites CurrentWindowIndex; the window of this slot is asked
    // first and must not be asked twice.
    const int remembered = CurrentWindowIndex;
    if (RegisteredEstimateWindow *active = activeEstimateWindow()) {
        active->closeEstimate();
        if (QuitRefused)
            return;
    }
    for (int slot = 0; slot <= EstimateWindows.upperBound(); ++slot) {
        if (slot == remembered || !EstimateWindows.isInUse(slot))
            continue;
        CurrentWindowIndex = qint16(slot);
        RegisteredEstimateWindow *window = EstimateWindows[slot].SlotWindow;
        window->activateWindow();
        QCoreApplication::processEvents();
        window->closeEstimate();
        if (QuitRefused)
            return;
    }
    // A window can still be registered without having refused, for instance in the skipped slot
    // when there was no active window. That counts as a refusal too, and the temporary files stay.
    if (anyEstimateOpen()) {
        QuitRefused = true;
        return;
    }
    mainWindow.ForConfigurationDirectCall = false;
    DeleteProgramTempFiles();
    QuitCommand(mainWindow);
}

void QuitAnyway(ROREV &mainWindow)
{
    // A view that matches none of the three branches leaves everything as it is.
    const View view = WhereAmI();
    if (view == View::A || view == View::B || view == View::T
        || view == View::E) {
        CloseAllAndQuit(mainWindow);
    } else if (isMinuteView(view)) {
        if (RegisteredEstimateWindow *active = activeEstimateWindow())
            active->commitAndBeginTransaction();
        CloseAllAndQuit(mainWindow);
    } else if (view == View::None) {
        mainWindow.ForConfigurationDirectCall = false;
        DeleteProgramTempFiles();
        QuitCommand(mainWindow);
    }
}

void QuitCommand(ROREV &mainWindow)
{
    mainWindow.setStatusMessage(msg(2791));
    QCoreApplication::processEvents();
    if (!KeepRunningAfterQuit)
        mainWindow.endProgram();
}

void DeleteProgramTempFiles()
{
    const QDir temp(TempPath);
    QStringList names = temp.entryList({QStringLiteral("VazuzivTempFile~*.*")}, QDir::Files | QDir::Hidden);
    if (names.size() > kMaxTempFilesDeleted)
        names = names.mid(0, kMaxTempFilesDeleted);
    // The result of remove is ignored: a file that cannot be deleted does not hold up the
    // shut-down.
    for (const QString &name : names)
        QFile::remove(temp.filePath(name));
}

} // namespace kz
