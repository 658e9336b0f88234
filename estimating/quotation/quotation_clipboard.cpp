/*
 * Carries out the clear, copy, cut, paste, insert and delete commands on the sheet shown in the
 * quotation grid. Each command reads the cursor and selection, sorts the target into the user's
 * own cells (special columns, free rows), description text or task data, and refuses what the
 * build has to keep. Task values go through the commit used for typing or through the WordProc
 * records, while description rows are changed on the bill and then recorded in the task's row
 * memo. Bill protection is lifted just around structural changes and cell transfers. Rows must be
 * changed before their memo is recorded, since the recording is given a row of the changed sheet.
 */
#include "quotation_clipboard.h"

#include "bill_cell_commit.h"
#include "quotation_build.h"
#include "quotation_settings.h"
#include "task_record.h"
#include "tree_cell_commit.h"
#include "tree_row_writer.h"

#include "common/message_table.h"
#include "common/ui/paste_special_dialog.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/tasktree/row_memo_records.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"
#include "common/window_helpers.h"
#include "platform/sheet/cell_address.h"

#include <QRegularExpression>

namespace kz {

namespace {

// Number of characters kept from the owner text when an owner is cleared, counted from the opening
// bracket and backslash, both included.
constexpr int kOwnerKeepLength = 10;

// Turns the sheet row into a position counted from 0, so kFirstTaskRow is position 0, and asks the
// catalog for that node. A row without a node answers false, as does a task without children.
bool hasSubTasks(EstimateContext &estimate, int treeRow)
{
    tree::TreeModel &catalog = estimate.Catalog();
    const tree::Node node = catalog.find(nodeKeyOfPosition(treeRow - kFirstTaskRow));
    return node && catalog.childCount(node) > 0;
}

void refuse()
{
    showMessage(msg(1409), MessageIcon::Exclamation);
}

// Commits `text` into (row, column) of the sheet shown as if typed, and
// stores in the cell what the commit hands back.
void commitAsTyped(EstimateContext &estimate, int row, int column, QString text)
{
    // The commit is given neither a sheet nor a column, so the cursor has to stand on the target
    // cell first. It stays there afterwards.
    GridCursor cursor = estimate.quotationCursor();
    cursor.row = row;
    cursor.column = column;
    estimate.setQuotationCursor(cursor);
    qint16 cancel = 0;
    int committedRow = row;
    CommitQuotationCell(estimate, text, cancel, committedRow);
    // A cancelled commit leaves the cell as it is; the text handed back is not stored.
    if (cancel)
        return;
    // As the grid stores a typed entry: "1,5" a number, a label's apostrophe
    // the mark of a text, a restored formula a formula.
    sheet::Workbook &book = estimate.quotation();
    // An entry the sheet cannot take, such as a malformed formula, is kept as plain text instead
    // of being lost.
    if (book.setEntry(cursor.sheet, row, column, text) != sheet::SheetError::None)
        book.setText(cursor.sheet, row, column, text);
}

// The code is read from the tree sheet and trimmed. A row without a code gives an empty string,
// which is what ends the walk over a branch in clearForcedBelow.
QString taskCodeOfTreeRow(EstimateContext &estimate, int treeRow)
{
    return estimate.quotation().text(kTreeSheet, treeRow, TreeColumn::Code).trimmed();
}

// Columns 5 to 7 of a task with sub-tasks: after the user agrees, every task
// without sub-tasks of its branch loses its forced prices (5, 6) or its
// forced coefficient (7), and the prices roll up.
void clearForcedBelow(EstimateContext &estimate, int treeRow, int column)
{
    const bool coefficient = column == TreeColumn::Coefficient;
    MessageRequest question;
    question.text = msg(coefficient ? 3087 : 1009);
    question.title = msg(coefficient ? 3088 : 1010);
    question.icon = MessageIcon::Question;
    question.buttons = MessageButtons::YesNo;
    if (prompts().message(question) != MessageAnswer::Yes) {
        estimate.GiveFocusTOActiveControl();
        return;
    }
    WindowsDisabledGuard disabled;
    const QString code = taskCodeOfTreeRow(estimate, treeRow);
    // Two characters of the code belong to each level, so the branch shares the first 2 × indent
    // characters. With an indent of 3, the first 6 characters are compared.
    const QString prefix = code.left(2 * ReturnIndent(code));
    db::Database &database = estimate.WPRObject();
    sheet::Workbook &book = estimate.quotation();
    // Tasks stand in screen order, so the branch is the unbroken run of rows below its parent that
    // carry the prefix. The empty-prefix test is essential: each string starts with an empty one,
    // and the walk would not stop at the end of the tasks.
    for (int row = treeRow + 1; taskCodeOfTreeRow(estimate, row).startsWith(prefix) && !prefix.isEmpty(); ++row) {
        // A parent inside the branch has its own sub-tasks further down the same walk, so it is
        // passed over and its prices come from the roll-up.
        if (hasSubTasks(estimate, row))
            continue;
        const QString leaf = taskCodeOfTreeRow(estimate, row);
        // Dropping the coefficient resets WPRForcedMode to 0 unless the price the task works by is
        // still forced: the total when WPRByTotal is set, otherwise the unit price. In the other
        // branch both prices go, and the mode survives only if a coefficient is still forced.
        if (coefficient)
            database.execute(QStringLiteral("UPDATE WordProc SET WPRForcedCoeff = NULL, WPRForcedMode = CASE WHEN "
                                            "(WPRByTotal <> 0 AND WPRForcedTotalPrice IS NULL) OR (WPRByTotal = 0 "
                                            "AND WPRForcedPricePerUnit IS NULL) THEN 0 ELSE WPRForcedMode END "
                                            "WHERE WPRIndex = ?"),
                             {leaf});
        else
            database.execute(QStringLiteral("UPDATE WordProc SET WPRForcedPricePerUnit = NULL, WPRForcedTotalPrice = "
                                            "NULL, WPRForcedMode = CASE WHEN WPRForcedCoeff IS NULL THEN 0 ELSE "
                                            "WPRForcedMode END WHERE WPRIndex = ?"),
                             {leaf});
        int billRow = 0;
        // Comes after the update of the same task, so that the sheet row is filled from the
        // changed record.
        X_PullBasicDataInSheet1(estimate, row, true, billRow, true);
        Q_UNUSED(book);
    }
    estimate.SetNeedToSave();
    // One roll-up after the walk is enough, because the parents' prices depend on the whole branch
    // having been changed.
    estimate.rollUpPrices();
    estimate.GiveFocusTOActiveControl();
}

// Empties the owner cell but keeps a tail of the stored text: 10 characters from the first "[\"
// on. "AB[\12345678xyz" becomes "[\12345678", and a text without that mark, or a null one, becomes
// empty.
void clearOwner(EstimateContext &estimate, int treeRow)
{
    estimate.quotation().setText(kTreeSheet, treeRow, TreeColumn::Owner, QString());
    db::Database &database = estimate.WPRObject();
    const QString code = taskCodeOfTreeRow(estimate, treeRow);
    db::Recordset rows = database.openRecordset(QStringLiteral("SELECT TheTaskOwner FROM WordProc WHERE WPRIndex = ?"),
                                                {code}, db::RecordsetType::Snapshot);
    QString owner = rows.eof() || rows.value(0).isNull() ? QString() : rows.value(0).toString();
    const qsizetype cut = owner.indexOf(QStringLiteral("[\\"));
    owner = cut < 0 ? QString() : owner.mid(cut, kOwnerKeepLength);
    database.execute(QStringLiteral("UPDATE WordProc SET TheTaskOwner = ? WHERE WPRIndex = ?"), {owner, code});
    // The record is written before the information is read again, so the reading meets the new
    // owner.
    estimate.SetNeedToSave();
    ReadInformation(estimate, false);
}

// Puts a quantity back to 0 through the normal commit. The task on the first task row is the
// exception: it gets 1, and the user is told so.
void clearQuantity(EstimateContext &estimate, int row, int column)
{
    // The two sheets number their rows differently. On the bill, the tree row is therefore looked
    // up in the row's TreeRow column before it is compared with the first task row.
    const bool totalLine = estimate.quotationCursor().sheet == kTreeSheet
                               ? row == kFirstTaskRow
                               : int(estimate.quotation().number(kBillSheet, row, BillColumn::TreeRow)) == kFirstTaskRow;
    if (totalLine) {
        commitAsTyped(estimate, row, column, QStringLiteral("1"));
        showMessage(msg(4244), MessageIcon::Exclamation);
    } else {
        commitAsTyped(estimate, row, column, QStringLiteral("0"));
    }
    ReadInformation(estimate, false);
}

// The bill's description rows `first` to `last` were changed: their heights
// follow and the task's memo records them.
void afterDescriptionChange(EstimateContext &estimate, int first, int last)
{
    // Heights are left alone when the user sets them by hand. Otherwise the text is fitted first
    // and the spacing rows get their height afterwards, so that the fitting does not undo it.
    if (quotationSettings(estimate).SetRowManual == 0) {
        fitBillRowsToText(estimate, first, last);
        HideBlankRows(estimate, first, last);
    }
    int row = first;
    QString task = kFindTaskFromRow;
    X_RecInWPRMemo(estimate, row, task, first);
}

// Clears one cell of the tree sheet, the way depending on its column. Rows above the first task or
// without a full-length task code are refused, so the helpers below can rely on a code that names
// a record.
void clearTreeCell(EstimateContext &estimate, int row, int column)
{
    sheet::Workbook &book = estimate.quotation();
    if (row < kFirstTaskRow || taskCodeOfTreeRow(estimate, row).size() != kTaskCodeLength) {
        refuse();
        return;
    }
    switch (column) {
    case TreeColumn::UnitPrice:
    case TreeColumn::TotalPrice:
    case TreeColumn::Coefficient:
        // A parent's price or coefficient comes from its branch, so the forced values are removed
        // below it after a question. A task without sub-tasks is handed to QuotationDeleteKey, and
        // a false result is shown as a refusal.
        if (hasSubTasks(estimate, row))
            clearForcedBelow(estimate, row, column);
        else if (!QuotationDeleteKey(estimate, row, column))
            refuse();
        return;
    case TreeColumn::Label:
    case TreeColumn::Unit:
        book.setText(kTreeSheet, row, column, QString());
        commitAsTyped(estimate, row, column, QString());
        ReadInformation(estimate, false);
        return;
    case TreeColumn::Owner:
        clearOwner(estimate, row);
        return;
    // The description shown on the tree belongs to the bill, so the text is cleared in the task's
    // first bill row. A number below kFirstTaskRow cannot be such a row, and nothing is touched
    // then.
    case TreeColumn::Description: {
        const int billRow = int(book.number(kTreeSheet, row, TreeColumn::FirstBillRow));
        if (billRow < kFirstTaskRow)
            return;
        book.setText(kBillSheet, billRow, BillColumn::Text, QString());
        // The bill is made the current sheet while heights and memo are updated, and the sheet the
        // user was looking at is put back afterwards.
        const int shown = book.currentSheet();
        book.setCurrentSheet(kBillSheet);
        afterDescriptionChange(estimate, billRow, billRow);
        book.setCurrentSheet(shown);
        estimate.GiveFocusTOActiveControl();
        return;
    }
    default:
        // The alternate quantities take five columns side by side, from FirstAlternateQty to
        // FirstAlternateQty + 4, and are cleared like the main quantity.
        if (column == TreeColumn::Quantity
            || (column >= TreeColumn::FirstAlternateQty && column < TreeColumn::FirstAlternateQty + 5))
            clearQuantity(estimate, row, column);
        else
            refuse();
    }
}

// Clears on the bill by the column of the cursor. Some cases act on the whole selection (special
// columns, free rows, description and label text), while prices, unit and quantity of a task act
// on the cursor's cell alone. The TreeColumn names in the switch work because both sheets use the
// same numbers for those columns.
void clearBillCell(EstimateContext &estimate, const GridPlace &place)
{
    sheet::Workbook &book = estimate.quotation();
    const int row = place.cursor.row;
    const int column = place.cursor.column;
    const sheet::Area selection{std::min(place.selectionFirstRow, place.selectionLastRow),
                                std::min(place.selectionFirstColumn, place.selectionLastColumn),
                                std::max(place.selectionFirstRow, place.selectionLastRow),
                                std::max(place.selectionFirstColumn, place.selectionLastColumn)};
    const auto clearSelection = [&] {
        if (book.clearRange(kBillSheet, selection, sheet::ClearKind::All) != sheet::SheetError::None)
            showMessage(msg(3129), MessageIcon::Exclamation);
    };
    // Locked cells are refused before anything else is tried. Special columns are exempt from this
    // test, because they are handled at the end of the switch.
    if (column < BillColumn::FirstSpecialColumn && book.format(kBillSheet, row, column).locked) {
        showMessage(msg(3129), MessageIcon::Exclamation);
        return;
    }
    // A result of 1 lets the selection be cleared with its formats and without a memo, since free
    // rows are not part of a task's description.
    if (InFreeArea(estimate, selection.firstRow, selection.lastRow, column) == 1) {
        clearSelection();
        return;
    }
    // A code in the row marks the first row of a block. The same label column is a committed task
    // value there, and plain description text in the rows below it.
    const bool taskRow = !book.text(kBillSheet, row, BillColumn::Code).trimmed().isEmpty();
    switch (column) {
    case TreeColumn::UnitPrice:
    case TreeColumn::TotalPrice:
    case TreeColumn::Coefficient:
        if (!QuotationDeleteKey(estimate, row, column))
            refuse();
        return;
    case BillColumn::Label:
        if (taskRow) {
            commitAsTyped(estimate, row, column, QString());
            ReadInformation(estimate, false);
        } else {
            clearSelection();
            int memoRow = row;
            QString task = kFindTaskFromRow;
            X_RecInWPRMemo(estimate, memoRow, task, row);
        }
        return;
    case TreeColumn::Unit:
        commitAsTyped(estimate, row, column, QString());
        ReadInformation(estimate, false);
        return;
    case TreeColumn::Quantity:
        clearQuantity(estimate, row, column);
        SetGlobalPVIsWrong(estimate, true);
        return;
    case BillColumn::Text:
        // Only the contents go, so the borders and the unlocked state of the description cells
        // remain. The range is narrowed to column 2 whatever the width of the selection.
        if (book.clearRange(kBillSheet, {selection.firstRow, 2, selection.lastRow, 2}, sheet::ClearKind::Contents)
            != sheet::SheetError::None) {
            showMessage(msg(3129), MessageIcon::Exclamation);
            return;
        }
        afterDescriptionChange(estimate, selection.firstRow, selection.lastRow);
        return;
    case TreeColumn::UnitSelling:
    case TreeColumn::TotalSelling:
        refuse();
        return;
    default:
        if (column >= BillColumn::FirstSpecialColumn)
            clearSelection();
    }
}

} // namespace

// Entry point of the clear command: the bill takes the full selection, the tree only the cell
// under the cursor.
void C_Clear(EstimateContext &estimate)
{
    const GridPlace place = estimate.quotationPlace();
    if (place.cursor.sheet == kBillSheet)
        clearBillCell(estimate, place);
    else
        clearTreeCell(estimate, place.cursor.row, place.cursor.column);
    estimate.SetNeedToSave();
    estimate.redrawQuotation();
}

} // namespace kz

namespace kz {

namespace {

// Last column and last row of a sheet as these commands count them. They serve to recognise
// selections of whole rows or columns and to refuse insertions that would not fit.
constexpr int kMaxColumn = 256;
constexpr int kMaxRowOfSheet = 65536;

// A selection can be dragged upwards or to the left, so its ends are put in order: rows 9 to 5
// become 5 to 9. The callers rely on first not exceeding last when they loop or count rows.
sheet::Area selectionOf(const GridPlace &place)
{
    return {std::min(place.selectionFirstRow, place.selectionLastRow),
            std::min(place.selectionFirstColumn, place.selectionLastColumn),
            std::max(place.selectionFirstRow, place.selectionLastRow),
            std::max(place.selectionFirstColumn, place.selectionLastColumn)};
}

QString cellAddress(int row, int column)
{
    return sheet::columnName(column) + QString::number(row);
}

bool onBill(EstimateContext &estimate)
{
    return estimate.quotationCursor().sheet == kBillSheet;
}

// The rows selected, set as the grid's selection.
void selectRows(EstimateContext &estimate, int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    // Starts from the present place, so that what is not set here, such as the sheet, stays as it
    // was. The cursor goes to the first cell of the selection.
    GridPlace place = estimate.quotationPlace();
    place.selectionFirstRow = firstRow;
    place.selectionLastRow = lastRow;
    place.selectionFirstColumn = firstColumn;
    place.selectionLastColumn = lastColumn;
    place.cursor.row = firstRow;
    place.cursor.column = firstColumn;
    estimate.setQuotationPlace(place);
}

// Records the description rows of the task to which a bill row belongs. The row and task arguments
// are local copies, so what the recording does to them does not reach the caller.
void recordMemoOfRow(EstimateContext &estimate, int row)
{
    int memoRow = row;
    QString task = kFindTaskFromRow;
    X_RecInWPRMemo(estimate, memoRow, task, row);
}

void fitRows(EstimateContext &estimate, int first, int last)
{
    if (quotationSettings(estimate).SetRowManual != 0)
        return;
    fitBillRowsToText(estimate, first, last);
    HideBlankRows(estimate, first, last);
}

// Gives description cells their look: lines at the sides, none between the rows, and unlocked so
// that the user can type in them. Needed after a cut, a paste or an insertion, which may have
// changed the format.
void lookOfDescriptionCells(sheet::Workbook &book, int first, int last)
{
    book.changeFormat(kBillSheet, {first, 2, last, 2}, [](sheet::CellFormat &f) {
        f.left.style = 1;
        f.right.style = 1;
        f.top.style = 0;
        f.bottom.style = 0;
        f.locked = false;
    });
}

// Lifts the protection of a sheet for the length of a scope. The earlier state is put back on
// every way out, early returns included, and a sheet that was not protected stays so. The workbook
// must outlive the object.
class ProtectionOff
{
public:
    ProtectionOff(sheet::Workbook &book, int sheet) : m_book(book), m_sheet(sheet), m_was(book.isSheetProtected(sheet))
    {
        m_book.setSheetProtected(m_sheet, false);
    }
    ~ProtectionOff() { m_book.setSheetProtected(m_sheet, m_was); }

private:
    sheet::Workbook &m_book;
    int m_sheet;
    bool m_was;
};

// The bill keeps the row number of its grand total in a cell of row 1, so the total is found
// without searching.
int totalRow(const sheet::Workbook &book)
{
    return int(book.number(kBillSheet, 1, kBillTotalRowCell));
}

// True from the grand total row through the three rows after it and the free rows. With the total
// in row 40 and 5 free lines, these are rows 40 to 48. A total row of 0 matches nothing.
bool inTotalsOrFreeRows(EstimateContext &estimate, int row)
{
    const int m = totalRow(estimate.quotation());
    return m > 0 && row >= m && row <= m + 3 + quotationSettings(estimate).FreeBottomLines;
}

bool wholeRows(const sheet::Area &area)
{
    return area.firstColumn <= 1 && area.lastColumn >= kMaxColumn;
}

bool wholeColumns(const sheet::Area &area)
{
    return area.firstRow <= 1 && area.lastRow >= kMaxRowOfSheet;
}

} // namespace

// Removes the workbook name from quoted references: ='[Book1.xls]Sheet1'!A1 becomes =Sheet1!A1.
// Each such reference in the formula is replaced, and the rest of the text is unchanged.
QString localSheetReferences(const QString &formula)
{
    static const QRegularExpression external(QStringLiteral("'\\[[^\\]]*\\]([^'!]+)'!"));
    QString local = formula;
    local.replace(external, QStringLiteral("\\1!"));
    return local;
}

void C_Copy(EstimateContext &estimate)
{
    if (!onBill(estimate))
        return;
    estimate.quotation().copy(kBillSheet, selectionOf(estimate.quotationPlace()));
}

// Cuts on the bill where the cells are the user's: special columns, free rows, or a selection
// lying wholly in the description column. Anything else is refused before the sheet is touched.
void C_Cut(EstimateContext &estimate)
{
    if (!onBill(estimate))
        return;
    sheet::Workbook &book = estimate.quotation();
    const sheet::Area area = selectionOf(estimate.quotationPlace());
    const bool special = area.firstColumn >= BillColumn::FirstSpecialColumn;
    const bool description = area.firstColumn == BillColumn::Text && area.lastColumn == BillColumn::Text;
    const bool free = InFreeArea(estimate, area.firstRow, area.lastRow, area.firstColumn) == 1;
    if (!free && !special && !description) {
        showMessage(msg(6204), MessageIcon::Exclamation);
        return;
    }
    // Special columns may be cut at any row, headings included; the other kinds must start between
    // the first task row and the last used row.
    if (!special && (area.firstRow < kFirstTaskRow || area.firstRow > book.lastRow(kBillSheet))) {
        showMessage(msg(3407), MessageIcon::Exclamation);
        return;
    }
    // The rows are checked before the cut, so one locked cell stops it with nothing removed. The
    // message names the cell, and the selection is set back on the description column.
    if (description && !free) {
        for (int row = area.firstRow; row <= area.lastRow; ++row)
            if (book.format(kBillSheet, row, BillColumn::Text).locked) {
                showMessage(msg(3406) + QLatin1Char(' ') + cellAddress(row, BillColumn::Text) + QLatin1Char(' ')
                                + msg(2591),
                            MessageIcon::Critical);
                selectRows(estimate, area.firstRow, area.lastRow, BillColumn::Text, BillColumn::Text);
                return;
            }
    }
    {
        ProtectionOff open(book, kBillSheet);
        if (book.cut(kBillSheet, area) != sheet::SheetError::None) {
            showMessage(msg(6921), MessageIcon::Exclamation);
            return;
        }
    }
    // The cut cells are given their look again, then heights and memo follow. Free rows and
    // special columns are left out, as they have no memo.
    if (description && !free) {
        lookOfDescriptionCells(book, area.firstRow, area.lastRow);
        fitRows(estimate, area.firstRow, area.lastRow);
        recordMemoOfRow(estimate, area.firstRow);
    }
    estimate.SetNeedToSave();
}

namespace {

// What the engine pastes for a choice of the paste-special dialog; the
// general clipboard is not offered here.
sheet::PasteKind pasteKindOf(PasteChoice choice)
{
    switch (choice) {
    case PasteChoice::Formats: return sheet::PasteKind::Formats;
    case PasteChoice::Formulas: return sheet::PasteKind::Formulas;
    case PasteChoice::Values: return sheet::PasteKind::Values;
    default: return sheet::PasteKind::All;
    }
}

} // namespace

// Pastes in one of three ways: into the user's own cells by the kind chosen in the dialog, into
// the description column as values, or into one unit cell as if typed. The last two first load the
// clipboard into a scratch workbook, so that its size is known before the bill changes.
void C_Paste(EstimateContext &estimate)
{
    if (!onBill(estimate))
        return;
    // The guard holds the window's RunningRecall flag during the paste and gives it back on the
    // early returns too.
    FlagGuard recall(estimate.window().RunningRecall);
    sheet::Workbook &book = estimate.quotation();
    const sheet::Area area = selectionOf(estimate.quotationPlace());
    const int free = InFreeArea(estimate, area.firstRow, area.lastRow, area.firstColumn);
    if (area.firstColumn >= BillColumn::FirstSpecialColumn || free == 1) {
        // The user's own cells: he says what the paste brings.
        const std::optional<PasteChoice> choice = askPasteSpecial(false, false);
        if (!choice) {
            estimate.GiveFocusTOActiveControl();
            return;
        }
        ProtectionOff open(book, kBillSheet);
        if (const sheet::SheetError error = book.paste(kBillSheet, area, pasteKindOf(*choice));
            error != sheet::SheetError::None) {
            showMessage(msg(3377) + QStringLiteral("\r\r") + QString::number(int(error)), MessageIcon::Exclamation);
            return;
        }
        // What came in: references to this workbook's sheets become local.
        const int lastRow = book.lastRow(kBillSheet);
        // The pasted block can be larger than the selection, so the search runs from its first
        // cell to the end of the used area. The test for a bracket spares most formulas the
        // regular expression.
        for (int row = area.firstRow; row <= lastRow; ++row)
            for (int column = area.firstColumn; column <= std::max(area.lastColumn, book.lastColumn(kBillSheet)); ++column) {
                const QString formula = book.formula(kBillSheet, row, column);
                if (formula.contains(u'[')) {
                    const QString local = localSheetReferences(formula);
                    if (local != formula)
                        book.setFormula(kBillSheet, row, column, local);
                }
            }
        book.changeFormat(kBillSheet, area, [](sheet::CellFormat &f) { f.locked = false; });
        estimate.SetNeedToSave();
        estimate.GiveFocusTOActiveControl();
        return;
    }
    // A result of 2 stops the paste with a warning, before the column is looked at.
    if (free == 2) {
        ShowFreeAreaWarning();
        return;
    }
    const int column = area.firstColumn;
    if (area.lastColumn != column || (column != BillColumn::Text && column != TreeColumn::Unit)) {
        showMessage(msg(1899) + QStringLiteral("\r\r") + msg(4357), MessageIcon::Exclamation);
        return;
    }
    if (area.firstRow < kFirstTaskRow || area.firstRow > book.lastRow(kBillSheet)) {
        showMessage(msg(3375), MessageIcon::Critical);
        estimate.GiveFocusTOActiveControl();
        return;
    }
    sheet::Workbook scratch;
    if (scratch.paste(1, {1, 1, 1, 1}) != sheet::SheetError::None) {
        showMessage(msg(3382), MessageIcon::Exclamation);
        return;
    }
    // The last used row of the scratch sheet is the number of lines to paste, at least 1. Three
    // lines pasted at row 20 need rows 20 to 22, whatever the selection holds.
    const int rows = std::max(1, scratch.lastRow(1));
    const int r = area.firstRow;
    if (column == BillColumn::Text) {
        // All target rows are tested before the first is written, so a locked row cannot leave
        // half a paste behind. This also keeps a long text from running over the next task's rows.
        for (int row = r; row < r + rows; ++row)
            if (book.format(kBillSheet, row, BillColumn::Text).locked) {
                showMessage(msg(1804) + QLatin1Char(' ') + cellAddress(row, 2) + QLatin1Char(' ') + msg(2591)
                                + QStringLiteral("\r\r") + msg(3620),
                            MessageIcon::Exclamation);
                selectRows(estimate, area.firstRow, area.lastRow, 2, 2);
                return;
            }
        {
            ProtectionOff open(book, kBillSheet);
            // Values only, so that foreign formats and formulas do not reach the description.
            book.copyRange(scratch, 1, {1, 1, rows, 1}, kBillSheet, r, BillColumn::Text, sheet::PasteKind::Values);
            lookOfDescriptionCells(book, r, r + rows - 1);
        }
        fitRows(estimate, r, r + rows - 1);
        recordMemoOfRow(estimate, r);
    } else {
        // A unit is a single value: the clipboard must hold one cell, and the selection must be
        // one row.
        if (rows != 1 || scratch.lastColumn(1) > 1 || area.lastRow != area.firstRow) {
            showMessage(msg(1900), MessageIcon::Exclamation);
            return;
        }
        if (book.format(kBillSheet, r, BillColumn::Text).locked) {
            showMessage(msg(1805) + QString::number(r) + QLatin1Char(' ') + msg(2591), MessageIcon::Exclamation);
            return;
        }
        // The flag gets its earlier value back before the commit, which is to run as it does for a
        // typed entry.
        recall.restore();
        commitAsTyped(estimate, r, column, scratch.text(1, 1, 1));
    }
    estimate.SetNeedToSave();
    estimate.GiveFocusTOActiveControl();
}

// Inserts columns when whole special columns are selected, otherwise description rows above the
// selection. Row insertion passes a chain of tests for sheet size, task rows, subtotals and totals
// before the bill is changed.
void C_Insert(EstimateContext &estimate)
{
    if (!onBill(estimate)) {
        showMessage(msg(3136), MessageIcon::Exclamation);
        return;
    }
    FlagGuard recall(estimate.window().RunningRecall);
    sheet::Workbook &book = estimate.quotation();
    const GridPlace start = estimate.quotationPlace();
    sheet::Area area = selectionOf(start);
    if (area.firstColumn >= BillColumn::FirstSpecialColumn && !wholeRows(area)) {
        if (!wholeColumns(area)) {
            showMessage(msg(6865) + QStringLiteral("\r\r") + msg(6632), MessageIcon::Information);
            return;
        }
        const int width = area.columnCount();
        // A full sheet would push its last columns out: refused when they hold anything.
        const int lastUsed = book.lastColumn(kBillSheet);
        // With the last used column at 250, six more columns still fit in 256, and seven are
        // refused.
        if (lastUsed + width > kMaxColumn) {
            showMessage(msg(3350), MessageIcon::Exclamation);
            return;
        }
        ProtectionOff open(book, kBillSheet);
        book.insertColumns(kBillSheet, area.firstColumn, width);
        estimate.SetNeedToSave();
        estimate.setQuotationPlace(start);
        estimate.redrawQuotation();
        return;
    }
    if (wholeColumns(area)) {
        showMessage(msg(3730) + QStringLiteral("\r\r") + msg(2326), MessageIcon::Information);
        return;
    }
    if (area.firstRow < 4) {
        showMessage(msg(3141), MessageIcon::Information);
        return;
    }
    int r = area.firstRow;
    int count = area.rowCount();
    const QString mark = book.text(kBillSheet, r, BillColumn::Code).trimmed();
    // The selection starts on the first row of a task, so the insertion point moves up to the
    // spacing row before it.
    if (mark.size() == kTaskCodeLength || mark == kNodeMark) {
        // Above the task's spacing row, so that the task keeps it.
        if (book.isRowHidden(kBillSheet, r - 1) && count >= 3)
            count = (count - 1) / 2 + ((count - 1) / 2) % 2;
        --r;
    }
    if (count + book.lastRow(kBillSheet) >= kMaxRowOfSheet) {
        showMessage(msg(3733), MessageIcon::Information);
        return;
    }
    // Tested on the adjusted row: if it still carries a code, there is no spacing row to insert
    // at.
    if (!book.text(kBillSheet, r, BillColumn::Code).trimmed().isEmpty()) {
        showMessage(msg(3732), MessageIcon::Information);
        return;
    }
    // Finds the block of the row above through its tree row. If that block begins with the node
    // mark, rows may be inserted directly below its first row but not further down.
    if (int(book.number(kBillSheet, r - 1, BillColumn::TreeRow)) != 0) {
        const int treeRow = int(book.number(kBillSheet, r - 1, BillColumn::TreeRow));
        const int u = int(book.number(kTreeSheet, treeRow, TreeColumn::FirstBillRow));
        if (book.text(kBillSheet, u, BillColumn::Code).trimmed() == kNodeMark
            && book.text(kBillSheet, r - 1, BillColumn::Code).trimmed() != kNodeMark) {
            showMessage(msg(3731), MessageIcon::Information);
            return;
        }
    }
    if (inTotalsOrFreeRows(estimate, r)) {
        showMessage(msg(InFreeArea(estimate, r, r, 1) == 1 ? 2342 : 3731), MessageIcon::Information);
        return;
    }
    {
        ProtectionOff open(book, kBillSheet);
        if (book.maxRow(kBillSheet) + count > kMaxRowOfSheet) {
            showMessage(msg(3347), MessageIcon::Exclamation);
            return;
        }
        // The sheet's row limit grows before the insertion, so that the rows pushed down at the
        // end still have a place.
        book.setMaxRow(kBillSheet, book.maxRow(kBillSheet) + count);
        book.insertRows(kBillSheet, r, count);
        const int last = r + count - 1;
        book.changeFormat(kBillSheet, {r, 1, last, kMaxColumn}, [](sheet::CellFormat &f) { f.pattern = 0; });
        // The new rows take the lines between the bill's columns.
        book.changeFormat(kBillSheet, {r, 1, last, 9}, [](sheet::CellFormat &f) {
            f.locked = true;
            f.left.style = f.right.style = 1;
        });
        // The rows under a subtotal stay locked; others take text in columns 1 and 2.
        bool keepLocked = false;
        // The nearest row above with a code tells which block the new rows join; its text shows
        // whether it is a subtotal. An empty message is excluded because each text starts with an
        // empty string.
        for (int row = r - 1; row >= kFirstTaskRow; --row)
            if (!book.text(kBillSheet, row, BillColumn::Code).trimmed().isEmpty()) {
                keepLocked = !msg(6130).isEmpty() && book.text(kBillSheet, row, BillColumn::Text).startsWith(msg(6130));
                break;
            }
        if (!keepLocked) {
            // Begins one row above the new ones, because the row that closed the description now
            // lies inside it. With two rows inserted at row 20, rows 19 to 21 are unlocked.
            book.changeFormat(kBillSheet, {std::max(1, r - 1), 1, last, 2}, [](sheet::CellFormat &f) { f.locked = false; });
            lookOfDescriptionCells(book, r, last);
            // If a task follows directly, the last new row is now its spacing row, and its text
            // cell is locked again.
            if (!book.text(kBillSheet, last + 1, BillColumn::Code).trimmed().isEmpty())
                book.changeFormat(kBillSheet, {last, 2, last, 2}, [](sheet::CellFormat &f) { f.locked = true; });
        }
        book.setRowsHidden(kBillSheet, r, last, false);
    }
    recordMemoOfRow(estimate, r);
    estimate.SetNeedToSave();
    selectRows(estimate, r, r + count - 1, 1, kMaxColumn);
    estimate.redrawQuotation();
}

// Deletes whole special columns or description rows of the bill. Rows with a code, totals and free
// rows are refused, and so is a task's spacing row when it is selected alone.
void C_Kill(EstimateContext &estimate)
{
    if (!onBill(estimate)) {
        showMessage(msg(3157), MessageIcon::Exclamation);
        return;
    }
    FlagGuard recall(estimate.window().RunningRecall);
    sheet::Workbook &book = estimate.quotation();
    const GridPlace start = estimate.quotationPlace();
    sheet::Area area = selectionOf(start);
    if (area.firstColumn >= BillColumn::FirstSpecialColumn && !wholeRows(area)) {
        if (!wholeColumns(area)) {
            showMessage(msg(6864) + QStringLiteral("\r\r") + msg(6632), MessageIcon::Information);
            return;
        }
        ProtectionOff open(book, kBillSheet);
        book.deleteColumns(kBillSheet, area.firstColumn, area.columnCount());
        estimate.SetNeedToSave();
        estimate.redrawQuotation();
        return;
    }
    if (wholeColumns(area)) {
        showMessage(msg(3858) + QStringLiteral("\r\r") + msg(2326), MessageIcon::Information);
        return;
    }
    if (area.firstRow < 3) {
        showMessage(msg(4382), MessageIcon::Information);
        return;
    }
    // The whole selection is checked before anything is deleted, so one protected row stops the
    // command with the bill unchanged.
    for (int row = area.firstRow; row <= area.lastRow; ++row) {
        if (!book.text(kBillSheet, row, BillColumn::Code).trimmed().isEmpty()) {
            showMessage(msg(3894) + QLatin1Char(' ') + QString::number(row) + QLatin1Char(' ') + msg(4929)
                            + QStringLiteral("\r\r") + msg(2341),
                        MessageIcon::Information);
            return;
        }
        if (inTotalsOrFreeRows(estimate, row)) {
            showMessage(msg(InFreeArea(estimate, area.firstRow, area.lastRow, 1) == 1 ? 2342 : 3859),
                        MessageIcon::Information);
            return;
        }
    }
    int last = area.lastRow;
    // With rows 20 to 23 selected and a code in row 24, row 23 is the spacing row and stays: rows
    // 20 to 22 go, a count of 3.
    if (!book.text(kBillSheet, last + 1, BillColumn::Code).trimmed().isEmpty()) {
        // The next task's spacing row stays.
        if (last == area.firstRow) {
            showMessage(msg(3894) + QLatin1Char(' ') + QString::number(last) + QLatin1Char(' ') + msg(2612),
                        MessageIcon::Information);
            return;
        }
        --last;
    }
    {
        ProtectionOff open(book, kBillSheet);
        const int count = last - area.firstRow + 1;
        book.deleteRows(kBillSheet, area.firstRow, count);
        // The row limit shrinks by the rows deleted, the reverse of the insertion, but not below
        // the first task row.
        book.setMaxRow(kBillSheet, std::max(kFirstTaskRow, book.maxRow(kBillSheet) - count));
    }
    // The first deleted row number now holds what followed the gap, so the memo is recorded from
    // what remains.
    recordMemoOfRow(estimate, area.firstRow);
    estimate.SetNeedToSave();
    estimate.setQuotationPlace(start);
    estimate.redrawQuotation();
}

} // namespace kz
