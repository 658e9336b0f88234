#pragma once
// ROREV, the main window of the estimating program: an MDI frame in which every
// open estimate has its window. Its loading makes the program single-instance
// (a second start hands its command line over and ends), prepares the window
// registries and the scratch files, opens the estimate named on the command
// line, and starts the timers that run for the program's whole life: Timer1
// (status message and progress) and Timer2 (the hand-off poll).

#include "common/hand_off.h"
#include "main_command_bar.h"
#include "estimating/minute/glossary_store.h"
#include "platform/db/database.h"
#include "common/ui/presentation.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class QMdiArea;
class QProgressBar;

namespace kz {


// The file commands of the main window that the loading and the hand-off call
// (open an estimate, create one for a configuration request). They are
// installed by the estimate documents; until then a hand-off is refused.
struct MainWindowFileCommands
{
    std::function<void(const QString &path)> openEstimate;
    std::function<void(const QString &request)> createForConfigurationRequest;
    // True while the command bar offers the open command and a file menu.
    std::function<bool()> fileCommandsAvailable;
};

class ROREV : public QMainWindow, public GlossaryBufferHold
{
    Q_OBJECT
public:
    explicit ROREV(QWidget *parent = nullptr);
    ~ROREV() override;

    QMdiArea *mdiArea() const { return m_mdiArea; }
    MainCommandBar &commandBar() { return *m_commandBar; }
    MainWindowFileCommands &fileCommands() { return m_fileCommands; }

    // The loading of the main window for the program's trimmed command line;
    // the window shows once no other instance runs. A second instance hands
    // the command line over and ends here (ProgramEnd with exit code 0),
    // never shown.
    void MDIForm_Load(const QString &commandLine);

    // The splash window while it is shown (nullptr otherwise).
    void setSplash(Presentation *splash) { m_splash = splash; }
    Presentation *splash() const { return m_splash; }
    // Closes the splash at once (the first command of the user does so).
    void ManageUnloadPres();

    // The timers' ticks (tests call them directly).
    void Timer1_Timer();
    void Timer2_Timer();
    QTimer *timer1() { return &m_timer1; }
    QTimer *timer2() { return &m_timer2; }

    // Shows a text in the first panel of the status bar (cleared about four
    // seconds later by Timer1).
    void setStatusMessage(const QString &text);
    QString statusMessage() const;

    // Ends the program (the event loop returns); `programEnded` tells tests.
    void endProgram();
    bool programEnded() const { return m_programEnded; }

    // The path the open command takes (File command 11), and whether a
    // configuration request is being turned into a new estimate.
    // The buffer database of minute lines ("GLBUFFER.TMP") and its WordProc,
    // open while the main window lives: the task clipboard of every window.
    db::Database &bufferDatabase() { return m_bufferDatabase; }
    db::Recordset &bufferRecordset() { return m_bufferRecordset; }
    // A glossary load or save lets the buffer go and takes it up again.
    void closeBuffer() override;
    bool reopenBuffer() override;

    QString PathToOpen;
    bool ForConfigurationDirectCall = false;

protected:
    // The close box never destroys the main window: it runs the shut-down,
    // which ends the program when every estimate window has closed.
    void closeEvent(QCloseEvent *event) override;

private:
    void deleteStaleTemporaryFiles();
    void moveCrashCopiesToRecovery();
    void prepareBufferDatabase();
    void loadSavedBufferWorkbook();
    void openCommandLine(const QString &commandLine);

    QMdiArea *m_mdiArea;
    std::unique_ptr<MainCommandBar> m_commandBar;
    QProgressBar *m_progressBar;
    QPointer<Presentation> m_splash;
    QTimer m_timer1;
    QTimer m_timer2;
    int m_statusTicks = 0;
    bool m_programEnded = false;
    InstanceLock m_instanceLock;
    MainWindowFileCommands m_fileCommands;
    db::Database m_bufferDatabase;
    db::Recordset m_bufferRecordset;
};

// The text of a configuration request (after "{SIS}" on the command line or in
// a hand-off), read by the creation of the new estimate.
extern QString ConfigurationRequest;
// The progress bar of the main window advances by itself up to this value.
extern int ProgressCeiling;

} // namespace kz
