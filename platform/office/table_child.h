#pragma once
// Paradox tables, Access databases and ODBC data sources are read by the
// distribution's libraries (pxlib, mdbtools' libmdb, unixODBC) in a process
// of their own, "kz-table-reader", found as kz-xls-reader is: started from
// an argument vector, bounded in time and memory, its answer passed back
// through a file of a private temporary folder and checked as it is read
// (table_transfer.h). A file that upsets a library ends that process only;
// the program reports the file damaged and goes on.

#include "table_transfer.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace kz::office {

enum class ForeignSource { Paradox, Access, Odbc };

// Asked about twenty times a second while the reader runs: true stops it.
using CancelCheck = std::function<bool()>;

struct ForeignListing
{
    FileResult result;
    QStringList names;
    bool cancelled = false;
};

// The ODBC data sources the user and the system define.
ForeignListing listOdbcSources(const CancelCheck &cancelled = {});
// The tables of an Access database (system tables left out) or of an ODBC
// data source.
ForeignListing listForeignTables(ForeignSource kind, const QString &source, const CancelCheck &cancelled = {});

// One table read whole by the reader, then handed out row by row.
class ForeignTable
{
public:
    // `source`: the Paradox table file, the Access file, or the ODBC data
    // source's name; `table`: the table within (ignored for Paradox).
    FileResult read(ForeignSource kind, const QString &source, const QString &table,
                    const CancelCheck &cancelled = {});
    bool cancelled() const { return m_cancelled; }
    const QStringList &fields() const { return m_reader.names(); }
    bool next(std::vector<ForeignValue> &values) { return m_reader.next(values); }
    const FileResult &error() const { return m_reader.error(); }

private:
    std::unique_ptr<QTemporaryDir> m_scratch;
    QFile m_answer;
    TableAnswerReader m_reader;
    bool m_cancelled = false;
};

// The reader program, or empty when it is not installed.
QString tableReaderProgram();
// The wall-clock time a reader is given (180 s; tests give less).
void setTableReaderWallTime(int milliseconds);

} // namespace kz::office
