#include "code_sheet_exchange.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/spreadsheet_program.h"
#include "common/user_prompts.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kz {

bool sendColumnsToSpreadsheet(sheet::Workbook &book, int columns, int lastRow, const QString &path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        showMessage(msg(3434) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(1075), MessageIcon::Critical);
        return false;
    }
    const bool wasProtected = book.isSheetProtected(1);
    book.setSheetProtected(1, false);
    const int last = std::max(book.lastRow(1), lastRow);
    if (book.lastColumn(1) > columns)
        book.clearRange(1, sheet::Area{1, columns + 1, last, book.lastColumn(1)}, sheet::ClearKind::All);
    book.setMaxColumn(1, columns);
    book.setMaxRow(1, last);
    book.setSheetProtected(1, wasProtected);
    return openWorkbookInSpreadsheetProgram(book, path);
}

std::optional<int> readColumnsFromWorkbook(sheet::Workbook &book, int columns)
{
    FileRequest request;
    request.title = msg(3256);
    request.folder = ProgramPath;
    request.filter = msg(2871);
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    sheet::Workbook read;
    if (read.read(*chosen) != sheet::SheetError::None) {
        showMessage(msg(3454), MessageIcon::Critical, msg(4318));
        return std::nullopt;
    }
    const int last = std::min(read.lastRow(1), sheet::kMaxRows - 1);
    book.setSheetProtected(1, false);
    book.clearRange(1, sheet::Area{1, 1, std::max(book.maxRow(1), 1), std::max(book.maxColumn(1), columns + 1)},
                    sheet::ClearKind::All);
    for (int row = 1; row <= last; ++row)
        for (int column = 1; column <= columns; ++column)
            if (read.cellType(1, row, column) != sheet::CellType::Empty)
                book.setText(1, row, column, read.text(1, row, column));
    return last;
}

} // namespace kz
