#pragma once
// The check for a newer release of the program. Shortly after start-up,
// unless internet communication is forbidden or the computer has no network
// address, the maker's update page is read in the background into a private
// folder of the TEMP folder (with a time limit and a size cap). Two timers of
// ten seconds look at it: while it is still loading they come back, ten
// times at most, never waiting on the network. A link of the page naming a
// newer version than the running one shows the new-version notice; when the
// administrator allows betas and no newer release is announced, the beta
// page is read the same way. A link to a newer online documentation is
// remembered for the help command ("updatedocEE.inf" of the data folder).

#include "platform/net/transfer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <compare>
#include <functional>
#include <memory>
#include <optional>

namespace kz {

class ROREV;

struct ReleaseVersion
{
    int major = 0;
    int minor = 0;
    int revision = 0;
    auto operator<=>(const ReleaseVersion &) const = default;
};

// The running program's version.
ReleaseVersion runningVersion();

// The version the links of an update page announce: in the last link that
// holds "kzsp", the six digits that follow the two characters after it
// (major 1 digit, minor 2, revision 3). Nothing when no link announces one.
std::optional<ReleaseVersion> announcedVersion(const QStringList &links);

// The announcement of `announced` against `running` ("<kind> (6.07.492)",
// " BETA" after it for a beta): the kind of change says which number grew.
// Empty when the announced version is not newer.
QString availableRevisionText(const ReleaseVersion &announced, const ReleaseVersion &running, bool beta);

// A link to the online documentation ("/DOC1024"): when the installed
// documentation ("docversionEE.inf", data folder or else program folder,
// first line) is older, "updatedocEE.inf" is written in the data folder.
// Nothing without "docversionEE.inf".
void CheckDocumentationVersion(const QString &link);

// Whether the computer has a network address other than its loopback one:
// an interface that is up, not a loopback, and has an address.
bool InetControl();

class ReleaseCheck : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        std::function<bool()> noCommunication;
        std::function<int()> adminDisplay;     // 0 releases, 1 releases and betas, 2 none
        std::function<bool()> windowsDisabled;
        std::function<void(const QString &availableRevision)> showNotice;
        std::function<QString(const QString &page)> pageAddress;
    };
    ReleaseCheck(QObject *owner, Services services, ReleaseVersion running = runningVersion());
    ~ReleaseCheck() override;

    // Starts reading the release page and arms the release timer; nothing
    // when communication is forbidden.
    void start();

    // The timers' ticks (tests call them directly).
    void ReleaseTimer_Timer();
    void BetaTimer_Timer();
    QTimer &releaseTimer() { return m_releaseTimer; }
    QTimer &betaTimer() { return m_betaTimer; }
    // Whether a page is being read.
    bool pageLoading() const;

    int GlobalCountCheck = 0;
    QString AvailableRevision;

private:
    void loadPage(const QString &page);
    void stopPage();
    // Steps of a tick once the page is there: true when the check is over
    // (a notice shown, or retried later), false to go on to the next page.
    bool readLoadedPage(QTimer &timer, bool beta);
    bool retry(QTimer &timer);

    Services m_services;
    ReleaseVersion m_running;
    QTimer m_releaseTimer;
    QTimer m_betaTimer;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<net::Transfer> m_page;
    QString m_pageAddress;
    QString m_pageFile;
    bool m_pageDone = false;
    bool m_pageOk = false;
    // The links of the page once read (a notice put off keeps them).
    QStringList m_links;
    bool m_linksRead = false;
};

// Composes the check of the main window: its notice is the new-version
// notice over `mainWindow`; started at once unless the computer has no
// network address. The check lives as long as the window.
ReleaseCheck *startReleaseCheck(ROREV &mainWindow);

} // namespace kz
