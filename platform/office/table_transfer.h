#pragma once
// The answer of the table reader program "kz-table-reader" (table_child.h):
// a list of names, or the field names and rows of one table. The child
// writes it as it reads; the program reads it back checking every length
// against what is left, so that a child that was upset cannot make the
// program read past its answer.
//
//   "KZTR" 1               magic and version
//   status, detail         status 0 ok, else a FileError; the detail text
//   count, names           the tables, sources or fields
//   'R' value...           one row: one value a field (rows answers only)
//   'E'                    the end
//
// A text is a 32-bit little-endian length and as many UTF-8 bytes; a value
// is a kind byte (0 Null, 1 Text, 2 Number, 3 Date, 4 Boolean) and, but for
// Null, its text: numbers with "." as decimal point, dates "yyyy-MM-dd",
// booleans "1" or "0".

#include "spreadsheet_files.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <vector>

namespace kz::office {

struct ForeignValue
{
    enum class Kind : quint8 { Null = 0, Text = 1, Number = 2, Date = 3, Boolean = 4 };
    Kind kind = Kind::Null;
    QString text;
};

// Writing (the child).
class TableAnswerWriter
{
public:
    explicit TableAnswerWriter(QIODevice &device) : m_device(device) {}
    void begin(const FileResult &status, const QStringList &names);
    void row(const std::vector<ForeignValue> &values);
    // Writes the end and what is buffered; false when the device refused.
    bool end();

private:
    void text(const QString &text);
    void flush();

    QIODevice &m_device;
    QByteArray m_buffer;
    bool m_failed = false;
};

// Reading (the program).
class TableAnswerReader
{
public:
    // Reads the head of the answer: its status, and the names.
    FileResult open(QIODevice &device);
    const QStringList &names() const { return m_names; }
    // The next row, of exactly names().size() values; false at the end
    // (error() ok) or on a damaged answer (error() says so).
    bool next(std::vector<ForeignValue> &values);
    const FileResult &error() const { return m_error; }

private:
    bool take(char *into, qint64 length);
    bool takeText(QString &text);

    QIODevice *m_device = nullptr;
    QStringList m_names;
    FileResult m_error;
    bool m_ended = false;
};

} // namespace kz::office
