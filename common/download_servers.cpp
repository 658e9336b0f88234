#include "download_servers.h"

#include "folders.h"

#include <QFile>

#include <optional>

namespace kz {

namespace {

std::optional<MakerServers> &loaded()
{
    static std::optional<MakerServers> servers;
    return servers;
}

} // namespace

bool MakerServers::isMakerServer(const QString &host) const
{
    const QString name = host.trimmed();
    if (name.isEmpty())
        return false;
    for (const QString *known : {&server1Name, &server1FtpName, &server2Name})
        if (!known->trimmed().isEmpty() && known->trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

MakerServers readMakerServers(const QString &path)
{
    MakerServers servers;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return servers;
    const std::pair<const char *, QString *> keys[] = {
        {"Server1Name", &servers.server1Name},       {"Server1FtpName", &servers.server1FtpName},
        {"Server1User", &servers.server1User},       {"Server1Password", &servers.server1Password},
        {"Server2Name", &servers.server2Name},       {"Server2User", &servers.server2User},
        {"Server2Password", &servers.server2Password},
    };
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype equal = line.indexOf(QLatin1Char('='));
        if (equal <= 0)
            continue;
        const QString key = line.left(equal).trimmed();
        for (const auto &[name, value] : keys)
            if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                *value = line.mid(equal + 1).trimmed();
    }
    return servers;
}

const MakerServers &makerServers()
{
    auto &servers = loaded();
    if (!servers)
        servers = readMakerServers(SystemPath + QStringLiteral("KZWEBSRV.INI"));
    return *servers;
}

void setMakerServersForTests(const MakerServers &servers)
{
    loaded() = servers;
}

} // namespace kz
