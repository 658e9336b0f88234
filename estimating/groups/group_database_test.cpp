// A group database as the group browser reads it (orders, lines, older
// layouts) and the browser's state file (short, garbage, out of range).

#include "group_database.h"

#include "common/folders.h"
#include "common/scripted_prompts.h"
#include "platform/db/database.h"
#include "tests/support/group_databases.h"
#include "tests/support/test_folders.h"

#include <QFile>
#include <gtest/gtest.h>

// Lets gtest show a QString as quoted text when a comparison fails. gtest finds it by
// argument-dependent lookup, so it has to stay in the global namespace, where QString is declared,
// and not move into kz.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace kz {
namespace {

class GroupDatabaseTest : public ::testing::Test
{
protected:
    // Builds a database of three groups and returns its path. They go in as MP20, ZZ, CL72, which
    // is neither name order nor reference order, so a query without its ORDER BY would show. The
    // first group has three lines, the second is locked and has none, and the third leaves
    // everything but name and reference at the helper's defaults.
    QString library()
    {
        return makeGroupDatabase(folders.data(), QStringLiteral("Maçonnerie.GRP"),
                                 {{QStringLiteral("Mur parpaing 20"), QStringLiteral("MP20"), QStringLiteral("m²"), 42.5,
                                   {{QStringLiteral("Parpaing 20x20x50"), QStringLiteral("PA20"), 10},
                                    {QStringLiteral("Mortier"), QStringLiteral("MO"), 0.5, QStringLiteral("Tarif.KZB"), 2,
                                     QStringLiteral("N")},
                                    {QStringLiteral("Chaînage"), QStringLiteral("CH"), 1, QStringLiteral("Aciers.GRP")}}},
                                  {QStringLiteral("Bandes \"joint\" [x]"), QStringLiteral("ZZ"), QStringLiteral("ml"), 0,
                                   {}, true},
                                  {QStringLiteral("Cloison 72/48"), QStringLiteral("CL72")}});
    }
    TestFolders folders;
    ScopedScriptedPrompts prompts;
};

// Checks both sort orders, then follows one group's index from groups into linesOf, and ends with
// an empty group and a limit below the number of groups.
TEST_F(GroupDatabaseTest, GroupsComeInNameOrReferenceOrderWithTheirLinesInOrder)
{
    GroupDatabase database;
    QString error;
    ASSERT_TRUE(database.open(library(), error)) << error.toStdString();
    QStringList names, references;
    for (const GroupRow &row : database.groups(GroupOrder::Name))
        names << row.name;
    for (const GroupRow &row : database.groups(GroupOrder::Reference))
        references << row.reference;
    EXPECT_EQ(names, QStringList({"Bandes \"joint\" [x]", "Cloison 72/48", "Mur parpaing 20"}));
    EXPECT_EQ(references, QStringList({"CL72", "MP20", "ZZ"}));

    const QList<GroupRow> groups = database.groups(GroupOrder::Name);
    // In name order, entry 0 is the locked "Bandes" group and entry 2 is "Mur parpaing 20", the
    // one that has lines.
    EXPECT_TRUE(groups[0].locked);
    EXPECT_FALSE(groups[2].locked);
    EXPECT_DOUBLE_EQ(groups[2].price, 42.5);
    const QList<GroupLine> lines = database.linesOf(groups[2].index);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].description, "Parpaing 20x20x50");
    EXPECT_DOUBLE_EQ(lines[1].quantity, 0.5);
    // The second line is the one given a database, slot 2 and the flag "N" in library(), so it
    // checks that those columns are not mixed up.
    EXPECT_EQ(lines[1].path, 2);
    EXPECT_EQ(lines[1].futureUse, "N");
    EXPECT_EQ(lines[2].database, "Aciers.GRP");
    EXPECT_TRUE(database.linesOf(groups[0].index).isEmpty());
    // Three groups exist, so two rows show that the limit stops the reading and still hands back
    // what was read.
    EXPECT_EQ(database.groups(GroupOrder::Name, 2).size(), 2);
}

// Covers the optional column being absent and three results of open on one object: a success, a
// file that is no database, and a path with no file.
TEST_F(GroupDatabaseTest, AnOlderLayoutWithoutLockReadsAsNotLockedAndAForeignFileIsRefused)
{
    const QString path = folders.data() + QStringLiteral("Ancien.GRP");
    {
        // The inner block ends the writer's workspace and database before the same file is opened
        // for reading.
        db::Workspace workspace;
        db::Database database = workspace.createDatabase(path);
        // Groups has no LockTheGroup here, so groups must leave that column out of its query. The
        // additional XtendedCalc column must do no harm, since the query names its columns.
        database.createTable({QStringLiteral("Groups"),
                              {{QStringLiteral("GroupName"), db::FieldType::Text, 254},
                               {QStringLiteral("MasterGroupIndex"), db::FieldType::Long, 0},
                               {QStringLiteral("GroupReference"), db::FieldType::Text, 20},
                               {QStringLiteral("GroupUnit"), db::FieldType::Text, 20},
                               {QStringLiteral("GroupSellingPrice"), db::FieldType::Double, 0},
                               {QStringLiteral("XtendedCalc"), db::FieldType::Memo, 0}},
                              {}});
        // Two columns are enough: open asks only whether the table exists, and this test does not
        // read any lines.
        database.createTable({QStringLiteral("ArticlesInGroup"),
                              {{QStringLiteral("ArticleOrder"), db::FieldType::Integer, 0},
                               {QStringLiteral("AuxGroupIndex"), db::FieldType::Long, 0}},
                              {}});
        // Only name and index are filled in, so reference, unit and price come back null and pass
        // through the null handling of the reader.
        database.execute(QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex) VALUES (?, ?)"),
                         {QStringLiteral("Seul"), qint64(7)});
        database.close();
    }
    GroupDatabase database;
    QString error;
    ASSERT_TRUE(database.open(path, error)) << error.toStdString();
    const QList<GroupRow> groups = database.groups(GroupOrder::Reference);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].name, "Seul");
    // The null reference reads as a null QString, which compares equal to "".
    EXPECT_EQ(groups[0].reference, "");
    EXPECT_FALSE(groups[0].locked);

    QFile garbage(folders.data() + QStringLiteral("Faux.GRP"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a database");
    garbage.close();
    // The object still holds the older database at this point, so the next check also proves that
    // a failed open lets go of the earlier one.
    EXPECT_FALSE(database.open(garbage.fileName(), error));
    EXPECT_FALSE(database.isOpen());
    EXPECT_FALSE(database.open(folders.data() + QStringLiteral("Absent.GRP"), error));
}

TEST_F(GroupDatabaseTest, TheStateFileIsNamedPerDatabaseAndFolder)
{
    // The capitals of the database name are evened out, and 3 is padded to two digits.
    EXPECT_EQ(groupStateFileName(QStringLiteral("/bases/TRAVAUX.GRP"), 3), DataPath + QStringLiteral("Travaux - 03.STG"));
    // The spaces around the path have to go before the extension is cut; otherwise the cut would
    // take "grp " and leave the dot.
    EXPECT_EQ(groupStateFileName(QStringLiteral(" /bases/Travaux.grp "), 10), DataPath + QStringLiteral("Travaux - 10.STG"));
}

// Each case writes one file, or none, and compares the twelve values read with the expected state.
// The cases cover a missing file, a complete one, a short one, values out of range and texts that
// are not numbers.
TEST_F(GroupDatabaseTest, TheStateFileFallsBackLineByLine)
{
    // With these sizes the reader's upper limits are 14000 for top and 19000 for left, so the
    // stored left of 99999 comes back as 19000.
    const int screenWidth = 20000, screenHeight = 15000;
    const struct
    {
        const char *name;
        QStringList lines;
        // Filled in the order of the struct's members, which differs from the order in the file:
        // option5 stands before width here but is the twelfth line there. In the full case the
        // splitter is 500, not 4000, because display mode 2 fixes it. The garbage case gives 500
        // for the same reason, while the eight-line case keeps the default 5800.
        GroupBrowserState expected;
    } cases[] = {
        {"missing", {}, {}},
        {"full", {"1", "900", "1200", "2", "-1", "-1", "0", "-1", "15000", "9000", "4000", "-1"},
         {1, 900, 1200, 2, true, true, false, true, true, 15000, 9000, 500}},
        {"edit mode is never restored, splitter clamped",
         {" 0", " 100", " 200", " 1", " 0", " 0", " 0", " 0", " 13000", " 8000", " 300", " 0"},
         {0, 100, 200, 0, false, false, false, false, false, 13000, 8000, 500}},
        {"eight lines", {"1", "10", "20", "0", "0", "-1", "0", "0"},
         {1, 10, 20, 0, false, true, false, false, false, 12990, 7365, 5800}},
        {"out of range",
         {"7", "-5", "99999", "9", "0", "0", "0", "0", "100", "100", "7000", "0"},
         {0, 0, 19000, 0, false, false, false, false, false, 12990, 7365, 5800}},
        {"garbage", {"abc", "x", "", "2", "zz", "", "", "", "", "", "?", ""},
         {0, 0, 0, 2, false, false, false, false, false, 12990, 7365, 500}},
    };
    for (const auto &test : cases) {
        // Adds the case's name to failure messages, since the checks below share their source
        // lines between the cases.
        SCOPED_TRACE(test.name);
        const QString file = folders.data() + QStringLiteral("Cas - 01.STG");
        // The cases share one file name, so the lines of the case before must be gone, above all
        // for a case that writes nothing.
        QFile::remove(file);
        // No lines means no file at all, which tests the early return with the defaults rather
        // than an empty file.
        if (!test.lines.isEmpty())
            TestFolders::writeLines(file, test.lines);
        const GroupBrowserState state = readGroupBrowserState(file, screenWidth, screenHeight);
        const GroupBrowserState &want = test.expected;
        EXPECT_EQ(state.searchMode, want.searchMode);
        EXPECT_EQ(state.top, want.top);
        EXPECT_EQ(state.left, want.left);
        EXPECT_EQ(state.displayMode, want.displayMode);
        EXPECT_EQ(state.linesOnly, want.linesOnly);
        EXPECT_EQ(state.option2, want.option2);
        EXPECT_EQ(state.option3, want.option3);
        EXPECT_EQ(state.option4, want.option4);
        EXPECT_EQ(state.option5, want.option5);
        EXPECT_EQ(state.width, want.width);
        EXPECT_EQ(state.height, want.height);
        EXPECT_EQ(state.splitter, want.splitter);
    }
}

// Writes a state, checks the raw bytes, then reads it back. The values are chosen inside the
// reader's limits, so a difference can come only from the format or the order of the lines.
TEST_F(GroupDatabaseTest, TheStateFileReadsBackWhatWasWritten)
{
    const QString file = folders.data() + QStringLiteral("Retour - 02.STG");
    GroupBrowserState state;
    state.searchMode = 1;
    state.top = 750;
    state.left = 1500;
    state.option3 = true;
    // Above the minimum of 12990; a smaller width would be raised on reading and not come back as
    // written.
    state.width = 14000;
    // Survives the reading only because displayMode stays 0; in mode 2 the reader would return
    // 500.
    state.splitter = 4200;
    writeGroupBrowserState(file, state);
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // One line end for each value, the last line included.
    EXPECT_EQ(bytes.count("\r\n"), 12);
    // Fixes the leading space and the line ends, which reading back alone would not reveal because
    // the reader trims each line.
    EXPECT_TRUE(bytes.startsWith(" 1\r\n 750\r\n"));
    const GroupBrowserState back = readGroupBrowserState(file, 20000, 15000);
    EXPECT_EQ(back.searchMode, 1);
    EXPECT_EQ(back.top, 750);
    EXPECT_EQ(back.left, 1500);
    EXPECT_TRUE(back.option3);
    EXPECT_EQ(back.width, 14000);
    EXPECT_EQ(back.splitter, 4200);
}

} // namespace
} // namespace kz
