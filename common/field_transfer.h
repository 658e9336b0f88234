#pragma once
// Whole files moved into memo and long-binary database fields and back: the
// workbooks stored inside an estimate, the documents and calculation sheets
// attached to minute lines. Both directions are byte-exact (memos carry zip
// archives and workbook files) and go in fixed chunks so that large files never
// sit twice in memory.
//
// The field is a field of the current record of `recordset`; loading appends
// to its content (callers empty the field or start a new record first), and
// the caller saves the record. Each returns the error text, empty on success,
// and shows nothing.

#include <QString>

namespace kz::db {
class Recordset;
}

namespace kz {

QString LoadFileIntoField(db::Recordset &recordset, const QString &field, const QString &path);
// Writes the field into the file at `path`, replacing it; an empty field
// writes nothing and leaves an older file in place.
QString SaveFieldToFile(const db::Recordset &recordset, const QString &field, const QString &path);

} // namespace kz
