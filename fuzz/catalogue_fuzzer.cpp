// The download server's catalogue, as the server sends it: every line kept
// names plain files and a folder that stays under the remote folder, at most
// 25 categories, and every row listed carries a dated article or group base.
#include "download/core/catalogue.h"
#include "fuzz/fuzz_support.h"

using namespace kz::download;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Catalogue catalogue = readCatalogue(bytes);
    KZ_FUZZ_CHECK(catalogue.categories.size() <= kMaxCategories);
    for (const QString &line : catalogue.lines) {
        KZ_FUZZ_CHECK(isSafeRemotePath(catalogueField(line, 2)));
        for (int field : {0, 1}) {
            const QString name = catalogueField(line, field);
            KZ_FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && name != QLatin1String(".."));
        }
    }
    for (const QString &category : catalogue.categories) {
        const QList<BaseRow> rows = catalogueRows(catalogue, category, [](const QString &) { return true; });
        for (const BaseRow &row : rows) {
            KZ_FUZZ_CHECK(row.numericDate % 100 >= 1 && row.numericDate % 100 <= 12);
            KZ_FUZZ_CHECK(row.text.endsWith(QLatin1String(".kzb")) || row.text.endsWith(QLatin1String(".grp")));
        }
    }
    return 0;
}
