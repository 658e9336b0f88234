// dBase and FoxPro tables: any bytes are either refused, or give fields that
// lie inside the record and rows of exactly one value a field, never more
// rows than the header announces.
#include "fuzz/fuzz_support.h"
#include "platform/office/dbf_table.h"

using namespace kz::office;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    DbfTable table;
    const FileResult opened = table.openBytes(bytes);
    if (!opened.ok()) {
        KZ_FUZZ_CHECK(table.fields().empty());
        return 0;
    }
    KZ_FUZZ_CHECK(!table.fields().empty());
    int total = 1;
    for (const DbfField &field : table.fields()) {
        KZ_FUZZ_CHECK(field.length > 0);
        total += field.length;
    }
    KZ_FUZZ_CHECK(total <= 65536);
    std::vector<DbfValue> values;
    FileResult error;
    qint64 rows = 0;
    while (table.next(values, &error)) {
        KZ_FUZZ_CHECK(values.size() == table.fields().size());
        ++rows;
    }
    KZ_FUZZ_CHECK(rows <= table.rowCount());
    return 0;
}
