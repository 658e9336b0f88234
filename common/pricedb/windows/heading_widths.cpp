#include "heading_widths.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHash>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

namespace kz {

namespace {

// What a heading's size depends on beside its text and sort indicator: the
// header's font, style, orientation and alignment (which may wrap the text).
// Building it lays out the font's description, so a walk over every heading
// builds it once.
QString headingContext(const QHeaderView &header)
{
    return QChar(0x1f) + header.font().key() + QChar(0x1f) + QString::number(quintptr(header.style()), 16) + QChar(0x1f)
           + QString::number(int(header.orientation())) + QChar(0x1f) + QString::number(int(header.defaultAlignment()));
}

QString headingWidthContext(const QHeaderView &header)
{
    return headingContext(header) + QChar(header.isSortIndicatorShown() ? u'1' : u'0');
}

} // namespace

HeadingHeader::HeadingHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
{
    // As a table view's own headers.
    setSectionsClickable(true);
    setHighlightSections(true);
}

QSize HeadingHeader::sectionSizeFromContents(int logicalIndex) const
{
    const QAbstractItemModel *source = model();
    if (!source)
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    const Qt::Orientation side = orientation();
    // A heading with its own size, font or picture is measured each time.
    if (source->headerData(logicalIndex, side, Qt::SizeHintRole).isValid()
        || source->headerData(logicalIndex, side, Qt::FontRole).isValid()
        || source->headerData(logicalIndex, side, Qt::DecorationRole).isValid())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    if (m_context.isEmpty())
        m_context = headingContext(*this);
    const QString key = source->headerData(logicalIndex, side, Qt::DisplayRole).toString()
                        + QChar(isSortIndicatorShown() ? u'1' : u'0') + m_context;
    static QHash<QString, QSize> measured;
    if (const auto found = measured.constFind(key); found != measured.cend())
        return found.value();
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (measured.size() > 4096)
        measured.clear();
    measured.insert(key, size);
    return size;
}

// Another font or style measures the headings afresh. The header's viewport
// hears of it first, and the header answers its size from there on.
void HeadingHeader::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_context.clear();
    QHeaderView::changeEvent(event);
}

bool HeadingHeader::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_context.clear();
    return QHeaderView::viewportEvent(event);
}

namespace {

int headingWidthIn(const QHeaderView &header, int section, const QString &context)
{
    const QAbstractItemModel *model = header.model();
    if (!model)
        return 0;
    // A heading's width is measured once for a font and a style: the
    // browser asks again at every sort change and page, and measuring text
    // lays it out.
    const QString text = model->headerData(section, header.orientation(), Qt::DisplayRole).toString();
    const QString key = text + context;
    static QHash<QString, int> measured;
    if (const auto found = measured.constFind(key); found != measured.cend())
        return found.value();
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.section = section;
    option.orientation = header.orientation();
    option.text = text;
    if (header.isSortIndicatorShown())
        option.sortIndicator = QStyleOptionHeader::SortDown;
    const QSize size = header.fontMetrics().size(0, option.text);
    const int width = header.style()->sizeFromContents(QStyle::CT_HeaderSection, &option, size, &header).width();
    if (measured.size() > 4096)
        measured.clear();
    measured.insert(key, width);
    return width;
}

} // namespace

int headingWidth(const QHeaderView &header, int section)
{
    return header.model() ? headingWidthIn(header, section, headingWidthContext(header)) : 0;
}

void widenColumnsToHeadings(QTableView &view)
{
    QHeaderView &header = *view.horizontalHeader();
    if (!header.model())
        return;
    const QString context = headingWidthContext(header);
    for (int column = 0; column < header.count(); ++column) {
        if (view.isColumnHidden(column))
            continue;
        const int needed = headingWidthIn(header, column, context);
        if (view.columnWidth(column) < needed)
            view.setColumnWidth(column, needed);
    }
}

} // namespace kz
