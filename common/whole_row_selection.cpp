#include "whole_row_selection.h"

#include <QStringList>

namespace kz {

namespace {

constexpr int kMaxAreas = 1000;

} // namespace

std::vector<WholeRowArea> parseWholeRowSelection(const QString &selection)
{
    std::vector<WholeRowArea> areas;
    const QStringList parts = selection.split(QLatin1Char(','));
    for (const QString &part : parts) {
        if (int(areas.size()) >= kMaxAreas)
            break;
        const QString area = part.trimmed();
        const qsizetype p = area.indexOf(QStringLiteral(":$IV$"), 0, Qt::CaseInsensitive);
        // The area reads "$A$" first row ":$IV$" last row.
        if (p < 4 || !area.startsWith(QStringLiteral("$A$"), Qt::CaseInsensitive))
            break;
        bool firstRead = false, lastRead = false;
        const int first = area.mid(3, p - 3).toInt(&firstRead);
        const int last = area.mid(p + 5).toInt(&lastRead);
        if (!firstRead || !lastRead || first < 1 || last < first)
            break;
        areas.push_back({first, last});
    }
    return areas;
}

QString wholeRowSelectionText(const std::vector<WholeRowArea> &areas)
{
    QStringList parts;
    for (const WholeRowArea &area : areas)
        parts << QStringLiteral("$A$%1:$IV$%2").arg(area.firstRow).arg(area.lastRow);
    return parts.join(QLatin1Char(','));
}

} // namespace kz
