#include "user_account.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace kz::sys {

namespace {
std::optional<QString> g_loginNameForTests;
} // namespace

QString loginName()
{
    if (g_loginNameForTests)
        return *g_loginNameForTests;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

QString environmentUserName()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("LOGNAME") : user;
}

void setLoginNameForTests(std::optional<QString> name)
{
    g_loginNameForTests = std::move(name);
}

} // namespace kz::sys
