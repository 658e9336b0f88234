#pragma once
// The maker's two download servers, read from the machine-wide file
// "KZWEBSRV.INI" of the system folder: one "key=value" a line, ";" starts a
// comment; a name may end with ":port". The installation ships it empty; an empty name means that server
// is not offered, and the download program then asks for a server of the
// user's own.

#include <QString>

namespace kz {

struct MakerServers
{
    QString server1Name;    // maker server 1 over HTTP
    QString server1FtpName; // maker server 1 over FTP
    QString server1User, server1Password;
    QString server2Name;
    QString server2User, server2Password;

    // Whether `host` (trimmed, any case) names one of the two servers; an
    // empty name never matches.
    bool isMakerServer(const QString &host) const;
};

// The servers of the system folder's file, read once per program.
const MakerServers &makerServers();
// Reads `path`; missing keys stay empty.
MakerServers readMakerServers(const QString &path);
// Replaces the servers for the rest of the program (tests).
void setMakerServersForTests(const MakerServers &servers);

} // namespace kz
