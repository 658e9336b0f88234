// The second band of the group browser's bar, "Editing", shown in edit mode:
// printing, the one-step undo of the lines, the clipboard, and the sheet's
// formatting tools. The lines grid keeps its own undo point: the lines as they
// were before the last command (or before the last cell edit), brought back
// by "ID_Cancel"; the group is then saved as usual when the user leaves it.
//
// The formatting, row and column, name and control tools work on a group's
// calculation sheet: they are enabled while the book shows its calculation
// page (group_sheet_page.cpp), where every tool, printing and the clipboard
// included, acts on that sheet.

#include "list_group_matrix.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "common/command_not_available.h"
#include "common/pricedb/windows/sheet_export_dialog.h"
#include "platform/bar/command_bar_view.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/font_families.h"
#include "platform/sheetview/page_setup_dialog.h"
#include "platform/sheetview/print_preview.h"
#include "platform/sheetview/sheet_printer.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolBar>

#include <algorithm>

namespace kz {

namespace {

// Builds the Editing band from one table of tools, sets which of them are enabled, and runs a
// chosen one by its id. While the calculation page is shown a command is offered to it first, and
// what it does not take falls through to the lines grid. The undo is a copy of the texts of all
// rows, tied to the group shown: it is taken before the lines change, a new one replaces it, and
// cancelling writes it back. Printing fills a temporary workbook from the grid. buildEditingBand
// must run before the undo methods, which expect ID_Cancel to exist.
constexpr int kLineColumns = 10;
// The columns a user may type into (the BatiPrix quantity, column 10, is
// computed by the price library).
constexpr int kTypedLineColumns = 9;
const QColor kLightOrange(255, 224, 192);

// One row serves three methods: buildEditingBand creates the tool from it, setEditingToolStates
// reads sheetOnly, and runEditingTool accepts an id only if it is listed.
struct EditingTool
{
    const char *id;
    int tooltip; // 0: none
    const char *designText;
    bar::ToolKind kind;
    const char *picture;
    // Works on the calculation sheet only (formatting, rows and columns...).
    bool sheetOnly;
};

// The order here is the order on the band. A new row also makes its id known to runEditingTool,
// where an id without a branch for the lines ends at ShowCommandNotAvailable.
constexpr EditingTool kEditingTools[] = {
    {"ID_PrintArea", 2007, "Définit la zone d'impression", bar::ToolKind::Button, "zoom-fit-best", false},
    {"ID_PrintPreview", 6717, "Visualise l'état à imprimer", bar::ToolKind::Button, "document-print-preview", false},
    {"ID_Print", 3541, "Imprime le calcul courant...", bar::ToolKind::Button, "document-print", false},
    {"ID_PageSetup", 2003, "Définit la mise en page", bar::ToolKind::Button, "page-simple", false},
    {"ID_Cancel", 991, "Annuler", bar::ToolKind::Button, "edit-undo", false},
    {"ID_Couper", 0, "", bar::ToolKind::Button, "edit-cut", true},
    {"ID_Copier", 1809, "Copier", bar::ToolKind::Button, "edit-copy", false},
    {"ID_Coller", 1622, "Coller", bar::ToolKind::Button, "edit-paste", false},
    {"ID_Erase", 2309, "Efface tout (format, contenu...)", bar::ToolKind::Button, "edit-clear", true},
    {"ID_Font", 1538, "Choix des polices", bar::ToolKind::Combo, "", true},
    {"ID_Size", 6229, "Taille de la police", bar::ToolKind::Combo, "", true},
    {"ID_Bold", 5280, "Passer la sélection en gras", bar::ToolKind::StateButton, "format-text-bold", true},
    {"ID_Italic", 3639, "Italique", bar::ToolKind::StateButton, "format-text-italic", true},
    {"ID_Underline", 6117, "Souligné", bar::ToolKind::StateButton, "format-text-underline", true},
    {"ID_Filling", 1824, "Couleur de fond des cellules", bar::ToolKind::Button, "format-fill-color", true},
    {"ID_CharColor", 1821, "Couleur de caractères", bar::ToolKind::Button, "format-text-color", true},
    {"ID_AlignLeft", 970, "Aligner à gauche", bar::ToolKind::StateButton, "format-justify-left", true},
    {"ID_Center", 1377, "Centrer le texte", bar::ToolKind::StateButton, "format-justify-center", true},
    {"ID_AlignRight", 969, "Aligner à droite", bar::ToolKind::StateButton, "format-justify-right", true},
    {"ID_Fusionneretcentrer", 2967, "Fusionner et centrer", bar::ToolKind::StateButton, "format-justify-fill", true},
    {"ID_Alignment", 2004, "Définit la propriétés d'alignement...", bar::ToolKind::Button, "format-indent-more", true},
    {"ID_Border", 1285, "Bordure", bar::ToolKind::Button, "format-border-set-all", true},
    {"ID_NumberFormat", 1999, "Définit de format des nombres...", bar::ToolKind::Button, "format-number-percent", true},
    {"ID_InsertRows", 3593, "Insère des lignes ou des cellules", bar::ToolKind::Button, "edit-table-insert-row-below", true},
    {"ID_InsertCols", 3591, "Insère des colonnes ou des cellules", bar::ToolKind::Button, "edit-table-insert-column-right", true},
    {"ID_RemoveRows", 2163, "Détruit des lignes ou des cellules", bar::ToolKind::Button, "edit-table-delete-row", true},
    {"ID_RemoveCols", 2162, "Détruit des colonnes ou des cellules", bar::ToolKind::Button, "edit-table-delete-column", true},
    {"ID_Hauteurdeligne...", 2000, "Définit la hauteur des lignes", bar::ToolKind::Button, "format-line-spacing-normal", true},
    {"ID_Largeurdescolonnes...", 2001, "Définit la largeur des colonnes", bar::ToolKind::Button, "distribute-horizontal", true},
    {"ID_CellsProtection", 2010, "Définit le status de protection des cellules", bar::ToolKind::Button, "object-locked", true},
    {"ID_GridSettings", 2006, "Définit la taille visible", bar::ToolKind::Button, "view-grid", true},
    {"ID_FindReplace", 5681, "Recherche et remplace des données", bar::ToolKind::Button, "edit-find-replace", true},
    {"ID_PasteName", 1620, "Colle un nom...", bar::ToolKind::Button, "insert-text", true},
    {"ID_WriteVar", 3589, "Inscrit une variable...", bar::ToolKind::Button, "format-add-node", true},
    {"ID_UnitQtyShown", 2022, "Définit les unités et quantités apparentes", bar::ToolKind::Button, "view-list-details", true},
    {"ID_InsertCheckBox", 3599, "Insère une case à cocher", bar::ToolKind::Button, "checkbox", true},
    {"ID_InsertListBox", 3602, "Insère une liste défilante", bar::ToolKind::Button, "view-list-text", true},
    {"ID_Zoom", 955, "Ajuste le facteur de zoom", bar::ToolKind::Combo, "zoom-in", true},
};
// Compared with qstrcmp, so spelling and case must be those of the table; an id that matches no
// row adds no separator.
constexpr const char *kEditingSeparatedBefore[] = {"ID_Cancel",    "ID_Couper",          "ID_Font",
                                                   "ID_AlignLeft", "ID_InsertRows",      "ID_Hauteurdeligne...",
                                                   "ID_PasteName", "ID_InsertCheckBox"};

// A tooltip number of 0 gives no tooltip at all; a number whose message is blank falls back to the
// design text.
QString editingToolText(const EditingTool &tool)
{
    if (tool.tooltip == 0)
        return QString();
    const QString text = msg(tool.tooltip);
    return text.trimmed().isEmpty() ? QString::fromUtf8(tool.designText) : text;
}

// The label a command offers its undo under: the message, else the design text.
QString undoLabel(int message, const char *designText)
{
    const QString text = msg(message);
    return text.trimmed().isEmpty() ? QString::fromUtf8(designText) : text;
}

// The column counts from 0 here, while lineText counts from 1: the shaded columns 0 and 8 are its
// 1 and 9.
QTableWidgetItem *lineCell(int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    const bool centred = column == 0 || column == 6 || column == 8 || column == 9;
    item->setTextAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    if (column == 0 || column == 8)
        item->setBackground(kLightOrange);
    item->setData(Qt::UserRole, text); // the text last committed
    return item;
}

} // namespace

// Creates the tools and collects their ids on the way, a separator entry going in just before the
// id it precedes; the band then takes the finished list in one call. The band starts hidden, and
// setEditingToolStates shows it in edit mode.
void ListGroupMatrix::buildEditingBand()
{
    QStringList entries;
    for (const EditingTool &tool : kEditingTools) {
        bar::Tool *added = m_bar.addTool(QString::fromLatin1(tool.id), tool.kind);
        added->setToolTip(editingToolText(tool));
        added->setCaption(tool.kind == bar::ToolKind::Combo ? QString() : QString::fromUtf8(tool.designText));
        added->setCategory(QStringLiteral("Editing"));
        added->setPicture(QString::fromLatin1(tool.picture));
        for (const char *separated : kEditingSeparatedBefore)
            if (qstrcmp(separated, tool.id) == 0)
                entries << bar::separatorEntry();
        entries << QString::fromLatin1(tool.id);
    }
    // Replaces the design caption given in the loop, so it has to come after it.
    m_bar.tool(QStringLiteral("ID_Cancel"))->setCaption(msg(143));
    m_bar.tool(QStringLiteral("ID_Print"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_bar.tool(QStringLiteral("ID_Couper"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    m_bar.tool(QStringLiteral("ID_Copier"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    m_bar.tool(QStringLiteral("ID_Coller"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    m_bar.tool(QStringLiteral("ID_InsertRows"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    m_bar.tool(QStringLiteral("ID_RemoveRows"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    for (const char *id : {"ID_AlignLeft", "ID_Center", "ID_AlignRight", "ID_Fusionneretcentrer"})
        m_bar.tool(QString::fromLatin1(id))->setGroup(QStringLiteral("Align"));
    bar::Tool *size = m_bar.tool(QStringLiteral("ID_Size"));
    for (const char *points : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "25", "26", "36", "48", "72"})
        size->addListEntry(QString::fromLatin1(points));
    bar::Band *band = m_bar.addBand(QStringLiteral("Editing"));
    band->setEntries(entries);
    band->setDock(bar::DockArea::Top, 1);
    band->setGuard(true); // hidden by the display mode, not closed by the user
    band->setVisible(false);
    // The lines' nine columns print across the paper, on one page's width.
    m_linesPageSetup.landscape = true;
    m_linesPageSetup.fitToPages = true;
    m_linesPageSetup.fitWidth = 1;
    m_linesPageSetup.fitHeight = 0;
}

// Brings the band in line with SharedModeEdit and the tools in line with the page shown. The test
// on isVisible makes the showing and hiding happen on a change of mode and not on each call.
void ListGroupMatrix::setEditingToolStates(bool available)
{
    const bool edit = SharedModeEdit == 1;
    if (bar::Band *band = m_bar.band(QStringLiteral("Editing")); band && band->isVisible() != edit) {
        band->setVisible(edit);
        if (edit && !m_fontsListed) {
            // The fonts and zooms are listed when edit mode is first entered.
            m_fontsListed = true;
            bar::Tool *font = m_bar.tool(QStringLiteral("ID_Font"));
            for (const QString &family : sheet::fontFamilies())
                font->addListEntry(family);
            bar::Tool *zoom = m_bar.tool(QStringLiteral("ID_Zoom"));
            for (int percent = 50; percent <= 150; ++percent)
                zoom->addListEntry(QString::number(percent) + QStringLiteral(" %"));
            // The list runs from 50 % to 150 % in steps of 1, so the entry at index 50, counted
            // from 0, is 50 + 50 = 100 %.
            zoom->setListIndex(50);
        }
    }
    // The sheet's tools act on the calculation page; printing and the
    // clipboard work on the lines otherwise.
    const bool sheetTools = edit && available && calculationPageShown();
    // In edit mode with available true, ID_Print is enabled and ID_Bold is not while the lines are
    // shown; on the calculation page both are.
    for (const EditingTool &tool : kEditingTools) {
        if (qstrcmp(tool.id, "ID_Cancel") == 0)
            continue; // only the undo point enables it
        if (bar::Tool *t = m_bar.tool(QString::fromLatin1(tool.id)))
            t->setEnabled(tool.sheetOnly ? sheetTools : sheetTools || (edit && available));
    }
    // An undo point does not outlive edit mode: the empty label makes offerUndo drop it and
    // disable ID_Cancel.
    if (!edit && m_undoPoint)
        SetUndoPoint(QString());
}

// The lines are copied during this call, so a command has to call it before it changes the grid;
// afterwards the copy would already hold the change.
void ListGroupMatrix::SetUndoPoint(const QString &action)
{
    // An empty label offers nothing: the lines need not be kept.
    offerUndo(action, action.isEmpty() ? LinesUndoPoint{} : LinesUndoPoint{m_shownGroupIndex, linesShown()});
}

// The former point is dropped whatever happens next, which keeps the undo to one step. The new one
// is accepted only in edit mode, with a label, and if it belongs to the group now shown: a copy
// from group 3 is refused once group 4 is on screen.
void ListGroupMatrix::offerUndo(const QString &action, LinesUndoPoint before)
{
    bar::RedrawHold hold(m_bar);
    bar::Tool *cancel = m_bar.tool(QStringLiteral("ID_Cancel"));
    m_undoPoint.reset();
    if (SharedModeEdit != 1 || action.isEmpty() || m_shownGroupIndex <= 0 || before.group != m_shownGroupIndex) {
        cancel->setEnabled(false);
        cancel->setToolTip(msg(143));
        return;
    }
    // Accepting a point also marks the group changed, so lineEditCommitted sets no flag of its
    // own.
    m_undoPoint = std::move(before);
    BooklWasChanged = true;
    cancel->setEnabled(true);
    cancel->setToolTip(msg(143) + QLatin1Char(' ') + action);
}

// The copy goes to m_editStart and not to m_undoPoint, so the undo offered so far stays until the
// edit is committed.
void ListGroupMatrix::linesEditStarted()
{
    if (SharedModeEdit == 1 && m_shownGroupIndex > 0)
        m_editStart = LinesUndoPoint{m_shownGroupIndex, linesShown()};
}

// Serves an edit that ends without a commit, whose copy must not be offered by a later one. After
// a commit m_editStart is already empty and this changes nothing.
void ListGroupMatrix::linesEditEnded()
{
    m_editStart.reset();
}

void ListGroupMatrix::lineEditCommitted()
{
    // The undo brings the lines back as they were when the edit started.
    const QString label = undoLabel(2414, "Saisie");
    // The exchange empties m_editStart as it hands the copy over, so one copy serves one commit.
    // Without a copy, SetUndoPoint keeps the lines as they stand now.
    if (std::optional<LinesUndoPoint> before = std::exchange(m_editStart, std::nullopt))
        offerUndo(label, std::move(*before));
    else
        SetUndoPoint(label);
}

void ListGroupMatrix::FocusOnLines()
{
    ReinitTimer10();
    m_lines->setFocus();
}

// Rows and cells of the result count from 0, lineText from 1: cell 7 of row 2 here is lineText(3,
// 8). The empty row at the end of the grid is included.
QList<QStringList> ListGroupMatrix::linesShown() const
{
    QList<QStringList> rows;
    for (int row = 1; row <= m_lines->rowCount(); ++row) {
        QStringList cells;
        for (int column = 1; column <= kLineColumns; ++column)
            cells << lineText(row, column);
        rows << cells;
    }
    return rows;
}

// Rewrites the grid from the given texts, with the grid's own signals blocked so that filling it
// is not announced as cell changes. Rows beyond the list are cut off by setRowCount.
void ListGroupMatrix::showLines(const QList<QStringList> &rows)
{
    m_filling = true;
    {
        const QSignalBlocker blocker(m_lines);
        m_lines->setRowCount(int(rows.size()));
        for (int row = 0; row < rows.size(); ++row)
            for (int column = 0; column < kLineColumns; ++column) {
                const QString text = rows[row].value(column);
                // An existing item is reused and its UserRole text renewed with it, or the last
                // committed text would still be the former one. An empty cell without an item
                // stays without one.
                if (QTableWidgetItem *item = m_lines->item(row, column)) {
                    item->setText(text);
                    item->setData(Qt::UserRole, text);
                } else if (!text.isEmpty()) {
                    m_lines->setItem(row, column, lineCell(column, text));
                }
            }
        // One empty row always follows the lines.
        bool lastEmpty = false;
        if (!rows.isEmpty())
            lastEmpty = std::all_of(rows.last().begin(), rows.last().end(),
                                    [](const QString &text) { return text.trimmed().isEmpty(); });
        // A list that already ends in an empty row gets no second one: three lines and their empty
        // row stay four rows, while four filled rows become five. An empty list leaves lastEmpty
        // false, so the grid still gets one row.
        if (!lastEmpty)
            m_lines->insertRow(m_lines->rowCount());
    }
    m_filling = false;
    m_lines->viewport()->update();
}

void ListGroupMatrix::cancelToUndoPoint()
{
    // Another group may be shown since the point was taken. Writing the rows back would then put
    // one group's lines into another, so the point is dropped instead.
    if (SharedModeEdit != 1 || !m_undoPoint || m_undoPoint->group != m_shownGroupIndex) {
        SetUndoPoint(QString());
        FocusOnLines();
        return;
    }
    // Comes before the rows are read: if it commits a cell through lineEditCommitted, the point
    // then in force is the one from the start of that edit.
    m_lines->finishEdit();
    const QList<QStringList> rows = m_undoPoint->rows;
    const int row = m_lines->currentRow(), column = m_lines->currentColumn();
    showLines(rows);
    // The restored lines may be fewer than those just shown; if the former row is gone, no current
    // cell is set.
    if (row >= 0 && row < m_lines->rowCount())
        m_lines->setCurrentCell(row, std::max(0, column));
    // There is no redo: the point goes once its rows are back. An empty label leaves
    // BooklWasChanged alone, hence the assignment that follows.
    SetUndoPoint(QString());
    BooklWasChanged = true; // the lines as they were are saved when the group is left
    FocusOnLines();
}

// Copies the first selected range, or the current cell when nothing is selected, and leaves the
// clipboard alone when there is neither. Tabs part the cells and a line feed ends each row, the
// form pasteLines splits again.
void ListGroupMatrix::copyLines()
{
    const QList<QTableWidgetSelectionRange> ranges = m_lines->selectedRanges();
    QTableWidgetSelectionRange range = ranges.isEmpty() ? QTableWidgetSelectionRange() : ranges.first();
    if (ranges.isEmpty()) {
        const int row = m_lines->currentRow(), column = m_lines->currentColumn();
        if (row < 0 || column < 0)
            return;
        range = QTableWidgetSelectionRange(row, column, row, column);
    }
    QStringList rows;
    for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
        QStringList cells;
        for (int column = range.leftColumn(); column <= range.rightColumn(); ++column)
            if (!m_lines->isColumnHidden(column))
                cells << lineText(row + 1, column + 1);
        rows << cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(rows.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// Works in two passes: the first checks the values and gathers them without touching the grid, the
// second lays them over a copy of the lines and shows that. A return during the first pass
// therefore leaves the lines unchanged.
void ListGroupMatrix::pasteLines()
{
    const int top = m_lines->currentRow(), left = m_lines->currentColumn();
    QString text = QApplication::clipboard()->text();
    text.remove(QLatin1Char('\r'));
    // Takes off the one line feed copyLines puts at the end; otherwise the split would give a last
    // empty row and blank a cell below the pasted ones.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (top < 0 || left < 0 || text.isEmpty()) {
        QApplication::beep();
        return;
    }
    // Every cell is checked as if it were typed; one refused cell pastes nothing.
    struct Pasted
    {
        int row, column;
        QString text;
    };
    QList<Pasted> cells;
    const QStringList rows = text.split(QLatin1Char('\n'));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList values = rows[r].split(QLatin1Char('\t'));
        const int row = top + r;
        for (int c = 0; c < values.size(); ++c) {
            const int column = left + c + 1; // 1-based
            // Three values pasted from grid column 7, counted from 0, go to columns 8, 9 and 10
            // counted from 1; the 10 stops the whole paste.
            if (column > kTypedLineColumns) {
                showMessage(groupBrowserText(6919), MessageIcon::Exclamation, QString());
                return;
            }
            // A line naming a group database: its own database (column 8)
            // as pasted with it, else as the row holds it.
            const int databaseIndex = 7 - left;
            // Column 8 is 7 counted from 0, so 7 - left is its place among the pasted values: 2
            // when pasting from column 5, and -1 from column 8, where the grid's own text is used.
            // A row beyond the grid gives an empty text.
            const QString database = databaseIndex >= 0 && databaseIndex < values.size()
                                         ? values[databaseIndex]
                                         : (row < m_lines->rowCount() ? lineText(row + 1, 8) : QString());
            const bool groupLine = database.contains(QLatin1String(".GRP"), Qt::CaseInsensitive);
            const TypedCell typed = typedLineCell(column, values[c], groupLine, groupBrowserText(5171), groupBrowserText(5030));
            if (typed.refusal != 0) {
                showMessage(groupBrowserText(6919), MessageIcon::Exclamation, QString());
                return;
            }
            cells.append({row, column - 1, typed.text});
        }
    }
    QList<QStringList> shown = linesShown();
    // Rows are added as needed: with four rows shown, a cell for row 5, counted from 0, brings
    // them to six. showLines then adds the empty row if the last one is filled.
    for (const Pasted &cell : cells) {
        while (shown.size() <= cell.row)
            shown.append(QStringList(kLineColumns, QString()));
        shown[cell.row][cell.column] = cell.text;
    }
    showLines(shown);
    BooklWasChanged = true;
}

// Captions go to sheet row 1 and grid row n to sheet row n + 1. A hidden column leaves its sheet
// column blank instead of shifting the others, which keeps the column numbers equal to those
// setLinesPrintArea computes.
void ListGroupMatrix::writePlainLines(sheet::Workbook &book) const
{
    for (int column = 1; column <= m_lines->columnCount(); ++column)
        if (const QTableWidgetItem *heading = m_lines->horizontalHeaderItem(column - 1);
            heading && !m_lines->isColumnHidden(column - 1))
            book.setText(1, 1, column, heading->text().trimmed());
    for (int row = 1; row <= m_lines->rowCount(); ++row)
        for (int column = 1; column <= m_lines->columnCount(); ++column)
            if (!m_lines->isColumnHidden(column - 1))
                enterText(book, 1, row + 1, column, lineText(row, column));
    // The columns as wide as the grid shows them, in characters.
    const int character = std::max(1, m_lines->fontMetrics().averageCharWidth());
    // The division is made in double, so part of a character is kept: 150 pixels at 8 per
    // character give 18.75. The lower bound of 1 rules out a division by zero.
    for (int column = 1; column <= m_lines->columnCount(); ++column)
        if (!m_lines->isColumnHidden(column - 1))
            book.setColumnWidth(1, column, column, double(m_lines->columnWidth(column - 1)) / character);
}

// Without a selection the print areas set earlier stay; with one they are all replaced, one area
// for each selected range.
void ListGroupMatrix::setLinesPrintArea()
{
    const QList<QTableWidgetSelectionRange> ranges = m_lines->selectedRanges();
    if (ranges.isEmpty())
        return;
    // Row 1 of the printed sheet holds the captions: the lines start on row 2.
    m_linesPageSetup.printAreas.clear();
    // The grid counts from 0 and the sheet from 1, with the captions on top: rows 0 to 2 of
    // columns 1 to 3 become {2, 2, 4, 4}.
    for (const QTableWidgetSelectionRange &range : ranges)
        m_linesPageSetup.printAreas.push_back(
            {range.topRow() + 2, range.leftColumn() + 1, range.bottomRow() + 2, range.rightColumn() + 1});
}

namespace {

// The workbook the lines print from: the captions repeated on every page.
sheet::PrintOptions linesPrintOptions(const QString &title)
{
    sheet::PrintOptions options;
    options.documentName = title;
    options.title = title;
    options.pageNumbers = true;
    return options;
}

// The lines' page setup given to the book, the captions' row repeated.
void setLinesPage(sheet::Workbook &book, sheet::PageSetup setup)
{
    // The setup is a copy, so the title rows go to the book and m_linesPageSetup stays as the user
    // set it.
    setup.titleFirstRow = setup.titleLastRow = 1;
    book.setPageSetup(1, setup);
}

} // namespace

// The book is declared before the preview and so outlives it. It holds the lines as they were when
// the command ran.
void ListGroupMatrix::previewLines()
{
    sheet::Workbook book;
    writePlainLines(book);
    setLinesPage(book, m_linesPageSetup);
    sheet::PrintPreview preview(book, 1, linesPrintOptions(m_linesTitle->text()), this);
    preview.setObjectName(QStringLiteral("GroupLinesPreview"));
    preview.exec();
}

// Fills its workbook by the same steps as previewLines; a change to one has to be made in the
// other for the paper to match the preview.
void ListGroupMatrix::printLines()
{
    sheet::Workbook book;
    writePlainLines(book);
    setLinesPage(book, m_linesPageSetup);
    sheet::printSheet(book, 1, true, this, linesPrintOptions(m_linesTitle->text()));
}

// Unless the dialog is accepted m_linesPageSetup stays untouched. Accepting replaces the whole
// structure, which also holds the print areas.
void ListGroupMatrix::setUpLinesPage()
{
    sheet::PageSetupDialog dialog(m_linesPageSetup, this);
    if (dialog.exec() == QDialog::Accepted)
        m_linesPageSetup = dialog.pageSetup();
}

// Answers whether the id belongs to this band, not whether the command did anything: a beep
// outside edit mode still returns true.
bool ListGroupMatrix::runEditingTool(const QString &id)
{
    const auto is = [&](const char *name) { return id.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    const bool known = std::any_of(std::begin(kEditingTools), std::end(kEditingTools),
                                   [&](const EditingTool &tool) { return is(tool.id); });
    if (!known)
        return false;
    // The page goes first because the same ids act on its sheet while it is shown; when it answers
    // false, the lines get the command.
    if (calculationPageShown() && runCalculationPageTool(id))
        return true;
    // Tested before the edit mode check below, since cancelToUndoPoint makes its own and drops a
    // point that no longer applies.
    if (is("ID_Cancel")) {
        cancelToUndoPoint();
        return true;
    }
    if (SharedModeEdit != 1 || m_shownGroupIndex <= 0) {
        QApplication::beep();
        return true;
    }
    // Ends an open cell edit first, so that the undo copy, the clipboard and the printout are
    // taken from the grid after it.
    m_lines->finishEdit();
    if (is("ID_PrintArea")) {
        SetUndoPoint(undoLabel(6992, "Zone d'impression"));
        setLinesPrintArea();
    } else if (is("ID_PrintPreview")) {
        SetUndoPoint(QString());
        previewLines();
    } else if (is("ID_Print")) {
        SetUndoPoint(QString());
        printLines();
    } else if (is("ID_PageSetup")) {
        SetUndoPoint(QString());
        setUpLinesPage();
    } else if (is("ID_Copier")) {
        SetUndoPoint(undoLabel(1809, "Copier"));
        copyLines();
    } else if (is("ID_Coller")) {
        SetUndoPoint(undoLabel(1622, "Coller"));
        pasteLines();
    } else {
        // The calculation page's own tools whose part of the suite is not there yet.
        bar::Tool *tool = m_bar.tool(id);
        // Reached by the sheet's tools when the calculation page is not shown or did not take
        // them. Returns at once, without moving the focus to the lines.
        ShowCommandNotAvailable(tool ? tool->caption() : id);
        return true;
    }
    FocusOnLines();
    return true;
}

} // namespace kz
