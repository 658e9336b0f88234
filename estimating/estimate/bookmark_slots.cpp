/*
 * Reads the two halves of a bookmark slot, split at the first "|".
 */
#include "bookmark_slots.h"

#include "common/text_helpers.h"

#include <cmath>

namespace kz {

namespace {

constexpr int kLongestComboText = 255;

} // namespace

QString bookmarkSlotAsRead(const QString &stored)
{
    return CapitaliseWords(stored.trimmed());
}

double bookmarkStamp(const QString &slotText)
{
    // With either decimal mark, "3600,5|Roof" gives 3600.5.
    QString stamp = slotText.section(QLatin1Char('|'), 0, 0).trimmed();
    stamp.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = stamp.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

QString bookmarkDisplayText(const QString &slotText)
{
    // Section 1 runs to the end, so "12|a|b" shows "A|b" or similar, keeping later bars.
    return CapitaliseWords(slotText.section(QLatin1Char('|'), 1).left(kLongestComboText).trimmed());
}

} // namespace kz
