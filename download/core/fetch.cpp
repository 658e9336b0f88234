#include "fetch.h"

#include "common/pricedb/page_text.h"

#include <QFile>
#include <QTimer>

namespace kz::download {

namespace {

QString pagePath(const QString &target)
{
    return target + QStringLiteral(".page");
}

} // namespace

net::TransferOptions catalogueOptions()
{
    net::TransferOptions options;
    options.connectSeconds = 30;
    options.timeoutSeconds = 120;
    options.maxBytes = 16LL << 20;
    return options;
}

net::TransferOptions archiveOptions()
{
    net::TransferOptions options;
    options.connectSeconds = 30;
    options.timeoutSeconds = 3 * 3600;
    // A transport page takes two characters a byte.
    options.maxBytes = 2LL << 30;
    return options;
}

Fetch::Fetch(const FetchRequest &request, Done done, Progress progress)
    : m_request(request), m_done(std::move(done)), m_progress(std::move(progress))
{
    QFile::remove(request.target);
    const QString into = request.textTransport ? pagePath(request.target) : request.target;
    m_transfer = std::make_unique<net::Transfer>(
        request.address, into, request.options, [this](const net::TransferResult &result) { finished(result); },
        [this](int) {
            if (m_progress && m_transfer)
                m_progress(m_transfer->receivedBytes(), m_transfer->expectedBytes());
        });
}

Fetch::~Fetch() = default;

void Fetch::cancel()
{
    if (m_transfer)
        m_transfer->cancel();
}

bool Fetch::running() const
{
    return m_transfer && m_transfer->running();
}

void Fetch::finished(const net::TransferResult &result)
{
    QString error;
    if (!result.ok) {
        error = result.error;
    } else if (m_request.textTransport) {
        const QString page = pagePath(m_request.target);
        QFile file(page);
        QByteArray head;
        if (file.open(QIODevice::ReadOnly))
            head = file.peek(4096);
        file.close();
        // A page whose text starts with a tag is read as HTML for its body;
        // a plain text page is decoded as it streams.
        if (head.trimmed().startsWith('<')) {
            if (!file.open(QIODevice::ReadOnly)) {
                error = file.errorString();
            } else {
                const QByteArray bytes = decodePageText(net::pageBodyText(file.readAll()));
                file.close();
                QFile out(m_request.target);
                if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                    error = out.errorString();
            }
        } else if (!decodePageTextFile(page, m_request.target)) {
            error = QStringLiteral("decode");
        }
        QFile::remove(page);
        if (!error.isEmpty())
            QFile::remove(m_request.target);
    }
    Done done = m_done;
    if (done)
        done(error);
}

} // namespace kz::download
