// The spreadsheet files of other programs as a workbook reads them (.xlsx,
// .ods, .xls, delimited text): any file is either refused or read into a
// workbook that recalculates, shows its cells and writes itself out again.
//
// A zip package whose parts were changed by the fuzzer would only ever fail
// its checksums, so an input may spell the package out instead: parts
// introduced by a line "@@@ <entry name>", each part's bytes up to the next
// such line. The target zips them afresh, checksums right, and reads that.
// Any other input is the file itself.
#include "fuzz/fuzz_support.h"
#include "fuzz/spelled_package.h"
#include "platform/sheet/workbook.h"

#include <algorithm>

using namespace kz::sheet;
using namespace kz::fuzz;

namespace {

// The package an input spells out, or nothing for a plain file.
std::optional<QByteArray> spelledPackage(const QByteArray &input)
{
    const QList<kz::zip::MemoryEntry> entries = spelledParts(input, 64);
    if (entries.isEmpty())
        return std::nullopt;
    return kz::zip::zipInMemory(entries);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QByteArray> package = spelledPackage(input);
    if (input.startsWith(kPartMark) && !package)
        return 0;
    // A plain input goes under a name a text file may have, so that the
    // delimited-text reader sees it too.
    const QString path = scratchFolder() + (package ? QStringLiteral("input.xlsx") : QStringLiteral("input.txt"));
    writeFile(path, package ? *package : input);

    Workbook book;
    if (book.read(path) != SheetError::None)
        return 0;
    book.recalcAll();
    for (int sheet = 1; sheet <= book.sheetCount(); ++sheet)
        for (int row = 1; row <= std::min(book.lastRow(sheet), 50); ++row)
            for (int column = 1; column <= std::min(book.lastColumn(sheet), 20); ++column)
                book.text(sheet, row, column);

    // What was read writes out in every format and reads back.
    const QString ours = scratchFolder() + QStringLiteral("exchange.vts");
    const QString excel = scratchFolder() + QStringLiteral("exchange.xlsx");
    KZ_FUZZ_CHECK(book.write(ours) == SheetError::None);
    KZ_FUZZ_CHECK(book.write(excel, FileType::ExcelWorkbook) == SheetError::None);
    Workbook reread;
    KZ_FUZZ_CHECK(reread.read(ours) == SheetError::None);
    KZ_FUZZ_CHECK(reread.read(excel) == SheetError::None);
    return 0;
}
