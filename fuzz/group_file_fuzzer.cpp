// The group databases (".GRP") as the group browser and a group's insertion
// read them: any file is either refused or read, its groups listed in both
// orders, their lines, the tree of folders and each group's stored
// calculation sheet computed, never a crash.
//
// An input that is an SQLite file is the group database itself. Any other
// input is an SQL script that builds one: a database whose pages the fuzzer
// changed at random would mostly be refused as damaged, while a script
// reaches the readers with every type, size and absence of value a file made
// by another program may hold. The script runs fenced in: no other file
// attached, a bounded size and a bounded number of steps.
#include "estimating/groups/group_database.h"
#include "estimating/groups/intelligroup.h"
#include "fuzz/fuzz_support.h"
#include "platform/db/text_functions_p.h"
#include "platform/sheet/workbook.h"

#include <sqlite3.h>

#include <cstring>

using namespace kz;
using namespace kz::fuzz;

namespace {

int refuseOtherFiles(void *, int action, const char *, const char *, const char *, const char *)
{
    return action == SQLITE_ATTACH || action == SQLITE_DETACH || action == SQLITE_PRAGMA ? SQLITE_DENY : SQLITE_OK;
}

int stopLongScripts(void *steps)
{
    return ++*static_cast<int *>(steps) > 2000 ? 1 : 0;
}

// Builds the database at `path` from the script; false when it builds nothing.
bool buildFromScript(const QString &path, const QByteArray &script)
{
    if (script.contains('\0') || script.toUpper().contains("VACUUM"))
        return false;
    sqlite3 *connection = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(connection);
        return false;
    }
    // The collation and functions a file of the suite names in its tables.
    kz::db::registerTextFunctions(connection);
    sqlite3_limit(connection, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_limit(connection, SQLITE_LIMIT_SQL_LENGTH, 1 << 16);
    sqlite3_limit(connection, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_set_authorizer(connection, refuseOtherFiles, nullptr);
    int steps = 0;
    sqlite3_progress_handler(connection, 1000, stopLongScripts, &steps);
    // Statement by statement: one that fails is passed over, as a damaged
    // row would be, and the rest of the script still runs.
    const char *next = script.constData();
    while (*next && steps <= 2000) {
        sqlite3_stmt *statement = nullptr;
        const char *tail = nullptr;
        const int prepared = sqlite3_prepare_v2(connection, next, -1, &statement, &tail);
        if (statement) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
            }
            sqlite3_finalize(statement);
        }
        if (prepared != SQLITE_OK || !tail || tail == next) {
            // Past the text that failed: on to the next statement.
            const char *end = std::strchr(next, ';');
            if (!end)
                break;
            tail = end + 1;
        }
        next = tail;
    }
    sqlite3_close(connection);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = scratchFolder() + QStringLiteral("fuzz.GRP");
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    if (input.startsWith(QByteArrayLiteral("SQLite format 3")))
        writeFile(path, input);
    else if (!buildFromScript(path, input))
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
            if (const std::optional<IntelliGroupSheet> read = readIntelliGroup(sheet, {{QStringLiteral("LONGUEUR"), QStringLiteral("2,5")}}, true, &badRow))
                computedSubGroupLines(*read->book);
        }
        groups.document(rows[i].index, GroupDocument::WordText);
    }
    buildGroupTree(groups.treeRows());
    groups.treeFolders();
    return 0;
}
