// The discount file from the server: what the merged file holds, that the
// local file is never written, and that every failure of the exchange leaves
// "remises.rem" as it was.

#include "discounts.h"

#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/location.h"
#include "platform/db/recordset.h"
#include "platform/zip/archive.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace kz::download {
namespace {

using db::Value;

// One row of the Header table. The code goes into both SupplierCode and code_fab, and the date in
// brackets at the end of databaseName, as in "ACME [0226]", is the version the tests vary to
// choose a merge rule.
struct Table
{
    QString code;
    QString supplierName;
    QString databaseName;
};

// One row of the remises table. The rates are Value and not double because Null is a case of its
// own: a family may have a current rate and no previous one, or the reverse.
struct Rate
{
    QString code;
    QString family;
    Value current;
    Value before;
};

struct DiscountFile
{
    QList<Table> tables;
    QList<Rate> rates;
};

// Builds a discount database from literal lists, so that a test can state both sides of a merge in
// place. The file is closed before returning because the callers digest, zip or merge it right
// afterwards.
void writeDiscountFile(const QString &path, const DiscountFile &content)
{
    CreateDiscountDatabase(path);
    db::Workspace workspace;
    db::Database file = workspace.openDatabase(path);
    for (const Table &t : content.tables)
        file.execute(QStringLiteral("INSERT INTO Header (SupplierCode, SupplierName, DatabaseName, code_fab) "
                                    "VALUES (?, ?, ?, ?)"),
                     {t.code, t.supplierName, t.databaseName, t.code});
    // derogation007 gets the same 7.0 in every row; ratesOf does not read it, so no expectation
    // depends on it.
    for (const Rate &r : content.rates)
        file.execute(QStringLiteral("INSERT INTO remises (code_fab, fampr, CurrentMonth, MonthBefore, derogation007) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {r.code, r.family, r.current, r.before, 7.0});
    file.close();
}

// code/family -> "current/before" ("-" for Null).
std::map<QString, QString> ratesOf(const QString &path)
{
    // The map has one entry per code and family, so of repeated rows only the last one read shows.
    std::map<QString, QString> rates;
    db::Workspace workspace;
    db::Database file = workspace.openDatabase(path, {false, true, {}});
    // A current rate of 32.0 with a Null previous one reads back as "32/-", which keeps Null apart
    // from a rate of zero, shown as "0".
    const auto text = [](const Value &v) { return v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble()); };
    file.readRows(QStringLiteral("SELECT code_fab, fampr, CurrentMonth, MonthBefore FROM remises"), {},
                  [&](const db::RowValues &row) {
                      rates[row.value(0).toString() + QLatin1Char('/') + row.value(1).toString()] =
                          text(row.value(2)) + QLatin1Char('/') + text(row.value(3));
                  });
    file.close();
    return rates;
}

// code -> Free1 of the Header rows.
std::map<QString, QString> notesOf(const QString &path)
{
    // A key exists for each code found in Header even when Free1 holds nothing, so the merge test
    // also uses the keys to see which headers were copied.
    std::map<QString, QString> notes;
    db::Workspace workspace;
    db::Database file = workspace.openDatabase(path, {false, true, {}});
    file.readRows(QStringLiteral("SELECT SupplierCode, Free1 FROM Header"), {},
                  [&](const db::RowValues &row) { notes[row.value(0).toString()] = row.value(1).toString(); });
    file.close();
    return notes;
}

// Fingerprint of the whole file, to show that no byte changed. A file that cannot be opened gives
// an empty array, so a missing file compares equal before and after; the exchange case that fails
// without a local file relies on this.
QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Drives an installation from literal content to result: archiveOf packs the server's side,
// install runs it against m_folder and gathers the log in m_log. googletest builds a new fixture
// object for each test, so these members start fresh there, but a loop inside one test has to
// reset them itself.
class DiscountTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        // These two are shared outside the fixture, so they are set again before each test body to
        // point at that test's own folders.
        TempPath = m_folders.temp();
        DataPath = m_folders.data();
        m_folder = m_folders.data() + QStringLiteral("bases/");
        m_download = m_folders.temp() + QStringLiteral("download/");
        QDir().mkpath(m_folder);
        QDir().mkpath(m_download);
    }
    QString archiveOf(const DiscountFile &content)
    {
        const QString file = m_download + QStringLiteral("remises.rem");
        writeDiscountFile(file, content);
        const QString archive = m_download + QStringLiteral("remises.bin");
        // zip::addFile adds to an archive that already exists, as the two-member archive of the
        // last test shows. Without this removal the second exchange case would pack two members
        // and be refused for that reason.
        QFile::remove(archive);
        EXPECT_EQ(zip::addFile(archive, file), zip::WriteResult::Ok);
        QFile::remove(file);
        return archive;
    }
    // Runs the installation on m_folder with the log captured. A test that passes no rename hands
    // over an empty function; the exchange test passes one to make a chosen step fail.
    DiscountInstallResult install(const QString &archive, bool replace = false,
                                  std::function<void(const QString &, const QString &)> rename = {})
    {
        DiscountInstallRequest request;
        request.archivePath = archive;
        request.folder = m_folder;
        request.replace = replace;
        request.rename = std::move(rename);
        MergeHooks hooks;
        hooks.log = [this](const QString &line) { m_log << line; };
        return installDiscountFile(request, hooks);
    }
    QString local() const { return m_folder + QStringLiteral("remises.rem"); }
    QString old() const { return m_folder + QStringLiteral("Remises.old"); }

    TestFolders m_folders;
    QString m_folder, m_download;
    QStringList m_log;
};

// The server's side shared by the tests, with both suppliers at version 0226. ACME/RAC has no
// previous rate, so a Null has to survive the merge, and a test that needs another server file
// changes a copy.
const DiscountFile kServer{{{QStringLiteral("ACME"), QStringLiteral("Acme"), QStringLiteral("ACME [0226]")},
                            {QStringLiteral("BOLT"), QStringLiteral("Bolt"), QStringLiteral("BOLT [0226]")}},
                           {{QStringLiteral("ACME"), QStringLiteral("TUB"), 30.0, 28.0},
                            {QStringLiteral("ACME"), QStringLiteral("RAC"), 25.0, Value()},
                            {QStringLiteral("BOLT"), QStringLiteral("VIS"), 10.0, 10.0}}};

// Runs each case directly on mergeLocalDiscounts, without archive or renames. The merged rows are
// expected in the downloaded file, while the local one must keep its digest.
TEST_F(DiscountTest, TheMergeKeepsTheUsersRatesAndTablesInTheDownloadedCopyOnly)
{
    struct Case
    {
        const char *name;
        DiscountFile local;
        DiscountFile server;
        std::map<QString, QString> expected; // rows checked in the merged file
        // The local catalogue files. They decide the note expected on ACME: with the discounts at
        // 0226, a catalogue file at 0326 gives message 6562, while one at 0226, or none at all,
        // gives message 1405.
        QList<BaseRow> catalogue;
        std::map<QString, QString> notes;
    };
    // Same version as kServer, so the user's two rates win together: a local 32/Null replaces the
    // server's 30/28 and reads back as "32/-", the Null included.
    const Table acmeSame{QStringLiteral("ACME"), QStringLiteral("Acme"), QStringLiteral("ACME [0226]")};
    // One month older than kServer, so the server's current rate stands and the user's moves to
    // the previous month: local 32/31 against 30/28 gives "30/32". When the user's current rate is
    // Null, the previous 31 is carried instead, giving "30/31".
    const Table acmeOlder{QStringLiteral("ACME"), QStringLiteral("Acme"), QStringLiteral("ACME [0126]")};
    // A code starting with "@" marks a table of the user's own, which is copied whole although the
    // server does not know it.
    const Table mine{QStringLiteral("@MO"), QStringLiteral("Mes remises"), QStringLiteral("MOI [0126]")};
    // The names of this table and the next sort before and after the server's suppliers, so user
    // tables are tried at both ends of the list.
    const Table first{QStringLiteral("@AA"), QStringLiteral("Aaa"), QStringLiteral("AAA [0126]")};
    const Table last{QStringLiteral("@ZZ"), QStringLiteral("Zzz"), QStringLiteral("ZZZ [0126]")};
    // This server copy already holds an "@MO" table with a family OLD. The local "@MO" has TUB and
    // RAC instead, and only those two may remain after the merge.
    DiscountFile serverWithStaleUserTable = kServer;
    serverWithStaleUserTable.tables << Table{QStringLiteral("@MO"), QStringLiteral("Vieux"), QStringLiteral("VIEUX [0101]")};
    serverWithStaleUserTable.rates << Rate{QStringLiteral("@MO"), QStringLiteral("OLD"), 5.0, 5.0};
    const std::vector<Case> cases = {
        {"same version: both rates of the families both know, the rest as downloaded",
         {{acmeSame}, {{QStringLiteral("ACME"), QStringLiteral("TUB"), 32.0, Value()},
                       {QStringLiteral("ACME"), QStringLiteral("OLD"), 50.0, 50.0}}},
         kServer,
         {{QStringLiteral("ACME/TUB"), QStringLiteral("32/-")}, {QStringLiteral("ACME/RAC"), QStringLiteral("25/-")},
          {QStringLiteral("BOLT/VIS"), QStringLiteral("10/10")}},
         {},
         {{QStringLiteral("ACME"), msg(1405)}, {QStringLiteral("BOLT"), QString()}}},
        {"newer version: the user's current rate becomes the previous month's",
         {{acmeOlder}, {{QStringLiteral("ACME"), QStringLiteral("TUB"), 32.0, 31.0}}},
         kServer,
         {{QStringLiteral("ACME/TUB"), QStringLiteral("30/32")}, {QStringLiteral("ACME/RAC"), QStringLiteral("25/-")}},
         {{QStringLiteral("Acme"), {}, {}, QStringLiteral("Acme [0326].kzb")}},
         {{QStringLiteral("ACME"), msg(6562)}}},
        {"newer version without a current rate: the previous one is carried",
         {{acmeOlder}, {{QStringLiteral("ACME"), QStringLiteral("TUB"), Value(), 31.0}}},
         kServer,
         {{QStringLiteral("ACME/TUB"), QStringLiteral("30/31")}},
         {{QStringLiteral("Acme"), {}, {}, QStringLiteral("Acme [0226].kzb")}},
         {{QStringLiteral("ACME"), msg(1405)}}},
        {"the user's tables whole, before and after the suppliers in name order, once",
         {{first, acmeSame, last, mine},
          {{QStringLiteral("@AA"), QStringLiteral("X"), 1.0, 1.0},
           {QStringLiteral("@ZZ"), QStringLiteral("Y"), 2.0, Value()},
           {QStringLiteral("@MO"), QStringLiteral("TUB"), 40.0, 39.0},
           {QStringLiteral("@MO"), QStringLiteral("RAC"), 41.0, 39.0}}},
         serverWithStaleUserTable,
         {{QStringLiteral("@AA/X"), QStringLiteral("1/1")}, {QStringLiteral("@ZZ/Y"), QStringLiteral("2/-")},
          {QStringLiteral("@MO/TUB"), QStringLiteral("40/39")}, {QStringLiteral("@MO/RAC"), QStringLiteral("41/39")},
          {QStringLiteral("ACME/TUB"), QStringLiteral("30/28")}},
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString localPath = m_folder + QStringLiteral("remises.rem");
        const QString downloaded = m_download + QStringLiteral("Temporary.tmp");
        writeDiscountFile(localPath, c.local);
        writeDiscountFile(downloaded, c.server);
        // Taken after the local file is written and closed, so a later difference can only come
        // from the merge.
        const QByteArray before = digest(localPath);
        const DiscountMergeResult result = mergeLocalDiscounts(downloaded, localPath, c.catalogue);
        // Stops the test here on failure, since the downloaded file would not hold a finished
        // merge to compare.
        ASSERT_FALSE(result.failed) << result.error.toStdString();
        EXPECT_EQ(digest(localPath), before) << "the local file is only read";
        const std::map<QString, QString> rates = ratesOf(downloaded);
        for (const auto &[row, value] : c.expected) {
            // Checked before at(), which throws on a missing key and would hide which row was
            // absent.
            ASSERT_TRUE(rates.count(row)) << row.toStdString();
            EXPECT_EQ(rates.at(row), value) << row.toStdString();
        }
        // Checked in all cases, though only the first has a local ACME/OLD: a family is merged
        // only when the server still lists it.
        EXPECT_FALSE(rates.count(QStringLiteral("ACME/OLD"))) << "a family the server dropped stays dropped";
        EXPECT_FALSE(rates.count(QStringLiteral("@MO/OLD"))) << "the user's table replaces the server's rows";
        const std::map<QString, QString> notes = notesOf(downloaded);
        for (const auto &[code, note] : c.notes)
            EXPECT_EQ(notes.at(code), note) << code.toStdString();
        // The keys of notes stand for the Header rows, so this shows that a user table arrives
        // with its header and not just with its rates.
        for (const Table &t : c.local.tables)
            if (t.code.startsWith(QLatin1Char('@'))) {
                EXPECT_TRUE(notes.count(t.code)) << t.code.toStdString() << " header copied";
            }
        // Both names are used again by the next case, which must start from newly created
        // databases.
        QFile::remove(localPath);
        QFile::remove(downloaded);
    }
}

// A single undated name stops the whole merge, even for a supplier the user does not have: the
// local file knows only ACME, while the undated table is BOLT.
TEST_F(DiscountTest, ADownloadedNameWithoutDateRefusesTheMergeAndChangesNothing)
{
    const QString localPath = m_folder + QStringLiteral("remises.rem");
    writeDiscountFile(localPath, {{{QStringLiteral("ACME"), QStringLiteral("Acme"), QStringLiteral("ACME [0126]")}},
                                  {{QStringLiteral("ACME"), QStringLiteral("TUB"), 32.0, 31.0}}});
    DiscountFile server = kServer;
    // Without the bracketed date there is no version to compare. ACME keeps its valid "[0226]", so
    // only this table can cause the refusal.
    server.tables[1].databaseName = QStringLiteral("BOLT");
    const QByteArray before = digest(localPath);
    const QString archive = archiveOf(server);
    const DiscountInstallResult result = install(archive);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(msg(2446))) << result.error.toStdString();
    EXPECT_TRUE(m_log.contains(msg(2448)));
    EXPECT_EQ(digest(localPath), before);
    // No backup and no temporary file in the target folder: the refusal comes before the local
    // file is set aside, and the work file is cleared away.
    EXPECT_FALSE(QFile::exists(old()));
    EXPECT_FALSE(QFile::exists(m_folder + QStringLiteral("Temporary.tmp")));
}

// Follows remises.rem through the two renames, the local file to Remises.old and the new file into
// its place, with each of them failing in turn. After a failure the local file must be back byte
// for byte with no Remises.old left.
TEST_F(DiscountTest, TheExchangeKeepsTheOldFileOrNothingChanges)
{
    // ACME has the server's version, so a merge keeps 32/31, while a plain replacement shows the
    // server's 30/28. That one rate tells which path ran.
    const DiscountFile mine{{{QStringLiteral("ACME"), QStringLiteral("Acme"), QStringLiteral("ACME [0226]")},
                             {QStringLiteral("@MO"), QStringLiteral("Moi"), QStringLiteral("MOI [0126]")}},
                            {{QStringLiteral("ACME"), QStringLiteral("TUB"), 32.0, 31.0},
                             {QStringLiteral("@MO"), QStringLiteral("X"), 3.0, 3.0}}};
    struct Case
    {
        const char *name;
        bool withLocal;
        bool replace;
        int failingRename; // 0 none, 1 the local file's, 2 the new file's
        bool ok;
        int lastLog;                     // the log's last line when ok
        // Empty means that remises.rem must not exist at all, which is not the same as a file
        // without that rate.
        std::optional<QString> tubRate;  // ACME/TUB in remises.rem afterwards
    };
    const std::vector<Case> cases = {
        {"merge", true, false, 0, true, 5123, QStringLiteral("32/31")},
        {"no local file: the download becomes it", false, false, 0, true, 5123, QStringLiteral("30/28")},
        {"second server: the download replaces it", true, true, 0, true, 5124, QStringLiteral("30/28")},
        {"second server without local file", false, true, 0, false, 0, std::nullopt},
        {"the local file cannot be renamed", true, false, 1, false, 0, QStringLiteral("32/31")},
        {"the new file cannot be renamed: the first rename undone", true, false, 2, false, 0, QStringLiteral("32/31")},
        {"the same from the second server", true, true, 2, false, 0, QStringLiteral("32/31")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        // Clears the Remises.old and remises.rem of the previous case, which would otherwise spoil
        // the checks on which files exist.
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        if (c.withLocal)
            writeDiscountFile(local(), mine);
        const QByteArray before = digest(local());
        int renames = 0;
        const auto rename = [&](const QString &from, const QString &to) {
            ++renames;
            // The count starts at 1, so 0 never matches and all renames go through. Only the
            // matching call throws; a later one, such as a rename that undoes the first, still
            // works.
            if (renames == c.failingRename)
                throw db::Error(3478, QStringLiteral("refusé"));
            db::renameDatabase(from, to);
        };
        const DiscountInstallResult result = install(archiveOf(kServer), c.replace, rename);
        EXPECT_EQ(result.ok, c.ok) << result.error.toStdString();
        if (c.ok) {
            EXPECT_EQ(m_log.last(), msg(c.lastLog));
            // Remises.old is the local file set aside, so it exists after success exactly when
            // there was a local file to begin with.
            EXPECT_EQ(QFile::exists(old()), c.withLocal);
            if (c.withLocal) {
                EXPECT_EQ(digest(old()), before) << "the old file as it was";
            }
        } else {
            // The error begins with message 3478 in each failing case, including the second server
            // without a local file, where no rename is made to fail.
            EXPECT_TRUE(result.error.startsWith(msg(3478))) << result.error.toStdString();
            EXPECT_EQ(digest(local()), before) << "remises.rem as it was";
            EXPECT_FALSE(QFile::exists(old()));
        }
        EXPECT_FALSE(QFile::exists(m_folder + QStringLiteral("Temporary.tmp")));
        if (c.tubRate) {
            EXPECT_EQ(ratesOf(local()).at(QStringLiteral("ACME/TUB")), *c.tubRate);
        } else {
            EXPECT_FALSE(QFile::exists(local()));
        }
        // Only a merge has to carry over the user's own table; a replacement takes the server's
        // content as it is.
        if (c.ok && !c.replace && c.withLocal) {
            EXPECT_EQ(ratesOf(local()).at(QStringLiteral("@MO/X")), QStringLiteral("3/3"));
        }
    }
}

// Three archives fail at different points: one is no zip at all, one has a single member that is
// no database, and one has two members. All must give an error starting with message 1988 and
// leave the local file alone.
TEST_F(DiscountTest, AnArchiveThatIsNoDiscountFileIsRefusedBeforeAnythingElse)
{
    writeDiscountFile(local(), {{{QStringLiteral("ACME"), QStringLiteral("Acme"), QStringLiteral("ACME [0226]")}}, {}});
    const QByteArray before = digest(local());
    const QString notZip = m_download + QStringLiteral("notzip.bin");
    TestFolders::writeLines(notZip, {QStringLiteral("garbage")});
    const QString text = m_download + QStringLiteral("remises.txt");
    // Packed alone, this text makes a well-formed archive with the right number of members, so
    // only the check of the content can refuse it.
    TestFolders::writeLines(text, {QStringLiteral("not a database")});
    const QString textArchive = m_download + QStringLiteral("text.bin");
    zip::addFile(textArchive, text);
    const QString twoMembers = m_download + QStringLiteral("two.bin");
    zip::addFile(twoMembers, text);
    // The second addFile on the same path gives the archive its second member.
    zip::addFile(twoMembers, notZip);
    for (const QString &archive : {notZip, textArchive, twoMembers}) {
        SCOPED_TRACE(archive.toStdString());
        const DiscountInstallResult result = install(archive);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.startsWith(msg(1988))) << result.error.toStdString();
        EXPECT_EQ(digest(local()), before);
        EXPECT_FALSE(QFile::exists(old()));
    }
}

} // namespace
} // namespace kz::download
