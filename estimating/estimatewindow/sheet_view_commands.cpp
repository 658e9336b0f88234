#include "sheet_view_commands.h"

#include "freeze_area_dialog.h"
#include "sheet_format_commands.h"

#include "poste.h"

#include "common/message_table.h"
#include "common/sheettools/sheet_grid_dialog.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/quotation/bill_text_styles.h"
#include "estimating/quotation/quotation_build.h"
#include "estimating/quotation/quotation_settings.h"
#include "platform/bar/command_bar.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <algorithm>

namespace kz {

namespace {

Poste *activePoste()
{
    return dynamic_cast<Poste *>(activeEstimateWindow());
}

// SheetShowGridLines: the grid lines of the quotation sheet shown, kept on
// row 1 of the bill.
void SheetShowGridLines(Poste &window, bool show)
{
    sheet::SheetView &view = window.quotationView();
    sheet::Workbook &book = *view.workbook();
    book.setNumber(kBillSheet, 1, view.sheet() == kBillSheet ? kBillGridLinesCell : kTreeGridLinesCell, show ? -1 : 0);
    sheet::SheetDisplay display = view.display();
    display.gridLines = show;
    view.setDisplay(display);
    window.estimate().SetNeedToSave();
}

// AutoRowSettings: -1 the bill keeps the heights the user gives its rows; 0
// they are fitted to their texts, at once and after every change.
void AutoRowSettings(Poste &window, int manual)
{
    EstimateContext &estimate = window.estimate();
    quotationSettings(estimate).SetRowManual = qint16(manual);
    sheet::Workbook &book = estimate.quotation();
    book.setNumber(kBillSheet, kStyleSampleRow, kRowManualCell, manual);
    estimate.SetNeedToSave();
    // The other of the two tools is the one offered now; the row heights
    // are the user's while they are manual.
    if (bar::CommandBar *bar = mainCommandBar()) {
        const FlagGuard ready(CommandBarReady, 0);
        if (bar::Tool *automatic = bar->tool(QStringLiteral("ID_Ajustementautomatique")))
            automatic->setVisible(manual == -1);
        if (bar::Tool *manualTool = bar->tool(QStringLiteral("ID_Ajustementmanuel")))
            manualTool->setVisible(manual != -1);
        if (bar::Tool *heights = bar->tool(QStringLiteral("ID_Hauteur...")))
            heights->setEnabled(manual == -1);
    }
    if (manual == -1)
        return;
    fitBillRowsToText(estimate, 1, std::max(1, book.lastRow(kBillSheet)));
    HideBlankRows(estimate, 1, book.maxRow(kBillSheet));
    window.quotationView().refresh();
}

void environmentChanged(EstimateContext &estimate)
{
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
    estimate.document().UnloadIsOver = 0;
    estimate.document().RecordEnvironSheet = -1;
}

} // namespace

void registerSheetViewCommands()
{
    registerFreezeAreaCommand();
    CommandRegistry &registry = commandRegistry();
    registry.add(QStringLiteral("ID_Afficherlagrille"), "AB", [] {
        Poste *window = activePoste();
        bar::CommandBar *bar = mainCommandBar();
        const bar::Tool *tool = bar ? bar->tool(QStringLiteral("ID_Afficherlagrille")) : nullptr;
        if (window && tool)
            SheetShowGridLines(*window, tool->isChecked());
    });
    registry.add(QStringLiteral("ID_Ajustementautomatique"), "B", [] {
        if (Poste *window = activePoste())
            AutoRowSettings(*window, 0);
    });
    registry.add(QStringLiteral("ID_Ajustementmanuel"), "B", [] {
        if (Poste *window = activePoste())
            AutoRowSettings(*window, -1);
    });
    registry.add(QStringLiteral("ID_SpreadsheetGrid"), "E", [] {
        Poste *window = activePoste();
        if (!window)
            return;
        RunEnvironmentSheetTool(*window, QStringLiteral("ID_GridSettings"));
        window->GiveFocusTOActiveControl();
    });
    registry.add(QStringLiteral("ID_Iteration"), "E", [] {
        Poste *window = activePoste();
        if (!window)
            return;
        sheet::Workbook &book = window->estimate().workbook(1);
        IterateDialog dialog(book.maxIterations(), book.maxChange(), QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return;
        environmentChanged(window->estimate());
        book.setIteration(true, dialog.iterations(), dialog.change());
        book.recalc();
        window->environmentView().refresh();
    });
}

} // namespace kz
