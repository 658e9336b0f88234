#include "sheet_clipboard.h"

#include "platform/sheet/cell_address.h"

namespace kz::sheet {

QString rangeAsTabText(const Workbook &workbook, int sheet, const Area &area)
{
    QString text;
    for (int row = area.firstRow; row <= area.lastRow; ++row) {
        QStringList fields;
        for (int column = area.firstColumn; column <= area.lastColumn; ++column)
            fields << workbook.text(sheet, row, column);
        text += fields.join(u'\t') + u'\n';
    }
    return text;
}

SheetError pasteTabText(Workbook &workbook, int sheet, int row, int column, const QString &text)
{
    QString body = text;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (body.endsWith(u'\n'))
        body.chop(1);
    const QStringList lines = body.split(u'\n');
    qsizetype widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, line.count(u'\t') + 1);
    if (row + lines.size() - 1 > kMaxRows || column + widest - 1 > kMaxColumns)
        return SheetError::WouldLoseData;
    // Refuse the whole paste rather than stop half-way on a locked cell.
    if (workbook.isSheetProtected(sheet))
        for (qsizetype r = 0; r < lines.size(); ++r)
            for (qsizetype c = 0; c <= lines[r].count(u'\t'); ++c)
                if (workbook.format(sheet, row + int(r), column + int(c)).locked)
                    return SheetError::SheetProtected;
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const QStringList fields = lines[r].split(u'\t');
        for (qsizetype c = 0; c < fields.size(); ++c) {
            const SheetError error = workbook.setEntry(sheet, row + int(r), column + int(c), fields[c]);
            if (error == SheetError::BadFormula)
                workbook.setText(sheet, row + int(r), column + int(c), fields[c]);
            else if (error != SheetError::None)
                return error;
        }
    }
    return SheetError::None;
}

} // namespace kz::sheet
