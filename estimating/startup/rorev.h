#pragma once
// ROREV, the main window of the estimating program: an MDI frame in which every
// open estimate has its window. The command bar, the window registry, the
// single-instance hand-off and the file commands join it as they are built.

#include <QMainWindow>
#include <QPointer>

class QMdiArea;

namespace kz {

class Presentation;

class ROREV : public QMainWindow
{
    Q_OBJECT
public:
    explicit ROREV(QWidget *parent = nullptr);

    QMdiArea *mdiArea() const { return m_mdiArea; }

    // The splash window while it is shown (nullptr otherwise).
    void setSplash(Presentation *splash) { m_splash = splash; }
    Presentation *splash() const { return m_splash; }
    // Closes the splash at once (the first command of the user does so).
    void ManageUnloadPres();

private:
    QMdiArea *m_mdiArea;
    QPointer<Presentation> m_splash;
};

} // namespace kz
