/*
 * Runs the article and group checks against real databases and compares the exact list of message
 * boxes each one raises. Scripted prompts stand in for the user and collect the texts, while the
 * message table is filled with short markers so that a text reveals which message it came from.
 * One fixture template serves plain temporary files as well as the parameterised database engines.
 * The cases cover acceptance, upgrade, conversion of an older format, refusals and an upgrade that
 * cannot get the file to itself.
 */
#include "common/databases/price_checks.h"
#include "common/databases/price_databases.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "platform/db/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;
using namespace kz::db;

namespace {

// The checks on a file and on a database of the test server alike.
template <typename Base>
class PriceChecksFixture : public Base
{
protected:
    void SetUp() override
    {
        // The base comes first because path() may depend on what it sets up; TearDown undoes the
        // two in reverse order.
        Base::SetUp();
        clearMessageTableForTests();
        // Most texts are their own number in brackets. Message 984 is a real phrase because it
        // becomes part of the backup file name.
        const std::pair<int, const char *> texts[] = {
            {3759, "[3759]"}, {4181, "[4181]"}, {3799, "[3799]"}, {3782, "[3782]"}, {5969, "[5969]"}, {984, "Copie de"},
            {4027, "[4027]"}, {3775, "[3775]"}, {2576, "[2576]"}, {5717, "[5717]"}, {4183, "[4183]"}, {6700, "[6700]"}};
        for (const auto &[number, text] : texts)
            setMessageForTests(number, QString::fromLatin1(text));
    }
    void TearDown() override
    {
        clearMessageTableForTests();
        Base::TearDown();
    }
    QString path(const QString &name) const
    {
        // The branch not taken is discarded at compile time, so the template also compiles for a
        // base that has no path() of its own.
        if constexpr (std::is_base_of_v<EngineTest, Base>)
            return Base::path(name);
        else
            return m_dir.filePath(name);
    }

    // An article database whose Description and Reference have the given sizes.
    QString articleBase(const QString &name, int descriptionSize, int referenceSize, bool withRow, bool jet3 = true)
    {
        // Passing false for jet3 makes a file of the older format, which sends the upgrade through
        // the conversion.
        Database db = Workspace::defaultWorkspace().createDatabase(path(name), jet3 ? FormatVersion::Jet3 : FormatVersion::Jet2);
        TableDef table = articleTable({});
        table.fields[0].size = descriptionSize;
        table.fields[1].size = referenceSize;
        db.createTable(table);
        if (withRow)
            db.execute(QStringLiteral("INSERT INTO Articles (Description, Reference, Supplier) VALUES ('Tube', 'T-12', 'ACME')"));
        // Left open, this handle would keep the upgrade from opening the file exclusively.
        db.close();
        return path(name);
    }

    QTemporaryDir m_dir;
    ScopedScriptedPrompts m_prompts;
};

using PriceChecksTest = PriceChecksFixture<::testing::Test>;
using PriceChecksOnEnginesTest = PriceChecksFixture<EngineTest>;
// Repeats the parameterised tests once for each engine that engines() returns.
INSTANTIATE_TEST_SUITE_P(Engines, PriceChecksOnEnginesTest, engines(), engineName);

// An article database opened from a folder of the settings, or from a server
// location: accepted as it is, or upgraded to the current sizes with the
// user told once.
TEST_P(PriceChecksOnEnginesTest, ArticleBaseAnswersByLayoutAndUpgrades)
{
    // The sizes show where the limits lie: 250 and 50 pass untouched, 200 in a filled table is
    // raised to 255, and the same 200 in an empty table stays. In the fourth row a narrow
    // Reference alone is enough to start the upgrade.
    const struct { const char *name; int description, reference; bool withRow; bool accepted; QStringList messages;
                   int sizeAfter; } cases[] = {
        {"current", 250, 50, true, true, {}, 250},
        {"old but empty", 200, 40, false, true, {}, 200},
        {"narrow description", 200, 50, true, true, {"[3799]"}, 255},
        {"narrow reference", 255, 40, true, true, {"[3799]"}, 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by all cases, so earlier messages would otherwise count against
        // this one.
        m_prompts->clear();
        const QString file = articleBase(QString::fromLatin1(c.name) + QStringLiteral(".kzb"), c.description, c.reference, c.withRow);
        EXPECT_EQ(CheckArticleBase(file), c.accepted);
        EXPECT_EQ(m_prompts->messageTexts(), c.messages);
        Database db = Workspace::defaultWorkspace().openDatabase(file);
        const TableDef articles = db.tableDef(QStringLiteral("Articles"));
        EXPECT_EQ(articles.fields[0].size, c.sizeAfter);
        EXPECT_EQ(articles.fields[4].size, 20); // other text fields keep their size
        // Holds for the untouched tables and the rebuilt ones alike, so the rebuild must put every
        // index back.
        EXPECT_EQ(articles.indexes.size(), 5);
        EXPECT_FALSE(db.hasTable(QStringLiteral("ArticlesBefore")));
        // The row has to survive the copy from the renamed table into the new one.
        if (c.withRow) {
            EXPECT_EQ(db.openTable(QStringLiteral("Articles")).value(u"Reference").toString(), QStringLiteral("T-12"));
        }
    }
}

// A file of version 2.0 with a narrow Description passes through both stages, the conversion and
// the rebuild, in one call and with a single message.
TEST_F(PriceChecksTest, OlderFormatIsConvertedWithABackupBeside)
{
    const QString file = articleBase(QStringLiteral("old.kzb"), 200, 50, true, false);
    // A leftover file already sits under the backup name, and the conversion has to replace it
    // instead of stopping.
    QFile stale(path(QStringLiteral("Copie de old.kzb")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("an older backup, replaced");
    stale.close();
    EXPECT_TRUE(CheckArticleBase(file));
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{"[3782] 2.0 [5969]"});
    Database db = Workspace::defaultWorkspace().openDatabase(file);
    EXPECT_EQ(db.version(), QStringLiteral("3.0"));
    EXPECT_EQ(db.tableDef(QStringLiteral("Articles")).fields[0].size, 255);
    // The backup keeps the old format and its row, which shows that it is the original and not the
    // converted file.
    Database backup = Workspace::defaultWorkspace().openDatabase(path(QStringLiteral("Copie de old.kzb")));
    EXPECT_EQ(backup.version(), QStringLiteral("2.0"));
    EXPECT_EQ(backup.openTable(QStringLiteral("Articles")).value(u"Description").toString(), QStringLiteral("Tube"));
}

TEST_F(PriceChecksTest, RefusalsAreExplainedOnce)
{
    const QString current = articleBase(QStringLiteral("busy.kzb"), 255, 50, true);
    // A valid article database that nobody holds. Checked as a group database it opens but has no
    // table Groups, which leads to the general message.
    const QString free = articleBase(QStringLiteral("free.kzb"), 255, 50, true);
    // Starts as true so that the assertion below proves the call has cleared it.
    bool failed = true;
    CreateGroupDatabase(m_dir.path() + QLatin1Char('/'), QStringLiteral("busy.grp"), failed, true, false);
    ASSERT_FALSE(failed);
    QFile junk(path(QStringLiteral("junk.kzb")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is no database");
    junk.close();

    // Both exclusive handles stay open during the whole loop and cause the in-use refusals.
    Database heldArticles = Workspace::defaultWorkspace().openDatabase(current, {true, false, {}});
    Database heldGroups = Workspace::defaultWorkspace().openDatabase(path(QStringLiteral("busy.grp")), {true, false, {}});
    // The junk file expects the same message as the held one, because the classification puts a
    // file that is no database under in use. The missing file falls under other.
    const struct { const char *name; std::function<bool()> check; QString message; } cases[] = {
        {"article base held exclusively", [&] { return CheckArticleBase(current); }, "[3759]"},
        {"not a database", [&] { return CheckArticleBase(path(QStringLiteral("junk.kzb"))); }, "[3759]"},
        {"missing article base", [&] { return CheckArticleBase(path(QStringLiteral("none.kzb"))); }, "[4181]"},
        {"group base held exclusively", [&] { return CheckGroupBase(path(QStringLiteral("busy.grp"))); },
         "[3775] " + path(QStringLiteral("busy.grp")) + " [2576]\r\r[5717]"},
        {"group base without Groups", [&] { return CheckGroupBase(free); }, "[4183]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_prompts->clear();
        EXPECT_FALSE(c.check());
        EXPECT_EQ(m_prompts->messageTexts(), QStringList{c.message});
    }
    // Once the handle is released the same path passes without a message, so the earlier refusal
    // came from the lock alone.
    heldGroups.close();
    m_prompts->clear();
    EXPECT_TRUE(CheckGroupBase(path(QStringLiteral("busy.grp"))));
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty());
}

TEST_F(PriceChecksTest, UpgradeThatCannotOpenExclusivelyFails)
{
    const QString file = articleBase(QStringLiteral("shared.kzb"), 200, 50, true);
    // A second ordinary handle lets the test opening succeed but blocks the exclusive one the
    // upgrade asks for.
    Database other = Workspace::defaultWorkspace().openDatabase(file);
    EXPECT_FALSE(CheckArticleBase(file));
    // The upgrade stops before its announcement, so the error box is the only one.
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{"[4027]"});
    // The table keeps its old size, read through the handle that was open all along.
    EXPECT_EQ(other.tableDef(QStringLiteral("Articles")).fields[0].size, 200);
}

} // namespace
