/*
 * Finds out from the links of a web page whether a newer version is on offer, without blocking the
 * interface. loadPage starts a transfer whose callback sets m_pageDone and m_pageOk; the timer
 * ticks look at these flags in readLoadedPage, which turns the page into m_links, the links into a
 * version and the version into the text of the notice. The beta page is loaded only when the
 * release page yields nothing. Both pages share one file, one set of flags and one retry counter,
 * so the first must be stopped before the second is loaded.
 */
#include "release_check.h"

#include "news_windows.h"
#include "program_state.h"
#include "rorev.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/system_services.h"
#include "estimating/estimate/interface_state.h"
#include "platform/sys/durable_files.h"

#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QSaveFile>

#include <utility>

namespace kz {

namespace {

constexpr int kTickMilliseconds = 10000;
constexpr int kMaxRetries = 10;
constexpr int kMajorChange = 5454, kMinorChange = 4562, kRevisionChange = 4670, kBetaWord = 1265;

const QString kInstalledDocumentation = QStringLiteral("docversionEE.inf");
const QString kNewerDocumentation = QStringLiteral("updatedocEE.inf");

// Stricter than toInt alone, which would also take a sign or surrounding spaces. QChar::isDigit
// accepts the digits of other scripts, hence the upper bound at '9'.
std::optional<int> digitsOf(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    return text.toInt();
}

} // namespace

ReleaseVersion runningVersion()
{
    return {kVersionMajor, kVersionMinor, kVersionRevision};
}

std::optional<ReleaseVersion> announcedVersion(const QStringList &links)
{
    std::optional<ReleaseVersion> found;
    for (const QString &link : links) {
        const qsizetype at = link.indexOf(QLatin1String("kzsp"), 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        // The two characters after "kzsp" are skipped: "kzsp60607013.exe" leaves "607013", read as
        // 6, 07 and 013.
        const QStringView text = QStringView(link).mid(at + 6, 6);
        if (text.size() < 6)
            continue;
        const auto major = digitsOf(text.mid(0, 1));
        const auto minor = digitsOf(text.mid(1, 2));
        const auto revision = digitsOf(text.mid(3, 3));
        // An unreadable link leaves an earlier find in place; a later readable one replaces it
        // even when its version is lower.
        if (major && minor && revision)
            found = ReleaseVersion{*major, *minor, *revision};
    }
    return found;
}

QString availableRevisionText(const ReleaseVersion &announced, const ReleaseVersion &running, bool beta)
{
    if (announced <= running)
        return {};
    // The announced version is greater here, so the first number that differs is the one that
    // grew: 6.07.012 to 7.00.000 is a major change although the minor number fell.
    const int kind = announced.major != running.major   ? kMajorChange
                     : announced.minor != running.minor ? kMinorChange
                                                        : kRevisionChange;
    QString text = msg(kind) + QStringLiteral(" (%1.%2.%3)")
                                   .arg(announced.major)
                                   .arg(announced.minor, 2, 10, QLatin1Char('0'))
                                   .arg(announced.revision, 3, 10, QLatin1Char('0'));
    if (beta)
        text += QLatin1Char(' ') + msg(kBetaWord);
    return text;
}

void CheckDocumentationVersion(const QString &link)
{
    QString installedFile = DataPath + kInstalledDocumentation;
    if (!QFile::exists(installedFile))
        installedFile = ProgramPath + kInstalledDocumentation;
    QFile installed(installedFile);
    if (!installed.open(QIODevice::ReadOnly))
        return;
    bool read = false;
    int installedNumber = QString::fromLatin1(installed.readLine()).trimmed().toInt(&read);
    // An unreadable first line counts as 1000, so a link to "/DOC1024" is then newer.
    if (!read)
        installedNumber = 1000;
    const qsizetype at = link.indexOf(QLatin1String("/DOC1"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return;
    // Starts at the 1 of "/DOC1", so "/DOC1024/index.htm" gives 1024; anything but digits in these
    // four characters gives 0.
    const int announced = digitsOf(QStringView(link).mid(at + 4, 4)).value_or(0);
    if (installedNumber >= announced)
        return;
    QSaveFile marker(DataPath + kNewerDocumentation);
    if (marker.open(QIODevice::WriteOnly)) {
        marker.write("update\r\n");
        sys::commitChecked(marker);
    }
}

// Reads the local interface list and sends nothing: true means that an address exists, not that
// the internet answers.
bool InetControl()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &network : interfaces) {
        const auto flags = network.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : network.addressEntries())
            if (!entry.ip().isNull() && !entry.ip().isLoopback())
                return true;
    }
    return false;
}

ReleaseCheck::ReleaseCheck(QObject *owner, Services services, ReleaseVersion running)
    : QObject(owner), m_services(std::move(services)), m_running(running)
{
    setObjectName(QStringLiteral("ReleaseCheck"));
    // Single-shot, so the check ends by itself unless a tick arms a timer again.
    for (QTimer *timer : {&m_releaseTimer, &m_betaTimer}) {
        timer->setSingleShot(true);
        timer->setInterval(kTickMilliseconds);
    }
    connect(&m_releaseTimer, &QTimer::timeout, this, &ReleaseCheck::ReleaseTimer_Timer);
    connect(&m_betaTimer, &QTimer::timeout, this, &ReleaseCheck::BetaTimer_Timer);
}

ReleaseCheck::~ReleaseCheck()
{
    stopPage();
}

void ReleaseCheck::start()
{
    if (m_services.noCommunication())
        return;
    loadPage(QStringLiteral("upgrade"));
    // Armed even when loadPage started no transfer: the first tick then finds no page and treats
    // it as one that failed.
    m_releaseTimer.start();
}

bool ReleaseCheck::pageLoading() const
{
    return m_page && !m_pageDone;
}

void ReleaseCheck::loadPage(const QString &page)
{
    // The old transfer must end first, since both pages are written to the same file name.
    stopPage();
    if (!m_folder) {
        QDir().mkpath(TempPath);
        m_folder = std::make_unique<QTemporaryDir>(TempPath + QStringLiteral("KZ6-release-XXXXXX"));
    }
    if (!m_folder->isValid())
        return;
    m_pageAddress = m_services.pageAddress(page);
    m_pageFile = m_folder->filePath(QStringLiteral("page.htm"));
    m_pageDone = false;
    m_pageOk = false;
    m_linksRead = false;
    m_links.clear();
    if (!net::isWebAddress(m_pageAddress))
        return;
    net::TransferOptions options;
    // 10 retries of 10000 ms give 100 seconds, so the limit follows the ticks.
    options.timeoutSeconds = kMaxRetries * kTickMilliseconds / 1000;
    options.maxBytes = 4 << 20;
    m_page = std::make_unique<net::Transfer>(m_pageAddress, m_pageFile, options,
                                             [this](const net::TransferResult &result) {
                                                 m_pageOk = result.ok && result.status < 400;
                                                 m_pageDone = true;
                                             });
}

void ReleaseCheck::stopPage()
{
    m_page.reset();
    if (!m_pageFile.isEmpty())
        QFile::remove(m_pageFile);
}

// The count covers the release page, the beta page and a notice that is waiting, and is not reset
// between them: ten retries in all for one check.
bool ReleaseCheck::retry(QTimer &timer)
{
    if (GlobalCountCheck > kMaxRetries - 1)
        return false;
    ++GlobalCountCheck;
    timer.start();
    return true;
}

bool ReleaseCheck::readLoadedPage(QTimer &timer, bool beta)
{
    // Done once per page: a tick that comes back for a waiting notice uses the kept links, as the
    // page file has been removed by then.
    if (!m_linksRead) {
        if (pageLoading()) {
            if (retry(timer))
                return true;
            stopPage();
            return false;
        }
        QByteArray html;
        if (m_pageOk) {
            QFile file(m_pageFile);
            if (file.open(QIODevice::ReadOnly))
                html = file.readAll();
        }
        stopPage();
        m_links = net::pageLinks(html, m_pageAddress);
        m_linksRead = true;
        for (const QString &link : std::as_const(m_links))
            if (!link.contains(QLatin1String("kzsp"), Qt::CaseInsensitive)
                && link.toUpper().contains(QLatin1String("/DOC1")))
                CheckDocumentationVersion(link);
    }
    const std::optional<ReleaseVersion> announced = announcedVersion(m_links);
    if (!announced)
        return false;
    const QString text = availableRevisionText(*announced, m_running, beta);
    if (text.isEmpty())
        return false;
    AvailableRevision = text;
    // While the windows are disabled the notice waits for a later tick.
    if (m_services.windowsDisabled()) {
        // The result is not used: with the retries spent no timer is armed and the notice is given
        // up, but true is still returned so that no beta page follows.
        retry(timer);
        return true;
    }
    m_services.showNotice(AvailableRevision);
    return true;
}

void ReleaseCheck::ReleaseTimer_Timer()
{
    m_releaseTimer.stop();
    if (m_services.noCommunication())
        return;
    // start() has already requested the page by now, so value 2 has to drop it here.
    if (m_services.adminDisplay() == 2) {
        stopPage();
        return;
    }
    if (readLoadedPage(m_releaseTimer, false))
        return;
    if (m_services.adminDisplay() == 1) {
        loadPage(QStringLiteral("upgradebeta"));
        m_betaTimer.start();
        m_releaseTimer.stop();
    }
}

void ReleaseCheck::BetaTimer_Timer()
{
    m_releaseTimer.stop();
    m_betaTimer.stop();
    if (m_services.adminDisplay() != 1) {
        stopPage();
        return;
    }
    readLoadedPage(m_betaTimer, true);
}

ReleaseCheck *startReleaseCheck(ROREV &mainWindow)
{
    // The lambdas read the globals at each call, so a change during the check is noticed at the
    // next tick. The captured window pointer holds because the window owns the check.
    ReleaseCheck::Services services;
    services.noCommunication = [] { return NoCommunication; };
    services.adminDisplay = [] { return AdminDisplay; };
    services.windowsDisabled = [] { return WindowsDisabled == -1; };
    services.showNotice = [window = &mainWindow](const QString &availableRevision) {
        ShowNewVersionNotice(*window, availableRevision);
    };
    services.pageAddress = &updatePageAddress;
    auto *check = new ReleaseCheck(&mainWindow, std::move(services));
    if (!NoCommunication && InetControl())
        check->start();
    return check;
}

} // namespace kz
