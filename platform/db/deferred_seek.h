#pragma once
// Deferred writes (database.h) whose owner lets a table recordset's seek look
// at the file before they are written: a seek of `table` first looks with the
// flushes held, then asks rowUnaffected about the row it found (`keys`, the
// values of the fields of `index`, in its order) and keeps that row only when
// the pending writes leave it as it is; any other row, or none found, and the
// seek writes what is pending and looks again. The fields of the row kept are
// read as the file holds them until something is written; a move from it
// reads after the pending writes. The owner is installed as the database's
// deferred writes and also derives from this class.

#include "value.h"

#include <QString>

namespace kz::db {

class SeekBeforeDeferredWrites
{
public:
    virtual ~SeekBeforeDeferredWrites() = default;
    virtual bool mayLookBeforeFlush(const QString &table) = 0;
    virtual bool rowUnaffected(const QString &table, const QString &index, const Params &keys) = 0;
};

} // namespace kz::db
