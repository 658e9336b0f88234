// Tender files come from the tender service, outside the suite: whatever
// sheet a file holds, its reading either refuses it with a message or gives
// rows of bounded size, and the estimate built from them is either refused
// (no file left) or written whole.
//
// An input is read as the workbook file it may be and as delimited text,
// whose rows ("1;1.2;Fenêtres;u;12") a fuzzer easily makes into tenders.
#include "fuzz/fuzz_support.h"
#include "estimating/documents/tender_import.h"
#include "estimating/documents/tender_marking.h"
#include "platform/sheet/workbook.h"

#include <QFile>

using namespace kz;
using namespace kz::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &name : {QStringLiteral("input.txt"), QStringLiteral("input.vts")}) {
        const QString path = scratchFolder() + name;
        writeFile(path, input);
        sheet::Workbook book;
        if (book.read(path) != sheet::SheetError::None || book.lastRow(1) > 2000)
            continue;
        const QString target = scratchFolder() + QStringLiteral("Tender.DEV");
        for (const bool workingCopy : {false, true}) {
            QFile::remove(target);
            const TenderSheet tender = readTenderSheet(book, workingCopy);
            for (const TenderRow &row : tender.rows)
                if (row.text.size() > kTenderMaxTextLength || row.number.size() > kTenderMaxTextLength)
                    __builtin_trap();
            const TenderImportResult result = buildEstimateFromTender(tender, path, target);
            if ((result.outcome == TenderImportResult::Outcome::Built) != QFile::exists(target))
                __builtin_trap();
        }
        // The marking window's passes over the same sheet.
        layOutTenderSheet(book, QStringLiteral("Niveaux"), {});
        markTenderBlocks(book, true);
        for (int row = 1; row <= std::min(book.lastRow(1), 40); ++row)
            markTenderBlockAt(book, row, row % 2 == 0);
    }
    return 0;
}
