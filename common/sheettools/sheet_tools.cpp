/*
 * Carries out the toolbar commands that the sheet windows share, and builds the toolbars
 * themselves. Tables of SheetToolSpec describe the bands, installSheetTools() connects their
 * actions and combos by object name, and a click then goes through runSheetTool() to a Runner made
 * for that one command. A Runner asks the SheetToolHost for leave, begins its undo step, lifts the
 * protection, writes, and tells the host. After a command, refreshSheetTools() brings the buttons
 * and combos back in line with the active cell.
 */
#include "sheet_tools.h"

#include "sheet_grid_dialog.h"
#include "sheet_naming.h"
#include "sheet_printing.h"

#include "common/message_table.h"

#include "common/ui/paste_special_dialog.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/colour_palette.h"
#include "platform/sheetview/font_families.h"
#include "platform/sheetview/format_cells_dialog.h"
#include "platform/sheetview/page_setup_dialog.h"
#include "platform/sheetview/sheet_dialogs.h"
#include "platform/sheetview/sheet_view.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace kz {

namespace {

using sheet::Area;
using sheet::CellFormat;
using sheet::HorizontalAlignment;

// The first two are the full extent by which size() recognises whole columns and whole rows. The
// zoom bounds are only those of the list offered: a typed zoom may go from 10 to 400.
constexpr int kWholeColumnRows = 65536;
constexpr int kWholeRowColumns = 256;
constexpr int kLowestZoom = 50, kHighestZoom = 150;

// The order here is the order on the band, and an entry with a null id is a separator. Ids missing
// from sharedIds(), such as ID_Save or ID_KillGroup, get a button too, but installSheetTools()
// does not connect them: the window has to handle them itself.
constexpr SheetToolSpec kOnlyOne[] = {
    {"ID_Save", "Rendre la feuille"},
    {"ID_New", "Nouvelle feuille", false, true},
    {"ID_PrintArea", "Zone d'impression"},
    {"ID_RemPrintArea", "Supprimer la zone d'impression"},
    {"ID_PrintPreview", "Aperçu avant impression"},
    {"ID_Print", "Imprimer"},
    {"ID_PageSetup", "Mise en page"},
    {nullptr, nullptr},
    {"ID_Edit", "Modifier la feuille", true},
    {"ID_ReturnCells", "Rendre prix, remise et temps", true, true},
    {"ID_ReturnQty", "Rendre la quantité", true, true},
    {"ID_CalcEditor", "Éditeur de calcul", false, true},
    {nullptr, nullptr},
    {"ID_ExportExcel", "Exporter"},
    {"ID_ImportExcel", "Importer", false, true},
    {nullptr, nullptr},
    {"ID_KillGroup", "Supprimer le groupe"},
    {nullptr, nullptr},
    {"ID_FindReplace", "Rechercher et remplacer", false, true},
    {"ID_Zoom", "Zoom"},
};

// The editing tools of a sheet, shared by the line calculation sheet and the
// group sheets.
#define KZ_SHEET_EDITING_TOOLS                                                                                         \
    {"ID_Couper", "Couper", false, true}, {"ID_Copier", "Copier", false, true},                                       \
        {"ID_Coller", "Coller", false, true}, {"ID_Erase", "Effacer", false, true}, {nullptr, nullptr},               \
        {"ID_Font", "Police", false, true}, {"ID_Size", "Taille", false, true}, {"ID_Bold", "Gras", true, true},      \
        {"ID_Italic", "Italique", true, true}, {"ID_Underline", "Souligné", true, true},                              \
        {"ID_Filling", "Couleur de remplissage", false, true},                                                        \
        {"ID_CharColor", "Couleur des caractères", false, true}, {nullptr, nullptr},                                  \
        {"ID_AlignLeft", "Aligner à gauche", true, true}, {"ID_Center", "Centrer", true, true},                       \
        {"ID_AlignRight", "Aligner à droite", true, true},                                                            \
        {"ID_Fusionneretcentrer", "Fusionner et centrer", true, true},                                                \
        {"ID_Alignment", "Alignement", false, true}, {"ID_Border", "Bordures", false, true},                          \
        {"ID_NumberFormat", "Format des nombres", false, true}, {nullptr, nullptr},                                   \
        {"ID_InsertRows", "Insérer des lignes", false, true}, {"ID_InsertCols", "Insérer des colonnes", false, true}, \
        {"ID_RemoveRows", "Supprimer des lignes", false, true},                                                       \
        {"ID_RemoveCols", "Supprimer des colonnes", false, true},                                                     \
        {"ID_InsertSheet", "Insérer une feuille", false, true},                                                       \
        {"ID_KillSheet", "Supprimer la feuille", false, true}, {nullptr, nullptr},                                    \
        {"ID_Hauteurdeligne...", "Hauteur de ligne", false, true},                                                    \
        {"ID_Largeurdescolonnes...", "Largeur des colonnes", false, true},                                            \
        {"ID_CellsProtection", "Protection des cellules", false, true},                                               \
        {"ID_GridSettings", "Quadrillage", false, true}, {"ID_PasteName", "Coller un nom", false, true},              \
        {nullptr, nullptr}, {"ID_InsertCheckBox", "Case à cocher", false, true},                                       \
        {"ID_InsertListBox", "Liste déroulante", false, true}

// The undo button, ID_Cancel, is not one of the shared ids either, so the window connects it.
constexpr SheetToolSpec kEditing[] = {
    {"ID_Cancel", "Annuler"}, {nullptr, nullptr}, KZ_SHEET_EDITING_TOOLS,
};

// The group sheet's band: the sheet keeps the pages it has (no sheet is
// inserted or deleted there), and its unit and quantity block is the group's.
constexpr SheetToolSpec kGroupSheet[] = {
    {"ID_PrintArea", "Zone d'impression"},
    {"ID_PrintPreview", "Aperçu avant impression"},
    {"ID_Print", "Imprimer"},
    {"ID_PageSetup", "Mise en page"},
    {nullptr, nullptr},
    {"ID_Cancel", "Annuler"},
    {nullptr, nullptr},
    {"ID_Couper", "Couper", false, true},
    {"ID_Copier", "Copier", false, true},
    {"ID_Coller", "Coller", false, true},
    {"ID_Erase", "Effacer", false, true},
    {nullptr, nullptr},
    {"ID_Font", "Police", false, true},
    {"ID_Size", "Taille", false, true},
    {"ID_Bold", "Gras", true, true},
    {"ID_Italic", "Italique", true, true},
    {"ID_Underline", "Souligné", true, true},
    {"ID_Filling", "Couleur de remplissage", false, true},
    {"ID_CharColor", "Couleur des caractères", false, true},
    {nullptr, nullptr},
    {"ID_AlignLeft", "Aligner à gauche", true, true},
    {"ID_Center", "Centrer", true, true},
    {"ID_AlignRight", "Aligner à droite", true, true},
    {"ID_Fusionneretcentrer", "Fusionner et centrer", true, true},
    {"ID_Alignment", "Alignement", false, true},
    {"ID_Border", "Bordures", false, true},
    {"ID_NumberFormat", "Format des nombres", false, true},
    {nullptr, nullptr},
    {"ID_InsertRows", "Insérer des lignes", false, true},
    {"ID_InsertCols", "Insérer des colonnes", false, true},
    {"ID_RemoveRows", "Supprimer des lignes", false, true},
    {"ID_RemoveCols", "Supprimer des colonnes", false, true},
    {nullptr, nullptr},
    {"ID_Hauteurdeligne...", "Hauteur de ligne", false, true},
    {"ID_Largeurdescolonnes...", "Largeur des colonnes", false, true},
    {"ID_CellsProtection", "Protection des cellules", false, true},
    {"ID_GridSettings", "Quadrillage", false, true},
    {"ID_FindReplace", "Rechercher et remplacer", false, true},
    {nullptr, nullptr},
    {"ID_PasteName", "Coller un nom", false, true},
    {"ID_WriteVar", "Nommer la cellule", false, true},
    {"ID_UnitQtyShown", "Unité et quantité apparentes", false, true},
    {nullptr, nullptr},
    {"ID_InsertCheckBox", "Case à cocher", false, true},
    {"ID_InsertListBox", "Liste déroulante", false, true},
    {"ID_Zoom", "Zoom"},
};

#undef KZ_SHEET_EDITING_TOOLS

// An area may have its corners in reverse, say rows 5 to 2, which becomes 2 to 5. The loops and
// counts below need the first to be no greater than the last.
Area ordered(Area area)
{
    if (area.firstRow > area.lastRow)
        std::swap(area.firstRow, area.lastRow);
    if (area.firstColumn > area.lastColumn)
        std::swap(area.firstColumn, area.lastColumn);
    return area;
}

// A message of the language file, or the tool's own caption where the file
// has no wording for it.
QString labelOf(int message, const QString &caption)
{
    const QString text = msg(message);
    return text.isEmpty() ? caption : text;
}

// Takes the caption from the first table that has the id, skipping separators, whose id is null.
// An unknown id is returned as its own caption, so a step or a file dialog still has a title.
QString captionOf(const QString &id)
{
    for (const auto &table : {std::span<const SheetToolSpec>(kOnlyOne), std::span<const SheetToolSpec>(kEditing),
                              std::span<const SheetToolSpec>(kGroupSheet)})
        for (const SheetToolSpec &spec : table)
            if (spec.id && id == QLatin1String(spec.id))
                return QString::fromUtf8(spec.caption);
    return id;
}

// The sheet's protection lifted while a command writes, then put back.
class Unprotected
{
public:
    // Remembers whether the sheet was protected, so that an unprotected sheet is not protected
    // afterwards. The sheet number must go on meaning the same sheet for as long as this object
    // lives.
    Unprotected(sheet::Workbook &book, int sheetNumber)
        : m_book(book), m_sheet(sheetNumber), m_was(book.isSheetProtected(sheetNumber))
    {
        if (m_was)
            m_book.setSheetProtected(m_sheet, false);
    }
    // Runs on every way out of the scope, early returns included. The commands below close that
    // scope before done(), so the view and the host see the protection back in place.
    ~Unprotected()
    {
        if (m_was)
            m_book.setSheetProtected(m_sheet, true);
    }

private:
    sheet::Workbook &m_book;
    int m_sheet;
    bool m_was;
};

// One command on one host. It holds references only, and its constructor dereferences the view's
// workbook, so runSheetTool() checks that there is one before making a Runner. Most commands
// follow the same order: a mayChange test, step(), an Unprotected scope around the writing, then
// done().
class Runner
{
public:
    Runner(SheetToolHost &host, const QString &id)
        : m_host(host), m_view(host.sheetView()), m_book(*m_view.workbook()), m_id(id)
    {
    }

    // Whether the selection may change: the sheet editable and no cell of the
    // selection kept by the window. A refusal is told.
    bool mayChangeSelection()
    {
        // The cheap tests come first: the sheet as a whole, then each selected area as a whole,
        // and only then the single cells.
        if (!mayChangeArea())
            return false;
        const int sheetNumber = m_view.sheet();
        for (const Area &raw : m_view.selections()) {
            const Area area = ordered(raw);
            // Cells past the sheet's extent are not visited one by one: a whole column on a sheet
            // of 40 rows tests 40 cells, not 65536. The inner max keeps at least the first row, so
            // a selection that starts at row 60 of that sheet still has row 60 tested.
            const int lastRow = std::min(area.lastRow, std::max(m_book.maxRow(sheetNumber), area.firstRow));
            const int lastColumn =
                std::min(area.lastColumn, std::max(m_book.maxColumn(sheetNumber), area.firstColumn));
            for (int row = area.firstRow; row <= lastRow; ++row)
                for (int column = area.firstColumn; column <= lastColumn; ++column)
                    if (m_host.cellLocked(sheetNumber, row, column)) {
                        m_host.tell(m_host.lockedText(), MessageIcon::Exclamation);
                        return false;
                    }
        }
        return true;
    }

    // Whether the sheet may change and the window keeps no selected area as
    // a whole (a row height or a column width changes no cell of it, but
    // a range the window lays out keeps its sizes too).
    bool mayChangeArea()
    {
        // The sheet is tested before its areas, so a sheet that is not editable gives a single
        // message.
        if (!mayChangeSheet())
            return false;
        for (const Area &raw : m_view.selections())
            if (m_host.areaLocked(m_view.sheet(), ordered(raw))) {
                m_host.tell(m_host.lockedText(), MessageIcon::Exclamation);
                return false;
            }
        return true;
    }

    // The lightest of the three tests, for commands that are not tied to the selected cells, such
    // as inserting a sheet or importing a file.
    bool mayChangeSheet()
    {
        if (m_host.sheetEditable())
            return true;
        m_host.tell(msg(2304), MessageIcon::Exclamation);
        return false;
    }

    // Must come before the first write of a command, so that the host can keep the state to go
    // back to. The label is the language file's message, or the tool's caption when that message
    // is empty.
    void step(int message)
    {
        m_host.beginStep(labelOf(message, captionOf(m_id)));
    }

    // Ends a command that changed something: the view is redrawn, the host learns of the change,
    // and the keyboard goes back to the grid from the toolbar.
    void done()
    {
        m_view.refresh();
        m_host.sheetChanged();
        m_view.setFocus();
    }

    // Applies one change of format to every selected area, as a single step. `change` should set
    // just the fields it is about, since the rest of each cell's format is meant to stay.
    void format(int message, const std::function<void(CellFormat &)> &change)
    {
        if (!mayChangeSelection())
            return;
        step(message);
        {
            // The braces end the lifted protection before done() runs.
            const Unprotected lifted(m_book, m_view.sheet());
            for (const Area &area : m_view.selections())
                m_book.changeFormat(m_view.sheet(), ordered(area), change);
        }
        done();
    }

    // The dialog is handed the workbook and does the writing itself, so the step has to begin and
    // the protection has to be lifted before it opens. With `page` the dialog is limited to that
    // page.
    void formatDialog(int message, std::optional<sheet::FormatPage> page)
    {
        if (!mayChangeSelection())
            return;
        step(message);
        bool accepted = false;
        {
            const Unprotected lifted(m_book, m_view.sheet());
            sheet::FormatCellsDialog dialog(m_book, m_view.sheet(), m_view.selections(), m_view.activeRow(),
                                            m_view.activeColumn(), m_host.toolParent());
            if (page)
                dialog.showOnly(*page);
            // The answer is kept outside the scope so that the protection is back before the
            // window is told. A cancelled dialog reports no change and only gives the focus back.
            accepted = dialog.exec() == QDialog::Accepted;
        }
        if (accepted)
            done();
        else
            m_view.setFocus();
    }

    void fontName(const QString &name)
    {
        const QString chosen = name.trimmed();
        // Choosing the font the active cell already shows does nothing, which spares an empty undo
        // step.
        if (chosen.isEmpty() || chosen.compare(sheetToolStates(m_view).fontName, Qt::CaseInsensitive) == 0)
            return;
        format(1473, [chosen](CellFormat &f) { f.fontName = chosen; });
    }

    void fontSize(const QString &text)
    {
        const QString typed = text.trimmed();
        // The selection is tested before the number is read, so a locked cell is reported as
        // locked and not as a bad size. format() makes the same test again later.
        if (typed.isEmpty() || !mayChangeSelection())
            return;
        bool ok = false;
        // The user's locale is tried first, then the plain form with a point, so that both "10,5"
        // and "10.5" can be read where the comma is the local separator.
        const double points = QLocale().toDouble(typed, &ok);
        const double alsoPoints = ok ? points : typed.toDouble(&ok);
        if (!ok || alsoPoints <= 0 || alsoPoints > 409) {
            m_host.tell(typed + QLatin1Char(' ') + msg(4866), MessageIcon::Exclamation);
            return;
        }
        // Font sizes are stored in twentieths of a point, rounded here to whole points first: 10.5
        // rounds to 11 and is stored as 220.
        const int twentieths = int(std::lround(alsoPoints)) * 20;
        // The size shown is in whole points, hence the factor 20 to compare like with like. The
        // same size again makes no step.
        if (sheetToolStates(m_view).fontPoints * 20 == twentieths)
            return;
        format(1476, [twentieths](CellFormat &f) { f.fontSize = twentieths; });
    }

    void zoom(const QString &text)
    {
        const QString typed = text.trimmed();
        bool ok = false;
        // Reads what stands before the percent sign, so "120 %", "120%" and "120" all give 120. A
        // text without a number, a zero and a negative number are refused.
        const int percent = typed.section(QLatin1Char('%'), 0, 0).trimmed().toInt(&ok);
        if (!ok || percent <= 0) {
            m_host.tell(typed + QLatin1Char(' ') + msg(4866), MessageIcon::Exclamation);
            return;
        }
        // A number out of range is brought to the nearest bound instead of being refused: 5 gives
        // 10 and 900 gives 400. The zoom belongs to the view, so no step is begun and the host is
        // not told.
        m_view.setViewScale(std::clamp(percent, 10, 400));
        m_view.setFocus();
    }

    // Works in two ways, as the host decides. Either the palette applies the colour itself through
    // a callback, or a colour is picked first and then goes through format() like the other
    // formats.
    void charColour()
    {
        if (!mayChangeSelection())
            return;
        const CellFormat shown = m_book.format(m_view.sheet(), m_view.activeRow(), m_view.activeColumn());
        if (m_host.paletteApplies()) {
            // The palette colours the selection of the grid as it is when
            // the user picks, and leaves the sheet's protection as it was.
            const QPointer<sheet::SheetView> view(&m_view);
            // The callback captures a guarded view and a copy of this function, and nothing of the
            // Runner, which lives only as long as the call to runSheetTool(). Capturing `this` or
            // m_book would leave it with a dangling reference.
            const std::function<void()> after = m_host.afterColour();
            sheet::ColourPalette::showApplying(shown.fontColor, sheet::ColourPalette::underPointer(),
                                               m_host.toolParent(), [view, after](QRgb colour) {
                                                   // The view may be gone, or have lost its workbook,
                                                   // by the time a colour is picked.
                                                   if (!view || !view->workbook())
                                                       return;
                                                   sheet::Workbook &book = *view->workbook();
                                                   {
                                                       const Unprotected lifted(book, view->sheet());
                                                       for (const Area &area : view->selections())
                                                           book.changeFormat(view->sheet(), ordered(area),
                                                                             [colour](CellFormat &f) {
                                                                                 f.fontColor = colour;
                                                                             });
                                                   }
                                                   view->refresh();
                                                   // This path does not go through done(), so what the
                                                   // window wants to do after a colour is left to the
                                                   // function it supplied.
                                                   if (after)
                                                       after();
                                                   view->setFocus();
                                               });
            return;
        }
        const std::optional<QRgb> colour = sheet::ColourPalette::pick(
            shown.fontColor, sheet::ColourPalette::underPointer(), m_host.toolParent());
        // Closing the palette without a choice changes nothing. format() begins the step, so none
        // is left behind here.
        if (!colour)
            return;
        const QRgb chosen = *colour;
        format(1821, [chosen](CellFormat &f) { f.fontColor = chosen; });
    }

    // Inserts or deletes as many rows or columns as the selection spans, starting at its first
    // one. Rows 3 to 5 give a count of 5 - 3 + 1 = 3, so three rows are inserted at row 3, or rows
    // 3 to 5 are deleted.
    void structure(bool insert, bool rows)
    {
        if (!mayChangeSelection())
            return;
        step(insert ? (rows ? 3615 : 3607) : (rows ? 2152 : 2128));
        const Area area = ordered(m_view.selection());
        const int sheetNumber = m_view.sheet();
        // Declared outside the scope so that the protection is back before a failure is told.
        sheet::SheetError error = sheet::SheetError::None;
        {
            const Unprotected lifted(m_book, sheetNumber);
            const int rowCount = area.lastRow - area.firstRow + 1;
            const int columnCount = area.lastColumn - area.firstColumn + 1;
            if (rows)
                error = insert ? m_book.insertRows(sheetNumber, area.firstRow, rowCount)
                               : m_book.deleteRows(sheetNumber, area.firstRow, rowCount);
            else
                error = insert ? m_book.insertColumns(sheetNumber, area.firstColumn, columnCount)
                               : m_book.deleteColumns(sheetNumber, area.firstColumn, columnCount);
        }
        if (error != sheet::SheetError::None)
            m_host.tell(labelOf(6923, captionOf(m_id)), MessageIcon::Exclamation);
        // Runs after a failure too, so the view and the host are brought up to date either way.
        done();
    }

    void insertSheet()
    {
        if (!mayChangeSheet())
            return;
        step(7218);
        // The new sheet goes right after the one shown: from sheet 2 it becomes sheet 3.
        const int after = m_view.sheet();
        if (m_book.insertSheets(after + 1, 1) != sheet::SheetError::None) {
            showMessage(msg(7212), MessageIcon::Exclamation, msg(7213));
            return;
        }
        // The workbook's current sheet and the sheet of the view are kept separately, so both have
        // to be moved.
        m_book.setCurrentSheet(after + 1);
        m_view.setSheet(after + 1);
        done();
    }

    void killSheet()
    {
        if (!mayChangeSheet())
            return;
        // The question comes before the step, so answering no leaves the undo untouched.
        if (showMessage(msg(7214), MessageIcon::Question, msg(7215), MessageButtons::YesNo, 2) != MessageAnswer::Yes)
            return;
        step(7219);
        const int active = m_view.sheet();
        // A workbook keeps at least one sheet. The count is tested first, so the last sheet is
        // refused without trying to delete it.
        if (m_book.sheetCount() <= 1 || m_book.deleteSheets(active, 1) != sheet::SheetError::None) {
            showMessage(msg(7216), MessageIcon::Exclamation, msg(7217));
            return;
        }
        // The sheet that moves into the deleted one's place is shown, or the new last one:
        // deleting sheet 2 of 3 shows 2, and deleting sheet 3 of 3 also shows 2.
        const int shown = std::min(active, m_book.sheetCount());
        m_book.setCurrentSheet(shown);
        m_view.setSheet(shown);
        done();
    }

    // Sets row heights or column widths of the first selection through a dialog that writes to the
    // workbook itself. Only whole areas are checked against the window's locks, not single cells,
    // as no cell's content changes.
    void size(sheet::RowColumnSizeDialog::Kind kind)
    {
        const Area area = ordered(m_view.selection());
        const bool rows = kind == sheet::RowColumnSizeDialog::Kind::RowHeight;
        const bool wholeColumns = area.firstRow <= 1 && area.lastRow >= kWholeColumnRows;
        const bool wholeRows = area.firstColumn <= 1 && area.lastColumn >= kWholeRowColumns;
        // Whole columns selected would mean the height of every row, so that is refused, while
        // their width may be set. The reverse holds for whole rows.
        if ((rows && wholeColumns) || (!rows && wholeRows)) {
            m_host.tell(msg(881), MessageIcon::Exclamation);
            return;
        }
        if (!mayChangeArea())
            return;
        step(rows ? 959 : 960);
        {
            const Unprotected lifted(m_book, m_view.sheet());
            sheet::RowColumnSizeDialog dialog(kind, m_book, m_view.sheet(), area, m_host.toolParent());
            dialog.exec();
        }
        done();
    }

    void clipboard()
    {
        // Copying changes nothing, so it needs neither an editable sheet nor an undo step.
        if (m_id == QLatin1String("ID_Copier")) {
            m_view.copy();
            m_view.setFocus();
            return;
        }
        if (!mayChangeSelection())
            return;
        if (m_id == QLatin1String("ID_Couper")) {
            step(1831);
            // Lives until the end of this branch, so the protection is back when done() runs
            // below.
            const Unprotected lifted(m_book, m_view.sheet());
            m_view.cut();
        } else if (m_id == QLatin1String("ID_Erase")) {
            step(2320);
            const Unprotected lifted(m_book, m_view.sheet());
            m_view.clearSelection(sheet::ClearKind::All);
        } else {
            const SheetPasteRules rules = m_host.pasteRules(m_view.sheet());
            // A host that does not ask gets formulas pasted, without a dialog.
            std::optional<PasteChoice> choice = PasteChoice::Formulas;
            if (rules.ask)
                choice = askPasteSpecial(false, rules.generalClipboard);
            // A cancelled choice returns before step(), so no empty step is left in the undo.
            if (!choice) {
                m_view.setFocus();
                return;
            }
            step(1622);
            const Unprotected lifted(m_book, m_view.sheet());
            // The area is worked out before the paste, while the selection is still the one the
            // user pasted into. It is needed afterwards to find the pasted formulas.
            const Area target = sheet::Workbook::pasteTarget(ordered(m_view.selection()));
            switch (*choice) {
            case PasteChoice::All: m_view.paste(sheet::PasteKind::All); break;
            case PasteChoice::Formats: m_view.paste(sheet::PasteKind::Formats); break;
            case PasteChoice::Formulas: m_view.paste(sheet::PasteKind::Formulas); break;
            case PasteChoice::Values: m_view.paste(sheet::PasteKind::Values); break;
            case PasteChoice::FromGeneralClipboard: m_view.paste(); break;
            }
            // A formula copied from another workbook reads this one's sheets.
            if (rules.localReferences && (*choice == PasteChoice::All || *choice == PasteChoice::Formulas))
                m_book.dropWorkbookReferences(m_view.sheet(), target);
            // The recalculation comes after the references to the other workbook are dropped, so
            // the formulas are worked out on this workbook's sheets.
            m_book.setAutoRecalc(true);
            m_book.recalc();
        }
        done();
    }

    // A check box or a drop-down list drawn over the selection's first cell,
    // selected for the user to move and size.
    void insertControl(bool checkBox)
    {
        if (!mayChangeSheet())
            return;
        const Area area = ordered(m_view.selection());
        sheet::DrawnObject object;
        object.kind = checkBox ? sheet::DrawnObjectKind::CheckBox : sheet::DrawnObjectKind::ListBox;
        object.column1 = area.firstColumn;
        object.row1 = area.firstRow;
        // The object spans cells from the selection's first one. From C4 it goes to column 5 (E),
        // and down to row 5 for a check box or to row 9 for a list.
        object.column2 = area.firstColumn + 2;
        object.row2 = area.firstRow + (checkBox ? 1 : 5);
        const int id = m_book.addObject(m_view.sheet(), object);
        m_view.refresh();
        m_view.selectObject(id);
        m_host.sheetChanged();
        m_host.tell(msg(checkBox ? 1558 : 1559) + QStringLiteral("\r\r") + msg(checkBox ? 5411 : 5412),
                    MessageIcon::Information);
        m_view.setFocus();
    }

    void findReplace()
    {
        if (!mayChangeSheet())
            return;
        // Begun once before the dialog opens, so that what is replaced in it belongs to one step.
        step(2414);
        {
            const Unprotected lifted(m_book, m_view.sheet());
            const bool recalc = m_book.autoRecalc();
            // With automatic recalculation off, a run of replacements does not recompute the
            // workbook at each cell. One recalculation follows when the dialog has closed.
            m_book.setAutoRecalc(false);
            sheet::FindReplaceDialog dialog(m_view, m_host.toolParent());
            dialog.exec();
            m_book.setAutoRecalc(recalc);
            m_book.setAutoRecalc(true);
            m_book.recalc();
        }
        done();
    }

    // Makes the first selection the only print area, or removes the print areas there are. It asks
    // no leave to edit, so it also works on a sheet that may not be changed.
    void printArea(bool set)
    {
        step(6992);
        // The setup is read, changed and written back so that margins and the like are kept.
        sheet::PageSetup setup = m_book.pageSetup(m_view.sheet());
        if (set)
            setup.printAreas = {ordered(m_view.selection())};
        else
            setup.printAreas.clear();
        m_book.setPageSetup(m_view.sheet(), setup);
        done();
    }

    void pageSetup()
    {
        // The empty label marks a step that is not undone, as with the binding of a cell in
        // nameCellForVariable().
        m_host.beginStep(QString());
        sheet::PageSetupDialog dialog(m_book.pageSetup(m_view.sheet()), m_host.toolParent());
        if (dialog.exec() == QDialog::Accepted) {
            m_book.setPageSetup(m_view.sheet(), dialog.pageSetup());
            done();
        }
        m_view.setFocus();
    }

    void print(bool preview)
    {
        m_host.beginStep(QString());
        sheet::PrintOptions options = m_host.printOptions();
        // The host may ask for a larger minimum scale than the readable one, but a smaller one is
        // raised to it.
        options.minimumScale = std::max(options.minimumScale, sheet::kReadablePrintScale);
        printSheetTo(m_book, m_view.sheet(), preview ? PrintOutput::Preview : PrintOutput::Dialog, options, {},
                     m_host.toolParent());
        m_view.setFocus();
    }

    // The sheet's size and grid lines; the window gets its sheet back as
    // the dialog left it.
    void gridSettings()
    {
        if (!mayChangeSheet())
            return;
        SheetGridDialog dialog(m_view, m_host.toolParent());
        // Must be called before the dialog opens, as it refills the fields and hides the grid line
        // box.
        if (m_host.keepsShownSize())
            dialog.keepShownSize();
        // The dialog has already written the size when it is accepted, so only the host remains to
        // be told.
        if (dialog.exec() == QDialog::Accepted)
            done();
        else
            m_view.setFocus();
    }

    // Writes a copy of the workbook to a file the user names. It changes nothing in the sheet, so
    // it neither asks for leave to edit nor begins a step.
    void exportBook()
    {
        FileRequest request;
        request.title = captionOf(m_id);
        request.fileName = m_host.printOptions().documentName;
        request.filter = msg(2871);
        std::optional<QString> path = prompts().saveFileName(request);
        if (!path || path->trimmed().isEmpty())
            return;
        QString target = path->trimmed();
        // A name typed without an extension gets one: "bordereau" becomes "bordereau.xlsx".
        if (QFileInfo(target).suffix().isEmpty())
            target += QStringLiteral(".xlsx");
        if (m_book.write(target, sheet::FileType::ExcelWorkbook) != sheet::SheetError::None)
            m_host.tell(msg(3307) + QLatin1Char(' ') + QDir::toNativeSeparators(target), MessageIcon::Critical);
        m_view.setFocus();
    }

    void importBook()
    {
        if (!mayChangeSheet())
            return;
        FileRequest request;
        request.title = captionOf(m_id);
        request.filter = msg(2871);
        std::optional<QString> path = prompts().openFileName(request);
        if (!path || path->trimmed().isEmpty())
            return;
        m_host.beginStep(QString());
        // The sheet as it was comes back whole when the file cannot be read.
        const QByteArray kept = m_book.toBytes();
        const int active = m_view.sheet();
        // The file is read into a workbook of its own, so m_book is not replaced until the reading
        // has succeeded.
        sheet::Workbook read;
        if (read.read(path->trimmed()) != sheet::SheetError::None) {
            m_host.tell(msg(3458) + QLatin1Char(' ') + QDir::toNativeSeparators(path->trimmed()),
                        MessageIcon::Critical);
            m_book.fromBytes(kept);
            m_book.setCurrentSheet(std::min(active, m_book.sheetCount()));
            m_view.setSheet(std::min(active, m_book.sheetCount()));
            m_view.setFocus();
            return;
        }
        // The content is carried over as bytes instead of swapping workbooks, because the view and
        // the host go on referring to the same m_book object.
        m_book.fromBytes(read.toBytes());
        m_book.setAutoRecalc(true);
        m_book.recalcAll();
        // The imported file may have fewer sheets: with sheet 4 shown before and two sheets read,
        // sheet 2 is shown.
        m_view.setSheet(std::min(active, m_book.sheetCount()));
        done();
    }

    // Picks the command by its id. True means that the id is known here, not that anything
    // changed: a refused or cancelled command returns true as well. `pressed` counts only for
    // bold, italic and underline, and `text` only for the font, size and zoom combos.
    // ID_Fusionneretcentrer merges no cells: it centres the text across the selection.
    bool run(bool pressed, const QString &text)
    {
        using Kind = sheet::RowColumnSizeDialog::Kind;
        using Page = sheet::FormatPage;
        const QString &id = m_id;
        auto is = [&id](const char *name) { return id == QLatin1String(name); };
        if (is("ID_Bold"))
            format(3049, [pressed](CellFormat &f) { f.bold = pressed; });
        else if (is("ID_Italic"))
            format(3639, [pressed](CellFormat &f) { f.italic = pressed; });
        else if (is("ID_Underline"))
            format(6117, [pressed](CellFormat &f) { f.underline = pressed; });
        else if (is("ID_AlignLeft"))
            format(970, [](CellFormat &f) { f.horizontal = HorizontalAlignment::Left; });
        else if (is("ID_Center"))
            format(1376, [](CellFormat &f) { f.horizontal = HorizontalAlignment::Center; });
        else if (is("ID_AlignRight"))
            format(969, [](CellFormat &f) { f.horizontal = HorizontalAlignment::Right; });
        else if (is("ID_Fusionneretcentrer"))
            format(2967, [](CellFormat &f) { f.horizontal = HorizontalAlignment::CenterAcrossSelection; });
        else if (is("ID_Font"))
            fontName(text);
        else if (is("ID_Size"))
            fontSize(text);
        else if (is("ID_Zoom"))
            zoom(text);
        else if (is("ID_Filling"))
            formatDialog(5779, Page::Pattern);
        else if (is("ID_CharColor"))
            charColour();
        else if (is("ID_Alignment"))
            formatDialog(963, Page::Alignment);
        else if (is("ID_Border"))
            formatDialog(2929, Page::Border);
        else if (is("ID_NumberFormat"))
            formatDialog(2942, Page::Number);
        else if (is("ID_CellsProtection"))
            formatDialog(5505, Page::Protection);
        else if (is("ID_InsertRows"))
            structure(true, true);
        else if (is("ID_InsertCols"))
            structure(true, false);
        else if (is("ID_RemoveRows"))
            structure(false, true);
        else if (is("ID_RemoveCols"))
            structure(false, false);
        else if (is("ID_InsertSheet"))
            insertSheet();
        else if (is("ID_KillSheet"))
            killSheet();
        else if (is("ID_Hauteurdeligne..."))
            size(Kind::RowHeight);
        else if (is("ID_Largeurdescolonnes..."))
            size(Kind::ColumnWidth);
        else if (is("ID_Couper") || is("ID_Copier") || is("ID_Coller") || is("ID_Erase"))
            clipboard();
        else if (is("ID_FindReplace"))
            findReplace();
        else if (is("ID_PrintArea"))
            printArea(true);
        else if (is("ID_RemPrintArea"))
            printArea(false);
        else if (is("ID_PageSetup"))
            pageSetup();
        else if (is("ID_PrintPreview"))
            print(true);
        else if (is("ID_Print"))
            print(false);
        else if (is("ID_GridSettings"))
            gridSettings();
        else if (is("ID_ExportExcel"))
            exportBook();
        else if (is("ID_ImportExcel"))
            importBook();
        else if (is("ID_InsertCheckBox"))
            insertControl(true);
        else if (is("ID_InsertListBox"))
            insertControl(false);
        else
            return false;
        return true;
    }

private:
    SheetToolHost &m_host;
    sheet::SheetView &m_view;
    sheet::Workbook &m_book;
    QString m_id;
};

// The ids this code answers for. It has to agree with Runner::run() and the two naming tools in
// runSheetTool(): an id only in run() would be turned away by isSheetTool(), and one only here
// would be connected to a button that does nothing.
const QStringList &sharedIds()
{
    static const QStringList ids = {
        "ID_Bold", "ID_Italic", "ID_Underline", "ID_AlignLeft", "ID_Center", "ID_AlignRight",
        "ID_Fusionneretcentrer", "ID_Font", "ID_Size", "ID_Zoom", "ID_Filling", "ID_CharColor", "ID_Alignment",
        "ID_Border", "ID_NumberFormat", "ID_CellsProtection", "ID_InsertRows", "ID_InsertCols", "ID_RemoveRows",
        "ID_RemoveCols", "ID_InsertSheet", "ID_KillSheet", "ID_Hauteurdeligne...", "ID_Largeurdescolonnes...",
        "ID_Couper", "ID_Copier", "ID_Coller", "ID_Erase", "ID_FindReplace", "ID_PrintArea", "ID_RemPrintArea",
        "ID_PageSetup", "ID_PrintPreview", "ID_Print", "ID_ExportExcel", "ID_ImportExcel", "ID_InsertCheckBox",
        "ID_InsertListBox", "ID_GridSettings", "ID_PasteName", "ID_WriteVar"};
    return ids;
}

} // namespace

QString SheetToolHost::lockedText() const
{
    return msg(2304);
}

// This span and the two below look into constant tables that last as long as the program, so
// callers may keep them.
std::span<const SheetToolSpec> calculationSheetOnlyOneTools()
{
    return kOnlyOne;
}

std::span<const SheetToolSpec> calculationSheetEditingTools()
{
    return kEditing;
}

std::span<const SheetToolSpec> groupSheetTools()
{
    return kGroupSheet;
}

bool isSheetTool(const QString &id)
{
    return sharedIds().contains(id);
}

// False tells the window that the command is not one of these, or that the view has no workbook.
// True says nothing about the outcome. The workbook is tested here for the code that follows,
// since the naming tools and Runner all dereference it.
bool runSheetTool(SheetToolHost &host, const QString &id, bool pressed, const QString &text)
{
    if (!isSheetTool(id) || !host.sheetView().workbook())
        return false;
    // The naming tools have their own rules on which sheet and cell they accept, so they bypass
    // Runner and its tests.
    if (id == QLatin1String("ID_PasteName")) {
        pasteNameIntoSheet(host);
        return true;
    }
    if (id == QLatin1String("ID_WriteVar")) {
        nameCellForVariable(host);
        return true;
    }
    Runner runner(host, id);
    return runner.run(pressed, text);
}

// Describes the active cell alone, even when a larger selection holds mixed formats. Without a
// workbook the default states are returned.
SheetToolStates sheetToolStates(const sheet::SheetView &view)
{
    SheetToolStates states;
    const sheet::Workbook *book = view.workbook();
    if (!book)
        return states;
    const CellFormat shown = book->format(view.sheet(), view.activeRow(), view.activeColumn());
    states.bold = shown.bold;
    states.italic = shown.italic;
    states.underline = shown.underline;
    states.horizontal = shown.horizontal;
    // A cell without a font of its own shows the workbook's.
    const sheet::FontSpec standard = book->defaultFont();
    states.fontName = shown.fontName.isEmpty() ? standard.name : shown.fontName;
    // Converts twentieths of a point to whole points: 220 gives 11. Dividing by 20.0 keeps the
    // fraction for the rounding, so 210 gives 10.5 and then 11.
    states.fontPoints = int(std::lround((shown.fontSize > 0 ? shown.fontSize : standard.size) / 20.0));
    return states;
}

// Gives 101 entries, from "50 %" to "150 %", in the form that Runner::zoom() reads back and
// refreshSheetTools() writes.
QStringList sheetZoomChoices()
{
    QStringList choices;
    for (int percent = kLowestZoom; percent <= kHighestZoom; ++percent)
        choices << QStringLiteral("%1 %").arg(percent);
    return choices;
}

namespace {

// These three tools take a text, so they are built, connected and refreshed as combo boxes instead
// of buttons.
bool isCombo(const QString &id)
{
    return id == QLatin1String("ID_Zoom") || id == QLatin1String("ID_Font") || id == QLatin1String("ID_Size");
}

// Set while the tools are being brought in line with the active cell, so
// that what they show raises no command.
const char *const kRefreshing = "kzSheetToolsRefreshing";

} // namespace

// Builds one toolbar from a table. The object names matter: installSheetTools() and
// refreshSheetTools() find the tools by them. Actions of tools marked as editing are added to
// `editingTools`, which may be null and is not cleared, so several bands can fill the same list.
QToolBar *buildSheetToolBand(const QString &name, std::span<const SheetToolSpec> tools,
                             std::vector<QAction *> *editingTools)
{
    auto *band = new QToolBar(name);
    band->setObjectName(name);
    band->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const SheetToolSpec &t : tools) {
        if (!t.id) {
            band->addSeparator();
            continue;
        }
        const QString id = QString::fromLatin1(t.id);
        QAction *action = nullptr;
        if (isCombo(id)) {
            auto *combo = new QComboBox;
            combo->setObjectName(id);
            combo->setEditable(true);
            // What the user types is handed on as a command but does not become an entry of the
            // list.
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setToolTip(QString::fromUtf8(t.caption));
            if (id == QLatin1String("ID_Zoom"))
                combo->addItems(sheetZoomChoices());
            else if (id == QLatin1String("ID_Font")) {
                combo->addItems(sheet::fontFamilies());
                combo->setMaximumWidth(160);
            }
            else
                for (int points : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 25, 26, 36, 48, 72})
                    combo->addItem(QString::number(points));
            action = band->addWidget(combo);
            // The combo itself bears the id. Its action gets another name, such as "ID_ZoomCombo",
            // so that a search for the id among the actions does not take it for a button.
            action->setObjectName(id + QStringLiteral("Combo"));
        } else {
            action = band->addAction(QString::fromUtf8(t.caption));
            action->setObjectName(id);
            action->setCheckable(t.checkable);
        }
        if (t.editing && editingTools)
            editingTools->push_back(action);
    }
    return band;
}

// Spreads the tools over several bands, one under the other, breaking only at separators so that a
// group stays together. `rowWidth` is counted in characters. A group wider than that still gets a
// row to itself instead of being split.
QWidget *buildSheetToolRows(const QString &name, std::span<const SheetToolSpec> tools, int rowWidth,
                            std::vector<QAction *> *editingTools)
{
    auto *holder = new QWidget;
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // The room a tool takes, in characters of its caption (a combo: its box).
    const auto width = [](const SheetToolSpec &t) {
        // "Gras" takes 4 + 4 = 8. The caption is decoded first so that an accented letter counts
        // once, not once per byte.
        return isCombo(QString::fromLatin1(t.id)) ? 22 : int(QString::fromUtf8(t.caption).size()) + 4;
    };
    size_t first = 0;
    int used = 0, row = 1;
    // Goes one turn past the last tool, which closes the row still open.
    for (size_t i = 0; i <= tools.size(); ++i) {
        const bool end = i == tools.size();
        // A row ends at the separator whose next group would not fit in it.
        int next = 0;
        for (size_t j = i + 1; !end && j < tools.size() && tools[j].id; ++j)
            next += width(tools[j]);
        // In the editing table the first group takes 11 and the second 10 + 10 + 10 + 11 = 41.
        // With a row width of 40 the sum of 52 ends the first row there; with 60 both groups share
        // it. Testing `used` avoids an empty row.
        if (end || (!tools[i].id && used > 0 && used + next > rowWidth)) {
            const QString rowName = row == 1 ? name : name + QString::number(row);
            box->addWidget(buildSheetToolBand(rowName, tools.subspan(first, i - first), editingTools));
            // Skips the separator that ended the row, since the break now does its work.
            first = i + 1;
            used = 0;
            ++row;
            continue;
        }
        if (tools[i].id)
            used += width(tools[i]);
    }
    return holder;
}

// Replaces the formulas of the areas by their current values, and with `lock` also locks the
// cells. The sheet ends up protected whatever it was before, unlike with Unprotected. The first
// failure stops the work and is returned, while the areas already done stay frozen.
sheet::SheetError freezeAreas(sheet::Workbook &book, int sheetNumber, const std::vector<sheet::Area> &areas, bool lock)
{
    sheet::SheetError error = sheet::SheetError::None;
    book.setSheetProtected(sheetNumber, false);
    for (const Area &range : areas) {
        // Each area is copied as values onto its own top left corner, which is what turns formulas
        // into results. The minimum finds that corner when the area is given in reverse.
        error = book.copyRange(book, sheetNumber, range, sheetNumber, std::min(range.firstRow, range.lastRow),
                               std::min(range.firstColumn, range.lastColumn), sheet::PasteKind::Values);
        if (error != sheet::SheetError::None)
            break;
        if (lock)
            book.changeFormat(sheetNumber, range, [](CellFormat &f) {
                f.locked = true;
                f.hidden = false;
            });
    }
    book.setSheetProtected(sheetNumber, true);
    return error;
}

// Connects the tools to the host. The bands must already be children of the window, since only
// those found now are connected, and a second call would connect them twice. The connections keep
// a reference to `host`, which must live as long as they do; they end with the window.
void installSheetTools(QWidget &window, SheetToolHost &host, std::function<void(const QString &)> after)
{
    QWidget *owner = &window;
    // The check boxes and lists the tools place are set up by a right click.
    sheet::SheetInteraction interaction = host.sheetView().interaction();
    interaction.objectProperties = true;
    host.sheetView().setInteraction(interaction);
    for (QAction *action : window.findChildren<QAction *>()) {
        const QString id = action->objectName();
        // Actions for other commands of the window are left alone, and the combos are connected
        // further down.
        if (!isSheetTool(id) || isCombo(id))
            continue;
        QObject::connect(action, &QAction::triggered, owner, [owner, &host, id, after](bool pressed) {
            runSheetTool(host, id, pressed);
            if (after)
                after(id);
            // Also needed after a refusal: a click on bold has already toggled the button, and
            // this sets it back to what the cell shows.
            refreshSheetTools(*owner, host.sheetView());
        });
    }
    for (QComboBox *combo : window.findChildren<QComboBox *>()) {
        const QString id = combo->objectName();
        if (!isCombo(id))
            continue;
        // textActivated comes from the user's choice and not from a text set by the program, and
        // the property tested next covers the time of a refresh.
        QObject::connect(combo, &QComboBox::textActivated, owner, [owner, &host, id, after](const QString &text) {
            if (owner->property(kRefreshing).toBool())
                return;
            runSheetTool(host, id, false, text);
            if (after)
                after(id);
            // Once the combo has finished with the key that chose.
            const QPointer<QWidget> window(owner);
            QTimer::singleShot(0, owner, [window, &host] {
                if (window)
                    refreshSheetTools(*window, host.sheetView());
            });
        });
    }
}

// Shows the active cell's format in the buttons and combos without raising any command. Tools that
// the window does not have are simply not found and skipped.
void refreshSheetTools(QWidget &window, const sheet::SheetView &view)
{
    // Setting a tool could lead back here, so a refresh within a refresh is dropped.
    if (window.property(kRefreshing).toBool())
        return;
    window.setProperty(kRefreshing, true);
    const SheetToolStates states = sheetToolStates(view);
    const std::pair<const char *, bool> pressed[] = {
        {"ID_Bold", states.bold},
        {"ID_Italic", states.italic},
        {"ID_Underline", states.underline},
        {"ID_AlignLeft", states.horizontal == HorizontalAlignment::Left},
        {"ID_Center", states.horizontal == HorizontalAlignment::Center},
        {"ID_AlignRight", states.horizontal == HorizontalAlignment::Right},
        {"ID_Fusionneretcentrer", states.horizontal == HorizontalAlignment::CenterAcrossSelection}};
    for (const auto &[id, on] : pressed)
        if (auto *action = window.findChild<QAction *>(QString::fromLatin1(id))) {
            // The check mark is set without a toggled signal, so nothing connected to the action
            // takes it for a click.
            const QSignalBlocker quiet(action);
            action->setChecked(on);
        }
    if (auto *font = window.findChild<QComboBox *>(QStringLiteral("ID_Font"))) {
        // The match ignores case. A font that is not in the list is shown as text, without being
        // added.
        const int found = font->findText(states.fontName, Qt::MatchFixedString);
        if (found >= 0)
            font->setCurrentIndex(found);
        else
            font->setEditText(states.fontName);
    }
    if (auto *size = window.findChild<QComboBox *>(QStringLiteral("ID_Size")))
        size->setEditText(QString::number(states.fontPoints));
    if (auto *zoom = window.findChild<QComboBox *>(QStringLiteral("ID_Zoom")))
        zoom->setEditText(QStringLiteral("%1 %").arg(view.viewScale()));
    // Has to be reached once the property is set: while it is true the combos ignore the user and
    // later refreshes return at once.
    window.setProperty(kRefreshing, false);
}

} // namespace kz
