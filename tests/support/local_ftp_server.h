#pragma once
// Test support: servers of a folder on 127.0.0.1, each a python3 process of
// its own on a port the system chooses: an FTP server (pyftpdlib) for the
// accounts it is given, and a page server ("python3 -m http.server"). Tests
// that need the FTP server skip themselves when pyftpdlib is missing
// (scripts/test.sh installs python3-pyftpdlib).

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace kz {

class LocalFtpServer
{
public:
    struct Account
    {
        QString user;
        QString password;
    };
    // Serves `folder` (read only) to each account; nothing is started when
    // pyftpdlib is missing.
    LocalFtpServer(const QString &folder, const QList<Account> &accounts);
    ~LocalFtpServer();
    LocalFtpServer(const LocalFtpServer &) = delete;
    LocalFtpServer &operator=(const LocalFtpServer &) = delete;

    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    // Why it does not run, for a skipped test.
    QString whyNotRunning() const { return m_why; }

    // A python3 that has pyftpdlib, empty when none.
    static QString python();

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_why;
};

// "python3 -m http.server" serving `folder`.
class LocalPageServer
{
public:
    explicit LocalPageServer(const QString &folder);
    ~LocalPageServer();
    LocalPageServer(const LocalPageServer &) = delete;
    LocalPageServer &operator=(const LocalPageServer &) = delete;
    bool running() const { return m_port > 0; }
    int port() const { return m_port; }

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

} // namespace kz
