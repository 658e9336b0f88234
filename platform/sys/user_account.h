#pragma once
// The name of the user running the program, as Linux knows it.

#include <QString>
#include <optional>

namespace kz::sys {

// The login name of the process's effective user (the password database);
// empty when the user has no entry there.
QString loginName();

// The user name of the session's environment: USER, else LOGNAME; empty when
// neither is set.
QString environmentUserName();

// Test support: replaces what loginName() gives (nothing restores the real one).
void setLoginNameForTests(std::optional<QString> name);

} // namespace kz::sys
