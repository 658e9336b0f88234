#pragma once
// The painter of the browsers' grid cells: a page of fifty articles holds
// some eight hundred text cells, drawn at every new page, sort and search.

#include <QStyledItemDelegate>

namespace kz {

// Draws a text cell as the toolkit's own style does (background, the text
// wrapped and elided to the cell, the focus frame), in one layout of its
// text where the style lays it out three times; a cell with anything more
// (an icon, a check box, an editor open), or a style that draws cells its
// own way, is drawn by the style itself.
class TextCellPainter : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace kz
