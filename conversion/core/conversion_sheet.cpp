#include "conversion_sheet.h"

#include "common/message_table.h"

namespace kz::conversion {

namespace {

QString h2(const sheet::Workbook &book, int sheet)
{
    return book.text(sheet, kHeadingRow, kKeyColumn).trimmed();
}

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The last row of the sheet that holds anything, at least the heading row.
int usedRows(const sheet::Workbook &book, int sheet)
{
    return std::max(book.lastRow(sheet), kHeadingRow);
}

} // namespace

SheetKind sheetKind(const sheet::Workbook &book, int sheet)
{
    const QString kind = h2(book, sheet);
    if (kind == msg(text::OrdinaryKind))
        return SheetKind::Ordinary;
    if (kind == msg(text::MinuteKind))
        return SheetKind::Minute;
    return SheetKind::Foreign;
}

bool isMinuteSheet(const sheet::Workbook &book, int sheet)
{
    return sameText(h2(book, sheet), msg(text::MinuteKind));
}

DataColumns IdentifyCols(const sheet::Workbook &book, int sheet)
{
    DataColumns found;
    const int last = std::min(book.maxColumn(sheet), kSheetColumns);
    const auto columnOf = [&](int message) {
        const QString heading = msg(message).trimmed();
        if (heading.isEmpty())
            return 0;
        for (int column = kKeyColumn; column <= last; ++column)
            if (sameText(book.text(sheet, kHeadingRow, column).trimmed(), heading))
                return column;
        return 0;
    };
    found.reference = columnOf(text::Reference);
    found.description = columnOf(text::Description);
    found.unit = columnOf(text::Unit);
    found.quantity = columnOf(text::Quantity);
    found.unitSellingPrice = columnOf(text::UnitSellingPrice);
    found.totalSellingPrice = columnOf(text::TotalSellingPrice);
    found.firstSpecific = columnOf(text::FirstSpecific);
    return found;
}

QString rowKeyText(int level, int line)
{
    if (level < 0 || level > 7 || line < 0 || line > 99999)
        return {};
    // "Lx" and five digits, made without a formatting pass (one per task).
    QString key(7, QLatin1Char('0'));
    key[0] = QLatin1Char(char('0' + level));
    key[1] = QLatin1Char('x');
    for (qsizetype at = 6; line > 0; --at, line /= 10)
        key[at] = QLatin1Char(char('0' + line % 10));
    return key;
}

int rowKeyValue(const QString &key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.size() != 7 || trimmed.at(1).toLower() != QLatin1Char('x'))
        return 0;
    bool levelOk = false, lineOk = false;
    const int level = trimmed.left(1).toInt(&levelOk);
    const int line = trimmed.mid(2).toInt(&lineOk);
    if (!levelOk || !lineOk || level > 7)
        return 0;
    return level * 100000 + line;
}

int rowKeyLine(const QString &cell)
{
    const QString key = cell.trimmed();
    if (key.isEmpty())
        return -1;
    bool ok = false;
    const int line = key.mid(2, 5).toInt(&ok);
    return ok ? line : -1;
}

RowKeyIndex::RowKeyIndex(const sheet::Workbook &book, int sheet, int last) : m_last(last)
{
    for (int row = kFirstDataRow; row <= last; ++row)
        m_rows[rowKeyLine(book.text(sheet, row, kKeyColumn))].push_back(row);
}

int RowKeyIndex::find(int line, int from) const
{
    const auto found = m_rows.constFind(line);
    if (found == m_rows.cend())
        return 0;
    const std::vector<int> &rows = *found;
    from = std::max(from, kFirstDataRow);
    const auto after = std::upper_bound(rows.begin(), rows.end(), from);
    if (after != rows.end())
        return *after;
    return rows.front() <= std::min(from, m_last) ? rows.front() : 0;
}

bool isOutlineMarker(const QString &cell, const char *marker)
{
    return cell.compare(QLatin1String(marker), Qt::CaseInsensitive) == 0;
}

std::vector<int> headingChoices(bool minuteSheet)
{
    if (minuteSheet)
        return {5801, 4442, 6605, 5558, 670, 675, 680, 678, 674, 679, 681, 673, 677, 672, 671, 669, 676};
    return {5801, 4442, 6605, 5558, 5469, 5465, 751};
}

std::vector<int> foreignHeadings(bool minuteSheet)
{
    if (minuteSheet)
        return {5469, 5465, 751};
    return {670, 675, 680, 678, 674, 679, 681, 673, 677, 672, 671, 669, 676};
}

void fillSolid(sheet::Workbook &book, int sheet, const sheet::Area &area, QRgb colour)
{
    book.changeFormat(sheet, area, [colour](sheet::CellFormat &f) {
        f.pattern = 1;
        f.patternForeground = colour;
    });
}

Unprotected::Unprotected(sheet::Workbook &book, int sheet) : m_book(book), m_sheet(sheet)
{
    m_book.setSheetProtected(m_sheet, false);
}

Unprotected::~Unprotected()
{
    m_book.setSheetProtected(m_sheet, true);
}

KeyOutcome applyKey(sheet::Workbook &book, int sheet, int row, int column, QChar key)
{
    const int k = key.unicode();
    if (k > 31 && column > 7 && row == kHeadingRow)
        return column == kKeyColumn ? KeyOutcome::KindSwitch : KeyOutcome::HeadingChoice;
    if (row < kFirstDataRow)
        return KeyOutcome::Refused;
    const int width = isMinuteSheet(book, sheet) ? kKeyColumn : kKeyColumn - 1;
    if (column < 1 || column > width || row > book.lastRow(sheet) || k == '=' || !(k > 47 || k == ' '))
        return KeyOutcome::PassOn;
    const Unprotected lifted(book, sheet);
    if (!book.text(sheet, row, column).isEmpty()) {
        // A second key takes the marker away.
        book.clearRange(sheet, {row, column, row, column}, sheet::ClearKind::Contents);
        return KeyOutcome::Marked;
    }
    // One marker a row.
    for (int other = 1; other <= width; ++other)
        if (!book.text(sheet, row, other).isEmpty())
            book.clearRange(sheet, {row, other, row, other}, sheet::ClearKind::Contents);
    const bool total = column <= 7 && (k == 'T' || k == 't');
    book.setText(sheet, row, column, total ? QStringLiteral("T") : QStringLiteral("X"));
    return KeyOutcome::Marked;
}

void placeHeading(sheet::Workbook &book, int sheet, int column, const QString &heading)
{
    const QString chosen = heading.trimmed();
    const Unprotected lifted(book, sheet);
    book.setText(sheet, kHeadingRow, column, chosen);
    if (chosen.isEmpty())
        return;
    const int last = std::min(book.maxColumn(sheet), kSheetColumns);
    for (int other = kKeyColumn; other <= last; ++other)
        if (other != column && book.text(sheet, kHeadingRow, other).trimmed() == chosen)
            book.clearRange(sheet, {kHeadingRow, other, kHeadingRow, other}, sheet::ClearKind::Contents);
}

void RemoveForeignHeadings(sheet::Workbook &book, int sheet)
{
    std::vector<QString> foreign;
    for (int message : foreignHeadings(isMinuteSheet(book, sheet)))
        if (!msg(message).isEmpty())
            foreign.push_back(msg(message));
    const Unprotected lifted(book, sheet);
    const int last = std::min(book.lastColumn(sheet), kSheetColumns);
    for (int column = kFirstDataColumn; column <= last; ++column) {
        const QString heading = book.text(sheet, kHeadingRow, column);
        for (const QString &other : foreign)
            if (sameText(heading, other)) {
                book.clearRange(sheet, {kHeadingRow, column, kHeadingRow, column}, sheet::ClearKind::Contents);
                break;
            }
    }
}

void setSheetKind(sheet::Workbook &book, int sheet, bool minute, bool cleanUp)
{
    {
        const Unprotected lifted(book, sheet);
        const int last = usedRows(book, sheet);
        const sheet::Area keyColumn{kHeadingRow, kKeyColumn, last, kKeyColumn};
        book.setText(sheet, kHeadingRow, kKeyColumn, msg(minute ? text::MinuteKind : text::OrdinaryKind));
        fillSolid(book, sheet, keyColumn, minute ? kHeaderBeige : kOrdinarySwitchColour);
        book.changeFormat(sheet, keyColumn, [minute](sheet::CellFormat &f) {
            f.locked = !minute;
            f.hidden = false;
        });
        if (cleanUp) {
            book.changeFormat(sheet, keyColumn, [](sheet::CellFormat &f) {
                f.horizontal = sheet::HorizontalAlignment::Center;
                f.wrapText = false;
                f.vertical = sheet::VerticalAlignment::Center;
            });
            if (last >= kFirstDataRow)
                book.clearRange(sheet, {kFirstDataRow, kKeyColumn, last, kKeyColumn}, sheet::ClearKind::Contents);
            book.clearRange(sheet, {1, kKeyColumn, 1, kKeyColumn}, sheet::ClearKind::Contents);
            fillSolid(book, sheet, {1, kKeyColumn, 1, kKeyColumn}, kHeaderBeige);
        }
        book.changeFormat(sheet, {kHeadingRow, kKeyColumn, kHeadingRow, kKeyColumn}, [](sheet::CellFormat &f) {
            f.horizontal = sheet::HorizontalAlignment::Center;
            f.wrapText = true;
            f.vertical = sheet::VerticalAlignment::Center;
        });
    }
    RemoveForeignHeadings(book, sheet);
}

void keepOrdinaryKind(sheet::Workbook &book, int sheet)
{
    {
        const Unprotected lifted(book, sheet);
        book.setText(sheet, kHeadingRow, kKeyColumn, msg(text::OrdinaryKind));
        fillSolid(book, sheet, {kHeadingRow, kKeyColumn, usedRows(book, sheet), kKeyColumn}, kOrdinarySwitchColour);
        book.changeFormat(sheet, {kHeadingRow, kKeyColumn, kHeadingRow, kKeyColumn}, [](sheet::CellFormat &f) {
            f.horizontal = sheet::HorizontalAlignment::Center;
            f.wrapText = true;
            f.vertical = sheet::VerticalAlignment::Center;
        });
    }
    RemoveForeignHeadings(book, sheet);
}

bool editAllowed(int row, int column, bool formulasAllowed, const QString &startText)
{
    if (column > kKeyColumn && row > kHeadingRow)
        return true;
    return formulasAllowed || startText.startsWith(QLatin1Char('='));
}

PointerKind pointerKind(const TwipRect *editedCell, int underRow, int underColumn, int x, int y)
{
    constexpr int kMargin = 50;
    if (editedCell && x >= editedCell->left - kMargin && x <= editedCell->left + editedCell->width + kMargin
        && y >= editedCell->top - kMargin && y <= editedCell->top + editedCell->height + kMargin)
        return PointerKind::Insertion;
    if (underRow == 0 && underColumn > 0)
        return PointerKind::ColumnSelect;
    if (underColumn == 0 && underRow > 0)
        return PointerKind::RowSelect;
    return PointerKind::Standard;
}

} // namespace kz::conversion
