// The glossary files: any file put where a glossary is looked for is either
// refused or read, never a crash; what it is read as is at most 999 entries.
#include "estimating/minute/glossary_file.h"
#include "fuzz/fuzz_support.h"

using namespace kz;
using namespace kz::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = scratchFolder() + QStringLiteral("fuzz.GLO");
    // A log left by the previous input would be replayed into this one.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    writeFile(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (isGlossaryFile(path)) {
        const QList<GlossaryImage> images = readGlossaryImages(path);
        KZ_FUZZ_CHECK(images.size() <= kGlossaryEntries);
    }
    return 0;
}
