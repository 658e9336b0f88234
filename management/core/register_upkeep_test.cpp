/*
 * Checks the upkeep of a register at two levels. The due-date and naming rules run as plain tests
 * on fixed values, while the flush, the repair, the backup and the compaction run on a register
 * built afresh for each test, once per database engine. That register holds one client and six
 * quotations, each with one version and one statement. Tests reach it by its location and reopen
 * it to count what is left, so it matters which handles are open at a call: compaction is refused
 * while one is, whereas a backup goes through.
 */
#include "management/core/register_upkeep.h"

#include "management/core/column_set.h"
#include "management/core/register_settings.h"
#include "management/core/statements.h"

#include "common/databases/price_databases.h"
#include "common/register/management_register.h"
#include "platform/db/database_p.h"
#include "platform/db/location.h"
#include "platform/db/test_support.h"
#include "platform/db/value.h"
#include "tests/support/language_file.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace kz::mgt {
namespace {

using db::EngineTest;

TEST(Backup, DueByFrequency)
{
    // The half is noon. Last backups are placed by elapsed time, so code 1 at 23 hours gives
    // 45999.54, the day before by date and still not due; at 24 hours it is due.
    const double now = 46000.5;
    const struct
    {
        int frequency;
        double hoursAgo; // < 0: never backed up
        bool due;
    } cases[] = {
        {0, 1000, false}, {1, 23, false}, {1, 24, true},     {2, 24 * 6.9, false}, {2, 24 * 7, true},
        {3, 24 * 30, false}, {3, 24 * 30.5, true}, {4, 24 * 365, true}, {5, -1, true}, {5, 1000, false},
        {6, 24 * 3.5, true}, {7, 24 * 15, false}, {8, 24 * 182.5, true}, {9, 10000, false}, {-1, 10000, false},
    };
    for (const auto &c : cases) {
        // A negative age becomes the date 0, which stands for no backup at all: code 5 is due
        // then, but not with a last date of 45958.83 (1000 hours, or 41.67 days, before now).
        const double last = c.hoursAgo < 0 ? 0 : now - c.hoursAgo / 24.0;
        EXPECT_EQ(backupDue(c.frequency, last, now), c.due) << c.frequency << " " << c.hoursAgo;
    }
}

TEST(Backup, NamesAreDatedAndCapitalised)
{
    loadLanguageFileForTests();
    // The register's extension is dropped before the name is composed and comes back once at the
    // end; the year keeps two digits.
    EXPECT_EQ(backupName(QStringLiteral("entreprise.kzc"), QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))),
              QStringLiteral("Sauvegarde Entreprise Du 05-03-26 À 14-07-09.kzc"));
    // Blanks alone count as no folder, so the register's own folder is taken.
    EXPECT_EQ(backupFolderOf(QStringLiteral("/data/Entreprise.kzc"), QStringLiteral("  ")), QStringLiteral("/data"));
    EXPECT_EQ(backupFolderOf(QStringLiteral("/data/Entreprise.kzc"), QStringLiteral("/save/ ")), QStringLiteral("/save"));
}

// SetUp runs before each test, so what one test deletes is there again for the next. The register
// is held by its location and not by an open handle, which leaves each test to decide who has it
// open.
class UpkeepTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip raised in the base only ends the base's SetUp; without this return the register
        // would still be built for a run that is skipped.
        if (IsSkipped())
            return;
        loadLanguageFileForTests();
        m_location = path(QStringLiteral("Entreprise.kzc"));
        CreateManagementDatabase(m_location);
        // This handle closes at the end of SetUp, as compactRegister needs the register free.
        reg::ManagementRegister r(m_location);
        layOutRegister(r.workspace(), r.database(),
                       defaultColumnSet({QStringLiteral("Type"), QStringLiteral("Chiffreur"), QStringLiteral("Responsable")}));
        addProgramTables(r.workspace(), r.database(), 100);
        const reg::ClientRow client{QStringLiteral("DUP"), QStringLiteral("Dupont"), {}, {}, {}, {}, {}};
        r.saveClient(client);
        for (int n = 1; n <= 6; ++n) {
            reg::QuotationInput input;
            input.clientNumber = client.number;
            input.quotationNumber = QStringLiteral("Q%1").arg(n);
            input.title = QStringLiteral("Devis %1").arg(n);
            const double key = r.recordQuotation(input, client, reg::ClientWrite::Keep);
            reg::VersionInput version;
            version.virtualNumber = key;
            version.price = QStringLiteral("100");
            version.currency = QStringLiteral("EUR");
            version.qualityNumber = QStringLiteral("0");
            r.recordVersion(version);
            // No values are passed, so the statement copies the row as it stands. The moment is
            // just a number made from the key: these tests count statements and do not read their
            // dates.
            recordStatements(r.workspace(), r.database(), {{key, {}}}, QStringLiteral("Janvier"), key + 1);
            m_keys.push_back(key);
        }
    }
    // Reads one number through a handle of its own, closed again on return, so it sees what is
    // stored and leaves the register free. Fractions are cut off, which lets a stored date be
    // compared by its day.
    int count(const QString &sql)
    {
        reg::ManagementRegister r(m_location);
        int n = 0;
        r.database().readRows(sql, {}, [&n](const db::RowValues &row) { n = int(row.number(0)); });
        return n;
    }
    QString m_location;
    std::vector<double> m_keys;
};

TEST_P(UpkeepTest, TheFlushDeletesWhatTheFilterHidesWithItsVersionsAndStatements)
{
    {
        reg::ManagementRegister r(m_location);
        // Everything shown: nothing goes.
        EXPECT_EQ(flushQuotations(r.workspace(), r.database(), m_keys), 0);
        // Q2 and Q5 are kept, so 6 - 2 = 4 go.
        EXPECT_EQ(flushQuotations(r.workspace(), r.database(), {m_keys[1], m_keys[4]}), 4);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Quotation")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM VersionTable")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM TrackFollowTable")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Client")), 1);
    {
        reg::ManagementRegister r(m_location);
        // Nothing shown: every quotation goes.
        EXPECT_EQ(flushQuotations(r.workspace(), r.database(), {}), 2);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Quotation")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM VersionTable")), 0);
}

TEST_P(UpkeepTest, NumbersOfEntriesAndClientsThatAreGoneAreCleared)
{
    {
        reg::ManagementRegister r(m_location);
        const double kind = r.addListEntry(reg::LookupList::ProjectKinds, QStringLiteral("Toiture"));
        r.database().execute(QStringLiteral("UPDATE Quotation SET [QUO-ProjectKindNumber] = ? WHERE [QUO-QuotationNumber] = 'Q1'"), {kind});
        r.database().execute(QStringLiteral("UPDATE Quotation SET [QUO-ProjectKindNumber] = 7 WHERE [QUO-QuotationNumber] = 'Q2'"));
        r.database().execute(QStringLiteral("UPDATE Quotation SET [QUO-ClientNumber] = 'GONE' WHERE [QUO-QuotationNumber] = 'Q3'"));
        // A null number is put right as well and counts among the changed rows.
        r.database().execute(QStringLiteral("UPDATE Quotation SET [QUO-LastQuoteNumber] = NULL WHERE [QUO-QuotationNumber] = 'Q4'"));
        // Q2, Q3 and Q4 are changed; Q1, whose entry exists, is not counted.
        EXPECT_EQ(repairDanglingNumbers(r.workspace(), r.database()), 3);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Quotation WHERE [QUO-ProjectKindNumber] <> 0")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Quotation WHERE [QUO-ClientNumber] = 'DUP'")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Quotation WHERE [QUO-LastQuoteNumber] IS NULL")), 0);
}

TEST_P(UpkeepTest, BackupsAreDatedCopiesAndTwoOfOneSecondStayTwo)
{
    const QDateTime when(QDate(2026, 3, 5), QTime(14, 7, 9));
    const QString folder = backupFolderOf(m_location, {});
    int waits = 0;
    const BackupOutcome first = backupRegister(m_location, folder, when, [&waits] { ++waits; });
    ASSERT_TRUE(first.done) << first.error.toStdString();
    // The same moment gives the same name, so this call must find another one instead of writing
    // over the first copy.
    const BackupOutcome second = backupRegister(m_location, folder, when, [&waits] { ++waits; });
    ASSERT_TRUE(second.done) << second.error.toStdString();
    EXPECT_NE(first.target, second.target);
    // A location can hold percent-encoded characters, so it is decoded before its ending is
    // compared.
    EXPECT_TRUE(QUrl::fromPercentEncoding(second.target.toUtf8()).endsWith(QStringLiteral(" (2).kzc"))) << second.target.toStdString();
    // A name already taken is settled without using up an attempt, hence no wait.
    EXPECT_EQ(waits, 0);
    {
        reg::ManagementRegister copy(first.target);
        EXPECT_EQ(copy.quotations().size(), 6);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT Val03 FROM SettingsTable")), int(db::dateSerial(when)));

    // A folder that cannot take it: five attempts, told, the date unchanged.
    if (!db::isServerLocation(m_location)) {
        const BackupOutcome refused = backupRegister(m_location, path(QStringLiteral("missing/folder")), when.addDays(1),
                                                     [&waits] { ++waits; });
        EXPECT_FALSE(refused.done);
        EXPECT_FALSE(refused.error.isEmpty());
        // Five attempts have four pauses between them; the count was still 0 before this call.
        EXPECT_EQ(waits, 4);
        EXPECT_EQ(count(QStringLiteral("SELECT Val03 FROM SettingsTable")), int(db::dateSerial(when)));
    }
}

// A register colleagues have open, one of them in the middle of a recording,
// is backed up as it stood: their work goes on, the unfinished recording is
// not in the copy.
TEST_P(UpkeepTest, ARegisterInUseIsBackedUpWithWhatWasRecorded)
{
    reg::ManagementRegister colleague(m_location);
    reg::ManagementRegister other(m_location);
    const QString folder = backupFolderOf(m_location, {});
    BackupOutcome made;
    {
        // The deletion is not committed while the copy is made, so the backup has to show the
        // state before it.
        db::TransactionGuard recording(other.workspace());
        other.database().execute(QStringLiteral("DELETE FROM VersionTable"));
        // The date of the last backup waits for the recording's lock, then gives up: it is only a reminder.
        db::setBusyTimeout(300);
        made = backupRegister(m_location, folder, QDateTime(QDate(2026, 3, 6), QTime(9, 0)), {});
        db::setBusyTimeout(10000);
    }
    ASSERT_TRUE(made.done) << made.error.toStdString();
    EXPECT_EQ(colleague.quotations().size(), 6);
    reg::ManagementRegister copy(made.target);
    EXPECT_EQ(copy.quotations().size(), 6);
    int versions = 0;
    copy.database().readRows(QStringLiteral("SELECT count(*) FROM VersionTable"), {},
                             [&versions](const db::RowValues &row) { versions = int(row.number(0)); });
    EXPECT_EQ(versions, 6);
    EXPECT_EQ(copy.versions(m_keys[0]).size(), 1);
}

TEST_P(UpkeepTest, CompactionKeepsTheFormerStateBesideAndTheRegisterUnderItsName)
{
    const QString kept = compactRegister(m_location, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
    EXPECT_TRUE(db::databaseExists(kept));
    EXPECT_TRUE(QUrl::fromPercentEncoding(kept.toUtf8()).contains(QStringLiteral("05.03.2026 14.07.09"))) << kept.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Quotation")), 6);
    {
        // Refused while someone has the register open: the register stays whole, under its name.
        reg::ManagementRegister user(m_location);
        EXPECT_THROW(compactRegister(m_location, QDateTime(QDate(2026, 3, 6), QTime(9, 0))), db::Error);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Quotation")), 6);
}

INSTANTIATE_TEST_SUITE_P(Engines, UpkeepTest, db::engines(), db::engineName);

} // namespace
} // namespace kz::mgt
