#pragma once
// The peer of the price-database benchmarks: plain SQLite on the same file,
// with the suite's text collation so the "KZ" indexes serve as they do for
// the suite.

#include "platform/text/collation.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>
#include <initializer_list>
#include <sqlite3.h>

namespace kz::plainsqlite {

// The suite's own comparison of UTF-8 texts (the order of compareText).
inline int collate(void *, int aLength, const void *a, int bLength, const void *b)
{
    return text::compareUtf8Text(static_cast<const char *>(a), aLength, static_cast<const char *>(b), bLength);
}

struct Plain
{
    sqlite3 *db = nullptr;
    // `flags`: SQLITE_OPEN_READONLY or SQLITE_OPEN_READWRITE.
    explicit Plain(const QString &path, int flags = SQLITE_OPEN_READONLY)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
        sqlite3_create_collation(db, "KZ", SQLITE_UTF8, nullptr, collate);
    }
    ~Plain() { sqlite3_close(db); }
    Plain(const Plain &) = delete;
    Plain &operator=(const Plain &) = delete;
    // Runs `sql` with its text parameters, reads every column of every row.
    int rows(const char *sql, std::initializer_list<QByteArray> params = {})
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        int i = 0;
        for (const QByteArray &param : params)
            sqlite3_bind_text(statement, ++i, param.constData(), int(param.size()), SQLITE_TRANSIENT);
        int count = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
            ++count;
        }
        sqlite3_finalize(statement);
        return count;
    }
};

} // namespace kz::plainsqlite
