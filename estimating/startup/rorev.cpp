#include "rorev.h"

#include "common/ui/presentation.h"
#include "accent_colours.h"
#include "news_windows.h"
#include "program_state.h"
#include "shutdown.h"

#include "common/pricedb/windows/browser_windows.h"
#include "common/database_engine.h"
#include "common/estimatefile/estimate_database.h"
#include "common/databases/rights_and_discounts.h"
#include "common/folders.h"
#include "common/ini_file.h"
#include "common/message_table.h"
#include "common/program_end.h"
#include "common/settings_file.h"
#include "common/system_services.h"
#include "common/workbook_files.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "estimating/documents/recent_files.h"
#include "estimating/estimate/run_choices.h"
#include "estimating/tasktree/task_labels.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"

#include "platform/sheet/workbook.h"
#include "platform/sys/durable_files.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QProgressBar>
#include <QStatusBar>

namespace kz {

QString ConfigurationRequest;
int ProgressCeiling = 0;

namespace {

// Program-wide temporary files that a run left in the TEMP folder: the program
// cannot work with them in the way, so a file that cannot be deleted ends it.
void deleteOrEnd(const QString &name, const QString &message)
{
    const QString path = TempPath + name;
    if (QFile::exists(path) && !QFile::remove(path))
        endProgramWithMessage(message);
}

} // namespace

ROREV::ROREV(QWidget *parent)
    : QMainWindow(parent), m_mdiArea(new QMdiArea(this)), m_progressBar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("ROREV"));
    setMainWindowForInterfaceState(this);
    m_commandBar = std::make_unique<MainCommandBar>(*this);
    m_commandBar->closeStartWindowsHandler = [this] { ManageUnloadPres(); };
    m_commandBar->dispatcherHost.setStatusMessage = [this](const QString &text) { setStatusMessage(text); };
    m_fileCommands.fileCommandsAvailable = [this] { return m_commandBar->fileCommandsAvailable(); };
    setCentralWidget(m_mdiArea);
    setWindowTitle(QStringLiteral("Vazuziv V6 Enterprise Edition"));
    resize(1024, 720);
    statusBar()->addPermanentWidget(m_progressBar);
    m_progressBar->hide();

    m_timer1.setInterval(1000);
    connect(&m_timer1, &QTimer::timeout, this, &ROREV::Timer1_Timer);
    m_timer2.setInterval(2000);
    connect(&m_timer2, &QTimer::timeout, this, &ROREV::Timer2_Timer);
}

ROREV::~ROREV()
{
    installGlossaryBufferHold(nullptr);
    // A splash still waiting for its timer would open the news window over a
    // main window that is gone.
    delete m_splash.data();
}

void ROREV::closeBuffer()
{
    m_bufferRecordset = db::Recordset();
    m_bufferDatabase.close();
}

bool ROREV::reopenBuffer()
{
    try {
        m_bufferDatabase = DefaultWorkspace->openDatabase(DataPath + QStringLiteral("GLBUFFER.TMP"));
        m_bufferRecordset = m_bufferDatabase.openTable(QStringLiteral("WordProc"));
        return true;
    } catch (const db::Error &) {
        m_bufferRecordset = db::Recordset();
        m_bufferDatabase.close();
        return false;
    }
}

void ROREV::MDIForm_Load(const QString &commandLine)
{
    // The discount lookup reads its context again in this run.
    DiscountInfoLoaded = false;
    QFile::remove(handOffFilePath());
    setStatusMessage(QStringLiteral(" "));
    ReplaceFieldsMask = kReplaceFieldsMaskAtStart;

    if (!m_instanceLock.acquire()) {
        if (commandLine.isEmpty())
            showMessage(msg(3159) + QLatin1Char('\n') + msg(5325), MessageIcon::Exclamation);
        else
            writeHandOffFile(commandLine);
        QFile::remove(TempPath + QStringLiteral("BaseTemp.TMP"));
        throw ProgramEnd(QStringLiteral("another instance runs"), 0);
    }
    // Alone: the window shows now; a second start only says that the program
    // runs, with no window of its own behind the message.
    showMaximized();

    SetEstimatesRoot();
    // This run alone works in the cache from here on: what an ended run left
    // there and nothing can take up goes, and the folders of dated copies
    // keep their count.
    ClearCacheOfEndedRuns();
    EstimateWindows.reset();
    ArticleWindowRegistry.reset();
    GroupWindowRegistry.reset();
    const AccentColours accents = accentColoursFor(SystemColor(8));
    GridAccentColour1 = accents.first;
    GridAccentColour2 = accents.second;
    m_commandBar->localize();
    FindOptions = kFindOptionsAtStart;
    LineCheckOptions = kLineCheckOptionsAtStart;
    TaskCheckOptions = kTaskCheckOptionsAtStart;
    WindowsDisabled = 0;

    // The default estimates file left by an installation, or the one chosen
    // in the settings of an older version.
    const QString defaults = QStringLiteral("DefaultEstimates.ini");
    if (!QFile::exists(DataPath + defaults) && QFile::exists(TempPath + defaults))
        QFile::copy(TempPath + defaults, DataPath + defaults);
    if (Settings.DefaultEstimateSet && !QFile::exists(DataPath + defaults) && !Settings.DefaultEstimatePath.isEmpty()) {
        sys::writeFileWhole(DataPath + defaults, Settings.DefaultEstimatePath.toUtf8() + '\n');
    }
    Settings.DefaultEstimateSet = false;

    m_commandBar->loadSettings();
    m_commandBar->fillComboTools();

    moveCrashCopiesToRecovery();
    m_progressBar->hide();
    m_commandBar->LoadRecentFilesMenu();
    const IniFile kzv(DataPath + QStringLiteral("KZV.INI"));
    NewTaskText = kzv.value(QStringLiteral("NewTask"), QStringLiteral("TextTask"));
    if (NewTaskText.isEmpty())
        NewTaskText = QStringLiteral("A");
    NewSubTaskText = kzv.value(QStringLiteral("NewTask"), QStringLiteral("TextSTask"));
    if (NewSubTaskText.isEmpty())
        NewSubTaskText = QStringLiteral(".1");

    prepareBufferDatabase();
    installGlossaryBufferHold(this);
    QFile::remove(TempPath + QStringLiteral("KZMINUTE.TMP"));
    loadSavedBufferWorkbook();
    deleteStaleTemporaryFiles();
    openCommandLine(commandLine);
    QFile::remove(DataPath + QStringLiteral("updatedocEE.inf"));
    m_commandBar->setOptionalToolGroups();
    m_commandBar->arm();

    m_timer1.start();
    m_timer2.start();
}

void ROREV::deleteStaleTemporaryFiles()
{
    const QString details = QStringLiteral("\n\n") + msg(2561);
    deleteOrEnd(QStringLiteral("XASTERSH.TMP"), msg(4174) + QLatin1Char(' ') + TempPath + msg(6983) + details);
    deleteOrEnd(QStringLiteral("MASTERSH.TMP"), msg(4174) + QLatin1Char(' ') + TempPath + msg(4608) + details);
    for (int i = 0; i <= 20; ++i) {
        const QString name = QStringLiteral("DATS%1.TMP").arg(i, 4, 10, QLatin1Char('0'));
        deleteOrEnd(name, msg(4174) + QLatin1Char(' ') + TempPath + name.left(8) + msg(582) + details);
    }
}

// Archives of estimates that were open when a run stopped are left in the TEMP
// folder as "*~.dvz": at most four a start go to the recovery folder and head
// the recent files, the first copy at the top.
void ROREV::moveCrashCopiesToRecovery()
{
    const QDir temp(TempPath);
    const QStringList copies = temp.entryList({QStringLiteral("*~.dvz")}, QDir::Files);
    if (copies.isEmpty())
        return;
    const QString recovery = recoveryFolder();
    QDir().mkpath(recovery);
    IniFile kzv(DataPath + QStringLiteral("KZV.INI"));
    int handled = 0;
    for (const QString &name : copies) {
        if (handled == 4)
            break;
        const QString target = recovery + name;
        QFile::remove(target);
        if (!QFile::copy(temp.filePath(name), target))
            continue;
        if (handled == 0)
            showMessage(msg(6512) + QLatin1Char(' ') + name + msg(541) + QStringLiteral("\n\n") + msg(6952),
                        MessageIcon::Information, msg(2853));
        QFile::remove(temp.filePath(name));
        kzv.setValue(QStringLiteral("Vazuziv"), QStringLiteral("RecentFile%1").arg(4 - handled), target);
        ++handled;
    }
    kzv.save();
}

// The buffer database is rebuilt whenever it is missing or damaged. A file
// that fails again and again is given up after a few attempts: the program
// runs on, and the commands that need the buffer report their own failure.
void ROREV::prepareBufferDatabase()
{
    constexpr int kAttempts = 3;
    const QString path = DataPath + QStringLiteral("GLBUFFER.TMP");
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool created = false;
        try {
            if (!QFile::exists(path)) {
                CreateBufferDatabase(path);
                created = true;
            }
            if (created || BufferDatabaseIsUsable(path)) {
                m_bufferDatabase = DefaultWorkspace->openDatabase(path);
                m_bufferRecordset = m_bufferDatabase.openTable(QStringLiteral("WordProc"));
                return;
            }
        } catch (const db::Error &) {
            showMessage(msg(5591), MessageIcon::Critical, msg(6597));
        }
        m_bufferRecordset = db::Recordset();
        m_bufferDatabase.close();
        if (QFile::exists(path) && !QFile::remove(path))
            throw ProgramEnd(QStringLiteral("the buffer database cannot be deleted"));
    }
}

// The task clipboard's workbook of an earlier run, taken up again.
void ROREV::loadSavedBufferWorkbook()
{
    const QString saved = TempPath + QStringLiteral("SavBuffr.TMP");
    if (!QFile::exists(saved))
        return;
    if (bufferWorkbook(0).read(saved) != sheet::SheetError::None) {
        showMessage(msg(5591), MessageIcon::Critical, msg(6597));
        QFile::remove(saved);
    }
}

void ROREV::openCommandLine(const QString &commandLine)
{
    if (commandLine.isEmpty())
        return;
    const CommandLineRequest request = parseCommandLineRequest(commandLine);
    if (request.isConfigurationRequest) {
        ConfigurationRequest = request.text;
        ForConfigurationDirectCall = true;
        if (m_fileCommands.createForConfigurationRequest)
            m_fileCommands.createForConfigurationRequest(ConfigurationRequest);
        ForConfigurationDirectCall = false;
        return;
    }
    WaitSeconds(1);
    PathToOpen = request.text;
    ForConfigurationDirectCall = false;
    if (m_fileCommands.openEstimate)
        m_fileCommands.openEstimate(PathToOpen);
}

void ROREV::Timer1_Timer()
{
    if (++m_statusTicks > 3) {
        setStatusMessage(QStringLiteral(" "));
        m_statusTicks = 0;
    }
    if (m_progressBar->value() <= 95 && m_progressBar->value() <= ProgressCeiling)
        m_progressBar->setValue(m_progressBar->value() + 1);
}

void ROREV::Timer2_Timer()
{
    // The tick may open an estimate, which processes events: the poll must not
    // run again inside it.
    m_timer2.stop();
    HandOffTarget target;
    target.openWindowCount = [] { return int(EstimateWindows.slotsInUse().size()); };
    target.readyForHandOff = [this] {
        return WindowsDisabled == 0 && m_fileCommands.fileCommandsAvailable && m_fileCommands.fileCommandsAvailable();
    };
    target.openEstimate = [this](const QString &path) {
        PathToOpen = path;
        ForConfigurationDirectCall = false;
        if (m_fileCommands.openEstimate)
            m_fileCommands.openEstimate(path);
    };
    target.createForConfigurationRequest = [this](const QString &request) {
        ConfigurationRequest = request;
        ForConfigurationDirectCall = true;
        if (m_fileCommands.createForConfigurationRequest)
            m_fileCommands.createForConfigurationRequest(request);
        ForConfigurationDirectCall = false;
    };
    target.setMainWindowOnTop = [this](bool onTop) {
        if (onTop) {
            raise();
            activateWindow();
        }
    };
    pollHandOffFile(target);
    m_timer2.start();
}

void ROREV::closeEvent(QCloseEvent *event)
{
    if (m_programEnded) {
        event->accept();
        return;
    }
    event->ignore();
    MDIForm_QueryUnload(*this, CloseRequestSource::User);
}

void ROREV::endProgram()
{
    m_programEnded = true;
    m_timer1.stop();
    m_timer2.stop();
    QCoreApplication::quit();
}

void ROREV::setStatusMessage(const QString &text)
{
    statusBar()->showMessage(text);
    m_statusTicks = 0;
}

QString ROREV::statusMessage() const
{
    return statusBar()->currentMessage();
}

void ROREV::ManageUnloadPres()
{
    const bool splashWasShown = m_splash;
    if (m_splash) {
        m_splash->close();
        m_splash->deleteLater();
        m_splash = nullptr;
    }
    SplashShowing = false;
    SplashClosed = true;
    QApplication::restoreOverrideCursor();
    unsetCursor();
    if (splashWasShown)
        ShowNewsWindowWhenDue(this);
}

} // namespace kz
