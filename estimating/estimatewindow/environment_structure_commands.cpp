// The edit commands of view E: insert and delete, page breaks, charts and
// form controls on the user's own sheets of the environment; copy, cut,
// paste and clear with the rules of the rate and kind sheets.

#include "environment_structure_commands.h"

#include "environment_display_panel.h"
#include "poste.h"

#include "common/message_table.h"
#include "common/ui/paste_special_dialog.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/environment/environment_rate_sheets.h"
#include "estimating/environment/environment_structure.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_clipboard.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace kz {

namespace {

Poste *environmentWindow()
{
    auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
    return window && window->TheWhereAmI() == View::E ? window : nullptr;
}

namespace EnvSheetNumbers {
enum : int { Hours = 3, SupplyKinds = 4 };
}

// Whether a cell of `area` is locked (sparse sheets: the used part is read).
bool anyLocked(const sheet::Workbook &book, int s, const sheet::Area &area)
{
    const int lastRow = std::min(area.lastRow, std::max(book.lastRow(s), 1));
    const int lastColumn = std::min(area.lastColumn, std::max(book.lastColumn(s), 1));
    for (int row = area.firstRow; row <= lastRow; ++row)
        for (int column = area.firstColumn; column <= lastColumn; ++column)
            if (book.format(s, row, column).locked)
                return true;
    return false;
}

void tellOutcome(const StructureOutcome &outcome)
{
    const QString text = outcome.text.isEmpty() && outcome.message ? msg(outcome.message) : outcome.text;
    if (!text.isEmpty())
        showMessage(text, outcome.information ? MessageIcon::Information : MessageIcon::Exclamation,
                    outcome.title ? msg(outcome.title) : QString());
}

using StructureEdit = StructureOutcome (*)(sheet::Workbook &, int, const sheet::Area &);

void runStructureEdit(StructureEdit edit)
{
    Poste *window = environmentWindow();
    if (!window)
        return;
    EstimateContext &estimate = window->estimate();
    sheet::SheetView &view = window->environmentView();
    sheet::Workbook &book = estimate.workbook(1);
    const int sheetNumber = book.currentSheet();
    estimate.SetNeedToSave();
    const StructureOutcome outcome = edit(book, sheetNumber, view.selection());
    if (outcome.changed) {
        book.recalc();
        view.refresh();
    }
    tellOutcome(outcome);
    view.setFocus();
}

// EKillMnu_Click: with an object selected rather than cells, the object goes.
void deleteCells()
{
    Poste *window = environmentWindow();
    if (!window)
        return;
    sheet::SheetView &view = window->environmentView();
    if (const int object = view.selectedObject(); object > 0) {
        sheet::Workbook &book = window->estimate().workbook(1);
        window->estimate().SetNeedToSave();
        book.deleteObject(book.currentSheet(), object);
        view.refresh();
        return;
    }
    runStructureEdit(&DeleteEnvironmentCells);
}

void pageBreak(bool add)
{
    Poste *window = environmentWindow();
    if (!window)
        return;
    EstimateContext &estimate = window->estimate();
    sheet::Workbook &book = estimate.workbook(1);
    const StructureOutcome outcome =
        SetEnvironmentPageBreak(book, book.currentSheet(), window->environmentView().selection(), add);
    if (outcome.changed) {
        estimate.SetNeedToSave();
        window->environmentView().refresh();
    }
    tellOutcome(outcome);
    window->GiveFocusTOActiveControl();
}

void insertObject(int kind)
{
    Poste *window = environmentWindow();
    if (!window)
        return;
    EstimateContext &estimate = window->estimate();
    sheet::Workbook &book = estimate.workbook(1);
    int id = 0;
    const StructureOutcome outcome =
        InsertEnvironmentObject(book, book.currentSheet(), window->environmentView().selection(), kind, id);
    if (outcome.changed) {
        estimate.SetNeedToSave();
        window->environmentView().refresh();
    }
    tellOutcome(outcome);
    if (id > 0)
        window->environmentView().selectObject(id);
    else
        window->GiveFocusTOActiveControl();
}

/* Clipboard and clearing */

// The hours and supply-kind sheets take cut and paste only in their
// coefficient columns; false (the user told) outside them.
bool columnRuleAllows(Poste &window, int refusal)
{
    const int s = window.estimate().workbook(1).currentSheet();
    const int column = window.environmentView().activeColumn();
    const bool outside = (s == EnvSheetNumbers::Hours && (column < 9 || column > 10))
                         || (s == EnvSheetNumbers::SupplyKinds && (column < 7 || column > 8));
    if (!outside)
        return true;
    showMessage(msg(refusal), MessageIcon::Exclamation, msg(3373));
    window.GiveFocusTOActiveControl();
    return false;
}

void unlockSelection(sheet::Workbook &book, int s, const sheet::Area &area)
{
    book.changeFormat(s, area, [](sheet::CellFormat &f) {
        f.locked = false;
        f.hidden = false;
    });
}

void copyCells()
{
    Poste *window = environmentWindow();
    if (!window)
        return;
    window->estimate().SetNeedToSave();
    sheet::Workbook &book = window->estimate().workbook(1);
    if (book.copy(book.currentSheet(), window->environmentView().selection()) != sheet::SheetError::None)
        QApplication::beep();
    window->environmentView().setFocus();
}

void cutCells()
{
    Poste *window = environmentWindow();
    if (!window || !columnRuleAllows(*window, 3408))
        return;
    EstimateContext &estimate = window->estimate();
    estimate.SetNeedToSave();
    sheet::Workbook &book = estimate.workbook(1);
    const int s = book.currentSheet();
    const sheet::Area area = window->environmentView().selection();
    if (book.isSheetProtected(s) && anyLocked(book, s, area)) {
        showMessage(msg(6921), MessageIcon::Exclamation);
        return;
    }
    if (book.cut(s, area) != sheet::SheetError::None) {
        showMessage(msg(6921), MessageIcon::Exclamation);
        return;
    }
    unlockSelection(book, s, area);
    window->environmentView().setFocus();
}

void pasteCells()
{
    Poste *window = environmentWindow();
    if (!window || !columnRuleAllows(*window, 3378))
        return;
    EstimateContext &estimate = window->estimate();
    sheet::Workbook &book = estimate.workbook(1);
    const int s = book.currentSheet();
    estimate.SetNeedToSave();
    // The program's own sheets take nothing.
    if (s >= 5 && s <= 19)
        return;
    // Under a mode with coefficients per kind, the kind sheets keep their formats.
    const bool keepFormats = (estimate.window().PVMode == 1 || estimate.window().PVMode == 2)
                             && (s == EnvSheetNumbers::Hours || s == EnvSheetNumbers::SupplyKinds);
    std::optional<PasteChoice> choice = askPasteSpecial(keepFormats, true);
    if (!choice) {
        window->GiveFocusTOActiveControl();
        return;
    }
    // The dialog still answers "everything" when the user left its first,
    // disabled, choice: the locked sheet keeps its formats all the same.
    if (keepFormats && (*choice == PasteChoice::All || *choice == PasteChoice::Formats))
        choice = PasteChoice::Formulas;
    const sheet::Area area = window->environmentView().selection();
    // What the paste writes, known before a cut's paste empties the clipboard.
    const bool fromGeneralClipboard = *choice == PasteChoice::FromGeneralClipboard;
    const sheet::Area pasted = fromGeneralClipboard ? area : sheet::Workbook::pasteTarget(area);
    sheet::SheetError error = sheet::SheetError::None;
    switch (*choice) {
    case PasteChoice::FromGeneralClipboard:
        // What another program put there, as a table; nothing said when it
        // holds nothing a sheet takes.
        if (sheet::pasteTabText(book, s, std::min(area.firstRow, area.lastRow),
                                std::min(area.firstColumn, area.lastColumn), QGuiApplication::clipboard()->text())
            != sheet::SheetError::None)
            return;
        break;
    case PasteChoice::All: error = book.paste(s, area, sheet::PasteKind::All); break;
    case PasteChoice::Formats: error = book.paste(s, area, sheet::PasteKind::Formats); break;
    case PasteChoice::Formulas: error = book.paste(s, area, sheet::PasteKind::Formulas); break;
    case PasteChoice::Values: error = book.paste(s, area, sheet::PasteKind::Values); break;
    }
    if (error != sheet::SheetError::None) {
        showMessage(msg(3377) + QStringLiteral("\r\n\r\n") + msg(9988), MessageIcon::Exclamation);
        return;
    }
    // A formula copied from another estimate's environment reads the sheets
    // of this one: its references lose the other workbook, keep the sheet.
    book.dropWorkbookReferences(s, sheet::Area{1, 1, std::max(1, book.lastRow(s)), std::max(1, book.lastColumn(s))});
    // The pasted cells are the user's.
    if (!fromGeneralClipboard) {
        unlockSelection(book, s, pasted);
        window->environmentView().setSelection(pasted, pasted.firstRow, pasted.firstColumn);
    }
    book.recalc();
    window->environmentView().refresh();
    EnvironSelectionChanged(estimate, window->environmentView());
    window->environmentView().setFocus();
}

// EC_Clear: an object selected goes; on the rate, kind and currency sheets
// the active cell takes its neutral value (Delete's); elsewhere the contents
// of the selection are cleared, unless it holds cells the sheet protects.
void clearCells()
{
    Poste *window = environmentWindow();
    if (!window)
        return;
    EstimateContext &estimate = window->estimate();
    sheet::SheetView &view = window->environmentView();
    sheet::Workbook &book = estimate.workbook(1);
    const int s = book.currentSheet();
    estimate.SetNeedToSave();
    if (const int object = view.selectedObject(); object > 0) {
        book.deleteObject(s, object);
        view.refresh();
        return;
    }
    if (EnvironmentCellDeleted(estimate, s, view.activeRow(), view.activeColumn())) {
        view.refresh();
        EnvironSelectionChanged(estimate, view);
        window->GiveFocusTOActiveControl();
        return;
    }
    const sheet::Area area = view.selection();
    if ((book.isSheetProtected(s) && anyLocked(book, s, area))
        || book.clearRange(s, area, sheet::ClearKind::Contents) != sheet::SheetError::None) {
        showMessage(msg(3129), MessageIcon::Exclamation);
        view.setFocus();
        return;
    }
    unlockSelection(book, s, area);
    book.recalc();
    view.refresh();
    EnvironSelectionChanged(estimate, view);
    view.setFocus();
}

} // namespace

void registerEnvironmentStructureCommands()
{
    CommandRegistry &registry = commandRegistry();
    for (const char *tool : {"ID_Insérer", "ID_InsererCLC"})
        registry.add(QString::fromUtf8(tool), "E", [] { runStructureEdit(&InsertEnvironmentCells); });
    for (const char *tool : {"ID_Détruire", "ID_KillCLC"})
        registry.add(QString::fromUtf8(tool), "E", &deleteCells);
    registry.add(QStringLiteral("ID_InsertPageBreak"), "E", [] { pageBreak(true); });
    registry.add(QStringLiteral("ID_RemovePageBreak"), "E", [] { pageBreak(false); });
    registry.add(QStringLiteral("ID_Chart"), "E", [] { insertObject(0); });
    registry.add(QStringLiteral("ID_InsertCheckBox"), "E", [] { insertObject(1); });
    registry.add(QStringLiteral("ID_InsertListBox"), "E", [] { insertObject(2); });
    for (const char *tool : {"ID_Copy", "ID_ButtonCopy"})
        registry.add(QString::fromLatin1(tool), "E", &copyCells);
    registry.add(QStringLiteral("ID_Cut"), "E", &cutCells);
    for (const char *tool : {"ID_Paste", "ID_ButtonPaste"})
        registry.add(QString::fromLatin1(tool), "E", &pasteCells);
    registry.add(QStringLiteral("ID_Effacer"), "E", &clearCells);
}

} // namespace kz
