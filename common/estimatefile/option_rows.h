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

void writeNumberOption(db::Database &database, const QString &label, double value);
// Creates `OptionsTextTable` when the file lacks it.
void writeTextOption(db::Database &database, const QString &label, const QString &value);

// The definition of `OptionsTextTable` as saving creates it.
db::TableDef optionsTextTableDef();

// Opens the estimate database at `path` in the default workspace, sets the
// numeric options given and closes it again; every error is ignored (the
// marks of a copy that saving or closing leaves behind).
void setNumberOptionsOfFile(const QString &path, const QList<QPair<QString, double>> &values);

} // namespace kz
