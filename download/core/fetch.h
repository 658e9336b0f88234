#pragma once
// One file fetched from the server into a local path: an FTP retrieval, or
// over HTTP the page that carries the file as transport text (see
// common/pricedb/page_text.h), decoded into the file as it arrives (an HTML
// page is decoded from its body once whole). The file is written beside its
// target and renamed into place. Runs on the caller's event loop; `done` is
// called once, from the event loop.

#include "platform/net/transfer.h"

#include <QString>

#include <functional>
#include <memory>

namespace kz::download {

struct FetchRequest
{
    QString address;
    QString target;
    bool textTransport = false;    // an HTTP page to decode
    net::TransferOptions options;
};

class Fetch
{
public:
    using Done = std::function<void(const QString &error)>; // empty on success
    using Progress = std::function<void(qint64 received, qint64 expected)>;

    Fetch(const FetchRequest &request, Done done, Progress progress = {});
    ~Fetch();
    Fetch(const Fetch &) = delete;
    Fetch &operator=(const Fetch &) = delete;
    void cancel();
    bool running() const;

private:
    void finished(const net::TransferResult &result);

    FetchRequest m_request;
    Done m_done;
    Progress m_progress;
    std::unique_ptr<net::Transfer> m_transfer;
    std::shared_ptr<int> m_pageIsHtml; // -1 not known yet, 0 plain text, 1 HTML
};

// The limits of the catalogue and of an archive.
net::TransferOptions catalogueOptions();
net::TransferOptions archiveOptions();

} // namespace kz::download
