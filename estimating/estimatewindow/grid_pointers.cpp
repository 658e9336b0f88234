/*
 * Turns a pointer choice into a Qt cursor and applies it to a sheet view. applySheetMouseCursor
 * gathers the view's geometry, scale and editing state with the grid's rules into one input, lets
 * SetSheetMouseCursor decide, then sets the pointer through gridPointer and the sheet's
 * protection. The two select arrows are painted here, while the other pointers are Qt's standard
 * shapes.
 */
#include "grid_pointers.h"

#include "estimating/estimatewindow/grid_edit_routing.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace kz {

namespace {

constexpr int kPictureSize = 24;

// A solid arrow pointing down (column select) or right (row select), its
// hot spot at the tip.
QCursor arrowPointer(bool down)
{
    QPixmap picture(kPictureSize, kPictureSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::black);
    // With m = 12 the down arrow has its tip at (12, 22) and its shoulders at (4, 12) and (20,
    // 12); the right arrow swaps x and y. The hot spot below must follow the tip if the shape
    // changes.
    const int m = kPictureSize / 2;
    QPolygon shape;
    if (down)
        shape << QPoint(m - 3, 2) << QPoint(m + 3, 2) << QPoint(m + 3, 12) << QPoint(m + 8, 12)
              << QPoint(m, kPictureSize - 2) << QPoint(m - 8, 12) << QPoint(m - 3, 12);
    else
        shape << QPoint(2, m - 3) << QPoint(12, m - 3) << QPoint(12, m - 8) << QPoint(kPictureSize - 2, m)
              << QPoint(12, m + 8) << QPoint(12, m + 3) << QPoint(2, m + 3);
    painter.drawPolygon(shape);
    painter.end();
    return down ? QCursor(picture, m, kPictureSize - 2) : QCursor(picture, kPictureSize - 2, m);
}

} // namespace

QCursor gridPointer(SheetCursor cursor)
{
    switch (cursor) {
    case SheetCursor::Insert:
        return QCursor(Qt::IBeamCursor);
    case SheetCursor::Arrow:
    case SheetCursor::Default:
        return QCursor(Qt::ArrowCursor);
    case SheetCursor::ColumnSelect:
        return arrowPointer(true);
    case SheetCursor::RowSelect:
        return arrowPointer(false);
    case SheetCursor::ColumnMove:
        return QCursor(Qt::SizeAllCursor);
    // Shares the cross with any value not listed above.
    case SheetCursor::DefaultIcon:
        break;
    }
    return QCursor(Qt::CrossCursor);
}

void applySheetMouseCursor(sheet::SheetView &view, int x, int y, const GridPointerRules &rules)
{
    sheet::Workbook *book = view.workbook();
    if (!book)
        return;
    const sheet::SheetDisplay display = view.display();
    SheetCursorInput in;
    in.x = x;
    in.y = y;
    // Both must hold: the edit flag, where -1 means true, and this view's own editor being open.
    in.cellEditActive = CellEditInProgress == -1 && view.isEditing();
    const sheet::RangeRect cell =
        view.rangeToTwips({view.activeRow(), view.activeColumn(), view.activeRow(), view.activeColumn()});
    in.activeCellTwips = QRect(cell.left, cell.top, cell.width, cell.height);
    in.selectionEmpty = view.selections().empty();
    in.showEditBar = display.editBar;
    in.allowResize = view.interaction().resize;
    // Pixels become twips at 15 each, the unit of x and y: 800 pixels give 12000.
    in.width = view.width() * 15;
    in.height = view.height() * 15;
    in.headerHeight = display.headingHeight;
    in.headerWidth = display.headingWidth;
    in.viewScale = view.viewScale();
    in.rowSelectAllowed = rules.rowSelect;
    in.columnCursorsAllowed = rules.columnHeadings;
    in.keepProtection = rules.keepProtection;
    in.columnSelectMode = rules.columnSelect;
    const SheetCursorChoice choice = SetSheetMouseCursor(in);
    // Leaving here also skips the protection change below.
    if (choice.unchanged)
        return;
    if (choice.cursor == SheetCursor::Default)
        view.resetMousePointer();
    else
        view.setMousePointer(gridPointer(choice.cursor));
    if (choice.protection != SheetCursorChoice::Protection::Keep)
        book->setSheetProtected(view.sheet(), choice.protection == SheetCursorChoice::Protection::On);
}

} // namespace kz
