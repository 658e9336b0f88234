// The jump from an in-cell list of the minute to the environment sheet that
// defines the list (its edit button), and the way back: the minute view at
// the cell the jump left, while the same task is open.

#include "poste.h"

#include "minute_view.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimate/interface_state.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace kz {

// Opens view E on the given sheet with the cell in column 2 of the row active. A returnCaption of
// 0 leaves the return button's present text alone, and a waitMessage of 0 does the same for the
// wait panel.
void Poste::jumpToEnvironment(int sheetNumber, int row, int returnCaption, int waitMessage)
{
    if (returnCaption) {
        m_returnButton->setText(msg(returnCaption));
    }
    if (waitMessage)
        m_waitPanel->setText(msg(waitMessage));
    m_waitPanel->show();
    // Lets the wait panel paint before the view switch holds up the event loop; user input is kept
    // out so that no click can start another command in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    MenuStrip(View::E);
    m_waitPanel->hide();
    // The switch may not have taken place, and then neither the sheet nor the return button may be
    // touched.
    if (TheWhereAmI() != View::E)
        return;
    sheet::Workbook &environment = m_estimate->workbook(1);
    if (sheetNumber >= 1 && sheetNumber <= environment.sheetCount()) {
        const FlagGuard recall(m_estimate->window().RunningRecall);
        m_environmentView->setSheet(sheetNumber);
        // Keeps two rows of context above the target: row 10 puts row 8 at the top, while rows 1
        // to 3 all give 1.
        m_environmentView->setTopLeft(std::max(1, row - 2), 1);
        m_environmentView->setActiveCell(row, 2);
        m_environmentView->showActiveCell();
    }
    // The button's text decides, not the argument, so a caption set by an earlier jump still
    // counts.
    m_returnButton->setVisible(!m_returnButton->text().isEmpty());
    m_environmentView->setFocus();
}

// Maps 0, 1 and 2 to sheets 4, 3 and 8. With another value sheetNumber stays 0, and view E opens
// on the sheet it already had.
void Poste::GoDirectlyToEnviron(int ValPass)
{
    for (sheet::SheetView *grid : {m_quotationView.get(), m_environmentView.get(), &m_minuteView->grid()}) {
        if (grid->isEditing())
            grid->endEdit();
    }
    int sheetNumber = 0, waitMessage = 0;
    switch (ValPass) {
    case 0:
        sheetNumber = 4;
        waitMessage = 2300;
        break;
    case 1:
        sheetNumber = 3;
        waitMessage = 2301;
        break;
    case 2:
        // The currencies are the estimate's only while several are allowed.
        if (m_estimate->window().SecondEnvirWord & 4) {
            // Refused before the wait panel or the view changes: a SecondEnvirWord of 6 (4 + 2)
            // stops here, one of 3 goes on.
            MessageRequest request;
            request.text = msg(3872);
            request.title = msg(2833);
            request.icon = MessageIcon::Exclamation;
            prompts().message(request);
            return;
        }
        sheetNumber = 8;
        waitMessage = 2299;
        break;
    default:
        break;
    }
    if (waitMessage)
        m_waitPanel->setText(msg(waitMessage));
    m_waitPanel->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    MenuStrip(View::E);
    if (TheWhereAmI() == View::E && sheetNumber >= 1 && sheetNumber <= m_estimate->workbook(1).sheetCount())
        m_environmentView->setSheet(sheetNumber);
    m_waitPanel->hide();
    GiveFocusTOActiveControl();
}

void registerEnvironmentSheetCommands()
{
    const struct { const char *tool; int valPass; } tools[] = {
        {"ID_SPKinds", 0}, {"ID_WFKinds", 1}, {"ID_Currencies", 2}};
    for (const auto &t : tools) {
        // valPass is copied into the handler because the table is local and gone by the time the
        // command runs.
        commandRegistry().add(QString::fromLatin1(t.tool), "ABTMNE", [valPass = t.valPass] {
            if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
                window->GoDirectlyToEnviron(valPass);
        });
    }
}

void Poste::returnToMinute()
{
    // Only hides the button; its text stays.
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
