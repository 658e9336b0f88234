#pragma once
// The library's ".Seq" text files: one record a line, fields separated by
// "|" and numbered from 1, Windows-1252 text. They come from outside, so a
// line and its fields are capped; numbers use "." as decimal point whatever
// the desktop's locale.

#include <QFile>
#include <QString>
#include <QStringList>

#include <optional>

namespace kz::pricelib {

// The longest line accepted, in bytes, and the most fields read on one line.
constexpr qsizetype kLongestLibraryLine = 16 * 1024;
constexpr int kMostLibraryFields = 40;

// Field `number` (from 1) of `line`: the text between the (number−1)-th and
// the number-th "|", not trimmed; empty for 0 or less and beyond the last
// field. A line without "|" is its one field 1.
QString GetField(QStringView line, int number);

struct SeqRecord
{
    int lineNumber = 0; // from 1 in its file
    QStringList fields; // at most kMostLibraryFields
    // Field `number` from 1, empty beyond the last.
    QString field(int number) const { return number >= 1 ? fields.value(number - 1) : QString(); }
};

// Reads a library file record by record. Empty lines are skipped.
class SeqFile
{
public:
    // Opens `path`; false with error() set when it cannot be read.
    bool open(const QString &path);
    // The next record; false at the end or on an error (error() then set).
    bool next(SeqRecord &record);
    // Empty, or one French message naming the file (and the line).
    const QString &error() const { return m_error; }
    QString fileName() const;

private:
    QFile m_file;
    int m_line = 0;
    QString m_error;
};

// A number of the library ("12.5", "-3", " 7 "); nothing when the text is
// not one (empty, a comma, letters, infinities).
std::optional<double> libraryNumber(QStringView text);
// A whole number (order and kind numbers); nothing when the text is not one.
std::optional<int> libraryWholeNumber(QStringView text);
// A code or identifier as the conversion uses it: trimmed, in upper case.
QString libraryCode(QStringView text);
// A name or unit: trimmed, the first letter of each word in upper case and
// the others in lower case.
QString properCase(QStringView text);

} // namespace kz::pricelib
