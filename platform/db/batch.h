#pragma once
// Many rows written by one statement: the rows of an import, of a statement
// run, sent to the database together rather than one round trip a row.

#include "database.h"

#include <vector>

namespace kz::db {

// Runs `sql` (an INSERT, UPDATE or DELETE with `?` parameters) once for each
// row of `rows`, in their order, as as many Database::execute calls would;
// returns the number of records changed in all. Inside a transaction, a
// server receives the rows a few hundred at a time in one round trip. When
// a row fails, its error is thrown and what the rows before it wrote may or
// may not be kept: run it in a transaction rolled back on failure.
int executeBatch(Database &database, const QString &sql, const std::vector<Params> &rows);

// Adds a record to `table` for each row of `rows`, its values for `fields`
// in that order, stored as a table recordset's AddNew and Update store them
// (each value made the field's type; the other fields take their default),
// through executeBatch. 3265 for a field the table lacks.
int insertRows(Database &database, const QString &table, const QStringList &fields, std::vector<Params> rows);

} // namespace kz::db
