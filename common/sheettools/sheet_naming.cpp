/*
 * Two commands that work on the active cell: one writes a defined name into it as a formula, the
 * other points a write name at it. Both first ask mayName(), then let the user choose in a
 * PasteNameDialog, then begin the host's step and write through change(). A refusal or a cancelled
 * dialog ends the command before the step begins, so it leaves the workbook and the undo alone.
 */
#include "sheet_naming.h"

#include "paste_name_dialog.h"
#include "sheet_tools.h"

#include "common/message_table.h"
#include "common/text_helpers.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>

namespace kz {

namespace {

const QLatin1String kWritePrefix("WRITE_");

// Whether the tool may act on the sheet shown: the window's naming sheet
// (elsewhere a beep), a sheet that may change and a cell it does not keep.
bool mayName(SheetToolHost &host)
{
    // A rule of 0 allows any sheet. The wrong sheet only beeps, while a locked cell or sheet is
    // explained to the user.
    sheet::SheetView &view = host.sheetView();
    const SheetNamingRules rules = host.namingRules();
    if (rules.sheet != 0 && view.sheet() != rules.sheet) {
        QApplication::beep();
        view.setFocus();
        return false;
    }
    if (!host.sheetEditable() || host.cellLocked(view.sheet(), view.activeRow(), view.activeColumn())) {
        host.tell(host.lockedText(), MessageIcon::Exclamation);
        return false;
    }
    return true;
}

// The change made with the sheet's protection lifted, then the sheet
// recomputed and shown.
template <typename Change>
void change(SheetToolHost &host, const Change &write)
{
    sheet::SheetView &view = host.sheetView();
    sheet::Workbook &book = *view.workbook();
    const int sheetNumber = view.sheet();
    const bool wasProtected = book.isSheetProtected(sheetNumber);
    if (wasProtected)
        book.setSheetProtected(sheetNumber, false);
    write(book);
    if (wasProtected)
        book.setSheetProtected(sheetNumber, true);
    book.setAutoRecalc(true);
    book.recalc();
    view.refresh();
    host.sheetChanged();
    view.setFocus();
}

} // namespace

QStringList writeNamesOf(const sheet::Workbook &book)
{
    // Only the first four characters of the message count, compared without regard to case. An
    // empty message yields no names at all, unlike pastableNames(), where an empty prefix hides
    // nothing.
    const QString prefix = msg(2425).toUpper().left(4);
    const QStringList own = {msg(2427).trimmed(), msg(2426).trimmed(), msg(7504).trimmed()};
    QStringList names;
    for (int n = 1; n <= book.nameCount(); ++n) {
        const QString name = book.nameAt(n).trimmed();
        if (prefix.isEmpty() || name.left(4).toUpper() != prefix || own.contains(name, Qt::CaseInsensitive))
            continue;
        names << kWritePrefix + name;
    }
    return names;
}

QString cellReference(const sheet::Workbook &book, int sheetNumber, int row, int column)
{
    // The quotes let a sheet name contain spaces, and the dollar signs keep the reference from
    // depending on the cell that reads it.
    return QLatin1Char('\'') + book.sheetName(sheetNumber) + QStringLiteral("'!$") + ColumnLetters(column)
           + QLatin1Char('$') + QString::number(row);
}

void pasteNameIntoSheet(SheetToolHost &host)
{
    if (!mayName(host))
        return;
    sheet::SheetView &view = host.sheetView();
    const sheet::Workbook &book = *view.workbook();
    const int noNames = host.namingRules().noNamesMessage;
    // With a message of 0 the dialog opens even on an empty list.
    if (noNames != 0 && pastableNames(book).isEmpty()) {
        host.tell(msg(noNames), MessageIcon::Exclamation);
        return;
    }
    PasteNameDialog dialog(book, host.toolParent());
    if (dialog.exec() != QDialog::Accepted || dialog.chosenName().isEmpty()) {
        view.setFocus();
        return;
    }
    const QString name = dialog.chosenName();
    const int row = view.activeRow(), column = view.activeColumn(), sheetNumber = view.sheet();
    // The step is begun before the write, so that it can hold the sheet as it was.
    host.beginStep(msg(1630).remove(QLatin1Char('&')));
    change(host, [&](sheet::Workbook &target) { target.setFormula(sheetNumber, row, column, name); });
}

void nameCellForVariable(SheetToolHost &host)
{
    if (!mayName(host))
        return;
    sheet::SheetView &view = host.sheetView();
    const sheet::Area area = view.selection();
    // Exactly one cell may be selected, as the name is to stand for a single value.
    if (view.selections().size() > 1 || area.firstRow != area.lastRow || area.firstColumn != area.lastColumn) {
        host.tell(msg(1415), MessageIcon::Exclamation);
        return;
    }
    const sheet::Workbook &book = *view.workbook();
    const QStringList names = writeNamesOf(book);
    if (names.isEmpty()) {
        host.tell(msg(1179), MessageIcon::Exclamation);
        return;
    }
    const QString reference = cellReference(book, view.sheet(), view.activeRow(), view.activeColumn());
    PasteNameDialog dialog(names, reference, host.toolParent());
    if (dialog.exec() != QDialog::Accepted || dialog.chosenName().isEmpty()) {
        view.setFocus();
        return;
    }
    const QString name = dialog.chosenName();
    // The binding is not undone: the step before it ends the undo.
    host.beginStep(QString());
    change(host, [&](sheet::Workbook &target) {
        // A write name already bound to another cell is deleted first, so it moves to this one.
        target.deleteName(name);
        target.defineName(name, reference);
    });
}

} // namespace kz
