// The answer the .xls reader program hands back: any bytes are either refused
// as damaged, leaving the caller's document as it was, or give a document
// whose every cell lies inside a sheet and names a style it has; a document
// read writes out as the same bytes.
#include "fuzz/fuzz_support.h"
#include "platform/office/xls_transfer.h"

using namespace kz::office;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    SpreadsheetDocument document;
    document.sheets.push_back({QStringLiteral("avant"), {}, {}, {}, {}, {}, {}, {}, {}, false});
    const FileResult result = xlsFromTransferBytes(bytes, &document);
    if (!result.ok()) {
        KZ_FUZZ_CHECK(result.error != FileError::None);
        KZ_FUZZ_CHECK(document.sheets.size() == 1 && document.sheets[0].name == QStringLiteral("avant"));
        return 0;
    }
    KZ_FUZZ_CHECK(!document.styles.empty() && !document.sheets.empty());
    for (const Sheet &sheet : document.sheets)
        for (const Cell &cell : sheet.cells) {
            KZ_FUZZ_CHECK(cell.row >= 1 && cell.row <= kMaxRows && cell.column >= 1 && cell.column <= kMaxColumns);
            KZ_FUZZ_CHECK(cell.style >= 0 && size_t(cell.style) < document.styles.size());
        }
    const QByteArray again = xlsTransferBytes(result, document);
    SpreadsheetDocument reread;
    KZ_FUZZ_CHECK(xlsFromTransferBytes(again, &reread).ok());
    KZ_FUZZ_CHECK(xlsTransferBytes({}, reread) == again);
    return 0;
}
