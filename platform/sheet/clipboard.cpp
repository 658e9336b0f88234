// Copy, cut and paste through the internal clipboard shared by every workbook
// of the program, and copying a range from one workbook into another.
//
// The clipboard holds the copied cells with their compiled formulas, together
// with what it needs to name things of the source: its sheets and defined
// names by text. Pasting keeps each formula's relative offsets, which is
// exactly how a spreadsheet adjusts relative references; references to sheets
// of another workbook become external references "'[Name]Sheet'!A1" that the
// caller may rewrite with a replace.

#include "workbook_impl.h"

#include <QHash>
#include <algorithm>

namespace kz::sheet {
namespace {

struct ClipCell
{
    // Offsets count from the top-left cell of the copied area and start at 0, so a paste only adds
    // them to its own corner.
    int rowOffset = 0, columnOffset = 0;
    Value value;                                 // the constant, or the formula's last value
    // Null for a constant cell. The pointee is const and shared with the source's formula record,
    // so translating works on a copy.
    std::shared_ptr<const Formula> formula;
    CellFormat format;
};

// Rows of a column of the copied area formatted as a range, by offsets.
struct ClipRun
{
    // Both row offsets are inclusive: in an area starting at row 5, a run over rows 7 to 9 is
    // stored as 2 to 4.
    int columnOffset = 0, firstRowOffset = 0, lastRowOffset = 0;
    CellFormat format;
};

struct ClipboardData
{
    bool valid = false;
    // A number, not a pointer, identifies the source, because the workbook may be destroyed before
    // the paste. It also decides whether sheet and name ids can be reused as they are.
    quint64 sourceSerial = 0;
    QString sourceName;
    int sourceSheetId = -1;
    Area area;
    std::vector<ClipCell> cells;
    std::vector<ClipRun> runs;
    QHash<int, QString> sheetNames;              // source sheet id -> name
    // Filled in the order of the source's names, so the index in a Name token is directly the
    // index here.
    std::vector<QString> nameTexts;              // source name id -> text
    bool cut = false;
};

ClipboardData &clipboard()
{
    static ClipboardData data;
    return data;
}

// Rows and columns are 1-based and both ends are inclusive. Refusing inverted areas also means a
// copied block has at least one row and one column, which the remainders taken in pasteData rely
// on.
bool validArea(const Area &a)
{
    return a.firstRow >= 1 && a.firstColumn >= 1 && a.lastRow <= kMaxRows && a.lastColumn <= kMaxColumns
        && a.firstRow <= a.lastRow && a.firstColumn <= a.lastColumn;
}

// Records only the slots that exist in the area, so blank cells leave no entry and the paste has
// to clear its target itself. The caller must have checked the area, as columns are indexed
// directly.
ClipboardData snapshot(Workbook::Impl &d, const SheetData &sheet, const Area &area)
{
    d.settle();
    ClipboardData data;
    data.valid = true;
    data.sourceSerial = d.serial;
    data.sourceName = d.name;
    data.sourceSheetId = sheet.id;
    data.area = area;
    for (const auto &s : d.sheets)
        data.sheetNames.insert(s->id, s->name);
    for (const DefinedName &n : d.names)
        data.nameTexts.push_back(n.name);
    for (int c = area.firstColumn; c <= area.lastColumn; ++c) {
        const Column &column = sheet.columns[c];
        // Slots are ordered by row, so the walk starts at the first one at or after the area's top
        // and stops at the first one past its bottom.
        for (std::size_t i = column.lowerBound(area.firstRow);
             i < column.cells.size() && column.cells[i].row <= area.lastRow; ++i) {
            const CellSlot &slot = column.cells[i];
            ClipCell cell;
            cell.rowOffset = slot.row - area.firstRow;
            cell.columnOffset = c - area.firstColumn;
            cell.format = d.formatRecords[slot.format];
            // A negative index marks a constant. For a formula both the compiled form and the last
            // result are kept, since PasteKind::Values needs the result without the formula.
            if (slot.formula >= 0) {
                cell.formula = d.formulas[slot.formula].formula;
                cell.value = d.formulas[slot.formula].value;
            } else {
                cell.value = slot.value;
            }
            data.cells.push_back(std::move(cell));
        }
        for (const FormatRun &run : d.runsWithin(sheet, c, area.firstRow, area.lastRow))
            data.runs.push_back({c - area.firstColumn, run.firstRow - area.firstRow, run.lastRow - area.firstRow,
                                 d.formatRecords[run.format]});
    }
    return data;
}

// Where a cut range moved: references into it follow the cells.
struct Move
{
    int sheetId;
    Area from;
    int targetSheetId;
    // Target corner minus source corner: a cut of A1:B2 pasted at E10 gives 9 rows and 4 columns.
    int rowDelta, columnDelta;

    // Both corners must lie in the cut range, which puts the whole rectangle inside it. A
    // reference that only overlaps the range is not redirected. The parameter hides the member of
    // the same name, hence `this->`.
    bool covers(int sheetId, int r1, int c1, int r2, int c2) const
    {
        return sheetId == this->sheetId && from.contains(r1, c1) && from.contains(r2, c2);
    }
};

// Formula tokens of the clipboard made fit for the target workbook, for a cell
// pasted at (row, column) from (sourceRow, sourceColumn).
class Translator
{
public:
    // Keeps references to the clipboard data and the workbook and the bare move pointer, so all of
    // them must outlive the translator. A null `move` means a plain copy, where relative offsets
    // are carried over unchanged.
    Translator(const ClipboardData &data, Workbook::Impl &target, const Move *move)
        : m_data(data), m_target(target), m_sameBook(data.sourceSerial == target.serial), m_move(move)
    {
    }

    Formula translate(const Formula &source, int sourceRow, int sourceColumn, int row, int column)
    {
        Formula f = source;
        for (Token &t : f.tokens) {
            if (t.kind == TokenKind::Name) {
                const QString text = t.index >= 0 && t.index < int(m_data.nameTexts.size())
                    ? m_data.nameTexts[t.index] : QString();
                // Ids of defined names count only within one workbook, so elsewhere the name is
                // looked up by its text.
                t.index = m_sameBook ? t.index : m_target.nameId(text);
            } else if (t.kind == TokenKind::Reference || t.kind == TokenKind::Area) {
                reference(f, t, sourceRow, sourceColumn, row, column);
            }
        }
        return f;
    }

private:
    // The order matters: a move is applied first, while the token still carries a sheet id and its
    // original kind, then sheets of another workbook become external, and the bounds are checked
    // last, on the final corners.
    void reference(Formula &f, Token &t, int sourceRow, int sourceColumn, int row, int column)
    {
        if (m_move && !(t.flags & kDeletedRef))
            followMove(t, sourceRow, sourceColumn, row, column);
        // A negative sheet means the formula's own sheet. Such a reference stays local even in
        // another workbook and reads the sheet it was pasted into.
        if (!m_sameBook && t.sheet >= 0) {
            // The text is appended to this formula's own list and the token keeps its index: sheet
            // Totaux of a workbook named Environment gives "[Environment]Totaux".
            f.texts.append(u'[' + m_data.sourceName + u']' + m_data.sheetNames.value(t.sheet));
            // Must run before the kind is overwritten below: afterwards only this flag tells an
            // external area from an external single cell.
            if (t.kind == TokenKind::Area)
                t.flags |= kExternalArea;
            t.index = int(f.texts.size() - 1);
            t.kind = TokenKind::ExternalReference;
            t.sheet = -1;
        }
        const RefCorner &last = t.kind == TokenKind::Area ? t.last : t.first;
        // Relative corners are resolved from the pasted cell. A1 in B2 is stored as one row up and
        // one column left, so pasted in B1 it lands on row 0 and gets flagged as deleted.
        const int r1 = absoluteRow(t.first, row), c1 = absoluteColumn(t.first, column);
        const int r2 = absoluteRow(last, row), c2 = absoluteColumn(last, column);
        if (r1 < 1 || c1 < 1 || r2 > kMaxRows || c2 > kMaxColumns)
            t.flags |= kDeletedRef;
    }

    // A moved formula keeps pointing at the same cells, except those that moved with it.
    void followMove(Token &t, int sourceRow, int sourceColumn, int row, int column)
    {
        const bool isArea = t.kind == TokenKind::Area;
        // A reference without a sheet meant the sheet the formula was cut from, not the one it is
        // going to.
        const int target = t.sheet >= 0 ? t.sheet : m_move->sheetId;
        // Resolved from the formula's old position, which yields the cells it read before the
        // move.
        int r1 = absoluteRow(t.first, sourceRow), c1 = absoluteColumn(t.first, sourceColumn);
        int r2 = isArea ? absoluteRow(t.last, sourceRow) : r1, c2 = isArea ? absoluteColumn(t.last, sourceColumn) : c1;
        if (m_move->covers(target, r1, c1, r2, c2)) {
            r1 += m_move->rowDelta, r2 += m_move->rowDelta;
            c1 += m_move->columnDelta, c2 += m_move->columnDelta;
            // A reference without a sheet stays that way while the move remains on one sheet, so
            // no sheet name appears in the formula. It needs an explicit one as soon as the cells
            // change sheet.
            if (t.sheet >= 0 || m_move->targetSheetId != m_move->sheetId)
                t.sheet = m_move->targetSheetId;
        } else if (t.sheet < 0 && m_move->targetSheetId != m_move->sheetId) {
            // The cells stayed behind while the formula left their sheet, so the sheet must now be
            // named or the reference would read the new one.
            t.sheet = m_move->sheetId;
        }
        // Relative parts are stored as distances from the formula's new cell. D1 read from B2,
        // once that formula sits in F11, becomes 10 rows up and 2 columns left and still means D1.
        auto encode = [&](RefCorner &c, int r, int col) {
            c.row = c.rowAbsolute ? r : r - row;
            c.column = c.columnAbsolute ? col : col - column;
        };
        encode(t.first, r1, c1);
        if (isArea)
            encode(t.last, r2, c2);
    }

    const ClipboardData &m_data;
    Workbook::Impl &m_target;
    bool m_sameBook;
    const Move *m_move;
};

// Points the other formulas of the workbook that read cells of a cut range at
// the cells' new place.
void redirectReferences(Workbook::Impl &d, const Move &move)
{
    for (FormulaCell &cell : d.formulas) {
        if (cell.sheetId < 0)
            continue;
        // Formulas are shared and const, so the tokens are changed in a copy, which is interned
        // only if a reference really moved.
        Formula f = *cell.formula;
        bool changed = false;
        for (Token &t : f.tokens) {
            if ((t.kind != TokenKind::Reference && t.kind != TokenKind::Area) || (t.flags & kDeletedRef))
                continue;
            const bool isArea = t.kind == TokenKind::Area;
            const int target = t.sheet >= 0 ? t.sheet : cell.sheetId;
            int r1 = absoluteRow(t.first, cell.row), c1 = absoluteColumn(t.first, cell.column);
            int r2 = isArea ? absoluteRow(t.last, cell.row) : r1;
            int c2 = isArea ? absoluteColumn(t.last, cell.column) : c1;
            if (!move.covers(target, r1, c1, r2, c2))
                continue;
            auto encode = [&](RefCorner &c, int r, int col) {
                c.row = c.rowAbsolute ? r : r - cell.row;
                c.column = c.columnAbsolute ? col : col - cell.column;
            };
            // The reader itself stays where it is, so the new corners are encoded from its own
            // cell. With a shift of 9 rows and 4 columns, B1 read from C1 becomes F10, stored as 9
            // rows down and 3 columns right.
            encode(t.first, r1 + move.rowDelta, c1 + move.columnDelta);
            if (isArea)
                encode(t.last, r2 + move.rowDelta, c2 + move.columnDelta);
            // Set only when the cells changed sheet, so a reference within one sheet does not gain
            // a sheet name.
            if (move.targetSheetId != target)
                t.sheet = move.targetSheetId;
            changed = true;
        }
        if (changed)
            cell.formula = d.intern(std::move(f));
    }
}

// Pastes `data` with its top-left corner at (row, column) of `sheet`.
void pasteBlock(Workbook::Impl &d, SheetData &sheet, const ClipboardData &data, int row, int column,
                PasteKind kind, const Move *move)
{
    // Formulas and Values leave the target's formats alone, Formats leaves its contents alone, and
    // All replaces both.
    const bool contents = kind != PasteKind::Formats;
    const bool formats = kind == PasteKind::All || kind == PasteKind::Formats;
    Translator translator(data, d, move);
    for (const ClipRun &run : formats ? data.runs : std::vector<ClipRun>()) {
        const int c = column + run.columnOffset, first = row + run.firstRowOffset;
        // A run reaching past the bottom of the sheet is cut short, and one that starts beyond the
        // sheet is skipped.
        const int last = std::min(kMaxRows, row + run.lastRowOffset);
        if (c <= kMaxColumns && first <= kMaxRows)
            d.replaceRuns(sheet, c, first, last, {{first, last, d.internFormat(run.format)}});
    }
    for (const ClipCell &cell : data.cells) {
        const int r = row + cell.rowOffset, c = column + cell.columnOffset;
        if (r > kMaxRows || c > kMaxColumns)
            continue;
        if (formats)
            d.obtainSlot(sheet, r, c).format = d.internFormat(cell.format);
        if (!contents) {
            d.dropIfEmpty(sheet, r, c);
            continue;
        }
        // With PasteKind::Values a formula cell takes the other branch and its last result is
        // written as a constant.
        if (cell.formula && kind != PasteKind::Values) {
            // The cell's original position is rebuilt from the copied area, as following a move
            // needs both the old and the new place.
            const int sourceRow = data.area.firstRow + cell.rowOffset;
            const int sourceColumn = data.area.firstColumn + cell.columnOffset;
            Formula f = translator.translate(*cell.formula, sourceRow, sourceColumn, r, c);
            d.setCompiledFormula(sheet, r, c, d.intern(std::move(f)));
        } else {
            d.setConstant(sheet, r, c, cell.value);
        }
        d.dropIfEmpty(sheet, r, c);
    }
}

SheetError pasteData(Workbook &book, Workbook::Impl &d, int sheetIndex, const Area &target,
                     const ClipboardData &data, PasteKind kind, const Move *move)
{
    SheetData *sheet = d.sheetAt(sheetIndex);
    if (!sheet || !validArea(target))
        return SheetError::BadArgument;
    // Checked before anything is cleared, so a refused paste changes nothing in the target.
    if (d.lockedByProtection(*sheet, target))
        return SheetError::SheetProtected;
    const int rows = data.area.rowCount(), columns = data.area.columnCount();
    // A target that is a whole multiple of the copied block is filled with it.
    const int down = target.rowCount() % rows == 0 ? target.rowCount() / rows : 1;
    // Rows and columns are judged separately: a block of 2 rows and 3 columns on a target of 4 by
    // 4 repeats twice down but once across, since 4 is no multiple of 3.
    const int across = target.columnCount() % columns == 0 ? target.columnCount() / columns : 1;
    const Area cleared{target.firstRow, target.firstColumn, std::min(kMaxRows, target.firstRow + down * rows - 1),
                       std::min(kMaxColumns, target.firstColumn + across * columns - 1)};
    // Clearing comes first because the snapshot holds no blank cells: without it, old target cells
    // would show through where the source was empty. What is cleared matches what the kind then
    // writes.
    if (kind == PasteKind::All)
        book.clearRange(sheetIndex, cleared, ClearKind::All);
    else
        book.clearRange(sheetIndex, cleared, kind == PasteKind::Formats ? ClearKind::Formats : ClearKind::Contents);
    // Each repetition is pasted at its own corner, so relative references adjust for each one
    // instead of repeating the first.
    for (int i = 0; i < down; ++i)
        for (int j = 0; j < across; ++j)
            pasteBlock(d, *sheet, data, target.firstRow + i * rows, target.firstColumn + j * columns, kind, move);
    d.checkInvariants();
    return SheetError::None;
}

} // namespace

SheetError Workbook::copy(int sheet, const Area &area) const
{
    const SheetData *s = d->sheetAt(sheet);
    if (!s || !validArea(area))
        return SheetError::BadArgument;
    // Replaces the whole clipboard, so a pending cut is forgotten: a fresh snapshot has `cut`
    // false. On an error the previous content stays.
    clipboard() = snapshot(*d, *s, area);
    return SheetError::None;
}

// Only marks the cells. They stay in the source until paste moves them.
SheetError Workbook::cut(int sheet, const Area &area)
{
    if (const SheetData *s = d->sheetAt(sheet); s && d->lockedByProtection(*s, area))
        return SheetError::SheetProtected;
    const SheetError error = copy(sheet, area);
    if (error == SheetError::None)
        clipboard().cut = true;
    return error;
}

SheetError Workbook::paste(int sheet, const Area &area, PasteKind kind)
{
    ClipboardData &data = clipboard();
    if (!data.valid)
        return SheetError::BadArgument;
    if (!data.cut)
        return pasteData(*this, *d, sheet, area, data, kind, nullptr);
    // A cut moves the cells once: out of the source, references following them.
    const ClipboardData moved = std::move(data);
    // The moved-from object is reset explicitly so that `valid` is false and a second paste of the
    // same cut is refused.
    data = ClipboardData();
    SheetData *target = d->sheetAt(sheet);
    // sheetIndexOfId counts from 0 while the public methods count sheets from 1. A sheet that no
    // longer exists ends up below 1.
    const int sourceSheet = d->sheetIndexOfId(moved.sourceSheetId) + 1;
    // Without both ends in this workbook there is no move to follow, so the cells are pasted like
    // a copy and references to the source's named sheets become external.
    if (!target || moved.sourceSerial != d->serial || sourceSheet < 1) {
        const SheetError error = pasteData(*this, *d, sheet, area, moved, kind, nullptr);
        // Looked up by serial, as the source workbook may have been destroyed since the cut. In
        // that case there is nothing left to empty.
        Impl *source = Impl::bySerial(moved.sourceSerial);
        const int sourceIndex = source ? source->sheetIndexOfId(moved.sourceSheetId) : -1;
        // The source is emptied only once the cells have arrived in the other workbook.
        if (error == SheetError::None && source && source != d.get() && sourceIndex >= 0)
            source->clearArea(*source->sheets[sourceIndex], moved.area, ClearKind::All);
        return error;
    }
    const Move move{moved.sourceSheetId, moved.area, target->id, area.firstRow - moved.area.firstRow,
                    area.firstColumn - moved.area.firstColumn};
    // Clearing before pasting lets the target overlap the source: done afterwards, it would wipe
    // cells just pasted.
    clearRange(sourceSheet, moved.area, ClearKind::All);
    // Runs before the paste, because pasted formulas are adjusted by the translator. Redirecting
    // them as well could shift a reference twice when the two ranges overlap.
    redirectReferences(*d, move);
    // The size comes from the cut block and not from the selection, so the move puts the cells in
    // one place only.
    const Area single{area.firstRow, area.firstColumn, area.firstRow + moved.area.rowCount() - 1,
                      area.firstColumn + moved.area.columnCount() - 1};
    const SheetError error = pasteData(*this, *d, sheet, single, moved, kind, &move);
    // redirectReferences replaces formulas in their records without going through
    // setCompiledFormula, so the dependencies are rebuilt before everything is recalculated.
    d->rebuildGraph();
    d->recalcEverything();
    return error;
}

// Works out the area a paste will fill, with the same arithmetic as pasteData. The two must be
// changed together. With nothing to paste, or an invalid area, the argument comes back unchanged.
Area Workbook::pasteTarget(const Area &area)
{
    const ClipboardData &data = clipboard();
    if (!data.valid || !validArea(area))
        return area;
    const int rows = data.area.rowCount(), columns = data.area.columnCount();
    if (data.cut)
        return Area{area.firstRow, area.firstColumn, std::min(kMaxRows, area.firstRow + rows - 1),
                    std::min(kMaxColumns, area.firstColumn + columns - 1)};
    const int down = area.rowCount() % rows == 0 ? area.rowCount() / rows : 1;
    const int across = area.columnCount() % columns == 0 ? area.columnCount() / columns : 1;
    return Area{area.firstRow, area.firstColumn, std::min(kMaxRows, area.firstRow + down * rows - 1),
                std::min(kMaxColumns, area.firstColumn + across * columns - 1)};
}

// Turns external references into local ones where this workbook has a sheet of the same name,
// whatever the other workbook is called. Returns the number of formulas changed, not of
// references.
int Workbook::dropWorkbookReferences(int sheet, const Area &area)
{
    SheetData *s = d->sheetAt(sheet);
    if (!s)
        return 0;
    struct Rewrite
    {
        int row, column;
        Formula formula;
    };
    // Rewrites are collected first and applied after the walk, so the loop does not depend on what
    // setCompiledFormula does to the column it is reading.
    std::vector<Rewrite> rewrites;
    // The area is not validated here, so the columns are clamped before they are used as indexes.
    for (int c = std::max(1, area.firstColumn); c <= std::min(area.lastColumn, kMaxColumns); ++c) {
        const Column &column = s->columns[c];
        for (std::size_t i = column.lowerBound(area.firstRow);
             i < column.cells.size() && column.cells[i].row <= area.lastRow; ++i) {
            const CellSlot &slot = column.cells[i];
            if (slot.formula < 0)
                continue;
            Formula f = *d->formulas[slot.formula].formula;
            bool changed = false;
            for (Token &t : f.tokens) {
                if (t.kind != TokenKind::ExternalReference)
                    continue;
                // "[Book]Sheet": the sheet after the book's closing bracket.
                const QString bookAndSheet = f.texts.value(t.index);
                const qsizetype close = bookAndSheet.indexOf(u']');
                // "[Ancien]Totaux" gives Totaux. A text without a closing bracket, or a sheet
                // unknown here, leaves the reference external.
                const int target = close < 0 ? -1 : d->sheetIdByName(bookAndSheet.mid(close + 1));
                if (target < 0)
                    continue;
                // Reads the flag before the next line clears it. The corners are untouched, so the
                // reference keeps its cells.
                t.kind = (t.flags & kExternalArea) ? TokenKind::Area : TokenKind::Reference;
                t.flags &= ~kExternalArea;
                t.sheet = target;
                // The sheet text itself stays in the formula's list, since removing it would shift
                // the indexes held by other tokens.
                t.index = 0;
                changed = true;
            }
            if (changed)
                rewrites.push_back({slot.row, c, std::move(f)});
        }
    }
    for (Rewrite &rewrite : rewrites)
        d->setCompiledFormula(*s, rewrite.row, rewrite.column, d->intern(std::move(rewrite.formula)));
    return int(rewrites.size());
}

// Takes its own snapshot, so the shared clipboard and a pending cut are left as they were.
SheetError Workbook::copyRange(const Workbook &source, int sourceSheet, const Area &from, int sheet, int row,
                               int column, PasteKind kind)
{
    const SheetData *s = source.d->sheetAt(sourceSheet);
    if (!s || !validArea(from))
        return SheetError::BadArgument;
    const ClipboardData data = snapshot(*source.d, *s, from);
    // The target has exactly the size of the block, so it is pasted once. Unlike paste, which
    // trims at the sheet's edge, a block that would run past the edge is refused as a bad
    // argument.
    const Area target{row, column, row + from.rowCount() - 1, column + from.columnCount() - 1};
    return pasteData(*this, *d, sheet, target, data, kind, nullptr);
}

} // namespace kz::sheet
