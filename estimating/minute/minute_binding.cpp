// The binding of the minute grid (BindToODBC): its frame around the column
// rebuild, and in the minute view the blocks of rows, the open task's first,
// then the tasks after it in the tree until about three grid heights are
// loaded. A block is the task's bill rows as a header, one row per line, a
// total row and a separator row.
//
// Invariants: a line row carries its task code (16 characters) in column 2
// and its number in column 3; the total row is the only row of a block with
// a thin bottom border; every cell is written with the grid's automatic
// recalculation off, switched on again once at the end.

#include "minute_grid.h"
#include "minute_kind_rows.h"
#include "minute_line_cells.h"

#include "common/field_catalogue.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "common/separators.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/minutecolumns/formula_for_row.h"
#include "estimating/recalc/estimate_rates.h"
#include "platform/db/database.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/tree/tree_model.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace kz {

namespace {

using sheet::Area;
using sheet::CellFormat;

constexpr int kLastLineNumber = 10000;
constexpr int kGridColourEntry = 52;
constexpr int kBlockTotalFields[] = {MinuteField::TotalSupply, MinuteField::TotalTime,
                                     MinuteField::TotalAmountForTime, MinuteField::TotalCost,
                                     MinuteField::LineSellingPrice};

struct TaskOptions
{
    bool found = false;
    int position = 0;
    bool byTotal = false;
    QString linkedLabel;   // the label of the task whose minute is used; empty: no link
    bool linked = false;
    bool unlockForcedPrice = false;
};

// The open task's block as the last binding left it, when it was the only
// block loaded: its rows, and how many lines it shows (numbered from 1
// without a gap). A binding that loads other blocks too, or folds or
// corrects its lines, keeps none. The rows show the lines as they are while
// no write reached them: the grid's reader of the rows written tells.
struct BoundMinute
{
    bool valid = false;
    QString task;
    QString query;
    TaskOptions options;
    int start = 0, taskRow = 0, firstLineRow = 0, totalRow = 0;
    int lineNumberOrdinal = -1;
    bool treeEnded = false; // no task after it to load
    QString writingKey;     // what the rows were written with, besides the lines
    int lineCount = 0;
    // An insertion: no line written since the binding when it began, and
    // where its lines went (none: no insertion to show).
    bool untouched = false;
    int insertedAt = 0, insertedCount = 0;
};

// The rows of Minute updated since each reader's last take. The layer
// answers one taker; what it answers goes to every reader.
struct MinuteRowsWritten
{
    static constexpr size_t kReaders = size_t(MinuteRowReader::Count);
    // Past this many rows waiting for a reader, it reads everything again.
    static constexpr size_t kMostRowsKept = 100000;
    std::array<db::RowChanges, kReaders> waiting;
};

// The grid shows each line on its own row as read: no kind folded into
// columns, no rows grouped or hidden, no value corrected or computed.
bool writtenAsRead(const MinuteGridState &grid)
{
    return !grid.ThereAreRowInColsShown && !grid.TheRowsAreShownGrouped && !grid.ThereAreAddedColsInODBC
           && !grid.TheMinuteHandlesFormulas && !grid.HideNonQtyRows;
}

// What the rows of a block are written with besides the lines' values: the
// kinds' and currencies' texts, the settings of the marks, locks, borders
// and spacing. A binding made under another key would write other rows.
QString writingKey(EstimateContext &estimate, const LineWriting &writing)
{
    const MinuteGridState &grid = *writing.grid;
    const EstimateRates &rates = *writing.rates;
    QStringList key;
    key << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
               .arg(grid.GroupChangeIsLocked)
               .arg(grid.SurlinedPVLines)
               .arg(grid.ShowMinGrid)
               .arg(grid.DisplayFullBord)
               .arg(grid.DebugDisplay)
               .arg(estimate.window().GlobalInterligne)
               .arg(estimate.window().EnvirWord)
               .arg(writing.nameFirst)
               .arg(writing.sharedRoundedMinute)
        << QString(writing.decimalSeparator) << QString::number(writing.gridColour);
    for (const auto *texts : {&rates.CurrencyCode, &rates.SupplyKindName, &rates.HoursRateName, &rates.HoursRateUnitName})
        for (const QString &text : *texts)
            key << text;
    return key.join(QChar(0x1f));
}

BoundMinute &boundMinute(EstimateContext &estimate)
{
    return estimate.subsystemState<BoundMinute>();
}

class BlockBuilder
{
public:
    BlockBuilder(EstimateContext &estimate, LineWriting &writing)
        : m_estimate(estimate), m_writing(writing), m_book(*writing.book), m_grid(*writing.grid),
          m_bill(estimate.quotation())
    {
    }

    // Builds the block of task `code` from `start`; the next free row after it.
    int build(const QString &code, int start);
    // The rows of FreeDouble2 kept open by "{UNLOCKFORCEDPRICE}" tasks.
    const std::vector<std::pair<int, int>> &openForcedRanges() const { return m_openForced; }
    // The shown height of the blocks built so far (twips).
    int loadedHeight() const { return m_loadedHeight; }
    // The next block built is kept in `record` (nullptr: none).
    void recordNextBlock(BoundMinute *record) { m_record = record; }
    // The lines of the open task's block, inserted at `atLine`, written
    // into the block `bound` holds: true when done, false when the grid
    // must be bound again.
    // `firstRow` is the first new row.
    bool insertLines(BoundMinute &bound, int atLine, int &firstRow);

private:
    TaskOptions readTask(const QString &code);
    int writeHeader(const TaskOptions &task, int start, int &taskRow);
    void writeTaskRowFormulas(const TaskOptions &task, int taskRow, int totalRow);
    // The row after the last line written.
    int writeLines(db::Recordset &lines, int firstLineRow, int totalRow);
    void writeHairLines(int firstRow, int lastRow);
    int finishBlock(const QString &code, int start, int totalRow);
    void writeColumnFormulas(int firstLineRow, int lastLineRow);
    void writeTotalRow(int firstLineRow, int totalRow);
    void markLinkedTask(const TaskOptions &task, int totalRow);
    int blockHeight(int from, int to);
    void fillWithGridColour(const Area &area);
    int field(int f) const { return GetTheColFromField(m_grid, f); }
    const QString &linesQuery();

    EstimateContext &m_estimate;
    LineWriting &m_writing;
    sheet::Workbook &m_book;
    MinuteGridState &m_grid;
    sheet::Workbook &m_bill;
    std::vector<std::pair<int, int>> m_openForced;
    int m_loadedHeight = 0;
    QString m_linesQuery;
    BoundMinute *m_record = nullptr;
};

// The query of a task's lines reads the fields a line row shows: those with
// a column, and those every row uses (its task, number, index in the whole
// minute, FreeField for its locks, time kind for the unit shown, the text
// attached when the description is shown). Folding kinds into columns reads
// every field but the added ones without a column. The 60 added fields of the
// table, mostly without a column, made up most of the values read for
// nothing. A field the file's table lacks is not read, as a line without it
// shows nothing there.
const QString &BlockBuilder::linesQuery()
{
    if (!m_linesQuery.isEmpty())
        return m_linesQuery;
    const db::TableDef table = m_estimate.WPRObject().tableDef(QStringLiteral("Minute"));
    const bool folding = m_grid.ThereAreRowInColsShown;
    const auto read = [&](int f) {
        if (field(f) > 0)
            return true;
        if (f >= MinuteField::FirstAddedField && f <= MinuteField::LastAddedField)
            return false;
        switch (f) {
        case MinuteField::TaskIndex:
        case MinuteField::LineNumber:
        case MinuteField::IndexForWholeMinute:
        case MinuteField::FreeField:
        case MinuteField::TimeKind:
            return true;
        case MinuteField::DataTextString:
            return folding || m_grid.ThePositionOfDescro >= 1;
        default:
            return folding;
        }
    };
    QStringList columns;
    for (int f = 0; f < kMinuteFieldCount; ++f) {
        const QString &name = MinuteFieldCatalogue[size_t(f)].FieldName;
        if (read(f) && table.fieldIndex(name) >= 0)
            columns << name;
    }
    m_linesQuery = QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND LineNumber <= ? ORDER BY LineNumber")
                       .arg(columns.join(QStringLiteral(", ")));
    return m_linesQuery;
}

void BlockBuilder::fillWithGridColour(const Area &area)
{
    const QRgb colour = m_writing.gridColour;
    m_book.changeFormat(kMinuteSheet, area, [colour](CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = f.patternBackground = colour;
        f.locked = true;
    });
}

TaskOptions BlockBuilder::readTask(const QString &code)
{
    TaskOptions task;
    db::Recordset record = m_estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRPosOnScreen, WPRByTotal, WPRBordText01, WPRBordText02, TheTaskOwner FROM WordProc "
                       "WHERE WPRIndex = ?"),
        {code}, db::RecordsetType::Snapshot);
    if (record.eof())
        return task;
    task.found = true;
    task.position = record.value(0).toInt();
    task.byTotal = record.value(1).toBool();
    const QString link = record.value(2).toString();
    if (!(m_estimate.window().EnvirWord & 0x800) && !task.byTotal
        && record.value(3).toString().compare(QLatin1String("LINKED"), Qt::CaseInsensitive) == 0
        && link.size() == 16 && link != code) {
        task.linked = true;
        db::Recordset linked = m_estimate.WPRObject().openRecordset(
            QStringLiteral("SELECT WPRLabel FROM WordProc WHERE WPRIndex = ?"), {link}, db::RecordsetType::Snapshot);
        if (!linked.eof())
            task.linkedLabel = linked.value(0).toString();
    }
    if (field(MinuteField::FreeDouble2) > 0)
        task.unlockForcedPrice = record.value(4).toString().left(20).trimmed().toUpper()
                                 == QLatin1String("{UNLOCKFORCEDPRICE}");
    return task;
}

// The task's rows of the bill copied as the block's header; returns the first line row.
int BlockBuilder::writeHeader(const TaskOptions &task, int start, int &taskRow)
{
    taskRow = 0;
    if (!task.found) {
        MessageRequest request;
        request.text = msg(2472) + QStringLiteral("\r\r") + msg(2567);
        request.icon = MessageIcon::Critical;
        prompts().message(request);
        return start;
    }
    const int billRow = int(m_bill.number(kTreeSheet, task.position + kFirstTaskRow, TreeColumn::PriceBillRow));
    int first = billRow, last = billRow + 1;
    if (m_grid.DisplayFullBord) {
        for (int r = billRow - 1; r >= kFirstTaskRow; --r) {
            const QString code = m_bill.text(kBillSheet, r, BillColumn::Code);
            if (code.size() == 16)
                break;
            if (code == QLatin1String("NODE") || !m_bill.text(kBillSheet, r, BillColumn::Label).isEmpty())
                first = r;
        }
        last = billRow;
        while (last + 1 <= m_bill.lastRow(kBillSheet) && m_bill.text(kBillSheet, last + 1, BillColumn::Label).isEmpty()
               && m_bill.text(kBillSheet, last + 1, BillColumn::Code).isEmpty())
            ++last;
    }
    if (billRow < 1)
        return start;
    const int description = m_grid.ThePositionOfDescro;
    int numberColumn = 0;
    for (int c = description - 1; c >= 4; --c) {
        if (!m_book.isColumnHidden(kMinuteSheet, c) && sheet::columnWidthTwips(m_book, kMinuteSheet, c) > 200) {
            numberColumn = c;
            break;
        }
    }
    const int unit = field(MinuteField::Unit), quantity = field(MinuteField::Quantity);
    int row = start;
    for (int b = first; b <= last; ++b, ++row) {
        if (description > 3)
            m_book.copyRange(m_bill, kBillSheet, Area{b, BillColumn::Text, b, BillColumn::Text}, kMinuteSheet, row,
                             description);
        const QString number = m_bill.text(kBillSheet, b, BillColumn::Label);
        const bool carries = m_grid.DisplayFullBord ? (numberColumn > 0 || !number.isEmpty()) : b == first;
        if (!carries)
            continue;
        if (numberColumn > 0)
            m_book.setText(kMinuteSheet, row, numberColumn, number);
        else if (description > 3 && !number.isEmpty()) {
            const QString text = m_bill.text(kBillSheet, b, BillColumn::Text);
            m_book.setText(kMinuteSheet, row, description,
                           (text.isEmpty() ? number : number + QStringLiteral(" - ") + text).left(254));
        }
        if (unit > 0)
            m_book.setText(kMinuteSheet, row, unit, m_bill.text(kBillSheet, b, 3));
        if (quantity > 0)
            m_book.setValue(kMinuteSheet, row, quantity, m_bill.value(kBillSheet, b, 4));
        if (!taskRow && (!m_grid.DisplayFullBord || m_bill.text(kBillSheet, b, BillColumn::Code).size() == 16))
            taskRow = row;
    }
    if (task.byTotal && quantity > 0)
        m_book.setText(kMinuteSheet, row - 1, quantity, msg(6317));
    fillWithGridColour(Area{std::max(1, start - 1), 1, row - 1, m_grid.LastBoundColumn});
    return row;
}

// The task row shows the block's totals: the block total for a task priced
// by total, else the unit total times the bill quantity.
void BlockBuilder::writeTaskRowFormulas(const TaskOptions &task, int taskRow, int totalRow)
{
    const int quantity = field(MinuteField::Quantity);
    for (int f : kBlockTotalFields) {
        const int column = field(f);
        if (column < 1)
            continue;
        QString formula = sheet::columnName(column) + QString::number(totalRow);
        if (!task.byTotal && quantity > 0)
            formula += QLatin1Char('*') + sheet::columnName(quantity) + QString::number(taskRow);
        m_book.setFormula(kMinuteSheet, taskRow, column, formula);
    }
}

int BlockBuilder::writeLines(db::Recordset &lines, int firstLineRow, int totalRow)
{
    KindRowFolding folding(m_estimate, m_writing);
    int runStart = 0;
    QRgb runColour = 0;
    auto closeRun = [&](int closingRow, int lastRow) {
        if (runStart > 0)
            outlineLockRun(m_writing, runStart, lastRow, runColour, closingRow);
        runStart = 0;
    };
    int row = firstLineRow;
    for (; !lines.eof() && row < totalRow; lines.moveNext(), ++row) {
        // The block is kept when its lines run from 1 without a gap.
        if (m_record && m_record->lineNumberOrdinal >= 0
            && lines.value(m_record->lineNumberOrdinal).toInt() != row - firstLineRow + 1)
            m_record->lineNumberOrdinal = -1;
        const bool totalsWritten = folding.beforeLine(lines, row);
        const RowLock lock = writeMinuteLine(m_writing, lines, row, totalsWritten);
        const QRgb colour = m_book.format(kMinuteSheet, row, 1).fontColor;
        if (lock == RowLock::None) {
            closeRun(row, row - 1);
        } else if (lock == RowLock::OwnRun || runStart == 0) {
            closeRun(row, row - 1);
            runStart = row;
            runColour = colour;
        }
    }
    closeRun(0, row - 1);
    folding.afterLines(firstLineRow, totalRow - 1);
    return row;
}

void BlockBuilder::writeColumnFormulas(int firstLineRow, int lastLineRow)
{
    if (!m_grid.TheMinuteHandlesFormulas || lastLineRow < firstLineRow)
        return;
    for (int c = 4; c <= m_grid.LastBoundColumn; ++c) {
        const int f = m_grid.ColumnField[size_t(c)];
        if (f < MinuteField::FirstAddedField || f > MinuteField::LastAddedField)
            continue;
        QString formula = m_writing.layout->MinuteColumns[size_t(f)].ColumnFormula.trimmed();
        if (formula.startsWith(QLatin1Char('@')) || formula.startsWith(QLatin1Char('#')))
            formula.remove(0, 1);
        if (formula.isEmpty())
            continue;
        bool written = false;
        for (int row = firstLineRow; row <= lastLineRow; ++row) {
            const QString text = FormulaForRow(m_book, formula, row, c);
            written = !text.isEmpty() && m_book.setFormula(kMinuteSheet, row, c, text) == sheet::SheetError::None;
            if (!written)
                break;
        }
        if (written)
            m_book.changeFormat(kMinuteSheet, Area{firstLineRow, c, lastLineRow, c},
                                [](CellFormat &f) { f.locked = true; });
    }
}

void BlockBuilder::writeTotalRow(int firstLineRow, int totalRow)
{
    const int description = m_grid.ThePositionOfDescro;
    if (description > 3)
        m_book.setText(kMinuteSheet, totalRow, description, msg(6324));
    m_book.setRowsHidden(kMinuteSheet, totalRow, totalRow, false);
    auto sumOf = [&](int column) {
        const QString letters = sheet::columnName(column);
        // A block without lines sums nothing: 0.
        if (totalRow <= firstLineRow)
            return m_book.setNumber(kMinuteSheet, totalRow, column, 0);
        return m_book.setFormula(kMinuteSheet, totalRow, column,
                                 QStringLiteral("SUM(%1%2:%1%3)").arg(letters).arg(firstLineRow).arg(totalRow - 1));
    };
    for (int f : kBlockTotalFields) {
        if (field(f) > 0)
            sumOf(field(f));
    }
    for (int c = 4; c <= m_grid.LastBoundColumn; ++c) {
        const int f = m_grid.ColumnField[size_t(c)];
        if (f < MinuteField::FirstAddedField || f > MinuteField::LastAddedField)
            continue;
        const QString formula = m_writing.layout->MinuteColumns[size_t(f)].ColumnFormula.trimmed();
        if (formula.startsWith(QLatin1Char('@'))) {
            sumOf(c);
        } else if (formula.startsWith(QLatin1Char('#'))) {
            const QString text = FormulaForRow(m_book, formula.mid(1), totalRow, c);
            if (!text.isEmpty())
                m_book.setFormula(kMinuteSheet, totalRow, c, text);
        }
    }
    const QRgb colour = m_writing.gridColour;
    m_book.changeFormat(kMinuteSheet, Area{totalRow, 1, totalRow, m_grid.LastBoundColumn}, [colour](CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = f.patternBackground = colour;
        f.locked = true;
        f.bold = true;
        f.fontColor = 0xff000000u;
        f.left = f.right = f.top = sheet::Border{};
        f.bottom = sheet::Border{1, 0xff000000u};
    });
    if (description > 3)
        m_book.changeFormat(kMinuteSheet, Area{totalRow, description, totalRow, description}, [](CellFormat &f) {
            f.horizontal = sheet::HorizontalAlignment::Right;
            f.wrapText = false;
            f.vertical = sheet::VerticalAlignment::Center;
        });
}

void BlockBuilder::markLinkedTask(const TaskOptions &task, int totalRow)
{
    if (!task.linked || totalRow < 2)
        return;
    fillWithGridColour(Area{totalRow - 1, 1, totalRow, m_grid.LastBoundColumn});
    if (m_grid.LineNumberColumn > 0)
        m_book.setText(kMinuteSheet, totalRow - 1, m_grid.LineNumberColumn, QString());
    const int description = m_grid.ThePositionOfDescro;
    if (description < 4)
        return;
    m_book.setText(kMinuteSheet, totalRow - 1, description, msg(7192));
    m_book.setText(kMinuteSheet, totalRow, description, msg(7193) + QLatin1Char(' ') + task.linkedLabel);
    m_book.changeFormat(kMinuteSheet, Area{totalRow - 1, description, totalRow, description}, [](CellFormat &f) {
        f.bold = true;
        f.pattern = 1;
        f.patternForeground = f.patternBackground = 0xffffffffu;
        f.fontColor = rgbOfStoredColour(255);
        f.horizontal = sheet::HorizontalAlignment::Center;
        f.wrapText = true;
        f.vertical = sheet::VerticalAlignment::Center;
    });
}

// The shown height of rows `from` to `to` in twips; the folded rows are hidden
// on the way.
int BlockBuilder::blockHeight(int from, int to)
{
    const int quantity = field(MinuteField::Quantity);
    const bool folding = (m_grid.ThereAreRowInColsShown && !m_grid.DebugDisplay) || m_grid.TheRowsAreShownGrouped;
    int height = 0;
    for (int row = from; row <= to; ++row) {
        if (m_book.isRowHidden(kMinuteSheet, row))
            continue;
        if (folding && m_book.text(kMinuteSheet, row, m_grid.RowKindColumn) == QLatin1String("H")) {
            m_book.setRowsHidden(kMinuteSheet, row, row, true);
            continue;
        }
        if (m_grid.HideNonQtyRows && quantity > 0 && m_book.text(kMinuteSheet, row, 2).size() == 16
            && m_book.number(kMinuteSheet, row, quantity) == 0)
            continue;
        height += sheet::rowHeightTwips(m_book, kMinuteSheet, row);
    }
    return height;
}

int BlockBuilder::build(const QString &code, int start)
{
    // Writable when writing the lines may correct them (a list value out of
    // range, a kind line's stray values): the rows after a correction are
    // read as corrected. Otherwise nothing writes while the lines are read,
    // and a snapshot reads them without keeping their keys and first reads.
    const bool correcting = m_grid.ThereAreRowInColsShown || m_grid.ThereAreAddedColsInODBC;
    db::Recordset lines = m_estimate.WPRObject().openRecordset(
        linesQuery(), {code, kLastLineNumber}, correcting ? db::RecordsetType::Dynaset : db::RecordsetType::Snapshot);
    if (lines.eof())
        return start;
    lines.moveLast();
    const int N = lines.value(u"LineNumber").toInt();
    lines.moveFirst();
    if (lines.value(u"LineNumber").toInt() == 0)
        lines.moveNext();
    mapLineFields(m_writing, lines);

    const TaskOptions task = readTask(code);
    int taskRow = 0;
    const int firstLineRow = writeHeader(task, start, taskRow);
    const int totalRow = firstLineRow + N;
    if (taskRow)
        writeTaskRowFormulas(task, taskRow, totalRow);
    writeHairLines(firstLineRow, totalRow - 1);
    // Only a block whose lines are written as read is kept.
    BoundMinute *record = std::exchange(m_record, nullptr);
    if (record && writtenAsRead(m_grid) && !task.linked && !task.unlockForcedPrice && task.found && taskRow > 0) {
        *record = BoundMinute{};
        record->task = code;
        record->query = linesQuery();
        record->options = task;
        record->start = start;
        record->taskRow = taskRow;
        record->firstLineRow = firstLineRow;
        record->totalRow = totalRow;
        record->lineNumberOrdinal = lines.fieldIndex(QStringLiteral("LineNumber"));
        m_record = record;
    }
    const int afterLines = writeLines(lines, firstLineRow, totalRow);
    if (m_record) {
        m_record->lineCount = afterLines - firstLineRow;
        m_record->valid = afterLines == totalRow && m_record->lineNumberOrdinal >= 0;
        m_record = nullptr;
    }
    if (task.unlockForcedPrice && totalRow > firstLineRow && m_openForced.size() < 101)
        m_openForced.emplace_back(firstLineRow, totalRow - 1);
    writeColumnFormulas(firstLineRow, totalRow - 1);
    if (totalRow > firstLineRow)
        DisplayAttribs(m_writing, firstLineRow, totalRow - 1, false);
    writeTotalRow(firstLineRow, totalRow);
    markLinkedTask(task, totalRow);
    return finishBlock(code, start, totalRow);
}

void BlockBuilder::writeHairLines(int firstRow, int lastRow)
{
    if (!m_grid.ShowMinGrid || lastRow < firstRow)
        return;
    const sheet::Border hair{7, rgbOfStoredColour(8947848)};
    m_book.changeFormat(kMinuteSheet, Area{firstRow, 3, lastRow, m_grid.LastBoundColumn},
                        [hair](CellFormat &f) { f.top = f.bottom = hair; });
}

// The block's shown height, written to its line 0; the next free row.
int BlockBuilder::finishBlock(const QString &code, int start, int totalRow)
{
    const int next = totalRow + 2;
    const int height = blockHeight(start, next - 1);
    m_estimate.WPRObject().execute(
        QStringLiteral("UPDATE Minute SET PriceOff = ? WHERE TaskIndex = ? AND LineNumber = 0"), {height, code});
    m_loadedHeight += height;
    return next;
}

// The lines inserted at `atLine`, written into the block: the rows of the
// lines before them are as bound, those after them only renumbered, when
// no line was written since the binding but for the insertion's own (its
// new lines, and line 0 with the task's totals). Only the new rows are
// written, and the rows around them finished as a binding would (total
// row, task row, line 0). Anything else (a line written since, a locked
// line at or around the new ones) asks for a binding.
bool BlockBuilder::insertLines(BoundMinute &bound, int atLine, int &firstRow)
{
    const int rows = std::exchange(bound.insertedCount, 0);
    if (!bound.untouched || rows <= 0 || atLine != bound.insertedAt || atLine < 1 || atLine > bound.lineCount)
        return false;
    db::Database &database = m_estimate.WPRObject();
    db::Recordset lines = database.openRecordset(
        QString(bound.query).replace(QStringLiteral("LineNumber <= ?"),
                                     QStringLiteral("LineNumber >= ? AND LineNumber <= ?")),
        {bound.task, atLine, atLine + rows - 1}, db::RecordsetType::Snapshot);
    mapLineFields(m_writing, lines);
    const int freeField = m_writing.ordinal[MinuteField::FreeField];
    if (freeField < 0)
        return false;
    // Locked rows are outlined by runs: new rows beside or inside one, or
    // locked themselves, change the runs. The new lines' marks are those
    // just read; the lines on either side are read for theirs.
    const auto locks = [](const QString &mark) {
        return mark.size() > 3 && QStringLiteral("SRTUV").contains(mark.at(3));
    };
    bool locked = false;
    for (; !lines.eof() && !locked; lines.moveNext())
        locked = locks(lines.value(freeField).toString());
    if (locked)
        return false;
    lines.moveFirst();
    for (const int beside : {atLine - 1, atLine + rows})
        if (beside >= 1)
            database.readRows(QStringLiteral("SELECT FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
                              {bound.task, beside}, [&locked, &locks](const db::RowValues &row) {
                                  locked = locked || locks(row.value(0).toString());
                              });
    if (locked)
        return false;
    // What was written since the insertion (the lines read first: nothing
    // waits to be written) must be its own lines or line 0: most often line
    // 0 alone, looked at first.
    const db::RowChanges written = takeMinuteRowChanges(m_estimate, MinuteRowReader::MinuteGrid);
    if (written.unknown)
        return false;
    const auto ownRows = [&](const QString &sql, const db::Params &params) {
        std::vector<qint64> own;
        database.readRows(sql, params, [&own](const db::RowValues &row) { own.push_back(row.value(0).toLongLong()); });
        std::sort(own.begin(), own.end());
        return std::all_of(written.updatedRows.begin(), written.updatedRows.end(),
                           [&own](qint64 row) { return std::binary_search(own.begin(), own.end(), row); });
    };
    if (!written.updatedRows.empty()
        && !ownRows(QStringLiteral("SELECT rowid FROM Minute WHERE TaskIndex = ? AND LineNumber = 0"), {bound.task})
        && !ownRows(QStringLiteral("SELECT rowid FROM Minute WHERE TaskIndex = ? AND (LineNumber = 0 OR "
                                   "(LineNumber >= ? AND LineNumber <= ?))"),
                    {bound.task, atLine, atLine + rows - 1}))
        return false;
    const int at = atLine - 1; // index of the first line moved down

    // The lines after the new ones show their new numbers.
    for (int r = bound.firstLineRow + at; r < bound.totalRow; ++r) {
        const double number = m_book.number(kMinuteSheet, r, 3) + rows;
        m_book.setNumber(kMinuteSheet, r, 3, number);
        if (m_grid.LineNumberColumn > 0)
            m_book.setNumber(kMinuteSheet, r, m_grid.LineNumberColumn, number);
    }
    // The new rows are written under the block, where no row was written
    // since the columns were laid out and cells go at the foot of their
    // columns, then moved in front of the cursor's line at once.
    const int foot = bound.totalRow + 2;
    writeHairLines(foot, foot + rows - 1);
    int row = foot;
    for (; !lines.eof() && row < foot + rows; lines.moveNext(), ++row)
        writeMinuteLine(m_writing, lines, row, false);
    if (row != foot + rows)
        return false;
    DisplayAttribs(m_writing, foot, foot + rows - 1, false);
    const int firstNew = bound.firstLineRow + at;
    firstRow = firstNew;
    if (m_book.moveRows(kMinuteSheet, foot, rows, firstNew) != sheet::SheetError::None)
        return false;
    bound.totalRow += rows;
    bound.lineCount += rows;
    writeTaskRowFormulas(bound.options, bound.taskRow, bound.totalRow);
    writeTotalRow(bound.firstLineRow, bound.totalRow);
    finishBlock(bound.task, bound.start, bound.totalRow);
    return true;
}

// The node number of the open task, 0 when none.
int openTaskPosition(EstimateContext &estimate)
{
    const QString open = estimate.document().TaskCurrentlyOpen;
    if (open.trimmed().isEmpty())
        return 0;
    db::Recordset record = estimate.WPRObject().openRecordset(
        QStringLiteral("SELECT WPRPosOnScreen FROM WordProc WHERE WPRIndex >= ? ORDER BY WPRIndex LIMIT 1"), {open},
        db::RecordsetType::Snapshot);
    return record.eof() ? 0 : record.value(0).toInt();
}


// The columns closed to entry locked on rows `first` to `last`.
void lockClosedColumns(LineWriting &writing, int first, int last)
{
    for (int f = 0; f < 96; ++f) {
        const int column = GetTheColFromField(*writing.grid, f);
        if (column > 0 && writing.layout->MinuteColumns[size_t(f)].AllowEntry == 2)
            writing.book->changeFormat(kMinuteSheet, Area{first, column, last, column},
                                       [](CellFormat &c) { c.locked = true; });
    }
}

void loadBlocks(EstimateContext &estimate, LineWriting &writing)
{
    MinuteGridState &grid = *writing.grid;
    sheet::Workbook &book = *writing.book;
    tree::TreeModel &catalog = estimate.Catalog();
    BlockBuilder builder(estimate, writing);
    BoundMinute &bound = boundMinute(estimate);
    builder.recordNextBlock(&bound);
    int next = 2, blocks = 0;
    bool treeEnded = true;
    for (int n = openTaskPosition(estimate); n <= sheet::kMaxRows; ++n) {
        const tree::Node node = catalog.find(QString::number(n) + QLatin1Char('A'));
        if (!node)
            break;
        if (catalog.childCount(node) > 0)
            continue;
        const QString code = estimate.quotation().text(kTreeSheet, n + kFirstTaskRow, TreeColumn::Code);
        const int from = next;
        next = builder.build(code, next);
        builder.recordNextBlock(nullptr);
        blocks += next > from ? 1 : 0;
        if (grid.OnlyOneMinute || builder.loadedHeight() > 3 * grid.visibleHeight) {
            treeEnded = false;
            break;
        }
    }
    // Kept only while the open task's block is the only one shown.
    bound.valid = bound.valid && blocks == 1 && bound.start == 2 && bound.totalRow + 2 == next
                  && bound.task == estimate.document().TaskCurrentlyOpen;
    bound.treeEnded = treeEnded;
    if (bound.valid)
        bound.writingKey = writingKey(estimate, writing);
    book.setMaxRow(kMinuteSheet, std::max(1, next - 1));
    lockClosedColumns(writing, 1, next - 1);
    const int forced = GetTheColFromField(grid, MinuteField::FreeDouble2);
    for (const auto &[first, last] : builder.openForcedRanges()) {
        if (forced > 0)
            book.changeFormat(kMinuteSheet, Area{first, forced, last, forced}, [](CellFormat &c) { c.locked = false; });
    }
}

void hideSpecialColumns(EstimateContext &estimate, MinuteGridState &grid, sheet::Workbook &book)
{
    const MinuteColumnLayout &layout = columnLayouts(estimate).MinuteColumns;
    const QString grouped = msg(7460).trimmed().toUpper(), situation = msg(7461).trimmed().toUpper();
    int columnA = 0, columnB = 0;
    for (int f = MinuteField::FirstAddedField; f <= MinuteField::LastAddedField; ++f) {
        const int column = grid.FieldColumn[size_t(f)];
        if (column < 1)
            continue;
        const QString caption = layout[size_t(f)].ShownFieldName.trimmed().toUpper();
        if (caption == grouped && !columnA) {
            columnA = column;
            if (columnB)
                break;
        } else if (caption == situation && !columnB) {
            columnB = column;
            if (columnA)
                break;
        }
    }
    if (columnA)
        // A member's quantity per unit of its group: the members' rows are
        // folded under their head while the rows are grouped, and so is it.
        book.setColumnsHidden(kMinuteSheet, columnA, columnA, grid.TheRowsAreShownGrouped == -1);
    if (columnB)
        book.setColumnsHidden(kMinuteSheet, columnB, columnB, !grid.ThisEstimateIsASituation);
}

void drawSideBorders(const MinuteGridState &grid, sheet::Workbook &book, int first, int last)
{
    const sheet::Border thin{1, 0xff000000u};
    book.changeFormat(kMinuteSheet, Area{first, 1, last, grid.LastBoundColumn},
                      [thin](CellFormat &f) { f.left = f.right = thin; });
}

void endBinding(EstimateContext &estimate, MinuteGridState &grid, sheet::Workbook &book)
{
    const View view = estimate.view();
    const int lastRow = book.maxRow(kMinuteSheet);
    book.setMaxColumn(kMinuteSheet, std::max(4, grid.LastBoundColumn));
    drawSideBorders(grid, book, 1, lastRow);
    const QRgb colour = rgbOfStoredColour(quint32(columnLayouts(estimate).GridFontColour[0]));
    book.changeFormat(kMinuteSheet, Area{lastRow, 1, lastRow, grid.LastBoundColumn}, [colour](CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = f.patternBackground = colour;
        f.locked = true;
    });
    book.setColumnsHidden(kMinuteSheet, 1, 3, true);
    book.setSheetProtected(kMinuteSheet, true);
    book.setAutoRecalc(true);
    book.recalc();
    for (int row = 1; row <= lastRow; ++row) {
        const QString kind = book.text(kMinuteSheet, row, grid.RowKindColumn);
        const bool keep = grid.ThereAreRowInColsShown && grid.DebugDisplay
                          && (kind == QLatin1String("H") || kind == QLatin1String("C"));
        book.setRowHeading(kMinuteSheet, row, keep ? kind : QString());
    }
    hideSpecialColumns(estimate, grid, book);
    const int quantity = GetTheColFromField(grid, MinuteField::Quantity);
    if (grid.HideNonQtyRows && quantity > 0) {
        for (int row = 1; row <= lastRow; ++row) {
            if (book.text(kMinuteSheet, row, 2).size() == 16 && book.number(kMinuteSheet, row, quantity) == 0)
                book.setRowsHidden(kMinuteSheet, row, row, true);
        }
    }
    grid.ODBCIsBinded = view == View::M ? -1 : 0;
}

} // namespace

LineWriting lineWriting(EstimateContext &estimate)
{
    LineWriting writing;
    writing.book = &estimate.workbook(kMinuteWorkbook);
    writing.environment = &estimate.workbook(1);
    writing.grid = &minuteGridState(estimate);
    writing.rates = &estimateRates(estimate);
    writing.layout = &columnLayouts(estimate);
    writing.nameFirst = kindTextsNameFirst(estimate);
    writing.sharedRoundedMinute = int(estimate.document().options.number(QStringLiteral("Shared_Rounded_Minute")));
    writing.decimalSeparator = DecimalSeparator.isEmpty() ? QLatin1Char(',') : DecimalSeparator.at(0);
    writing.gridColour = rgbOfStoredColour(quint32(columnLayouts(estimate).GridFontColour[0]));
    return writing;
}

MinuteGridState &minuteGridState(EstimateContext &estimate)
{
    return estimate.subsystemState<MinuteGridState>();
}

bool kindTextsNameFirst(EstimateContext &estimate)
{
    return estimate.window().ThirdEnvirWord & 0x4000;
}

void ApplyMinuteLineSpacing(sheet::Workbook &book, const MinuteGridState &grid, int spacing)
{
    static constexpr int kHeights[] = {-1, 128, 64, 32, 0}; // by line-spacing setting; -1: leave
    if (spacing < 1 || spacing > 4)
        return;
    const int height = kHeights[spacing];
    const int description = GetTheColFromField(grid, MinuteField::Description);
    const int lineNumber = GetTheColFromField(grid, MinuteField::LineNumber);
    const int quantity = GetTheColFromField(grid, MinuteField::Quantity);
    const auto blank = [&book](int row, int column, bool zeroIsBlank) {
        if (column < 1)
            return true; // a field not shown shows nothing
        const sheet::Value value = book.value(kMinuteSheet, row, column);
        if (zeroIsBlank && value.isNumber())
            return value.number() == 0;
        const QString text = book.text(kMinuteSheet, row, column).trimmed();
        return text.isEmpty() || (zeroIsBlank && text == QLatin1String("0"));
    };
    const int last = book.maxRow(kMinuteSheet);
    for (int row = 1; row <= last; ++row) {
        if (book.number(kMinuteSheet, row, 3) != 0)
            continue; // a line of a task
        if (blank(row, description, false) && blank(row, lineNumber, false) && blank(row, quantity, true))
            book.setRowHeight(kMinuteSheet, row, row, height);
    }
}

int rowOfMinuteLine(const sheet::Workbook &book, const QString &task, int line, int from)
{
    const int last = book.maxRow(kMinuteSheet);
    for (int row = std::max(1, from); row <= last; ++row) {
        if (book.number(kMinuteSheet, row, 3) == line && book.text(kMinuteSheet, row, 2) == task)
            return row;
    }
    return 0;
}

bool ShowInsertedMinuteLines(EstimateContext &estimate, int atLine)
{
    BoundMinute &bound = boundMinute(estimate);
    MinuteGridState &grid = minuteGridState(estimate);
    sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    if (!std::exchange(bound.valid, false) || estimate.view() != View::M || grid.ODBCIsBinded != -1
        || bound.task != estimate.document().TaskCurrentlyOpen || book.maxRow(kMinuteSheet) != bound.totalRow + 1
        || !writtenAsRead(grid))
        return false;
    LineWriting writing = lineWriting(estimate);
    if (writingKey(estimate, writing) != bound.writingKey)
        return false;
    BlockBuilder builder(estimate, writing);
    book.setAutoRecalc(false);
    book.setSheetProtected(kMinuteSheet, false);
    const int totalBefore = bound.totalRow;
    int first = 0;
    // A binding now would load the block alone again; otherwise (or when
    // the lines are not what an insertion leaves) the grid is bound again.
    if (!builder.insertLines(bound, atLine, first)
        || !(bound.treeEnded || grid.OnlyOneMinute || builder.loadedHeight() > 3 * grid.visibleHeight))
        return false;
    const int last = first + bound.totalRow - totalBefore - 1;
    book.setMaxRow(kMinuteSheet, bound.totalRow + 1);
    lockClosedColumns(writing, first, last);
    drawSideBorders(grid, book, first, last);
    drawSideBorders(grid, book, bound.totalRow, bound.totalRow); // written again
    book.setSheetProtected(kMinuteSheet, true);
    book.setAutoRecalc(true);
    book.recalc();
    for (int row = first; row <= last; ++row)
        book.setRowHeading(kMinuteSheet, row, QString());
    takeMinuteRowChanges(estimate, MinuteRowReader::MinuteGrid); // line 0 written above
    bound.valid = true;
    return true;
}

void MinuteLinesToBeInserted(EstimateContext &estimate)
{
    BoundMinute &bound = boundMinute(estimate);
    bound.insertedAt = bound.insertedCount = 0;
    if (!bound.valid)
        return;
    const db::RowChanges written = takeMinuteRowChanges(estimate, MinuteRowReader::MinuteGrid);
    bound.untouched = !written.unknown;
    // Line 0 (the task's totals, its marks) shows on no line row.
    if (bound.untouched && !written.updatedRows.empty()) {
        qint64 lineZero = 0;
        estimate.WPRObject().readRows(
            QStringLiteral("SELECT rowid FROM Minute WHERE TaskIndex = ? AND LineNumber = 0"), {bound.task},
            [&lineZero](const db::RowValues &row) { lineZero = row.value(0).toLongLong(); });
        for (const qint64 row : written.updatedRows)
            bound.untouched = bound.untouched && row == lineZero;
    }
}

void MinuteLinesInserted(EstimateContext &estimate, int atLine, int count)
{
    BoundMinute &bound = boundMinute(estimate);
    if (!bound.valid || !bound.untouched)
        return;
    takeMinuteRowChanges(estimate, MinuteRowReader::MinuteGrid); // the insertion's own
    bound.insertedAt = atLine;
    bound.insertedCount = count;
}

db::RowChanges takeMinuteRowChanges(EstimateContext &estimate, MinuteRowReader reader)
{
    MinuteRowsWritten &kept = estimate.subsystemState<MinuteRowsWritten>();
    db::RowChanges changes = estimate.WPRObject().takeRowChanges(QStringLiteral("Minute"));
    for (db::RowChanges &waiting : kept.waiting) {
        waiting.unknown = waiting.unknown || changes.unknown
                          || waiting.updatedRows.size() + changes.updatedRows.size() > MinuteRowsWritten::kMostRowsKept;
        if (waiting.unknown) {
            waiting.updatedRows.clear();
            waiting.fieldWrites.clear();
            continue;
        }
        waiting.updatedRows.insert(waiting.updatedRows.end(), changes.updatedRows.begin(), changes.updatedRows.end());
        waiting.fieldWrites.insert(waiting.fieldWrites.end(), changes.fieldWrites.begin(), changes.fieldWrites.end());
    }
    db::RowChanges &waiting = kept.waiting[size_t(reader)];
    db::RowChanges taken = std::move(waiting);
    waiting = db::RowChanges{};
    waiting.unknown = false;
    return taken;
}

void BindToODBC(EstimateContext &estimate)
{
    MinuteGridState &grid = minuteGridState(estimate);
    boundMinute(estimate).valid = false;
    sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    const View view = estimate.view();
    if (view == View::N)
        grid.ODBCIsBinded = 0;
    // The layout is rebuilt at every binding: the rebuild writes the
    // columns' formats over whole columns, which also clears the rows of
    // the previous content in one step.
    RebuildMinuteColumns(estimate);
    book.setAutoRecalc(false);
    book.setSheetProtected(kMinuteSheet, false);
    // The nomenclature's rows fit their contents; the minute's keep their heights.
    book.setRowsAutoHeight(kMinuteSheet, 1, sheet::kMaxRows, false);
    if (view == View::M) {
        LineWriting writing = lineWriting(estimate);
        loadBlocks(estimate, writing);
        ApplyMinuteLineSpacing(book, grid, estimate.window().GlobalInterligne);
    } else {
        book.setMaxRow(kMinuteSheet, 5);
    }
    endBinding(estimate, grid, book);
    // The grid shows the lines as they are now.
    if (boundMinute(estimate).valid)
        takeMinuteRowChanges(estimate, MinuteRowReader::MinuteGrid);
}

} // namespace kz
