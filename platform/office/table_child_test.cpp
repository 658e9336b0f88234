// Paradox tables, ODBC data sources and Access files read through the table
// reader program: written here by the libraries that read them (pxlib, a
// SQLite file behind the SQLite ODBC driver), read back, then damaged.

#include "table_child.h"

#include "tests/support/access_database.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sqlite3.h>
extern "C" {
#include <paradox.h>
}

#include <QDate>

#include <cstring>
#include <utility>

// Lives outside the namespace because QString does: googletest finds it by the argument's type and
// then prints readable text in failed comparisons.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kz::office {
namespace {

// Allocates with the document's own malloc, as the field array in writeParadox is, and leaves the
// copy to the document: nothing here frees it. The extra byte holds the terminating zero.
char *copied(pxdoc_t *doc, const char *text)
{
    auto *copy = static_cast<char *>(doc->malloc(doc, strlen(text) + 1, "test"));
    strcpy(copy, text);
    return copy;
}

// A Paradox table of three fields and `rows` rows: "REF<n>", n x 1.5, and
// the date 2025-01-(n+1).
bool writeParadox(const QString &path, int rows)
{
    PX_boot();
    pxdoc_t *doc = PX_new();
    auto *fields = static_cast<pxfield_t *>(doc->malloc(doc, 3 * sizeof(pxfield_t), "test"));
    // Name, type, length in bytes, decimals. The lengths 10, 8 and 4 fix the record layout used
    // below.
    fields[0] = {copied(doc, "REF"), pxfAlpha, 10, 0};
    fields[1] = {copied(doc, "PRIX"), pxfNumber, 8, 0};
    fields[2] = {copied(doc, "JOUR"), pxfDate, 4, 0};
    if (PX_create_file(doc, fields, 3, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB) < 0)
        return false;
    PX_set_tablename(doc, "tarif");
    // 10 + 8 + 4 = 22 bytes, the fields back to back at offsets 0, 10 and 18. A changed field
    // length has to be carried into this size and those offsets.
    QByteArray record(22, '\0');
    for (int n = 0; n < rows; ++n) {
        record.fill('\0');
        QByteArray reference = "REF" + QByteArray::number(n);
        PX_put_data_alpha(doc, record.data(), 10, reference.data());
        PX_put_data_double(doc, record.data() + 10, 8, n * 1.5);
        // n % 28 + 1 keeps the day valid for January: row 3 gets the 4th, row 28 the 1st again.
        // The 1721425 taken off here is what readParadox adds back.
        PX_put_data_long(doc, record.data() + 18, 4, PX_GregorianToSdn(2025, 1, n % 28 + 1) - 1721425);
        if (PX_put_record(doc, record.data()) < 0)
            return false;
    }
    PX_close(doc);
    PX_delete(doc);
    return true;
}

// The SQLite file `path` with the table "Tarif" of `rows` rows.
bool writeSqlite(const QString &path, int rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    // The doubled quotes are SQL's way of writing one, so the second table is named Autre "table".
    // BEGIN and the later COMMIT put the inserts into one transaction instead of one each.
    QByteArray sql = "CREATE TABLE Tarif (Ref TEXT, Libelle TEXT, Prix DOUBLE, Jour DATE);"
                     "CREATE TABLE \"Autre \"\"table\"\"\" (x INTEGER); BEGIN;";
    for (int n = 0; n < rows; ++n)
        sql += "INSERT INTO Tarif VALUES ('R" + QByteArray::number(n) + "', 'Vis " + QByteArray::number(n)
               + "', " + QByteArray::number(n * 2.25) + ", '2025-02-03');";
    // One row more than asked for, so 50 gives 51, and the last, at index 50, has nulls in a text,
    // a number and a date column.
    sql += "INSERT INTO Tarif VALUES (NULL, 'Sans référence', NULL, NULL); COMMIT;";
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}


// Gives a test its own folder and an ODBC configuration inside it. The settings travel by
// environment variable because the code that uses them runs in the reader's process.
class TableReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A missing reader fails the test instead of skipping it, and the test body does not run.
        ASSERT_FALSE(tableReaderProgram().isEmpty());
        // A private ODBC set-up: one driver, one data source.
        const QString folder = m_dir.path();
        writeText(folder + QStringLiteral("/odbcinst.ini"),
                  "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n");
        // Names a database file that does not exist yet; the ODBC test writes it before
        // connecting.
        writeText(folder + QStringLiteral("/odbc.ini"),
                  "[Tarifs]\nDriver=SQLite3\nDatabase=" + QFile::encodeName(folder) + "/tarifs.sqlite\n");
        // An empty user file hides the data sources of whoever runs the tests, so that the listing
        // can be compared with exactly one name.
        writeText(folder + QStringLiteral("/user.ini"), "");
        // Read before the two variables are overwritten, so that TearDown can put the values back.
        m_saved = {qgetenv("ODBCSYSINI"), qgetenv("ODBCINI")};
        qputenv("ODBCSYSINI", QFile::encodeName(folder));
        qputenv("ODBCINI", QFile::encodeName(folder + QStringLiteral("/user.ini")));
    }
    void TearDown() override
    {
        qputenv("ODBCSYSINI", m_saved.first);
        qputenv("ODBCINI", m_saved.second);
        // Also covers a test that ended with the variable still set, which would make the readers
        // of later tests abort.
        qunsetenv("KZ_TABLE_READER_TEST");
    }
    // A failed ASSERT leaves this helper alone, not the calling test, which goes on with the
    // failure recorded.
    static void writeText(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Opened without Truncate, so the first `size` bytes stay as they were and the rest is
    // dropped.
    static void cut(const QString &path, qint64 size)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(size));
    }
    // Stops the same way at the end of the rows and at an error, so a caller that cares has to
    // look at table.error() afterwards.
    static std::vector<std::vector<ForeignValue>> rowsOf(ForeignTable &table)
    {
        std::vector<std::vector<ForeignValue>> rows;
        std::vector<ForeignValue> values;
        while (table.next(values))
            rows.push_back(values);
        return rows;
    }

    QTemporaryDir m_dir;
    QPair<QByteArray, QByteArray> m_saved;
};

TEST_F(TableReader, AParadoxTableIsReadAndADamagedOneReported)
{
    const QString path = m_dir.filePath(QStringLiteral("tarif.db"));
    ASSERT_TRUE(writeParadox(path, 300));
    ForeignTable table;
    ASSERT_TRUE(table.read(ForeignSource::Paradox, path, {}).ok());
    EXPECT_EQ(table.fields(), (QStringList{QStringLiteral("REF"), QStringLiteral("PRIX"), QStringLiteral("JOUR")}));
    const auto rows = rowsOf(table);
    EXPECT_TRUE(table.error().ok()) << table.error().detail.toStdString();
    ASSERT_EQ(rows.size(), 300u);
    EXPECT_EQ(rows[3][0].text, QStringLiteral("REF3"));
    EXPECT_EQ(rows[3][1].kind, ForeignValue::Kind::Number);
    // 3 x 1.5, written with no trailing zeros by numberText.
    EXPECT_EQ(rows[3][1].text, QStringLiteral("4.5"));
    EXPECT_EQ(rows[3][2].kind, ForeignValue::Kind::Date);
    EXPECT_EQ(rows[3][2].text, QStringLiteral("2025-01-04"));

    // Cut in its data, or in its header: reported, and the program goes on.
    const qint64 size = QFileInfo(path).size();
    // Half the file leaves the header and loses records, 100 bytes cut into the header, and 0
    // leaves an empty file. The table is written anew in each round because the cut destroys it.
    for (const qint64 keep : {size / 2, qint64(100), qint64(0)}) {
        ASSERT_TRUE(writeParadox(path, 300));
        cut(path, keep);
        ForeignTable damaged;
        const FileResult result = damaged.read(ForeignSource::Paradox, path, {});
        // Damage may show at once or only while rows are fetched. Both are accepted; rows that end
        // without an error are not.
        if (result.ok()) {
            rowsOf(damaged);
            EXPECT_FALSE(damaged.error().ok()) << keep;
        } else {
            EXPECT_NE(result.error, FileError::None) << keep;
        }
    }
}

TEST_F(TableReader, AnOdbcSourceListsItsTablesAndGivesItsRows)
{
    ASSERT_TRUE(writeSqlite(m_dir.filePath(QStringLiteral("tarifs.sqlite")), 50));
    const ForeignListing sources = listOdbcSources();
    ASSERT_TRUE(sources.result.ok()) << sources.result.detail.toStdString();
    EXPECT_EQ(sources.names, QStringList{QStringLiteral("Tarifs")});
    const ForeignListing tables = listForeignTables(ForeignSource::Odbc, QStringLiteral("Tarifs"));
    ASSERT_TRUE(tables.result.ok()) << tables.result.detail.toStdString();
    EXPECT_EQ(tables.names, (QStringList{QStringLiteral("Tarif"), QStringLiteral("Autre \"table\"")}));

    ForeignTable table;
    ASSERT_TRUE(table.read(ForeignSource::Odbc, QStringLiteral("Tarifs"), QStringLiteral("Tarif")).ok());
    EXPECT_EQ(table.fields().size(), 4);
    const auto rows = rowsOf(table);
    // The 50 numbered rows and the one with nulls.
    ASSERT_EQ(rows.size(), 51u);
    EXPECT_EQ(rows[2][0].text, QStringLiteral("R2"));
    EXPECT_EQ(rows[2][2].kind, ForeignValue::Kind::Number);
    // 2 x 2.25, compared as a number because the driver chooses how the digits are written.
    EXPECT_DOUBLE_EQ(rows[2][2].text.toDouble(), 4.5);
    EXPECT_EQ(rows[2][3].text, QStringLiteral("2025-02-03"));
    EXPECT_EQ(rows[50][0].kind, ForeignValue::Kind::Null);
    EXPECT_EQ(rows[50][1].text, QStringLiteral("Sans référence"));

    // A name with quotes is quoted; a name the source does not list is
    // never read.
    ForeignTable quoted;
    // The reader has to send SELECT * FROM "Autre ""table""" for this to succeed. The table is
    // empty, so success is all there is to check.
    ASSERT_TRUE(quoted.read(ForeignSource::Odbc, QStringLiteral("Tarifs"), QStringLiteral("Autre \"table\"")).ok());
    ForeignTable injected;
    // The whole string is looked up among the listed names and not found, so no SELECT is built
    // from it.
    EXPECT_EQ(injected.read(ForeignSource::Odbc, QStringLiteral("Tarifs"), QStringLiteral("Tarif; DROP TABLE Tarif")).error,
              FileError::CannotOpen);
    // Here the connection itself fails, as odbc.ini has no such source.
    EXPECT_EQ(injected.read(ForeignSource::Odbc, QStringLiteral("Absente"), QStringLiteral("Tarif")).error,
              FileError::CannotOpen);

    // The file behind the source cut short.
    cut(m_dir.filePath(QStringLiteral("tarifs.sqlite")), 3000);
    ForeignTable damaged;
    const FileResult result = damaged.read(ForeignSource::Odbc, QStringLiteral("Tarifs"), QStringLiteral("Tarif"));
    if (result.ok()) {
        rowsOf(damaged);
        EXPECT_FALSE(damaged.error().ok());
    } else {
        EXPECT_NE(result.error, FileError::None);
    }
}

TEST_F(TableReader, AnAccessDatabaseListsItsTablesAndGivesItsRows)
{
    const QString path = m_dir.filePath(QStringLiteral("tarif.mdb"));
    writeText(path, kz::jet_fixture::accessDatabase());
    const ForeignListing tables = listForeignTables(ForeignSource::Access, path);
    ASSERT_TRUE(tables.result.ok()) << tables.result.detail.toStdString();
    EXPECT_EQ(tables.names, (QStringList{QStringLiteral("MSysObjects"), QStringLiteral("Tarif")}));
    ForeignTable table;
    ASSERT_TRUE(table.read(ForeignSource::Access, path, QStringLiteral("Tarif")).ok());
    EXPECT_EQ(table.fields(), (QStringList{QStringLiteral("Ref"), QStringLiteral("Prix"), QStringLiteral("Jour"),
                                           QStringLiteral("Actif")}));
    const auto rows = rowsOf(table);
    EXPECT_TRUE(table.error().ok());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].text, QStringLiteral("R1"));
    EXPECT_EQ(rows[0][1].kind, ForeignValue::Kind::Number);
    EXPECT_DOUBLE_EQ(rows[0][1].text.toDouble(), 12.5);
    EXPECT_EQ(rows[0][2].kind, ForeignValue::Kind::Date);
    EXPECT_EQ(rows[0][2].text, QStringLiteral("2025-02-03"));
    // Booleans come as 1 and 0 because readAccess asks libmdb for numbers.
    EXPECT_EQ(rows[0][3].text, QStringLiteral("1"));
    EXPECT_EQ(rows[1][1].kind, ForeignValue::Kind::Null);
    EXPECT_EQ(rows[1][3].text, QStringLiteral("0"));

    // Cut short: the table or the catalog is missing, reported, never read.
    for (const int pages : {6, 4, 1}) {
        writeText(path, kz::jet_fixture::accessDatabase().left(pages * kz::jet_fixture::kJetPage));
        ForeignTable damaged;
        const FileResult result = damaged.read(ForeignSource::Access, path, QStringLiteral("Tarif"));
        if (result.ok()) {
            // Looser than the Paradox check: a database that lost pages may look like a table
            // without rows. Rows handed out with no error would be the failure.
            EXPECT_TRUE(rowsOf(damaged).empty() || !damaged.error().ok()) << pages;
        } else {
            EXPECT_NE(result.error, FileError::None) << pages;
        }
    }
}

TEST_F(TableReader, ForeignFilesAndAReaderThatDiesAreReportedAndTheProgramGoesOn)
{
    const QString notAccess = m_dir.filePath(QStringLiteral("faux.mdb"));
    // Exists and can be read, so it passes sourceArgument and it is the reader that has to refuse
    // it.
    writeText(notAccess, QByteArray(4096, 'x'));
    EXPECT_FALSE(listForeignTables(ForeignSource::Access, notAccess).result.ok());
    ForeignTable table;
    EXPECT_FALSE(table.read(ForeignSource::Access, notAccess, QStringLiteral("T")).ok());
    // Refused by sourceArgument before any reader starts.
    EXPECT_EQ(table.read(ForeignSource::Paradox, m_dir.filePath(QStringLiteral("absent.db")), {}).error,
              FileError::CannotOpen);

    const QString path = m_dir.filePath(QStringLiteral("tarif.db"));
    ASSERT_TRUE(writeParadox(path, 3));
    // Makes the reader's main() abort before it writes anything, standing in for a library crash.
    qputenv("KZ_TABLE_READER_TEST", "abort");
    EXPECT_EQ(table.read(ForeignSource::Paradox, path, {}).error, FileError::Damaged);
    qunsetenv("KZ_TABLE_READER_TEST");
    // The same object as in the failed reads above: read() starts over, so an earlier failure does
    // not stick.
    EXPECT_TRUE(table.read(ForeignSource::Paradox, path, {}).ok());
}

// Works on the answer format in memory, without starting a reader, so each possible cut can be
// tried.
TEST(TableAnswer, ADamagedAnswerIsRefusedNeverReadPast)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        TableAnswerWriter writer(buffer);
        writer.begin({}, {QStringLiteral("A"), QStringLiteral("B")});
        // The second value is default-constructed, which is a null, as the check on values[1]
        // below confirms.
        writer.row({{ForeignValue::Kind::Text, QStringLiteral("é")}, {}});
        ASSERT_TRUE(writer.end());
    }
    // Tries every proper prefix, from no bytes to all but the last one.
    for (qsizetype keep = 0; keep < bytes.size(); ++keep) {
        QByteArray cut = bytes.left(keep);
        QBuffer buffer(&cut);
        buffer.open(QIODevice::ReadOnly);
        TableAnswerReader reader;
        std::vector<ForeignValue> values;
        const bool opened = reader.open(buffer).ok();
        // `rows` ends up true only if the answer opened, gave its one row, and then ended without
        // an error, that is, if it passed for complete.
        bool rows = opened && reader.next(values);
        if (rows)
            rows = !reader.next(values) && reader.error().ok();
        EXPECT_FALSE(rows) << keep; // cut anywhere: never a complete answer
    }
    // The counterpart of the loop: a reader that refused everything would pass the cuts but fail
    // here.
    QBuffer whole(&bytes);
    whole.open(QIODevice::ReadOnly);
    TableAnswerReader reader;
    ASSERT_TRUE(reader.open(whole).ok());
    std::vector<ForeignValue> values;
    ASSERT_TRUE(reader.next(values));
    EXPECT_EQ(values[0].text, QStringLiteral("é"));
    EXPECT_EQ(values[1].kind, ForeignValue::Kind::Null);
    EXPECT_FALSE(reader.next(values));
    EXPECT_TRUE(reader.error().ok());
}

} // namespace
} // namespace kz::office
