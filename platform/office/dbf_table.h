#pragma once
// Tables of dBase III, IV and V and of FoxPro 2 (".dbf"), read row by row:
// character (C), numeric (N, F), date (D) and logical (L) fields. Memo
// fields and the types of later versions read as empty values (their files
// are not read); rows marked deleted are skipped.
//
// The file is outside input: the header is checked against the file's size
// before any row is read, and a row that the header promises and the file
// lacks is reported Damaged, never read past the end.

#include "spreadsheet_files.h"

#include <QDate>
#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

namespace kz::office {

struct DbfField
{
    QString name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
};

struct DbfValue
{
    enum class Kind { Null, Text, Number, Date, Boolean };
    Kind kind = Kind::Null;
    QString text;      // Text: trimmed on the right; Windows-1252
    double number = 0; // Number
    QDate date;        // Date
    bool boolean = false;
};

class DbfTable
{
public:
    // Opens the table and checks its header.
    FileResult open(const QString &path);
    // The same over the bytes of a table held in memory.
    FileResult openBytes(const QByteArray &bytes);
    const std::vector<DbfField> &fields() const { return m_fields; }
    // The rows the header announces, deleted ones included.
    qint64 rowCount() const { return m_rowCount; }
    // The next row that is not deleted; false at the end (`error` ok) or
    // when the file is damaged (`error` says so).
    bool next(std::vector<DbfValue> &values, FileResult *error);

private:
    FileResult start(std::unique_ptr<QIODevice> device);
    FileResult readHeader();

    std::unique_ptr<QIODevice> m_device;
    std::vector<DbfField> m_fields;
    std::vector<int> m_offsets;
    qint64 m_rowCount = 0;
    qint64 m_row = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    QByteArray m_record;
};

} // namespace kz::office
