/*
 * Looks at a web page for a newer price list and offers the upgrade in a small notice over the
 * main window. arm() reads the address from a configuration file and starts a single-shot timer;
 * each tick then takes one step, first starting the download, then waiting for it, then reading
 * the links and comparing dates. A tick that wants another one must restart the timer itself, and
 * a shared count limits how many follow. When a later list is found, showNotice() creates the
 * notice, whose click runs the upgrade with its parameters passed in shared variables.
 */
#include "new_price_list_check.h"

#include "config_upgrade.h"
#include "database_chooser.h"
#include "small_dialogs.h"

#include "common/folders.h"
#include "common/ini_file.h"
#include "common/message_table.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>

namespace kz {

namespace {

// Not owned: the check is a child of the main window, and its destructor clears this pointer.
NewPriceListCheck *g_check = nullptr;

// The first look comes 50 seconds after arming, the following ones 5 seconds apart.
constexpr int kArmedInterval = 50000;
constexpr int kCheckInterval = 5000;
constexpr int kNoticeMilliseconds = 8000;

// Twips of the notice's design, in pixels.
constexpr int px(int twips) { return twips / 15; }

// Spaces and case do not matter, so " yes " counts; an empty or missing entry means no.
bool isYes(const QString &text)
{
    return text.trimmed().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

} // namespace

// --- The notice ----------------------------------------------------------------------------------

NewConfig::NewConfig(QWidget &mainWindow, const QString &databaseName, const QString &configFileName,
                     std::function<bool()> windowsDisabled)
    : QWidget(&mainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_mainWindow(mainWindow),
      m_configFileName(configFileName),
      m_windowsDisabled(std::move(windowsDisabled))
{
    setObjectName(QStringLiteral("NewConfig"));
    // The notice appears unasked, so it must not take the keyboard focus from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    setPalette(colours);
    // Without this a child widget's own background is not painted from the palette set above.
    setAutoFillBackground(true);
    // A framed rectangle: the picture at the upper left, the close picture at
    // the upper right, the texts beside and below. Wide enough for the texts
    // in the system's fonts (the design's 3555 twips hold them only in its own).
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    QFont font = this->font();
    font.setPointSizeF(9.75);
    Picture1 = new QLabel(frame);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(px(495), px(495)));
    Label1 = new QLabel(msg(1688) + QLatin1Char(' ') + databaseName + QLatin1Char(' ') + msg(1689), frame);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setFont(font);
    Label2 = new QLabel(msg(1561), frame);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    QFont underlined = font;
    underlined.setUnderline(true);
    Label2->setFont(underlined);
    Picture2 = new QLabel(frame);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(px(240), px(240)));
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(px(120), px(90), px(90), px(90));
    grid->addWidget(Picture1, 0, 0, Qt::AlignTop);
    grid->addWidget(Label1, 0, 1);
    grid->addWidget(Picture2, 0, 2, Qt::AlignTop);
    grid->addWidget(Label2, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    // QLabel has no clicked signal, so the clicks are caught in eventFilter().
    for (QLabel *clickable : {Label1, Label2, Picture1, Picture2}) {
        clickable->setCursor(Qt::PointingHandCursor);
        clickable->installEventFilter(this);
    }
    // 3555 twips are 237 pixels, and a third more gives 316. The width is fixed first because the
    // height of wrapped text depends on it; the height is then at least 87 pixels.
    setFixedWidth(px(3555) * 4 / 3);
    setFixedHeight(std::max(px(1305), outer->totalHeightForWidth(width())));

    Timer1.setSingleShot(true);
    Timer1.setInterval(kNoticeMilliseconds);
    connect(&Timer1, &QTimer::timeout, this, &NewConfig::Timer1_Timer);
    Timer1.start();
}

void NewConfig::showEvent(QShowEvent *event)
{
    // Over the main window's lower right corner.
    const QRect owner = m_mainWindow.frameGeometry();
    // Leaves 10 pixels at the right and 26 at the bottom (400 / 15, rounded down).
    move(owner.left() + owner.width() - width() - px(150), owner.top() + owner.height() - height() - px(400));
    raise();
    QWidget::showEvent(event);
}

// Acts on the release of the left button: the close picture closes, the other three labels start
// the upgrade. Returning true keeps the label from handling the click as well.
bool NewConfig::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == Picture2)
            close();
        else
            StartInternetUpgrade();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NewConfig::Timer1_Timer()
{
    Timer1.stop();
    close();
}

// exec() runs its own event loop, so another click can arrive during the run; m_upgrading turns it
// away and also tells showNotice() not to delete this object.
void NewConfig::StartInternetUpgrade()
{
    if (m_windowsDisabled() || m_upgrading)
        return;
    // The notice stays (its own timer closes it, even during the run).
    m_upgrading = true;
    // These are set before ConfigUpgrade is constructed, which takes no parameters but the window.
    DialogAnswer = QStringLiteral("INTERNET");
    DialogAnswer2 = m_configFileName;
    DialogAnswer3.clear();
    DialogAnswer4.clear();
    try {
        ConfigUpgrade run(&m_mainWindow);
        run.exec();
    } catch (const std::exception &) {
        // What went wrong has been said by the run; the notice goes on.
    }
    m_upgrading = false;
}

// --- The check -----------------------------------------------------------------------------------

NewPriceListCheck::NewPriceListCheck(QWidget &mainWindow, Services services)
    : QObject(&mainWindow), m_mainWindow(mainWindow), m_services(std::move(services))
{
    // Both functions are called later without a test for being empty, so the main window must
    // supply them.
    Q_ASSERT_X(m_services.noCommunication && m_services.windowsDisabled, "NewPriceListCheck",
               "the main window tells the check its state");
    m_timer.setSingleShot(true);
    m_timer.setInterval(10000);
    connect(&m_timer, &QTimer::timeout, this, &NewPriceListCheck::HalvornTimer_Timer);
}

NewPriceListCheck::~NewPriceListCheck()
{
    // The transfer goes before its file, since it was given that file to write to and its callback
    // uses this object.
    m_page.reset();
    if (!m_pageFile.isEmpty())
        QFile::remove(m_pageFile);
    if (g_check == this)
        g_check = nullptr;
}

// Needs both a remote address and permission in the UPGRADE section; otherwise nothing is started.
void NewPriceListCheck::arm(const QString &configFileName)
{
    const IniFile config(configToolFilePath(configFileName));
    const QString address = config.value(QStringLiteral("UPGRADE"), QStringLiteral("remotehttpaddress")).trimmed();
    if (!isYes(config.value(QStringLiteral("UPGRADE"), QStringLiteral("allowremoteupgrade"))) || address.isEmpty())
        return;
    UpgradeCheckAddress = address;
    UpgradeCheckFile = configFileName;
    ConfigurationGlobalCountCheck = 0;
    // The page is loaded anew for each arming.
    m_page.reset();
    // An empty location differs from the address just stored, which makes the next tick load the
    // page even if the address is the same as before.
    m_location.clear();
    m_timer.start(kArmedInterval);
}

// No transfer counts as not loading: an address that is not a web address gets none, and the tick
// goes on with an empty page.
bool NewPriceListCheck::pageLoading() const
{
    // Loaded once its end has been told.
    return m_page && !m_pageDone;
}

// Grants one more tick and counts it. From 9 the timer is started and the count becomes 10, after
// which no further tick is granted.
bool NewPriceListCheck::countTick()
{
    if (ConfigurationGlobalCountCheck > 9) {
        m_timer.stop();
        return false;
    }
    m_timer.start();
    ++ConfigurationGlobalCountCheck;
    return true;
}

void NewPriceListCheck::HalvornTimer_Timer()
{
    m_timer.stop();
    // The timer is already stopped here, so returning ends the checking until it is started again,
    // as arm() does with the count back at 0.
    if (m_services.noCommunication() || ConfigurationGlobalCountCheck > 9)
        return;
    // Replaces the long interval set by arm(), so the plain start() calls below wait 5 seconds.
    m_timer.setInterval(kCheckInterval);
    if (UpgradeCheckAddress.isEmpty())
        return;

    // Another page: it is loaded, and the next ticks wait for it.
    if (m_location.trimmed().toUpper() != UpgradeCheckAddress.trimmed().toUpper()) {
        ConfigurationGlobalCountCheck = 0;
        m_location = UpgradeCheckAddress;
        // Both flags are reset before the transfer is created, so that its result cannot be
        // overwritten.
        m_pageOk = false;
        m_pageDone = false;
        m_page.reset();
        // The process number keeps two running copies of the program from writing to the same
        // file.
        if (m_pageFile.isEmpty())
            m_pageFile = TempPath + QStringLiteral("new-list-page-%1.html").arg(QCoreApplication::applicationPid());
        QDir().mkpath(TempPath);
        if (net::isWebAddress(m_location)) {
            net::TransferOptions options;
            // 10 * 5000 / 1000 gives 50 seconds, the length of ten ticks; the size limit is 4 MiB
            // (4 << 20 bytes).
            options.timeoutSeconds = 10 * kCheckInterval / 1000;
            options.maxBytes = 4 << 20;
            m_page = std::make_unique<net::Transfer>(m_location, m_pageFile, options,
                                                     [this](const net::TransferResult &result) {
                                                         m_pageOk = result.ok;
                                                         m_pageDone = true;
                                                     });
        }
        m_timer.start();
        ++ConfigurationGlobalCountCheck;
        return;
    }

    // Still loading: ten ticks at most.
    if (pageLoading()) {
        if (ConfigurationGlobalCountCheck > 9) {
            m_page.reset();
            m_location.clear();
            return;
        }
        m_timer.start();
        ++ConfigurationGlobalCountCheck;
        return;
    }

    // The page is there (a page that did not load shows no link).
    QByteArray html;
    if (m_pageOk) {
        QFile page(m_pageFile);
        if (page.open(QIODevice::ReadOnly))
            html = page.readAll();
    }
    // A page that failed or could not be opened leaves html empty and is treated like one without
    // a price-list link.
    const QStringList links = net::pageLinks(html, m_location);
    const bool marked = std::any_of(links.cbegin(), links.cend(), [](const QString &link) {
        return link.contains(QLatin1String("pricelist"), Qt::CaseInsensitive);
    });
    if (!marked) {
        // Looked at again, ten times at most.
        countTick();
        return;
    }
    const std::optional<PageListDate> listed = pageListDate(links);
    m_timer.stop();
    // A price-list link without a usable date ends the check; it is not tried again.
    if (!listed)
        return;
    const double pageDay = dayNumber(listed->date);
    const IniFile config(configToolFilePath(UpgradeCheckFile));
    const QString databaseName = config.value(QStringLiteral("UPGRADE"), QStringLiteral("databasename")).trimmed();
    const QString database = PathTable.value(9) + databaseName + QStringLiteral(".kzb");
    // Only a list later than the last one applied is new (as in the source
    // dialog): the list just applied is not offered again.
    const bool due = PathTable.value(9).isEmpty() || !QFile::exists(database)
                     || pageDay > readLastUpgradeDay(lastUpgradeDateFilePath(UpgradeCheckFile));
    if (!due)
        return;
    // The notice would be of no use while windows are disabled, so a later tick goes through the
    // page again. countTick() restarts the timer stopped above.
    if (m_services.windowsDisabled()) {
        countTick();
        return;
    }
    // showNotice() takes the names from these two, so they are set first.
    GlobalConfigShown = databaseName;
    IniFileShown = UpgradeCheckFile;
    showNotice();
}

// Keeps one notice in view. Deleting one with an upgrade under way would destroy an object whose
// method is still running; close() hides it, and it stays a child of the main window.
void NewPriceListCheck::showNotice()
{
    // A notice whose click runs an upgrade is only closed: its click ends first.
    if (m_notice && m_notice->upgrading())
        m_notice->close();
    else
        delete m_notice.data();
    m_notice = new NewConfig(m_mainWindow, GlobalConfigShown, IniFileShown, m_services.windowsDisabled);
    m_notice->show();
}

// Stores the pointer without taking ownership; a later call replaces the earlier check.
void installNewPriceListCheck(NewPriceListCheck *check)
{
    g_check = check;
}

// To be called after installNewPriceListCheck() and while that check still exists.
NewPriceListCheck &newPriceListCheck()
{
    Q_ASSERT_X(g_check, "newPriceListCheck", "the main window installs the new price-list check");
    return *g_check;
}

// Does nothing when no check is installed. It stops the timer but leaves a notice on screen alone,
// and a later arm() starts the checking again.
void switchOffNewPriceListCheck()
{
    if (g_check)
        g_check->HalvornTimer().stop();
}

} // namespace kz
