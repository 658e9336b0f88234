/*
 * Turns the grid's events into changes of one workbook, while the conversion rules themselves stay
 * in the core functions called here. A typed key goes from keyPress() through keyRule() to
 * applyKey(), whose outcome decides whether a marker was set, a question follows or the key is
 * refused; a double click takes the same path with a blank. A key set to 0 tells the caller that
 * it is used up. m_editInProgress links startEdit() with the pointer chosen in mouseMove(), and
 * m_modified records unsaved work for mayClose().
 */
#include "sheet_window.h"

#include "conversion_dialogs.h"
#include "main_frame.h"

#include "conversion/core/conversion_sheet.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <optional>

namespace kz::conversion {

namespace {

constexpr int kUntitled = 5897;
constexpr int kSaveChanges = 6805;
constexpr int kToMinuteSheet = 4109;
constexpr int kToMinuteWarning = 2666;
constexpr int kToMinuteTitle = 848;
constexpr int kToOrdinarySheet = 2076;
constexpr int kToOrdinaryTitle = 2075;
// The lines of the cell information of a right click.
constexpr int kInfoCell = 9670;
constexpr int kInfoValue = 9671;
constexpr int kInfoFormat = 9672;
constexpr int kInfoFormula = 9673;
constexpr int kInfoRule = 9674;
constexpr int kInfoRuleMessage = 9675;
constexpr int kInfoProtection = 9676;
constexpr int kInfoLocked = 9677;
constexpr int kInfoUnlocked = 9678;

// An arrow pointing down (columns) or right (rows): the pointer over the
// headings, where a click takes whole columns or rows.
QCursor headingArrow(bool down)
{
    QPixmap picture(16, 16);
    // A new QPixmap holds undefined pixels; without this fill they would show around the arrow.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::black);
    QPolygonF arrow{{6, 0}, {10, 0}, {10, 8}, {14, 8}, {8, 15}, {2, 8}, {6, 8}};
    if (!down)
        arrow = QTransform().translate(16, 0).rotate(90).map(arrow);
    painter.drawPolygon(arrow);
    // Painting has to be over before the pixmap is handed to a cursor.
    painter.end();
    return down ? QCursor(picture, 8, 15) : QCursor(picture, 15, 8);
}

// A number as the information box writes it: a blank before a positive one.
QString numberText(double value)
{
    // Fifteen significant digits hide the rounding noise of a double: 0.1 + 0.2 gives 0.3 here.
    // Zero counts with the positive numbers, so 0 becomes " 0" and 12.5 becomes " 12.5", while -3
    // stays "-3".
    const QString text = QString::number(value, 'g', 15);
    return value >= 0 ? QLatin1Char(' ') + text : text;
}

} // namespace

SheetWindow::SheetWindow(MainFrame &frame) : m_frame(frame)
{
    setObjectName(QStringLiteral("VCIChildForm"));
    // An accepted close deletes the window later, from the event loop, so it lives on for a while
    // with m_closed set.
    setAttribute(Qt::WA_DeleteOnClose);
    // The bare caption stands until the first activated() adds a number to it.
    m_tableName = msg(kUntitled);
    setWindowTitle(m_tableName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new sheet::SheetView(this);
    m_view->setObjectName(QStringLiteral("SS"));
    layout->addWidget(m_view);
    m_view->setWorkbook(&m_book);
    m_view->setListener(this);
    // Focus given to the window passes on to the grid, where the keys have to arrive.
    setFocusProxy(m_view);
}

SheetWindow::~SheetWindow()
{
    // The grid is a child widget, which QWidget's destructor deletes only after the members of
    // this class, m_book among them, are gone. Both pointers are therefore cleared first, or the
    // grid would outlive what they point to.
    m_view->setListener(nullptr);
    m_view->setWorkbook(nullptr);
}

void SheetWindow::setTableName(const QString &name)
{
    m_tableName = name;
    m_book.setName(name);
    setWindowTitle(name);
}

bool SheetWindow::isUntitled() const
{
    // The caption must be followed by a whole number above 0: the caption with "3" after it counts
    // as untitled, but the caption alone or with "3.xls" after it does not, because toInt() gives
    // 0 for both.
    return !m_loaded && m_tableName.startsWith(msg(kUntitled), Qt::CaseInsensitive)
        && m_tableName.mid(msg(kUntitled).size()).toInt() > 0;
}

void SheetWindow::activated()
{
    // A number is drawn from the frame only while the name is still the bare caption. m_named then
    // goes up whether or not one was needed, so later activations leave the name alone.
    if (!m_named && m_tableName.compare(msg(kUntitled), Qt::CaseInsensitive) == 0)
        setTableName(m_tableName + QString::number(m_frame.nextUntitledNumber()));
    m_named = true;
    if (m_loaded)
        m_frame.setEstimateTools(!isMinuteSheet(m_book, currentSheet()));
    m_frame.updateFormatTools();
}

bool SheetWindow::mayClose()
{
    m_frame.setCloseCancelled(false);
    // The frame's request to skip the question holds for one close: it is taken back as it is
    // used, and the next window asks again.
    if (m_frame.skipClosePrompt()) {
        m_frame.setSkipClosePrompt(false);
        return true;
    }
    m_frame.setSaveAsFailed(false);
    // Nothing to lose: no question.
    if (!m_modified)
        return true;
    const MessageAnswer answer = showMessage(msg(kSaveChanges) + QLatin1Char(' ') + windowTitle().trimmed()
                                                 + QStringLiteral(" ?"),
                                             MessageIcon::Question, QStringLiteral(" "), MessageButtons::YesNoCancel);
    if (answer == MessageAnswer::No)
        return true;
    if (answer == MessageAnswer::Yes) {
        // An edit still open in the grid is ended before the save starts.
        if (m_view->isEditing())
            m_view->endEdit();
        // Nothing in this class clears m_modified by itself. A save that succeeded has to do it
        // through setModified(false), and the test after the save relies on that.
        if (isUntitled())
            m_frame.SaveSheetAs();
        else
            m_frame.SaveSheet();
        // Saved, or the window stays with its work (dialog left, name
        // refused, write failed).
        if (!m_modified)
            return true;
        return false;
    }
    // Reached when the question was answered with neither Yes nor No. A Yes whose save did not
    // succeed returns above without raising this flag here.
    m_frame.setCloseCancelled(true);
    return false;
}

void SheetWindow::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    m_editInProgress = false;
    // Raised before the frame is told, so closed() already answers true during
    // sheetWindowClosed().
    m_closed = true;
    event->accept();
    m_frame.sheetWindowClosed(this);
}

void SheetWindow::sheetChanged()
{
    // Whatever a tool did to the protection, the sheet is protected again once its change is
    // reported.
    m_book.setSheetProtected(currentSheet(), true);
    m_modified = true;
    m_frame.updateFormatTools();
}

sheet::PrintOptions SheetWindow::printOptions() const
{
    sheet::PrintOptions options;
    options.documentName = m_tableName;
    options.printerName = m_frame.printerName();
    return options;
}

void SheetWindow::startEdit(QString &text, bool &cancel)
{
    const int row = m_view->activeRow();
    const int column = m_view->activeColumn();
    // A command bar without this tool counts as formulas not allowed; the pointer is tested before
    // isChecked() is called on it.
    const bool formulas = m_frame.commandBar().tool(QStringLiteral("ID_AllowFormulas"))
                          && m_frame.commandBar().tool(QStringLiteral("ID_AllowFormulas"))->isChecked();
    if (!editAllowed(row, column, formulas, text)) {
        cancel = true;
        return;
    }
    // An edit that was allowed in the heading rows or the key columns leaves the flag down, so
    // mouseMove() passes no edited cell to pointerKind() for it.
    if (column > kKeyColumn && row > kHeadingRow) {
        m_editInProgress = true;
        m_view->setMousePointer(Qt::IBeamCursor);
    }
}

void SheetWindow::endEdit(QString &, bool &)
{
    // Ending and cancelling both undo the two things startEdit() set, the flag and the pointer; a
    // new way out of an edit has to do the same.
    m_editInProgress = false;
    m_view->resetMousePointer();
}

void SheetWindow::cancelEdit()
{
    m_editInProgress = false;
    m_view->resetMousePointer();
}

void SheetWindow::selectionChanged()
{
    m_frame.updateFormatTools();
}

void SheetWindow::gotFocus()
{
    m_frame.updateFormatTools();
}

void SheetWindow::keyDown(int &, int)
{
    // The protection is put back at each key, as it is at each mouse release, so a lifted one does
    // not last into the next action.
    m_book.setSheetProtected(currentSheet(), true);
}

void SheetWindow::keyPress(int &keyAscii)
{
    keyRule(keyAscii);
}

void SheetWindow::keyRule(int &key)
{
    const int sheetNumber = currentSheet();
    // The rule works on the active cell, not on a position passed in. Every outcome but PassOn
    // sets the key to 0; Marked means that the book has already been changed, which leaves the
    // flag and the redraw to do here.
    switch (applyKey(m_book, sheetNumber, m_view->activeRow(), m_view->activeColumn(), QChar(key))) {
    case KeyOutcome::PassOn:
        return;
    case KeyOutcome::Marked:
        key = 0;
        m_modified = true;
        m_view->refresh();
        return;
    case KeyOutcome::Refused:
        key = 0;
        QApplication::beep();
        return;
    case KeyOutcome::KindSwitch:
        key = 0;
        askSheetKind();
        break;
    case KeyOutcome::HeadingChoice:
        key = 0;
        chooseHeading();
        break;
    }
    // Only the two outcomes that open a dialog get here; the focus goes back to the grid so that
    // typing can go on.
    m_view->setFocus();
}

void SheetWindow::askSheetKind()
{
    const int sheetNumber = currentSheet();
    const bool ordinary = m_book.text(sheetNumber, kHeadingRow, kKeyColumn)
                              .trimmed()
                              .compare(msg(text::OrdinaryKind), Qt::CaseInsensitive)
                          == 0;
    // The third argument of setSheetKind() is true for a minute sheet, the fourth is true when the
    // user said Yes. On a sheet not marked as ordinary, Yes thus passes false and true, No passes
    // true and false.
    if (!ordinary) {
        const bool yes = showMessage(msg(kToOrdinarySheet), MessageIcon::Question, msg(kToOrdinaryTitle),
                                     MessageButtons::YesNo, 2)
                         == MessageAnswer::Yes;
        setSheetKind(m_book, sheetNumber, !yes, yes);
    } else if (showMessage(msg(kToMinuteSheet) + QStringLiteral("\r\r") + msg(kToMinuteWarning),
                           MessageIcon::Question, msg(kToMinuteTitle), MessageButtons::YesNo, 2)
               == MessageAnswer::Yes) {
        setSheetKind(m_book, sheetNumber, true, true);
    } else {
        keepOrdinaryKind(m_book, sheetNumber);
    }
    // The kind is read back from the book instead of being derived from the answer, so the tools
    // agree with what was stored.
    m_frame.setEstimateTools(!isMinuteSheet(m_book, sheetNumber));
    m_view->setSelection({kHeadingRow, kKeyColumn, kHeadingRow, kKeyColumn});
    // Set after a No as well, since both questions call into the book whatever the answer is.
    m_modified = true;
    m_view->refresh();
}

void SheetWindow::chooseHeading()
{
    const int sheetNumber = currentSheet();
    // Taken before the dialog opens, so the heading goes to the column where the key was typed. A
    // dialog left without a choice changes nothing and does not mark the sheet as modified.
    const int column = m_view->activeColumn();
    const std::optional<QString> heading = askHeading(isMinuteSheet(m_book, sheetNumber), this);
    if (!heading)
        return;
    placeHeading(m_book, sheetNumber, column, *heading);
    m_modified = true;
    m_view->refresh();
}

void SheetWindow::mouseMove(int, int, int x, int y)
{
    const sheet::CellPosition under = m_view->cellAt(x, y);
    std::optional<TwipRect> edited;
    // The cell's rectangle is worked out anew at each move, so it stays right when the grid has
    // scrolled. With no edit going on, pointerKind() gets a null pointer instead.
    if (m_editInProgress && m_view->isEditing()) {
        const sheet::RangeRect cell = m_view->rangeToTwips(
            {m_view->activeRow(), m_view->activeColumn(), m_view->activeRow(), m_view->activeColumn()});
        edited = TwipRect{cell.left, cell.top, cell.width, cell.height};
    }
    switch (pointerKind(edited ? &*edited : nullptr, under.row, under.column, x, y)) {
    case PointerKind::Insertion: m_view->setMousePointer(Qt::IBeamCursor); break;
    case PointerKind::ColumnSelect: m_view->setMousePointer(headingArrow(true)); break;
    case PointerKind::RowSelect: m_view->setMousePointer(headingArrow(false)); break;
    case PointerKind::Standard: m_view->resetMousePointer(); break;
    }
}

void SheetWindow::mouseUp(int button, int, int x, int y)
{
    m_book.setSheetProtected(currentSheet(), true);
    // The release of any button but number 1 opens the information box.
    if (button != 1)
        showCellInformation(x, y);
}

void SheetWindow::showCellInformation(int x, int y)
{
    const sheet::CellPosition cell = m_view->cellAt(x, y);
    // When the point lies on no cell with a row and column above 0, the active cell stays where it
    // was and the box describes that one.
    if (cell.row > 0 && cell.column > 0)
        m_view->setActiveCell(cell.row, cell.column);
    const int sheetNumber = currentSheet();
    const int row = m_view->activeRow();
    const int column = m_view->activeColumn();
    const sheet::CellFormat format = m_book.format(sheetNumber, row, column);
    const QString formula = m_book.hasFormula(sheetNumber, row, column)
                                ? QLatin1Char('=') + m_book.formula(sheetNumber, row, column)
                                : QString();
    const QString lines[] = {
        msg(kInfoCell) + m_view->selectionText(),
        msg(kInfoValue) + numberText(m_book.number(sheetNumber, row, column)),
        msg(kInfoFormat) + format.numberFormat,
        msg(kInfoFormula) + formula,
        msg(kInfoRule),
        msg(kInfoRuleMessage),
        msg(kInfoProtection) + msg(format.locked ? kInfoLocked : kInfoUnlocked),
    };
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    showMessage(text, MessageIcon::None, QString(), MessageButtons::Ok);
    m_view->setFocus();
}

void SheetWindow::doubleClick(int row, int column, bool &edit)
{
    const sheet::Area selected = m_view->selection();
    if (selected == sheet::Area{kHeadingRow, kKeyColumn, kHeadingRow, kKeyColumn}) {
        // lifted lives to the end of this block, so its effect covers the format change and
        // nothing after it.
        const Unprotected lifted(m_book, currentSheet());
        m_book.changeFormat(currentSheet(), selected, [](sheet::CellFormat &f) {
            f.locked = false;
            f.hidden = false;
        });
    }
    // keyRule() looks at the active cell; for a double click reported on another cell it would
    // change the wrong one.
    if (row != m_view->activeRow() || column != m_view->activeColumn())
        return;
    // The blank stands in for a typed key. If the rule passes it on, key is still ' ' and the edit
    // goes ahead; any other outcome leaves 0 and stops it.
    int key = ' ';
    keyRule(key);
    // The rule took the click (a marker, the kind, a heading): no edit.
    if (key == 0)
        edit = false;
}

void SheetWindow::modified()
{
    m_modified = true;
}

} // namespace kz::conversion
