/*
 * Builds the chooser's texts by joining strings: the tree node flattens its text to one line and
 * keeps it whole, while the chosen branch passes its description through the shortening first.
 */
#include "branch_choice.h"

#include "common/message_table.h"

namespace kz {

QString branchNodeText(const QString &label, const QString &thirdLines)
{
    QString oneLine = thirdLines;
    // Each break character becomes its own blank, so "\r\n" inside the text leaves two blanks;
    // trimming afterwards touches the ends alone.
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return label + QStringLiteral(" [") + oneLine.trimmed() + QLatin1Char(']');
}

QString shortenedBranchDescription(const QString &description, bool forLinks)
{
    const int longest = forLinks ? 35 : 15;
    const int kept = forLinks ? 32 : 12;
    return description.size() > longest ? description.left(kept) + QStringLiteral("...") : description;
}

QString branchChoiceText(const QString &label, const QString &description, bool forLinks)
{
    return msg(5353) + QLatin1Char(' ') + label + QStringLiteral(" [")
           + shortenedBranchDescription(description, forLinks) + QLatin1Char(']');
}

} // namespace kz
