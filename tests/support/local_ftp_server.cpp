#include "local_ftp_server.h"

#include <QFile>

namespace kz {

namespace {

// The server: arguments are the folder, then user and password pairs; it
// prints its port once it listens.
constexpr const char *kServerScript = R"(
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.disable(logging.CRITICAL)
folder = sys.argv[1]
authorizer = DummyAuthorizer()
pairs = sys.argv[2:]
for i in range(0, len(pairs), 2):
    authorizer.add_user(pairs[i], pairs[i + 1], folder, perm='elr')
handler = FTPHandler
handler.authorizer = authorizer
handler.passive_ports = None
server = FTPServer(('127.0.0.1', 0), handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";

bool hasFtpLibrary(const QString &python)
{
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

} // namespace

QString LocalFtpServer::python()
{
    static const QString found = [] {
        for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
            if ((candidate.startsWith(QLatin1Char('/')) ? QFile::exists(candidate) : true) && hasFtpLibrary(candidate))
                return candidate;
        return QString();
    }();
    return found;
}

LocalFtpServer::LocalFtpServer(const QString &folder, const QList<Account> &accounts)
{
    const QString interpreter = python();
    if (interpreter.isEmpty()) {
        m_why = QStringLiteral("python3-pyftpdlib is not installed");
        return;
    }
    QStringList arguments{QStringLiteral("-c"), QString::fromLatin1(kServerScript), folder};
    for (const Account &account : accounts)
        arguments << account.user << account.password;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(interpreter, arguments);
    if (!m_process->waitForStarted(10000)) {
        m_why = QStringLiteral("the FTP server did not start");
        return;
    }
    while (m_process->canReadLine() || m_process->waitForReadyRead(10000)) {
        const QByteArray line = m_process->readLine().trimmed();
        if (!line.isEmpty()) {
            m_port = line.toInt();
            break;
        }
    }
    if (m_port <= 0)
        m_why = QStringLiteral("the FTP server gave no port: ") + QString::fromLocal8Bit(m_process->readAllStandardError());
}

LocalFtpServer::~LocalFtpServer()
{
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

LocalPageServer::LocalPageServer(const QString &folder)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    m_process->start(interpreter, {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                                   QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                   QStringLiteral("--directory"), folder});
    if (!m_process->waitForStarted(10000))
        return;
    // "Serving HTTP on 127.0.0.1 port 41235 (http://127.0.0.1:41235/) ..."
    while (m_process->canReadLine() || m_process->waitForReadyRead(10000)) {
        const QByteArray line = m_process->readLine();
        const qsizetype at = line.indexOf(" port ");
        if (at >= 0) {
            m_port = line.mid(at + 6).split(' ').value(0).toInt();
            break;
        }
    }
}

LocalPageServer::~LocalPageServer()
{
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

} // namespace kz
