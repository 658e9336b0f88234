// The merge of a downloaded base and the installation of an archive: what
// the local base holds afterwards, and that a failure at any step leaves the
// local bases as they were.

#include "install.h"
#include "merge.h"

#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/zip/archive.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>

namespace kz::download {
namespace {

using db::Value;

// One row for makeBase. The tests fill it with positional brace lists, so the order of the fields
// matters and omitted ones take their defaults: {"A", "a"} is an article in EUR with supply kind
// 0, price 1 and alter date 0.
struct Article
{
    QString reference;
    QString description;
    // A Value rather than a string, so that a test can pass Value() for an article that has no
    // currency at all.
    Value currency = QStringLiteral("EUR");
    int supplyKind = 0;
    double price = 1;
    double alterDate = 0;
};

// The merge is expected to write this date into the BaseDate of the rows it touches, and into
// AlterDate unless the local one is later: a local 100 becomes 46000, a local 47000 stays.
constexpr double kDataDate = 46000; // the download's data date

// Each test builds its bases with makeBase, runs the merge or the installation on them and reads
// the outcome back with articles() or digest(). The scripted prompts stand in for message boxes,
// so nothing waits for a click.
class MergeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        // These program-wide folder variables are pointed at the test's own folders before any
        // base is made.
        TempPath = m_folders.temp();
        DataPath = m_folders.data();
        // Keeps its trailing slash, because file names are simply appended to it.
        m_base = m_folders.data() + QStringLiteral("bases/");
        QDir().mkpath(m_base);
    }
    // Creates a base with one header row and the given articles and returns its full path. The
    // default data date is that of a local base; a download passes kDataDate.
    QString makeBase(const QString &fileName, const QList<Article> &articles, double dataDate = 45000)
    {
        bool failed = false;
        ArticleDatabaseKind kind;
        kind.withHeader = true;
        CreateArticleDatabase(m_base, fileName, failed, true, kind, true);
        EXPECT_FALSE(failed);
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(m_base + fileName);
        db::Recordset header = database.openTable(QStringLiteral("Header"));
        header.addNew();
        header.setValue(u"DataDate", dataDate);
        header.setValue(u"DatabaseName", fileName);
        header.update();
        db::Recordset table = database.openTable(QStringLiteral("Articles"));
        for (const Article &a : articles) {
            table.addNew();
            table.setValue(u"Reference", a.reference);
            table.setValue(u"Description", a.description);
            table.setValue(u"Currencies", a.currency);
            table.setValue(u"SupplyKind", a.supplyKind);
            table.setValue(u"HardPrice", a.price);
            table.setValue(u"AlterDate", a.alterDate);
            // No download date equals 1, so a 46000 read back from this field can only have been
            // written by the merge.
            table.setValue(u"BaseDate", 1.0);
            table.update();
        }
        // Closed before the path is handed out: the merge, the archive and digest() all open the
        // same file afterwards.
        database.close();
        return m_base + fileName;
    }
    // The articles by reference: description, currency, supply kind, price, alter date, base date.
    std::map<QString, QStringList> articles(const QString &path)
    {
        // Keyed by the exact reference, case and spaces included. Two rows with the same reference
        // would fall together here, the later one read winning, so a row count taken from this map
        // counts distinct references.
        std::map<QString, QStringList> rows;
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        db::Recordset table = database.openTable(QStringLiteral("Articles"));
        for (table.moveFirst(); !table.eof(); table.moveNext())
            rows[table.value(u"Reference").toString()] = {
                table.value(u"Description").toString(), table.value(u"Currencies").toString(),
                table.value(u"SupplyKind").toString(), table.value(u"HardPrice").toString(),
                table.value(u"AlterDate").toString(), table.value(u"BaseDate").toString()};
        database.close();
        return rows;
    }
    // Compares whole files byte for byte, so even a rewrite with equal contents but another layout
    // would show. A file that cannot be opened yields the digest of empty input, which differs
    // from that of a real base.
    static QByteArray digest(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    TestFolders m_folders;
    ScopedScriptedPrompts m_prompts;
    QString m_base;
};

TEST_F(MergeTest, AnUpdateBringsTheLocalArticlesInLineWithTheDownload)
{
    // A and C have no counterpart in the download. B has an alter date after the download's 46000
    // and X one before it, which covers both outcomes of the date comparison.
    const QString local = makeBase(QStringLiteral("local.kzb"),
                                   {{"A", "a"}, {"B", "b local", "EUR", 3, 1, 47000}, {"C", "c"}, {"X", "x", "EUR", 2, 1, 100}});
    // "b " must find the local B although its case and trailing space differ. D has 255 characters
    // of description and no currency, x and X are one reference sent twice, and the last article
    // has no reference.
    const QString source = makeBase(QStringLiteral("download.kzb"),
                                    {{"b ", "b server", "usd", 0, 12.5},
                                     {"D", QString(255, QLatin1Char('d')), Value()},
                                     {"x", "x first", "EUR", 0, 2},
                                     {"X", "x second", "EUR", 0, 3},
                                     {"", "sans référence"}},
                                    kDataDate);
    const MergeResult result = mergeDownloadedBase(source, local, true);
    ASSERT_FALSE(result.failed) << result.error.toStdString();
    const auto rows = articles(local);
    ASSERT_EQ(rows.size(), 3u) << "A and C deleted, the article without reference skipped";
    // B: updated from the server, its supply kind and later alter date kept.
    EXPECT_EQ(rows.at("B"), (QStringList{"b server", "USD", "3", "12.5", "47000", "46000"}));
    // D: added, its description cut, EUR for no currency, nothing of ours.
    EXPECT_EQ(rows.at("D"), (QStringList{QString(250, QLatin1Char('d')), "EUR", "0", "1", "46000", "46000"}));
    // X: the second download of the same reference updates what the first did; the earlier alter date moves.
    EXPECT_EQ(rows.at("X"), (QStringList{"x second", "EUR", "2", "3", "46000", "46000"}));
    // The two are A and C. The article without reference does not count, since it never was in the
    // local base.
    EXPECT_EQ(result.deleted, 2);
}

// The counterpart of the update test: the article with an empty reference, which an update skips,
// must arrive here under the key "".
TEST_F(MergeTest, AFreshBaseTakesEveryDownloadedArticle)
{
    const QString source = makeBase(QStringLiteral("download.kzb"), {{"A", "a"}, {"", "sans référence"}}, kDataDate);
    bool failed = false;
    ArticleDatabaseKind kind;
    kind.withHeader = true;
    // Created directly and not through makeBase, so the test puts neither a header row nor
    // articles into it before the merge.
    CreateArticleDatabase(m_base, QStringLiteral("fresh.kzb"), failed, true, kind, true);
    const MergeResult result = mergeDownloadedBase(source, m_base + QStringLiteral("fresh.kzb"), false);
    ASSERT_FALSE(result.failed) << result.error.toStdString();
    const auto rows = articles(m_base + QStringLiteral("fresh.kzb"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at("").at(0), QStringLiteral("sans référence"));
    EXPECT_EQ(rows.at("A").at(5), QStringLiteral("46000"));
}

// The failing archives run first and in the same folder as the good one, so the final installation
// also shows that no failure left something behind that blocks the next attempt.
TEST_F(MergeTest, AnArchiveIsInstalledBesideTheOlderVersionOrNothingChanges)
{
    const QString older = makeBase(QStringLiteral("Tarif [0226].kzb"), {{"R1", "ancien", "EUR", 7}, {"R2", "retiré"}});
    const QString download = makeBase(QStringLiteral("server.kzb"), {{"R1", "nouveau", "EUR", 0, 9}, {"R3", "ajouté"}}, kDataDate);
    const QString archive = m_folders.temp() + QStringLiteral("tarif.zip");
    ASSERT_EQ(zip::addFile(archive, download), zip::WriteResult::Ok);
    // Taken before the first attempt, then compared after every failure and after the success.
    const QByteArray olderDigest = digest(older);

    struct Case
    {
        const char *what;
        std::function<QString()> archive; // the archive to install
        int question;                     // the message the question begins with
    };
    const QString twoMembers = m_folders.temp() + QStringLiteral("two.zip");
    zip::addFile(twoMembers, download);
    // Each of the two members would do as a base on its own, so it is their number that makes this
    // archive fail.
    zip::addFile(twoMembers, older);
    const QString notZip = m_folders.temp() + QStringLiteral("not.zip");
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement: an archive of zero bytes.
    QFile(notZip).open(QIODevice::WriteOnly);
    const QString notBase = m_folders.temp() + QStringLiteral("text.zip");
    // The name has the extension of a base but the content is plain text. The archive itself can
    // be unpacked, so the error is expected to be 9417 and not 1988.
    const QString text = m_folders.temp() + QStringLiteral("readme.kzb");
    QFile textFile(text);
    textFile.open(QIODevice::WriteOnly);
    textFile.write("pas une base");
    // Closed first so that the text is on disk when the archive reads the file.
    textFile.close();
    zip::addFile(notBase, text);
    const Case failures[] = {
        {"missing archive", [this] { return m_folders.temp() + QStringLiteral("absent.zip"); }, 1988},
        {"not an archive", [notZip] { return notZip; }, 1988},
        {"two members", [twoMembers] { return twoMembers; }, 1988},
        {"no article base inside", [notBase] { return notBase; }, 9417},
    };
    for (const Case &c : failures) {
        // The last field lists the local versions, each a file name with the number that orders
        // it. The only one here is the February base, so that is the one the update starts from.
        InstallRequest request{c.archive(), m_base, QStringLiteral("Tarif [0326].kzb"),
                               {{QStringLiteral("Tarif [0226].kzb"), 20260002}}};
        const InstallResult result = installDownloadedBase(request);
        EXPECT_FALSE(result.ok) << c.what;
        // Only the beginning is compared, because the reason may follow the message.
        EXPECT_TRUE(result.error.startsWith(msg(c.question))) << c.what << ": " << result.error.toStdString();
        // server.kzb is the test's own source, which makeBase wrote into the same folder. Neither
        // the March base nor a working copy may have joined the two files. IgnoreCase puts
        // "server" before "Tarif"; a case-sensitive sort would reverse them.
        EXPECT_EQ(QDir(m_base).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase), (QStringList{"server.kzb", "Tarif [0226].kzb"})) << c.what;
        EXPECT_EQ(digest(older), olderDigest) << c.what;
    }

    InstallRequest request{archive, m_base, QStringLiteral("Tarif [0326].kzb"), {{QStringLiteral("Tarif [0226].kzb"), 20260002}}};
    const InstallResult result = installDownloadedBase(request);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(digest(older), olderDigest) << "the older version stays as it was";
    // R1 comes from both sides, R3 from the download alone, and R2 is gone because the download
    // lacks it. In each row index 0 is the description and index 2 the supply kind, which was 7
    // locally and 0 in the download.
    const auto rows = articles(m_base + QStringLiteral("Tarif [0326].kzb"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at("R1").at(0), QStringLiteral("nouveau"));
    EXPECT_EQ(rows.at("R1").at(2), QStringLiteral("7")) << "the local supply kind is kept";
    EXPECT_EQ(rows.count("R3"), 1u);
    EXPECT_FALSE(QFile::exists(archive)) << "the archive is deleted once installed";
    EXPECT_FALSE(QFile::exists(m_base + workingName(QStringLiteral("Tarif [0326].kzb"))));
}

TEST_F(MergeTest, AnOlderLocalTableIsEnlargedBeforeTheMerge)
{
    // A local base of the older layout: 100 characters of description, 20 of reference.
    const QString local = m_base + QStringLiteral("ancien.kzb");
    {
        db::Workspace workspace;
        // Built by hand, since the two fields must be shortened before the table exists. The test
        // adds no Header table either, and the merge must still succeed.
        db::Database database = workspace.createDatabase(local, db::FormatVersion::Jet3);
        db::TableDef table = articleTable({});
        table.fields[0].size = 100;
        table.fields[1].size = 20;
        database.createTable(table);
        database.execute(QStringLiteral("INSERT INTO Articles (Description, Reference) VALUES ('court', 'R1')"));
        database.close();
    }
    // 200 characters are more than the old field's 100 but less than the 250 at which the merge
    // cuts, so the text must arrive whole, which it can only do once the field has grown.
    const QString source = makeBase(QStringLiteral("download.kzb"), {{"R1", QString(200, QLatin1Char('x'))}}, kDataDate);
    const MergeResult result = mergeDownloadedBase(source, local, true);
    ASSERT_FALSE(result.failed) << result.error.toStdString();
    EXPECT_EQ(articles(local).at("R1").at(0), QString(200, QLatin1Char('x')));
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(local);
    EXPECT_GE(database.openTable(QStringLiteral("Articles")).field(0).size, 250);
}

// A line break after a closing mark such as "." or "?" becomes one space; after other text it
// becomes " : ". Runs of spaces shrink to one, and a message made only of breaks gives an empty
// line.
TEST(LogLine, JoinsTheParagraphsOfAMessageWithTheirPunctuation)
{
    const struct
    {
        const char *text;
        const char *line;
    } cases[] = {
        {"Décompression impossible\n\nL'archive est endommagée.", "Décompression impossible : L'archive est endommagée."},
        {"Fusion impossible de /b/Tarif [0326].kzb\nFichier verrouillé", "Fusion impossible de /b/Tarif [0326].kzb : Fichier verrouillé"},
        {"Fin.\n\nSuite ?\nOui", "Fin. Suite ? Oui"},
        {"  une   ligne  ", "une ligne"},
        {"\n\n", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(logLineOf(QString::fromUtf8(c.text)), QString::fromUtf8(c.line)) << c.text;
}

TEST(RefusedFolder, IsOneWhosePathHoldsTheRefusedTextInAnyCase)
{
    loadLanguageFileForTests();
    const QString refused = msg(1528);
    // Every path contains the empty string, so an empty message would make the cases below
    // meaningless.
    ASSERT_FALSE(refused.isEmpty());
    // The text may be a whole folder name, part of a longer one or the end of a path without
    // slash. The text short of its last character must not match, nor must a null path.
    const struct
    {
        QString folder;
        bool isRefused;
    } cases[] = {
        {QStringLiteral("/home/artisan/") + refused + QLatin1Char('/'), true},
        {QStringLiteral("/srv/") + refused.toUpper() + QStringLiteral(" 2026/tarifs/"), true},
        {QStringLiteral("/srv/partage/") + refused.toLower(), true},
        {QStringLiteral("/home/artisan/bases9/"), false},
        {QStringLiteral("/home/artisan/") + refused.left(refused.size() - 1) + QLatin1Char('/'), false},
        {QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(downloadsRefusedIn(c.folder), c.isRefused) << c.folder.toStdString();
}

// The base is recognised by its name without the dated tag, in any case. 20040009 is the highest
// number but belongs to another base; of the two entries with 20030002 the later in the list wins.
// A base without local version gives an empty name.
TEST(NewestLocalVersion, IsTheLatestOfTheSameBase)
{
    const QList<LocalVersion> versions{{"Tarif [0103].kzb", 20030001}, {"Tarif [0203].kzb", 20030002},
                                       {"Autre [0904].kzb", 20040009}, {"TARIF [0203].KZB", 20030002}};
    EXPECT_EQ(newestLocalVersion(versions, QStringLiteral("Tarif [0304].kzb")), QStringLiteral("TARIF [0203].KZB"));
    EXPECT_EQ(newestLocalVersion(versions, QStringLiteral("Neuf [0304].kzb")), QString());
}

} // namespace
} // namespace kz::download
