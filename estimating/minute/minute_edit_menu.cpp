#include "minute_edit_menu.h"

#include "glossary_store.h"
#include "line_clipboard.h"
#include "line_edit.h"
#include "line_insertion.h"
#include "minute_cursor.h"
#include "minute_grid.h"
#include "minute_marks.h"
#include "minute_menus.h"
#include "minute_opening.h"
#include "minute_selection.h"
#include "minute_state.h"
#include "minute_transactions.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"

#include <cmath>

namespace kz {

const MinuteEditTool kMinuteEditTools[12] = {
    {"ID_Cut", MinuteEditItem::Cut, 1832},
    {"ID_Copy", MinuteEditItem::Copy, 1814},
    {"ID_ButtonCopy", MinuteEditItem::CopyButton, 1814},
    {"ID_Paste", MinuteEditItem::Paste, 1626},
    {"ID_ButtonPaste", MinuteEditItem::PasteButton, 1626},
    {"ID_InsérerAvant", MinuteEditItem::InsertBefore, 3613},
    {"ID_Insérer_minutes_Button", MinuteEditItem::InsertAfter, 3613},
    {"ID_Détruireligne_Minutes", MinuteEditItem::Delete, 2150},
    {"ID_Recopierverslebas", MinuteEditItem::CopyDown, 5696},
    {"ID_Grouperàl'impression", MinuteEditItem::GroupForPrinting, 3061},
    {"ID_Sépareràl'impression", MinuteEditItem::SeparateForPrinting, 5951},
    {"ID_Glossaire", MinuteEditItem::Glossary, 0},
};

namespace {

// One call of the menu: the estimate, the grid and what the entry found.
struct EditCall
{
    EstimateContext &estimate;
    MinuteEditGrid &grid;
    int row = 0, column = 0;            // the cursor when the item began
    MinuteLineKey current;              // the cursor's line
    SelectedMinuteRows selected;        // whole rows: FirstSelectedLine > 0

    bool wholeRows() const { return selected.FirstSelectedLine > 0; }
    const sheet::Workbook &book() const { return estimate.workbook(kMinuteWorkbook); }
    MinuteGridState &gridState() const { return minuteGridState(estimate); }
    QString task() const { return estimate.document().TaskCurrentlyOpen; }
};

void warn(const QString &text, int title = 0)
{
    showMessage(text, MessageIcon::Exclamation, title ? msg(title) : QString());
}

// Whether the line's calculation sheet computes it (FreeField character 9).
bool computedBySheet(const QString &freeField)
{
    const QChar sheet = freeFieldMark(freeField, kSheetMark);
    return sheet == u'V' || sheet == u'Y';
}

// The FreeField of lines `first` to `last` of the open task, by line.
QStringList freeFields(EditCall &call, int first, int last)
{
    QStringList fields;
    db::Recordset rows = call.estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber <= ? "
                       "ORDER BY LineNumber"),
        {call.task(), first, last}, db::RecordsetType::Snapshot);
    for (; !rows.eof(); rows.moveNext())
        fields << rows.value(0).toString();
    return fields;
}

// OnAconfig for lines `first` to `last`: 1 whole configuration blocks, 0
// no block, -1 it cuts a block or starts on a further line of one, -2 the
// single first line of a block.
int OnAconfig(EditCall &call, int first, int last)
{
    const bool locked = call.gridState().GroupChangeIsLocked == -1;
    auto isFirst = [locked](QChar c) { return c == u'T' || (locked && c == u'V'); };
    auto isFurther = [locked](QChar c) { return c == u'S' || c == u'R' || (locked && c == u'U'); };
    const QStringList fields = freeFields(call, first, last + 1);
    if (fields.isEmpty())
        return 0;
    const qsizetype selected = std::min<qsizetype>(fields.size(), last - first + 1);
    bool any = false;
    for (qsizetype k = 0; k < selected; ++k) {
        const QChar c = freeFieldMark(fields[k], kBlockMark);
        any = any || isFirst(c) || isFurther(c);
    }
    if (!any)
        return 0;
    const QChar firstMark = freeFieldMark(fields.first(), kBlockMark);
    if (isFurther(firstMark))
        return -1;
    if (selected == 1 && isFirst(firstMark))
        return fields.size() > 1 && isFurther(freeFieldMark(fields[1], kBlockMark)) ? -2 : 1;
    if (fields.size() > selected && isFurther(freeFieldMark(fields[selected], kBlockMark)))
        return -1;
    return 1;
}

// The selection's lines, or the current line.
std::pair<int, int> linesOf(const EditCall &call)
{
    if (call.wholeRows())
        return {call.selected.FirstSelectedLine, call.selected.LastSelectedLine};
    return {call.current.line, call.current.line};
}

// InsertDeleteLine: the number of lines to insert or delete (0 after Cancel
// or a blank entry); two digits at most.
int askLineCount(int caption)
{
    const std::optional<QString> answer = prompts().inputText(msg(5014), msg(caption), QStringLiteral("1"));
    if (!answer)
        return 0;
    bool ok = false;
    const int count = answer->trimmed().left(2).toInt(&ok);
    return ok ? std::max(0, count) : 0;
}

void markChanged(EstimateContext &estimate)
{
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
}

void reload(EditCall &call, bool keepSelection)
{
    call.grid.reloadAt(call.row, call.column, keepSelection && call.wholeRows() ? &call.selected.selection : nullptr);
}

void recalcAndReload(EditCall &call)
{
    MinuteRecalcTask(call.estimate, false, false);
    reload(call, false);
}

/* Insertion and deletion */

// The line grid row `row` shows in the open task; 0 for a header, a total
// or another task's row.
int lineShownOn(const EditCall &call, int row)
{
    const sheet::Workbook &book = call.book();
    if (isMinuteTotalRow(book, row) || book.text(kMinuteSheet, row, 2) != call.task())
        return 0;
    return int(std::round(book.number(kMinuteSheet, row, 3)));
}

// Whether a cell cursor's insertion would go inside a configuration block:
// only a cursor on a line of a block can be refused. "Insérer" after a line
// is refused when the line below belongs to a block, "Insérer avant" unless
// the cursor is on the block's first line.
bool insertionCutsBlock(EditCall &call, int item)
{
    const int config = OnAconfig(call, call.current.line, call.current.line);
    if (config != -1 && config != -2)
        return false;
    const bool locked = call.gridState().GroupChangeIsLocked == -1;
    if (item == MinuteEditItem::InsertAfter) {
        const int below = lineShownOn(call, call.row + 1);
        if (below < 1)
            return false;
        const QChar c = freeFieldMark(freeFields(call, below, below).value(0), kBlockMark);
        return c == u'T' || c == u'S' || c == u'R' || (locked && (c == u'U' || c == u'V'));
    }
    const QChar here = freeFieldMark(freeFields(call, call.current.line, call.current.line).value(0), kBlockMark);
    return !(here == u'T' || (locked && here == u'V'));
}

void insertLines(EditCall &call, int item)
{
    int start = call.current.line, count = 1;
    // The total row stands for the end of the minute: what is inserted there
    // goes after the last line, before the total, and cuts no block.
    const bool onTotal = !call.wholeRows() && isMinuteTotalRow(call.book(), call.row);
    if (call.wholeRows()) {
        if (OnAconfig(call, call.selected.FirstSelectedLine, call.selected.LastSelectedLine) == -1) {
            const QChar c = freeFieldMark(
                freeFields(call, call.selected.FirstSelectedLine, call.selected.FirstSelectedLine).value(0), kBlockMark);
            if (c == u'S' || c == u'R' || (c == u'U' && call.gridState().GroupChangeIsLocked == -1))
                return warn(msg(3346), 1694);
        }
        start = call.selected.FirstSelectedLine;
        count = call.selected.LastSelectedLine - call.selected.FirstSelectedLine + 1;
    } else if (!onTotal && insertionCutsBlock(call, item)) {
        return warn(msg(3346), 1694);
    } else if (item == MinuteEditItem::InsertAfter) {
        // On a head row the new line goes after the head's folded rows.
        int row = call.row;
        const int kindColumn = call.gridState().RowKindColumn;
        while (!onTotal && kindColumn > 0 && call.book().text(kMinuteSheet, row + 1, kindColumn) == QLatin1String("H"))
            ++row;
        const MinuteLineKey after = lineKeyOfRow(call.book(), row);
        if (after.line >= SeekLastLine(call.estimate)) {
            if (after.line < kLastOrdinaryLine)
                AddBlankLine(call.estimate, call.task(), after.line + 1);
        } else {
            InsertLinesFromHere(call.estimate, after.line + 1, 1);
        }
        call.row = row + 1;
        markChanged(call.estimate);
        return reload(call, false);
    } else {
        if (onTotal)
            start = SeekLastLine(call.estimate) + 1;
        count = askLineCount(3616);
    }
    if (count > 0)
        InsertLinesFromHere(call.estimate, start, count);
    markChanged(call.estimate);
    reload(call, true);
}

// The line-removal step: the lines selected, or as many as the user asks
// from the current one. Returns what was removed (count 0: nothing).
RemovedLines removeLines(EditCall &call, int caption)
{
    int start = call.current.line, count = 0;
    if (call.wholeRows()) {
        start = call.selected.FirstSelectedLine;
        count = call.selected.LastSelectedLine - call.selected.FirstSelectedLine + 1;
    } else {
        count = askLineCount(caption);
    }
    if (count <= 0)
        return {};
    const int config = OnAconfig(call, start, start + count - 1);
    if (config == -1 || config == -2) {
        warn(msg(3857) + QLatin1Char(' ') + QString::number(count) + QLatin1Char(' ') + msg(4491), 2118);
        return {};
    }
    return RemoveLines(call.estimate, start, count);
}

void deleteLines(EditCall &call)
{
    const auto [first, last] = linesOf(call);
    const int config = OnAconfig(call, first, last);
    if (config == -1 || config == -2)
        return warn(msg(3427), 1694);
    markChanged(call.estimate);
    if (removeLines(call, 2150).count > 0 && call.wholeRows()) {
        // The cursor goes on the row of the first line removed: it shows the
        // line that followed them, or the task's total row. Left on the last
        // row selected, it could land on the next task's rows, whose opening
        // would end the undo of this deletion.
        call.row = std::min(call.row, call.selected.selection.firstRow);
    }
    recalcAndReload(call);
}

/* Copy buffer */

void copyLines(EditCall &call, bool cut)
{
    const auto [first, last] = linesOf(call);
    const int config = OnAconfig(call, first, last);
    if (cut && (config == -1 || config == -2))
        return warn(msg(3409), 1694);
    if (!cut && config == -2)
        return warn(msg(3405), 1694);
    if (!call.wholeRows()) {
        warn(msg(cut ? 6868 : 6867));
        if (cut)
            recalcAndReload(call);
        return;
    }
    CopyLinesToBuffer(call.estimate, kCopyBufferKey, first, last, config == -1);
    if (!cut)
        return;
    markChanged(call.estimate);
    RemoveLines(call.estimate, first, last - first + 1);
    recalcAndReload(call);
}

// Paste: the lines the buffer holds under `key` go in at the cursor's line,
// or in place of the whole rows selected. `empty` is told when the key holds
// no line.
void pasteFromBuffer(EditCall &call, const QString &key, const QString &empty)
{
    // The buffer is looked at first: an empty one changes nothing.
    const int count = BufferLineCount(key);
    if (count == 0)
        return warn(empty);
    MinuteState &state = minuteState(call.estimate);
    int line = call.current.line;
    RemovedLines removed;
    if (call.wholeRows()) {
        // The pasted lines take the place of the selected ones; a selection
        // that reaches the last line keeps one blank line after them.
        const int last = SeekLastLine(call.estimate);
        if (call.selected.LastSelectedLine >= last && last < kLastOrdinaryLine) {
            AddBlankLine(call.estimate, call.task(), last + 1);
            state.MinuteInErrorCalc = -1;
        }
        line = call.selected.FirstSelectedLine;
        removed = RemoveLines(call.estimate, line, call.selected.LastSelectedLine - line + 1);
    }
    if (SeekLastLine(call.estimate) >= kLastOrdinaryLine) {
        warn(msg(6840) + QLatin1Char('\r') + msg(3139));
    } else {
        state.MinuteInErrorCalc = -1;
        const int made = InsertLinesJustRecall(call.estimate, line, count);
        if (made < count)
            warn(msg(6838) + QLatin1Char('\r') + msg(5971) + QLatin1Char(' ') + QString::number(made)
                 + QLatin1Char(' ') + msg(4499));
        PasteLinesFromBuffer(call.estimate, key, line, made);
        // A pasted line whose calculation sheet computes it has its sheets recomputed.
        for (const QString &freeField : freeFields(call, line, line + made - 1)) {
            if (computedBySheet(freeField)) {
                MarkWorkbooksToBeCalculated(call.estimate.WPRObject(), call.task());
                break;
            }
        }
        state.PxTotalFo += removed.supplies;
        state.NbHrsTotal += removed.hours;
        state.PxTotalMo += removed.labour;
        state.PRtotal += removed.supplies + removed.labour;
    }
    GetLastLineNumber(call.estimate);
    if (state.MinuteInErrorCalc == -1)
        MinuteRecalcTask(call.estimate, false, false);
    reload(call, false);
}

void pasteLines(EditCall &call)
{
    // Whole rows or a cell cursor: lines never go inside a block.
    const auto [first, last] = linesOf(call);
    if (OnAconfig(call, first, last) == -1)
        return warn(msg(3374), 1694);
    if (BufferLineCount(kCopyBufferKey) > 0)
        markChanged(call.estimate);
    pasteFromBuffer(call, kCopyBufferKey, msg(4287));
}

/* Glossary */

// Whole rows selected store them as a glossary entry; otherwise an entry
// chosen in the glossary goes into the minute at the cursor's line. The
// item makes its own undo point, captioned by what it does.
void glossaryLines(EditCall &call)
{
    const bool store = call.wholeRows();
    const auto [first, last] = linesOf(call);
    const int config = OnAconfig(call, first, last);
    if (store && config == -2)
        return warn(msg(3396), 1694);
    if (!store && config == -1)
        return warn(msg(3346), 1694);
    markChanged(call.estimate);
    CommitAndBeginTrans(call.estimate, false, msg(store ? 2274 : 4502));
    const std::optional<int> chosen = call.grid.askGlossaryEntry(store);
    if (!store && chosen)
        MarkWorkbooksToBeCalculated(call.estimate.WPRObject(), call.task());
    if (!chosen || *chosen < 1 || *chosen > kGlossaryEntries) {
        if (minuteState(call.estimate).MinuteInErrorCalc == -1)
            MinuteRecalcTask(call.estimate, false, false);
        return reload(call, false);
    }
    if (store) {
        GlossaryModified = true;
        CopyLinesToBuffer(call.estimate, GlossaryEntryKey(*chosen), first, last, config == -1);
        writeGlossaryImage(*chosen);
        if (minuteState(call.estimate).MinuteInErrorCalc == -1)
            MinuteRecalcTask(call.estimate, false, false);
        return reload(call, true);
    }
    // An entry below 100 may still be stored under its older key.
    QString key = GlossaryEntryKey(*chosen);
    if (BufferLineCount(key) == 0 && !olderGlossaryEntryKey(*chosen).isEmpty())
        key = olderGlossaryEntryKey(*chosen);
    pasteFromBuffer(call, key,
                    msg(3903) + QLatin1Char(' ') + QStringLiteral("%1").arg(*chosen, 3, 10, QLatin1Char('0'))
                        + QLatin1Char(' ') + msg(2254));
}

/* Copy down, print groups, find */

enum class CopyDownKind { None, Text, Numeric };

CopyDownKind copyDownKind(int field)
{
    using namespace MinuteField;
    switch (field) {
    case Description: case Unit: case Supplier: case Reference: case Familly: case UserDefinedField:
    case FreeUSERTextField: case DatabaseSource:
        return CopyDownKind::Text;
    case Quantity: case PricePerUnit: case LocalDouble: case SupplyKind: case PriceOff: case CoeffOnPrice:
    case TimePerUnit: case TimeKind: case CoeffOnTime: case FreeDouble2:
        return CopyDownKind::Numeric;
    default:
        return field >= FirstAddedField && field <= LastAddedField ? CopyDownKind::Numeric : CopyDownKind::None;
    }
}

// Whether copy down leaves the line alone: a line of a configuration block,
// or a line whose calculation sheet sets the field.
bool keptByCopyDown(const QString &freeField, int field, bool groupLocked)
{
    const QChar block = freeFieldMark(freeField, kBlockMark);
    if (computedBySheet(freeField))
        return field == MinuteField::PricePerUnit || field == MinuteField::PriceOff || field == MinuteField::TimePerUnit;
    return block == u'T' || block == u'S' || block == u'R'
           || (groupLocked && (block == u'U' || block == u'V' || block == u'W'));
}

void copyDown(EditCall &call)
{
    const int field = GetTheStoredColInt(call.gridState(), call.column);
    const CopyDownKind kind = copyDownKind(field);
    if (kind == CopyDownKind::None)
        return call.grid.beep();
    markChanged(call.estimate);
    MinuteState &state = minuteState(call.estimate);
    if (call.gridState().TheRowsAreShownGrouped == -1) {
        const MessageAnswer answer = showMessage(msg(6859) + QStringLiteral("\r\r") + msg(6068), MessageIcon::Question,
                                                 msg(5694), MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::Yes)
            call.gridState().TheRowsAreShownGrouped = 0;
        return reload(call, false);
    }
    const int count = askLineCount(5697);
    db::Database &database = call.estimate.WPRObject();
    const QString name = minuteFieldName(field);
    if (count > 0) {
        db::Recordset value = database.openRecordset(
            QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND LineNumber = ?").arg(name),
            {call.task(), call.current.line}, db::RecordsetType::Snapshot);
        const db::Value v = value.eof() ? db::Value() : value.value(0);
        const QStringList fields = freeFields(call, call.current.line + 1, call.current.line + count);
        bool told = false;
        for (qsizetype k = 0; k < fields.size(); ++k) {
            const int line = call.current.line + 1 + int(k);
            if (keptByCopyDown(fields[k], field, call.gridState().GroupChangeIsLocked != 0)) {
                if (!told) {
                    showMessage(msg(2061), MessageIcon::Information, msg(4497));
                    if (computedBySheet(fields[k]))
                        MarkWorkbooksToBeCalculated(database, call.task());
                }
                told = true;
                continue;
            }
            database.execute(QStringLiteral("UPDATE Minute SET %1 = ? WHERE TaskIndex = ? AND LineNumber = ?").arg(name),
                             {v, call.task(), line});
        }
        if (kind == CopyDownKind::Numeric)
            state.MinuteInErrorCalc = -1;
    }
    if (state.MinuteInErrorCalc == -1)
        recalcAndReload(call);
    else
        reload(call, false);
}

void printGroup(EditCall &call, bool group)
{
    if (!call.wholeRows())
        return warn(msg(1420));
    markChanged(call.estimate);
    const int first = call.selected.FirstSelectedLine, last = call.selected.LastSelectedLine;
    db::Database &database = call.estimate.WPRObject();
    const QStringList fields = freeFields(call, first, last + 1);
    auto write = [&](int line, const QString &freeField, QChar letter) {
        database.execute(QStringLiteral("UPDATE Minute SET FreeField = ?, EncodingFreeTextField = '' "
                                        "WHERE TaskIndex = ? AND LineNumber = ?"),
                         {withFreeFieldMark(freeField, kPrintGroupMark, letter), call.task(), line});
    };
    for (int line = first; line <= last && line - first < fields.size(); ++line) {
        const QChar letter = !group ? QLatin1Char(' ') : line == first ? QLatin1Char('F') : QLatin1Char('G');
        write(line, fields[line - first], letter);
    }
    // A group whose head was separated starts again at its next line.
    const qsizetype after = last - first + 1;
    if (!group && fields.size() > after && freeFieldMark(fields[after], kPrintGroupMark) == u'G')
        write(last + 1, fields[after], QLatin1Char('F'));
    SetGlobalPVIsWrong(call.estimate, true);
    redisplayMinuteRows(call.estimate, call.selected.selection.firstRow, call.selected.selection.lastRow + 1);
    reload(call, true);
}

void findText(EditCall &call)
{
    if (call.wholeRows())
        return reload(call, false);
    if (call.grid.askTextToFind())
        findTextFromCursor(call.estimate, call.grid);
}

} // namespace

void MMnuEditItem_Click(EstimateContext &estimate, MinuteEditGrid &grid, int item)
{
    grid.endCellEdit();
    EditCall call{estimate, grid, grid.activeRow(), grid.activeColumn(),
                  lineKeyOfRow(estimate.workbook(kMinuteWorkbook), grid.activeRow()), {}};
    // OnLineZero: the commands that change lines need an ordinary line.
    if (item != MinuteEditItem::Find) {
        if (OnLineZero(call.current))
            return;
        grid.openTaskOfCursor();
    }
    const WindowsDisabledGuard disabled;
    if (minuteGridState(estimate).HideNonQtyRows == -1) {
        warn(msg(7510));
        return;
    }
    call.selected = GetSelectedMinuteRows(call.book(), call.gridState(), grid.selection(), call.row);
    switch (item) {
    case MinuteEditItem::Cut:
    case MinuteEditItem::CutButton:
        return copyLines(call, true);
    case MinuteEditItem::Copy:
    case MinuteEditItem::CopyButton:
        return copyLines(call, false);
    case MinuteEditItem::Paste:
    case MinuteEditItem::PasteButton:
        return pasteLines(call);
    case MinuteEditItem::InsertBefore:
    case MinuteEditItem::InsertAfter:
        return insertLines(call, item);
    case MinuteEditItem::Delete:
        return deleteLines(call);
    case MinuteEditItem::CopyDown:
        return copyDown(call);
    case MinuteEditItem::GroupForPrinting:
    case MinuteEditItem::SeparateForPrinting:
        return printGroup(call, item == MinuteEditItem::GroupForPrinting);
    case MinuteEditItem::Find:
        return findText(call);
    case MinuteEditItem::Glossary:
        return glossaryLines(call);
    default:
        return;
    }
}

int OnAconfig(EstimateContext &estimate, MinuteEditGrid &grid, int first, int last)
{
    EditCall call{estimate, grid, grid.activeRow(), grid.activeColumn(), {}, {}};
    return OnAconfig(call, first, last);
}

namespace {

// The marking of the kind groups of `selection` (see minuteCommandRange);
// the selection grown over the folded rows of a head row it ends on.
sheet::Area markKindGroupsOf(EstimateContext &estimate, sheet::Area selection)
{
    const MinuteGridState &state = minuteGridState(estimate);
    sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const int lastRow = book.maxRow(kMinuteSheet);
    const auto kindOf = [&](int row) { return book.text(kMinuteSheet, row, state.RowKindColumn); };
    if (selection.firstRow > selection.lastRow)
        std::swap(selection.firstRow, selection.lastRow);
    if (kindOf(selection.lastRow) == QLatin1String("C")) {
        while (selection.lastRow < lastRow && kindOf(selection.lastRow + 1) == QLatin1String("H"))
            ++selection.lastRow;
        selection.firstColumn = 1;
        selection.lastColumn = sheet::kMaxColumns;
    }
    const int userColumn = GetTheColFromField(state, MinuteField::UserDefinedField);
    if (userColumn <= 0)
        return selection;
    for (int head = selection.firstRow; head <= selection.lastRow; ++head) {
        if (kindOf(head) != QLatin1String("C"))
            continue;
        int counter = 0;
        for (int row = head; row <= lastRow && (row == head || kindOf(row) == QLatin1String("H")); ++row) {
            const MinuteLineKey line = lineKeyOfRow(book, row);
            if (line.task.isEmpty())
                break;
            const QString mark = QStringLiteral("RECORD %1").arg(++counter, 3, 10, QLatin1Char('0'));
            book.setText(kMinuteSheet, row, userColumn, mark);
            estimate.WPRObject().execute(
                QStringLiteral("UPDATE Minute SET UserDefinedField = ? WHERE TaskIndex = ? AND LineNumber = ?"),
                {mark, line.task, line.line});
        }
    }
    return selection;
}

} // namespace

std::optional<MinuteCommandRange> minuteCommandRange(EstimateContext &estimate, MinuteEditGrid &grid,
                                                     bool markKindGroups)
{
    grid.endCellEdit();
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    MinuteCommandRange range;
    range.row = grid.activeRow();
    range.column = grid.activeColumn();
    const MinuteLineKey current = lineKeyOfRow(book, range.row);
    if (OnLineZero(current))
        return std::nullopt;
    grid.openTaskOfCursor();
    sheet::Area selection = grid.selection();
    const MinuteGridState &state = minuteGridState(estimate);
    if (markKindGroups && state.ThereAreRowInColsShown == -1 && state.RowKindColumn > 0) {
        range.userSelection = selection;
        selection = markKindGroupsOf(estimate, selection);
    }
    const SelectedMinuteRows selected = GetSelectedMinuteRows(book, state, selection, range.row);
    range.selection = selected.selection;
    range.first = selected.FirstSelectedLine;
    range.last = selected.LastSelectedLine;
    range.wholeRows = range.first > 0 && range.last > 0;
    if (!range.wholeRows)
        range.first = range.last = current.line;
    if (range.first > range.last)
        std::swap(range.first, range.last);
    range.task = estimate.document().TaskCurrentlyOpen;
    return range;
}

MinuteLineKeys countLineKeys(EstimateContext &estimate, const MinuteCommandRange &range)
{
    MinuteLineKeys counts;
    estimate.WPRObject().readRows(
        QStringLiteral("SELECT Description, Reference, Familly, Supplier, UserDefinedField, DatabaseSource FROM Minute "
                       "WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber <= ?"),
        {range.task, range.first, range.last}, [&counts](const db::RowValues &values) {
            ++counts.lines;
            bool key = false;
            for (int n = 0; n < 5; ++n)
                key = key || !(values.value(n).isNull() || values.value(n).toString().trimmed().isEmpty());
            const bool source = !(values.value(5).isNull() || values.value(5).toString().trimmed().isEmpty());
            counts.withKey += key ? 1 : 0;
            counts.withKeyAndSource += key && source ? 1 : 0;
        });
    return counts;
}

} // namespace kz
