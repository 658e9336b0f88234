#pragma once
// The two small windows through which the program speaks of itself: the news
// window WhatsNew, shown once at the first start of a new version after the
// splash (the version is recorded as soon as it shows), holding the keyboard
// while it is open, and the new-version notice NewOne, raised in the corner
// of the main window when the maker offers a newer version.

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace kz {

class ROREV;

// -1 while the news window is loaded (the bar's customisation closes it).
extern qint16 WhatsNewOpen;

class WhatsNew : public QWidget
{
    Q_OBJECT
public:
    explicit WhatsNew(QWidget *owner);
    ~WhatsNew() override;

    // The ten-second timer: the window closes.
    void Timer1_Timer();
    // "Ne plus afficher": the news of this version are acknowledged.
    void Label3_Click();
    // "Voir les nouveautés": the news page opens.
    void Label2_Click();

    QTimer *timer() { return &m_timer1; }
    QString caption() const;
    QStringList shownTexts() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QLabel *m_label3 = nullptr;
    QTimer m_timer1;
};

// Shows the news window, owned by `owner`, when this version's news have not
// been shown yet (the splash's end and the first command call it), and
// records the version; the window shown, or nullptr.
WhatsNew *ShowNewsWindowWhenDue(QWidget *owner);

class NewOne : public QWidget
{
    Q_OBJECT
public:
    // `availableRevision`: the version the maker offers ("6.08", "6.08 BETA").
    NewOne(ROREV &main, const QString &availableRevision);

    // Timer1 (eight seconds) and the close picture: the notice closes.
    void Timer1_Timer();
    // A click on the notice, and each tick of Timer2 while it waits for the
    // windows to be enabled again: to the update or information page.
    void act();

    QTimer *timer1() { return &m_timer1; }
    QTimer *timer2() { return &m_timer2; }
    QStringList shownTexts() const;
    // Failed attempts while the windows were disabled (10 at most).
    int attempts() const { return m_attempts; }

protected:
    void mousePressEvent(class QMouseEvent *event) override;

private:
    bool isBeta() const;
    // Closes the estimates (each may refuse); true when none is left.
    bool closeEstimates();
    void openPage(const QString &page);

    ROREV &m_main;
    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QTimer m_timer1;
    QTimer m_timer2;
    int m_attempts = 0;
};

// Raises the new-version notice in the corner of the main window.
NewOne *ShowNewVersionNotice(ROREV &main, const QString &availableRevision);

// The address of a page of the maker's update site: the maker's site,
// "upgrade/", `page` ("upgrade", "info", "upgradebeta", "infobeta"), the
// language word in lower case and ".htm".
QString updatePageAddress(const QString &page);

} // namespace kz
