#include "rorev.h"

#include "presentation.h"
#include "program_state.h"

#include "common/message_table.h"

#include <QApplication>
#include <QMdiArea>

namespace kz {

ROREV::ROREV(QWidget *parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("ROREV"));
    setCentralWidget(m_mdiArea);
    setWindowTitle(QStringLiteral("Vazuziv %1").arg(versionText()));
    resize(1024, 720);
}

void ROREV::ManageUnloadPres()
{
    if (m_splash) {
        m_splash->close();
        m_splash->deleteLater();
        m_splash = nullptr;
    }
    SplashShowing = false;
    SplashClosed = true;
    QApplication::restoreOverrideCursor();
    unsetCursor();
}

} // namespace kz
