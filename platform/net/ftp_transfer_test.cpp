// FTP retrievals, listings and sizes from a pyftpdlib server on 127.0.0.1
// started by the test.

#include "transfer.h"

#include "tests/support/local_ftp_server.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace kz::net {
namespace {

class FtpTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(m_served.path()).mkpath(QStringLiteral("data/tarifs"));
        m_body = QByteArray(200000, 'z');
        m_body[0] = 'P';
        m_body[199999] = 'K';
        write(QStringLiteral("data/tarifs/tarif plomberie.zip"), m_body);
        write(QStringLiteral("data/browser.bin"), "Tarif [0326].KZB;tarif.zip;/tarifs;Plomberie;\r\n");
        m_server = std::make_unique<LocalFtpServer>(
            m_served.path(), QList<LocalFtpServer::Account>{{QStringLiteral("artisan"), QStringLiteral("s3cret")},
                                                            {QStringLiteral("artisan@127.0.0.1"), QStringLiteral("pw")}});
        if (!m_server->running())
            GTEST_SKIP() << m_server->whyNotRunning().toStdString();
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_served.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString address(const QString &path) const { return ftpAddress(QStringLiteral("127.0.0.1"), m_server->port(), path); }
    TransferOptions account(const QString &user = QStringLiteral("artisan"), const QString &password = QStringLiteral("s3cret")) const
    {
        TransferOptions options;
        options.user = user;
        options.password = password;
        options.timeoutSeconds = 20;
        return options;
    }
    TransferResult fetch(const QString &url, const TransferOptions &options)
    {
        std::optional<TransferResult> result;
        Transfer transfer(url, target(), options, [&result](const TransferResult &done) { result = done; });
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 30000));
        return result.value_or(TransferResult{});
    }
    QString target() const { return m_local.filePath(QStringLiteral("piece.bin")); }
    QByteArray written() const
    {
        QFile file(target());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_served;
    QTemporaryDir m_local;
    QByteArray m_body;
    std::unique_ptr<LocalFtpServer> m_server;
};

TEST_F(FtpTransferTest, AFileIsRetrievedWholeWithItsAnnouncedSize)
{
    int lastPercent = -1;
    std::optional<TransferResult> result;
    Transfer transfer(address(QStringLiteral("data/tarifs/tarif plomberie.zip")), target(), account(),
                      [&result](const TransferResult &done) { result = done; },
                      [&lastPercent](int percent) { lastPercent = percent; });
    ASSERT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 30000));
    EXPECT_TRUE(result->ok) << result->error.toStdString();
    EXPECT_EQ(result->bytes, m_body.size());
    EXPECT_EQ(result->remoteSize, m_body.size());
    EXPECT_EQ(written(), m_body);
    EXPECT_EQ(lastPercent, 100);
    EXPECT_EQ(transfer.receivedBytes(), m_body.size());
}

TEST_F(FtpTransferTest, AFolderListsItsNamesAndAFileGivesItsSizeAlone)
{
    TransferOptions listing = account();
    listing.listNames = true;
    const TransferResult listed = fetch(address(QStringLiteral("data/")), listing);
    ASSERT_TRUE(listed.ok) << listed.error.toStdString();
    QStringList names = QString::fromUtf8(written()).split(QRegularExpression(QStringLiteral("\\r?\\n")), Qt::SkipEmptyParts);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("browser.bin"), QStringLiteral("tarifs")}));

    QFile::remove(target());
    TransferOptions size = account();
    size.sizeOnly = true;
    const TransferResult sized = fetch(address(QStringLiteral("data/tarifs/tarif plomberie.zip")), size);
    ASSERT_TRUE(sized.ok) << sized.error.toStdString();
    EXPECT_EQ(sized.remoteSize, m_body.size());
    EXPECT_FALSE(QFile::exists(target())) << "a size asks for nothing to be written";
}

TEST_F(FtpTransferTest, FailuresLeaveNoFile)
{
    struct Case
    {
        const char *what;
        QString url;
        TransferOptions options;
        QString reason; // how the French reason begins
    };
    TransferOptions small = account();
    small.maxBytes = 1000;
    const QString refusedLogin = QStringLiteral("Connexion refusée : nom d'utilisateur ou mot de passe incorrect.");
    const Case cases[] = {
        {"wrong password", address(QStringLiteral("data/browser.bin")), account(QStringLiteral("artisan"), QStringLiteral("no")),
         refusedLogin},
        {"unknown user", address(QStringLiteral("data/browser.bin")), account(QStringLiteral("personne"), QStringLiteral("x")),
         refusedLogin},
        {"missing file", address(QStringLiteral("data/absent.bin")), account(),
         QStringLiteral("Fichier introuvable sur le serveur.")},
        {"missing folder", address(QStringLiteral("nothere/browser.bin")), account(),
         QStringLiteral("Accès refusé par le serveur.")},
        {"over the size cap", address(QStringLiteral("data/tarifs/tarif plomberie.zip")), small,
         QStringLiteral("Le fichier dépasse la taille admise")},
        {"no server", ftpAddress(QStringLiteral("127.0.0.1"), 1, QStringLiteral("data/browser.bin")), account(),
         QStringLiteral("Connexion au serveur impossible.")},
    };
    for (const Case &c : cases) {
        const TransferResult result = fetch(c.url, c.options);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_TRUE(result.error.startsWith(c.reason)) << c.what << ": " << result.error.toStdString();
        EXPECT_FALSE(QFile::exists(target())) << c.what;
    }
}

TEST_F(FtpTransferTest, ALoginNamingTheHostBehindAProxyReachesThatAccount)
{
    // A user proxy takes "user@host" as the login: this server holds such an account.
    const TransferResult result = fetch(address(QStringLiteral("data/browser.bin")),
                                        account(QStringLiteral("artisan@127.0.0.1"), QStringLiteral("pw")));
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(written().startsWith("Tarif [0326].KZB;"));
}

TEST(FtpAddress, EscapesItsPathAndKeepsTheDefaultPortWhenNoneIsGiven)
{
    EXPECT_EQ(ftpAddress(QStringLiteral("serveur.local"), 0, QStringLiteral("data/a b.zip")),
              QStringLiteral("ftp://serveur.local/data/a%20b.zip"));
    EXPECT_EQ(ftpAddress(QStringLiteral("127.0.0.1"), 2121, QStringLiteral("/data/")),
              QStringLiteral("ftp://127.0.0.1:2121/data/"));
    EXPECT_TRUE(isFtpAddress(QStringLiteral("ftp://h/x")));
    EXPECT_FALSE(isFtpAddress(QStringLiteral("ftp:///x")));
    EXPECT_FALSE(isWebAddress(QStringLiteral("ftp://h/x")));
}

} // namespace
} // namespace kz::net
