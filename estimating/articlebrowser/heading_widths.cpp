/*
 * Measures the width each heading needs in the header's own style and widens the visible columns
 * that fall short. widenColumnsToHeadings asks headingWidth for one section at a time and never
 * narrows, so a wider column keeps its width.
 */
#include "heading_widths.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

namespace kz {

int headingWidth(const QHeaderView &header, int section)
{
    const QAbstractItemModel *model = header.model();
    // With no model there is no heading text, and 0 widens nothing.
    if (!model)
        return 0;
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.section = section;
    option.orientation = header.orientation();
    option.text = model->headerData(section, header.orientation(), Qt::DisplayRole).toString();
    // The style adds room for an arrow only when the option carries one.
    if (header.isSortIndicatorShown())
        option.sortIndicator = QStyleOptionHeader::SortDown;
    const QSize text = header.fontMetrics().size(0, option.text);
    return header.style()->sizeFromContents(QStyle::CT_HeaderSection, &option, text, &header).width();
}

void widenColumnsToHeadings(QTableView &view)
{
    QHeaderView &header = *view.horizontalHeader();
    for (int column = 0; column < header.count(); ++column) {
        if (view.isColumnHidden(column))
            continue;
        const int needed = headingWidth(header, column);
        if (view.columnWidth(column) < needed)
            view.setColumnWidth(column, needed);
    }
}

} // namespace kz
