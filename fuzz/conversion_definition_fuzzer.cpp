// The file converter's definitions (".CNV", "KZ0ASCII.TMP") and its code
// table hand-off: any bytes read into values that keep their ranges and
// lengths (codes of 20 characters, values of 15, zones inside a stage
// record, kinds and modes known), and a definition read writes out as a
// file that reads back equal.
#include "fuzz/fuzz_support.h"
#include "maintenance/core/conversion_definition.h"

using namespace kz::maint;

namespace {

bool tableFits(const CodeTable &table)
{
    for (const CodeEntry &entry : table.entries)
        if (entry.code.size() != kCodeLength || entry.value.size() != kCodeValueLength)
            return false;
    return table.from >= 0 && table.from <= kLargestPosition && table.to >= 0 && table.to <= kLargestPosition;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = kz::fuzz::scratchFolder() + QStringLiteral("definition.CNV");
    kz::fuzz::writeFile(path, bytes);

    ConversionDefinition read;
    const int lines = readConversionDefinition(path, read);
    KZ_FUZZ_CHECK(lines >= 0 && lines <= kDefinitionLines);
    KZ_FUZZ_CHECK(tableFits(read.discountTable) && tableFits(read.unitTable));
    for (const TextZones &zones : read.textZones)
        KZ_FUZZ_CHECK(zones.from1 >= 0 && zones.to2 <= kLargestPosition);
    KZ_FUZZ_CHECK(read.sourceKind >= 0 && read.sourceKind <= kLastSourceKind);
    KZ_FUZZ_CHECK(read.separatorCode >= 0 && read.separatorCode <= 255);
    KZ_FUZZ_CHECK(read.textCaseMode >= 0 && read.textCaseMode <= 3);
    KZ_FUZZ_CHECK(read.columnSlotChoice == 0 || read.columnSlotChoice == 1);
    KZ_FUZZ_CHECK(read.targetFileName.size() <= kTargetNameLength && read.supplier.size() <= kSupplierLength);

    // What was read writes and reads again as itself, once a blank base
    // date has become today's.
    const QString again = kz::fuzz::scratchFolder() + QStringLiteral("again.CNV");
    KZ_FUZZ_CHECK(writeConversionDefinition(again, read));
    ConversionDefinition reread;
    KZ_FUZZ_CHECK(readConversionDefinition(again, reread) == kDefinitionLines);
    if (!read.baseDate.trimmed().isEmpty())
        KZ_FUZZ_CHECK(reread == read);
    KZ_FUZZ_CHECK(writeConversionDefinition(again, reread));
    ConversionDefinition third;
    KZ_FUZZ_CHECK(readConversionDefinition(again, third) == kDefinitionLines);
    KZ_FUZZ_CHECK(third == reread);

    CodeTable table;
    readCodeTableHandOff(path, table);
    KZ_FUZZ_CHECK(tableFits(table));
    return 0;
}
