// The grids of the main window: their layout, the quotation grid's fill with
// its subtotals and total, its sort by heading or chooser, the statistics
// frame, the zoom, and the hand-off of a row's estimate to the main program.
#include "management_window.h"

#include "management_texts.h"
#include "windows_colour.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheet/number_format.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTabWidget>

namespace kz::mgt {

namespace {

constexpr int kSheet = 1;
constexpr int kPreviousSheet = 2; // the latest statement's values, cell for cell
constexpr int kHeaderHeight = 500; // twips

// Turns a column number into its spreadsheet letters. They count from 1 and have no zero digit,
// which is why 1 is taken off before each division. For 28, rest 1 gives B and 27 / 26 leaves 1,
// which gives A, so AB; 52 gives Z, then A, so AZ. Zero or less returns an empty text.
QString columnLetters(int column)
{
    QString letters;
    while (column > 0) {
        const int rest = (column - 1) % 26;
        letters.prepend(QChar('A' + rest));
        column = (column - 1) / 26;
    }
    return letters;
}

sheet::HorizontalAlignment alignmentOf(int code)
{
    switch (code) {
    case 2:
        return sheet::HorizontalAlignment::Left;
    case 3:
        return sheet::HorizontalAlignment::Center;
    case 4:
        return sheet::HorizontalAlignment::Right;
    default:
        return sheet::HorizontalAlignment::General;
    }
}

// The ranges are tested upwards, so each test relies on the ones before it: 0 is nothing stored, 1
// in preparation, 2 to 9998 a revision shown by letters, 9999 closed.
QString displayedState(double value)
{
    if (value < 1)
        return msg(text::NothingStored);
    if (value < 2)
        return msg(text::InPreparation);
    if (value <= 9998)
        return revisionLetters(int(value));
    return msg(text::Closed);
}

// Only 1 and 2 are decided results; any other value, including the 0 that shownText() passes for
// null, reads as waiting.
QString displayedResult(double value)
{
    return value == 1 ? msg(text::Won) : value == 2 ? msg(text::Lost) : msg(text::Waiting);
}

// The text the grid shows for an entry's value (also the group texts).
QString shownText(int entry, const db::Value &value)
{
    // Entries 9 and 10 hold codes, and null counts as 0 there so that the cell still gets a text.
    // For the others null becomes an empty text. Outer spaces are cut, so two values that differ
    // only in them yield the same group key.
    if (entry == 9)
        return displayedResult(value.isNull() ? 0 : value.toDouble());
    if (entry == 10)
        return displayedState(value.isNull() ? 0 : value.toDouble());
    if (value.isNull())
        return {};
    return value.toString().trimmed();
}

void headerStyle(sheet::CellFormat &f, QRgb background, QRgb font)
{
    f.pattern = 1;
    f.patternForeground = background;
    f.fontColor = font;
    f.bold = true;
    f.horizontal = sheet::HorizontalAlignment::Center;
    f.vertical = sheet::VerticalAlignment::Center;
    f.wrapText = true;
    f.left.style = f.right.style = f.top.style = f.bottom.style = 1;
}

// The cells of the shown columns from `firstRow` to `lastRow`: the column's
// alignment, wrapping, colour and number format, thin vertical lines.
void applyColumnFormats(sheet::Workbook &book, const ColumnSet &columns, int firstRow, int lastRow)
{
    // Entry 0 stands for "no entry" in this code, so the loops over the columns start at 1. A
    // position of 0 or less means that the column is not shown.
    for (int e = 1; e < kColumnEntries; ++e) {
        const ColumnDescriptor &c = columns[size_t(e)];
        if (c.position <= 0)
            continue;
        const int p = c.position;
        book.changeFormat(kSheet, {firstRow, p, lastRow, p}, [&c](sheet::CellFormat &f) {
            // Starts from a blank format: a row kept from the last fill may have been a subtotal,
            // and its bold type and header colours would otherwise stay on.
            f = sheet::CellFormat();
            f.horizontal = alignmentOf(c.alignment);
            f.wrapText = c.wordWrap;
            f.vertical = sheet::VerticalAlignment::Center;
            f.pattern = 1;
            f.patternForeground = rgbOf(c.color == 0 ? kWhite : c.color);
            f.numberFormat = c.format.isEmpty() ? QStringLiteral("General") : c.format;
            f.left.style = f.right.style = 1;
            // A hair line in silver under each quotation.
            f.bottom.style = 7;
            f.bottom.color = qRgb(192, 192, 192);
        });
    }
}

// The client grid's columns: heading, width (1/256 of a character), wrapping, alignment.
constexpr struct
{
    // `caption` is a message number. `width` is divided by 256 when it is set, so 4375 makes about
    // 17.1 characters.
    int caption, width;
    bool wrap;
    sheet::HorizontalAlignment alignment;
} kClientColumns[9] = {
    {7303, 4375, false, sheet::HorizontalAlignment::Center}, {2415, 5000, true, sheet::HorizontalAlignment::Center},
    {864, 7500, true, sheet::HorizontalAlignment::Left},     {1589, 2500, false, sheet::HorizontalAlignment::Center},
    {6713, 5000, true, sheet::HorizontalAlignment::Center},  {4971, 6250, true, sheet::HorizontalAlignment::Center},
    {6259, 4375, false, sheet::HorizontalAlignment::Center}, {2778, 4375, false, sheet::HorizontalAlignment::Center},
    {2332, 6250, true, sheet::HorizontalAlignment::Center},
};

// Rows 2 to `lastRow` of the client grid in its columns' format, so that
// every client's row shows as the first ones do, however many there are.
void formatClientRows(sheet::Workbook &clients, int lastRow)
{
    // At least rows 2 and 3 are formatted, so an empty grid (lastRow 1) still has the look of its
    // columns. The format "@" marks the cells as text.
    for (int c = 0; c < 9; ++c)
        clients.changeFormat(kSheet, {2, c + 1, std::max(3, lastRow), c + 1}, [c](sheet::CellFormat &f) {
            f.numberFormat = QStringLiteral("@");
            f.wrapText = kClientColumns[c].wrap;
            f.horizontal = kClientColumns[c].alignment;
            f.left.style = f.right.style = 1;
        });
}

// The same for a lookup list's grid (its one shown column).
void formatListRows(sheet::Workbook &lookup, int lastRow)
{
    lookup.changeFormat(kSheet, {2, 2, std::max(3, lastRow), 2}, [](sheet::CellFormat &f) {
        f.numberFormat = QStringLiteral("@");
        f.wrapText = true;
        f.horizontal = sheet::HorizontalAlignment::Center;
        f.left.style = f.right.style = 1;
    });
}

// captionOfChooser() undoes this, so the marker has to stay behind the caption and both must use
// the same message.
QString groupedItem(const QString &caption)
{
    return caption + QLatin1Char(' ') + msg(text::Grouped);
}

// The marker is looked for from index 2, so a text that starts with it is taken as a plain
// caption. An empty marker would be found in nearly any text, hence the test for it.
bool holdsGroupedItem(const QString &chooserText)
{
    const QString marker = msg(text::Grouped);
    return !marker.isEmpty() && chooserText.indexOf(marker, 2) >= 0;
}

QString captionOfChooser(const QString &chooserText)
{
    if (!holdsGroupedItem(chooserText))
        return chooserText;
    // Everything from the marker on goes, then the space before it: if the marker were "grouped",
    // "Client grouped" would be cut at index 7 and trimmed to "Client".
    return chooserText.left(chooserText.indexOf(msg(text::Grouped), 2)).trimmed();
}

} // namespace

// --- Layout ----------------------------------------------------------------------------------

void ManagementWindow::layoutGrids()
{
    // Tabs, books and grids share one order: 0 quotations, 1 clients, 2 to 4 the three lists. The
    // filter labels do not follow it, so they are set one by one.
    for (int i = 0; i < 3; ++i)
        m_tabs->setTabText(2 + i, m_names.plural[i]);
    m_filterLabels[3]->setText(m_names.plural[2]);
    m_filterLabels[6]->setText(m_names.plural[0]);
    m_filterLabels[7]->setText(m_names.plural[1]);
    for (sheet::SheetView *grid : m_grids)
        grid->setRepaintEnabled(false);

    // Quotations: one grid sheet and the sheet of the previous values.
    sheet::Workbook &book = *m_books[0];
    // This drops the rows as well as the layout, and nothing in this method fills them again; that
    // takes runQuery() and fillListGrids().
    book.clear();
    book.insertSheets(2, 1);
    book.setSheetName(2, QStringLiteral("Previous"));
    book.setPaletteColor(1, qRgb(0, 0, 0));
    book.setPaletteColor(2, qRgb(255, 255, 255));
    book.setPaletteColor(3, qRgb(192, 192, 192));
    book.setPaletteColor(4, rgbOf(m_names.headerColor));
    {
        // Collected before the loop further down turns unset colours (0) into white, so
        // paletteColumnColours() receives them as they were stored.
        std::vector<int> colours;
        for (int e = 1; e < kColumnEntries; ++e)
            colours.push_back(m_columns[size_t(e)].color);
        // The columns' own colours from entry 54 downwards, offered by the format dialogs.
        const std::vector<int> placed = paletteColumnColours(colours, m_names.headerColor);
        for (size_t i = 0; i < placed.size(); ++i)
            book.setPaletteColor(54 - int(i), rgbOf(placed[i]));
    }
    for (int e = 1; e < kColumnEntries; ++e)
        if (m_columns[size_t(e)].color == 0)
            m_columns[size_t(e)].color = kWhite;

    int lastColumn = 1;
    for (int e = 1; e < kColumnEntries; ++e) {
        const ColumnDescriptor &c = m_columns[size_t(e)];
        const int p = c.position;
        if (p <= 0)
            continue;
        lastColumn = std::max(lastColumn, p);
        book.setText(kSheet, 1, p, c.name);
        // A width of -1 means hidden. Such a column still gets its default width, so that it has a
        // usable size once it is shown again. A stored 2560 makes 10 characters.
        const double width = (c.width == -1 ? c.defaultWidth : c.width) / 256.0;
        book.setColumnWidth(kSheet, p, p, width);
        book.setColumnsHidden(kSheet, p, p, c.width == -1);
    }
    // Only rows 2 and 3 are formatted here; fillQuotationGrid() keeps these two and inserts the
    // rows it needs between them.
    applyColumnFormats(book, m_columns, 2, 3);
    const QRgb header = rgbOf(m_names.headerColor), font = rgbOf(m_names.fontColor);
    book.changeFormat(kSheet, {1, 1, 1, lastColumn}, [&](sheet::CellFormat &f) { headerStyle(f, header, font); });
    book.setRowHeight(kSheet, 1, 1, kHeaderHeight);
    book.setMaxColumn(kSheet, lastColumn);
    book.setMaxRow(kSheet, 4);
    sheet::SheetDisplay display = m_grids[0]->display();
    display.frozenRows = 1;
    m_grids[0]->setDisplay(display);

    // Clients.
    sheet::Workbook &clients = *m_books[1];
    clients.clear();
    // Belongs with clearing the book: fillListGrids() skips a client that it has noted as already
    // in its row, and would leave the emptied rows blank.
    m_clientRowsShown.clear();
    for (int c = 0; c < 9; ++c) {
        clients.setText(kSheet, 1, c + 1, msg(kClientColumns[c].caption));
        clients.setColumnWidth(kSheet, c + 1, c + 1, kClientColumns[c].width / 256.0);
    }
    formatClientRows(clients, 3);
    // The clients and the lists use the default header colour; the one chosen by the user goes to
    // the quotation grid.
    const QRgb fixedHeader = rgbOf(kDefaultHeaderColor);
    clients.changeFormat(kSheet, {1, 1, 1, 9}, [&](sheet::CellFormat &f) { headerStyle(f, fixedHeader, qRgb(0, 0, 0)); });
    clients.setRowHeight(kSheet, 1, 1, kHeaderHeight);
    clients.setMaxColumn(kSheet, 9);
    clients.setMaxRow(kSheet, 4);

    // The three lookup lists.
    for (int list = 0; list < 3; ++list) {
        sheet::Workbook &lookup = *m_books[size_t(2 + list)];
        lookup.clear();
        lookup.setColumnsHidden(kSheet, 1, 1, true);
        lookup.setText(kSheet, 1, 2, m_names.singular[list]);
        lookup.setColumnWidth(kSheet, 2, 2, 12500 / 256.0);
        formatListRows(lookup, 3);
        lookup.changeFormat(kSheet, {1, 2, 1, 2}, [&](sheet::CellFormat &f) { headerStyle(f, fixedHeader, qRgb(0, 0, 0)); });
        lookup.setRowHeight(kSheet, 1, 1, kHeaderHeight);
        lookup.setMaxColumn(kSheet, 2);
        lookup.setMaxRow(kSheet, 4);
    }
    rebuildSortChoosers();
    for (sheet::SheetView *grid : m_grids) {
        grid->setRepaintEnabled(true);
        grid->refresh();
    }
}

void ManagementWindow::rebuildSortChoosers()
{
    // The old value is put back at the end instead of false, so this can run inside another
    // guarded step. While the guard is set, sortChooserClicked() ignores the changes made here.
    const bool guard = m_choosersGuard;
    m_choosersGuard = true;
    QString first = m_combo1->currentText(), second = m_combo6->currentText();
    if (first.trimmed().isEmpty())
        first = m_columns[1].name;
    if (second.trimmed().isEmpty())
        second = msg(text::NoSecondKey);
    QStringList items;
    for (int e = 1; e < kColumnEntries; ++e) {
        const ColumnDescriptor &c = m_columns[size_t(e)];
        // Formula columns are calculated in the sheet and not read by the query, so they are not
        // offered as sort keys; entry 3 is left out as well.
        if (e == 3 || c.position <= 0 || c.isFormula())
            continue;
        items << c.name;
        // These entries can also be grouped, so they appear twice, the second time with the
        // marker.
        if (e == 2 || e == 8 || e == 9 || e == 11 || e == 12 || e == 13)
            items << groupedItem(c.name);
    }
    items.sort(Qt::CaseInsensitive);
    m_combo1->clear();
    m_combo1->addItems(items);
    m_combo6->clear();
    QStringList secondItems = items;
    secondItems << msg(text::NoSecondKey);
    secondItems.sort(Qt::CaseInsensitive);
    m_combo6->addItems(secondItems);
    m_combo1->setCurrentText(first);
    m_combo6->setCurrentText(second);
    trimSecondSortKeyMarker();
    m_choosersGuard = guard;
}

void ManagementWindow::trimSecondSortKeyMarker()
{
    const bool guard = m_choosersGuard;
    m_choosersGuard = true;
    // A second key can be grouped only inside a grouped first key; otherwise the marker is cut
    // from the second chooser and the plain caption stays.
    if (!holdsGroupedItem(m_combo1->currentText()) && holdsGroupedItem(m_combo6->currentText()))
        m_combo6->setCurrentText(captionOfChooser(m_combo6->currentText()));
    m_choosersGuard = guard;
}

// --- Sorting ------------------------------------------------------------------------------------

void ManagementWindow::click(int row, int column)
{
    // Row 0 is the strip of column headings above the sheet, where the sort mark stands; a click
    // on the captions in row 1 does not sort.
    if (row == 0 && column > 0)
        sortFromHeading(column);
}

void ManagementWindow::sortFromHeading(int column)
{
    const int entry = entryAtColumn(m_columns, column);
    if (entry == 0)
        return;
    // An empty sort field means that the column cannot be sorted. Nothing has been changed yet, so
    // the present order stays as it was.
    if (sortField(m_columns, entry).isEmpty()) {
        QApplication::beep();
        return;
    }
    const bool guard = m_choosersGuard;
    m_choosersGuard = true;
    // Guarded, as the new text could otherwise come back through sortChooserClicked() and run the
    // query a second time.
    m_combo1->setCurrentText(m_books[0]->text(kSheet, 1, column));
    m_choosersGuard = guard;
    trimSecondSortKeyMarker();
    m_groupBySortKey = false;
    // Read before runQuery() rewrites the headings. A mark of ">>" (ascending) turns to
    // descending, while "<<" or a blank heading gives ascending, so repeated clicks on one column
    // alternate.
    m_order.descending = m_grids[0]->columnHeadingText(column).endsWith(QLatin1Char('>'));
    m_order.firstEntry = entry;
    m_sortColumn = column;
    runQuery();
}

bool ManagementWindow::sortChooserClicked(bool first)
{
    // Changes made under the guard, or without an open register, are ignored. The result is true
    // only when a query was run.
    if (m_choosersGuard || !m_register)
        return false;
    Q_UNUSED(first);
    m_groupBySortKey = holdsGroupedItem(m_combo1->currentText());
    const QString caption = captionOfChooser(m_combo1->currentText());
    bool sorted = false;
    // The caption is looked up in the heading row, so only a shown column can be found. The first
    // match decides: if it cannot be sorted, the search ends without a query.
    for (int column = 1; column <= m_books[0]->maxColumn(kSheet); ++column) {
        if (m_books[0]->text(kSheet, 1, column) != caption)
            continue;
        const int entry = entryAtColumn(m_columns, column);
        if (entry == 0 || sortField(m_columns, entry).isEmpty())
            break;
        trimSecondSortKeyMarker();
        m_order.firstEntry = entry;
        m_sortColumn = column;
        runQuery();
        sorted = true;
        break;
    }
    // Also needed when no column was sorted, for the text of the first chooser may have lost its
    // marker all the same.
    trimSecondSortKeyMarker();
    m_grids[0]->setFocus();
    return sorted;
}

// --- The query and the fill ---------------------------------------------------------------------

const db::Value &ManagementWindow::valueOf(const Record &record, int queryColumn) const
{
    // Static, because the function returns a reference and the null value must outlive the call.
    // It is returned for a query column without a slot, that is, one that no shown column used in
    // the last query.
    static const db::Value none;
    const int slot = queryColumn >= 0 && queryColumn < int(m_slotOfColumn.size()) ? m_slotOfColumn[size_t(queryColumn)] : -1;
    return slot >= 0 && slot < int(record.values.size()) ? record.values[size_t(slot)] : none;
}

ManagementWindow::Record ManagementWindow::recordOf(const db::RowValues &row) const
{
    // The values are stored in the order of m_queryColumns, so that list must be set up before a
    // row is read, and valueOf() finds them again only while m_slotOfColumn belongs to the same
    // list.
    Record record;
    record.values.reserve(m_queryColumns.size());
    for (int q : m_queryColumns)
        record.values.push_back(row.value(q));
    // Read by fixed position in the query, shown or not, as the statistics need them. A null
    // leaves the record's starting value.
    const db::Value result = row.value(11), amount = row.value(12), currency = row.value(10);
    if (!result.isNull())
        record.result.result = int(result.toDouble());
    if (!amount.isNull())
        record.result.amount = amount.toDouble();
    if (!currency.isNull())
        record.result.currency = currency.toString();
    record.virtualNumber = row.number(8);
    return record;
}

void ManagementWindow::quotationsChangedFromClients()
{
    // With another tab in front the query is put off: the flag makes refreshStaleQuotations() run
    // it later, and several changes then cost one query.
    if (m_tabs->currentIndex() == 0)
        runQuery();
    else
        m_quotationsStale = true;
}

void ManagementWindow::refreshStaleQuotations()
{
    if (m_quotationsStale)
        runQuery();
}

// Runs the query for the current filter and sort order, keeps the rows in m_records and fills the
// grid from them. The sort methods set m_order.firstEntry, m_sortColumn and m_groupBySortKey
// before they call it; only the second key is worked out here.
void ManagementWindow::runQuery()
{
    m_quotationsStale = false;
    if (!m_register)
        return;
    // Second key: the column whose caption the second chooser names.
    m_order.secondEntry = 0;
    // The marker is cut before the comparison, because the heading row holds plain captions.
    // Without a match secondEntry stays 0, which means no second key.
    const QString second = captionOfChooser(m_combo6->currentText());
    if (!second.isEmpty() && second != msg(text::NoSecondKey))
        for (int column = 1; column <= m_books[0]->maxColumn(kSheet); ++column)
            if (m_books[0]->text(kSheet, 1, column) == second)
                m_order.secondEntry = entryAtColumn(m_columns, column);

    const BuiltQuery query =
        buildQuotationQuery(m_register->database(), panelFilter(), m_columns, m_order, m_names.captions());
    for (const QString &missing : query.missingLookups)
        showMessage(missing + QLatin1Char(' ') + msg(text::LookupGone), MessageIcon::Exclamation, QStringLiteral(" "));

    // What the grid shows of each row: the shown entries' values.
    m_queryColumns.clear();
    for (int e = 1; e < kColumnEntries; ++e)
        if (m_columns[size_t(e)].position > 0)
            m_queryColumns.push_back(m_columns[size_t(e)].queryColumn);
    // Sorted first, since std::unique removes only neighbouring duplicates. Entries that read
    // query columns 12, 4 and 12 leave {4, 12}, so slot 0 holds column 4 and slot 1 column 12.
    std::sort(m_queryColumns.begin(), m_queryColumns.end());
    m_queryColumns.erase(std::unique(m_queryColumns.begin(), m_queryColumns.end()), m_queryColumns.end());
    m_records.clear();
    m_slotOfColumn.fill(-1);
    for (size_t slot = 0; slot < m_queryColumns.size(); ++slot)
        m_slotOfColumn[size_t(m_queryColumns[slot])] = int(slot);
    // After an error the records read so far are kept, and the grid is filled with them.
    try {
        m_register->database().readRows(query.sql, query.params,
                                        [&](const db::RowValues &row) { m_records.push_back(recordOf(row)); });
    } catch (const db::Error &error) {
        showMessage(error.description(), MessageIcon::Critical);
    }
    fillQuotationGrid();
}

// Rebuilds the quotation grid from m_records. The old rows go, the group keys give a row plan,
// rows are inserted and formatted, and each planned row is written as a quotation, a subtotal or a
// total. Then come the sizes, the sort mark, the chooser text, the calculation and the former
// view. Painting and automatic calculation are off while the rows are written.
void ManagementWindow::fillQuotationGrid()
{
    sheet::Workbook &book = *m_books[0];
    sheet::SheetView &grid = *m_grids[0];
    grid.setRepaintEnabled(false);
    book.setAutoRecalc(false);
    // Taken now, because deleting rows can move them; used near the end to put the view back.
    const int topRow = grid.topRow(), leftColumn = grid.leftColumn();
    const int activeRow = grid.activeRow(), activeColumn = grid.activeColumn();
    const int lastColumn = std::max(1, book.maxColumn(kSheet));
    // Rows 2 and 3 lose just their contents and stay as the formatted base; the others are
    // deleted. With a last row of 10, seven rows go, 4 to 10.
    if (book.lastRow(kSheet) > 1) {
        book.clearRange(kSheet, {2, 1, 3, 256}, sheet::ClearKind::Contents);
        if (book.lastRow(kSheet) >= 4)
            book.deleteRows(kSheet, 4, book.lastRow(kSheet) - 3);
    }
    book.clearRange(2, {1, 1, std::max(1, book.lastRow(2)), 256}, sheet::ClearKind::All);

    // Grouping: the group columns must be shown.
    int outer = 0, inner = 0;
    // `outer` and `inner` are the entries to group by, 0 for none. An inner group needs an outer
    // one, and a group column that is not shown is dropped.
    if (m_groupBySortKey) {
        outer = groupEntryOf(m_order.firstEntry);
        if (outer && m_columns[size_t(outer)].position <= 0)
            outer = 0;
        if (outer && holdsGroupedItem(m_combo6->currentText())) {
            inner = groupEntryOf(m_order.secondEntry);
            // Both choosers name the same group, so the inner one is dropped and the second
            // chooser is set to "none" to agree with the grid.
            if (inner == outer) {
                const bool guard = m_choosersGuard;
                m_choosersGuard = true;
                m_combo6->setCurrentText(msg(text::NoSecondKey));
                m_choosersGuard = guard;
                inner = 0;
            }
            if (inner && m_columns[size_t(inner)].position <= 0)
                inner = 0;
        }
    }
    // The keys are the texts shown, not the stored values, so states 9999 and 10000, both shown as
    // closed, give the same key.
    std::vector<GroupKeys> keys;
    keys.reserve(m_records.size());
    for (const Record &r : m_records)
        keys.push_back({outer ? shownText(outer, valueOf(r, m_columns[size_t(outer)].queryColumn)) : QString(),
                        inner ? shownText(inner, valueOf(r, m_columns[size_t(inner)].queryColumn)) : QString()});
    const std::vector<PlanRow> plan = fillPlan(keys, outer ? (inner ? 2 : 1) : 0);

    // Indexed by sheet row, with -1 for a row that holds no quotation, as rows 0 and 1 never do.
    // With a last row of 6 the list grows to 7 elements.
    m_rowRecords.assign(2, -1);
    int lastRow = 1;
    if (!plan.empty()) {
        lastRow = plan.back().sheetRow;
        // Inserted before row 3, so the new rows land between the two kept ones: a last row of 10
        // needs 7 more, and the old row 3 becomes row 10.
        if (lastRow > 3)
            book.insertRows(kSheet, 3, lastRow - 3);
        applyColumnFormats(book, m_columns, 2, std::max(3, lastRow));
        m_rowRecords.assign(size_t(lastRow + 1), -1);
    }
    std::vector<int> shownEntries;
    for (int e = 1; e < kColumnEntries; ++e)
        if (m_columns[size_t(e)].position > 0)
            shownEntries.push_back(e);
    // Row of the first quotation, 0 until there is one. It takes the columns' formulas as defined;
    // later quotations and the formula totals copy them from there.
    int firstFormulaRow = 0;
    const Statements statements = latestStatements();
    for (const PlanRow &row : plan) {
        const int r = row.sheetRow;
        if (row.kind == PlanRowKind::Quotation) {
            m_rowRecords[size_t(r)] = row.record;
            writeQuotationRow(r, m_records[size_t(row.record)], firstFormulaRow, statements);
            if (!firstFormulaRow)
                firstFormulaRow = r;
            continue;
        }
        // Subtotal and total rows.
        const bool outerRow = row.kind != PlanRowKind::InnerSubtotal;
        if (m_columns[5].position > 0)
            book.setText(kSheet, r, m_columns[5].position,
                         row.kind == PlanRowKind::Total ? msg(text::Total)
                                                        : msg(text::Subtotal) + QLatin1Char(' ') + row.groupValue);
        for (int e : shownEntries) {
            const ColumnDescriptor &c = m_columns[size_t(e)];
            // Entries 7 and 14 are summed whatever their setting. For 15 to 65 `total` decides: 1
            // adds up the rows, 2 applies the column's own formula to the subtotal row, which
            // suits a ratio, whose sum would mean nothing.
            const bool summed = e == 7 || e == 14 || (e >= 15 && e <= 65 && c.total == 1);
            if (summed) {
                const QString letters = columnLetters(c.position);
                // For column 4 and rows 2 to 5 this gives SUM(D2:D5). The divisor is appended as
                // text, so it must be empty or continue the formula.
                book.setFormula(kSheet, r, c.position,
                                QStringLiteral("SUM(%1%2:%1%3)").arg(letters).arg(row.firstRow).arg(row.lastRow) + row.divisor);
            } else if (e >= 15 && e <= 65 && c.total == 2 && firstFormulaRow && c.isFormula()) {
                // With C2/B2 in the first quotation row, a subtotal in row 8 gets C8/B8, which
                // divides the two sums if B and C are summed columns.
                book.setFormula(kSheet, r, c.position,
                                book.formulaMovedTo(book.formula(kSheet, firstFormulaRow, c.position), firstFormulaRow,
                                                    c.position, r, c.position));
            }
        }
        const QRgb background = outerRow ? rgbOf(m_names.headerColor) : qRgb(255, 255, 255);
        const QRgb font = outerRow ? rgbOf(m_names.fontColor) : qRgb(0, 0, 0);
        // Changes only these properties, so the number formats set by applyColumnFormats() stay
        // and the sums read like the values above them.
        book.changeFormat(kSheet, {r, 1, r, lastColumn}, [&](sheet::CellFormat &f) {
            f.pattern = 1;
            f.patternForeground = background;
            f.fontColor = font;
            f.bold = outerRow;
            f.left.style = f.right.style = f.top.style = f.bottom.style = 1;
        });
        if (m_columns[5].position > 0)
            book.changeFormat(kSheet, {r, m_columns[5].position, r, m_columns[5].position},
                              [](sheet::CellFormat &f) { f.horizontal = sheet::HorizontalAlignment::Center; });
        if (row.kind == PlanRowKind::Total)
            book.setRowHeight(kSheet, r, r, kHeaderHeight);
    }
    m_lastSheetRow = std::max(2, lastRow);
    book.setAutoRecalc(true);
    if (lastRow >= 2)
        book.setRowsAutoHeight(kSheet, 2, lastRow, true);
    book.setMaxRow(kSheet, std::max(2, lastRow));
    book.setMaxColumn(kSheet, lastColumn);
    applyColumnWidths();
    // The sort mark on the first key's heading.
    for (int column = 1; column <= std::max(lastColumn, 105); ++column)
        grid.setColumnHeadingText(column, QStringLiteral(" "));
    // The loop above has wiped the former mark. sortFromHeading() reads this one back, so its last
    // character has a meaning: ">" for ascending, "<" for descending.
    if (m_sortColumn >= 1 && m_sortColumn <= lastColumn)
        grid.setColumnHeadingText(m_sortColumn, m_order.descending ? QStringLiteral("<<") : QStringLiteral(">>"));
    {
        const bool guard = m_choosersGuard;
        m_choosersGuard = true;
        const int column = (m_sortColumn < 1 || m_sortColumn > lastColumn) ? 1 : m_sortColumn;
        const QString caption = book.text(kSheet, 1, column);
        m_combo1->setCurrentText(m_groupBySortKey ? groupedItem(caption) : caption);
        m_choosersGuard = guard;
    }
    book.recalc();
    const int maxRow = book.maxRow(kSheet);
    // The former cell is chosen again if it still exists. If it was in row 40 and the grid now
    // ends at 12, or if it was in the heading row, the view goes to the top with row 2 active.
    if (activeRow > 1 && activeRow <= maxRow && activeColumn >= 1 && activeColumn <= lastColumn) {
        grid.setTopLeft(topRow <= maxRow ? topRow : 1, leftColumn <= lastColumn ? leftColumn : 1);
        grid.setActiveCell(activeRow, activeColumn);
    } else {
        grid.setTopLeft(1, 1);
        grid.setActiveCell(2, 1);
    }
    grid.setRepaintEnabled(true);
    grid.refresh();
    showResultStatistics();
}

// Every shown column hidden or sized as the column set says.
void ManagementWindow::applyColumnWidths()
{
    sheet::Workbook &book = *m_books[0];
    for (int e = 1; e < kColumnEntries; ++e) {
        const ColumnDescriptor &c = m_columns[size_t(e)];
        if (c.position <= 0)
            continue;
        book.setColumnsHidden(kSheet, c.position, c.position, c.width == -1);
        if (c.width != -1)
            book.setColumnWidth(kSheet, c.position, c.position, c.width / 256.0);
    }
}

// Writes one quotation into row `r` and its latest statement into the same row of kPreviousSheet.
// Null values mostly write nothing, so the caller must have emptied the row in both sheets.
// `formulaRow` is the row to copy formulas from, 0 when this row is the first.
void ManagementWindow::writeQuotationRow(int r, const Record &record, int formulaRow, const Statements &statements)
{
    sheet::Workbook &book = *m_books[0];
    const auto statement = statements.find(record.virtualNumber);
    for (int e = 1; e < kColumnEntries; ++e) {
        const ColumnDescriptor &c = m_columns[size_t(e)];
        if (c.position <= 0)
            continue;
        // The first character of serieOrFormula is cut off, and at most 255 characters of the rest
        // are used. With B2*C2 in row 2, row 5 gets B5*C5.
        if (c.isFormula()) {
            // The first row takes the column's formula; the others its copy, references following the row.
            if (!formulaRow || formulaRow == r)
                book.setFormula(kSheet, r, c.position, c.serieOrFormula.mid(1).trimmed().left(255));
            else
                book.setFormula(kSheet, r, c.position,
                                book.formulaMovedTo(book.formula(kSheet, formulaRow, c.position), formulaRow,
                                                    c.position, r, c.position));
        } else {
            // Entries 9 and 10 get their text even for null. Other numbers go in as numbers, so
            // that the column's format and the sums work on them.
            const db::Value &value = valueOf(record, c.queryColumn);
            if (e == 9 || e == 10)
                book.setText(kSheet, r, c.position, shownText(e, value));
            else if (value.isNull())
                ;
            else if (value.isNumber())
                book.setNumber(kSheet, r, c.position, value.toDouble());
            else
                book.setText(kSheet, r, c.position, value.toString());
        }
        // The latest statement's value of the same field, beside on the sheet "Previous".
        if (statement != statements.end() && c.quotationFieldIndex >= 0
            && c.quotationFieldIndex < int(statement->second.size())) {
            const db::Value &previous = statement->second[size_t(c.quotationFieldIndex)];
            if (previous.isNull())
                continue;
            if (previous.isNumber())
                book.setNumber(kPreviousSheet, r, c.position, previous.toDouble());
            else
                book.setText(kPreviousSheet, r, c.position, previous.toString());
        }
    }
}

// Maps a quotation's number to the field values of its last statement; `only` limits the search to
// one quotation. With no register, no tracking, no table or a read error the map is empty, and
// writeQuotationRow() then writes no previous values.
ManagementWindow::Statements ManagementWindow::latestStatements(std::optional<double> only) const
{
    Statements latest;
    if (!m_register || !m_settings.timeTracking)
        return latest;
    try {
        db::Database &database = m_register->database();
        if (!database.hasTable(QStringLiteral("TrackFollowTable")))
            return latest;
        QString sql = QStringLiteral("SELECT * FROM TrackFollowTable");
        db::Params params;
        if (only) {
            sql += QStringLiteral(" WHERE [QUO-VirtualNumber] = ?");
            params << *only;
        }
        // The last recorded of each quotation comes last: by the statements' own numbers when they have them.
        bool numbered = false;
        // Compared without regard to case; a table that lacks this column is ordered by recording
        // date instead.
        for (const db::FieldDef &field : database.tableDef(QStringLiteral("TrackFollowTable")).fields)
            numbered = numbered || field.name.compare(QLatin1String("StatementNumber"), Qt::CaseInsensitive) == 0;
        sql += numbered ? QStringLiteral(" ORDER BY [QUO-VirtualNumber], [StatementNumber]")
                        : QStringLiteral(" ORDER BY [QUO-VirtualNumber], [RecordingDate]");
        // Fields 0 to 107 are those of Quotation, in the same order (8 its key).
        constexpr int kVirtualNumberField = 8;
        database.readRows(sql, params, [&latest](const db::RowValues &row) {
            std::vector<db::Value> values;
            // Stops after field 107, so columns behind those of Quotation are not kept. A shorter
            // row gives a shorter list, which is why writeQuotationRow() checks the size before it
            // takes a field.
            const int count = std::min(row.count(), 108);
            values.reserve(size_t(count));
            for (int i = 0; i < count; ++i)
                values.push_back(row.value(i));
            // Each later statement replaces the one before, so of three for one quotation the
            // third stays. This relies on the ORDER BY above.
            latest[row.number(kVirtualNumberField)] = std::move(values);
        });
    } catch (const db::Error &) {
        // Without statements the sheet "Previous" stays empty.
        latest.clear();
    }
    return latest;
}

// Refreshes one quotation in place, without sorting, grouping or moving rows. It returns false
// when the quotation is not in the grid, is no longer found or cannot be read; in these cases the
// grid has not been touched.
bool ManagementWindow::rewriteQuotationRow(double virtualNumber)
{
    if (!m_register)
        return false;
    int r = 0;
    for (int row = 2; row < int(m_rowRecords.size()); ++row) {
        const int index = m_rowRecords[size_t(row)];
        if (index >= 0 && m_records[size_t(index)].virtualNumber == virtualNumber) {
            r = row;
            break;
        }
    }
    if (r == 0)
        return false;
    std::optional<Record> fresh;
    try {
        // Has to deliver its columns in the order of the main query, since recordOf() reads them
        // by the m_queryColumns of the last runQuery().
        const BuiltQuery query = quotationRowQuery(virtualNumber);
        m_register->database().readRows(query.sql, query.params,
                                        [&](const db::RowValues &row) { fresh = recordOf(row); });
    } catch (const db::Error &) {
        return false;
    }
    if (!fresh)
        return false;
    sheet::Workbook &book = *m_books[0];
    sheet::SheetView &grid = *m_grids[0];
    grid.setRepaintEnabled(false);
    const int lastColumn = std::max(1, book.maxColumn(kSheet));
    // Its values only: the formats, the other rows, the subtotals and the total stay.
    book.clearRange(kSheet, {r, 1, r, lastColumn}, sheet::ClearKind::Contents);
    book.clearRange(kPreviousSheet, {r, 1, r, 256}, sheet::ClearKind::All);
    // Replaced in m_records as well, so that the statistics below count the new result and amount.
    m_records[size_t(m_rowRecords[size_t(r)])] = std::move(*fresh);
    // The 2 names the row taken to hold the first quotation: for r = 2 the formulas come from the
    // column definitions, for other rows they are copied from row 2.
    writeQuotationRow(r, m_records[size_t(m_rowRecords[size_t(r)])], 2, latestStatements(virtualNumber));
    applyColumnWidths();
    book.recalc();
    grid.setRepaintEnabled(true);
    grid.refresh();
    showResultStatistics();
    return true;
}

void ManagementWindow::fillListGrids()
{
    if (!m_register)
        return;
    // Clients, by number. Only the cells whose text changes are written (a
    // refill after an import or an edit leaves most as they were), and the
    // rows past the last client are cleared. A row whose client reads as the
    // one this grid was last given at that row is left as it is.
    sheet::Workbook &clients = *m_books[1];
    const int lastBefore = clients.lastRow(kSheet);
    const QList<reg::ClientRow> read = m_register->clients(reg::ClientOrder::Number);
    // New places start empty and so count as not yet shown; places past the last client are
    // dropped.
    m_clientRowsShown.resize(size_t(read.size()));
    int row = 1;
    for (const reg::ClientRow &client : read) {
        ++row;
        std::optional<reg::ClientRow> &shownAt = m_clientRowsShown[size_t(row - 2)];
        if (shownAt == client)
            continue;
        shownAt = client;
        // The address is one text with its parts split by "|"; the first three fill columns 3 to
        // 5. "A|B" gives A, B and an empty third cell.
        const QList<QStringView> address = QStringView(client.address).split(u'|');
        const auto part = [&address](int i) { return i < address.size() ? address[i].trimmed().toString() : QString(); };
        const QString cells[9] = {client.number, client.company,     part(0),          part(1),     part(2),
                                  client.contactName, client.telephone, client.telefax, client.email};
        for (int c = 0; c < 9; ++c) {
            const sheet::Value shown = clients.value(kSheet, row, c + 1);
            // An empty text matches only an empty cell. A cell with a formula is rewritten even
            // when its result reads the same.
            const bool same = cells[c].isEmpty() ? shown.isEmpty() : shown.isText() && shown.text() == cells[c];
            if (same && !clients.hasFormula(kSheet, row, c + 1))
                continue;
            if (cells[c].isEmpty())
                clients.clearRange(kSheet, {row, c + 1, row, c + 1}, sheet::ClearKind::Contents);
            else
                clients.setText(kSheet, row, c + 1, cells[c]);
        }
    }
    // With 10 rows before and the last client now in row 8, rows 9 and 10 are cleared.
    if (lastBefore > row)
        clients.clearRange(kSheet, {row + 1, 1, lastBefore, 9}, sheet::ClearKind::Contents);
    formatClientRows(clients, row);
    clients.setMaxRow(kSheet, std::max(2, row));
    m_grids[1]->refresh();

    // The order has to match that of the tabs, the books and m_names: index 0 here is book 2.
    const reg::LookupList lists[3] = {reg::LookupList::WhoQuote, reg::LookupList::WhoManage, reg::LookupList::ProjectKinds};
    for (int list = 0; list < 3; ++list) {
        sheet::Workbook &lookup = *m_books[size_t(2 + list)];
        if (lookup.lastRow(kSheet) >= 2)
            lookup.clearRange(kSheet, {2, 1, lookup.lastRow(kSheet), 2}, sheet::ClearKind::Contents);
        int r = 1;
        // Column 1 (hidden) holds the entry's number: the key the commands act on.
        for (const auto &[number, entry] : m_register->listRows(lists[list])) {
            // The row is advanced here, so the first entry lands in row 2. An entry without text
            // still takes a row, with its number alone.
            lookup.setNumber(kSheet, ++r, 1, number);
            if (!entry.isEmpty())
                lookup.setText(kSheet, r, 2, entry);
        }
        formatListRows(lookup, r);
        lookup.setMaxRow(kSheet, std::max(2, r));
        m_grids[size_t(2 + list)]->refresh();
    }
}

// --- Statistics ----------------------------------------------------------------------------------

void ManagementWindow::showResultStatistics()
{
    // Taken from the records, not from the sheet, so subtotal rows do not count and the columns
    // concerned need not be shown.
    std::vector<ResultRow> rows;
    rows.reserve(m_records.size());
    for (const Record &r : m_records)
        rows.push_back(r.result);
    const ResultStatistics stats = resultStatistics(rows);
    // The user's separators, as the grid's number formats use them.
    const sheet::NumberSeparators separators = sheet::localSeparators();
    auto count = [&separators](int n) { return sheet::formatValue(double(n), QStringLiteral("#,##0"), separators); };
    auto amount = [&separators](double x) { return sheet::formatValue(x, QStringLiteral("#,##0.00"), separators); };
    auto share = [&separators](double part, double whole) {
        return sheet::formatValue(ResultStatistics::share(part, whole), QStringLiteral("#,##0.00 %"), separators);
    };
    const int n = stats.count();
    // Won, lost and waiting, each followed by its share, then the whole. Labels 0 to 6 take the
    // counts, 7 to 13 the amounts in the same order.
    const QString counts[7] = {count(stats.won),     share(stats.won, n),     count(stats.lost), share(stats.lost, n),
                               count(stats.waiting), share(stats.waiting, n), count(n)};
    const double t = stats.amount();
    const QString amounts[7] = {amount(stats.wonAmount),     share(stats.wonAmount, t), amount(stats.lostAmount),
                                share(stats.lostAmount, t),  amount(stats.waitingAmount),
                                share(stats.waitingAmount, t), amount(t)};
    for (int i = 0; i < 7; ++i) {
        m_statistics[size_t(i)]->setText(counts[i]);
        // A sum over different currencies would mean nothing, so a notice takes the place of all
        // seven amounts; the counts still hold.
        m_statistics[size_t(7 + i)]->setText(stats.mixedCurrencies ? msg(text::MixedCurrencies) : amounts[i]);
    }
}

QStringList ManagementWindow::statisticsTexts() const
{
    QStringList texts;
    for (const QLabel *label : m_statistics)
        texts << label->text();
    return texts;
}

int ManagementWindow::recordAtRow(int row) const
{
    // -1 covers headings, subtotals, the total and rows outside the grid, so callers have one
    // value to test.
    return row >= 0 && row < int(m_rowRecords.size()) ? m_rowRecords[size_t(row)] : -1;
}

// --- Zoom, widths, keys ------------------------------------------------------------------------

void ManagementWindow::zoom(bool in)
{
    const std::optional<int> scale = in ? zoomedIn(viewScale()) : zoomedOut(viewScale());
    if (!scale) {
        QApplication::beep();
        return;
    }
    m_grids[0]->setViewScale(*scale);
    m_grids[0]->setFocus();
}

void ManagementWindow::doubleClick(int row, int column, bool &edit)
{
    edit = false;
    if (row > 1)
        MnueditItem(2);
}

void ManagementWindow::keyDown(int &keyCode, int shift)
{
    if (keyCode == 46)
        keyCode = 0;
}

void ManagementWindow::mouseDown(int button, int shift, int x, int y)
{
    // A press in the top strip may begin a width change, so the widths are noted for
    // takeColumnWidths() to compare. m_headerPressY is 0 when no such press is under way.
    if (y < 250) {
        m_headerPressY = y;
        m_pressWidths.clear();
        for (int column = 1; column <= m_books[0]->maxColumn(kSheet); ++column)
            m_pressWidths.push_back(m_books[0]->columnWidth(kSheet, column));
    } else {
        m_headerPressY = 0;
    }
}

void ManagementWindow::mouseUp(int button, int shift, int x, int y)
{
    // The first timer starts only if the button is also released in the strip; the second starts
    // wherever it is released, since a drag may end lower down.
    if (y < 250 && m_headerPressY > 0)
        m_resize.start();
    if (m_headerPressY > 0)
        m_timer2.start();
    m_headerPressY = 0;
}

// After a drag in the headings, the quotation rows fit their contents again,
// also those whose height the user had set by hand; the header row keeps its own.
void ManagementWindow::refitRows()
{
    m_resize.stop();
    if (!m_register || m_lastSheetRow < 2)
        return;
    m_books[0]->setRowsAutoHeight(kSheet, 2, m_lastSheetRow, true);
    m_grids[0]->refresh();
}

void ManagementWindow::takeColumnWidths()
{
    m_timer2.stop();
    bool changed = false;
    // Column 1 has index 0 in the noted widths. A plain click in the headings changes no width and
    // ends here, without setting m_columnWidthsChanged.
    for (int column = 1; column <= int(m_pressWidths.size()); ++column)
        if (m_books[0]->columnWidth(kSheet, column) != m_pressWidths[size_t(column - 1)])
            changed = true;
    if (!changed)
        return;
    m_columnWidthsChanged = true;
    // Back to 1/256 of a character, rounded to the nearest: 10.5 becomes 2688. Hidden columns (-1)
    // are passed over and so stay hidden.
    for (ColumnDescriptor &c : m_columns)
        if (c.position > 0 && c.width >= 0)
            c.width = int(m_books[0]->columnWidth(kSheet, c.position) * 256 + 0.5);
}

// --- The estimate of a row in the main program ----------------------------------------------

void ManagementWindow::openEstimate()
{
    if (!m_register || m_records.empty()) {
        QApplication::beep();
        return;
    }
    // Several rows chosen: the first of them.
    const sheet::Area selection = m_grids[0]->selection();
    const int row = selection.rowCount() > 1 ? selection.firstRow : m_grids[0]->activeRow();
    const int record = recordAtRow(row);
    if (record < 0) {
        QApplication::beep();
        return;
    }
    // Two variables tell two cases apart: no such quotation any more (`found` stays false), and a
    // quotation whose path is null. Only the first row read counts.
    std::optional<db::Value> stored;
    bool found = false;
    try {
        // Asked from the database at this moment, as the records hold only what the grid and the
        // statistics need.
        m_register->database().readRows(QStringLiteral("SELECT [FilePath] FROM Quotation WHERE [QUO-VirtualNumber] = ?"),
                                        {m_records[size_t(record)].virtualNumber}, [&](const db::RowValues &values) {
                                            if (!found)
                                                stored = values.value(0);
                                            found = true;
                                        });
    } catch (const db::Error &) {
        showMessage(msg(text::EstimatePathUnreadable), MessageIcon::Exclamation);
        return;
    }
    if (!found) {
        QApplication::beep();
        return;
    }
    const QString path = stored && !stored->isNull() ? stored->toString() : QString();
    if (path.trimmed().isEmpty()) {
        showMessage(msg(text::NoEstimatePath), MessageIcon::Exclamation, msg(text::EstimateTitle));
        return;
    }
    if (!QFile::exists(path) && !QFile::exists(path.trimmed())) {
        showMessage(path + QLatin1Char(' ') + msg(text::EstimateMissing), MessageIcon::Exclamation);
        return;
    }
    if (!m_launcher.openEstimate(path.trimmed()))
        showMessage(msg(text::MainProgramNotStarted) + QLatin1Char(' ') + path.trimmed(), MessageIcon::Critical);
}

} // namespace kz::mgt
