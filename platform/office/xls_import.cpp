// Reading the old binary .xls (Excel 5 to 2003) through FreeXL. FreeXL gives
// each cell's value and the sheet names only: formulas arrive as their last
// results, and dates and times, which it gives as texts, become serial
// numbers shown with a date or time format.

#include "orcus_import.h"

#include <freexl.h>

#include <QDateTime>
#include <QFile>

namespace kz::office {
namespace {

class FreeXlHandle
{
public:
    ~FreeXlHandle()
    {
        if (handle)
            freexl_close(handle);
    }
    const void *handle = nullptr;
};

constexpr double kSecondsPerDay = 86400.0;

double serialOfDate(const QDate &date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

// A date, date and time or time text of FreeXL as a serial number, with its format.
bool dateCell(const FreeXL_CellValue &value, Cell &cell, QString *format)
{
    const QString text = QString::fromUtf8(value.value.text_value);
    if (value.type == FREEXL_CELL_DATE) {
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        cell.number = serialOfDate(date);
        *format = QStringLiteral("dd/mm/yyyy");
        return date.isValid();
    }
    if (value.type == FREEXL_CELL_DATETIME) {
        const QDateTime at = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        cell.number = serialOfDate(at.date()) + at.time().msecsSinceStartOfDay() / 1000.0 / kSecondsPerDay;
        *format = QStringLiteral("dd/mm/yyyy hh:mm:ss");
        return at.isValid();
    }
    const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    cell.number = time.msecsSinceStartOfDay() / 1000.0 / kSecondsPerDay;
    *format = QStringLiteral("hh:mm:ss");
    return time.isValid();
}

int styleWithFormat(SpreadsheetDocument &document, const QString &format)
{
    for (int i = 0; i < int(document.styles.size()); ++i)
        if (document.styles[i].numberFormat == format)
            return i;
    CellStyle style;
    style.numberFormat = format;
    document.styles.push_back(style);
    return int(document.styles.size()) - 1;
}

FileResult readSheet(const void *handle, unsigned short index, SpreadsheetDocument &document)
{
    Sheet sheet;
    const char *name = nullptr;
    if (freexl_get_worksheet_name(handle, index, &name) != FREEXL_OK
        || freexl_select_active_worksheet(handle, index) != FREEXL_OK)
        return {FileError::Damaged, QStringLiteral("sheet %1 unreadable").arg(index + 1)};
    sheet.name = name ? QString::fromUtf8(name) : QStringLiteral("Sheet%1").arg(index + 1);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        return {FileError::Damaged, QStringLiteral("sheet %1 has no size").arg(index + 1)};
    if (rows > unsigned(kMaxRows) || columns > kMaxColumns)
        return {FileError::TooLarge, QStringLiteral("sheet of %1 rows and %2 columns").arg(rows).arg(columns)};
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                return {FileError::Damaged, QStringLiteral("cell at row %1, column %2").arg(r + 1).arg(c + 1)};
            Cell cell;
            cell.row = int(r) + 1;
            cell.column = c + 1;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.kind = CellKind::Number;
                cell.number = value.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.kind = CellKind::Number;
                cell.number = value.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                cell.kind = CellKind::Text;
                cell.text = QString::fromUtf8(value.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                QString format;
                if (dateCell(value, cell, &format)) {
                    cell.kind = CellKind::Number;
                    cell.style = styleWithFormat(document, format);
                } else {
                    cell.kind = CellKind::Text;
                    cell.text = QString::fromUtf8(value.value.text_value);
                }
                break;
            }
            default: continue;
            }
            sheet.cells.push_back(std::move(cell));
        }
    document.sheets.push_back(std::move(sheet));
    return {};
}

} // namespace

FileResult readWithFreeXl(const QString &path, SpreadsheetDocument *document)
{
    FreeXlHandle xls;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &xls.handle);
    if (opened != FREEXL_OK)
        return {FileError::Damaged, QStringLiteral("FreeXL error %1").arg(opened)};
    unsigned int sheetCount = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK || sheetCount == 0)
        return {FileError::Damaged, QStringLiteral("no sheet")};
    if (sheetCount > 4096)
        return {FileError::TooLarge, QStringLiteral("%1 sheets").arg(sheetCount)};
    SpreadsheetDocument read;
    for (unsigned int s = 0; s < sheetCount; ++s) {
        const FileResult result = readSheet(xls.handle, (unsigned short)s, read);
        if (!result.ok())
            return result;
    }
    *document = std::move(read);
    return {};
}

} // namespace kz::office
