// The upgrade pages' transport text, as a download brings it: the text of an
// HTML page's body (or the plain text) decoded into bytes, in memory and
// through files in blocks, with the same result; never more bytes than pairs.
#include "common/pricedb/page_text.h"
#include "fuzz/fuzz_support.h"
#include "platform/net/transfer.h"

#include <algorithm>
#include <cmath>

using namespace kz::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray text = kz::net::pageBodyText(page);
    const QByteArray bytes = kz::decodePageText(text);
    KZ_FUZZ_CHECK(bytes.size() <= text.size());
    const QString source = scratchFolder() + QStringLiteral("piece.txt");
    const QString target = scratchFolder() + QStringLiteral("kzdata01.bin");
    writeFile(source, text);
    int advances = 0;
    KZ_FUZZ_CHECK(kz::decodePageTextFile(source, target, [&advances] { ++advances; }));
    KZ_FUZZ_CHECK(readFile(target) == bytes);
    // One advance per 52nd of the text (rounded), none in between.
    const qint64 every = std::max<qint64>(1, std::llround(double(text.size()) / 52.0));
    KZ_FUZZ_CHECK(advances == text.size() / every);
    return 0;
}
