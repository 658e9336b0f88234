// The answer the table reader program hands back: any bytes are either
// refused as damaged, or give names and rows of exactly one value a name,
// each of a known kind.
#include "fuzz/fuzz_support.h"
#include "platform/office/table_transfer.h"

#include <QBuffer>

using namespace kz::office;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TableAnswerReader reader;
    if (!reader.open(buffer).ok())
        return 0;
    std::vector<ForeignValue> values;
    while (reader.next(values)) {
        KZ_FUZZ_CHECK(values.size() == size_t(reader.names().size()));
        for (const ForeignValue &value : values)
            KZ_FUZZ_CHECK(value.kind <= ForeignValue::Kind::Boolean);
    }
    return 0;
}
