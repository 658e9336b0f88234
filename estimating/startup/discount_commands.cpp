#include "discount_commands.h"

#include "common/databases/rights_and_discounts.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/pricedb/windows/discount_manager.h"
#include "estimating/documents/discount_context.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/estimate_update_command.h"
#include "estimating/estimatewindow/poste.h"

namespace kz {

namespace {

// The context tools: the discount file must be there.
void chooseContext(QWidget *owner)
{
    if (PathTable.value(9).trimmed().isEmpty()) {
        showMessage(msg(7290), MessageIcon::Exclamation);
        return;
    }
    if (discountDatabasePath().isEmpty()) {
        showMessage(msg(7291), MessageIcon::Exclamation);
        return;
    }
    EstimateContext *estimate = activeEstimateContext();
    if (!estimate)
        return;
    ContextDiscount(*estimate, owner, [estimate, owner] {
        // The new discounts reach the lines through the update of the whole
        // estimate from its databases, shown on the bill.
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow())) {
            const View view = WhereAmI();
            if (view != View::A && view != View::B)
                window->MenuStrip(View::B);
        }
        UpdateEstimateFromDatabases(*estimate, owner);
    });
}

} // namespace

void registerDiscountCommands(std::function<QWidget *()> mainWindow)
{
    commandRegistry().add(QStringLiteral("ID_GestionRemises"), [mainWindow] {
        const View view = WhereAmI();
        if (view == View::M)
            commitOnlyInMinuteViews();
        auto checkContext = [] {
            if (EstimateContext *estimate = activeEstimateContext())
                GetDiscountContext(*estimate, true);
        };
        ManageDiscounts(mainWindow ? mainWindow() : nullptr, checkContext, view != View::T);
    });
    for (const char *tool : {"ID_ContextD", "ID_ContextLabel"})
        commandRegistry().add(QString::fromLatin1(tool), [mainWindow] { chooseContext(mainWindow ? mainWindow() : nullptr); });
}

} // namespace kz
