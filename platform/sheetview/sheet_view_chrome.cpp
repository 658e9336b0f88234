// What surrounds the grid: the edit bar above it (the active cell's entry,
// editable: typing there opens the same edit cycle as typing in the cell)
// and the sheet tabs beside the horizontal scroll bar.

#include "sheet_view_impl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>

namespace kz::sheet {

void SheetView::Impl::refresh()
{
    q->viewport()->update();
    syncEditBar();
}

void SheetView::Impl::syncEditBar()
{
    if (!editBar || !editBar->isVisible() || syncingChrome)
        return;
    const QString text = editing ? editText : (workbook ? entryOf(activeRow, activeColumn) : QString());
    if (editBar->text() != text) {
        syncingChrome = true;
        editBar->setText(text);
        syncingChrome = false;
    }
}

void SheetView::Impl::refreshTabs()
{
    if (!tabs)
        return;
    syncingChrome = true;
    while (tabs->count() > 0)
        tabs->removeTab(0);
    for (int sheet = 1; workbook && sheet <= workbook->sheetCount(); ++sheet)
        tabs->addTab(workbook->sheetName(sheet));
    tabs->setCurrentIndex(sheetNumber() - 1);
    syncingChrome = false;
}

void SheetView::Impl::applyDisplayChrome()
{
    q->setVerticalScrollBarPolicy(display.verticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    q->setHorizontalScrollBarPolicy(display.horizontalScrollBar || display.sheetTabs ? Qt::ScrollBarAlwaysOn
                                                                                      : Qt::ScrollBarAlwaysOff);
    if (display.sheetTabs && !tabs) {
        tabs = new QTabBar;
        tabs->setShape(QTabBar::RoundedSouth);
        tabs->setDrawBase(false);
        q->addScrollBarWidget(tabs, Qt::AlignLeft);
        QObject::connect(tabs, &QTabBar::currentChanged, q, [this](int index) {
            if (!syncingChrome && index >= 0)
                q->setSheet(index + 1);
        });
    }
    if (tabs)
        tabs->setVisible(display.sheetTabs);
    refreshTabs();
    if (display.editBar && !editBar) {
        editBar = new QLineEdit(q);
        editBar->installEventFilter(q);
        QObject::connect(editBar, &QLineEdit::textEdited, q, [this](const QString &text) { editBarEdited(text); });
        QObject::connect(editBar, &QLineEdit::returnPressed, q, [this] { editBarReturn(); });
    }
    const int barHeight = display.editBar ? editBar->sizeHint().height() : 0;
    if (editBar) {
        editBar->setVisible(display.editBar);
        editBar->setGeometry(q->frameWidth(), q->frameWidth(), q->width() - 2 * q->frameWidth(), barHeight);
    }
    q->setViewportMargins(0, barHeight, 0, 0);
    syncEditBar();
}

void SheetView::Impl::editBarEdited(const QString &text)
{
    if (syncingChrome || !workbook)
        return;
    if (!editing) {
        // The bar already shows what the user typed: keep it while the edit opens.
        syncingChrome = true;
        const bool started = beginEdit(entryOf(activeRow, activeColumn), true);
        syncingChrome = false;
        if (!started) {
            syncEditBar();
            return;
        }
    }
    editText = text;
    editCursor = int(text.size());
    q->viewport()->update();
}

void SheetView::Impl::editBarReturn()
{
    if (editing && commitEdit())
        q->setFocus();
}

bool SheetView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->editBar && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && d->editing) {
        d->dropEdit();
        setFocus();
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void SheetView::refresh()
{
    d->refreshTabs();
    d->syncScrollBars();
    d->refresh();
}

void SheetView::setMousePointer(const QCursor &cursor) { viewport()->setCursor(cursor); }
void SheetView::resetMousePointer() { viewport()->unsetCursor(); }

} // namespace kz::sheet
