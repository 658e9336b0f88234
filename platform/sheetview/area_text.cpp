#include "area_text.h"

#include "platform/sheet/cell_address.h"

#include <QStringList>

namespace kz::sheet {

namespace {

bool isWholeColumns(const Area &area) { return area.firstRow == 1 && area.lastRow == kMaxRows; }
bool isWholeRows(const Area &area) { return area.firstColumn == 1 && area.lastColumn == kMaxColumns; }

std::optional<int> rowNumber(QStringView text)
{
    bool ok = false;
    const int row = text.startsWith(u'$') ? text.mid(1).toInt(&ok) : text.toInt(&ok);
    return ok && row >= 1 && row <= kMaxRows ? std::optional<int>(row) : std::nullopt;
}

std::optional<int> columnNumber(QStringView text)
{
    return columnFromName(text.startsWith(u'$') ? text.mid(1) : text);
}

} // namespace

QString areaText(const Area &area)
{
    if (isWholeColumns(area) && !isWholeRows(area))
        return columnName(area.firstColumn) + u':' + columnName(area.lastColumn);
    if (isWholeRows(area) && !isWholeColumns(area))
        return QString::number(area.firstRow) + u':' + QString::number(area.lastRow);
    const QString first = cellAddressText(area.firstRow, area.firstColumn);
    if (area.rowCount() == 1 && area.columnCount() == 1)
        return first;
    return first + u':' + cellAddressText(area.lastRow, area.lastColumn);
}

QString areasText(const std::vector<Area> &areas)
{
    QStringList parts;
    for (const Area &area : areas)
        parts << areaText(area);
    return parts.join(u',');
}

std::optional<Area> parseAreaText(QStringView text)
{
    text = text.trimmed();
    const qsizetype colon = text.indexOf(u':');
    const QStringView first = colon < 0 ? text : text.left(colon);
    const QStringView last = colon < 0 ? text : text.mid(colon + 1);
    if (const auto a = parseCellAddress(first)) {
        const auto b = parseCellAddress(last);
        if (!b)
            return std::nullopt;
        return Area{std::min(a->row, b->row), std::min(a->column, b->column), std::max(a->row, b->row),
                    std::max(a->column, b->column)};
    }
    if (colon < 0)
        return std::nullopt;
    if (const auto a = columnNumber(first)) {
        const auto b = columnNumber(last);
        if (!b)
            return std::nullopt;
        return Area{1, std::min(*a, *b), kMaxRows, std::max(*a, *b)};
    }
    const auto a = rowNumber(first), b = rowNumber(last);
    if (!a || !b)
        return std::nullopt;
    return Area{std::min(*a, *b), 1, std::max(*a, *b), kMaxColumns};
}

std::optional<std::vector<Area>> parseAreasText(const QString &text)
{
    std::vector<Area> areas;
    for (const QStringView part : QStringView(text).split(u',')) {
        const auto area = parseAreaText(part);
        if (!area)
            return std::nullopt;
        areas.push_back(*area);
    }
    return areas;
}

} // namespace kz::sheet
