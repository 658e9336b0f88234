/*
 * Two small tool windows that look after themselves. One greets the user after a version change
 * and offers the news, closing by itself after ten seconds; the version is recorded as soon as it
 * shows. The other announces a newer version at the corner of the main window. A click on it
 * closes the open estimates if need be, opens the matching web page and ends the program, while no
 * click lets it disappear. Both delete themselves on closing, so a returned pointer is good only
 * until then.
 */
#include "news_windows.h"

#include "common/ui/help_and_about.h"
#include "program_state.h"
#include "rorev.h"
#include "shutdown.h"

#include "common/command_not_available.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/system_services.h"
#include "common/user_prompts.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/view.h"
#include "estimating/estimate/window_registry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kz {

// -1 from construction to destruction of a news window and 0 otherwise; ShowNewsWindowWhenDue
// reads it to keep a second one from opening.
qint16 WhatsNewOpen = 0;

namespace {

constexpr int kNewsCaption = 5629, kWelcome = 5623, kDoNotShowAgain = 4940, kSeeNews = 4503;
constexpr int kUpdateOffer = 1561, kInformationOffer = 1562, kNewVersion = 6589, kIsAvailable = 1954;
constexpr int kBetaWord = 1265, kUpdateTitle = 2788, kEstimatesWillClose = 3907, kGoOn = 2090;
constexpr int kLanguageWord = 7078;
// Calls of NewOne::act() that may find the windows disabled before the notice gives up.
constexpr int kMaxAttempts = 10;

// Twips of the original layout at 15 twips a pixel.
int px(int twips)
{
    // Whole pixels, the remainder dropped: 5400 gives 360, 400 gives 26.
    return twips / 15;
}

// A QLabel has no clicked signal; the owner window has to install itself as event filter to react
// to it.
QLabel *clickableLabel(QWidget *parent, const QString &text, const char *name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setCursor(Qt::PointingHandCursor);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

// --- The news window ---------------------------------------------------------------------

WhatsNew::WhatsNew(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("WhatsNew"));
    // Closing also destroys the window, and the destructor is what resets WhatsNewOpen.
    setAttribute(Qt::WA_DeleteOnClose);
    // The window in front takes the keyboard while it shows: keys typed
    // meanwhile never reach a sheet half hidden behind it.
    setWindowTitle(msg(kNewsCaption));
    auto *layout = new QVBoxLayout(this);
    m_label1 = new QLabel(msg(kWelcome) + QLatin1Char(' ') + versionText(), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setAlignment(Qt::AlignHCenter);
    QFont bold = m_label1->font();
    bold.setBold(true);
    m_label1->setFont(bold);
    m_label2 = clickableLabel(this, msg(kSeeNews), "Label2");
    m_label3 = clickableLabel(this, msg(kDoNotShowAgain), "Label3");
    QFont link = m_label2->font();
    link.setUnderline(true);
    m_label2->setFont(link);
    m_label3->setFont(link);
    m_label2->installEventFilter(this);
    m_label3->installEventFilter(this);
    layout->addWidget(m_label1);
    layout->addSpacing(8);
    layout->addWidget(m_label2);
    layout->addWidget(m_label3);
    setMinimumWidth(px(5400));
    adjustSize();
    move(px(600), px(1500));
    WhatsNewOpen = -1;
    m_timer1.setSingleShot(true);
    m_timer1.setInterval(10000);
    connect(&m_timer1, &QTimer::timeout, this, &WhatsNew::Timer1_Timer);
    m_timer1.start();
}

WhatsNew::~WhatsNew()
{
    WhatsNewOpen = 0;
}

// The activation is tested before the base class closes the window, while the answer still tells
// whether the user has moved elsewhere.
void WhatsNew::closeEvent(QCloseEvent *event)
{
    m_timer1.stop();
    // The keyboard goes back to the window it came from, where the user's
    // cursor is drawn; one he clicked meanwhile keeps it.
    if (isActiveWindow() && parentWidget())
        parentWidget()->window()->activateWindow();
    QWidget::closeEvent(event);
}

// Installed on the two link labels only. The release is consumed, so it goes no further once a
// handler has closed the window.
bool WhatsNew::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_label2)
            Label2_Click();
        else if (watched == m_label3)
            Label3_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WhatsNew::Timer1_Timer()
{
    m_timer1.stop();
    close();
}

// Stores the version that ShowNewsWindowWhenDue compares at the next start. The timer stops first,
// or its timeout could close the window during processEvents().
void WhatsNew::Label3_Click()
{
    m_timer1.stop();
    Settings.RecordedVersion = versionText();
    WriteSettingsFile();
    QCoreApplication::processEvents();
    close();
}

void WhatsNew::Label2_Click()
{
    m_timer1.stop();
    ShowWhatsNew();
    close();
}

QString WhatsNew::caption() const
{
    return windowTitle();
}

QStringList WhatsNew::shownTexts() const
{
    return {m_label1->text(), m_label2->text(), m_label3->text()};
}

// Returns null when this version is already recorded or a news window is open. Otherwise the
// version is stored right after showing, so the window counts as seen even if it merely times out.
WhatsNew *ShowNewsWindowWhenDue(QWidget *owner)
{
    if (Settings.RecordedVersion.trimmed() == versionText() || WhatsNewOpen)
        return nullptr;
    QCoreApplication::processEvents();
    auto *window = new WhatsNew(owner);
    window->show();
    window->raise();
    window->activateWindow();
    // Once per version: the news shown are not offered again at the next start.
    Settings.RecordedVersion = versionText();
    WriteSettingsFile();
    return window;
}

// --- The new-version notice ----------------------------------------------------------------

QString updatePageAddress(const QString &page)
{
    // The site address is joined without a separator and must end with a slash. Page "info" with a
    // language word of "FR " gives "upgrade/infofr.htm" after it.
    return MakerSiteAddress() + QStringLiteral("upgrade/") + page + msg(kLanguageWord).trimmed().toLower()
           + QStringLiteral(".htm");
}

NewOne::NewOne(ROREV &main, const QString &availableRevision)
    : QWidget(&main, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_main(main)
{
    setObjectName(QStringLiteral("NewOne"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The notice appears without taking the keyboard, so typing goes on in the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    m_label1 = new QLabel(msg(kNewVersion) + QLatin1Char(' ') + availableRevision + QLatin1Char(' ') + msg(kIsAvailable),
                          this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = m_label1->font();
    bold.setBold(true);
    m_label1->setFont(bold);
    m_label2 = new QLabel(msg(CitrixMode || AdminAllow ? kInformationOffer : kUpdateOffer), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setWordWrap(true);
    auto *close = new QLabel(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("Picture2"));
    close->setAlignment(Qt::AlignRight);
    layout->addWidget(close);
    layout->addWidget(m_label1);
    layout->addWidget(m_label2);
    adjustSize();
    // Placed after adjustSize(), as it needs the final size: 10 pixels in from the main window's
    // right edge and 26 up from its bottom. With a frame at 0,0 of 1000 by 800 and a notice of 200
    // by 100, that is 790,674.
    const QRect frame = main.geometry();
    move(frame.left() + frame.width() - width() - px(150), frame.top() + frame.height() - height() - px(400));
    m_timer1.setSingleShot(true);
    m_timer1.setInterval(8000);
    connect(&m_timer1, &QTimer::timeout, this, &NewOne::Timer1_Timer);
    m_timer1.start();
    // Prepared but not started here. Only act() starts this timer, to try again after three
    // seconds; until then the eight-second timer alone is running.
    m_timer2.setSingleShot(true);
    m_timer2.setInterval(3000);
    connect(&m_timer2, &QTimer::timeout, this, &NewOne::act);
}

// The labels let the press through to the window, which looks up the child under the pointer. The
// cross closes the notice; a press anywhere else, bare background included, acts on it.
void NewOne::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (childAt(event->position().toPoint()) == findChild<QLabel *>(QStringLiteral("Picture2")))
        Timer1_Timer();
    else
        act();
}

void NewOne::Timer1_Timer()
{
    m_timer1.stop();
    m_timer2.stop();
    close();
}

QStringList NewOne::shownTexts() const
{
    return {m_label1->text(), m_label2->text()};
}

// Decided from the text on show, ignoring case, so the revision passed to the constructor must
// carry the word. An empty word is ruled out first because contains() is true for an empty string.
bool NewOne::isBeta() const
{
    const QString beta = msg(kBetaWord).trimmed().toUpper();
    return !beta.isEmpty() && m_label1->text().toUpper().contains(beta);
}

// Returns true only when no estimate is in use any more. KeepRunningAfterQuit is raised just for
// this call, so that QuitAnyway closes the estimates without ending the program; it must be down
// again before openPage() quits for good.
bool NewOne::closeEstimates()
{
    if (!EstimateWindows.anyInUse())
        return true;
    KeepRunningAfterQuit = true;
    QuitAnyway(m_main);
    KeepRunningAfterQuit = false;
    return !EstimateWindows.anyInUse();
}

void NewOne::openPage(const QString &page)
{
    const QString address = updatePageAddress(page);
    if (address.isEmpty()) {
        ShowCommandNotAvailable(m_label1->text());
        close();
        return;
    }
    QCoreApplication::processEvents();
    ShellOpen(address);
    // Deletion on close is deferred to the event loop, so m_main can still be read below.
    close();
    // The update replaces the program: it ends once the page is open,
    // through its normal shut-down (the estimates are closed already).
    QuitAnyway(m_main);
}

// Runs on a click and again from m_timer2. Both timers stop first, so neither can close the notice
// or call this a second time while a question is open.
void NewOne::act()
{
    m_timer1.stop();
    m_timer2.stop();
    if (WindowsDisabled == -1) {
        // Nine calls may find the windows disabled and wait three seconds each; the tenth closes
        // the notice, about 27 seconds after the click. m_timer1 is restarted too but is stopped
        // by the next call before its eight seconds are up.
        if (++m_attempts >= kMaxAttempts) {
            close();
            return;
        }
        m_timer1.start();
        m_timer2.start();
        return;
    }
    const bool beta = isBeta();
    // An administrator's lock only lets the user read about the version. The
    // estimates are closed first all the same: the program ends after.
    if (AdminAllow > 0) {
        // No question is asked on this path. If an estimate stays open, the notice closes and the
        // program goes on.
        if (closeEstimates())
            openPage(beta ? QStringLiteral("infobeta") : QStringLiteral("info"));
        else
            close();
        return;
    }
    if (EstimateWindows.anyInUse()) {
        const MessageAnswer answer = showMessage(msg(kEstimatesWillClose) + QLatin1Char('\r') + msg(kGoOn),
                                                 MessageIcon::Question, msg(kUpdateTitle), MessageButtons::YesNo);
        // closeEstimates() runs only after a yes. A no, or an estimate that stays open, ends the
        // matter without opening the page or quitting.
        if (answer != MessageAnswer::Yes || !closeEstimates()) {
            close();
            return;
        }
    }
    openPage(beta ? QStringLiteral("upgradebeta") : QStringLiteral("upgrade"));
}

// The notice is a child of the main window and frees itself on closing, so the caller must not
// delete it.
NewOne *ShowNewVersionNotice(ROREV &main, const QString &availableRevision)
{
    auto *notice = new NewOne(main, availableRevision);
    notice->show();
    return notice;
}

} // namespace kz
