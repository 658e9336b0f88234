// The view's keys, mouse and edit cycle. Every user action raises its events
// first and then acts, so a handler can swallow a key or refuse an edit before
// the view does anything; docs/sheet-view.md lists the resulting orders.

#include "sheet_view_impl.h"

#include "control_drag.h"
#include "fitted_sizes.h"
#include "object_painter.h"
#include "object_properties_dialog.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/date_serial.h"
#include "platform/sheet/number_format.h"
#include "platform/sheet/picture_objects.h"
#include "platform/sheet/typed_entry.h"

#include <QApplication>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QScrollBar>

#include <cmath>

namespace kz::sheet {

namespace {

// Virtual key codes of the grid's key events.
enum KeyCode {
    kBackspace = 8, kTab = 9, kEnter = 13, kEscape = 27, kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36,
    kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kDelete = 46, kF2 = 113,
};

// One table serves both directions, and each search stops at the first match. Order therefore
// matters where a code appears twice: kTab goes back to Key_Tab rather than Key_Backtab, and
// kEnter to Key_Return rather than Key_Enter.
struct KeyMapping
{
    int qtKey;
    int code;
};

constexpr KeyMapping kKeys[] = {
    {Qt::Key_Backspace, kBackspace}, {Qt::Key_Tab, kTab},         {Qt::Key_Backtab, kTab},
    {Qt::Key_Return, kEnter},        {Qt::Key_Enter, kEnter},     {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},           {Qt::Key_Alt, 18},           {Qt::Key_Escape, kEscape},
    {Qt::Key_Space, 32},             {Qt::Key_PageUp, kPageUp},   {Qt::Key_PageDown, kPageDown},
    {Qt::Key_End, kEnd},             {Qt::Key_Home, kHome},       {Qt::Key_Left, kLeft},
    {Qt::Key_Up, kUp},               {Qt::Key_Right, kRight},     {Qt::Key_Down, kDown},
    {Qt::Key_Insert, 45},            {Qt::Key_Delete, kDelete},
};

// Looks in the table first, then takes digits and letters as they are, then counts the function
// keys up from F1: F2 gives 112 + 1 = 113, which is kF2. Zero stands for a key without a code;
// keyPressEvent raises no keyDown for it but still lets its text be typed.
int keyCodeOf(int qtKey)
{
    for (const KeyMapping &mapping : kKeys)
        if (mapping.qtKey == qtKey)
            return mapping.code;
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return 112 + (qtKey - Qt::Key_F1);
    return 0;
}

// The way back from keyCodeOf, used by pressKey. A code that neither the table nor the F1 to F12
// range knows is passed on unchanged, which is right for digits and letters because both sides use
// the same numbers there.
int qtKeyOf(int code)
{
    for (const KeyMapping &mapping : kKeys)
        if (mapping.code == code)
            return mapping.qtKey;
    if (code >= 112 && code <= 123)
        return Qt::Key_F1 + (code - 112);
    return code;
}

// The events carry modifiers as a sum of bits: 1 for Shift, 2 for Ctrl, 4 for Alt, so Shift with
// Ctrl is 3. shiftOf packs the same bits, and the two must be changed together.
Qt::KeyboardModifiers modifiersOf(int shift)
{
    Qt::KeyboardModifiers modifiers;
    if (shift & 1)
        modifiers |= Qt::ShiftModifier;
    if (shift & 2)
        modifiers |= Qt::ControlModifier;
    if (shift & 4)
        modifiers |= Qt::AltModifier;
    return modifiers;
}

int shiftOf(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
         | (modifiers & Qt::AltModifier ? 4 : 0);
}

// Takes a set of buttons, so that a press or release can pass its one button and a mouse move all
// those held: left and right together give 3.
int buttonOf(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0)
         | (buttons & Qt::MiddleButton ? 4 : 0);
}

// A move of the active cell asked by a key: rows and columns to step, or a
// jump to an edge.
struct Move
{
    // The steps are signed, negative being up or left. applyMove carries out the jumps before the
    // steps, and a default Move leaves the cell where it is.
    int rows = 0, columns = 0;
    bool toFirstColumn = false, toFirstCell = false;
};

} // namespace

// Edit cycle
// ----------

QString SheetView::Impl::entryOf(int row, int column) const
{
    const int s = sheetNumber();
    // The formula is asked for before the value, because the value of a formula cell is only its
    // result and editing that would lose the formula.
    if (workbook->hasFormula(s, row, column))
        return u'=' + workbook->formula(s, row, column, FormulaSyntax::Local);
    const Value value = workbook->value(s, row, column);
    // The editor shows what typing would give back: a date as a date, a
    // percent as a percent, a text that would read as something else after
    // the apostrophe that keeps it a text.
    if (value.isNumber()) {
        const QString code = workbook->format(s, row, column).numberFormat;
        const double number = value.number();
        // A negative number has no date or time form here, so it drops through to the plain number
        // below even in a date cell.
        if (NumberFormat(code).isDateOrTime() && number >= 0) {
            // A date as dd/mm/yyyy, a time of the day as hh:mm:ss, a duration
            // past a day in hours ("25:00:00"), a date and a time both; to the
            // second, as typing them reads them.
            const double total = std::round(number * 86400);
            // Hours are not wrapped at 24, which is what lets a duration run past a day: 90000
            // seconds give 25:00:00.
            const auto time = [](qint64 s) {
                return QStringLiteral("%1:%2:%3")
                    .arg(s / 3600, 2, 10, QLatin1Char('0'))
                    .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(s % 60, 2, 10, QLatin1Char('0'));
            };
            // Only a value within a thousandth of a second of a whole second is written as a date
            // or time, so that the editor does not quietly round off a finer fraction. The
            // tolerance absorbs floating point error, and the upper bound keeps the conversion to
            // qint64 in range.
            if (std::abs(number * 86400 - total) < 1e-3 && total < 1e12) {
                // Days and seconds of the day are split apart: 61.5 is 5313600 seconds, so whole
                // is 61 and seconds is 43200, which is shown as a date followed by 12:00:00.
                const qint64 whole = qint64(total) / 86400, seconds = qint64(total) % 86400;
                // Serials below 61 are never written as dates. They become a time when under one
                // day, or when the format counts elapsed hours, and otherwise a plain number.
                const auto date = whole >= 61 ? dateFromSerial(double(whole)) : std::nullopt;
                if (date) {
                    const QString day = QStringLiteral("%1/%2/%3")
                                            .arg(date->day, 2, 10, QLatin1Char('0'))
                                            .arg(date->month, 2, 10, QLatin1Char('0'))
                                            .arg(date->year, 4, 10, QLatin1Char('0'));
                    // Midnight is left out, so a plain date does not come back with 00:00:00
                    // behind it.
                    return seconds == 0 ? day : day + u' ' + time(seconds);
                }
                // A duration past a day only where the code counts elapsed hours.
                if (whole < 61 && total > 0 && (whole == 0 || code.contains(QLatin1String("[h]"), Qt::CaseInsensitive)))
                    return time(qint64(total));
            }
        }
        // Date cells also get here when no form above fits, for instance zero, a negative number
        // or a part of a second. They must not be scaled as percents, hence the second test.
        const bool percent = code.contains(u'%') && !NumberFormat(code).isDateOrTime();
        // Fifteen significant digits hide the binary noise that multiplying by 100 can bring in. A
        // cell holding 0.125 with a percent format is shown as 12.5 and a percent sign.
        QString text = QString::number(percent ? number * 100 : number, 'g', 15);
        // QString::number writes a point whatever the locale, so the separator the user types has
        // to be put in afterwards.
        text.replace(u'.', localSeparators().decimal);
        return percent ? text + u'%' : text;
    }
    if (value.isText()) {
        // A cell formatted as text takes back any text but one starting with
        // the apostrophe, which typing takes as the mark of a text.
        const QString text = value.text();
        // The text is run through the same reader that judges typed entries. If that reader would
        // make anything but a text of it, the apostrophe goes in front; a text that already starts
        // with one gets a second, since typing strips the first.
        const NumberFormat cellFormat(workbook->format(s, row, column).numberFormat);
        if (text.startsWith(u'\'')
            || (!cellFormat.isText() && readTypedEntry(text, cellFormat).kind != TypedEntry::Kind::Text))
            return u'\'' + text;
        return text;
    }
    // What is left is neither formula, number nor text, and the editor simply gets the text the
    // workbook shows for it.
    return workbook->text(s, row, column);
}

bool SheetView::Impl::cellIsProtected(int row, int column) const
{
    // The locked flag of a cell counts only while its sheet is protected; on an unprotected sheet
    // a locked cell can be edited.
    return workbook->isSheetProtected(sheetNumber()) && workbook->format(sheetNumber(), row, column).locked;
}

// Opens the editor on the active cell and returns true only if it is open afterwards. The caller
// picks the first text: startEdit passes the cell's whole entry, while typing passes just the
// typed text, which replaces the entry.
bool SheetView::Impl::beginEdit(const QString &initial, bool keepArrows)
{
    if (!workbook || editing || !interaction.inCellEditing)
        return false;
    if (cellIsProtected(activeRow, activeColumn)) {
        // A handler that tells the user itself sets told, and the beep is then left out.
        bool told = false;
        events().lockedCellEdit(activeRow, activeColumn, told);
        if (!told)
            QApplication::beep();
        return false;
    }
    // The handler works on a copy and may rewrite it. Nothing of the edit state is set until it
    // has agreed, so a refusal leaves no trace.
    QString text = initial;
    bool cancel = false;
    events().startEdit(text, cancel);
    if (cancel)
        return false;
    editing = true;
    editText = text;
    editCursor = int(text.size());
    // When false, arrow keys are not edit keys: editKey hands them back and keyPressEvent commits
    // and moves to the next cell. Typing opens the editor this way, startEdit the other way.
    arrowsMoveCursor = keepArrows;
    refresh();
    return true;
}

// Returns true when the caller may go on, which includes the case that no edit was open. False
// means the key or click that asked for the commit should be dropped.
bool SheetView::Impl::commitEdit()
{
    if (!editing)
        return true;
    // A handler of endEdit may itself do something that commits. Without this guard that call
    // would raise endEdit again from inside endEdit.
    if (endingEdit)
        return false;
    QString text = editText;
    bool cancel = false;
    endingEdit = true;
    events().endEdit(text, cancel);
    endingEdit = false;
    if (!editing)              // the handler cancelled the edit
        return false;
    if (cancel) {
        editText = text;
        // The handler may have shortened the text, so the cursor is pulled back inside it; editKey
        // relies on a cursor between 0 and the text's length.
        editCursor = std::min<int>(editCursor, int(text.size()));
        refresh();
        return false;
    }
    const int s = sheetNumber();
    // Has to be read before setEntry, which may give the cell a new format.
    const bool wasGeneral = workbook->format(s, activeRow, activeColumn).numberFormat == u"General";
    if (workbook->setEntry(s, activeRow, activeColumn, text) != SheetError::None) {
        // A formula the engine refuses stays in the editor to be corrected.
        editText = text;
        QApplication::beep();
        refresh();
        return false;
    }
    // A date, a time or an amount typed into a general cell takes the format
    // it was typed in; a column too narrow to show it whole widens, as
    // spreadsheets do, instead of showing hashes.
    if (wasGeneral && workbook->value(s, activeRow, activeColumn).isNumber()
        && workbook->format(s, activeRow, activeColumn).numberFormat != u"General")
        widenColumnsToFit(*workbook, s, Area{activeRow, activeColumn, activeRow, activeColumn});
    // The edit is closed before the events go out, so a handler that moves the cursor or commits
    // finds no edit open and is not held up.
    editing = false;
    notifyModified();
    return true;
}

void SheetView::Impl::dropEdit()
{
    if (!editing)
        return;
    // Cleared before the event, so a second cancel from a handler does nothing. It is also how
    // commitEdit notices that its endEdit handler dropped the edit.
    editing = false;
    refresh();
    events().cancelEdit();
}

void SheetView::Impl::notifyModified()
{
    refresh();
    events().modified();
    // Handlers see modified first. recalcEnded follows only when the workbook recalculates by
    // itself.
    if (workbook->autoRecalc())
        events().recalcEnded();
}

bool SheetView::focusNextPrevChild(bool)
{
    // Refusing here keeps Qt from moving the focus on Tab and Shift+Tab, so both reach
    // keyPressEvent as ordinary keys.
    return false;
}

bool SheetView::isEditing() const { return d->editing; }
QString SheetView::editText() const { return d->editText; }
QString SheetView::entryText(int row, int column) const
{
    return d->workbook ? d->entryOf(row, column) : QString();
}

// Opens with the cell's present entry and with the arrows moving the text cursor, as for F2 and a
// double click.
bool SheetView::startEdit() { return d->workbook && d->beginEdit(d->entryOf(d->activeRow, d->activeColumn), true); }
bool SheetView::endEdit() { return d->commitEdit(); }
void SheetView::cancelEdit() { d->dropEdit(); }

// Keys
// ----

namespace {

// Keys while an edit is open. Returns false when the key is no edit key.
bool editKey(SheetView::Impl &d, int code, const QString &text)
{
    switch (code) {
    case kEscape:
        d.dropEdit();
        return true;
    case kBackspace:
        if (d.editCursor > 0)
            d.editText.remove(--d.editCursor, 1);
        return true;
    case kDelete:
        // With the cursor at the end there is nothing to remove, and QString::remove then leaves
        // the text alone.
        d.editText.remove(d.editCursor, 1);
        return true;
    case kHome:
        d.editCursor = 0;
        return true;
    case kEnd:
        d.editCursor = int(d.editText.size());
        return true;
    case kLeft:
    case kRight:
        if (d.arrowsMoveCursor) {
            d.editCursor = std::clamp(d.editCursor + (code == kLeft ? -1 : 1), 0, int(d.editText.size()));
            return true;
        }
        break;
    case kUp:
    case kDown:
        // Up and Down have nowhere to go in a one-line text, but they are still taken here;
        // otherwise they would commit the edit and move the cell.
        if (d.arrowsMoveCursor)
            return true;
        break;
    default:
        break;
    }
    // Enter and Tab carry control characters as their text. This test turns them away, so they
    // return false and the caller can commit and move.
    if (!text.isEmpty() && text.front().isPrint()) {
        d.editText.insert(d.editCursor, text);
        d.editCursor += int(text.size());
        return true;
    }
    return false;
}

// The move a navigation key asks for; false for any other key.
bool navigationMove(const SheetView::Impl &d, int code, int shift, Move &move)
{
    const bool ctrl = shift & 2, backwards = shift & 1;
    switch (code) {
    case kEnter:
        // Even when Enter does not move, it counts as a navigation key with an empty move. That is
        // what makes it commit an open edit.
        if (d.interaction.enterMovesDown)
            move.rows = backwards ? -1 : 1;
        return true;
    case kTab:
        move.columns = backwards ? -1 : 1;
        return true;
    case kHome:
        (ctrl ? move.toFirstCell : move.toFirstColumn) = true;
        return true;
    default:
        break;
    }
    // Switching off the arrow keys also switches off the page keys. Enter, Tab and Home are
    // settled above and keep working.
    if (!d.interaction.arrowKeys)
        return false;
    switch (code) {
    case kUp: move.rows = -1; return true;
    case kDown: move.rows = 1; return true;
    case kLeft: move.columns = -1; return true;
    case kRight: move.columns = 1; return true;
    case kPageUp:
    case kPageDown: {
        // At least one row, so a page key still moves when the scroll bar reports a page of zero.
        const int page = std::max(1, d.q->verticalScrollBar()->pageStep());
        move.rows = code == kPageUp ? -page : page;
        return true;
    }
    default:
        return false;
    }
}

void applyMove(SheetView::Impl &d, const Move &move, bool extend)
{
    int row = d.activeRow, column = d.activeColumn;
    if (extend && d.interaction.selection && !d.selections.empty()) {
        // A Shift move goes on from the corner facing the anchor, so that
        // each press grows the selection by one more row or column.
        const Area &current = d.selections.front();
        // With the anchor in row 5 and rows 3 to 5 selected, the first row is not the anchor's, so
        // the move starts from 3 and Up selects 2 to 5. With rows 5 to 7 it starts from 7, and
        // Down selects 5 to 8.
        row = current.firstRow == d.anchorRow ? current.lastRow : current.firstRow;
        column = current.firstColumn == d.anchorColumn ? current.lastColumn : current.firstColumn;
    }
    if (move.toFirstCell)
        row = column = 1;
    // Starting at column 0 and stepping once right lets stepColumn decide which column comes
    // first.
    if (move.toFirstColumn || move.toFirstCell)
        column = d.stepColumn(0, 1);
    row = d.stepRow(row, move.rows);
    column = d.stepColumn(column, move.columns);
    if (extend && d.interaction.selection) {
        // The moving corner may lie on either side of the anchor, so the bounds are sorted to keep
        // first no greater than last.
        const Area area{std::min(row, d.anchorRow), std::min(column, d.anchorColumn), std::max(row, d.anchorRow),
                        std::max(column, d.anchorColumn)};
        // The moving corner is brought into sight, while the active cell stays on the anchor.
        d.showCell(row, column);
        d.changeSelection({area}, d.anchorRow, d.anchorColumn);
        return;
    }
    // A plain move takes the anchor along, so the next Shift move grows from the new cell.
    d.anchorRow = row;
    d.anchorColumn = column;
    d.showCell(row, column);
    d.changeSelection({{row, column, row, column}}, row, column);
}

bool isExtendingMove(int code, int shift)
{
    // For Enter and Tab, Shift already means backwards, so it must not extend the selection as
    // well.
    return (shift & 1) && code != kEnter && code != kTab;
}

} // namespace

void SheetView::pressKey(int keyCode, int shift)
{
    // The events are built without text and handed straight to the handlers, so everything has
    // happened when this returns. Such a key can move, edit or delete, but it types no character
    // and raises no keyPress.
    QKeyEvent press(QEvent::KeyPress, qtKeyOf(keyCode), modifiersOf(shift));
    keyPressEvent(&press);
    QKeyEvent release(QEvent::KeyRelease, qtKeyOf(keyCode), modifiersOf(shift));
    keyReleaseEvent(&release);
}

void SheetView::keyPressEvent(QKeyEvent *event)
{
    if (!d->workbook)
        return;
    int code = keyCodeOf(event->key());
    const int shift = shiftOf(event->modifiers());
    if (code != 0) {
        // The handler can change the code, and setting it to 0 swallows the key before anything
        // else is done.
        d->events().keyDown(code, shift);
        if (code == 0)
            return;
    }
    Move move;
    if (d->editing) {
        // Edit keys come first, then navigation keys, which must get the edit committed before
        // they move. Any other key ends here, so copy, paste and delete of cells are out of reach
        // while an edit is open.
        if (editKey(*d, code, event->text())) {
            d->refresh();
            return;
        }
        if (!navigationMove(*d, code, shift, move) || !d->commitEdit())
            return;
        // Shift never extends the selection when a key leaves an edit.
        applyMove(*d, move, false);
        return;
    }
    if (event->matches(QKeySequence::Copy))
        return copy();
    if (event->matches(QKeySequence::Cut))
        return cut();
    if (event->matches(QKeySequence::Paste))
        return paste();
    if (code == kF2)
        return void(startEdit());
    // A selected object takes Delete and Escape ahead of the cells. If it may not be deleted, or
    // the workbook refuses, Delete does the same as Escape and only ends the selection.
    if (d->selectedObject != 0 && (code == kDelete || code == kEscape)) {
        if (code == kDelete && d->interaction.deleting
            && d->workbook->deleteObject(sheet(), d->selectedObject) == SheetError::None) {
            d->selectedObject = 0;
            return d->notifyModified();
        }
        return selectObject(0);
    }
    if (code == kDelete && d->interaction.deleting) {
        // All cells are checked before any is cleared, so one locked cell stops the whole
        // deletion. Rows stop at the last used one, because a selected column reaches down to
        // kMaxRows.
        for (const Area &area : d->selections)
            for (int row = area.firstRow; row <= std::min(area.lastRow, d->workbook->lastRow(sheet())); ++row)
                for (int column = area.firstColumn; column <= area.lastColumn; ++column)
                    if (d->cellIsProtected(row, column))
                        return QApplication::beep();
        return clearSelection(ClearKind::Contents);
    }
    // There is no return after a move: Enter, for example, moves and then still raises keyPress
    // with 13 below.
    if (navigationMove(*d, code, shift, move))
        applyMove(*d, move, isExtendingMove(code, shift));
    const QString text = event->text();
    if (text.isEmpty() || (shift & 2))
        return;
    // The handler may replace the character. Unchanged, the whole text opens the editor; changed
    // from 97 to 65, it opens with "A"; set to 0, it opens nothing. The handler may also have
    // opened an edit itself, hence the test of editing.
    int ascii = text.front().unicode();
    d->events().keyPress(ascii);
    if (ascii >= 32 && !d->editing)
        d->beginEdit(ascii == text.front().unicode() ? text : QString(QChar(ascii)), false);
}

void SheetView::keyReleaseEvent(QKeyEvent *event)
{
    int code = keyCodeOf(event->key());
    // Qt sends a release for every repeat of a held key. Those are skipped, so keyUp comes once,
    // when the key is really let go.
    if (code != 0 && !event->isAutoRepeat())
        d->events().keyUp(code, shiftOf(event->modifiers()));
}

void SheetView::inputMethodEvent(QInputMethodEvent *event)
{
    // Only finished text is used; a composition still in progress changes nothing. Text arriving
    // this way raises neither keyDown nor keyPress, but it opens an edit just as typing does.
    const QString text = event->commitString();
    if (text.isEmpty())
        return;
    if (d->editing) {
        d->editText.insert(d->editCursor, text);
        d->editCursor += int(text.size());
        d->refresh();
    } else {
        d->beginEdit(text, false);
    }
}

// Mouse
// -----

namespace {

QPoint twipsOf(const SheetView::Impl &d, QPointF pixels)
{
    return {int(std::lround(pixels.x() * kTwipsPerPixel)), int(std::lround(pixels.y() * kTwipsPerPixel))};
}

// The drawn object under a point, from the topmost down.
std::optional<DrawnObject> objectUnder(const SheetView::Impl &d, QPointF point, QRectF *rectOut)
{
    // The list is walked backwards so that the object on top wins where several overlap. rectOut
    // is written only on a hit.
    const auto objects = d.objectsInSight(d.q->viewport()->size());
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (objectContains(it->first, it->second, point)) {
            *rectOut = it->second;
            return it->first;
        }
    return std::nullopt;
}

// A picture of an unprotected sheet follows the pointer from where it was
// pressed: the whole of it, or its bottom-right corner.
void movePicture(SheetView::Impl &d, QPointF point)
{
    const Workbook &book = *d.workbook;
    const int sheet = d.sheetNumber();
    // Measured from where the press began and applied to the object as it was then, so rounding
    // does not add up over many mouse moves.
    const QPointF delta = (point - d.movePressedAt) / d.pixelsPerTwip();
    const DrawnObject &from = d.moveOrigin;
    double column1 = from.column1, row1 = from.row1;
    if (!d.movingCorner) {
        column1 = columnAfter(book, sheet, from.column1, delta.x());
        row1 = rowAfter(book, sheet, from.row1, delta.y());
    }
    // Moved, it keeps its size; resized, it keeps a few pixels at least.
    const double minimum = 4 * kTwipsPerPixel;
    // The size is worked out in twips, not in columns, because a picture moved over wider columns
    // covers fewer of them at the same width.
    const double width = std::max(minimum, twipsBetweenColumns(book, sheet, from.column1, from.column2)
                                               + (d.movingCorner ? delta.x() : 0));
    const double height = std::max(minimum, twipsBetweenRows(book, sheet, from.row1, from.row2)
                                                + (d.movingCorner ? delta.y() : 0));
    d.workbook->moveObject(sheet, d.movingObject, column1, row1, columnAfter(book, sheet, column1, width),
                           rowAfter(book, sheet, row1, height));
    // Only a redraw: modified is raised once, by mouseReleaseEvent, and not for each step of the
    // drag.
    d.refresh();
}

// Clicking a check box toggles it and a list box picks the item: the object's
// state changes in the workbook and objectValueChanged follows objectClicked.
bool clickObject(SheetView::Impl &d, QPointF point)
{
    QRectF rect;
    std::optional<DrawnObject> object = objectUnder(d, point, &rect);
    if (!object)
        return false;
    d.selectedObject = object->id;
    if (isPicture(*object) && !d.workbook->isSheetProtected(d.sheetNumber())) {
        d.movingObject = object->id;
        d.moveOrigin = *object;
        d.movePressedAt = point;
        const QPointF corner = rect.normalized().bottomRight();
        // Within 6 pixels of the corner in both directions the press resizes, elsewhere it moves.
        // For a corner at (100, 80), a press at (95, 84) resizes and one at (93, 80) moves.
        d.movingCorner = std::abs(point.x() - corner.x()) <= 6 && std::abs(point.y() - corner.y()) <= 6;
    }
    d.refresh();
    d.events().objectClicked(object->id);
    int state = object->state;
    if (object->kind == DrawnObjectKind::CheckBox)
        state = state ? 0 : 1;
    else if (const auto item = listBoxItemAt(*object, rect, point, d.pixelsPerTwip()))
        state = *item;
    // Clicking the list item already chosen writes nothing and raises no objectValueChanged. On a
    // change, the object and its linked cell are written before the event, so a handler reads the
    // new values.
    if (state != object->state) {
        object->state = state;
        d.workbook->setObject(d.sheetNumber(), object->id, *object);
        writeLinkedCell(*d.workbook, d.sheetNumber(), *object);
        d.refresh();
        d.events().objectValueChanged(object->id);
    }
    // True for any object hit, changed or not, so the press does not also select the cell beneath
    // it.
    return true;
}

// A right click on a check box or a list opens its properties, where the
// view allows it and the sheet is not protected.
bool editObjectProperties(SheetView::Impl &d, QPointF point)
{
    if (!d.interaction.objectProperties || d.workbook->isSheetProtected(d.sheetNumber()))
        return false;
    QRectF rect;
    const std::optional<DrawnObject> object = objectUnder(d, point, &rect);
    if (!object || (object->kind != DrawnObjectKind::CheckBox && object->kind != DrawnObjectKind::ListBox))
        return false;
    d.selectedObject = object->id;
    d.refresh();
    ObjectPropertiesDialog dialog(*d.workbook, d.sheetNumber(), object->id, d.q->window());
    // The dialog is modal, so the press waits here until it closes. Cancelling raises no event,
    // but the object stays selected.
    if (dialog.exec() == QDialog::Accepted) {
        d.refresh();
        d.events().objectValueChanged(object->id);
    }
    return true;
}

// The row or column whose far border lies within a few pixels of `at`.
const Band *borderNear(const std::vector<Band> &bands, double at)
{
    for (const Band &band : bands)
        if (std::abs(at - band.end()) <= 3)
            return &band;
    return nullptr;
}

// A press on a heading border starts resizing that row or column.
bool startResize(SheetView::Impl &d, const CellPosition &cell, QPointF point)
{
    // Exactly one of the two must be 0, meaning a row or a column heading. The corner, where both
    // are 0, and the cells, where neither is, are turned away.
    if (!d.interaction.resize || (cell.row == 0) == (cell.column == 0))
        return false;
    const QSize size = d.q->viewport()->size();
    const bool columns = cell.row == 0;
    const std::vector<Band> bands = columns ? d.visibleColumns(size.width()) : d.visibleRows(size.height());
    const Band *band = borderNear(bands, columns ? point.x() : point.y());
    if (!band)
        return false;
    (columns ? d.resizingColumn : d.resizingRow) = band->index;
    // The near edge is kept because continueResize takes the new size as the distance from it to
    // the pointer.
    d.resizeStart = band->start;
    return true;
}

void continueResize(SheetView::Impl &d, QPointF point)
{
    const int sheet = d.sheetNumber();
    if (d.resizingColumn > 0) {
        // A pointer dragged back past the near edge gives size 0, not a negative one. Column
        // widths are converted to the workbook's own unit, while row heights are set in twips.
        const int twips = int(std::max(0.0, point.x() - d.resizeStart) / d.pixelsPerTwip());
        d.workbook->setColumnWidth(sheet, d.resizingColumn, d.resizingColumn, columnWidthFromTwips(twips));
    } else {
        const int twips = int(std::max(0.0, point.y() - d.resizeStart) / d.pixelsPerTwip());
        d.workbook->setRowHeight(sheet, d.resizingRow, d.resizingRow, twips);
    }
    d.syncScrollBars();
    d.refresh();
}

} // namespace

// The order of the steps decides who gets the press: the event, the properties dialog, an open
// edit, an object, a heading border, and last the selection. Each step that takes it returns.
void SheetView::mousePressEvent(QMouseEvent *event)
{
    if (!d->workbook)
        return;
    const QPoint at = twipsOf(*d, event->position());
    d->events().mouseDown(buttonOf(event->button()), shiftOf(event->modifiers()), at.x(), at.y());
    if (event->button() == Qt::RightButton && editObjectProperties(*d, event->position()))
        return;
    if (event->button() != Qt::LeftButton)
        return;
    // An edit that is refused stays open, and the click must not move the active cell away from
    // under it.
    if (d->editing && !d->commitEdit())
        return;
    if (clickObject(*d, event->position()))
        return;
    if (d->selectedObject != 0) {
        d->selectedObject = 0;
        d->refresh();
    }
    CellPosition cell = cellAt(at.x(), at.y());
    // A border is tried before the heading is selected, since both start with a press on the same
    // heading.
    if (startResize(*d, cell, event->position()))
        return;
    if (cell.row < 0 || cell.column < 0 || !d->interaction.selection)
        return;
    // Below the given row a click on a cell counts as a click on its row heading: with 3, row 3
    // still selects one cell and row 4 the whole row.
    if (d->interaction.wholeRowsBelow > 0 && cell.row > d->interaction.wholeRowsBelow && cell.column > 0)
        cell.column = 0;
    // Headings have number 0, which is no cell, so the area is built from 1 at least.
    const int row = std::max(cell.row, 1), column = std::max(cell.column, 1);
    Area area{row, column, row, column};
    if (cell.row == 0)
        area = {1, column, kMaxRows, column};
    if (cell.column == 0)
        area = {row, 1, row, kMaxColumns};
    // The corner has already met both tests above, so this one has to come last to turn the area
    // into the whole sheet.
    if (cell.row == 0 && cell.column == 0)
        area = {1, 1, kMaxRows, kMaxColumns};
    if ((event->modifiers() & Qt::ShiftModifier) && cell.row > 0 && cell.column == 0) {
        // Shift and a click on a row heading: whole rows from the anchor's row.
        area = {std::min(row, d->anchorRow), 1, std::max(row, d->anchorRow), kMaxColumns};
        d->changeSelection({area}, d->anchorRow, 1);
    } else if ((event->modifiers() & Qt::ShiftModifier) && cell.row == 0 && cell.column > 0) {
        // Shift and a click on a column heading: whole columns from the anchor's column.
        area = {1, std::min(column, d->anchorColumn), kMaxRows, std::max(column, d->anchorColumn)};
        d->changeSelection({area}, 1, d->anchorColumn);
    } else if ((event->modifiers() & Qt::ShiftModifier) && cell.row > 0 && cell.column > 0) {
        // With the anchor at row 4, column 3, a click at row 2, column 6 selects rows 2 to 4 and
        // columns 3 to 6. The anchor stays, so another Shift click starts from the same cell.
        area = {std::min(row, d->anchorRow), std::min(column, d->anchorColumn), std::max(row, d->anchorRow),
                std::max(column, d->anchorColumn)};
        d->changeSelection({area}, d->anchorRow, d->anchorColumn);
    } else if ((event->modifiers() & Qt::ControlModifier) && d->interaction.addAreas) {
        // Ctrl and a click: one more area, the cursor on it.
        std::vector<Area> areas = d->selections;
        areas.push_back(area);
        d->anchorRow = area.firstRow;
        d->anchorColumn = area.firstColumn;
        d->changeSelection(areas, area.firstRow, area.firstColumn);
        // Returns before dragging is set, because a drag selects a single area and would drop the
        // others.
        return;
    } else {
        d->anchorRow = area.firstRow;
        d->anchorColumn = area.firstColumn;
        d->changeSelection({area}, area.firstRow, area.firstColumn);
    }
    // Only a press on a cell starts a drag; from a heading, the next mouse move would shrink the
    // whole row or column to a few cells. mouseReleaseEvent also uses the flag to know that the
    // press began on a cell.
    d->dragging = cell.row > 0 && cell.column > 0;
}

void SheetView::mouseMoveEvent(QMouseEvent *event)
{
    if (!d->workbook)
        return;
    const QPoint at = twipsOf(*d, event->position());
    d->events().mouseMove(buttonOf(event->buttons()), shiftOf(event->modifiers()), at.x(), at.y());
    // A resize or a picture in motion takes the pointer before the selection does, and each goes
    // on only while the left button is held.
    if ((d->resizingColumn > 0 || d->resizingRow > 0) && (event->buttons() & Qt::LeftButton))
        return continueResize(*d, event->position());
    if (d->movingObject != 0 && (event->buttons() & Qt::LeftButton))
        return movePicture(*d, event->position());
    if (!d->dragging || !(event->buttons() & Qt::LeftButton))
        return;
    const CellPosition cell = cellAt(at.x(), at.y());
    // Over a heading or outside the cells the selection stays as it last was.
    if (cell.row < 1 || cell.column < 1)
        return;
    const Area area{std::min(cell.row, d->anchorRow), std::min(cell.column, d->anchorColumn),
                    std::max(cell.row, d->anchorRow), std::max(cell.column, d->anchorColumn)};
    d->changeSelection({area}, d->anchorRow, d->anchorColumn);
}

void SheetView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!d->workbook)
        return;
    const QPoint at = twipsOf(*d, event->position());
    d->events().mouseUp(buttonOf(event->button()), shiftOf(event->modifiers()), at.x(), at.y());
    if (d->resizingColumn > 0 || d->resizingRow > 0) {
        d->resizingColumn = d->resizingRow = 0;
        return;
    }
    if (d->movingObject != 0) {
        // Cleared before notifyModified, so a handler finds no move in progress.
        const int moved = std::exchange(d->movingObject, 0);
        const std::vector<DrawnObject> objects = d->workbook->objects(sheet());
        const auto now = std::find_if(objects.begin(), objects.end(), [moved](const DrawnObject &o) { return o.id == moved; });
        // The object is looked up again because it may have been deleted meanwhile. A press that
        // moved nothing leaves it equal to its origin and does not count as a change.
        if (now != objects.end() && *now != d->moveOrigin)
            d->notifyModified();
        return;
    }
    const bool wasDragging = d->dragging;
    d->dragging = false;
    const CellPosition cell = cellAt(at.x(), at.y());
    // click is raised for a heading, or for a cell when the press began on one. A press on an
    // object, released over a cell, is therefore no click on that cell.
    if (event->button() == Qt::LeftButton && cell.row >= 0 && cell.column >= 0 && (wasDragging || cell.row == 0 || cell.column == 0))
        d->events().click(cell.row, cell.column);
}

// Qt sends this in place of the second press, so mouseDown is raised only for the first press of a
// double click.
void SheetView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!d->workbook || event->button() != Qt::LeftButton)
        return;
    const QPoint at = twipsOf(*d, event->position());
    const CellPosition cell = cellAt(at.x(), at.y());
    if (cell.row < 0 || cell.column < 0)
        return;
    bool edit = true;
    d->events().doubleClick(cell.row, cell.column, edit);
    // The cell must be the active one, since the edit opens there. With selection switched off,
    // for instance, the press does not move it to the clicked cell.
    if (edit && cell.row > 0 && cell.column > 0 && cell.row == d->activeRow && cell.column == d->activeColumn
        && !d->editing)
        startEdit();
}

// The wheel: the listener may take the turn (a program that moves the
// cursor instead of the view); otherwise the view scrolls.
void SheetView::wheelEvent(QWheelEvent *event)
{
    // One notch is 120 units: 240 gives 2 and -120 gives -1. Smaller steps, such as those of a
    // touchpad, give 0; the listener is not asked and the view just scrolls.
    const int notches = event->angleDelta().y() / 120;
    bool handled = false;
    if (notches != 0)
        d->events().wheel(notches, handled);
    if (handled)
        event->accept();
    else
        QAbstractScrollArea::wheelEvent(event);
}

// Drags of controls
// -----------------

void SheetView::beginDrag()
{
    auto *drag = new QDrag(this);
    drag->setMimeData(controlDragData(this));
    // Blocks until the drag ends. Qt disposes of the drag object, which owns its data, so nothing
    // is deleted here.
    drag->exec(Qt::MoveAction);
}

void SheetView::dragEnterEvent(QDragEnterEvent *event)
{
    QWidget *source = controlDragSource(event->mimeData());
    if (!source)
        return event->ignore();
    const QPoint at = twipsOf(*d, event->position());
    // Remembered for dragLeaveEvent, which is not told the source. The last argument of dragOver
    // gives the phase: 0 on entering, 2 while over the view, 1 on leaving.
    d->draggedOver = source;
    d->events().dragOver(source, at.x(), at.y(), 0);
    event->acceptProposedAction();
}

void SheetView::dragMoveEvent(QDragMoveEvent *event)
{
    QWidget *source = controlDragSource(event->mimeData());
    if (!source)
        return event->ignore();
    const QPoint at = twipsOf(*d, event->position());
    // Reset on each move, so a refusal holds only for the position it was made at. The handler
    // calls refuseDrop while dragOver runs, and the answer is read right after.
    d->dropRefused = false;
    d->events().dragOver(source, at.x(), at.y(), 2);
    if (d->dropRefused)
        event->ignore();
    else
        event->acceptProposedAction();
}

void SheetView::refuseDrop()
{
    d->dropRefused = true;
}

void SheetView::dragLeaveEvent(QDragLeaveEvent *)
{
    // Qt does not say what left: it is what entered last.
    if (QWidget *source = d->draggedOver.data())
        d->events().dragOver(source, 0, 0, 1);
    d->draggedOver.clear();
}

void SheetView::dropEvent(QDropEvent *event)
{
    QWidget *source = controlDragSource(event->mimeData());
    if (!source)
        return event->ignore();
    const QPoint at = twipsOf(*d, event->position());
    // A drop ends the drag without a leave event, so the remembered source has to be cleared here
    // too.
    d->draggedOver.clear();
    d->events().dragDrop(source, at.x(), at.y());
    event->acceptProposedAction();
}

void SheetView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    d->events().gotFocus();
}

void SheetView::focusOutEvent(QFocusEvent *event)
{
    // Losing the focus does not end an edit; it stays open unless a handler commits or cancels it.
    QAbstractScrollArea::focusOutEvent(event);
    d->events().lostFocus();
}

} // namespace kz::sheet
