#pragma once
// The estimate database (".DEV"): its ten tables, their fields in the order
// that code reading fields by position relies on, their indexes, and the rows
// and default options a new estimate starts with. The same routine builds the
// empty copies used by repair and conversion, and the three-table buffer
// database "GLBUFFER.TMP" of minute lines.

#include "platform/db/database.h"

namespace kz {

// Creates the estimate database at `path` (the caller deletes an existing file
// first; an existing file makes the engine fail). With bufferOnly only
// WordProc, Minute and CurrencyTable are created and, with rows, only the two
// task rows are written. An empty path creates nothing. Engine errors reach
// the caller as kz::db::Error; the file as far as it was built stays.
void CreateEstimateDatabase(const QString &path, bool jet3Format, bool noRows, bool bufferOnly);

// The table definitions CreateEstimateDatabase writes, in creation order.
QList<db::TableDef> estimateTables(bool bufferOnly);

// The buffer database of minute lines: the three-table estimate schema, plus
// the 100 glossary image rows ("GLOSSARY-IMAGE-X", lines 1 to 100).
void CreateBufferDatabase(const QString &path);
// False when the buffer database cannot be opened, or its WordProc has fewer
// than 246 fields, its Minute 95 fields or fewer, or Minute's field 19 is
// narrower than 50 characters: it must then be deleted and created again.
bool BufferDatabaseIsUsable(const QString &path);

} // namespace kz
