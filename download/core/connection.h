#pragma once
// The server account the download program works with, chosen from the
// connection settings at start, and the addresses of what it fetches.
//
// - The maker's servers and a user-defined server are the Internet mode
//   (downloads go to database folder 9); any other server is an own server
//   of the network, the Intranet mode (folder 10).
// - The stored port is used in every mode; "**" or no number: the
//   protocol's default.
// - Sixteen "*" in a user or password mean "no value given": the login is
//   then anonymous, never a login named with stars.
// - A proxy login "USERPROXY" reaches the proxy with the login "user@host",
//   for the main server and for the second one alike;
//   the other proxy modes need commands before the login that the transfer
//   layer cannot send: they are refused with a message.

#include <QString>

namespace kz::download {

struct ServerAccount
{
    QString host;
    QString user;
    QString password;
    int port = 0;          // 0: the protocol's default
    QString folder;        // the remote folder ("/data")
};

// Where an FTP login goes: the server itself, or the proxy.
struct FtpLogin
{
    QString host;
    int port = 0;
    QString user;
    QString password;
};

struct Connection
{
    bool internetMode = true;
    bool http = false;
    bool userDefinedServer = false;
    bool makerServer = false;        // one of the maker's servers (the disclaimer is asked)
    int folderNumber = 9;            // the database folder that receives the downloads
    ServerAccount main;
    ServerAccount second;            // host empty: no second server
    // FTP: where the login goes, after the proxy.
    QString loginHost;
    int loginPort = 0;
    QString loginUser;
    QString loginPassword;
    // FTP: the same for the second server (host empty: none).
    FtpLogin secondLogin;
    // Why no connection can be made (empty when it can).
    QString refusal;
};

// The connection of the current settings (Settings, makerServers()).
Connection currentConnection();

// The number of a port text, 0 for "**", an empty text or no number.
int portOf(const QString &text);

// The addresses of the catalogue and of an archive at `path` ("/tarifs/x.zip",
// under the remote folder): "ftp://..." in FTP mode; in HTTP mode the page
// that carries the file ("http://host/folder/browser.htm",
// "http://host/folder/tarifs/x.htm").
QString catalogueAddress(const Connection &connection);
QString archiveAddress(const Connection &connection, const QString &path);
// The discount archive: from the second server when `second` (FTP: its own
// host and login; HTTP: the main host under the second server's folder),
// else from the main server's folder ("remises.bin", or the page
// "remises.htm" that carries it over HTTP).
QString discountAddress(const Connection &connection, bool second);
// The folder listing address of the main remote folder (FTP).
QString folderAddress(const Connection &connection);
// The same of the second server's remote folder (FTP).
QString secondFolderAddress(const Connection &connection);

// The rate text of `bytes` received in `elapsedSeconds`: "" when nothing
// moved, "1000 Bps", "1.0 KBps", "3.0 MBps".
QString transferRateText(qint64 bytes, double elapsedSeconds);

} // namespace kz::download
