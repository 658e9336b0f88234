#pragma once
// Shared by the fuzz targets of the suite's databases: the database file a
// fuzz input stands for. An input that is an SQLite file is written as it is;
// any other input is an SQL script that builds the file. A database whose
// pages the fuzzer changed at random would mostly be refused as damaged,
// while a script reaches the readers with every type, size and absence of
// value a file made by another program may hold. The script runs fenced in:
// no other file attached or written, no pragma, a bounded size and a bounded
// number of steps; a statement that fails is passed over.

#include "fuzz/fuzz_support.h"
#include "platform/db/text_functions_p.h"

#include <QFile>

#include <sqlite3.h>

#include <cstring>

namespace kz::fuzz {

namespace detail {

inline int refuseOtherFiles(void *, int action, const char *, const char *, const char *, const char *)
{
    return action == SQLITE_ATTACH || action == SQLITE_DETACH || action == SQLITE_PRAGMA ? SQLITE_DENY : SQLITE_OK;
}

inline int stopLongScripts(void *steps)
{
    return ++*static_cast<int *>(steps) > 2000 ? 1 : 0;
}

} // namespace detail

// Builds the database at `path` from `script`; false when the script is refused.
inline bool databaseFromScript(const QString &path, const QByteArray &script)
{
    if (script.contains('\0') || script.toUpper().contains("VACUUM"))
        return false;
    sqlite3 *connection = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK) {
        sqlite3_close(connection);
        return false;
    }
    // The collation and functions a file of the suite names in its tables.
    kz::db::registerTextFunctions(connection);
    sqlite3_limit(connection, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_limit(connection, SQLITE_LIMIT_SQL_LENGTH, 1 << 16);
    sqlite3_limit(connection, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_set_authorizer(connection, detail::refuseOtherFiles, nullptr);
    int steps = 0;
    sqlite3_progress_handler(connection, 1000, detail::stopLongScripts, &steps);
    // One transaction for the whole script (one the script opens itself
    // simply fails): the file is built in one write.
    sqlite3_exec(connection, "BEGIN", nullptr, nullptr, nullptr);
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
    sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(connection);
    return true;
}

// The database at `path` from a fuzz input, whichever form it has; the logs
// of an earlier input's database are removed first.
inline bool databaseFromInput(const QString &path, const QByteArray &input)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    if (input.startsWith(QByteArrayLiteral("SQLite format 3"))) {
        writeFile(path, input);
        return true;
    }
    return databaseFromScript(path, input);
}

} // namespace kz::fuzz
