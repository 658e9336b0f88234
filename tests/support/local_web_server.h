#pragma once
// Test support: a small HTTP server on 127.0.0.1, on a port the system
// chooses, answering GET requests from a table of paths. It runs on the
// test's own event loop: the code under test must let events run.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpServer;

namespace kz {

class LocalWebServer : public QObject
{
    Q_OBJECT

public:
    LocalWebServer();
    ~LocalWebServer() override;
    // "http://127.0.0.1:<port>"
    QString address() const;
    // Serves `body` at `path` ("/page.html"); other paths answer 404.
    void serve(const QString &path, const QByteArray &body);
    // Requests to `path` are read and never answered.
    void hang(const QString &path);
    // The paths asked for, in order.
    const QStringList &requests() const { return m_requests; }

private:
    void answer();

    QTcpServer *m_server = nullptr;
    QHash<QString, QByteArray> m_bodies;
    QStringList m_hanging;
    QStringList m_requests;
};

} // namespace kz
