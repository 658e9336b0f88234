/*
 * Turns the saved server settings into one Connection value and builds from it the addresses of
 * the catalogue, the archives and the discount file. currentConnection takes the decisions:
 * server, account, folder, proxy, or the reason why no connection is possible. The address
 * functions read just the Connection handed to them, so they expect one whose login fields are
 * already filled. FTP addresses use the login host and port, which may be the proxy's, while HTTP
 * addresses use the host and port of the main account.
 */
#include "connection.h"

#include "common/download_servers.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "platform/net/transfer.h"

#include <QUrl>

#include <cmath>

namespace kz::download {

namespace {

const QString kUserDefined = QStringLiteral("USERDEFINED:");

QString noStars(const QString &text)
{
    // Three stars in a row anywhere are enough, so a mask of another length is dropped as well; a
    // shorter run such as "**" stays as typed.
    return text.contains(QLatin1String("***")) ? QString() : text;
}

QString withoutTrailingSlash(QString folder)
{
    folder = folder.trimmed();
    // Callers append text that starts with "/". So "/data/" becomes "/data" and a bare "/" becomes
    // empty, which avoids a double slash in the address.
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString httpAddress(const Connection &connection, const QString &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(connection.main.host);
    if (connection.main.port > 0)
        url.setPort(connection.main.port);
    url.setPath(withoutTrailingSlash(connection.main.folder) + path);
    return QString::fromUtf8(url.toEncoded());
}

// The FTP login to `account`: the server itself, or with a user proxy the
// proxy, logged in as "user@host".
FtpLogin ftpLogin(const ServerAccount &account, bool userProxy)
{
    if (!userProxy)
        return {account.host, account.port, account.user, account.password};
    // An empty proxy port means 21; a text that is no valid port gives 0 through portOf.
    return {Settings.ProxyHost.trimmed(), Settings.ProxyPort.trimmed().isEmpty() ? 21 : portOf(Settings.ProxyPort),
            account.user + QLatin1Char('@') + account.host, account.password};
}

} // namespace

int portOf(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // The range check also turns "0", "-1" and "70000" into 0, so a caller gets either a usable
    // port or 0.
    return ok && port > 0 && port < 65536 ? port : 0;
}

Connection currentConnection()
{
    const MakerServers &makers = makerServers();
    const DownloadServer &main = Settings.downloadServers[0];
    const DownloadServer &second = Settings.downloadServers[1];
    Connection c;
    c.http = Settings.httpTransferMode;
    const QString stored = main.host.trimmed();
    c.userDefinedServer = Settings.serverUserDefinedChoice;
    const bool userDefinedName = stored.left(12).toUpper() == kUserDefined;
    // An empty host counts as Internet mode, so settings that were never filled in lead to a
    // maker's server unless the user-defined choice is set.
    c.internetMode = stored.isEmpty() || makers.isMakerServer(stored) || userDefinedName;
    c.folderNumber = c.internetMode ? 9 : 10;
    const QString defaultFolder = c.http ? QStringLiteral("/httpdata") : QStringLiteral("/data");
    c.main.folder = main.folder.trimmed().isEmpty() ? defaultFolder : main.folder.trimmed();
    c.main.port = portOf(main.port);
    // The "USERDEFINED:" prefix alone does not lead here: without the stored choice such a name
    // still takes the maker's account below. With it, the 12 characters of the prefix are cut, so
    // "USERDEFINED:Srv1" gives the host "srv1".
    if (!c.internetMode || c.userDefinedServer) {
        c.main.host = (userDefinedName && main.host.left(12) == kUserDefined ? main.host.mid(12, 255) : stored)
                          .trimmed()
                          .toLower();
        c.main.user = noStars(main.user);
        c.main.password = noStars(main.password);
    } else {
        c.makerServer = true;
        if (Settings.serverSecondChoice) {
            c.main.host = makers.server2Name;
            c.main.user = makers.server2User;
            c.main.password = makers.server2Password;
        } else {
            c.main.host = c.http ? makers.server1Name : makers.server1FtpName;
            c.main.user = makers.server1User;
            c.main.password = makers.server1Password;
        }
        // A maker server may name its port ("host:port"); the port typed in
        // the settings is the user's own servers'.
        c.main.port = 0;
        // "host:2121" is split into the host "host" and port 2121. A colon in first place is not
        // split off, as nothing would be left for the host.
        if (const qsizetype colon = c.main.host.lastIndexOf(QLatin1Char(':')); colon > 0) {
            c.main.port = portOf(c.main.host.mid(colon + 1));
            c.main.host = c.main.host.left(colon);
        }
        if (c.main.host.trimmed().isEmpty())
            c.refusal = msg(9413);
    }
    if (c.main.host.trimmed().isEmpty() && c.refusal.isEmpty())
        c.refusal = msg(9413);
    const QString secondName = second.host.trimmed();
    // A second server counts in Internet mode alone, and is ignored when it is a maker's server or
    // the main host again in another letter case. Otherwise second.host stays empty, which the
    // code below reads as no second server.
    if (c.internetMode && !secondName.isEmpty() && !makers.isMakerServer(secondName)
        && secondName.toUpper() != stored.toUpper()) {
        c.second.host = secondName.toLower();
        c.second.user = noStars(second.user);
        c.second.password = noStars(second.password);
        c.second.port = portOf(second.port);
        c.second.folder = second.folder.trimmed().isEmpty() || second.folder.contains(QLatin1Char('*'))
                              ? defaultFolder
                              : second.folder.trimmed();
    }
    // Port 21 is the FTP default the settings store for "no port": over
    // HTTP it is the default of HTTP.
    if (c.http && c.main.port == 21)
        c.main.port = 0;
    // The FTP logins, both through the proxy when one is chosen.
    const QString proxyMode = Settings.ProxyMode.trimmed().toUpper();
    bool userProxy = false;
    // The proxy matters for FTP in Internet mode alone, and an earlier refusal is kept rather than
    // overwritten. A mode that is not named here leads to a direct login.
    if (!c.http && c.internetMode && c.refusal.isEmpty()) {
        if (proxyMode == QLatin1String("USERPROXY"))
            userProxy = true;
        else if (proxyMode == QLatin1String("LOGINPROXY") || proxyMode == QLatin1String("OPENPROXY")
                 || proxyMode == QLatin1String("SITEPROXY"))
            c.refusal = msg(9412);
    }
    // This comes after the host, port and proxy decisions because ftpLogin copies their results; a
    // later change to c.main would not reach the login fields.
    const FtpLogin mainLogin = ftpLogin(c.main, userProxy);
    c.loginHost = mainLogin.host;
    c.loginPort = mainLogin.port;
    c.loginUser = mainLogin.user;
    c.loginPassword = mainLogin.password;
    if (!c.second.host.isEmpty())
        c.secondLogin = ftpLogin(c.second, userProxy);
    return c;
}

QString catalogueAddress(const Connection &connection)
{
    if (connection.http)
        return httpAddress(connection, QStringLiteral("/browser.htm"));
    return net::ftpAddress(connection.loginHost, connection.loginPort,
                           withoutTrailingSlash(connection.main.folder) + QStringLiteral("/browser.bin"));
}

QString folderAddress(const Connection &connection)
{
    return net::ftpAddress(connection.loginHost, connection.loginPort,
                           withoutTrailingSlash(connection.main.folder) + QLatin1Char('/'));
}

QString secondFolderAddress(const Connection &connection)
{
    return net::ftpAddress(connection.secondLogin.host, connection.secondLogin.port,
                           withoutTrailingSlash(connection.second.folder) + QLatin1Char('/'));
}

QString archiveAddress(const Connection &connection, const QString &path)
{
    const QString clean = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    if (connection.http) {
        // The page of an archive: its folder and its name with ".htm".
        const qsizetype dot = clean.lastIndexOf(QLatin1Char('.'));
        const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
        // The dot must come after the last slash to count as an extension: "/tarifs/x.zip" gives
        // "/tarifs/x", while "/v1.2/x" keeps its folder name whole.
        const QString page = dot > slash ? clean.left(dot) : clean;
        return httpAddress(connection, page + QStringLiteral(".htm"));
    }
    return net::ftpAddress(connection.loginHost, connection.loginPort, withoutTrailingSlash(connection.main.folder) + clean);
}

QString discountAddress(const Connection &connection, bool second)
{
    // Over HTTP archiveAddress replaces the extension, so this same path becomes "/remises.htm".
    if (!second)
        return archiveAddress(connection, QStringLiteral("/remises.bin"));
    if (connection.http) {
        // A copy with the folder exchanged lets httpAddress keep the main host and port; the
        // caller's connection is not changed.
        Connection underSecondFolder = connection;
        underSecondFolder.main.folder = connection.second.folder;
        return httpAddress(underSecondFolder, QStringLiteral("/remises.htm"));
    }
    return net::ftpAddress(connection.secondLogin.host, connection.secondLogin.port,
                           withoutTrailingSlash(connection.second.folder) + QStringLiteral("/remises.bin"));
}

QString transferRateText(qint64 bytes, double elapsedSeconds)
{
    // The time is rounded to whole seconds first, so a transfer of 0.4 seconds counts as 0 and
    // gives an empty text instead of a division by zero.
    const double elapsed = std::nearbyint(elapsedSeconds);
    const double rate = elapsed > 0 ? std::nearbyint(double(bytes) / elapsed) : 0;
    if (rate <= 0)
        return {};
    if (rate > 1048576)
        return QString::number(rate / 1048576, 'f', 1) + QStringLiteral(" MBps");
    // The unit changes above 1000 but the divisor is 1024: a rate of 1000 shows "1000 Bps" and
    // 1001 already shows "1.0 KBps".
    if (rate > 1000)
        return QString::number(rate / 1024, 'f', 1) + QStringLiteral(" KBps");
    return QString::number(qint64(rate)) + QStringLiteral(" Bps");
}

} // namespace kz::download
