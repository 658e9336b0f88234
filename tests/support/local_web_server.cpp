#include "local_web_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace kz {

LocalWebServer::LocalWebServer() : m_server(new QTcpServer(this))
{
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &LocalWebServer::answer);
}

LocalWebServer::~LocalWebServer() = default;

QString LocalWebServer::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}

void LocalWebServer::serve(const QString &path, const QByteArray &body)
{
    m_bodies.insert(path, body);
}

void LocalWebServer::hang(const QString &path)
{
    m_hanging << path;
}

void LocalWebServer::answer()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (socket->property("answered").toBool())
                return;
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", request);
            if (!request.contains("\r\n\r\n"))
                return;
            socket->setProperty("answered", true);
            const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
            const QString path = words.size() > 1 ? QString::fromUtf8(words.at(1)) : QString();
            m_requests << path;
            if (m_hanging.contains(path))
                return;
            const auto found = m_bodies.constFind(path);
            QByteArray reply;
            if (found == m_bodies.cend()) {
                reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            } else {
                reply = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                        + QByteArray::number(found->size()) + "\r\nConnection: close\r\n\r\n" + *found;
            }
            socket->write(reply);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

} // namespace kz
