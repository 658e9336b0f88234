#include "transfer.h"
#include "platform/sys/durable_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <cctype>

#include <curl/curl.h>
#include <libxml/HTMLparser.h>

namespace kz::net {

namespace {

constexpr int kTickMs = 10;
constexpr int kBusyMs = 8;

void initialiseCurl()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

struct Transfer::State
{
    CURLM *multi = nullptr;
    CURL *easy = nullptr;
    curl_slist *headers = nullptr;
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<QTimer> timer;
    Done done;
    Progress progress;
    qint64 maxBytes = 0;
    qint64 written = 0;
    qint64 expected = -1;
    bool ftp = false;
    bool sizeOnly = false;
    std::function<QByteArray(const char *, qint64)> transform;
    int lastPercent = -1;
    bool tooLarge = false;
    bool writeFailed = false;
    bool finished = false;

    ~State() { release(); }

    void release()
    {
        if (timer)
            timer->stop();
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        if (headers)
            curl_slist_free_all(headers);
        headers = nullptr;
        easy = nullptr;
        multi = nullptr;
        if (file)
            file->cancelWriting();
        file.reset();
    }

    static size_t write(char *data, size_t size, size_t count, void *user)
    {
        auto *self = static_cast<State *>(user);
        const qint64 length = qint64(size * count);
        if (self->written + length > self->maxBytes) {
            self->tooLarge = true;
            return 0;
        }
        if (self->transform) {
            const QByteArray out = self->transform(data, length);
            if (self->file->write(out) != out.size()) {
                self->writeFailed = true;
                return 0;
            }
        } else if (self->file->write(data, length) != length) {
            self->writeFailed = true;
            return 0;
        }
        self->written += length;
        return size_t(length);
    }

    // Ends the transfer and reports it from the event loop.
    void finish(const std::shared_ptr<State> &self, TransferResult result)
    {
        if (finished)
            return;
        finished = true;
        if (timer)
            timer->stop();
        if (result.ok && sizeOnly) {
            file->cancelWriting();
            file.reset();
        }
        if (result.ok && file) {
            if (!sys::commitDurably(*file, &result.error))
                result.ok = false;
            file.reset();
        }
        result.bytes = written;
        release();
        std::weak_ptr<State> weak = self;
        QTimer::singleShot(0, [weak, result] {
            if (auto state = weak.lock())
                if (state->done)
                    state->done(result);
        });
    }

    void tick(const std::shared_ptr<State> &self)
    {
        // Reads what arrives for a few milliseconds of the tick: a whole
        // socket buffer every tick would bound a fast transfer by the tick.
        int running = 0;
        QElapsedTimer busy;
        busy.start();
        do {
            curl_multi_perform(multi, &running);
            if (!running)
                break;
            int ready = 0;
            curl_multi_wait(multi, nullptr, 0, 1, &ready);
        } while (busy.elapsed() < kBusyMs);
        curl_off_t total = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        expected = total >= 0 ? qint64(total) : -1;
        if (progress) {
            const int percent = total > 0 ? int(std::min<qint64>(100, written * 100 / total)) : 0;
            if (percent != lastPercent) {
                lastPercent = percent;
                progress(percent);
            }
        }
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            TransferResult result;
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            result.status = int(status);
            result.remoteSize = expected;
            const CURLcode code = message->data.result;
            if (tooLarge)
                result.error = QStringLiteral("Le fichier dépasse la taille admise (%1 octets).").arg(maxBytes);
            else if (writeFailed)
                result.error = transferFailureText(CURLE_WRITE_ERROR)
                               + (file ? QStringLiteral(" (%1)").arg(file->errorString()) : QString());
            else if (code != CURLE_OK)
                result.error = transferFailureText(code);
            else if (!ftp && status >= 400)
                result.error = httpStatusText(int(status));
            else
                result.ok = true;
            finish(self, result);
            return;
        }
    }
};

QString transferFailureText(int curlCode)
{
    switch (curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Serveur introuvable : son nom est inconnu.");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("Proxy introuvable : son nom est inconnu.");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Connexion au serveur impossible.");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Le serveur n'a pas répondu à temps.");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Connexion refusée : nom d'utilisateur ou mot de passe incorrect.");
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return QStringLiteral("Fichier introuvable sur le serveur.");
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("Accès refusé par le serveur.");
    case CURLE_WRITE_ERROR:
        return QStringLiteral("Écriture du fichier reçu impossible.");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Connexion sécurisée (SSL) impossible.");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("Connexion sécurisée (SSL) refusée : le certificat n'a pas pu être vérifié.");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return QStringLiteral("La connexion au serveur a été interrompue.");
    case CURLE_GOT_NOTHING:
        return QStringLiteral("Le serveur n'a rien répondu.");
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("Le fichier n'a été reçu qu'en partie.");
    case CURLE_FILESIZE_EXCEEDED:
        return QStringLiteral("Le fichier dépasse la taille admise.");
    default:
        return QStringLiteral("Erreur de transfert n° %1.").arg(curlCode);
    }
}

QString httpStatusText(int status)
{
    if (status == 404 || status == 410)
        return QStringLiteral("Page introuvable sur le serveur (HTTP %1).").arg(status);
    if (status == 401 || status == 403 || status == 407)
        return QStringLiteral("Accès refusé par le serveur (HTTP %1).").arg(status);
    return QStringLiteral("Le serveur a répondu par une erreur (HTTP %1).").arg(status);
}

Transfer::Transfer(const QString &url, const QString &targetPath, const TransferOptions &options, Done done,
                   Progress progress)
    : m_state(std::make_shared<State>())
{
    initialiseCurl();
    State &state = *m_state;
    state.done = std::move(done);
    state.progress = std::move(progress);
    state.maxBytes = options.maxBytes;
    state.transform = options.transform;
    const auto refuse = [this](const QString &error) {
        TransferResult result;
        result.error = error;
        m_state->finish(m_state, result);
    };
    state.ftp = isFtpAddress(url);
    state.sizeOnly = state.ftp && options.sizeOnly;
    if (!isWebAddress(url) && !state.ftp) {
        refuse(QStringLiteral("Adresse refusée (ni http, ni https, ni ftp) : %1").arg(url));
        return;
    }
    state.file = std::make_unique<QSaveFile>(targetPath);
    if (!state.file->open(QIODevice::WriteOnly)) {
        refuse(state.file->errorString());
        return;
    }
    state.multi = curl_multi_init();
    state.easy = curl_easy_init();
    if (!state.multi || !state.easy) {
        refuse(QStringLiteral("Le transfert n'a pas pu démarrer."));
        return;
    }
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(state.easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(state.easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(state.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(state.easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(state.easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(state.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(state.easy, CURLOPT_CONNECTTIMEOUT, long(options.connectSeconds));
    if (options.timeoutSeconds > 0)
        curl_easy_setopt(state.easy, CURLOPT_TIMEOUT, long(options.timeoutSeconds));
    curl_easy_setopt(state.easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    curl_easy_setopt(state.easy, CURLOPT_WRITEFUNCTION, &State::write);
    curl_easy_setopt(state.easy, CURLOPT_WRITEDATA, m_state.get());
    if (state.ftp) {
        const QByteArray user = options.user.toUtf8();
        const QByteArray password = options.password.toUtf8();
        if (!options.user.isEmpty()) {
            curl_easy_setopt(state.easy, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(state.easy, CURLOPT_PASSWORD, password.constData());
        }
        curl_easy_setopt(state.easy, CURLOPT_FTP_USE_EPSV, 1L);
        curl_easy_setopt(state.easy, CURLOPT_TRANSFERTEXT, 0L);
        if (options.listNames)
            curl_easy_setopt(state.easy, CURLOPT_DIRLISTONLY, 1L);
        if (state.sizeOnly)
            curl_easy_setopt(state.easy, CURLOPT_NOBODY, 1L);
    }
    // Neither read from nor written to any cache.
    static const char *const noCache[] = {"Cache-Control: no-cache", "Pragma: no-cache"};
    for (const char *header : noCache)
        state.headers = curl_slist_append(state.headers, header);
    curl_easy_setopt(state.easy, CURLOPT_HTTPHEADER, state.headers);
    curl_multi_add_handle(state.multi, state.easy);
    state.timer = std::make_unique<QTimer>();
    state.timer->setInterval(kTickMs);
    std::weak_ptr<State> weak = m_state;
    QObject::connect(state.timer.get(), &QTimer::timeout, [weak] {
        if (auto locked = weak.lock())
            locked->tick(locked);
    });
    state.timer->start();
}

Transfer::~Transfer()
{
    if (m_state) {
        m_state->done = nullptr;
        m_state->release();
    }
}

bool Transfer::running() const
{
    return m_state && !m_state->finished;
}

void Transfer::cancel()
{
    if (!m_state || m_state->finished)
        return;
    TransferResult result;
    result.cancelled = true;
    result.error = QStringLiteral("Transfert annulé.");
    m_state->finish(m_state, result);
}

qint64 Transfer::receivedBytes() const
{
    return m_state ? m_state->written : 0;
}

qint64 Transfer::expectedBytes() const
{
    return m_state ? m_state->expected : -1;
}

bool isFtpAddress(const QString &url)
{
    const QUrl parsed(url.trimmed());
    return parsed.isValid() && parsed.scheme().toLower() == QLatin1String("ftp") && !parsed.host().isEmpty();
}

QString ftpAddress(const QString &host, int port, const QString &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(host.trimmed());
    if (port > 0)
        url.setPort(port);
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    return QString::fromUtf8(url.toEncoded());
}

bool isWebAddress(const QString &url)
{
    const QUrl parsed(url.trimmed());
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !parsed.host().isEmpty();
}

QStringList pageLinks(const QByteArray &html, const QString &baseUrl)
{
    QStringList links;
    if (html.isEmpty())
        return links;
    htmlDocPtr document = htmlReadMemory(html.constData(), int(html.size()), nullptr, nullptr,
                                         HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
                                             | HTML_PARSE_NONET);
    if (!document)
        return links;
    const QUrl base(baseUrl);
    // Depth first, in document order, without recursion.
    QList<xmlNodePtr> pending;
    if (xmlNodePtr root = xmlDocGetRootElement(document))
        pending << root;
    while (!pending.isEmpty()) {
        xmlNodePtr node = pending.takeLast();
        if (node->type == XML_ELEMENT_NODE) {
            const char *name = reinterpret_cast<const char *>(node->name);
            if (qstricmp(name, "a") == 0 || qstricmp(name, "area") == 0) {
                if (xmlChar *href = xmlGetProp(node, reinterpret_cast<const xmlChar *>("href"))) {
                    const QString target = QString::fromUtf8(reinterpret_cast<const char *>(href)).trimmed();
                    xmlFree(href);
                    if (!target.isEmpty())
                        links << base.resolved(QUrl(target)).toString();
                }
            }
        }
        QList<xmlNodePtr> children;
        for (xmlNodePtr child = node->children; child; child = child->next)
            children << child;
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending << *it;
    }
    xmlFreeDoc(document);
    return links;
}

QByteArray pageBodyText(const QByteArray &page)
{
    // A page starts with its first tag; anything else is plain text.
    qsizetype first = 0;
    while (first < page.size() && std::isspace(static_cast<unsigned char>(page.at(first))))
        ++first;
    if (first == page.size() || page.at(first) != '<')
        return page;
    htmlDocPtr document = htmlReadMemory(page.constData(), int(page.size()), nullptr, nullptr,
                                         HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
                                             | HTML_PARSE_NONET);
    if (!document)
        return {};
    xmlNodePtr root = xmlDocGetRootElement(document);
    xmlNodePtr body = nullptr;
    // The body: a child of the root element (the parser adds one when the page has none).
    for (xmlNodePtr child = root ? root->children : nullptr; child && !body; child = child->next)
        if (child->type == XML_ELEMENT_NODE && qstricmp(reinterpret_cast<const char *>(child->name), "body") == 0)
            body = child;
    QByteArray text;
    if (xmlNodePtr from = body ? body : root) {
        if (xmlChar *content = xmlNodeGetContent(from)) {
            text = QByteArray(reinterpret_cast<const char *>(content));
            xmlFree(content);
        }
    }
    xmlFreeDoc(document);
    return text;
}

} // namespace kz::net
