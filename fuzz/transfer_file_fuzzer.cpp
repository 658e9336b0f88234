// The transfer buffer "KZArticl.TMP", which configuration tools outside the
// suite write for the minute, as the insertion of articles reads it: the
// records (plain and with a group's fixed-width line 0), each record's
// numbers, whole numbers, group line and the attachment files it names.
// Any file is either refused or read, never a crash or a name outside the
// TEMP folder; what was read writes out and reads back the same.
#include "common/number_text.h"
#include "common/pricedb/transfer_buffer.h"
#include "fuzz/fuzz_support.h"

using namespace kz;
using namespace kz::fuzz;

namespace {

// A value as the buffer can hold it again: a line break inside becomes a blank.
TransferRecord written(TransferRecord record)
{
    for (QString &value : record)
        value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = scratchFolder() + QStringLiteral("KZArticl.TMP");
    writeFile(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const bool groups : {false, true}) {
        QList<TransferRecord> records;
        if (!readTransferBuffer(path, records, groups))
            continue;
        for (const TransferRecord &record : records) {
            for (const int line : {kTransferSupplyKind, kTransferTime, kTransferTimeKind, kTransferPrice,
                                   kTransferDiscount, kTransferForcedPrice})
                transferWholeNumber(TextToDouble(record[size_t(line)]));
            transferWholeNumber(ValueOfLocalNumber(record[kTransferCurrency]));
            ValueOfLocalNumber(record[kTransferQuantity]);
            ValueOfLocalNumber(record[kTransferAlterDate]);
            for (const int line : {kTransferTextFile, kTransferSheetFile}) {
                const QString name = transferAttachmentName(record[size_t(line)]);
                KZ_FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
                              && name != QLatin1String(".."));
            }
            if (groups) {
                const GroupLineZero zero = readGroupLineZero(record[kTransferDescription]);
                KZ_FUZZ_CHECK(zero.file.size() <= 80 && zero.text.size() <= 255);
            }
        }
        if (groups)
            continue;
        // A buffer written from what was read reads back the same.
        const QString again = scratchFolder() + QStringLiteral("KZArticl2.TMP");
        KZ_FUZZ_CHECK(writeTransferBuffer(again, records, nullptr));
        QList<TransferRecord> reread;
        KZ_FUZZ_CHECK(readTransferBuffer(again, reread));
        KZ_FUZZ_CHECK(reread.size() == records.size());
        for (qsizetype n = 0; n < records.size(); ++n)
            KZ_FUZZ_CHECK(written(reread[n]) == written(records[n]));
    }
    return 0;
}
