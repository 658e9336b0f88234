// Downloads from a server on 127.0.0.1 started by the test, and the links of
// a page.

#include "transfer.h"

#include "tests/support/local_web_server.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace kz::net {
namespace {

// Runs transfers against a local server and checks the reported result, the file left on disk and
// the French error texts, then checks how links and text are taken out of a page. A transfer
// reports through a callback while the event loop turns, so the tests pump the loop with
// qWaitFor() until an optional result is filled. fetch() wraps that wait for tests that need just
// the outcome. The fixture gives each test its own server and temporary folder, and target() names
// the same file on each call. The last two groups and the failure texts call plain functions and
// need no server.
class TransferTest : public ::testing::Test
{
protected:
    // Runs a transfer to its end, letting the event loop turn meanwhile.
    TransferResult fetch(const QString &url, const TransferOptions &options = {})
    {
        // The callback writes into this local by reference, so it is declared before the transfer
        // and destroyed after it.
        std::optional<TransferResult> result;
        Transfer transfer(url, target(), options, [&result](const TransferResult &done) { result = done; });
        // An EXPECT and not an ASSERT, since an ASSERT cannot leave a function that returns a
        // value. After 20 seconds without a report the caller gets a default result.
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 20000));
        return result.value_or(TransferResult{});
    }
    QString target() const { return m_folder.filePath(QStringLiteral("piece.bin")); }
    // A file that cannot be opened and an empty file both give an empty array, so comparing with a
    // non-empty body also proves that the file exists.
    QByteArray written() const
    {
        QFile file(target());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    LocalWebServer m_server;
    QTemporaryDir m_folder;
};

TEST_F(TransferTest, APageIsWrittenWholeIntoItsFile)
{
    // The first and last bytes differ from the filling, so a body that is shifted or loses an end
    // cannot compare equal, as it might with 300000 identical bytes.
    QByteArray body(300000, 'x');
    body[0] = 'P';
    body[299999] = 'K';
    m_server.serve(QStringLiteral("/kzdata01.bin"), body);
    // Outside the range of a percentage: if no progress is ever reported, the check for 100 at the
    // end fails.
    int lastPercent = -1;
    std::optional<TransferResult> result;
    Transfer transfer(m_server.address() + QStringLiteral("/kzdata01.bin"), target(), {},
                      [&result](const TransferResult &done) { result = done; },
                      [&lastPercent](int percent) { lastPercent = percent; });
    EXPECT_TRUE(transfer.running());
    // The lines below dereference the result, so the test has to stop here when none came.
    ASSERT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 20000));
    EXPECT_TRUE(result->ok) << result->error.toStdString();
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->bytes, 300000);
    EXPECT_EQ(written(), body);
    EXPECT_EQ(lastPercent, 100);
    EXPECT_FALSE(transfer.running());
}

TEST_F(TransferTest, FailuresLeaveNoFile)
{
    m_server.serve(QStringLiteral("/big.bin"), QByteArray(5000, 'b'));
    QFile old(target());
    struct Case
    {
        const char *what;
        QString url;
        TransferOptions options;
        QString reason; // how the French reason begins
    };
    // The served body has 5000 bytes, five times this cap. The other cases run with default
    // options.
    TransferOptions small;
    small.maxBytes = 1000;
    // Each case fails for a different reason: the server's answer, the size, the scheme, the
    // connection and the name lookup. Names under .invalid are reserved and never resolve, and the
    // case on port 1 counts on nothing listening there.
    const Case cases[] = {
        {"missing page", m_server.address() + QStringLiteral("/missing.html"), {},
         QStringLiteral("Page introuvable sur le serveur (HTTP 404).")},
        {"over the size cap", m_server.address() + QStringLiteral("/big.bin"), small,
         QStringLiteral("Le fichier dépasse la taille admise")},
        {"not a web address", QStringLiteral("file:///etc/passwd"), {}, QStringLiteral("Adresse refusée")},
        {"no server", QStringLiteral("http://127.0.0.1:1/page.html"), {}, QStringLiteral("Connexion au serveur impossible.")},
        {"unknown server", QStringLiteral("http://serveur.invalid/page.html"), {},
         QStringLiteral("Serveur introuvable : son nom est inconnu.")},
    };
    // The cases share one target path. The file check follows each fetch, so the first label that
    // fails names the case that left a file behind.
    for (const Case &c : cases) {
        const TransferResult result = fetch(c.url, c.options);
        EXPECT_FALSE(result.ok) << c.what;
        // Compared by its beginning because the size and address reasons are given here without
        // their endings.
        EXPECT_TRUE(result.error.startsWith(c.reason)) << c.what << ": " << result.error.toStdString();
        EXPECT_FALSE(QFile::exists(target())) << c.what;
    }
}

TEST(TransferFailureText, NamesTheUsualReasonsInFrenchAndNumbersTheOthers)
{
    // Codes 13 and 99 have no sentence of their own and show the fallback, which carries the
    // number so that the user can still report it.
    const struct
    {
        int code;
        const char *text;
    } cases[] = {
        {6, "Serveur introuvable : son nom est inconnu."},
        {7, "Connexion au serveur impossible."},
        {28, "Le serveur n'a pas répondu à temps."},
        {67, "Connexion refusée : nom d'utilisateur ou mot de passe incorrect."},
        {78, "Fichier introuvable sur le serveur."},
        {9, "Accès refusé par le serveur."},
        {23, "Écriture du fichier reçu impossible."},
        {35, "Connexion sécurisée (SSL) impossible."},
        {60, "Connexion sécurisée (SSL) refusée : le certificat n'a pas pu être vérifié."},
        {13, "Erreur de transfert n° 13."},
        {99, "Erreur de transfert n° 99."},
    };
    // The expected texts are UTF-8 literals with accents, hence fromUtf8(). The code is printed to
    // tell which row failed.
    for (const auto &c : cases)
        EXPECT_EQ(transferFailureText(c.code), QString::fromUtf8(c.text)) << c.code;
    // Status 403 has its own sentence, while 500 gets the general one with the number filled in.
    EXPECT_EQ(httpStatusText(403), QStringLiteral("Accès refusé par le serveur (HTTP 403)."));
    EXPECT_EQ(httpStatusText(500), QStringLiteral("Le serveur a répondu par une erreur (HTTP 500)."));
}

TEST_F(TransferTest, ACancelledOrTimedOutTransferEndsWithoutItsFile)
{
    m_server.hang(QStringLiteral("/slow.html"));
    std::optional<TransferResult> result;
    Transfer transfer(m_server.address() + QStringLiteral("/slow.html"), target(), {},
                      [&result](const TransferResult &done) { result = done; });
    // Lets the event loop turn for a moment, so that cancel() meets a transfer that has had time
    // to start and not one just constructed.
    QTest::qWait(50);
    EXPECT_TRUE(transfer.running());
    transfer.cancel();
    // This has to be checked before the next wait, which turns the loop and lets the report
    // through.
    EXPECT_FALSE(result.has_value()) << "reported from the event loop, not from cancel()";
    ASSERT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 5000));
    EXPECT_TRUE(result->cancelled);
    EXPECT_FALSE(QFile::exists(target()));

    // One second is far below the 20 seconds fetch() waits, so it is the transfer's own limit that
    // ends it and not the test's.
    TransferOptions limited;
    limited.timeoutSeconds = 1;
    const TransferResult late = fetch(m_server.address() + QStringLiteral("/slow.html"), limited);
    EXPECT_FALSE(late.ok);
    // Both endings leave the transfer without a page, and this flag is what tells a timeout from a
    // cancellation by the caller.
    EXPECT_FALSE(late.cancelled);
    EXPECT_EQ(late.error, QStringLiteral("Le serveur n'a pas répondu à temps."));
}

TEST(PageLinks, AreReadInDocumentOrderAndMadeAbsolute)
{
    // Mixes single and double quotes, an upper-case attribute, an area element, an anchor without
    // href, blanks around an address and an unclosed paragraph. The anchor yields no entry and the
    // blanks are dropped.
    const QByteArray page = "<html><body><p><a href='info.html'>Info</a></p>"
                            "<div><a HREF=\"/lists/kzpricelist-03152026.html\">List</a>"
                            "<map><area href='http://mirror.example/kzdata01.bin'></map></div>"
                            "<a name='anchor'>no link</a><a href=' kzdata02.bin '>2</a>"
                            "<p>unclosed <a href=\"sub/kzdata03.bin\">3</a></body>";
    // Relative addresses replace the last part of the base: info.html becomes /upgrade/info.html.
    // A leading slash starts again from the server's root, and a full address keeps its own
    // server.
    EXPECT_EQ(pageLinks(page, QStringLiteral("http://tools.example/upgrade/page.html")),
              (QStringList{"http://tools.example/upgrade/info.html", "http://tools.example/lists/kzpricelist-03152026.html",
                           "http://mirror.example/kzdata01.bin", "http://tools.example/upgrade/kzdata02.bin",
                           "http://tools.example/upgrade/sub/kzdata03.bin"}));
    EXPECT_TRUE(pageLinks(QByteArray(), QStringLiteral("http://x.example/")).isEmpty());
    EXPECT_TRUE(isWebAddress(QStringLiteral("https://x.example/a")));
    EXPECT_FALSE(isWebAddress(QStringLiteral("ftp://x.example/a")));
    EXPECT_FALSE(isWebAddress(QStringLiteral("javascript:alert(1)")));
}

TEST(PageBodyText, IsTheTextOfTheBodyOrThePlainTextItself)
{
    // In the first row the title is left out, the entities are decoded and the br adds nothing, so
    // "ab&amp;c<br>d&lt;e" gives "ab&cd<e". Markup without a body tag loses its leading blanks,
    // whereas plain text keeps even its final line break.
    const struct
    {
        QByteArray page, text;
    } cases[] = {
        {"<html><head><title>T</title></head><body>ab&amp;c<br>d&lt;e</body></html>", "ab&cd<e"},
        {"  <p>no body tag</p>", "no body tag"},
        {"aXb!c\"\r\n", "aXb!c\"\r\n"}, // plain text, bytes kept
        {"", ""},
        {"<html><body></body></html>", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pageBodyText(c.page), c.text) << c.page.toStdString();
}

} // namespace
} // namespace kz::net
