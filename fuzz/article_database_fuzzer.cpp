// The article databases (".KZB", and ".VDB" virtual ones) as the article
// browser reads them: any file is either refused with its message or opened,
// its kind and rights recognised, its pages filled in each sort order, its
// articles reached by position, search and scroll, and the transfer records
// of its rows built, never a crash.
//
// An input that is an SQLite file is the database itself; any other input is
// an SQL script that builds one (fuzz/sql_script.h). The script's first line
// "-- VDB" makes it a virtual database.
#include "fuzz/article_browser_scene.h"
#include "fuzz/sql_script.h"

using namespace kz;
using namespace kz::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    articleBrowserScene();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path =
        scratchFolder() + (input.startsWith("-- VDB") ? QStringLiteral("Favoris.vdb") : QStringLiteral("Tarif.kzb"));
    if (!databaseFromInput(path, input))
        return 0;
    ArticleBrowserCore core;
    if (!core.open(path, 1))
        return 0;
    for (int index = 0; index <= 4; ++index) {
        core.setActiveIndex(index);
        const int row = core.sizeColumns({}, true);
        for (int r = 1; r <= std::min(core.rowCount(), 5); ++r)
            if (core.positionOnRow(r))
                for (int field = 0; field < 30; ++field)
                    core.currentValue(field);
        if (index == 0 && core.rowCount() > 0) {
            int unreachable = 0;
            core.transferRecords(std::max(row, 1), unreachable);
            if (core.isVirtual()) {
                VirtualTransfer transfer;
                core.virtualTransferRecords(std::max(row, 1), transfer);
            }
        }
    }
    core.recordCount();
    core.goToPercent(50);
    core.search(QStringLiteral("C"));
    core.repage(ArticleBrowserCore::PageKey::PageDown, 1, 20);
    core.setPattern(QStringLiteral("CA*"), 1);
    core.sizeColumns({}, true);
    core.close();
    return 0;
}
