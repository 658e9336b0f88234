/*
 * Finds where the list on the first sheet of an exchange workbook ends and turns a cell into a
 * number. A marker found on row 5 gives 4, so a loop from the first data row reads nothing.
 */
#include "exchange_sheet_layout.h"

#include "platform/sheet/workbook.h"

#include <cmath>

namespace kz::exchange {

int lastListRow(const sheet::Workbook &book)
{
    const int last = book.lastRow(1);
    for (int row = kFirstDataRow; row <= last; ++row) {
        if (book.text(1, row, 1).trimmed() != kEndOfListText)
            continue;
        // The marker alone on its row: a description that happens to read
        // so, with more in its row, is an article.
        bool alone = true;
        for (int column = 2; column <= 13 && alone; ++column)
            alone = book.text(1, row, column).trimmed().isEmpty();
        if (alone)
            return row - 1;
    }
    return last;
}

std::optional<double> cellNumber(const sheet::Workbook &book, int sheet, int row, int column)
{
    switch (book.cellType(sheet, row, column)) {
    case sheet::CellType::Empty:
        return 0.0;
    case sheet::CellType::Number: {
        const double value = book.number(sheet, row, column);
        return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    }
    case sheet::CellType::Text: {
        QString text = book.text(sheet, row, column).trimmed();
        if (text.isEmpty())
            return 0.0;
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok && std::isfinite(value))
            return value;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace kz::exchange
