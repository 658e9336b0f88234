#pragma once
// The name of a statement, asked of the user: proposed as the word for a
// statement and today's date; trimmed and kept to 250 characters. Nothing
// when the user cancelled or left it empty.

#include <QString>
#include <optional>

namespace kz::mgt {

std::optional<QString> askStatementName();

} // namespace kz::mgt
