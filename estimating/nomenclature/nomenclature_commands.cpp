/*
 * Ties the tools of the command bar to the nomenclature view and does their work: display
 * settings, choice of branch, copy, paste, glossary and order export. registerNomenclatureCommands
 * enters the handlers; when one runs it looks up the active estimate and does nothing unless view
 * N is shown. Setting handlers read the settings, change them, write them back and ask for a
 * rebuild. Copying has two destinations: the text of a single cell stays in memory, while a whole
 * row goes to the buffer database under a sixteen-character key. Pasting commits cell by cell,
 * then recalculates the tasks touched and rolls up the prices once.
 */
#include "nomenclature_commands.h"
#include "order_dialog.h"

#include "nomenclature_carry.h"
#include "nomenclature_refresh.h"
#include "nomenclature_state.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/commandbar/key_combos.h"
#include "estimating/commandbar/later_parts.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/cell_commit.h"
#include "estimating/minute/glossary_store.h"
#include "estimating/minute/line_clipboard.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_opening.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSet>
#include <functional>

namespace kz {

using namespace MinuteField;

namespace {

constexpr int kSheet = kMinuteSheet;
// The most rows one paste writes.
constexpr int kMostPastedRows = 1001;
// A key that starts with this makes CopyRowFromNoms write a second copy of the line, numbered by
// the last three characters of the key.
constexpr const char *kGlossaryKeyStart = "GLOSSARY--";

// The text a single cell copied in view N holds for the next paste.
QString &copiedCellText()
{
    // One text for the whole program, so a cell copied in one estimate can be pasted in another.
    // It is empty until the first cell is copied, and copying a whole row leaves it as it was.
    static QString text;
    return text;
}

// Null when no estimate is active or when it shows another view. The handlers rely on this test
// and simply return on null.
EstimateContext *nomenclatureEstimate()
{
    EstimateContext *estimate = activeEstimateContext();
    return estimate && estimate->view() == View::N ? estimate : nullptr;
}

// Null as long as the host has given no way to reach its grid; the callers test for it.
sheet::SheetView *nomenclatureView(EstimateContext &estimate)
{
    const NomenclatureHost &host = nomenclatureState(estimate).host;
    return host.grid ? host.grid() : nullptr;
}

void warn(int message)
{
    QApplication::beep();
    showMessage(msg(message), MessageIcon::Exclamation, msg(4628));
}

bool isLineRow(const sheet::Workbook &book, int row)
{
    const double line = book.number(kSheet, row, 3);
    return book.text(kSheet, row, 2).size() == 16 && line >= 0 && line < 10000;
}

// The locked flag of a cell counts only while the sheet is protected; on an unprotected sheet this
// is false for every cell.
bool lockedForUser(const sheet::Workbook &book, int row, int column)
{
    return book.isSheetProtected(kSheet) && book.format(kSheet, row, column).locked;
}

// The code a copied kind or list entry stands for: "07 - Name" gives "07",
// "Name [07]" (names first) the digits before the closing bracket.
QString codeOfCopiedText(const QString &text, int digits, bool nameFirst)
{
    // With two digits, "Name [07]" has 9 characters and the code is taken from position 9 - 1 - 2
    // = 6, just before the bracket. A text no longer than the code itself is returned whole, so a
    // bare "07" stays "07".
    if (nameFirst)
        return text.size() > digits ? text.mid(text.size() - 1 - digits, digits) : text;
    return text.left(digits);
}

// One value committed into the line of `row` as typed: true when it went
// through (the cell then shows what the commit left).
bool commitCell(EstimateContext &estimate, int row, int column, QString text)
{
    // The order is fixed: the lock is tested, the cell is prepared, and only then is the text
    // committed, since CommitMinuteCell is told neither row nor column. The text is a copy because
    // the commit may alter it, and the altered text is what the cell receives. A database error is
    // not caught here but passes to the caller.
    if (CheckMinuteCellLocked(estimate, row, column).message)
        return false;
    if (!PrepareMinuteCellEdit(estimate, row, column))
        return false;
    CommitMinuteCell(estimate, text);
    estimate.workbook(kMinuteWorkbook).setEntry(kSheet, row, column, text);
    return true;
}

/* The command bar's tools */

// A setting changed from the bar: kept in the estimate's options, the
// estimate marked modified and the view rebuilt.
void changeSettings(EstimateContext &estimate, const std::function<void(NomenclatureSettings &)> &change)
{
    // The settings are read afresh and written back whole, so a change to one of them keeps the
    // others as stored.
    NomenclatureSettings settings = readNomenclatureSettings(estimate);
    change(settings);
    writeNomenclatureSettings(estimate, settings);
    estimate.SetNeedToSave();
    RequestNomenclatureRebuild(estimate);
}

// The key is the position of the chosen caption in the list of names. Empty names are skipped, so
// they cannot match an empty combo, and without a match the key is 0. The loop does not stop at a
// match: of two equal names the later one counts.
void keyChosen(const char *toolId, bool first)
{
    EstimateContext *estimate = nomenclatureEstimate();
    bar::CommandBar *bar = mainCommandBar();
    if (!estimate || !bar)
        return;
    const bar::Tool *combo = bar->tool(QString::fromLatin1(toolId));
    if (!combo)
        return;
    nomenclatureState(*estimate).ExitPaging = -1;
    const QStringList &names = first ? KeyOneNames() : KeyTwoNames();
    int key = 0;
    for (int k = 0; k < int(names.size()); ++k) {
        if (!names[k].isEmpty() && names[k] == combo->text())
            key = k;
    }
    changeSettings(*estimate, [&](NomenclatureSettings &settings) { (first ? settings.TheKeyOne : settings.TheKeyTwo) = key; });
}

// The position in the list is stored as it is. 0 means no grouping, 1 and 2 are the grouped
// displays, and PasteInNOM refuses to work in 2. Positions outside this range, such as -1 for no
// choice, change nothing.
void groupingChosen()
{
    EstimateContext *estimate = nomenclatureEstimate();
    bar::CommandBar *bar = mainCommandBar();
    const bar::Tool *combo = bar ? bar->tool(QStringLiteral("ID_GroupedStatus")) : nullptr;
    if (!estimate || !combo)
        return;
    const int index = combo->listIndex();
    if (index < 0 || index > 2)
        return;
    changeSettings(*estimate, [index](NomenclatureSettings &settings) { settings.NomGroupTheRows = index; });
}

// A missing bar or tool reads as unchecked.
bool toolChecked(const char *toolId)
{
    bar::CommandBar *bar = mainCommandBar();
    const bar::Tool *tool = bar ? bar->tool(QString::fromLatin1(toolId)) : nullptr;
    return tool && tool->isChecked();
}

// Line mode and grouping exclude each other. Switching line mode on sets the grouping to 0, shows
// that entry and disables the combo; switching it off enables the combo again but does not bring
// back the earlier grouping.
void lineModeClicked()
{
    EstimateContext *estimate = nomenclatureEstimate();
    if (!estimate)
        return;
    const bool lineMode = toolChecked("ID_Modeligne");
    changeSettings(*estimate, [lineMode](NomenclatureSettings &settings) {
        settings.NomRowMode = lineMode;
        if (lineMode)
            settings.NomGroupTheRows = 0;
        if (bar::CommandBar *bar = mainCommandBar()) {
            if (bar::Tool *grouping = bar->tool(QStringLiteral("ID_GroupedStatus"))) {
                if (lineMode)
                    grouping->setListIndex(0);
                grouping->setEnabled(!lineMode);
            }
        }
    });
}

// A switch of the bar kept as one of the settings.
void switchClicked(const char *toolId, bool NomenclatureSettings::*setting)
{
    // The setting comes as a pointer to a member, so any yes-or-no setting can share this handler;
    // the value stored is the state the tool shows when the handler runs.
    EstimateContext *estimate = nomenclatureEstimate();
    if (!estimate)
        return;
    const bool on = toolChecked(toolId);
    changeSettings(*estimate, [setting, on](NomenclatureSettings &settings) { settings.*setting = on; });
}

void valuedLinesClicked()
{
    switchClicked("ID_RemoveNonValuedRows", &NomenclatureSettings::NomHideNVRows);
}

// The grid lines change no row: the nomenclature is rebuilt where the user
// stands, on the very row he was on (not merely the first row of the same
// article) and in the same column.
void gridLinesClicked()
{
    EstimateContext *estimate = nomenclatureEstimate();
    if (!estimate)
        return;
    // Set before switchClicked is called, because that call requests the rebuild which is to find
    // it.
    nomenclatureState(*estimate).MustRefreshOnceMoreNoms = -1;
    switchClicked("ID_Afficherlagrille", &NomenclatureSettings::NomShowGrid);
}

// An empty code means that nothing was chosen, and then neither the selector nor the combo
// changes. A code without a label is the root.
void branchChosen()
{
    EstimateContext *estimate = nomenclatureEstimate();
    if (!estimate)
        return;
    NomenclatureState &state = nomenclatureState(*estimate);
    if (!state.host.chooseBranch)
        return;
    const auto [code, label] = state.host.chooseBranch();
    if (code.isEmpty())
        return;
    // The whole estimate is chosen by its root, and selects no branch.
    state.TheNomTreeSelector = label.isEmpty() ? QString() : code;
    // The combo's list is reduced to the one entry just chosen, so it shows the branch without
    // holding the tree. The root has no label and gets a text from the message table.
    if (bar::CommandBar *bar = mainCommandBar()) {
        if (bar::Tool *combo = bar->tool(QStringLiteral("ID_SelectTheTree"))) {
            combo->clearList();
            combo->addListEntry(label.isEmpty() ? msg(2177) : label);
            combo->setListIndex(0);
        }
    }
    RequestNomenclatureRebuild(*estimate);
}

// There are three outcomes: a whole row goes to the buffer database, one cell gives its text, and
// any other selection gets a message. A row is whole when the selection is one row high and
// reaches from the first column to the last one of the sheet.
void copyInNomenclature()
{
    EstimateContext *estimate = nomenclatureEstimate();
    sheet::SheetView *view = estimate ? nomenclatureView(*estimate) : nullptr;
    if (!view)
        return;
    const sheet::Workbook &book = estimate->workbook(kMinuteWorkbook);
    const sheet::Area selection = view->selection();
    const bool oneCell = selection.firstRow == selection.lastRow && selection.firstColumn == selection.lastColumn;
    const bool wholeRow = selection.firstRow == selection.lastRow && selection.firstColumn <= 1
                          && selection.lastColumn >= book.maxColumn(kSheet);
    if (wholeRow) {
        if (!isLineRow(book, selection.firstRow)) {
            QApplication::beep();
            return;
        }
        CopyRowFromNoms(*estimate, *view, kCopyBufferKey);
    } else if (oneCell) {
        copiedCellText() = book.text(kSheet, selection.firstRow, selection.firstColumn);
    } else {
        showMessage(msg(7230), MessageIcon::Information, msg(4628));
    }
}

// The glossary tool: the line of the one whole row selected becomes the
// glossary entry the user chooses.
void glossaryInNomenclature()
{
    EstimateContext *estimate = nomenclatureEstimate();
    sheet::SheetView *view = estimate ? nomenclatureView(*estimate) : nullptr;
    if (!view)
        return;
    const sheet::Workbook &book = estimate->workbook(kMinuteWorkbook);
    const sheet::Area selection = view->selection();
    const bool wholeRow = selection.firstRow == selection.lastRow && selection.firstColumn <= 1
                          && selection.lastColumn >= book.maxColumn(kSheet);
    if (!wholeRow) {
        showMessage(msg(7730), MessageIcon::Information, msg(4628));
        return;
    }
    if (!isLineRow(book, selection.firstRow)) {
        QApplication::beep();
        return;
    }
    const NomenclatureHost &host = nomenclatureState(*estimate).host;
    // Without a chooser the entry is 0, which the range test below treats like a choice given up.
    const int entry = host.chooseGlossaryEntry ? host.chooseGlossaryEntry() : 0;
    if (entry < 1 || entry > kGlossaryEntries)
        return;
    // The glossary is marked as modified only if the copy went through.
    if (CopyRowFromNoms(*estimate, *view, GlossaryEntryKey(entry)))
        GlossaryModified = true;
}

void pasteInNomenclature()
{
    EstimateContext *estimate = nomenclatureEstimate();
    sheet::SheetView *view = estimate ? nomenclatureView(*estimate) : nullptr;
    if (view)
        PasteInNOM(*estimate, *view, copiedCellText());
}

} // namespace

// The commands are entered with the view letter "N", the combo handlers without one, so for the
// combos the test in nomenclatureEstimate is what keeps them to this view.
void registerNomenclatureCommands()
{
    CommandRegistry &combos = comboChangeRegistry();
    combos.add(QStringLiteral("ID_KeyOne"), [] { keyChosen("ID_KeyOne", true); });
    combos.add(QStringLiteral("ID_KeyTwo"), [] { keyChosen("ID_KeyTwo", false); });
    combos.add(QStringLiteral("ID_GroupedStatus"), &groupingChosen);
    // The branch combo has two handlers: a change of its text only asks for a rebuild, while
    // dropping it down opens the chooser that sets the branch.
    combos.add(QStringLiteral("ID_SelectTheTree"), [] {
        if (EstimateContext *estimate = nomenclatureEstimate())
            RequestNomenclatureRebuild(*estimate);
    });
    // The branch of the tree whose lines are listed, picked in the tree's chooser.
    comboDropDownRegistry().add(QStringLiteral("ID_SelectTheTree"), &branchChosen);
    CommandRegistry &registry = commandRegistry();
    registry.add(QStringLiteral("ID_Modeligne"), "N", &lineModeClicked);
    registry.add(QStringLiteral("ID_RemoveNonValuedRows"), "N", &valuedLinesClicked);
    registry.add(QStringLiteral("ID_Afficherlagrille"), "N", &gridLinesClicked);
    registry.add(QStringLiteral("ID_RefreshNOM"), "N", [] {
        if (EstimateContext *estimate = nomenclatureEstimate())
            RefreshTheNoms(*estimate);
    });
    registry.add(QStringLiteral("ID_Exportverssystèmedecommande"), "N", [] {
        if (EstimateContext *estimate = nomenclatureEstimate())
            ExportToNomOrder(*estimate);
    });
    // Two tool names lead to the same handler, for copying here and for pasting below.
    for (const char *tool : {"ID_Copy", "ID_ButtonCopy"})
        registry.add(QString::fromLatin1(tool), "N", &copyInNomenclature);
    for (const char *tool : {"ID_Paste", "ID_ButtonPaste"})
        registry.add(QString::fromLatin1(tool), "N", &pasteInNomenclature);
    registry.add(QStringLiteral("ID_Glossaire"), "N", &glossaryInNomenclature);
    registry.add(QStringLiteral("ID_Reporterlesvaleurs"), "N", [] {
        if (EstimateContext *estimate = nomenclatureEstimate())
            if (sheet::SheetView *view = nomenclatureView(*estimate))
                ReportAllValues(*estimate, *view);
    });
}

// Says which fields a paste may fill down several rows: seven descriptive texts. Prices, kinds and
// added fields are refused there and can be pasted into one cell at a time.
bool nomenclaturePasteDownAllowed(int field)
{
    // The zipped sheets and documents of DataTextString are never overwritten by a paste.
    for (int allowed : {Description, Unit, Supplier, Reference, Familly, UserDefinedField, DatabaseSource}) {
        if (field == allowed)
            return true;
    }
    return false;
}

// A task code that is not sixteen characters long skips the recalculation, but the prices are
// still rolled up and the view rebuilt. Database errors are left to the caller.
void AfterNomenclatureCommit(EstimateContext &estimate, const QString &task)
{
    if (task.size() == 16)
        RecalculateTaskAndWriteTotals(estimate, task);
    estimate.rollUpPrices();
    nomenclatureState(estimate).MustRefreshOnceMoreNoms = -1;
    RequestNomenclatureRebuild(estimate);
}

// The checks on the selection come first, so a refused paste has written nothing. The text is then
// reduced to its code where the column wants one, the cells are committed, and the tasks collected
// on the way are recalculated at the end, each once however many of its lines were written.
void PasteInNOM(EstimateContext &estimate, sheet::SheetView &view, const QString &copiedText)
{
    sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const MinuteGridState &grid = minuteGridState(estimate);
    const sheet::Area selection = view.selection();
    if (readNomenclatureSettings(estimate).NomGroupTheRows == 2)
        return warn(7653);
    if (selection.firstColumn != selection.lastColumn)
        return warn(7651);
    const int column = selection.firstColumn;
    const int field = GetTheStoredColInt(grid, column);
    const bool oneCell = selection.firstRow == selection.lastRow;
    if (!oneCell && !nomenclaturePasteDownAllowed(field))
        return warn(7652);
    // A single cell may be of any field from 0 to LastAddedField, a far wider choice than for
    // several rows; columns that stand for no such field are refused.
    if (oneCell && (field < 0 || field > LastAddedField)) {
        QApplication::beep();
        return;
    }
    // The selection may have been drawn upwards, so its rows are put in order and kept between 1
    // and the last row of the sheet.
    int first = std::max(1, std::min(selection.firstRow, selection.lastRow));
    const int last = std::min(std::max(selection.firstRow, selection.lastRow), book.maxRow(kSheet));
    // Rows 1 to 1001 differ by 1000 and pass; rows 1 to 1002 differ by 1001 and are refused.
    if (last - first >= kMostPastedRows) {
        QApplication::beep();
        return;
    }

    // A kind or a list entry is pasted as its code, as its list would enter it.
    QString text = copiedText;
    const bool nameFirst = kindTextsNameFirst(estimate);
    // Kinds have two-digit codes: "07 - Name" is pasted as "07".
    if (field == LocalDouble || field == SupplyKind || field == TimeKind) {
        text = codeOfCopiedText(text, 2, nameFirst);
    } else if (field >= FirstAddedField && field <= LastAddedField) {
        // An added field takes a code only when its descriptor ties it to a list: ListBox is -1
        // and SummarySheet lies from 20 to 37, both included. Such a code has three digits, so
        // "012 - Name" is pasted as "012". Other added fields take the text whole.
        const MinuteColumnDescriptor &descriptor = columnLayouts(estimate).MinuteColumns[size_t(field)];
        if (descriptor.ListBox == -1 && descriptor.SummarySheet >= 20 && descriptor.SummarySheet <= 37)
            text = codeOfCopiedText(text, 3, nameFirst);
    }

    QSet<QString> tasks;
    try {
        if (oneCell) {
            if (lockedForUser(book, first, column) || !isLineRow(book, first)) {
                QApplication::beep();
                return;
            }
            // The task is read before the commit, so the one recalculated is the one the row
            // showed when the paste began.
            const QString task = book.text(kSheet, first, 2);
            if (commitCell(estimate, first, column, text))
                tasks.insert(task);
        } else {
            const bool repaint = view.repaintEnabled();
            view.setRepaintEnabled(false);
            // The hidden rows just above the selection belong to it.
            while (first > 1 && book.isRowHidden(kSheet, first - 1))
                --first;
            for (int row = first; row <= last; ++row) {
                if (!isLineRow(book, row) || lockedForUser(book, row, column))
                    continue;
                const sheet::CellFormat format = book.format(kSheet, row, column);
                // A cell with this fill is passed over like a locked one, without a message.
                if (format.pattern == 1 && format.patternForeground == 0xff000000u)
                    continue;
                const int line = int(book.number(kSheet, row, 3));
                if (line < 1 || line > 9999)
                    continue;
                const QString task = book.text(kSheet, row, 2);
                if (commitCell(estimate, row, column, text))
                    tasks.insert(task);
            }
            // The selection is set to the range actually worked on, with the hidden rows that were
            // added above it.
            view.setSelection(sheet::Area{first, column, last, column});
            view.setRepaintEnabled(repaint);
        }
    } catch (const db::Error &error) {
        // The error ends the paste at that row, but the method goes on: tasks whose cells were
        // already committed are still recalculated below.
        ReportOperationFailure(error.number(), error.description());
    }
    for (const QString &task : std::as_const(tasks)) {
        // Each task has its own try block, so an error in one is reported and the next ones are
        // still recalculated.
        try {
            RecalculateTaskAndWriteTotals(estimate, task);
        } catch (const db::Error &error) {
            ReportOperationFailure(error.number(), error.description());
        }
    }
    // If no cell was committed there is nothing to roll up or rebuild, and only the repaint and
    // the focus below remain.
    if (!tasks.isEmpty()) {
        estimate.rollUpPrices();
        nomenclatureState(estimate).MustRefreshOnceMoreNoms = -1;
        RequestNomenclatureRebuild(estimate);
    }
    view.refresh();
    estimate.GiveFocusTOActiveControl();
}

bool CopyRowFromNoms(EstimateContext &estimate, sheet::SheetView &view, const QString &bufferTask)
{
    if (bufferTask.size() != 16) {
        QApplication::beep();
        return false;
    }
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const int row = view.activeRow();
    if (!isLineRow(book, row)) {
        QApplication::beep();
        return false;
    }
    const QString task = book.text(kSheet, row, 2);
    const int line = int(book.number(kSheet, row, 3));
    try {
        // The copies read what the estimate holds committed.
        CommitAndBeginTrans(estimate, false, QString());
        const QString source = estimate.WPRObject().path();
        // The buffer is opened in a workspace of its own, so the transaction below covers the
        // buffer and not the estimate.
        db::Workspace workspace;
        db::Database buffer = workspace.openDatabase(bufferDatabasePath());
        // One transaction: a failure leaves the buffer as it was.
        db::TransactionGuard guard(workspace);
        const QString minute = QStringLiteral("Minute");
        buffer.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {bufferTask});
        // The copied rows first arrive under the code of their own task, and the updates below
        // take every row with that code. Rows already there would be carried along, so they are
        // removed first.
        buffer.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {task});
        buffer.copyRowsFrom(minute, source, minute, QStringLiteral("TaskIndex = ? AND LineNumber = ?"), {task, line});
        buffer.execute(QStringLiteral("UPDATE Minute SET LineNumber = 1 WHERE TaskIndex = ?"), {task});
        buffer.execute(QStringLiteral("UPDATE Minute SET TaskIndex = ? WHERE TaskIndex = ?"), {bufferTask, task});
        buffer.copyRowsFrom(minute, source, minute, QStringLiteral("TaskIndex = ? AND LineNumber = 0"), {task});
        buffer.execute(QStringLiteral("UPDATE Minute SET TaskIndex = ? WHERE TaskIndex = ?"), {bufferTask, task});
        if (bufferTask.startsWith(QLatin1String(kGlossaryKeyStart), Qt::CaseInsensitive)) {
            // A key ending in "012" gives entry 12; an ending that is not a number gives 0.
            const int entry = bufferTask.right(3).toInt();
            const QString image = QStringLiteral("GLOSSARY-IMAGE-X");
            // All the images share one task and are told apart by line number, which is the entry.
            // Only this entry's image is replaced, and the others stay.
            buffer.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), {image, entry});
            buffer.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {task});
            buffer.copyRowsFrom(minute, source, minute, QStringLiteral("TaskIndex = ? AND LineNumber = ?"),
                                {task, line});
            buffer.execute(QStringLiteral("UPDATE Minute SET LineNumber = ? WHERE TaskIndex = ?"), {entry, task});
            buffer.execute(QStringLiteral("UPDATE Minute SET TaskIndex = ? WHERE TaskIndex = ?"), {image, task});
        }
        guard.commit();
    } catch (const db::Error &error) {
        showMessage(error.description(), MessageIcon::Exclamation, msg(4628));
        return false;
    }
    return true;
}

// The grid tells which line is meant, and the texts are read from its record. Outside view N this
// returns true at once and leaves the outputs untouched, so a caller cannot take true to mean that
// they were filled. `offset` counts from the cursor's row: -1 is the row above it.
bool SetTheNomRecordset(EstimateContext &estimate, sheet::SheetView &view, QString &description, QString &reference,
                        int offset, QString *freeField)
{
    if (estimate.view() != View::N)
        return true;
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const int row = view.activeRow() + offset;
    if (isLineRow(book, row)) {
        try {
            db::Recordset line = estimate.WPRObject().openRecordset(
                QStringLiteral("SELECT Description, Reference, FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
                {book.text(kSheet, row, 2), int(book.number(kSheet, row, 3))}, db::RecordsetType::Snapshot);
            if (!line.eof()) {
                // A null column is returned as an empty text.
                const auto text = [&](int field) { return line.value(field).isNull() ? QString() : line.value(field).toString(); };
                description = text(0);
                reference = text(1);
                if (freeField)
                    *freeField = text(2);
                // Only a record that was found returns here. A row that is not a line, a record
                // that is gone and a database error all go on to the same message and false.
                return true;
            }
        } catch (const db::Error &) {
            // Told below as a row without its line.
        }
    }
    showMessage(msg(1424) + QStringLiteral("\n\n") + msg(5315), MessageIcon::Information);
    estimate.GiveFocusTOActiveControl();
    return false;
}

// The order dialog is opened only when the rows are already grouped. Otherwise the user is asked,
// and a yes stores grouping 1 and requests the rebuild, but does not open the dialog: a further
// call does that, finding the grouping in place. Any other answer changes no setting.
void ExportToNomOrder(EstimateContext &estimate)
{
    NomenclatureSettings settings = readNomenclatureSettings(estimate);
    if (settings.NomGroupTheRows != 0) {
        ShowOrderDialog(estimate);
        return;
    }
    const MessageAnswer answer = showMessage(msg(4388) + QStringLiteral("\n\n") + msg(6824), MessageIcon::Question,
                                             msg(3064), MessageButtons::YesNo);
    if (answer != MessageAnswer::Yes) {
        estimate.GiveFocusTOActiveControl();
        return;
    }
    settings.NomGroupTheRows = 1;
    writeNomenclatureSettings(estimate, settings);
    estimate.SetNeedToSave();
    RequestNomenclatureRebuild(estimate);
}

} // namespace kz
