// The import of a stage into a new or an existing article database: the
// merge, the purge, and the previous database given back on every cancel or
// failure.

#include "maintenance/core/import_run.h"

#include "common/databases/price_checks.h"
#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/scripted_prompts.h"
#include "common/separators.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kz::maint {
namespace {

// Writes a stage file of `records` as the stage layout says: per record a
// text header (8, then the length, 16-bit little-endian) and the
// blank-padded characters.
void writeStage(const QString &path, const QStringList &records, int length = 40)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString &record : records) {
        // The length is split into low and high byte: 40 gives 40 and 0, 300 gives 44 and 1.
        const char header[4] = {8, 0, char(length & 0xff), char(length >> 8)};
        file.write(header, 4);
        // The last leftJustified argument cuts longer records, so the characters written always
        // agree with the length in the header.
        file.write(record.leftJustified(length, QLatin1Char(' '), true).toLatin1());
    }
}

// "reference;description;price;discount" records cut at 1-8, 10-29, 31-36, 38-40.
QString line(const QString &reference, const QString &description, const QString &price,
             const QString &discount = {})
{
    // The padding sets the columns: 8 characters and a blank put the description at 10, 20 and a
    // blank put the price at 31, 6 and a blank put the discount at 38. A longer value would not be
    // cut but would shift the columns after it.
    return reference.leftJustified(8) + QLatin1Char(' ') + description.leftJustified(20) + QLatin1Char(' ')
        + price.leftJustified(6) + QLatin1Char(' ') + discount;
}

// Counts the cancel tests and keeps what the run reports. The questions are not overridden, so
// each gets the default Yes and skipping goes on without further asking.
class Observer : public ImportObserver
{
public:
    int cancelAfter = -1; // cancel at that test of cancelRequested
    int merged = -1;
    QStringList warnings;
    QString counter; // the counter of the last record shown
    void showRecord(int k, int n, const ConvertedRecord &) override { counter = QStringLiteral("%1 / %2").arg(k).arg(n); }
    // With 0 the very first test cancels, with 3 the fourth, and every later test too. A negative
    // value never cancels.
    bool cancelRequested() override { return cancelAfter >= 0 && m_tests++ >= cancelAfter; }
    void mergeStarted(int total) override { merged = total; }
    void warn(const QString &text) override { warnings << text; }

private:
    int m_tests = 0;
};

// Gives each test its own data and temp folders and a definition whose columns match line().
// Calling run() twice in a test makes the second import meet the database of the first as its
// existing target.
class ImportRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        // The factor "1,5" below is written with this separator.
        DecimalSeparator = QStringLiteral(",");
        // The closing slash is needed, since file names are appended to this text directly.
        m_target = m_folders.data() + QStringLiteral("bases/");
        QDir().mkpath(m_target);
        m_definition = newConversionDefinition(QStringLiteral("01 - Pose"), QStringLiteral("01 - Fourniture"),
                                               QStringLiteral("01 - ") + m_target);
        m_definition.targetFileName = QStringLiteral("Tarif [0326]");
        // Zones count columns from 1 and include both ends, so 1 to 8 is the whole padded
        // reference.
        m_definition.textZones[Reference] = {1, 8, 0, 0};
        m_definition.textZones[Description] = {10, 29, 0, 0};
        m_definition.numberZones[CostPrice].from = 31;
        m_definition.numberZones[CostPrice].to = 36;
        // Expected prices in the tests are the record's price times 1.5, so 10 is stored as 15.
        m_definition.numberZones[CostPrice].factor = QStringLiteral("1,5");
        m_definition.numberZones[Discount].from = 38;
        m_definition.numberZones[Discount].to = 40;
        m_stage = m_folders.temp() + QStringLiteral("KZ-ASCII.TMP");
    }

    // Rewrites the stage on each call, so a run sees only the records given to it.
    ImportOutcome run(const QStringList &records, Observer &observer, bool purge = false)
    {
        writeStage(m_stage, records);
        ImportRequest request;
        request.definition = m_definition;
        request.stagePath = m_stage;
        request.purgeDuplicates = purge;
        request.quietCreation = true;
        return runImport(request, observer);
    }

    // reference -> "description|price|discount", sorted by reference.
    QStringList articles()
    {
        QStringList rows;
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(importTargetPath(m_definition));
        // The currency is read as well and closes each row, as in "A1|Dalle|15|0|EUR".
        database.readRows(QStringLiteral("SELECT Reference, Description, HardPrice, PriceOff, Currencies FROM Articles "
                                         "ORDER BY Reference"),
                          {}, [&rows](const db::RowValues &row) {
                              rows << QStringLiteral("%1|%2|%3|%4|%5")
                                          .arg(row.value(0).toString(), row.value(1).toString())
                                          .arg(row.number(2))
                                          .arg(row.number(3))
                                          .arg(row.value(4).toString());
                          });
        return rows;
    }

    QString previousPath() const { return m_target + kPreviousDatabaseName; }

    TestFolders m_folders;
    ScopedScriptedPrompts m_prompts;
    QString m_target;
    QString m_stage;
    ConversionDefinition m_definition;
};

// The third record repeats the key of the first and differs only in price, and the fourth is
// blank. That leaves two written and two skipped, with the price of the first A1 kept.
TEST_F(ImportRun, ANewDatabaseHoldsTheRecordsWithTheirFactorAndNoDuplicates)
{
    Observer observer;
    const ImportOutcome outcome =
        run({line("A1", "Dalle", "10,00"), line("B2", "Mur", "2.5", "10"), line("A1", "Dalle", "99"), QString()},
            observer);
    EXPECT_FALSE(outcome.failed);
    EXPECT_FALSE(outcome.merged);
    EXPECT_EQ(outcome.written, 2);
    EXPECT_EQ(outcome.skipped, 2);
    EXPECT_EQ(observer.counter, QStringLiteral("4 / 4")) << "the window ends on the whole count";
    // 10 times 1.5 is 15 and 2.5 times 1.5 is 3.75; a point is read as a decimal sign too, though
    // the separator is a comma.
    EXPECT_EQ(articles(), (QStringList{"A1|Dalle|15|0|EUR", "B2|Mur|3.75|10|EUR"}));
    EXPECT_EQ(importTargetPath(m_definition), m_target + QStringLiteral("Tarif [0326].KZB"));
    // The database has the layout and the five indexes of a new article database.
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(importTargetPath(m_definition));
    const db::TableDef written = database.tableDef(QStringLiteral("Articles"));
    const db::TableDef expected = articleTable(ArticleDatabaseKind{});
    EXPECT_EQ(written.fields.size(), expected.fields.size());
    QStringList writtenIndexes, expectedIndexes;
    for (const db::IndexDef &index : written.indexes)
        writtenIndexes << index.name;
    for (const db::IndexDef &index : expected.indexes)
        expectedIndexes << index.name;
    // Both lists are sorted because only the set of index names matters here, not their order.
    writtenIndexes.sort();
    expectedIndexes.sort();
    EXPECT_EQ(writtenIndexes, expectedIndexes);
    EXPECT_TRUE(CheckArticleBase(importTargetPath(m_definition)));
}

// A1 matches by reference although its description changed: it takes the new price, 20 times 1.5,
// and keeps the discount 5. C3 is carried over with its stored 1.5, to which the factor is not
// applied again, and takes the new currency.
TEST_F(ImportRun, AnExistingTargetIsMergedAndTheMovedAsideCopyGoes)
{
    Observer first;
    run({line("A1", "Dalle", "10", "5"), line("C3", "Gone", "1", "7")}, first);
    m_definition.merge[ReferencesMustMatch] = true;
    m_definition.merge[KeepDiscounts] = true;
    m_definition.merge[KeepVanishedArticles] = true;
    m_definition.currency = QStringLiteral("usd");
    Observer second;
    const ImportOutcome outcome = run({line("A1", "Dalle neuve", "20"), line("B2", "Mur", "2")}, second);
    EXPECT_FALSE(outcome.failed);
    EXPECT_TRUE(outcome.merged);
    EXPECT_EQ(outcome.merge.updated, 1);
    EXPECT_EQ(outcome.merge.added, 1);
    EXPECT_EQ(articles(),
              (QStringList{"A1|Dalle neuve|30|5|USD", "B2|Mur|3|0|USD", "C3|Gone|1.5|7|USD"}));
    EXPECT_FALSE(db::databaseExists(previousPath()));
}

TEST_F(ImportRun, AnExistingTargetNothingIsKeptFromIsReplaced)
{
    Observer first;
    run({line("A1", "Dalle", "10", "5"), line("C3", "Gone", "1", "7")}, first);
    // Every field must match and nothing is kept: the import replaces it.
    for (int option = DescriptionsMustMatch; option <= UserFieldsMustMatch; ++option)
        m_definition.merge[option] = true;
    // Keeping descriptions adds nothing when they must match anyway, so no merge takes place and
    // C3 disappears with the old database.
    m_definition.merge[KeepDescriptions] = true;
    Observer second;
    const ImportOutcome outcome = run({line("B2", "Mur", "2")}, second);
    EXPECT_FALSE(outcome.failed);
    EXPECT_FALSE(outcome.merged);
    EXPECT_EQ(articles(), (QStringList{"B2|Mur|3|0|EUR"}));
    EXPECT_FALSE(db::databaseExists(previousPath()));
}

TEST_F(ImportRun, DuplicatesOfThePreviousDatabaseAreLeftOutOfTheMerge)
{
    Observer first;
    // Two articles of the same reference with different descriptions.
    run({line("A1", "Un", "1", "5"), line("A1", "Deux", "1", "6"), line("B2", "Trois", "1", "7")}, first);
    m_definition.merge[ReferencesMustMatch] = true;
    m_definition.merge[KeepDiscounts] = true;
    m_definition.merge[KeepVanishedArticles] = true;
    Observer second;
    // The purge compares references only and marks both A1 articles, not just the second. Neither
    // returns as a vanished article, although those are kept, while B2 is matched and keeps its
    // discount 7.
    const ImportOutcome outcome = run({line("B2", "Trois", "2")}, second, true);
    EXPECT_EQ(outcome.purged, 2);
    EXPECT_EQ(articles(), (QStringList{"B2|Trois|3|7|EUR"}));
}

// Each case runs against the database of the first import, which must read the same after every
// one of them. A case that damaged it would therefore show in the later cases too.
TEST_F(ImportRun, ACancelOrAFailureAtAnyStepGivesThePreviousDatabaseBack)
{
    Observer first;
    run({line("A1", "Dalle", "10", "5"), line("C3", "Autre", "1", "7")}, first);
    const QStringList before = articles();
    m_definition.merge[ReferencesMustMatch] = true;
    m_definition.merge[KeepVanishedArticles] = true;
    const QStringList records = {line("A1", "Dalle", "20"), line("B2", "Mur", "2"), line("D4", "Sol", "3")};
    struct Case
    {
        const char *name;
        // The tests of one run are numbered from 0: three records use 0 to 2, the two previous
        // articles 3 and 4, and the one after the commit is 5.
        int cancelAfter;
        std::function<void()> spoil;
    } cases[] = {
        {"cancel at the first record", 0, [] {}},
        {"cancel midway", 1, [] {}},
        {"cancel during the merge", 3, [] {}},
        {"cancel at the end of the writing", 5, [] {}},
        {"an unreadable stage", -1, [this] { QFile::remove(m_stage); }},
        {"a stale copy that cannot be replaced", -1, [this] { QDir().mkpath(previousPath() + "/x"); }},
    };
    for (const Case &c : cases) {
        Observer observer;
        observer.cancelAfter = c.cancelAfter;
        writeStage(m_stage, records);
        // Must follow writeStage(), which would otherwise put back the stage that one case
        // removes.
        c.spoil();
        ImportRequest request;
        request.definition = m_definition;
        request.stagePath = m_stage;
        request.quietCreation = true;
        const ImportOutcome outcome = runImport(request, observer);
        EXPECT_TRUE(outcome.failed) << c.name;
        EXPECT_EQ(articles(), before) << c.name;
        // Clears the folder the last case makes under the copy's name. A copy left as a plain file
        // is not touched by this, so the check below still finds it.
        QDir(previousPath()).removeRecursively();
        EXPECT_FALSE(db::databaseExists(previousPath())) << c.name;
    }
}

} // namespace
} // namespace kz::maint
