#include "discount_context.h"

#include "common/databases/rights_and_discounts.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/estimate_document_state.h"

namespace kz {

bool GetDiscountContext(EstimateContext &estimate, bool noMessage)
{
    EstimateOptions &options = estimate.document().options;
    const QString context = options.text(QStringLiteral("String_Discount_Context")).trimmed().toUpper();
    auto drop = [&options] {
        options.texts.insert(QStringLiteral("String_Discount_Context"), QString());
        options.numbers.insert(QStringLiteral("Date_Discount_Context"), 0);
    };
    if (context.isEmpty()) {
        drop();
        return false;
    }
    const ContextLookup found = findDiscountContext(context);
    if (found == ContextLookup::Found)
        return true;
    drop();
    if (found != ContextLookup::NoDatabase && !noMessage)
        showMessage(msg(7372) + QStringLiteral("\r\r") + msg(7373), MessageIcon::Exclamation);
    return false;
}

} // namespace kz
