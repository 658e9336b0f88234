// The group databases (".GRP") as the group browser and a group's insertion
// read them: any file is either refused or read, its groups listed in both
// orders, their lines, the tree of folders and each group's stored
// calculation sheet computed, never a crash.
//
// An input that is an SQLite file is the group database itself; any other
// input is an SQL script that builds one (fuzz/sql_script.h).
#include "common/pricedb/group_database.h"
#include "common/pricedb/intelligroup.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sql_script.h"
#include "platform/sheet/workbook.h"

using namespace kz;
using namespace kz::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = scratchFolder() + QStringLiteral("fuzz.GRP");
    if (!databaseFromInput(path, input))
        return 0;

    GroupDatabase groups;
    QString error;
    if (!groups.open(path, error))
        return 0;
    groups.groupCount();
    groups.groups(GroupOrder::Reference, 200);
    const QList<GroupRow> rows = groups.groups(GroupOrder::Name, 200);
    for (qsizetype i = 0; i < std::min<qsizetype>(rows.size(), 20); ++i) {
        groups.linesOf(rows[i].index);
        const QByteArray sheet = groups.document(rows[i].index, GroupDocument::CalculationSheet);
        if (sheet.size() >= kIntelliGroupSheetBytes) {
            int badRow = 0;
            const EstimateVariablePairs variables = {{QStringLiteral("LONGUEUR"), QStringLiteral("2,5")}};
            if (const std::optional<IntelliGroupSheet> read = readIntelliGroup(sheet, variables, true, &badRow))
                computedSubGroupLines(*read->book);
        }
        groups.document(rows[i].index, GroupDocument::WordText);
    }
    buildGroupTree(groups.treeRows());
    groups.treeFolders();
    return 0;
}
