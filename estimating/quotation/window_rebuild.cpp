#include "window_rebuild.h"

#include "bill_text_styles.h"
#include "extra_sheet_columns.h"
#include "quotation_settings.h"

#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/estimate_context.h"
#include "quotation_build.h"
#include "estimating/estimate/quotation_layout.h"
#include "vat_rows.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "common/workbook_files.h"
#include "platform/db/database.h"
#include "platform/db/text_compare.h"
#include "platform/text/collation.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "task_prices_markers.h"
#include "tree_sheet_sync.h"
#include "tree_cell_commit.h"
#include "rollup_memory.h"

#include <QDateTime>
#include <QScopeGuard>
#include <algorithm>
#include <QHash>
#include <utility>
#include <optional>

#include <QSet>
#include <map>
#include <set>
#include <vector>

namespace kz {

namespace {

constexpr int kDescriptionWidth = 46;
constexpr int kNoSpecialColumnsBit = 0x800;   // EnvirWord
constexpr int kForcedSellingPrintBit = 0x200; // EHPrintWord

// Caption messages of rows 1 and 2 of both sheets, by column (0: empty).
struct Caption
{
    int row, column, message;
};
constexpr Caption kCaptions[] = {
    {1, 1, 7563}, {1, 2, 4441}, {1, 3, 6605}, {1, 4, 5558}, {1, 5, 1961}, {1, 7, 3551}, {1, 8, 5457},
    {2, 1, 0},    {2, 5, 6603}, {2, 6, 6316}, {2, 7, 112},  {2, 8, 6603}, {2, 9, 6316},
};

// Colours of parent rows by level 1 to 7; level 8 keeps the colour of the parent row above.
constexpr QRgb kLevelColours[] = {
    0xff000000, // 1 black
    0xffff0000, // 2 red
    0xff800000, // 3 dark red
    0xff800080, // 4 purple
    0xff008080, // 5 teal
    0xff0000ff, // 6 blue
    0xff000080, // 7 navy
};

struct TaskLine
{
    QString code;
    QString key; // the code's collation key
    QString label;
    QString thirdLines;
    bool thirdLinesNull;
};

// The description of a task's minute line 0: its label and the start of its
// description cut at a blank to what the line can show.
QString lineZeroDescription(const TaskLine &task)
{
    QString text = task.label.trimmed();
    if (!task.thirdLinesNull) {
        const int room = std::max(0, kDescriptionWidth - int(text.size()));
        QString start = task.thirdLines.simplified();
        if (start.size() > room) {
            const qsizetype blank = start.left(room + 1).lastIndexOf(QLatin1Char(' '));
            start = start.left(blank > 0 ? blank : room);
        }
        text += QStringLiteral(" - ") + start;
    }
    return text.replace(QLatin1Char('"'), QLatin1Char('\''));
}

// The first `count` characters of `text`, as SQL's SUBSTR counts them.
QString firstCharacters(const QString &text, int count)
{
    qsizetype end = 0;
    for (int n = 0; n < count && end < text.size(); ++n)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}

// Every leaf task owns lines 0 and 1 of its minute; lines of parent tasks and
// of vanished tasks go.
// False, after its message, when the estimate has no leaf task: its lines
// are then all kept.
// The task records and the minute are read once each; only what differs is
// written (a rebuild that changed no task writes nothing). Task codes are
// matched by their collation keys, equal exactly when the database finds the
// codes equal.
// The rebuild marks every line 0 for recalculation before it ends
// (MarkAllTasksForRecalc, in the same transaction, and nothing reads the mark
// in between): a line 0 written here takes the mark in the same write, as
// that would write it, and is not written again for it. So with the mark of
// the task's calculation sheets (FreeDouble2 = 0), which the rebuild writes on
// every line 0 before or just after this repair, nothing reading it between.
bool repairMinuteLines(EstimateContext &estimate)
{
    db::Database &database = estimate.WPRObject();
    std::vector<TaskLine> leaves;
    {
        // The tasks in screen order (the order of ScreenIndex, then the row
        // number), up to the first record that is no task of the tree.
        std::vector<qint64> wholeMinuteIndexToClear;
        bool pastTheTree = false;
        database.flushDeferredWrites();
        database.readRows(QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRLabel, WPRThirdLines, WPRWholeMinuteIndex, "
                                         "rowid FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex, rowid"),
                          {}, [&](const db::RowValues &task) {
                              if (pastTheTree)
                                  return;
                              const QString code = task.value(0).toString();
                              if (!isTreeTaskCode(code)) {
                                  pastTheTree = true;
                                  return;
                              }
                              const db::Value wholeMinuteIndex = task.value(4);
                              if (wholeMinuteIndex.isNull() || wholeMinuteIndex.toDouble() != 0)
                                  wholeMinuteIndexToClear.push_back(task.value(5).toLongLong());
                              if (!positionHasSubTasks(estimate, task.value(1).toInt())) {
                                  const db::Value thirdLines = task.value(3);
                                  leaves.push_back({code, text::collationKey(code), task.value(2).toString(),
                                                    thirdLines.toString(), thirdLines.isNull()});
                              }
                          });
        for (const qint64 row : wholeMinuteIndexToClear)
            database.execute(QStringLiteral("UPDATE WordProc SET WPRWholeMinuteIndex = ? WHERE rowid = ?"), {0, row});
    }
    if (leaves.empty()) {
        database.execute(QStringLiteral("UPDATE Minute SET IndexForWholeMinute = -1"));
        showMessage(msg(5597), MessageIcon::Critical);
        return false;
    }
    QSet<QString> leafKeys;
    leafKeys.reserve(qsizetype(leaves.size()));
    for (const TaskLine &task : leaves)
        leafKeys.insert(task.key);
    // One read of the minute: the owners of lines that go (the lines of
    // tasks that are no leaf), the leaves that have their lines 0 and 1 with
    // what line 0 shows, and whether a line that stays is marked as no part
    // of a whole minute.
    struct LineZero
    {
        QString description;
        bool current = true; // its description and family as the rebuild writes them
        // The row number of the key's line 0 when it is its only one and
        // none was added since the read (else the lines are found by code).
        qint64 row = 0;
        bool single = true;
    };
    QSet<QString> withLine1;
    QHash<QString, LineZero> lineZero;
    QHash<QString, QString> goneOwners; // key -> one code of its lines
    bool nullOwner = false;
    bool wholeMinuteMarked = false;
    // The lines of a task follow one another: the key of the last code read serves again.
    QString lastCode, lastKey;
    bool lastIsLeaf = false;
    database.readRows(
        QStringLiteral("SELECT TaskIndex, CASE WHEN LineNumber = 0 THEN 0 WHEN LineNumber = 1 THEN 1 ELSE 2 END, "
                       "CASE WHEN LineNumber = 0 THEN Description END, CASE WHEN LineNumber = 0 THEN Familly END, "
                       "CASE WHEN IndexForWholeMinute IS NULL OR IndexForWholeMinute <> 0 THEN 1 ELSE 0 END, rowid FROM Minute"),
        {}, [&](const db::RowValues &line) {
            const db::Value owner = line.value(0);
            if (owner.isNull()) {
                nullOwner = true;
                return;
            }
            const QString code = owner.toString();
            if (code != lastCode || lastKey.isNull()) {
                lastKey = text::collationKey(code);
                lastCode = code;
                lastIsLeaf = leafKeys.contains(lastKey);
                if (!lastIsLeaf && !goneOwners.contains(lastKey))
                    goneOwners.insert(lastKey, code);
            }
            if (!lastIsLeaf)
                return;
            const QString &key = lastKey;
            wholeMinuteMarked = wholeMinuteMarked || line.number(4) != 0;
            const int lineNumber = int(line.number(1));
            if (lineNumber == 1)
                withLine1.insert(key);
            if (lineNumber != 0)
                return;
            const db::Value description = line.value(2);
            const db::Value family = line.value(3);
            const QString text = description.toString();
            const bool current = !description.isNull() && !family.isNull()
                                 && family.toString() == firstCharacters(text, 20);
            const auto entry = lineZero.find(key);
            if (entry == lineZero.end()) {
                lineZero.insert(key, LineZero{text, current, qint64(line.number(5)), true});
            } else {
                entry->single = false;
                if (entry->description != text || !current)
                    entry->current = false;
            }
        });
    if (nullOwner)
        database.execute(QStringLiteral("DELETE * FROM Minute WHERE TaskIndex IS NULL"));
    for (const QString &owner : std::as_const(goneOwners))
        database.execute(QStringLiteral("DELETE * FROM Minute WHERE TaskIndex = ?"), {owner});
    const QString insert = QStringLiteral(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
        "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute) VALUES (?, ?, '', '', '', '', '', '', '', '', '', 0)");
    const QString recalcMark = lineZeroRecalcMark();
    const QString rewrite = QStringLiteral("UPDATE Minute SET Familly = SUBSTR(COALESCE(Description, ''), 1, 20), "
                                           "Description = ?, Unit = CASE WHEN Unit IS NULL OR Unit <> ? THEN ? "
                                           "ELSE Unit END, FreeDouble2 = 0 WHERE ");
    const QString rewriteByRow = rewrite + QStringLiteral("rowid = ?");
    const QString rewriteByCode = rewrite + QStringLiteral("TaskIndex = ? AND LineNumber = 0");
    for (const TaskLine &task : leaves) {
        auto zero = lineZero.find(task.key);
        if (zero == lineZero.end()) {
            database.execute(insert, {task.code, 0});
            database.execute(insert, {task.code, 1});
            zero = lineZero.insert(task.key, LineZero{QString(), true, 0, false});
            withLine1.insert(task.key);
        } else if (!withLine1.contains(task.key)) {
            database.execute(insert, {task.code, 1});
            withLine1.insert(task.key);
        }
        const QString description = lineZeroDescription(task);
        if (zero->current && zero->description == description)
            continue;
        // The line 0 the task's code finds, by its row number where it is known.
        if (zero->single) {
            database.execute(rewriteByRow, {description, recalcMark, recalcMark, zero->row});
        } else {
            database.execute(rewriteByCode, {description, recalcMark, recalcMark, task.code});
        }
        // The family now holds the start of the former description.
        zero->current = false;
    }
    if (wholeMinuteMarked)
        database.execute(QStringLiteral(
            "UPDATE Minute SET IndexForWholeMinute = 0 WHERE IndexForWholeMinute IS NULL OR IndexForWholeMinute <> 0"));
    return true;
}

// What the user wrote in the special columns belongs to the bill rows it
// stands beside, and those move at a rebuild. Every bill row from 3 on
// belongs to the block opened by the nearest row above whose column 10 is not
// blank (a task, the heading or the subtotal of a parent task, the bill's
// end); a block is known by that mark and the code of its tree row, and its
// cells go back to the block of the same key wherever the refill put it.
struct BillBlock
{
    QString key;
    int first = 0;
    int rows = 0;
};

std::vector<BillBlock> billBlocks(const sheet::Workbook &book, int lastRow,
                                  const QHash<QString, QString> &renamed = {}, int firstRow = kFirstTaskRow)
{
    std::vector<BillBlock> blocks;
    for (int row = firstRow; row <= lastRow; ++row) {
        const QString mark = book.text(kBillSheet, row, BillColumn::Code).trimmed();
        if (mark.isEmpty()) {
            if (!blocks.empty())
                ++blocks.back().rows;
            continue;
        }
        const int treeRow = int(book.number(kBillSheet, row, BillColumn::TreeRow));
        QString code = treeRow >= kFirstTaskRow ? book.text(kTreeSheet, treeRow, TreeColumn::Code).trimmed() : QString();
        code = renamed.value(code, code);
        // A task's row and a parent's subtotal row carry the code itself.
        const QStringView markPart = isTreeTaskCode(mark) ? QStringView(u"=") : QStringView(mark);
        // "<mark>|<code>", written into one string of the right size.
        QString key(markPart.size() + 1 + code.size(), Qt::Uninitialized);
        QChar *out = std::copy(markPart.begin(), markPart.end(), key.data());
        *out++ = QLatin1Char('|');
        std::copy(code.cbegin(), code.cend(), out);
        blocks.push_back({std::move(key), row, 1});
    }
    return blocks;
}

// The codes a reorganisation gave the tasks, and the blocks of cells a paste
// brought from the task clipboard (by their new keys), for the rebuild that
// follows.
struct RenamedTaskCodes
{
    QHash<QString, QString> codes;
    // A parent's heading and its subtotal carry the same key: its blocks in
    // the order of the bill.
    QHash<QString, std::vector<BillBlock>> pasted;
};

// The n-th block of each key asked for in turn, from blocks kept per key in
// the order of the bill.
template <typename Block>
class BlocksInTurn
{
public:
    explicit BlocksInTurn(const QHash<QString, std::vector<Block>> &blocks) : m_blocks(blocks) {}
    const Block *next(const QString &key)
    {
        const auto it = m_blocks.constFind(key);
        if (it == m_blocks.cend())
            return nullptr;
        const std::size_t n = m_met[key]++;
        return n < it->size() ? &(*it)[n] : nullptr;
    }

private:
    const QHash<QString, std::vector<Block>> &m_blocks;
    QHash<QString, std::size_t> m_met;
};

// The cells of the branch on the task clipboard, for every open estimate:
// its blocks one under the other from row 1, known by their clipboard codes.
struct ClipboardCells
{
    sheet::Workbook book;
    std::vector<BillBlock> blocks;
};

ClipboardCells &clipboardCells()
{
    static ClipboardCells cells;
    return cells;
}

// The mark and code of a block's key.
std::pair<QString, QString> splitKey(const QString &key)
{
    const qsizetype bar = key.indexOf(QLatin1Char('|'));
    return {key.left(bar), key.mid(bar + 1)};
}

void copySpecialRows(const sheet::Workbook &from, int fromSheet, int first, int rows, sheet::Workbook &to, int toSheet,
                     int toRow)
{
    if (rows > 0)
        to.copyRange(from, fromSheet, {first, BillColumn::FirstSpecialColumn, first + rows - 1, BillColumn::LastSpecialColumn},
                     toSheet, toRow, BillColumn::FirstSpecialColumn);
}

// The user's layout that a full rebuild keeps: the special columns and the
// free rows under the totals (in the buffer workbook meanwhile), the bill's
// column widths and hidden states, page set-up, drawn objects and row
// heights set by hand, the highlighter fills of the tree sheet and the
// write-back names.
struct SavedLayout
{
    std::vector<double> widths;
    std::vector<bool> hidden;
    int lastRow = 0;
    sheet::PageSetup pageSetup;
    std::vector<sheet::DrawnObject> objects;
    std::vector<double> rowHeights;             // SetRowManual only
    std::vector<std::pair<int, QRgb>> highlights; // tree row, fill
    std::vector<std::pair<QString, QString>> writeNames;
    int freeRows = 0;                           // free rows under the totals kept in the buffer
    std::vector<BillBlock> blocks;              // the rows of the special columns kept in the buffer
};

constexpr int kFirstUserObject = 7;   // ids below are the sheet's own
constexpr int kMaxWriteNames = 500;
const QString kWriteNamePrefix = QStringLiteral("WRITE_");
constexpr int kBufferFreeAreaColumn = 1; // columns 1 to 9 of the buffer's sheet hold the free rows

void saveWriteNames(sheet::Workbook &book, SavedLayout &layout)
{
    for (int n = 1; n <= book.nameCount() && int(layout.writeNames.size()) < kMaxWriteNames; ++n) {
        const QString name = book.nameAt(n);
        if (name.startsWith(kWriteNamePrefix, Qt::CaseInsensitive))
            layout.writeNames.push_back({name, book.nameDefinition(name)});
    }
    for (const auto &[name, definition] : layout.writeNames)
        book.deleteName(name);
}

// The free rows the bill on screen was built with: those between its totals
// and its options heading. The count of the settings may be the new one
// already (the options changed it just before the rebuild): taken from it,
// the old heading and the rows under it would come back as free rows.
int builtFreeRows(const sheet::Workbook &book, int first, int total, const QuotationSettings &qs)
{
    constexpr int kMostFreeBottomLines = 2 + 99;
    const QString heading = msg(5139);
    const int last = std::min(total + kMostFreeBottomLines + 1, book.lastRow(kBillSheet));
    for (int row = first; row <= last && !heading.isEmpty(); ++row)
        if (book.text(kBillSheet, row, 1) == heading)
            return row - first;
    return qs.FreeBottomLines - qs.MaxiTotalLine;
}

void saveFreeArea(EstimateContext &estimate, sheet::Workbook &book, SavedLayout &layout)
{
    const QuotationSettings &qs = quotationSettings(estimate);
    const int total = int(book.number(kBillSheet, 1, kBillTotalRowCell));
    if (total < kFirstTaskRow)
        return;
    const int first = total + qs.MaxiTotalLine + 1;
    layout.freeRows = builtFreeRows(book, first, total, qs);
    if (layout.freeRows <= 0) {
        layout.freeRows = 0;
        return;
    }
    bufferWorkbook(0).copyRange(book, kBillSheet, {first, 1, first + layout.freeRows - 1, 9}, 1, 1,
                                kBufferFreeAreaColumn);
}

// The bill's page breaks go (the rows move): those of rows from 3 on and of
// columns, at most 51 of each.
void removePageBreaks(sheet::Workbook &book)
{
    constexpr int kMaxBreaks = 51;
    sheet::PageSetup setup = book.pageSetup(kBillSheet);
    int removed = 0;
    std::erase_if(setup.rowBreaks, [&removed](int row) { return row >= kFirstTaskRow && removed++ < kMaxBreaks; });
    if (setup.columnBreaks.size() > size_t(kMaxBreaks))
        setup.columnBreaks.erase(setup.columnBreaks.begin(), setup.columnBreaks.begin() + kMaxBreaks);
    else
        setup.columnBreaks.clear();
    book.setPageSetup(kBillSheet, setup);
}

SavedLayout saveLayout(EstimateContext &estimate, const QHash<QString, QString> &renamed)
{
    sheet::Workbook &book = estimate.quotation();
    SavedLayout layout;
    for (int column = 1; column <= sheet::kMaxColumns; ++column) {
        layout.widths.push_back(book.columnWidth(kBillSheet, column));
        layout.hidden.push_back(book.isColumnHidden(kBillSheet, column));
    }
    layout.lastRow = int(book.number(kBillSheet, 1, kBillLastRowCell));
    removePageBreaks(book);
    layout.pageSetup = book.pageSetup(kBillSheet);
    for (const sheet::DrawnObject &object : book.objects(kBillSheet)) {
        if (object.id >= kFirstUserObject)
            layout.objects.push_back(object);
    }
    if (quotationSettings(estimate).SetRowManual == -1) {
        for (int row = 1; row <= layout.lastRow; ++row)
            layout.rowHeights.push_back(book.rowHeight(kBillSheet, row));
    }
    const int lastTreeRow = book.lastRow(kTreeSheet);
    for (int row = kFirstTaskRow; row <= lastTreeRow; ++row) {
        const sheet::CellFormat f = book.format(kTreeSheet, row, 1);
        if (f.pattern != 0)
            layout.highlights.push_back({row, f.patternForeground});
    }
    saveWriteNames(book, layout);
    sheet::Workbook &buffer = bufferWorkbook(0);
    buffer.clear();
    if (layout.lastRow >= 1)
        buffer.copyRange(book, kBillSheet,
                         {1, BillColumn::FirstSpecialColumn, layout.lastRow, BillColumn::LastSpecialColumn}, 1, 1,
                         BillColumn::FirstSpecialColumn);
    layout.blocks = billBlocks(book, layout.lastRow, renamed);
    saveFreeArea(estimate, book, layout);
    return layout;
}

// The special columns go back: their caption rows as they were, the cells of
// every block beside the block of the same key in the new bill (a block that
// grew keeps the rows it had, one that shrank keeps those that fit); the
// cells of a block that is gone (a deleted task) go with it.
void restoreSpecialColumns(sheet::Workbook &book, const SavedLayout &layout,
                           const QHash<QString, std::vector<BillBlock>> &pasted)
{
    const sheet::Workbook &buffer = bufferWorkbook(0);
    if (layout.lastRow < 1)
        return;
    copySpecialRows(buffer, 1, 1, std::min(layout.lastRow, kFirstTaskRow - 1), book, kBillSheet, 1);
    // A parent's heading and its subtotal (the root's and the grand total)
    // carry the same key: the n-th block of a key goes back to the n-th. When
    // the new bill has the same keys in the same order (nothing was added,
    // removed or moved), the n-th block of the new bill is the n-th saved.
    const std::vector<BillBlock> blocks = billBlocks(book, int(book.number(kBillSheet, 1, kBillLastRowCell)));
    const bool sameKeys = std::equal(blocks.cbegin(), blocks.cend(), layout.blocks.cbegin(), layout.blocks.cend(),
                                     [](const BillBlock &a, const BillBlock &b) { return a.key == b.key; });
    QHash<QString, std::vector<const BillBlock *>> saved;
    if (!sameKeys)
        for (const BillBlock &block : layout.blocks)
            saved[block.key].push_back(&block);
    BlocksInTurn<const BillBlock *> savedInTurn(saved);
    BlocksInTurn<BillBlock> pastedInTurn(pasted);
    // Blocks kept where they were and next to each other go back in one copy:
    // a rebuild that moved nothing copies the whole bill's special columns once.
    int runFrom = 0, runTo = 0, runRows = 0;
    const auto copyRun = [&] {
        copySpecialRows(buffer, 1, runFrom, runRows, book, kBillSheet, runTo);
        runRows = 0;
    };
    for (std::size_t n = 0; n < blocks.size(); ++n) {
        const BillBlock &block = blocks[n];
        const BillBlock *const *kept = sameKeys ? nullptr : savedInTurn.next(block.key);
        if (const BillBlock *old = sameKeys ? &layout.blocks[n] : kept ? *kept : nullptr) {
            const int rows = std::min(old->rows, block.rows);
            if (runRows > 0 && old->first == runFrom + runRows && block.first == runTo + runRows) {
                runRows += rows;
            } else {
                copyRun();
                runFrom = old->first;
                runTo = block.first;
                runRows = rows;
            }
            if (rows != block.rows || rows != old->rows)
                copyRun();
        } else if (const BillBlock *from = pastedInTurn.next(block.key)) {
            copyRun();
            copySpecialRows(clipboardCells().book, 1, from->first, std::min(from->rows, block.rows), book, kBillSheet,
                            block.first);
        }
    }
    copyRun();
}

// What goes back right after the refill, before the VAT rows.
void restoreColumnsAndLooks(sheet::Workbook &book, const SavedLayout &layout,
                            const QHash<QString, std::vector<BillBlock>> &pasted)
{
    restoreSpecialColumns(book, layout, pasted);
    for (const auto &[row, fill] : layout.highlights) {
        book.changeFormat(kTreeSheet, {row, 1, row, 4}, [fill = fill](sheet::CellFormat &f) {
            f.pattern = 1;
            f.patternForeground = fill;
        });
    }
    for (int column = 1; column <= sheet::kMaxColumns; ++column) {
        if (column >= BillColumn::Code && column <= BillColumn::LastHiddenColumn)
            continue;
        book.setColumnWidth(kBillSheet, column, column, layout.widths[size_t(column - 1)]);
        book.setColumnsHidden(kBillSheet, column, column, layout.hidden[size_t(column - 1)]);
    }
    book.setPageSetup(kBillSheet, layout.pageSetup);
}

// What goes back once the VAT rows are written: the free rows under the new
// totals (only those that fit), the drawn objects, hand-set row heights and
// the write-back names.
void restoreAfterTotals(EstimateContext &estimate, sheet::Workbook &book, const SavedLayout &layout)
{
    const QuotationSettings &qs = quotationSettings(estimate);
    const int total = int(book.number(kBillSheet, 1, kBillTotalRowCell));
    const int room = qs.FreeBottomLines - qs.MaxiTotalLine;
    const int rows = std::min(layout.freeRows, room);
    if (rows > 0 && total >= kFirstTaskRow)
        book.copyRange(bufferWorkbook(0), 1, {1, kBufferFreeAreaColumn, rows, 9}, kBillSheet,
                       total + qs.MaxiTotalLine + 1, 1);
    bufferWorkbook(0).clear();
    for (sheet::DrawnObject object : layout.objects)
        book.addObject(kBillSheet, object);
    for (size_t k = 0; k < layout.rowHeights.size(); ++k)
        book.setRowHeight(kBillSheet, int(k) + 1, int(k) + 1, layout.rowHeights[k]);
    for (const auto &[name, definition] : layout.writeNames)
        book.defineName(name, definition);
}

void fillHeaderRows(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.quotation();
    const QRgb header = rgbOfStoredColour(quotationSettings(estimate).GenHeaderColor);
    for (int sheetNumber : {kTreeSheet, kBillSheet})
        book.changeFormat(sheetNumber, {1, 1, 2, 9}, [header](sheet::CellFormat &f) {
            f.pattern = 1;
            f.patternForeground = header;
        });
}

// A memo compacted on the way is worth saving at once; an estimate loaded with
// anomalies is told it was mended.
void noticeAfterRebuild(EstimateContext &estimate)
{
    EstimateWindowState &w = estimate.window();
    if (w.MemoCompactedDuringRebuild == -1) {
        MessageRequest request;
        request.text = msg(3729) + QStringLiteral("\r\r") + msg(6110);
        request.title = msg(5132);
        request.icon = MessageIcon::Question;
        request.buttons = MessageButtons::YesNo;
        if (prompts().message(request) == MessageAnswer::Yes)
            estimate.saveEstimate();
    }
    if (w.KeepAbnormalTillReindex == -1) {
        MessageRequest request;
        request.text = msg(7299) + QStringLiteral("\r\r") + msg(7300);
        request.title = msg(7301);
        request.icon = MessageIcon::Information;
        prompts().message(request);
        w.KeepAbnormalTillReindex = 0;
    }
}

} // namespace

void writeSheetCaptions(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.quotation();
    const EstimateWindowState &w = estimate.window();
    for (int sheetNumber : {kTreeSheet, kBillSheet}) {
        for (const Caption &caption : kCaptions)
            book.setText(sheetNumber, caption.row, caption.column,
                         caption.message ? msg(caption.message).trimmed() : QString());
        if (w.EnvirWord & kNoSpecialColumnsBit) {
            book.setText(sheetNumber, 1, 7, msg(1602));
            book.setText(sheetNumber, 2, 7, msg(4572));
            book.setText(sheetNumber, 1, 5, msg((w.EHPrintWord & kForcedSellingPrintBit) ? 1961 : 5525));
        }
    }
}

void NoteRenamedTaskCodes(EstimateContext &estimate, const QHash<QString, QString> &renamed)
{
    estimate.subsystemState<RenamedTaskCodes>().codes = renamed;
}

void KeepSpecialCellsOfBranch(EstimateContext &estimate, const QHash<QString, QString> &bufferCodes)
{
    sheet::Workbook &book = estimate.quotation();
    ClipboardCells &cells = clipboardCells();
    cells.book.clear();
    cells.blocks.clear();
    if (book.sheetCount() < kBillSheet)
        return;
    int row = 1;
    for (const BillBlock &block : billBlocks(book, int(book.number(kBillSheet, 1, kBillLastRowCell)))) {
        const auto [mark, code] = splitKey(block.key);
        const auto bufferCode = bufferCodes.find(code);
        if (bufferCode == bufferCodes.end())
            continue;
        copySpecialRows(book, kBillSheet, block.first, block.rows, cells.book, 1, row);
        cells.blocks.push_back({mark + QLatin1Char('|') + *bufferCode, row, block.rows});
        row += block.rows;
    }
}

void NotePastedTaskCodes(EstimateContext &estimate, const QHash<QString, QString> &pasted)
{
    QHash<QString, std::vector<BillBlock>> &blocks = estimate.subsystemState<RenamedTaskCodes>().pasted;
    blocks.clear();
    for (const BillBlock &block : clipboardCells().blocks) {
        const auto [mark, code] = splitKey(block.key);
        if (const auto newCode = pasted.find(code); newCode != pasted.end())
            blocks[mark + QLatin1Char('|') + *newCode].push_back(block);
    }
}

void WritePastedSpecialCells(EstimateContext &estimate, int firstTreeRow, int count)
{
    const QHash<QString, std::vector<BillBlock>> pasted =
        std::exchange(estimate.subsystemState<RenamedTaskCodes>().pasted, {});
    sheet::Workbook &book = estimate.quotation();
    if (pasted.isEmpty() || book.sheetCount() < kBillSheet)
        return;
    // The branch's bill rows: from its first task's row to the row before
    // that of the task after it in the tree (or the bill's end), with the
    // subtotals of the tasks that close there.
    int lastRow = int(book.number(kBillSheet, 1, kBillLastRowCell));
    int firstRow = int(book.number(kTreeSheet, firstTreeRow, TreeColumn::FirstBillRow));
    const int after = firstTreeRow + count;
    if (!book.text(kTreeSheet, after, TreeColumn::Code).trimmed().isEmpty())
        lastRow = std::min(lastRow, int(book.number(kTreeSheet, after, TreeColumn::FirstBillRow)) - 1);
    if (firstRow < kFirstTaskRow || firstRow > lastRow) {
        firstRow = kFirstTaskRow;
        lastRow = int(book.number(kBillSheet, 1, kBillLastRowCell));
    }
    // A protected sheet refuses the copy.
    const bool wasProtected = book.isSheetProtected(kBillSheet);
    book.setSheetProtected(kBillSheet, false);
    BlocksInTurn<BillBlock> pastedInTurn(pasted);
    for (const BillBlock &block : billBlocks(book, lastRow, {}, firstRow))
        if (const BillBlock *from = pastedInTurn.next(block.key))
            copySpecialRows(clipboardCells().book, 1, from->first, std::min(from->rows, block.rows), book, kBillSheet,
                            block.first);
    book.setSheetProtected(kBillSheet, wasProtected);
}

namespace {

// Whether a long operation offers a save first: the last one is a quarter of
// an hour old.
bool saveOfferDue(const EstimateWindowState &w)
{
    constexpr double kQuarterHour = 0.009; // of a day
    return w.LastSaveTime < db::dateSerial(QDateTime::currentDateTime()) - kQuarterHour;
}

// The offer itself: true when the user wanted the save and it failed.
bool offerSave(EstimateContext &estimate)
{
    MessageRequest request;
    request.text = msg(6749) + QStringLiteral("\r\r") + msg(5908);
    request.title = msg(5908);
    request.icon = MessageIcon::Question;
    request.buttons = MessageButtons::YesNo;
    request.defaultButton = 1;
    if (prompts().message(request) != MessageAnswer::Yes)
        return false;
    estimate.saveEstimate();
    if (estimate.document().NeedToSave == 0)
        return false;
    showMessage(msg(4092), MessageIcon::Critical);
    estimate.document().NeedToSave = -1;
    return true;
}

} // namespace

bool OfferSaveBeforeLongOperation(EstimateContext &estimate)
{
    return saveOfferDue(estimate.window()) && offerSave(estimate);
}

namespace {

// The switches of the bill's row 1 that the template would reset: W1 and X1,
// the grid lines of the bill and of the tree sheet.
constexpr int kDisplaySwitchColumns[] = {23, 24};

// A zoom outside 50 to 150 % comes back at 100 %.
int keptZoom(int zoom)
{
    return zoom < 50 || zoom > 150 ? 100 : zoom;
}

} // namespace

void ReindexCurrentFile(EstimateContext &estimate, bool FromOrder, bool KeepHidden, bool DoNotRenumer)
{
    Q_UNUSED(KeepHidden);
    Q_UNUSED(DoNotRenumer);
    EstimateWindowState &w = estimate.window();
    QuotationSettings &qs = quotationSettings(estimate);
    sheet::Workbook &book = estimate.quotation();
    const RenamedTaskCodes pending = std::exchange(estimate.subsystemState<RenamedTaskCodes>(), {});
    // The calculation sheets of every task are marked (line 0's FreeDouble2).
    // Before a save offer at once: the save keeps the marks. Otherwise just
    // after the repair of the minute lines, in the rebuild's transaction: a
    // line 0 the repair writes takes the mark in that write, and nothing
    // between here and there reads the mark; should the rebuild fail, its
    // transaction goes back and the marks are written then, as marks
    // written here would have stayed.
    const bool saveOffered = FromOrder && saveOfferDue(w);
    auto marksIfUndone = qScopeGuard([&estimate, saveOffered] {
        if (saveOffered)
            return;
        try {
            MarkWorkbooksToBeCalculated(estimate.WPRObject(), QString());
        } catch (const db::Error &) {
            // The failure that undid the rebuild is the one told.
        }
    });
    if (saveOffered) {
        MarkWorkbooksToBeCalculated(estimate.WPRObject(), QString());
        if (offerSave(estimate))
            return;
    }
    bool changed = false;
    CheckTVAAndEuro(estimate, changed);
    GridPlace place = estimate.quotationPlace();
    if (FromOrder)
        place.zoom = keptZoom(place.zoom);
    // The windows wait for the rebuild, unless an operation already holds them.
    std::optional<OperationGuard> operation;
    if (OperationInProgress != -1)
        operation.emplace();
    const int previousSheet = book.currentSheet();
    FlagGuard recall(w.RunningRecall);
    w.MemoCompactedDuringRebuild = 0;
    estimate.showProgress(msg(4692) + QLatin1Char(' '), msg(2361));
    double displaySwitches[std::size(kDisplaySwitchColumns)] = {};
    for (size_t k = 0; k < std::size(kDisplaySwitchColumns); ++k)
        displaySwitches[k] = book.number(kBillSheet, 1, kDisplaySwitchColumns[k]);
    const bool keepLayout = FromOrder && book.sheetCount() >= 2;
    SavedLayout layout;
    if (keepLayout)
        layout = saveLayout(estimate, pending.codes);
    // The records the rebuild changes are written in one transaction.
    db::TransactionGuard transaction(estimate.MyWorkspace());
    estimate.showProgress(msg(3110), msg(1952));
    // The repair of the minute lines, the build and the recalculation marks
    // each ask of every task whether it has sub-tasks: the tree's parents
    // are listed once for them all (and for the level colours after).
    positionsWithSubTasks(estimate);
    // The repair of the minute lines and the roll-up touch different fields.
    const bool leafMet = repairMinuteLines(estimate);
    if (!saveOffered)
        MarkWorkbooksToBeCalculated(estimate.WPRObject(), QString());
    const bool sheetBuilt = leafMet || !FromOrder;
    // While the program loads the estimate a roll-up only redraws the tree
    // sheet's rows from the records; when the build below writes every row
    // again from the same records, it is left out.
    if (!sheetBuilt || estimate.document().MasterDoNotCalcTree != -1) {
        // The build below replaces both sheets: what the roll-up's rows feed
        // is computed only where something reads it before.
        SheetsReplacedAfterRollUp &replaced = estimate.subsystemState<SheetsReplacedAfterRollUp>();
        replaced.pending = sheetBuilt;
        const auto done = qScopeGuard([&replaced] { replaced.pending = false; });
        estimate.rollUpPrices();
    }
    if (estimate.Catalog().count() > 0)
        estimate.Catalog().setSelectedNode(estimate.Catalog().node(1));
    // Every record takes the recalculation mark below (MarkAllTasksForRecalc).
    if (sheetBuilt)
        X_ScanDataFillSpreadSheet(estimate, true);
    book.setNumber(kBillSheet, 2, kBillVatRateColumn, qs.TVADouble);
    fillHeaderRows(estimate);
    MarkAllTasksForRecalc(estimate);
    if (keepLayout)
        restoreColumnsAndLooks(book, layout, pending.pasted);
    book.setFormula(kTreeSheet, kFirstTaskRow, TreeColumn::PriceBillRow, QStringLiteral("Edition!M%1")
                        .arg(int(book.number(kTreeSheet, 1, 12))));
    SetGlobalPVIsWrong(estimate, w.GlobalPVIsWrong == -1);
    SyncSheetOutlineWithTree(estimate, false, true);
    for (size_t k = 0; k < std::size(kDisplaySwitchColumns); ++k)
        book.setNumber(kBillSheet, 1, kDisplaySwitchColumns[k], displaySwitches[k]);
    book.setColumnsHidden(kBillSheet, BillColumn::Code, BillColumn::LastHiddenColumn, true);
    ImplanteTVAAndEuro(estimate, false);
    if (keepLayout)
        restoreAfterTotals(estimate, book, layout);
    X_AssignFontsAndAlignment(estimate);
    if (qs.SetRowManual == 0) {
        fitBillRowsToText(estimate, kFirstTaskRow, book.maxRow(kBillSheet));
        HideBlankRows(estimate, kFirstTaskRow, book.maxRow(kBillSheet));
    }
    writeSheetCaptions(estimate);
    FormatTheColsRounded(estimate);
    LayoutExtraSheetColumns(estimate);
    // While the estimate loads, the formulas the build wrote are computed on
    // the window's first idle moment; the loading and the first paint
    // compute what they read as they read it.
    if (w.WindowLoaded == -1)
        book.recalc();
    else
        computeQuotationWhenIdle(estimate);
    ApplyLevelColoursToSheet(estimate);
    TrimQuotationSheets(estimate);
    book.setCurrentSheet(previousSheet >= 1 && previousSheet <= book.sheetCount() ? previousSheet : kTreeSheet);
    transaction.commit();
    marksIfUndone.dismiss();
    // The grid comes back where the user left it, never above the task rows.
    place.cursor.sheet = book.currentSheet();
    place.cursor.row = std::max(place.cursor.row, kFirstTaskRow);
    place.selectionFirstRow = std::max(place.selectionFirstRow, kFirstTaskRow);
    place.selectionLastRow = std::max(place.selectionLastRow, place.selectionFirstRow);
    estimate.setQuotationPlace(place);
    recall.restore();
    ResetTreePosition(estimate, false, false);
    operation.reset();
    estimate.showProgress(QString(), QString());
    estimate.document().CalcReallyEverything = -1;
    ResetTreePosition(estimate, true, false);
    estimate.GiveFocusTOActiveControl();
    estimate.document().ErrorWhileLoadingIt = 0;
    estimate.SetNeedToSave();
    noticeAfterRebuild(estimate);
}

void ApplyLevelColoursToSheet(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.quotation();
    const int lastRow = book.lastRow(kTreeSheet);
    if (lastRow < kFirstTaskRow)
        return;
    const auto font = [](bool bold, QRgb colour) {
        return [bold, colour](sheet::CellFormat &f) {
            f.fontName = QStringLiteral("Arial");
            f.fontSize = 160;
            f.bold = bold;
            f.italic = f.underline = f.strikeOut = false;
            f.fontColor = colour;
        };
    };
    book.changeFormat(kTreeSheet, {kFirstTaskRow, 1, lastRow, 4}, font(false, 0xff000000));
    // The parents' rows in bold, each colour's change kept from row to row.
    const std::vector<bool> parents = positionsWithSubTasks(estimate);
    std::optional<sheet::FormatChange> boldInColour[std::size(kLevelColours)];
    size_t previous = 0;
    for (int row = kFirstTaskRow; row <= lastRow; ++row) {
        const int position = positionOfTreeSheetRow(row);
        if (position < 0 || size_t(position) >= parents.size() || !parents[size_t(position)])
            continue;
        const int level = ReturnIndent(book.text(kTreeSheet, row, TreeColumn::Code));
        if (level >= 1 && level <= 7)
            previous = size_t(level - 1);
        std::optional<sheet::FormatChange> &change = boldInColour[previous];
        if (!change)
            change.emplace(font(true, kLevelColours[previous]));
        book.changeFormat(kTreeSheet, {row, 1, row, 4}, *change);
    }
}

} // namespace kz
