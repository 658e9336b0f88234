#pragma once
// Single rows of an estimate's option tables: `OptionsTable` (`OptionLabel`,
// `OptionValue` double, index `OptionIndex`) and `OptionsTextTable`
// (`OptionTextLabel`, `OptionTextValue` text 250, index `OptionTextIndex`).
// One row per label; a label is found by seeking it on the table's index.
// Reading never throws: a missing row or an unreadable value reads as absent.
// Writing is find-or-add and throws kz::db::Error on a failure.

#include "platform/db/database.h"

#include <optional>

namespace kz {

inline constexpr char kOptionsTable[] = "OptionsTable";
inline constexpr char kOptionsTextTable[] = "OptionsTextTable";

std::optional<double> readNumberOption(db::Database &database, const QString &label);
std::optional<QString> readTextOption(db::Database &database, const QString &label);

// Reads labels of both tables as the two functions above do, through one
// recordset per table opened at its first read and kept: the loading of an
// estimate reads some hundreds of labels. A recordset sees the rows as they
// are at each read; the database must outlive the reader.
class OptionRowReader
{
public:
    explicit OptionRowReader(db::Database &database) : m_database(database) {}
    std::optional<double> number(const QString &label);
    std::optional<QString> text(const QString &label);

private:
    struct Table
    {
        std::optional<db::Recordset> rows;
        bool missing = false; // could not be opened
    };
    db::Database &m_database;
    Table m_numbers, m_texts;
    // The value of `field` in the row of `label` of `table`, opened on
    // `index` at its first read; null when absent or unreadable.
    db::Value read(Table &table, const char *name, const QString &index, const QString &label, const QString &field);
};

void writeNumberOption(db::Database &database, const QString &label, double value);
// Creates `OptionsTextTable` when the file lacks it.
void writeTextOption(db::Database &database, const QString &label, const QString &value);

// Writes many option rows through one open recordset per table, so that a
// save's hundreds of options cost one seek each. A row already holding the
// value written is left as it is. Throws kz::db::Error as the single writes
// do; a failed row leaves the writer usable for the next one.
class OptionRowWriter
{
public:
    explicit OptionRowWriter(db::Database &database) : m_database(database) {}
    void writeNumber(const QString &label, double value);
    // Creates `OptionsTextTable` when the file lacks it.
    void writeText(const QString &label, const QString &value);

private:
    db::Database &m_database;
    std::optional<db::Recordset> m_numbers;
    std::optional<db::Recordset> m_texts;
};

// The definition of `OptionsTextTable` as saving creates it.
db::TableDef optionsTextTableDef();

// Opens the estimate database at `path` in the default workspace, sets the
// numeric options given and closes it again; every error is ignored (the
// marks of a copy that saving or closing leaves behind).
void setNumberOptionsOfFile(const QString &path, const QList<QPair<QString, double>> &values);

} // namespace kz
