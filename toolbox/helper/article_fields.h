#pragma once
// The article fields that "getart" copies into the sheet: the fourteen fields
// a user may choose, named by the texts of the message file, the list chosen
// ("KZFLDLST1.CFG" of the data folder, one field name a line, in column
// order) and the rows made of the transfer buffer with them.
//
// A row is, for each entry of the list that names a field, that field's value
// and a tab; it ends with a carriage return and a line feed. Numbers have a
// fixed number of decimals, no thousands separator and the local decimal
// separator; texts have their tabs turned into blanks and their double quotes
// into apostrophes, so that a row keeps its columns.

#include "common/pricedb/transfer_buffer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <span>

namespace kz::toolbox {

// Entries a field list holds, and how many of them are ever filled.
inline constexpr int kFieldListEntries = 26;
inline constexpr int kFieldListStored = 21;

struct ArticleField
{
    enum class Form { Trimmed, AsRead, Decimals2, Decimals4 };
    int message; // its name
    int line;    // the record line that gives its value
    Form form;
};

// The fourteen fields, in the order the field dialog lists them before sorting.
std::span<const ArticleField> articleFields();
// The field whose name is exactly `name` (case included); null when none is.
const ArticleField *articleFieldNamed(const QString &name);

// "KZFLDLST1.CFG" of the data folder.
QString fieldListPath();
// Description, price per unit, discount, quantity.
QStringList defaultFieldList();
// The stored list: its first 21 lines; the default list when the file is
// missing, empty or unreadable.
QStringList readFieldList();
// Replaces the stored list by the first 21 entries of `fields` (an empty list
// writes an empty file). False with the reason in `error`.
bool writeFieldList(const QStringList &fields, QString *error);

// The kinds of the columns a row of `fieldList` has: "N" for a number, "T"
// for a text, each followed by a tab, the line ended by a carriage return and
// a line feed. It lets the sheet take a number as a number and keep a text
// that only looks like one (a reference "12,50") as a text.
QString articleKindsLine(const QStringList &fieldList);
// One record's row.
QString articleRow(const TransferRecord &record, const QStringList &fieldList);
// The rows of every complete record of the buffer at `path`; nothing when the
// buffer cannot be read.
std::optional<QString> articleRowsOfBuffer(const QString &path, const QStringList &fieldList);

} // namespace kz::toolbox
