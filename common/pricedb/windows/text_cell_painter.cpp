#include "text_cell_painter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

namespace kz {

namespace {

// The lines of `layout` at `width` each, one under the other; with
// `maxHeight`, the layout stops at the last line that fits it and
// `lastVisible` tells that line when more text follows it (-1 otherwise).
QSizeF layLines(QTextLayout &layout, int width, int maxHeight = -1, int *lastVisible = nullptr)
{
    if (lastVisible)
        *lastVisible = -1;
    qreal height = 0;
    qreal widest = 0;
    layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = qMax(widest, line.naturalTextWidth());
        // The next line is taken as high as this one.
        if (maxHeight > 0 && lastVisible && height + line.height() > maxHeight) {
            const QTextLine next = layout.createLine();
            *lastVisible = next.isValid() ? i : -1;
            break;
        }
    }
    layout.endLayout();
    return QSizeF(widest, height);
}

// The text of the cell as it shows in `box`, the lines that do not fit
// elided, and where its first line starts: the style's own rules for a cell.
// `whole` tells whether `layout` (of the text) then holds all its lines.
QString shownText(QTextLayout &layout, const QRect &box, Qt::Alignment alignment, Qt::TextElideMode elide,
                  QPointF &start, bool &whole)
{
    const QFont font = layout.font();
    // Centred vertically, a text taller than the cell shows from its start.
    const bool fromStart = alignment.testFlag(Qt::AlignVCenter);
    int lastVisible = -1;
    layLines(layout, box.width(), fromStart ? box.height() : -1, &lastVisible);
    whole = lastVisible < 0;
    const QRect laidOut = QStyle::alignedRect(Qt::LayoutDirectionAuto, alignment, layout.boundingRect().size().toSize(), box);
    start = QPointF(box.x(), laidOut.top());
    QString shown;
    qreal height = 0;
    const int lineCount = layout.lineCount();
    for (int i = 0; i < lineCount; ++i) {
        const QTextLine line = layout.lineAt(i);
        height += line.height();
        if (height + laidOut.top() <= box.top()) {
            start.ry() += line.height();
            continue;
        }
        const bool tooWide = line.naturalTextWidth() > box.width();
        bool elideHere = lastVisible == i;
        if (!tooWide && i + 1 < lineCount) {
            // Elided when less than half of the next line would show.
            const int nextHalf = int(height + layout.lineAt(i + 1).height() / 2);
            if (nextHalf + laidOut.top() > box.height() + box.top())
                elideHere = true;
        }
        QString part = layout.text().mid(line.textStart(), line.textLength());
        if (tooWide || elideHere) {
            if (elideHere) {
                if (part.endsWith(QChar::LineSeparator))
                    part.chop(1);
                part += QChar(0x2026);
            }
            shown += QFontMetrics(font).elidedText(part, elide, box.width());
            if (i < lineCount - 1 && !shown.endsWith(QChar::LineSeparator))
                shown += QChar::LineSeparator;
        } else {
            shown += part;
        }
        if (height + laidOut.top() >= box.bottom() || (lastVisible >= 0 && lastVisible == i))
            break;
    }
    return shown;
}

// Whether the cell is one this painter draws as the style would: text only,
// shown selected over its whole width, by the style whose cells it knows.
bool plainTextCell(const QStyleOptionViewItem &option, const QStyle &style)
{
    return qstrcmp(style.metaObject()->className(), "QFusionStyle") == 0 && option.showDecorationSelected
           && !(option.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator))
           && !(option.state & QStyle::State_Editing) && option.direction == Qt::LeftToRight
           && (option.decorationPosition == QStyleOptionViewItem::Left
               || option.decorationPosition == QStyleOptionViewItem::Right)
           && !option.text.contains(QChar(0x9c));
}

} // namespace

void TextCellPainter::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget *widget = cell.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    if (!plainTextCell(cell, *style)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool enabled = cell.state & QStyle::State_Enabled;
    const bool selected = cell.state & QStyle::State_Selected;
    painter->save();
    painter->setClipRect(cell.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    if (!cell.text.isEmpty()) {
        QPalette::ColorGroup group = enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(cell.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // A text cell's text takes the whole cell, but the focus frame's margins.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect box = cell.rect.adjusted(margin, 0, -margin, 0);
        QTextOption textOption;
        textOption.setWrapMode(cell.features & QStyleOptionViewItem::WrapText ? QTextOption::WordWrap
                                                                               : QTextOption::ManualWrap);
        textOption.setTextDirection(cell.direction);
        textOption.setAlignment(QStyle::visualAlignment(cell.direction, cell.displayAlignment));
        QTextLayout layout(cell.text, cell.font);
        layout.setTextOption(textOption);
        QPointF start;
        bool whole = false;
        const QString shown = shownText(layout, box, cell.displayAlignment, cell.textElideMode, start, whole);
        if (whole && shown == cell.text) {
            // The text shows as it was laid out: that layout is drawn.
            layout.draw(painter, start);
        } else {
            QTextLayout elided(shown, cell.font);
            elided.setTextOption(textOption);
            layLines(elided, box.width());
            elided.draw(painter, start);
        }
    }
    if (cell.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(cell);
        focus.rect = cell.rect;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = cell.palette.color(enabled ? QPalette::Normal : QPalette::Disabled,
                                                   selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

} // namespace kz
