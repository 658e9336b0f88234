#pragma once
// The new price-list check of the main window. Once a configuration tool
// whose description file allows internet upgrades has been used (its result
// taken into an estimate arms the check), the main window looks at the tool's
// upgrade page in short ticks of its timer HalvornTimer, never waiting, and
// when the page offers a list later than the last one applied it shows
// the notice NewConfig in its lower right corner for eight seconds; a click
// on the notice starts the internet upgrade of the tool's database.

#include "platform/net/transfer.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace kz {

// The notice: a small borderless window over the main window's lower right
// corner, closed by its close picture or eight seconds after it opened.
class NewConfig : public QWidget
{
    Q_OBJECT

public:
    NewConfig(QWidget &mainWindow, const QString &databaseName, const QString &configFileName,
              std::function<bool()> windowsDisabled);

    QLabel &label1() { return *Label1; }
    QLabel &label2() { return *Label2; }
    QLabel &picture1() { return *Picture1; }
    QLabel &picture2() { return *Picture2; }
    QTimer &timer1() { return Timer1; }
    const QString &configFileName() const { return m_configFileName; }

    // The timer's tick (tests call it directly): the notice closes.
    void Timer1_Timer();
    // A click on the texts or the picture: the internet upgrade of the tool's
    // database, unless a long operation has disabled the windows.
    void StartInternetUpgrade();
    bool upgrading() const { return m_upgrading; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget &m_mainWindow;
    QString m_configFileName;
    std::function<bool()> m_windowsDisabled;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Picture1 = nullptr;
    QLabel *Picture2 = nullptr;
    QTimer Timer1;
    bool m_upgrading = false;
};

class NewPriceListCheck : public QObject
{
    Q_OBJECT

public:
    // What the main window tells the check: whether the program may not
    // reach the network, and whether a long operation has disabled the windows.
    struct Services
    {
        std::function<bool()> noCommunication;
        std::function<bool()> windowsDisabled;
    };
    NewPriceListCheck(QWidget &mainWindow, Services services);
    ~NewPriceListCheck() override;

    // Arms the check for the tool described by `configFileName` (done when a
    // tool's result has been taken into an estimate): when its [UPGRADE]
    // allowremoteupgrade is "YES" and it names an upgrade page, the first
    // tick comes 50 seconds later.
    void arm(const QString &configFileName);
    // The tick of HalvornTimer (tests call it directly).
    void HalvornTimer_Timer();
    QTimer &HalvornTimer() { return m_timer; }
    // Whether the upgrade page is still loading.
    bool pageLoading() const;
    // The notice last shown (nullptr when none is open).
    NewConfig *notice() const { return m_notice; }

    QString UpgradeCheckAddress;
    QString UpgradeCheckFile;
    QString GlobalConfigShown;
    QString IniFileShown;

private:
    void showNotice();
    // Another waiting tick: false (and the check over) past ten of them.
    bool countTick();

    QWidget &m_mainWindow;
    Services m_services;
    QTimer m_timer;
    // The page the check has loaded or is loading, its file and the load.
    QString m_location;
    QString m_pageFile;
    std::unique_ptr<net::Transfer> m_page;
    bool m_pageOk = false;
    bool m_pageDone = false;
    QPointer<NewConfig> m_notice;
};

// The check of the main window, once the window has installed it.
void installNewPriceListCheck(NewPriceListCheck *check);
NewPriceListCheck &newPriceListCheck();
// Switches the check's timer off (the upgrade windows do so when they open);
// nothing when no check is installed.
void switchOffNewPriceListCheck();

} // namespace kz
