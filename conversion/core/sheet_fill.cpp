/*
 * Copies the tasks of an estimate into the rows of a spreadsheet they came from.
 * readEstimateForFill opens the estimate once and takes from it both the stored workbook and the
 * task list; fillSheet then needs that list and, for the per-kind columns, that workbook. Tasks
 * meet rows through the line number in their lineInSheet, looked up in a FillOutline that is built
 * once per fill from the keys and the "X"/"T" markers. Outside a minute sheet the values land on
 * the total row closing the task, if there is one, instead of on the keyed row.
 */
#include "sheet_fill.h"

#include "conversion_sheet.h"
#include "sheet_preparation.h"

#include "common/estimatefile/option_rows.h"
#include "common/message_table.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>

namespace kz::conversion {

namespace {

// Sheet numbers count from 1, so they also serve as the sheet counts tested after loading: fewer
// than kBillSheet sheets means there is no bill to read.
constexpr int kTreeSheet = 1, kBillSheet = 2;
constexpr int kTreeBillRowColumn = 12;
constexpr int kFirstKindColumn = 26;
constexpr QRgb kSpecificColour = 0xffffd0d0; // 255,208,208
constexpr int kThickLine = 5;

bool isMarker(const QString &cell, const char *marker)
{
    return isOutlineMarker(cell, marker);
}

// Leaves the heading rows alone. A column of 0 or less stands for one the sheet lacks, so callers
// may pass it unchecked, and a sheet without data rows is skipped.
void clearColumn(sheet::Workbook &book, int sheet, int column, int lastRow, sheet::ClearKind kind)
{
    if (column > 0 && lastRow >= kFirstDataRow)
        book.clearRange(sheet, {kFirstDataRow, column, lastRow, column}, kind);
}

} // namespace

namespace {

// The stored workbook of an estimate already open.
bool loadStoredQuotationWorkbook(db::Database &database, sheet::Workbook &book)
{
    // Returns true on failure. The bytes sit in the second record of the table; with fewer than
    // two records they stay empty, which counts as a failure without trying to parse them.
    QByteArray bytes;
    {
        db::Recordset table = database.openTable(QStringLiteral("EnvironTable"));
        table.moveFirst();
        if (!table.eof())
            table.moveNext();
        if (!table.eof())
            bytes = table.chunk(u"DataString", 0, table.byteSize(u"DataString"));
        table.close();
    }
    // An estimate without a stored workbook leaves the book as it was.
    const bool failed = bytes.isEmpty() || book.fromBytes(bytes) != sheet::SheetError::None;
    if (book.sheetCount() >= kTreeSheet)
        book.setCurrentSheet(kTreeSheet);
    return failed;
}

} // namespace

// Here true also means failure. Nothing is caught, so a db::Error from opening or reading reaches
// the caller, unlike in readEstimateForFill.
bool LoadStoredQuotationWorkbook(const QString &path, sheet::Workbook &book)
{
    db::Database database =
        db::Workspace::defaultWorkspace().openDatabase(path, {.exclusive = false, .readOnly = true, .connect = {}});
    const bool failed = loadStoredQuotationWorkbook(database, book);
    database.close();
    return failed;
}

// Has three outcomes: nullopt on success, an empty string with *noQuotation set when the stored
// workbook is absent, unreadable or has no bill sheet, and the error text when the database
// throws. Tasks are appended as rows arrive, so after an error the estimate may hold only part of
// them.
std::optional<QString> readEstimateForFill(const QString &path, EstimateForFill &estimate,
                                           sheet::Workbook &quotation, bool *noQuotation)
{
    *noQuotation = false;
    try {
        // One opening for the stored workbook and the tasks.
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(path, {.exclusive = false, .readOnly = true, .connect = {}});
        *noQuotation = loadStoredQuotationWorkbook(database, quotation) || quotation.sheetCount() < kBillSheet;
        if (*noQuotation)
            return QString();
        // An option that can't be read is reported through optionsUnreadable and otherwise counts
        // as 0, so by itself it doesn't mark the prices out of date.
        const std::optional<double> stale = readNumberOption(database, QStringLiteral("GPVIsWrong"));
        estimate.optionsUnreadable = !stale.has_value();
        estimate.pricesOutOfDate = stale.value_or(0) != 0;
        bool first = true;
        database.readRows(
            QStringLiteral("SELECT WPRIndex, WPRLabel, WPRUnit, WPRQuantity, WPRForcedSellingPricePerUnit, "
                           "WPRForcedSellingTotalPrice, WPRIsAMinute, WPRDataIsWrong, WPRPosOnScreen, WPRLineInExcel "
                           "FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex"),
            {}, [&](const db::RowValues &row) {
                // Only the first row in screen order can raise the flag here; the same column is
                // ignored on later rows.
                if (first && row.number(7) != 0)
                    estimate.pricesOutOfDate = true;
                first = false;
                EstimateTaskValues task;
                task.code = row.value(0).toString();
                task.label = row.value(1).toString();
                task.unit = row.value(2).toString().trimmed();
                task.quantity = row.number(3);
                task.unitSelling = row.number(4);
                task.totalSelling = row.number(5);
                task.leaf = row.number(6) != 0;
                task.position = int(row.number(8));
                task.lineInSheet = int(row.number(9));
                estimate.tasks.push_back(task);
            });
        database.close();
    } catch (const db::Error &error) {
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

namespace {

// The row keys and outline markers of a sheet read once: a fill writes only
// from column I on, so its searches never read the sheet again.
class FillOutline
{
public:
    // One pass from the bottom up finds every total row, since on reaching a row the nearest
    // marker below it is already known for each column. With "X" in column 2 on row 10, "X" in
    // column 3 on row 11, "T" in column 3 on row 12 and "T" in column 2 on row 13, row 11 gets 12
    // and row 10 gets 13. Rows without a total keep 0.
    FillOutline(const sheet::Workbook &book, int sheet, int last) : m_last(last), m_keys(book, sheet, last)
    {
        constexpr int kMarkerColumns = 7;
        const int count = std::max(0, last - kFirstDataRow + 1);
        m_totalRows.assign(std::size_t(count), 0);
        // The nearest "X" or "T" below the row read, in each outline column.
        struct Marked
        {
            bool total = false;
            int row = 0;
        };
        // Indexed by sheet column, so slot 0 stays unused.
        std::array<Marked, kMarkerColumns + 1> below{};
        for (int row = last; row >= kFirstDataRow; --row) {
            int firstX = 0;
            std::array<Marked, kMarkerColumns + 1> here{};
            for (int c = 1; c <= kMarkerColumns; ++c) {
                const QString cell = book.text(sheet, row, c);
                if (cell.size() != 1)
                    continue;
                if (isMarker(cell, "X")) {
                    here[std::size_t(c)] = {false, row};
                    if (firstX == 0)
                        firstX = c;
                } else if (isMarker(cell, "T")) {
                    here[std::size_t(c)] = {true, row};
                }
            }
            // This must come before the row's own markers are merged into `below`, or the row
            // would find its own "X". If the nearest marker below is another "X", the task has no
            // total row.
            if (firstX > 0 && below[std::size_t(firstX)].total)
                m_totalRows[std::size_t(row - kFirstDataRow)] = below[std::size_t(firstX)].row;
            // Columns without a marker on this row keep the one found further down.
            for (int c = 1; c <= kMarkerColumns; ++c)
                if (here[std::size_t(c)].row > 0)
                    below[std::size_t(c)] = here[std::size_t(c)];
        }
    }

    // The row whose key has the line number of `lineInSheet`, from the row
    // after `from` to the last, then from the first data row to `from`.
    int keyedRow(int lineInSheet, int from) const
    {
        // The last five digits are the line number: 300045 looks for 45. Values up to 100000 give
        // 0, meaning no row.
        return lineInSheet <= 100000 ? 0 : m_keys.find(lineInSheet % 100000, from);
    }

    // The total row ("T" in the column of the row's first "X") closing the
    // task of `row`, before any "X" in that column again.
    int totalRow(int row) const
    {
        return row >= kFirstDataRow && row <= m_last ? m_totalRows[std::size_t(row - kFirstDataRow)] : 0;
    }

private:
    int m_last;
    RowKeyIndex m_keys;
    std::vector<int> m_totalRows; // by row from the first data row
};

} // namespace

// Reads the whole outline for a single answer, as totalRowOf does; a loop over many tasks should
// keep one FillOutline, as fillSheet does.
int findKeyedRow(const sheet::Workbook &book, int sheet, int lineInSheet, int from)
{
    return FillOutline(book, sheet, book.lastRow(sheet)).keyedRow(lineInSheet, from);
}

int totalRowOf(const sheet::Workbook &book, int sheet, int row)
{
    return FillOutline(book, sheet, book.lastRow(sheet)).totalRow(row);
}

// The column positions are identified before anything is cleared, because row 1 may be blanked
// further down. The chosen columns are emptied over all data rows first, so rows that no task
// reaches end up blank there.
void fillSheet(sheet::Workbook &book, int sheet, const FillChoices &choices, const EstimateForFill &estimate,
               const sheet::Workbook *quotation, const FillProgress &progress)
{
    Unprotected unprotected(book, sheet);
    const DataColumns columns = IdentifyCols(book, sheet);
    const bool minute = isMinuteSheet(book, sheet);
    const int last = book.lastRow(sheet);
    const std::pair<int, bool> cleared[] = {{columns.reference, choices.markers},
                                            {columns.unit, choices.units},
                                            {columns.quantity, choices.quantities},
                                            {columns.unitSellingPrice, choices.unitPrices},
                                            {columns.totalSellingPrice, choices.totalPrices}};
    for (const auto &[column, chosen] : cleared)
        if (chosen)
            clearColumn(book, sheet, column, last, sheet::ClearKind::Contents);

    // The per-kind columns of the bill, from the first specific column on.
    std::vector<int> kindSources;
    // When this block is skipped kindSources stays empty, and that is what keeps the task loop
    // from dereferencing a null quotation.
    if (columns.firstSpecific > 0 && quotation) {
        const int lastColumn = std::min(book.maxColumn(sheet), kSheetColumns);
        for (int column = kFirstDataColumn; column <= lastColumn; ++column) {
            // Recognises a heading in the form written below when five characters precede the
            // tilde: in "ABCDE~ID7" the two characters from index 6 are "ID". Such a column is
            // cleared entirely, while other columns lose only their row 1 text.
            if ((book.text(sheet, 1, column) + QStringLiteral("  ")).mid(6, 2) == QLatin1String("ID"))
                clearColumn(book, sheet, column, last, sheet::ClearKind::All);
            book.setText(sheet, 1, column, QString());
        }
        const int billColumns = quotation->maxColumn(kBillSheet);
        for (int k = kFirstKindColumn; k <= billColumns; ++k) {
            const QString id = quotation->text(kBillSheet, 2, k);
            if (!id.startsWith(QLatin1String("ID")))
                continue;
            // Targets are numbered by the columns accepted so far, so skipped ones leave no gap.
            // With firstSpecific 15 and IDs in bill columns 26 and 28 only, these go to 15 and 16.
            // The task loop relies on the same offset.
            const int j = int(kindSources.size());
            const int target = columns.firstSpecific + j;
            if (target > kSheetColumns)
                break;
            book.setText(sheet, 1, target,
                         quotation->text(kBillSheet, 1, k).trimmed() + QLatin1Char('~') + id.trimmed());
            // The first specific column keeps the row 2 heading it already has; the next ones are
            // numbered from 2.
            if (j > 0)
                book.setText(sheet, 2, target, QString::number(j + 1) + msg(2336));
            clearColumn(book, sheet, target, last, sheet::ClearKind::All);
            if (last >= kFirstDataRow) {
                fillSolid(book, sheet, {kFirstDataRow, target, last, target}, kSpecificColour);
                // Framed in black, the lines between its cells as they were.
                applyBorders(book, sheet, {kFirstDataRow, target, last, target}, {kThickLine, -1, -1, -1, -1});
            }
            kindSources.push_back(k);
        }
    }

    const FillOutline outline(book, sheet, last);
    // Each search starts after the last row matched, so a key present on rows 8 and 20 gives 20
    // when row 8 was the last match.
    int found = kFirstDataRow;
    // Starts at 1: the first task is never written to the sheet.
    for (std::size_t n = 1; n < estimate.tasks.size(); ++n) {
        const EstimateTaskValues &task = estimate.tasks[n];
        // Ends the whole fill, not just this task, so nothing later in screen order is written.
        if (task.code.startsWith(QLatin1String("ZZ")) || task.code.startsWith(QLatin1String("FF")))
            break;
        // Shows 300045 as "3x00045".
        if (progress.showing)
            progress.showing(task, QStringLiteral("%1x%2").arg(task.lineInSheet / 100000)
                                       .arg(task.lineInSheet % 100000, 5, 10, QLatin1Char('0')));
        const int row = outline.keyedRow(task.lineInSheet, found);
        if (row == 0) {
            // Without a callback a missing row stops the fill. If the callback agrees to go on,
            // `found` still points at the last row matched.
            if (!progress.goOnWithoutRow || !progress.goOnWithoutRow(task))
                break;
            continue;
        }
        found = row;
        int target = row;
        bool totalRow = false;
        if (!minute)
            if (const int total = outline.totalRow(row)) {
                target = total;
                totalRow = true;
            }
        // On a total row a quantity of 0 or 1 leaves the quantity and unit price cells blank, and
        // only the total price shows. Quantity 1 at 250 gives just 250 as the total.
        const bool smallQuantity = totalRow && (task.quantity == 0 || task.quantity == 1);
        const auto number = [&](int column, double value, bool empty) {
            if (empty)
                book.setText(sheet, target, column, QString());
            else
                book.setNumber(sheet, target, column, value);
        };
        if (columns.reference > 0 && choices.markers)
            book.setText(sheet, target, columns.reference, task.label);
        if (columns.unit > 0 && choices.units)
            book.setText(sheet, target, columns.unit, task.unit);
        if (columns.quantity > 0 && choices.quantities)
            number(columns.quantity, task.quantity, smallQuantity);
        // Prices of tasks that aren't leaves are written only on request; their label, unit and
        // quantity don't depend on this.
        if (task.leaf || choices.branches) {
            if (columns.unitSellingPrice > 0 && choices.unitPrices)
                number(columns.unitSellingPrice, task.unitSelling, smallQuantity);
            // With quantity 0 and total 0 on a total row, the unit price takes the place of the
            // total: a unit price of 80 shows as 80, since its own cell has been left blank.
            if (columns.totalSellingPrice > 0 && choices.totalPrices)
                number(columns.totalSellingPrice,
                       totalRow && task.quantity == 0 && task.totalSelling == 0 ? task.unitSelling
                                                                                : task.totalSelling,
                       false);
        }
        if (!kindSources.empty()) {
            // The tree sheet gives the task's bill row: position 4 reads row 7, and 18 in its
            // column 12 means bill row 18. Rounding keeps a value just under a whole number from
            // being cut to the row above.
            const int billRow = int(std::nearbyint(quotation->number(kTreeSheet, task.position + 3, kTreeBillRowColumn)));
            for (std::size_t j = 0; j < kindSources.size(); ++j)
                book.setNumber(sheet, target, columns.firstSpecific + int(j),
                               quotation->number(kBillSheet, billRow, kindSources[j]));
        }
    }
}

} // namespace kz::conversion
