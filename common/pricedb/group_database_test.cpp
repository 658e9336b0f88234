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

// Runs GroupDatabase against real database files, so orders, transactions and exclusive opening
// are judged by the engine's own behaviour. A test gets its file from makeGroupDatabase, or builds
// one row by row through db::Workspace when it needs an odd layout. That direct connection is
// closed before GroupDatabase opens the file, since edit mode wants it exclusively. Fixture groups
// carry the indexes 1, 2, 3 in the order they are listed, and the tests use these numbers as keys.
// State files, filters, typed cells and the tree go through free functions that need no database.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace kz {
namespace {

// The groups table of an older library: no lock field, no index.
void createOlderGroupsTable(db::Database &database)
{
    // XtendedCalc stays in this layout because hasDocumentField() answers true for the calculation
    // sheet without looking. WinWord, LockTheGroup and the spare texts are absent, and the empty
    // last list means no index at all.
    database.createTable({QStringLiteral("Groups"),
                          {{QStringLiteral("GroupName"), db::FieldType::Text, 254},
                           {QStringLiteral("MasterGroupIndex"), db::FieldType::Long, 0},
                           {QStringLiteral("GroupReference"), db::FieldType::Text, 20},
                           {QStringLiteral("GroupUnit"), db::FieldType::Text, 20},
                           {QStringLiteral("GroupSellingPrice"), db::FieldType::Double, 0},
                           {QStringLiteral("XtendedCalc"), db::FieldType::Memo, 0}},
                          {}});
}

// GoogleTest builds a new instance for each test, so no test sees the folders of another through
// these members.
class GroupDatabaseTest : public ::testing::Test
{
protected:
    // Makes the file anew at each call, so a test that opens the library several times calls this
    // once and keeps the path. Creation order (Mur, Bandes, Cloison) differs from name order
    // (Bandes, Cloison, Mur) and from reference order (CL72, MP20, ZZ), so a list returned in the
    // order of the table fails both checks.
    QString library()
    {
        // "Mur parpaing 20" becomes group 1 with three lines, "Bandes" group 2, locked and without
        // lines, "Cloison 72/48" group 3 with nothing but a name and a reference. The second line
        // of group 1 is the one with a folder slot and a flag of its own.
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

TEST_F(GroupDatabaseTest, GroupsComeInNameOrReferenceOrderWithTheirLinesInOrder)
{
    GroupDatabase database;
    QString error;
    ASSERT_TRUE(database.open(library(), error)) << error.toStdString();
    QStringList names, references;
    // Both orders are read through the same open database: the order belongs to each call of
    // groups(), not to the connection.
    for (const GroupRow &row : database.groups(GroupOrder::Name))
        names << row.name;
    for (const GroupRow &row : database.groups(GroupOrder::Reference))
        references << row.reference;
    EXPECT_EQ(names, QStringList({"Bandes \"joint\" [x]", "Cloison 72/48", "Mur parpaing 20"}));
    EXPECT_EQ(references, QStringList({"CL72", "MP20", "ZZ"}));

    // In name order the locked group is at 0 and "Mur parpaing 20" at 2; the checks below count on
    // these positions.
    const QList<GroupRow> groups = database.groups(GroupOrder::Name);
    EXPECT_TRUE(groups[0].locked);
    EXPECT_FALSE(groups[2].locked);
    EXPECT_DOUBLE_EQ(groups[2].price, 42.5);
    // Lines are fetched by the group's index, never by its position in the list, which changes
    // with the order.
    const QList<GroupLine> lines = database.linesOf(groups[2].index);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].description, "Parpaing 20x20x50");
    EXPECT_DOUBLE_EQ(lines[1].quantity, 0.5);
    EXPECT_EQ(lines[1].path, 2);
    EXPECT_EQ(lines[1].futureUse, "N");
    EXPECT_EQ(lines[2].database, "Aciers.GRP");
    EXPECT_TRUE(database.linesOf(groups[0].index).isEmpty());
    // The limit cuts the list after two of the three groups.
    EXPECT_EQ(database.groups(GroupOrder::Name, 2).size(), 2);
}

TEST_F(GroupDatabaseTest, AnOlderLayoutWithoutLockReadsAsNotLockedAndAForeignFileIsRefused)
{
    const QString path = folders.data() + QStringLiteral("Ancien.GRP");
    {
        // The inner block ends the life of this connection before GroupDatabase opens the same
        // file.
        db::Workspace workspace;
        db::Database database = workspace.createDatabase(path);
        createOlderGroupsTable(database);
        // Two fields are enough here: open() succeeds although the description, quantity and other
        // line fields are absent. This test does not read the lines.
        database.createTable({QStringLiteral("ArticlesInGroup"),
                              {{QStringLiteral("ArticleOrder"), db::FieldType::Integer, 0},
                               {QStringLiteral("AuxGroupIndex"), db::FieldType::Long, 0}},
                              {}});
        // Only the name and the key are given, so the reference, unit and price of the group are
        // left without a value; the reference must still read as an empty text.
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
    EXPECT_EQ(groups[0].reference, "");
    EXPECT_FALSE(groups[0].locked);

    QFile garbage(folders.data() + QStringLiteral("Faux.GRP"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a database");
    garbage.close();
    // The object still has the older library open at this point. A refused open must leave it
    // closed rather than attached to the previous database, which the next check confirms.
    EXPECT_FALSE(database.open(garbage.fileName(), error));
    EXPECT_FALSE(database.isOpen());
    EXPECT_FALSE(database.open(folders.data() + QStringLiteral("Absent.GRP"), error));
}

// A line's folder slot is a Byte field; a file of another layout may hold any
// number there. What no slot can be reads as no slot (0), a fraction as its
// whole part, never as whatever the conversion of a huge number gives.
TEST_F(GroupDatabaseTest, AFolderSlotOutsideItsFieldReadsAsNoSlot)
{
    const QString path = folders.data() + QStringLiteral("Autre.GRP");
    // Paired by position with `expected`: 2.7 gives 2, 255 is the last value a Byte holds, 256 and
    // -3 fall outside and give 0. Converting 1e300 straight to int is undefined in C++, so the
    // range has to be tested before the conversion.
    const double stored[] = {2.7, 255, 256, -3, 1e300, -1e300};
    const int expected[] = {2, 255, 0, 0, 0, 0};
    {
        db::Workspace workspace;
        db::Database database = workspace.createDatabase(path);
        createOlderGroupsTable(database);
        // ArticlePath is a Double here, which lets the table accept 256, -3 or 1e300. The table
        // has no column for the BatiPrix quantity either, and linesOf() must cope with that.
        database.createTable({QStringLiteral("ArticlesInGroup"),
                              {{QStringLiteral("ArticleOrder"), db::FieldType::Integer, 0},
                               {QStringLiteral("ArticleDescription"), db::FieldType::Text, 255},
                               {QStringLiteral("ArticleReference"), db::FieldType::Text, 50},
                               {QStringLiteral("ArticleFamilly"), db::FieldType::Text, 20},
                               {QStringLiteral("ArticleSupplier"), db::FieldType::Text, 20},
                               {QStringLiteral("ArticleUserField"), db::FieldType::Text, 20},
                               {QStringLiteral("ArticleQuantity"), db::FieldType::Double, 0},
                               {QStringLiteral("ArticlePath"), db::FieldType::Double, 0},
                               {QStringLiteral("ArticleDatabase"), db::FieldType::Text, 40},
                               {QStringLiteral("ArticleFutureUse"), db::FieldType::Text, 20},
                               {QStringLiteral("AuxGroupIndex"), db::FieldType::Long, 0}},
                              {}});
        database.execute(QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex) VALUES (?, ?)"),
                         {QStringLiteral("Seul"), qint64(7)});
        // ArticleOrder is i + 1 and linesOf() sorts by it, so line i of the result is the one made
        // from stored[i].
        for (int i = 0; i < int(std::size(stored)); ++i)
            database.execute(QStringLiteral("INSERT INTO ArticlesInGroup (ArticleOrder, ArticlePath, AuxGroupIndex) "
                                            "VALUES (?, ?, ?)"),
                             {qint64(i + 1), stored[i], qint64(7)});
        database.close();
    }
    GroupDatabase database;
    QString error;
    ASSERT_TRUE(database.open(path, error)) << error.toStdString();
    const QList<GroupLine> lines = database.linesOf(7);
    // Asserted rather than expected, since the loop below indexes `lines` up to this size.
    ASSERT_EQ(lines.size(), int(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); ++i)
        EXPECT_EQ(lines[i].path, expected[i]) << "slot stored as " << stored[i];
}

TEST_F(GroupDatabaseTest, TheStateFileIsNamedPerDatabaseAndFolder)
{
    // The base name is put in one letter case: "TRAVAUX" and "Travaux" both give "Travaux", so two
    // spellings of a path share one state file. Blanks around the path are dropped and the folder
    // number is padded to two digits.
    EXPECT_EQ(groupStateFileName(QStringLiteral("/bases/TRAVAUX.GRP"), 3), DataPath + QStringLiteral("Travaux - 03.STG"));
    EXPECT_EQ(groupStateFileName(QStringLiteral(" /bases/Travaux.grp "), 10), DataPath + QStringLiteral("Travaux - 10.STG"));
}

// Each case gives the raw lines of a file and the state they must read as. The lines are, in
// order, search mode, top, left, display mode, the first view entry, options 2 to 4, width,
// height, splitter and option 5. The flags are stored as -1 for true and 0 for false.
TEST_F(GroupDatabaseTest, TheStateFileFallsBackLineByLine)
{
    const int screenWidth = 20000, screenHeight = 15000;
    // Traced on the 20000 x 15000 screen: a left of 99999 becomes 19000, a top of -5 becomes 0, a
    // width of 100 goes back to 12990 and one of 2147483647 is cut to 20000. A splitter of 0 or a
    // missing one gives 5800 in large mode, while 300 is raised to 500. In reduced mode it reads
    // as 500, whether the line holds 4000 or "?".
    const struct
    {
        const char *name;
        QStringList lines;
        // An empty initializer stands for the defaults declared in GroupBrowserState, so the
        // "missing" case follows them if they change.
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
        {"larger than the screen",
         {"0", "0", "0", "0", "0", "0", "0", "0", "2147483647", "99999999", "0", "0"},
         {0, 0, 0, 0, false, false, false, false, false, 20000, 15000, 5800}},
        {"garbage", {"abc", "x", "", "2", "zz", "", "", "", "", "", "?", ""},
         {0, 0, 0, 2, false, false, false, false, false, 12990, 7365, 500}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const QString file = folders.data() + QStringLiteral("Cas - 01.STG");
        // All cases use the same file name; without the removal, a case that writes no file would
        // read the lines of an earlier one.
        QFile::remove(file);
        // No lines means no file at all, not an empty file.
        if (!test.lines.isEmpty())
            TestFolders::writeLines(file, test.lines);
        const GroupBrowserState state = readGroupBrowserState(file, screenWidth, screenHeight);
        const GroupBrowserState &want = test.expected;
        // GroupBrowserState has no comparison operator, so the fields are compared one by one; a
        // field added to the struct needs its own line here.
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

TEST_F(GroupDatabaseTest, TheStateFileReadsBackWhatWasWritten)
{
    const QString file = folders.data() + QStringLiteral("Retour - 02.STG");
    // The values set below lie within the limits the reader applies (width between 12990 and
    // 20000, splitter between 500 and 5800), so they must come back unchanged. Fields left alone
    // are written with their defaults.
    GroupBrowserState state;
    state.searchMode = 1;
    state.top = 750;
    state.left = 1500;
    state.option3 = true;
    state.width = 14000;
    state.splitter = 4200;
    writeGroupBrowserState(file, state);
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Twelve line ends for twelve lines: the last line is ended too.
    EXPECT_EQ(bytes.count("\r\n"), 12);
    // A number that is not negative is written with a blank in front. The reader takes it with or
    // without that blank, as the cases of the previous test show.
    EXPECT_TRUE(bytes.startsWith(" 1\r\n 750\r\n"));
    const GroupBrowserState back = readGroupBrowserState(file, 20000, 15000);
    EXPECT_EQ(back.searchMode, 1);
    EXPECT_EQ(back.top, 750);
    EXPECT_EQ(back.left, 1500);
    EXPECT_TRUE(back.option3);
    EXPECT_EQ(back.width, 14000);
    EXPECT_EQ(back.splitter, 4200);
}

// --- Edit mode ---------------------------------------------------------------------------------

// A library whose groups carry the indexes `indexes` (no lines).
QString libraryWithIndexes(const QString &folder, const QList<qint64> &indexes)
{
    // An empty list of groups gives a file with its tables and no rows. The file name is fixed, so
    // a caller that loops removes the previous file first.
    const QString path = makeGroupDatabase(folder, QStringLiteral("Index.GRP"), {});
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    // Rows go in by plain SQL because createGroup() picks the index itself and could not give a
    // group the key 5 or 999.
    for (const qint64 index : indexes)
        database.execute(QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex) VALUES (?, ?)"),
                         {QStringLiteral("G%1").arg(index), index});
    // Must come before the caller opens the file for writing: an exclusive opening is refused
    // while another connection has the database open.
    database.close();
    return path;
}

// Traced: 200 is raised to 500 when browsing and 600 to 750 in edit mode; 9500 is cut to 5800 or
// to 9000. A position of 8000 is kept in edit mode but lies beyond the browsing limit, so the
// result holds only for the mode it was asked for. In reduced mode 300 and 9500 pass through.
TEST(GroupBrowserSplitter, ThePositionIsHeldWithinTheLimitsOfTheDisplayMode)
{
    struct Case
    {
        int position, mode, kept;
    } cases[] = {
        {200, 0, 500},   {300, 0, 500},   {3000, 0, 3000}, {7000, 0, 5800}, {9500, 0, 5800},
        {600, 1, 750},   {5800, 1, 5800}, {8000, 1, 8000}, {9500, 1, 9000},
        {300, 2, 300},   {9500, 2, 9500},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitterPositionForMode(c.position, c.mode), c.kept) << c.position << " in mode " << c.mode;
}

TEST_F(GroupDatabaseTest, ANewGroupTakesTheIndexAboveTheHighestAndAtLeast1000)
{
    // With 5, 12 and 40 the highest plus one is 41, raised to 1000. With 5, 1500 and 40 the answer
    // is 1501, so the highest index counts and not the last row. An empty table gives 1001, one
    // more than the floor that 999 also reaches.
    const struct
    {
        QList<qint64> indexes;
        qint32 expected;
    } cases[] = {{{}, 1001}, {{5, 12, 40}, 1000}, {{5, 1500, 40}, 1501}, {{999}, 1000}};
    for (const auto &test : cases) {
        QFile::remove(folders.data() + QStringLiteral("Index.GRP"));
        GroupDatabase database;
        QString error;
        ASSERT_TRUE(database.open(libraryWithIndexes(folders.data(), test.indexes), error, true)) << error.toStdString();
        // nextGroupIndex() only tells the number and reserves nothing, so createGroup() right
        // after it must arrive at the same one.
        EXPECT_EQ(database.nextGroupIndex(), test.expected);
        qint32 created = 0;
        // A `copyOf` of 0 means a blank group, with no lines or sheet taken from elsewhere.
        ASSERT_TRUE(database.createGroup(QStringLiteral("Nouveau groupe"), 0, created, error));
        EXPECT_EQ(created, test.expected);
        EXPECT_EQ(database.groupCount(), test.indexes.size() + 1);
        // Releases the file, which the next turn of the loop removes and makes again.
        database.close();
    }
}

TEST_F(GroupDatabaseTest, DuplicatingCopiesEveryLineEvenPastAGapAndDeletingTakesTheLinesAlong)
{
    const QString path = library();
    {
        // The lines of "Mur parpaing 20" numbered 1, 2 and 5.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // Leaves the orders 1, 2 and 5. A copy that walked the numbers from 1 until one is missing
        // would lose the third line.
        database.execute(QStringLiteral("UPDATE ArticlesInGroup SET ArticleOrder = 5 WHERE AuxGroupIndex = 1 AND ArticleOrder = 3"));
        database.close();
    }
    GroupDatabase database;
    QString error;
    ASSERT_TRUE(database.open(path, error, true)) << error.toStdString();
    qint32 copy = 0;
    // Copies group 1, "Mur parpaing 20". The new index comes back in `copy` and is the key for the
    // lines read next.
    ASSERT_TRUE(database.createGroup(QStringLiteral("Nouveau groupe"), 1, copy, error)) << error.toStdString();
    const QList<GroupLine> lines = database.linesOf(copy);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2].description, "Chaînage");
    EXPECT_EQ(lines[1].futureUse, "N");
    EXPECT_EQ(lines[1].path, 2);
    // The copy takes the lines but not the header: the source has the reference MP20 and the price
    // 42.5, the new group an empty reference and 0.
    for (const GroupRow &group : database.groups(GroupOrder::Name))
        if (group.index == copy) {
            EXPECT_EQ(group.reference, "");
            EXPECT_DOUBLE_EQ(group.price, 0);
        }

    // The lines hang on the group by its index alone, so they have to go with it; otherwise
    // linesOf() would still find them under a key that no longer has a group.
    ASSERT_TRUE(database.deleteGroup(copy, error));
    EXPECT_TRUE(database.linesOf(copy).isEmpty());
    EXPECT_EQ(database.groupCount(), 3);
    EXPECT_EQ(database.linesOf(1).size(), 3); // the source untouched
}

TEST_F(GroupDatabaseTest, SavingRenumbersTheLinesAndAFailureKeepsTheOldOnes)
{
    GroupDatabase database;
    QString error;
    ASSERT_TRUE(database.open(library(), error, true));
    QList<GroupLine> lines = database.linesOf(1);
    // Takes out the middle line, so "Chaînage" moves from the third place to the second and is
    // saved under the number 2.
    lines.removeAt(1);
    ASSERT_TRUE(database.saveLines(1, lines, error)) << error.toStdString();
    EXPECT_EQ(database.linesOf(1).size(), 2);
    EXPECT_EQ(database.linesOf(1)[1].description, "Chaînage");

    // A line the table refuses (a description beyond its 255 characters) after a good one.
    QList<GroupLine> bad = lines;
    // The first line of `bad` is valid, so the failure comes once the replacement is under way.
    // The old lines survive because their removal and the new insertions share one transaction.
    bad[1].description = QString(300, QLatin1Char('x'));
    EXPECT_FALSE(database.saveLines(1, bad, error));
    EXPECT_FALSE(error.isEmpty());
    // Read again through the same connection, which must show the old lines and stay usable after
    // the rollback.
    ASSERT_EQ(database.linesOf(1).size(), 2);
    EXPECT_EQ(database.linesOf(1)[1].description, "Chaînage");
}

// Lines recorded as a group: each new group takes a key of its own, even
// two made within one second; a replacement deletes the group it replaces
// in the same transaction, and one that fails midway leaves both as they were.
TEST_F(GroupDatabaseTest, ARecordedGroupTakesItsOwnKeyAndAFailedReplacementChangesNothing)
{
    GroupDatabase database;
    QString error;
    ASSERT_TRUE(database.open(library(), error, true)) << error.toStdString();
    // Builds a line with what the test varies; the folder slot and the database are the same for
    // all of them.
    const auto line = [](const QString &description, double quantity) {
        GroupLine l;
        l.description = description;
        l.quantity = quantity;
        l.path = 1;
        l.database = QStringLiteral("Prive.kzb");
        return l;
    };
    // The same header serves several groups. Both new groups keep the reference C98, so
    // recordGroup() does not demand a reference of its own for each group; otherGroupWith() is the
    // call that finds such a double.
    GroupRow header;
    header.name = QStringLiteral("Cloison 98/48");
    header.reference = QStringLiteral("C98");
    qint32 first = 0, second = 0;
    ASSERT_TRUE(database.recordGroup(header, {line(QStringLiteral("Plaque BA13"), 2)}, 0, first, error));
    header.name = QStringLiteral("Cloison 72/48 bis");
    ASSERT_TRUE(database.recordGroup(header, {line(QStringLiteral("Rail 48"), 1)}, 0, second, error));
    EXPECT_NE(first, second);
    EXPECT_EQ(database.linesOf(first).size(), 1);
    // value(0) gives an empty line when the list is empty, so a missing line fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(database.linesOf(second).value(0).description, "Rail 48");

    const auto names = [&database] {
        QStringList texts;
        for (const GroupRow &row : database.groups(GroupOrder::Name))
            texts << row.name;
        return texts;
    };
    // Taken after both groups were added, so it holds the three groups of the library and the two
    // new ones.
    const QStringList before = names();
    header.name = QStringLiteral("Cloison 98/48 v2");
    // The first line is accepted and the second, of 300 characters, is refused. By then the
    // replacement is under way, yet "v2" must not appear, the replaced group must stay in the list
    // and its line must keep the quantity 2 rather than 3.
    EXPECT_FALSE(database.recordGroup(header, {line(QStringLiteral("Plaque BA13"), 3), line(QString(300, QLatin1Char('x')), 1)},
                                      first, second, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(names(), before);
    ASSERT_EQ(database.linesOf(first).size(), 1);
    EXPECT_EQ(database.linesOf(first)[0].quantity, 2);

    qint32 replaced = 0;
    // The same replacement with valid lines. The group gets a new key in `replaced`, and a caller
    // holding the old one must change to it, since that key finds no lines any more.
    ASSERT_TRUE(database.recordGroup(header, {line(QStringLiteral("Plaque BA13"), 3)}, first, replaced, error));
    EXPECT_TRUE(database.linesOf(first).isEmpty());
    EXPECT_FALSE(names().contains(QStringLiteral("Cloison 98/48")));
    EXPECT_EQ(database.linesOf(replaced).value(0).quantity, 3);
}

// Groups recorded in a bulk load are kept once it is committed; a group
// that fails, or a closing before the commit, undoes the whole load.
TEST_F(GroupDatabaseTest, ABulkLoadIsKeptWholeOrNotAtAll)
{
    const QString path = library();
    // Counts through a connection of its own, so it sees what the file really holds. It can run
    // only while no writer is open, and its reader is gone when it returns, which leaves the file
    // free for the exclusive opening that follows.
    const auto count = [&path] {
        GroupDatabase reader;
        QString error;
        EXPECT_TRUE(reader.open(path, error)) << error.toStdString();
        return reader.groups(GroupOrder::Name).size();
    };
    GroupLine good;
    good.description = QStringLiteral("Plaque BA13");
    good.quantity = 2;
    GroupLine tooLong = good;
    tooLong.description = QString(300, QLatin1Char('x'));
    // `added` is what the file gains: three groups after a commit, none when the third is refused
    // although two were accepted before it, and none when the database is closed first.
    const struct
    {
        const char *story;
        bool failingGroup;
        bool commit;
        qsizetype added;
    } cases[] = {{"committed", false, true, 3}, {"a group refused", true, true, 0}, {"closed before the commit", false, false, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        // Measured again for each case because the file is carried along: three groups at first,
        // six once the first case has committed.
        const qsizetype before = count();
        GroupDatabase database;
        QString error;
        ASSERT_TRUE(database.open(path, error, true)) << error.toStdString();
        database.beginBulkWrites();
        qint32 index = 0;
        for (int g = 0; g < 3; ++g) {
            GroupRow header;
            header.name = QStringLiteral("%1 lot %2").arg(QLatin1String(c.story)).arg(g);
            // The last group is the bad one, so there are two earlier ones to undo.
            const bool refused = c.failingGroup && g == 2;
            EXPECT_EQ(database.recordGroup(header, {refused ? tooLong : good}, 0, index, error), !refused);
        }
        if (c.commit) {
            // Also true for the case with a refused group, where nothing is kept. The answer of
            // commitBulkWrites() therefore does not prove that the groups are there; a caller has
            // to watch the answer of each recordGroup() as well.
            EXPECT_TRUE(database.commitBulkWrites(error)) << error.toStdString();
        }
        // In the third case this is what undoes the load, as no commit came before it.
        database.close();
        EXPECT_EQ(count(), before + c.added);
    }
}

TEST_F(GroupDatabaseTest, ASecondWriterIsRefusedAndNoReaderComesInMeanwhile)
{
    const QString path = library();
    GroupDatabase writer, second;
    QString error;
    ASSERT_TRUE(writer.open(path, error, true));
    EXPECT_TRUE(writer.isOpenForWriting());
    int number = 0;
    // The engine's number lets a caller tell a database held exclusively by someone else from one
    // that is damaged or absent.
    EXPECT_FALSE(second.open(path, error, true, &number));
    EXPECT_EQ(number, db::engine::kOpenedExclusively);
    // Reading is refused as well: the writer's hold shuts out shared openings too.
    EXPECT_FALSE(second.open(path, error, false, &number));
    writer.close();
    // The same object opens normally after two refusals, as soon as the writer has let go.
    EXPECT_TRUE(second.open(path, error, false));
    EXPECT_FALSE(second.isOpenForWriting());
    EXPECT_FALSE(second.setField(1, GroupField::Unit, QStringLiteral("m"), error)); // read-only
}

TEST_F(GroupDatabaseTest, NamesWithQuotesBracketsAndStarsAreFoundFilteredAndKeptUnique)
{
    const QString path = makeGroupDatabase(folders.data(), QStringLiteral("Signes.GRP"),
                                           {{QStringLiteral("Cloison \"CL\" [72]"), QStringLiteral("CL*72")},
                                            {QStringLiteral("Cloison 98"), QStringLiteral("CL98")},
                                            {QStringLiteral("Mur"), QStringLiteral("MU")}});
    GroupDatabase database;
    QString error;
    ASSERT_TRUE(database.open(path, error, true));
    // In these patterns a bracketed sign stands for itself: "cl[*]*" wants a real star after "cl"
    // and so leaves out CL98, and "[[]" is an opening bracket. A closing bracket outside a class
    // needs no such care. Each "#" takes one digit, so "Cloison ##" finds "Cloison 98". Letter
    // case does not count.
    const struct
    {
        GroupOrder order;
        const char *pattern;
        QStringList expected;
    } filters[] = {
        {GroupOrder::Reference, "CL*", {"CL*72", "CL98"}},
        {GroupOrder::Reference, "cl[*]*", {"CL*72"}},
        {GroupOrder::Name, "*\"CL\"*", {"Cloison \"CL\" [72]"}},
        {GroupOrder::Name, "*[[]72]", {"Cloison \"CL\" [72]"}},
        {GroupOrder::Name, "Cloison ##", {"Cloison 98"}},
        {GroupOrder::Name, "Z*", {}},
    };
    for (const auto &filter : filters)
        EXPECT_EQ(database.matching(filter.order, QString::fromUtf8(filter.pattern)), filter.expected) << filter.pattern;

    // Group 2 is the one being edited, and group 1 already has this name in another letter case,
    // so its index comes back.
    EXPECT_EQ(database.otherGroupWith(GroupField::Name, QStringLiteral("cloison \"cl\" [72]"), 2), 1);
    // A group does not clash with itself: with group 1 excepted, nobody else has the name. The
    // brackets are compared as plain text here, not as a pattern.
    EXPECT_EQ(database.otherGroupWith(GroupField::Name, QStringLiteral("Cloison \"CL\" [72]"), 1), 0);
    EXPECT_EQ(database.otherGroupWith(GroupField::Reference, QStringLiteral("cl98"), 1), 2);
    // Quotes, brackets and a star go into the name unchanged; the pattern below then finds this
    // one name because it alone contains a star.
    ASSERT_TRUE(database.setField(2, GroupField::Name, QStringLiteral("Cloison [98] \"*\""), error));
    EXPECT_EQ(database.matching(GroupOrder::Name, QStringLiteral("*[*]*")), QStringList({"Cloison [98] \"*\""}));
}

TEST(GroupLineCells, TypedCellsAreCleanedOrRefused)
{
    const QString yes = QStringLiteral("Oui"), no = QStringLiteral("Non");
    // Texts are trimmed, double quotes become single ones, and what exceeds the column is cut: 255
    // characters for the description, 50 for the reference, 20 for the family. A slot outside 1 to
    // 10 is refused rather than corrected. In the flag column "n", "NO" and "non" mean no,
    // anything else such as "0" or an empty cell gives the yes word, and a line naming a group
    // database keeps no flag.
    const struct
    {
        int column;
        QString typed;
        bool groupLine;
        QString kept;
        int refusal;
    } cases[] = {
        {1, "1,05", false, "1,05", 0},
        {1, "abc", false, {}, 5570},
        {1, "", false, "", 0},
        {2, "  Plaque \"BA13\"  ", false, "Plaque 'BA13'", 0},
        {2, QString(300, QLatin1Char('d')), false, QString(255, QLatin1Char('d')), 0},
        {3, QString(60, QLatin1Char('r')), false, QString(50, QLatin1Char('r')), 0},
        {4, QString(25, QLatin1Char('f')), false, QString(20, QLatin1Char('f')), 0},
        {7, " 7 ", false, "7", 0},
        {7, "0", false, {}, 4046},
        {7, "11", false, {}, 4046},
        {7, "deux", false, {}, 4046},
        {8, "Tarif", false, "Tarif.kzb", 0},
        {8, "Aciers.GRP", false, "Aciers.GRP", 0},
        {8, "Tarif [0105].KZB", false, "Tarif [~WEB].kzb", 0},
        {8, "Tarif 0105].KZB", false, {}, 6003},
        {8, QString(31, QLatin1Char('t')), false, {}, 3902},
        {9, "n", false, "Non", 0},
        {9, "NO", false, "Non", 0},
        {9, "0", false, "Oui", 0},
        {9, "", false, "Oui", 0},
        {9, "non", true, "", 0},
        {10, "3", false, {}, 1446},
    };
    for (const auto &test : cases) {
        const TypedCell cell = typedLineCell(test.column, test.typed, test.groupLine, yes, no);
        EXPECT_EQ(cell.refusal, test.refusal) << test.column << " " << test.typed.toStdString();
        // The text is compared only for accepted cells, since a refused cell gets its old text
        // back and `kept` is left empty in those cases.
        if (test.refusal == 0) {
            EXPECT_EQ(cell.text, test.kept) << test.column << " " << test.typed.toStdString();
        }
    }
}

TEST(GroupLineCells, SavedRowsAreCleanedAndBlankRowsLeftOut)
{
    const QString no = QStringLiteral("Non");
    // Fills a row up to the ten cells savedGroupLine() is given, so the cases can stop at the last
    // cell that matters.
    const auto row = [](QStringList cells) {
        while (cells.size() < 10)
            cells << QString();
        return cells;
    };
    // A quantity, a slot and a database do not make a line: columns 2 to 6 are all blank, the
    // third holding only spaces.
    EXPECT_FALSE(savedGroupLine(row({"3", "", "  ", "", "", "", "1", "Tarif.kzb"}), no));
    // Left out although it has a description, because a dated database requires a reference in
    // column 3.
    EXPECT_FALSE(savedGroupLine(row({"1", "Plaque", "", "", "", "", "1", "Tarif [0105].KZB"}), no));
    // The comma is read as the decimal separator (2.1). The slot "2.5" is not a whole number and
    // becomes 1, unlike a fraction stored in a file, which folderSlotOf() cuts to 2. The word "NO"
    // is saved as the flag "N".
    const std::optional<GroupLine> dated = savedGroupLine(row({"2,1", "Plaque", "BA13", "", "", "", "2.5", "Tarif [0105].KZB", "NO"}), no);
    ASSERT_TRUE(dated);
    EXPECT_DOUBLE_EQ(dated->quantity, 2.1);
    EXPECT_EQ(dated->database, "Tarif [~WEB].kzb");
    EXPECT_EQ(dated->path, 1);
    EXPECT_EQ(dated->futureUse, "N");
    // The database is a group file, so the "Non" typed here is ignored and the flag saved is "O";
    // slot 7 is valid and kept.
    const std::optional<GroupLine> group = savedGroupLine(row({"1", "Bandes", "ZB", "", "", "", "7", "Aciers.GRP", "Non"}), no);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->path, 7);
    EXPECT_EQ(group->futureUse, "O");
    // The slot 11, which typedLineCell() refuses, becomes 1 when the row is saved. An empty
    // quantity does not make the row one to leave out.
    const std::optional<GroupLine> quoted = savedGroupLine(row({"", "Rail \"48\"", "", "", "", "", "11", "Tarif"}), no);
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->description, "Rail '48'");
    EXPECT_EQ(quoted->path, 1);
    EXPECT_EQ(quoted->database, "Tarif.kzb");
}

TEST_F(GroupDatabaseTest, SavedFiltersAreKeptPerDatabaseInTheTemporaryFolder)
{
    // groupFilterFileName() builds on this global folder, so it has to be set before the first
    // call.
    TempPath = folders.temp();
    EXPECT_EQ(groupFilterFileName(QStringLiteral("/b/Works.GRP"), 3), TempPath + QStringLiteral("Works - 03.FLG"));
    // The part from the bracket on is dropped, so dated editions of a database share their filters
    // with the undated one under the same folder number.
    EXPECT_EQ(groupFilterFileName(QStringLiteral("/b/Works [0105].GRP"), 10), TempPath + QStringLiteral("Works - 10.FLG"));
    const QString file = groupFilterFileName(QStringLiteral("/b/Works.GRP"), 3);
    const QString none = QStringLiteral("(Aucun filtre)");
    EXPECT_TRUE(readGroupFilters(file, none).isEmpty());

    writeGroupFilters(file, {}, QStringLiteral("CL*"));
    EXPECT_EQ(readGroupFilters(file, none), QStringList({"CL*"}));
    // Written from the last to the first, the new pattern at the end; a known one not twice.
    writeGroupFilters(file, {QStringLiteral("A*"), QStringLiteral("B*")}, QStringLiteral("C*"));
    EXPECT_EQ(readGroupFilters(file, none), QStringList({"B*", "A*", "C*"}));
    // "a*" equals the saved "A*" when case is ignored, so it is not added. The order is reversed
    // by this writing as by the one before.
    writeGroupFilters(file, {QStringLiteral("A*"), QStringLiteral("B*")}, QStringLiteral("a*"));
    EXPECT_EQ(readGroupFilters(file, none), QStringList({"B*", "A*"}));

    // 26 patterns: entry 0 is dropped when saving.
    QStringList many;
    // The list P0 to P25 is already full. Writing goes from P25 down to P1, which makes 25, and
    // "New*" takes the 26th place, so P0 is the one lost.
    for (int n = 0; n < 26; ++n)
        many << QStringLiteral("P%1*").arg(n);
    writeGroupFilters(file, many, QStringLiteral("New*"));
    const QStringList read = readGroupFilters(file, none);
    EXPECT_EQ(read.size(), 26);
    EXPECT_EQ(read.first(), "P25*");
    EXPECT_EQ(read.at(24), "P1*");
    EXPECT_EQ(read.last(), "New*");

    // The no-filter line is skipped, garbage lines are patterns like any other.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    // The first line differs from `none` in letter case alone and is still skipped. The blank line
    // counts as an empty pattern, while the end of the last line does not add another.
    raw.write("(aucun filtre)\r\nX*\r\n\r\n");
    raw.close();
    EXPECT_EQ(readGroupFilters(file, none), QStringList({"X*", ""}));
}

TEST(GroupTree, RowsHangUnderTheDeepestFolderWhoseReferenceBeginsTheirs)
{
    // Turns the nodes into indented text, two blanks a level and " /" after a folder, so one
    // comparison checks the order, the parents, the kinds and the capitals given to the names. A12
    // begins with both A and A1 and goes under A1, at level 2; D1 begins with D, but D is a group
    // and cannot hold it.
    const auto outline = [](const QList<GroupTreeRow> &rows) {
        const QList<GroupTreeNode> nodes = buildGroupTree(rows);
        QStringList lines;
        for (const GroupTreeNode &node : nodes) {
            int depth = 0;
            // `parent` is a position in the same list and -1 ends the climb, so the nodes must
            // keep their places once the tree is built.
            for (int parent = node.parent; parent >= 0; parent = nodes[parent].parent)
                ++depth;
            lines << QString(depth * 2, QLatin1Char(' ')) + node.text + (node.folder ? QStringLiteral(" /") : QString());
        }
        return lines;
    };
    // A and A1 folders; A12, A2, B groups.
    EXPECT_EQ(outline({{"murs", -1, "A"}, {"cloisons", -1, "A1"}, {"cloison 72/48", 1001, "A12"}, {"doublage", 1002, "A2"},
                       {"bandes", 1003, "B"}}),
              QStringList({"[A] Murs /", "  [A1] Cloisons /", "    [A12] Cloison 72/48", "  [A2] Doublage", "[B] Bandes"}));
    // A folder that begins no following reference stays empty; a group whose
    // reference begins the one before it stands beside it.
    EXPECT_EQ(outline({{"vide", -1, "C"}, {"porte", 1, "D"}, {"porte vitrée", 2, "D1"}}),
              QStringList({"[C] Vide /", "[D] Porte", "[D1] Porte Vitrée"}));
    // Keys are numbered from 1 in the order of the rows, one ahead of the position in the list.
    const QList<GroupTreeNode> keys = buildGroupTree({{"x", 1, "X"}, {"y", 2, "Y"}});
    EXPECT_EQ(keys[0].key, "A00001");
    EXPECT_EQ(keys[1].key, "A00002");
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// A sub-group is found by its name and reference among every group of its
// library, however many there are, case aside; a line without reference
// finds the group kept under the reference "no reference" or under none.
TEST_F(GroupDatabaseTest, ASubGroupIsFoundAmongAllTheGroupsOfItsLibrary)
{
    // 10 005 groups whose names sort before any "Z": a search through the list cut at kMaxListed
    // would miss "Aa10004" and every group added below.
    QList<GroupFixture> groups;
    for (int n = 0; n < GroupDatabase::kMaxListed + 5; ++n)
        groups << GroupFixture{QStringLiteral("Aa%1").arg(n, 5, 10, QLatin1Char('0')), QStringLiteral("A%1").arg(n)};
    // Two groups share the name "Zinc", so only the reference tells them apart. "Zéro" carries the
    // no-reference text itself and "Zoé" has an empty reference.
    groups << GroupFixture{QStringLiteral("Zinc"), QStringLiteral("Z1")} << GroupFixture{QStringLiteral("Zinc"), QStringLiteral("Z2")}
           << GroupFixture{QStringLiteral("Zéro"), QStringLiteral("<none>")} << GroupFixture{QStringLiteral("Zoé"), QString()};
    GroupDatabase database;
    QString error;
    ASSERT_TRUE(database.open(makeGroupDatabase(folders.data(), QStringLiteral("Grand.GRP"), groups), error));
    ASSERT_EQ(database.groups(GroupOrder::Name).size(), GroupDatabase::kMaxListed); // what the list shows

    struct Case
    {
        const char *name, *reference;
        // Null and empty differ: "Zoé" is found and its reference is empty, whereas null says that
        // no group may be found.
        const char *found; // the reference of the group found, null when none
    };
    // A blank reference finds "Zéro" through the no-reference text, and that text given outright
    // finds "Zoé", whose reference is empty. An empty name finds nothing even with the existing
    // reference Z1.
    const Case cases[] = {
        {"Zinc", "Z2", "Z2"},   {"zinc", "z1", "Z1"},      {"Zinc", "Z3", nullptr}, {"Zéro", "", "<none>"},
        {"Zoé", "", ""},        {"Zoé", "<none>", ""},     {"Aa10004", "A10004", "A10004"},
        {"Absent", "", nullptr}, {"", "Z1", nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<GroupRow> found =
            database.findGroup(QString::fromUtf8(c.name), QString::fromUtf8(c.reference), QStringLiteral("<none>"));
        SCOPED_TRACE(std::string(c.name) + " / " + c.reference);
        // Stops the test when a group is found or missed against expectation; the reference is
        // then compared only if there is a group to read.
        ASSERT_EQ(found.has_value(), c.found != nullptr);
        if (found) {
            EXPECT_EQ(found->reference, QString::fromUtf8(c.found));
        }
    }
}

} // namespace
} // namespace kz

namespace kz {
namespace {

// The fields an older library lacks are added in edit mode only, once; the
// groups keep what they held and may then be locked.
TEST_F(GroupDatabaseTest, AnOlderLibraryGetsItsLockAndWordTextFieldsInEditModeOnly)
{
    // The table starts with one group, key 7, written before the new fields exist; it shows below
    // that adding fields keeps the rows.
    const QString path = folders.data() + QStringLiteral("Ancienne.GRP");
    {
        db::Workspace workspace;
        db::Database database = workspace.createDatabase(path);
        createOlderGroupsTable(database);
        database.createTable({QStringLiteral("ArticlesInGroup"),
                              {{QStringLiteral("ArticleOrder"), db::FieldType::Integer, 0},
                               {QStringLiteral("AuxGroupIndex"), db::FieldType::Long, 0}},
                              {}});
        database.execute(QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex) VALUES (?, ?)"),
                         {QStringLiteral("Seul"), qint64(7)});
        database.close();
    }
    GroupDatabase database;
    QString error;
    ASSERT_TRUE(database.open(path, error));
    EXPECT_TRUE(database.lacksGroupFields());
    // The database is open read-only here, so the call must answer false and leave the layout
    // alone.
    EXPECT_FALSE(database.addMissingGroupFields(error)); // browsing: nothing is changed
    EXPECT_FALSE(database.hasLockField());
    database.close();

    ASSERT_TRUE(database.open(path, error, true));
    ASSERT_TRUE(database.addMissingGroupFields(error)) << error.toStdString();
    // The answers about the layout must follow at once, without opening the database again.
    EXPECT_FALSE(database.lacksGroupFields());
    EXPECT_TRUE(database.hasLockField());
    EXPECT_TRUE(database.hasDocumentField(GroupDocument::WordText));
    // The lock is written as the number 1 into the field just added and must read back as true
    // after the file is reopened.
    ASSERT_TRUE(database.setField(7, GroupField::Lock, db::Value(qint64(1)), error));
    // With nothing missing the call succeeds, so a caller may make it each time edit mode starts.
    EXPECT_TRUE(database.addMissingGroupFields(error)); // nothing left to add
    database.close();

    // A new opening reads the layout from the file again, so the lock seen below comes from what
    // was stored and not from the state of the earlier session.
    ASSERT_TRUE(database.open(path, error));
    const QList<GroupRow> groups = database.groups(GroupOrder::Name);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].name, "Seul");
    EXPECT_TRUE(groups[0].locked);
}

} // namespace
} // namespace kz
