#pragma once
// The splash window shown while a program of the suite starts without a
// command line: the product picture, the program's name, the version line and
// a few captions; it closes itself a few seconds after the main window has
// loaded, or at the first command.

#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;

namespace kz {

// The splash window is loaded / has been closed by its timer or by a command.
extern bool SplashShowing;
extern bool SplashClosed;

class Presentation : public QWidget
{
    Q_OBJECT
public:
    explicit Presentation(QWidget *parent = nullptr);
    ~Presentation() override;

    // Puts the splash above all windows and runs its loading steps again (the
    // two-second timer starts anew).
    void KeepMeOnTop();
    void SetSplashCaptions();

    // The loading steps (also run by KeepMeOnTop).
    void Form_Load();
    // The tick of the two-second timer: closes the splash.
    void Timer1_Timer();

    // Run when the timer closes the splash: the news window follows it once
    // per new version.
    std::function<void()> newsWhenDue;

    QTimer *timer() { return &m_timer1; }
    QString versionLine() const;
    QString editionLine() const;
    // The program's name under the product's (empty for the main program).
    void setProgramName(const QString &name);
    QString programName() const;
    // How long the splash stays, in milliseconds (2000 unless set).
    void setShowTime(int milliseconds);

protected:
    // A splash closed by the main window before its two seconds are up
    // stops its timer: the tick would run on a window already going away.
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_label1 = nullptr; // version line
    QLabel *m_label5 = nullptr;
    QLabel *m_label6 = nullptr;
    QLabel *m_label7 = nullptr; // edition
    QLabel *m_label8 = nullptr;
    QLabel *m_image1 = nullptr; // shown on terminal servers only
    QLabel *m_picture1 = nullptr;
    QLabel *m_programName = nullptr;
    int m_showTime = 2000;
    QTimer m_timer1;
};

} // namespace kz
