// The catalogue's lines, the local bases beside it, the server account and
// the rate texts.

#include "catalogue.h"
#include "connection.h"

#include "common/databases/price_databases.h"
#include "common/download_servers.h"
#include "common/settings_file.h"

#include "common/pricedb/page_text.h"
#include "tests/support/language_file.h"
#include "tests/support/page_text_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kz::download {
namespace {

// Sends one line per case through readCatalogue and then catalogueRows. A line can end in three
// ways: it gives a row, it is kept but gives no row, or it is refused and lands in skipped.
TEST(Catalogue, LinesGiveTheirRowsAndUnsafeNamesAreSkipped)
{
    struct Case
    {
        const char *line;
        const char *category;   // the category the row is listed in
        const char *text;       // "" when the line gives no row
        const char *path;
        int numericDate;
        bool skipped;
    };
    // Month 13, the extension .DOC and a name without a date code leave a kept line without a row,
    // because only datedBaseOf objects. A ".." path, a backslash or a control character refuses
    // the line itself. In "Tar\x01if" the escape ends before the "i", which is no hexadecimal
    // digit.
    const Case cases[] = {
        {"Tarif [0304].KZB;tarif.zip;/tarifs;Plomberie;", "Plomberie", "Tarif.kzb", "/tarifs/tarif.zip", 20040003, false},
        {"  TARIF ÉLEC [0125].kzb ; Elec.ZIP ; /Tarifs ; Électricité ;", "Électricité", "Tarif Élec.kzb",
         "/tarifs/elec.zip", 20250001, false},
        {"Groupes [1226].GRP;groupes.zip;/g;Plomberie;", "Plomberie", "Groupes.grp", "/g/groupes.zip", 20260012, false},
        // The year rule of the dated databases: [0126] is January 2026.
        {"Tarif [0126].KZB;t.zip;/t;Plomberie;", "Plomberie", "Tarif.kzb", "/t/t.zip", 20260001, false},
        // The fourth field without its ";" is no field: no category.
        {"Tarif [0304].KZB;tarif.zip;/tarifs;Plomberie", "", "Tarif.kzb", "/tarifs/tarif.zip", 20040003, false},
        {"Tarif [1304].KZB;tarif.zip;/tarifs;Plomberie;", "Plomberie", "", "", 0, false},
        {"Tarif [0304].DOC;tarif.zip;/tarifs;Plomberie;", "Plomberie", "", "", 0, false},
        {"Tarif.KZB;tarif.zip;/tarifs;Plomberie;", "Plomberie", "", "", 0, false},
        {"../x.kzb;x.zip;/tarifs;Plomberie;", "Plomberie", "", "", 0, true},
        {"Tarif [0304].KZB;../../x.zip;/tarifs;Plomberie;", "Plomberie", "", "", 0, true},
        {"Tarif [0304].KZB;tarif.zip;/tarifs/../../etc;Plomberie;", "Plomberie", "", "", 0, true},
        {"Tarif [0304].KZB;a\\b.zip;/tarifs;Plomberie;", "Plomberie", "", "", 0, true},
        {"Tar\x01if [0304].KZB;tarif.zip;/tarifs;Plomberie;", "Plomberie", "", "", 0, true},
    };
    for (const Case &c : cases) {
        // The CRLF ending makes each case also prove that the carriage return is removed before
        // control characters are looked for. The empty piece after the last line break must not
        // count as a line.
        const Catalogue catalogue = readCatalogue(QByteArray(c.line) + "\r\n");
        EXPECT_EQ(catalogue.skipped.size(), c.skipped ? 1 : 0) << c.line;
        // The category is decoded from UTF-8 as the catalogue is, otherwise "Électricité" would
        // not compare equal. The callback finds no local base, which is why NotLocal is expected
        // below.
        const QList<BaseRow> rows = catalogueRows(catalogue, QString::fromUtf8(c.category),
                                                  [](const QString &) { return false; });
        if (QByteArray(c.text).isEmpty()) {
            EXPECT_TRUE(rows.isEmpty()) << c.line;
            continue;
        }
        // Stops the test here when the row is missing, since the next checks read rows[0].
        ASSERT_EQ(rows.size(), 1) << c.line;
        EXPECT_EQ(rows[0].text, QString::fromUtf8(c.text)) << c.line;
        EXPECT_EQ(rows[0].path, QString::fromUtf8(c.path)) << c.line;
        EXPECT_EQ(rows[0].numericDate, c.numericDate) << c.line;
        EXPECT_EQ(rows[0].smallIcon, int(BaseRow::NotLocal)) << c.line;
        // 20040003 / 10000 is 2004, the year that must end the shown date. The month's name before
        // it is not checked.
        EXPECT_TRUE(rows[0].shownDate.endsWith(QString::number(c.numericDate / 10000))) << c.line;
    }
}

// Covers the order of first appearance, exact comparison and the limit of 25, with one category
// more than that as the overflow.
TEST(Catalogue, CategoriesAreKeptInOrderUpToTwentyFive)
{
    // "Plomberie" and "plomberie" differ in case and count as two, the line of C has an empty
    // category and adds none, and the line of D repeats the first.
    QByteArray text = "A [0304].KZB;a.zip;/a;Plomberie;\nB [0304].KZB;b.zip;/b;plomberie;\nC [0304].KZB;c.zip;/c;;\n"
                      "D [0304].KZB;d.zip;/d;Plomberie;\n";
    Catalogue catalogue = readCatalogue(text);
    EXPECT_EQ(catalogue.categories, (QStringList{"Plomberie", "plomberie"}));
    // Numbers 3 to 25 add 23 categories to the two already there, which fills the list exactly
    // without raising the flag.
    for (int i = 3; i <= 25; ++i)
        text += QStringLiteral("T%1 [0304].KZB;t.zip;/t;Cat%1;\n").arg(i).toUtf8();
    catalogue = readCatalogue(text);
    EXPECT_EQ(catalogue.categories.size(), 25);
    EXPECT_FALSE(catalogue.tooManyCategories);
    // The sum is a new byte array holding a 26th category; only this one sets tooManyCategories.
    catalogue = readCatalogue(text + "Z [0304].KZB;z.zip;/z;Vingt-sixième;\n");
    EXPECT_TRUE(catalogue.tooManyCategories);
    EXPECT_TRUE(readCatalogue(QByteArray()).categories.isEmpty());
}

TEST(Catalogue, FieldsCountOnlyWhenASemicolonFollows)
{
    EXPECT_EQ(catalogueField(QStringLiteral(" a ; b ;c"), 0), QStringLiteral("a"));
    EXPECT_EQ(catalogueField(QStringLiteral(" a ; b ;c"), 1), QStringLiteral("b"));
    EXPECT_EQ(catalogueField(QStringLiteral(" a ; b ;c"), 2), QString());
    EXPECT_EQ(catalogueField(QString(), 0), QString());
    // The dot does not start a word, so the extension comes out in lower case.
    EXPECT_EQ(properCase(QStringLiteral("tARIF pLOMBERIE.KZB")), QStringLiteral("Tarif Plomberie.kzb"));
}

// Builds a folder of empty files, since only their names matter, and follows the local list from
// reading it to marking it against two offered rows.
TEST(LocalBases, TheNewestOfEachBaseIsListedAndMarkedWhenTheServerHasNewer)
{
    QTemporaryDir folder;
    // Opening for writing creates the file, and the temporary QFile closes it at once. The names
    // hold two versions of one base, another base, a name without a date and a code whose month is
    // not a number.
    for (const char *name : {"Tarif [0103].KZB", "Tarif [0104].KZB", "Autre [0304].kzb", "Sans date.KZB", "Tarif [xx04].KZB"})
        QFile(folder.filePath(QLatin1String(name))).open(QIODevice::WriteOnly);
    QList<BaseRow> local = localBases(folder.path());
    // The two versions of "Tarif" merge into one row, "Autre" gives the other, and the last two
    // names are dropped. The assertion also guards the search that follows.
    ASSERT_EQ(local.size(), 2);
    const auto tarif = std::find_if(local.begin(), local.end(), [](const BaseRow &r) { return r.text == QLatin1String("Tarif.kzb"); });
    ASSERT_NE(tarif, local.end());
    EXPECT_EQ(tarif->numericDate, 20040001);
    // The file on disk ends in ".KZB"; localFile holds the name after properCase, so its extension
    // is expected in lower case.
    EXPECT_EQ(tarif->localFile, QStringLiteral("Tarif [0104].kzb"));
    BaseRow newer;
    // Upper case here proves that names match regardless of case. The date 20040003 is later than
    // the local 20040001, so the row turns outdated.
    newer.text = QStringLiteral("TARIF.KZB");
    newer.numericDate = 20040003;
    BaseRow same;
    same.text = QStringLiteral("Autre.kzb");
    // Equal to the date of "Autre [0304].kzb": only a strictly newer offer marks a local row, so
    // this one keeps its icon.
    same.numericDate = 20040003;
    markOutdatedLocalBases(local, {newer, same});
    for (const BaseRow &row : local)
        EXPECT_EQ(row.smallIcon, row.text == QLatin1String("Tarif.kzb") ? int(BaseRow::Outdated) : int(BaseRow::Local));
    EXPECT_TRUE(localBaseExists(folder.path(), QStringLiteral("Tarif.kzb")));
    EXPECT_FALSE(localBaseExists(folder.path(), QStringLiteral("Nouveau.kzb")));
    EXPECT_TRUE(localBaseExists(folder.path(), QStringLiteral("a.kz"))) << "a name too short counts as existing";
}

// The units step by 1024: 2048 over 2 is 1024 and reads "1.0 KBps", 3145728 is 3 x 1024 x 1024 and
// reads "3.0 MBps", while 1000 is still written in bytes.
TEST(TransferRate, IsWrittenInBytesKilobytesOrMegabytes)
{
    EXPECT_EQ(transferRateText(1000, 1), QStringLiteral("1000 Bps"));
    EXPECT_EQ(transferRateText(2048, 2), QStringLiteral("1.0 KBps"));
    EXPECT_EQ(transferRateText(3145728, 1), QStringLiteral("3.0 MBps"));
    // A duration of 0.4 and a count of zero give an empty text instead of a rate.
    EXPECT_EQ(transferRateText(5000, 0.4), QString());
    EXPECT_EQ(transferRateText(0, 3), QString());
}

// Gives each connection test the same maker servers and fresh settings. Both are shared by the
// whole program, so they are set again before each test.
class ConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        MakerServers makers;
        makers.server1Name = QStringLiteral("web1.fabricant.test");
        makers.server1FtpName = QStringLiteral("ftp1.fabricant.test");
        makers.server1User = QStringLiteral("compte1");
        makers.server1Password = QStringLiteral("mdp1");
        makers.server2Name = QStringLiteral("web2.fabricant.test");
        setMakerServersForTests(makers);
        Settings = SharedSettings{};
        // Sixteen stars are a mark and not a real login: with a maker server the tests expect the
        // maker's first account in their place, with another host an empty user.
        const QString stars(16, QLatin1Char('*'));
        for (DownloadServer &server : Settings.downloadServers)
            server = {QStringLiteral("web2.fabricant.test"), stars, stars, QStringLiteral("**"), QStringLiteral("/data")};
    }
    // Clears the maker servers only. Settings keeps what the test left until the next SetUp
    // replaces it.
    void TearDown() override { setMakerServersForTests({}); }
};

// Each step changes Settings and then calls currentConnection() again to see the effect. Later
// steps build on values left by earlier ones, such as port 8080, so their order matters.
TEST_F(ConnectionTest, TheStoredServerChoosesModeFolderAndAccount)
{
    Connection c = currentConnection();
    EXPECT_TRUE(c.internetMode);
    EXPECT_EQ(c.folderNumber, 9);
    // The stored server is the maker's second web name, yet the login is expected at the FTP name
    // of the first, with the first account.
    EXPECT_EQ(c.main.host, QStringLiteral("ftp1.fabricant.test"));
    EXPECT_EQ(c.main.user, QStringLiteral("compte1"));
    EXPECT_TRUE(c.makerServer);

    // A loopback address with its own port and a login of stars: internet mode must go off, and
    // port 2121 must appear in both addresses.
    Settings.downloadServers[0] = {QStringLiteral("127.0.0.1"), QString(16, QLatin1Char('*')), QStringLiteral("pw"),
                                   QStringLiteral("2121"), QStringLiteral("/data")};
    c = currentConnection();
    EXPECT_FALSE(c.internetMode);
    EXPECT_EQ(c.folderNumber, 10);
    EXPECT_EQ(c.main.user, QString()) << "sixteen stars are no login";
    EXPECT_EQ(c.main.port, 2121);
    EXPECT_EQ(catalogueAddress(c), QStringLiteral("ftp://127.0.0.1:2121/data/browser.bin"));
    EXPECT_EQ(archiveAddress(c, QStringLiteral("/tarifs/tarif.zip")), QStringLiteral("ftp://127.0.0.1:2121/data/tarifs/tarif.zip"));

    Settings.serverUserDefinedChoice = true;
    Settings.httpTransferMode = true;
    // The prefix "USERDEFINED:" must be dropped and the host put in lower case. The port "**" adds
    // nothing to the address, and over HTTP both the catalogue and the archive are asked for under
    // names ending in ".htm".
    Settings.downloadServers[0] = {QStringLiteral("USERDEFINED:Tarifs.Test"), QStringLiteral("u"), QStringLiteral("p"),
                                   QStringLiteral("**"), QStringLiteral("/httpdata")};
    c = currentConnection();
    EXPECT_TRUE(c.internetMode);
    EXPECT_FALSE(c.makerServer);
    EXPECT_EQ(c.main.host, QStringLiteral("tarifs.test"));
    EXPECT_EQ(catalogueAddress(c), QStringLiteral("http://tarifs.test/httpdata/browser.htm"));
    EXPECT_EQ(archiveAddress(c, QStringLiteral("/tarifs/tarif.zip")), QStringLiteral("http://tarifs.test/httpdata/tarifs/tarif.htm"));
    Settings.downloadServers[0].port = QStringLiteral("21");
    EXPECT_EQ(catalogueAddress(currentConnection()), QStringLiteral("http://tarifs.test/httpdata/browser.htm"))
        << "the FTP port the settings store for none is no HTTP port";
    Settings.downloadServers[0].port = QStringLiteral("8080");
    EXPECT_EQ(catalogueAddress(currentConnection()), QStringLiteral("http://tarifs.test:8080/httpdata/browser.htm"));
    // The discount file: from the main folder, or over HTTP from the main
    // host under the second server's folder, or by FTP from the second host.
    EXPECT_EQ(discountAddress(currentConnection(), false), QStringLiteral("http://tarifs.test:8080/httpdata/remises.htm"));
    // The folder "*" names no folder of its own, so the second server's discount file is still
    // expected under the main folder "/httpdata".
    Settings.downloadServers[1] = {QStringLiteral("Bureau.Test"), QStringLiteral("b"), QStringLiteral("q"),
                                   QStringLiteral("2100"), QStringLiteral("*")};
    c = currentConnection();
    EXPECT_EQ(c.second.host, QStringLiteral("bureau.test"));
    EXPECT_EQ(discountAddress(c, true), QStringLiteral("http://tarifs.test:8080/httpdata/remises.htm"));
    // A real folder replaces only the path; over HTTP the host and port stay those of the main
    // server.
    Settings.downloadServers[1].folder = QStringLiteral("/societe");
    EXPECT_EQ(discountAddress(currentConnection(), true), QStringLiteral("http://tarifs.test:8080/societe/remises.htm"));
    // By FTP the same settings lead to the second host with its own port 2100, and the file name
    // ends in ".bin".
    Settings.httpTransferMode = false;
    EXPECT_EQ(discountAddress(currentConnection(), true), QStringLiteral("ftp://bureau.test:2100/societe/remises.bin"));
    Settings.downloadServers[1] = {};

    setMakerServersForTests({});
    Settings = SharedSettings{};
    EXPECT_FALSE(currentConnection().refusal.isEmpty()) << "no maker server on this machine: the settings first";
}

// Runs both logins, to the main server and to the second one, through each proxy mode. The three
// proxy settings are overwritten in each round, so no case depends on the one before.
TEST_F(ConnectionTest, ProxyModesLogInThroughTheProxyOrAreRefused)
{
    struct Case
    {
        const char *mode;
        const char *port;
        QString host;
        // 0 is expected when no proxy is used, because the main server's stored port is "**".
        int loginPort;
        QString user;
        bool refused;
        // The second server's login.
        QString secondHost;
        int secondPort;
        QString secondUser;
    };
    const Case cases[] = {
        {"NOPROXY", "", "ftp1.fabricant.test", 0, "compte1", false, "bureau.test", 2100, "b"},
        {"", "", "ftp1.fabricant.test", 0, "compte1", false, "bureau.test", 2100, "b"},
        {"USERPROXY", "", "proxy.local", 21, "compte1@ftp1.fabricant.test", false, "proxy.local", 21, "b@bureau.test"},
        {"USERPROXY", "2100", "proxy.local", 2100, "compte1@ftp1.fabricant.test", false, "proxy.local", 2100,
         "b@bureau.test"},
        {"LOGINPROXY", "", "", 0, "", true, "", 0, ""},
        {"OPENPROXY", "", "", 0, "", true, "", 0, ""},
        {"SITEPROXY", "", "", 0, "", true, "", 0, ""},
    };
    Settings.downloadServers[1] = {QStringLiteral("Bureau.Test"), QStringLiteral("b"), QStringLiteral("q"),
                                   QStringLiteral("2100"), QStringLiteral("/remises")};
    for (const Case &c : cases) {
        Settings.ProxyMode = QLatin1String(c.mode);
        Settings.ProxyHost = QStringLiteral("proxy.local");
        Settings.ProxyPort = QLatin1String(c.port);
        const Connection connection = currentConnection();
        EXPECT_EQ(!connection.refusal.isEmpty(), c.refused) << c.mode;
        // A refused connection is judged by its refusal alone; the host, port and user of those
        // cases are fillers.
        if (c.refused)
            continue;
        EXPECT_EQ(connection.loginHost, c.host) << c.mode;
        EXPECT_EQ(connection.loginPort, c.loginPort) << c.mode;
        EXPECT_EQ(connection.loginUser, c.user) << c.mode;
        // The password stays the server's own, also when the login goes through the proxy.
        EXPECT_EQ(connection.loginPassword, QStringLiteral("mdp1")) << c.mode;
        EXPECT_EQ(connection.secondLogin.host, c.secondHost) << c.mode;
        EXPECT_EQ(connection.secondLogin.port, c.secondPort) << c.mode;
        EXPECT_EQ(connection.secondLogin.user, c.secondUser) << c.mode;
        EXPECT_EQ(connection.secondLogin.password, QStringLiteral("q")) << c.mode;
        // Both addresses must name the host that is logged in to: the proxy in the USERPROXY
        // cases, the second server in the others.
        EXPECT_TRUE(discountAddress(connection, true).startsWith(QStringLiteral("ftp://") + c.secondHost)) << c.mode;
        EXPECT_TRUE(secondFolderAddress(connection).startsWith(QStringLiteral("ftp://") + c.secondHost)) << c.mode;
    }
}

} // namespace
} // namespace kz::download

namespace kz::download {
namespace {

// Decodes a text holding each byte value, first whole and then in two pieces, and afterwards short
// texts with breaks or damage.
TEST(TransportText, PiecesDecodeAsTheWholeWithLineBreaksAndDamageSkipped)
{
    QByteArray bytes;
    // The counter is an int because an eight-bit one could not reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    const QByteArray text = writePageText(bytes);
    ASSERT_EQ(decodePageText(text), bytes);
    // A cut can part a code letter from its character, so the decoder has to carry the letter over
    // to the next feed. That carried state is why each cut gets a new decoder.
    for (qsizetype cut : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(77), text.size() - 1}) {
        PageTextDecoder decoder;
        QByteArray pieces = decoder.feed(text.constData(), cut);
        pieces += decoder.feed(text.constData() + cut, text.size() - cut);
        EXPECT_EQ(pieces, bytes) << cut;
    }
    struct Case
    {
        QByteArray text;
        QByteArray bytes;
    };
    // In "a\nA" the code letter takes the line break as its character, and the "A" left over is no
    // code letter, so it writes nothing.
    const Case cases[] = {
        {"", ""},
        {"a", ""},                // a code letter without its character
        {"aA\r\n aB", "AB"},      // line breaks and blanks between pairs
        {"a\nA", "\n"},           // the character after a code letter is taken as it is
        {"zzaA##aB", "AB"},       // damage: what is no code letter writes nothing
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodePageText(c.text), c.bytes) << c.text.constData();
}

} // namespace
} // namespace kz::download
