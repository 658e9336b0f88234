// The number-format engine: any code, any number (NaN, infinities, huge and
// tiny values come from the first eight bytes), texts and booleans.
#include "fuzz/fuzz_support.h"
#include "platform/sheet/number_format.h"

#include <cstring>

using namespace kz::sheet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(double))
        return 0;
    double number;
    std::memcpy(&number, data, sizeof number);
    const QString code = QString::fromUtf8(reinterpret_cast<const char *>(data + sizeof number),
                                           qsizetype(size - sizeof number));
    const NumberSeparators dot{QLatin1Char('.'), QLatin1Char(','), QLatin1Char('/'), QLatin1Char(':')};
    const NumberSeparators french{QLatin1Char(','), QChar(0x202F), QLatin1Char('/'), QLatin1Char(':')};
    const NumberFormat format(code);
    KZ_FUZZ_CHECK(format.code() == code);
    format.isValid();
    format.isDateOrTime();
    format.isText();
    for (const Value &value : {Value(number), Value(-number), Value(number * 1e-300), Value(QStringLiteral("abc")),
                               Value::boolean(true), Value(ErrorCode::Num), Value()}) {
        format.format(value, dot);
        format.format(value, french);
        format.colourIndex(value);
    }
    formatValue(Value(number), code, french);
    return 0;
}
