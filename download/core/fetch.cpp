/*
 * Fetches one address into a local file and reports the outcome through a callback. For transport
 * text, a transform set up in the constructor looks at the first non-blank byte: plain text is
 * decoded chunk by chunk, while an HTML page is stored raw and decoded by finished, which rewrites
 * the target. The transform and finished share that decision through m_pageIsHtml.
 */
#include "fetch.h"

#include "common/pricedb/page_text.h"

#include <QFile>
#include <QTimer>

#include <utility>

namespace kz::download {

net::TransferOptions catalogueOptions()
{
    net::TransferOptions options;
    // Half a minute to connect, two minutes in all and 16 MiB at most.
    options.connectSeconds = 30;
    options.timeoutSeconds = 120;
    options.maxBytes = 16LL << 20;
    return options;
}

net::TransferOptions archiveOptions()
{
    net::TransferOptions options;
    options.connectSeconds = 30;
    // Three hours, 10800 seconds.
    options.timeoutSeconds = 3 * 3600;
    // A transport page takes two characters a byte.
    options.maxBytes = 2LL << 30;
    return options;
}

Fetch::Fetch(const FetchRequest &request, Done done, Progress progress)
    : m_request(request), m_done(std::move(done)), m_progress(std::move(progress))
{
    // A file left from an earlier fetch must not pass for the result of this one.
    QFile::remove(request.target);
    net::TransferOptions options = request.options;
    if (request.textTransport) {
        // A plain transport text is decoded as it comes; a page that starts
        // with a tag is kept whole and its body decoded at the end.
        auto decoder = std::make_shared<PageTextDecoder>();
        auto head = std::make_shared<QByteArray>();
        m_pageIsHtml = std::make_shared<int>(-1);
        options.transform = [decoder, head, html = m_pageIsHtml](const char *data, qint64 size) {
            if (*html < 0) {
                head->append(data, size);
                const QByteArray start = head->trimmed();
                // Blanks alone decide nothing and are kept back. With "\r\n" and then "<ht", the
                // second chunk settles on HTML and "\r\n<ht" is passed on whole.
                if (start.isEmpty())
                    return QByteArray();
                *html = start.startsWith('<') ? 1 : 0;
                const QByteArray pending = std::exchange(*head, QByteArray());
                return *html ? pending : decoder->feed(pending.constData(), pending.size());
            }
            return *html ? QByteArray(data, size) : decoder->feed(data, size);
        };
    }
    m_transfer = std::make_unique<net::Transfer>(
        request.address, request.target, options, [this](const net::TransferResult &result) { finished(result); },
        [this](int) {
            // m_transfer is still null if progress is reported while the transfer is being
            // constructed.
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
    } else if (m_request.textTransport && m_pageIsHtml && *m_pageIsHtml == 1) {
        QFile file(m_request.target);
        QByteArray bytes;
        if (!file.open(QIODevice::ReadOnly)) {
            error = file.errorString();
        } else {
            bytes = decodePageText(net::pageBodyText(file.readAll()));
            // Closed first, because the same path is then truncated and written with the decoded
            // bytes.
            file.close();
            QFile out(m_request.target);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush())
                error = out.errorString();
        }
        if (!error.isEmpty())
            QFile::remove(m_request.target);
    }
    // The local copy keeps the function alive if the callback destroys this Fetch; no member is
    // touched after the call.
    Done done = m_done;
    if (done)
        done(error);
}

} // namespace kz::download
