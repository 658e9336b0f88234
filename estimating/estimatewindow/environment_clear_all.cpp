/*
 * Empties the selected cells of the environment sheet, resets their lock and hidden flags,
 * recalculates and marks the estimate for saving. The command finds the active window and checks
 * the view; the method checks it again, so a direct call is also limited to view E.
 */
#include "environment_clear_all.h"

#include "poste.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/window_registry.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

namespace kz {

void Poste::ClearEnvironmentData()
{
    if (TheWhereAmI() != View::E)
        return;
    sheet::Workbook &book = m_estimate->workbook(1);
    const int sheetNumber = m_environmentView->sheet();
    const sheet::Area area = m_environmentView->selection();
    // A refused clear stops here, before formats, recalculation and the save mark are touched.
    if (book.clearRange(sheetNumber, area, sheet::ClearKind::All) != sheet::SheetError::None) {
        showMessage(msg(3128), MessageIcon::Exclamation);
        return;
    }
    // The cleared cells are the user's again: unlocked and shown.
    book.changeFormat(sheetNumber, area, [](sheet::CellFormat &f) {
        f.locked = false;
        f.hidden = false;
    });
    book.recalc();
    m_environmentView->refresh();
    m_estimate->SetNeedToSave();
}

void registerEnvironmentClearAllCommand()
{
    commandRegistry().add(QStringLiteral("ID_EffacerToutENV"), [] {
        if (WhereAmI() != View::E)
            return;
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
            window->ClearEnvironmentData();
    });
}

} // namespace kz
