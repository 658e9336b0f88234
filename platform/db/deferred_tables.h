#pragma once
// Deferred writes (database.h) whose owner knows which tables they may write.
// A write deferred counts as a write of those tables only
// (Database::tableWriteCount); without this class it counts for every table.
// The owner is installed as the database's deferred writes and also derives
// from this class.

#include <QString>

namespace kz::db {

class DeferredWritesOfTables
{
public:
    virtual ~DeferredWritesOfTables() = default;
    // Whether what is pending may write rows of `table`.
    virtual bool mayWriteTable(const QString &table) const = 0;
};

} // namespace kz::db
