#pragma once
// The network layer: one HTTP or HTTPS GET, or one FTP retrieval or listing,
// written into a file, and the links of an HTML page.
//
// - A Transfer runs on the thread that starts it, driven by a timer of that
//   thread's event loop: nothing waits and no event loop is nested; the
//   caller learns the end through its `done` callback, called once, from the
//   event loop (never from inside the constructor or cancel()).
// - Only http, https and ftp addresses are taken; redirections are followed
//   to http and https only. FTP runs in passive mode; the login goes in the
//   options, never in the address.
// - The file is written beside the target and renamed into place when the
//   transfer ends well: a failed or cancelled transfer leaves no target.
// - A transfer stops at its size cap and at its time limit.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kz::net {

struct TransferOptions
{
    int timeoutSeconds = 0;        // the whole transfer; 0: no limit
    int connectSeconds = 10;       // reaching the server
    qint64 maxBytes = 64LL << 20;  // the largest body taken
    // FTP: the account (empty user: anonymous) and what is asked of the path.
    QString user;
    QString password;
    bool listNames = false;        // the names of the folder, one a line
    bool sizeOnly = false;         // the size of the file alone: nothing is written
    // When set, what is written of each piece received (the size cap counts
    // what was received).
    std::function<QByteArray(const char *data, qint64 size)> transform;
};

struct TransferResult
{
    bool ok = false;
    bool cancelled = false;
    int status = 0;           // HTTP status, 0 when none came
    qint64 bytes = 0;         // bytes written
    qint64 remoteSize = -1;   // the size the server announced, -1 when none
    QString error;            // what went wrong, for a message
};

class Transfer
{
public:
    using Done = std::function<void(const TransferResult &)>;
    using Progress = std::function<void(int percent)>;

    // Starts reading `url` into `targetPath`.
    Transfer(const QString &url, const QString &targetPath, const TransferOptions &options, Done done,
             Progress progress = {});
    ~Transfer(); // cancels a running transfer without calling `done`
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    bool running() const;
    // Stops the transfer; `done` is called with `cancelled`.
    void cancel();
    // The bytes received so far, and the size the server announced (-1: none).
    qint64 receivedBytes() const;
    qint64 expectedBytes() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// The French reason of a failed transfer for the user, from libcurl's result
// code: the reasons a user meets (server unreachable or unknown, no answer
// in time, login refused, file missing or refused, file not written, secure
// connection failed) in words, any other with its number.
QString transferFailureText(int curlCode);
// The French reason of an HTTP status of 400 or more, with its number.
QString httpStatusText(int status);

// Whether `url` is an http or https address.
bool isWebAddress(const QString &url);
// Whether `url` is an ftp address with a host.
bool isFtpAddress(const QString &url);
// "ftp://host:port/path" from its parts; the path's segments are escaped and
// a port of 0 leaves the default one.
QString ftpAddress(const QString &host, int port, const QString &path);
// The addresses of the page's links (href of a and area elements), in
// document order, made absolute against `baseUrl`.
QStringList pageLinks(const QByteArray &html, const QString &baseUrl);
// The text a browser shows of a page's body (UTF-8, entities resolved);
// a text that is no HTML page comes back as it is.
QByteArray pageBodyText(const QByteArray &page);

} // namespace kz::net
