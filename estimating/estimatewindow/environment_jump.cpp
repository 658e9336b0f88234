// The jump from an in-cell list of the minute to the environment sheet that
// defines the list (its edit button), and the way back: the minute view at
// the cell the jump left, while the same task is open.

#include "poste.h"

#include "minute_view.h"

#include "common/message_table.h"
#include "estimating/estimate/interface_state.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace kz {

void Poste::jumpToEnvironment(int sheetNumber, int row, int returnCaption, int waitMessage)
{
    if (returnCaption) {
        m_returnButton->setText(msg(returnCaption));
    }
    if (waitMessage)
        m_waitPanel->setText(msg(waitMessage));
    m_waitPanel->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    MenuStrip(View::E);
    m_waitPanel->hide();
    if (TheWhereAmI() != View::E)
        return;
    sheet::Workbook &environment = m_estimate->workbook(1);
    if (sheetNumber >= 1 && sheetNumber <= environment.sheetCount()) {
        const FlagGuard recall(m_estimate->window().RunningRecall);
        m_environmentView->setSheet(sheetNumber);
        m_environmentView->setTopLeft(std::max(1, row - 2), 1);
        m_environmentView->setActiveCell(row, 2);
        m_environmentView->showActiveCell();
    }
    m_returnButton->setVisible(!m_returnButton->text().isEmpty());
    m_environmentView->setFocus();
}

void Poste::returnToMinute()
{
    m_returnButton->hide();
    m_waitPanel->setText(msg(5870));
    m_waitPanel->show();
    MenuStrip(View::M);
    m_waitPanel->hide();
    if (TheWhereAmI() == View::M)
        m_minuteView->returnFromEnvironment();
    GiveFocusTOActiveControl();
}

} // namespace kz
