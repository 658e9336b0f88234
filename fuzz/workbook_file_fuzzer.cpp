// The workbook file reader: a file that reads recalculates, and writes a file
// that reads back and writes the same bytes again, also when it is read over
// a workbook in use (as a window is refilled from its template).
#include "fuzz/fuzz_support.h"
#include "platform/sheet/workbook.h"

using namespace kz::sheet;
using namespace kz::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = scratchFolder() + QStringLiteral("input.vts");
    const QString first = scratchFolder() + QStringLiteral("first.vts");
    const QString second = scratchFolder() + QStringLiteral("second.vts");
    writeFile(input, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    Workbook book;
    if (book.read(input) != SheetError::None)
        return 0;
    book.recalcAll();
    for (int sheet = 1; sheet <= book.sheetCount(); ++sheet)
        for (int row = 1; row <= std::min(book.lastRow(sheet), 50); ++row)
            for (int column = 1; column <= std::min(book.lastColumn(sheet), 20); ++column)
                book.text(sheet, row, column);
    KZ_FUZZ_CHECK(book.write(first) == SheetError::None);
    Workbook reread;
    KZ_FUZZ_CHECK(reread.read(first) == SheetError::None);
    KZ_FUZZ_CHECK(reread.write(second) == SheetError::None);
    KZ_FUZZ_CHECK(readFile(first) == readFile(second));
    KZ_FUZZ_CHECK(book.read(first) == SheetError::None);
    KZ_FUZZ_CHECK(book.write(second) == SheetError::None);
    KZ_FUZZ_CHECK(readFile(first) == readFile(second));
    return 0;
}
