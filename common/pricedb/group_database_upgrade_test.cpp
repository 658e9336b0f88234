// Group databases of the older layouts, one fixture per layout, brought to
// the current one: the groups filled as each layout asks, the lines, the
// tree kept, the old file under its dated name.

#include "group_database_upgrade.h"

#include "group_database.h"

#include "common/databases/price_databases.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "platform/db/database.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Each test builds an old library with olderLibrary, checks its stage, runs one upgrade and reads
// the result back through rows. Both helpers work on paths, so the upgrade meets a closed file
// just as it would outside the tests.
class GroupDatabaseUpgrade : public ::testing::Test
{
protected:
    // The messages must be loaded first, because a rebuild writes msg() texts into the groups and
    // into the dated file name.
    void SetUp() override { loadLanguageFileForTests(); }

    // A library whose Groups keeps its first `groupFields` fields (with the
    // reference index when `referenceIndex`) and whose lines' description is
    // `descriptionWidth` wide; two groups, three lines, one folder of the tree.
    // A `batiPrix` library also holds its lines' BatiPrix quantities and its
    // own table of BatiPrix references.
    QString olderLibrary(const QString &name, int groupFields, bool referenceIndex, int descriptionWidth,
                         bool batiPrix = false)
    {
        const QString path = folders.data() + name;
        db::Workspace workspace;
        db::Database database = workspace.createDatabase(path);
        if (batiPrix) {
            database.createTable(db::TableDef{QStringLiteral("BatiPrix"),
                                              {db::FieldDef{QStringLiteral("Reference"), db::FieldType::Text, 20},
                                               db::FieldDef{QStringLiteral("Edition"), db::FieldType::Long, 0}},
                                              {}});
            database.execute(QStringLiteral("INSERT INTO BatiPrix (Reference, Edition) VALUES ('BP-12', 2024)"));
        }
        // Starts from the current definitions and takes parts away, so a fixture differs from the
        // current layout only where its arguments say so. The loop variable is a copy, free to be
        // altered.
        for (db::TableDef table : groupTables(batiPrix)) {
            if (table.name == QLatin1String("Groups")) {
                // mid() stops at the end of the list, so a count larger than the table simply
                // keeps all its fields.
                table.fields = table.fields.mid(0, groupFields);
                if (!referenceIndex)
                    table.indexes.removeIf([](const db::IndexDef &index) { return index.name == QLatin1String("IndexOnGroupReference"); });
            }
            if (table.name == QLatin1String("ArticlesInGroup"))
                table.fields[table.fieldIndex(u"ArticleDescription")].size = descriptionWidth;
            database.createTable(table);
        }
        // The INSERT may name only fields left in the shortened table. With 3 fields it lists
        // GroupName, MasterGroupIndex and GroupReference with three marks, and each group is cut
        // to its first 3 values below. Fields past the fifth are not filled.
        const QStringList fields = QStringList{"GroupName", "MasterGroupIndex", "GroupReference", "GroupUnit",
                                               "GroupSellingPrice"}
                                       .mid(0, std::min(groupFields, 5));
        const int inserted = int(fields.size());
        const QList<db::Params> groups = {{QStringLiteral("Mur parpaing 20"), qint64(1000), QStringLiteral("MP20"),
                                           QStringLiteral("m²"), 42.5},
                                          {QStringLiteral("Bandes"), qint64(1001), QStringLiteral("ZB"),
                                           QStringLiteral("ml"), 3.2}};
        for (const db::Params &group : groups)
            database.execute(QStringLiteral("INSERT INTO Groups (%1) VALUES (%2)")
                                 .arg(fields.join(QStringLiteral(", ")),
                                      QStringList(inserted, QStringLiteral("?")).join(QStringLiteral(", "))),
                             group.mid(0, inserted));
        // Values are order, description, quantity, group index. The order starts again at 1 in the
        // second group, so a line is identified by group and order together.
        const QList<db::Params> lines = {{qint64(1), QStringLiteral("Parpaing 20x20x50"), 10.0, qint64(1000)},
                                         {qint64(2), QStringLiteral("Mortier"), 0.5, qint64(1000)},
                                         {qint64(1), QStringLiteral("Bande à joint"), 1.05, qint64(1001)}};
        for (const db::Params &line : lines)
            database.execute(QStringLiteral("INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, "
                                            "ArticleQuantity, AuxGroupIndex) VALUES (?, ?, ?, ?)"),
                             line);
        database.execute(QStringLiteral("INSERT INTO TreeGroupsTable (GroupName, MasterGroupIndex, GroupReference) "
                                        "VALUES ('Murs', -1, 'M')"));
        // Must be closed before the path is returned, since both upgrades open the file
        // exclusively.
        database.close();
        return path;
    }
    // Gives all values as text so that whole tables can be compared at once. The file is opened
    // read-only and not exclusively.
    static QList<QStringList> rows(const QString &path, const QString &sql)
    {
        QList<QStringList> read;
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {false, true, {}});
        database.readRows(sql, {}, [&read](const db::RowValues &row) {
            QStringList values;
            // A Null is spelled out, so it cannot pass for an empty text or for the "0" that the
            // rebuilt columns are expected to hold.
            for (int column = 0; column < row.count(); ++column)
                values << (row.value(column).isNull() ? QStringLiteral("Null") : row.value(column).toString());
            read << values;
        });
        return read;
    }

    TestFolders folders;
    ScopedScriptedPrompts prompts;
};

// Runs the whole path for each of the three Groups stages: look, rebuild, look again, then the
// content of both files.
TEST_F(GroupDatabaseUpgrade, EachOlderLayoutOfTheGroupsIsRebuiltKeepingTheOldFileUnderADatedName)
{
    const struct
    {
        const char *name;
        // Three fields stand for the FourFields stage, as any count below 5 gives it once the
        // index is there.
        int fields;
        bool referenceIndex;
        GroupLayoutStage stage;
        // A value such as "<5041>" stands for the message of that number, because its text depends
        // on the loaded language file.
        QList<QStringList> groups; // name, index, reference, unit, price
    } cases[] = {
        {"Sans index.GRP", 2, false, GroupLayoutStage::NoReferenceIndex,
         {{"Bandes", "1001", "<5041>", "<5041>", "0"}, {"Mur parpaing 20", "1000", "<5041>", "<5041>", "0"}}},
        {"Trois champs.GRP", 3, true, GroupLayoutStage::FourFields,
         {{"Bandes", "1001", "ZB", "<2409>", "0"}, {"Mur parpaing 20", "1000", "MP20", "<2409>", "0"}}},
        {"Cinq champs.GRP", 5, true, GroupLayoutStage::FiveFields,
         {{"Bandes", "1001", "ZB", "ml", "3.2"}, {"Mur parpaing 20", "1000", "MP20", "m²", "42.5"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A description of 255 keeps the narrow-lines check, which comes first, from hiding the
        // stage under test.
        const QString path = olderLibrary(QString::fromUtf8(c.name), c.fields, c.referenceIndex, 255);
        // An assertion that stops the test, since rebuilding with the wrong stage would fill the
        // groups differently and make the later comparisons meaningless.
        ASSERT_EQ(groupLayoutStage(path), c.stage);
        QString kept, error;
        ASSERT_TRUE(rebuildGroupDatabase(path, c.stage, kept, error)) << error.toStdString();
        EXPECT_EQ(groupLayoutStage(path), GroupLayoutStage::Current);
        // The placeholders are resolved in a copy, as the cases are const. mid(1, 4) takes the
        // four digits after the bracket: "<2409>" gives 2409, then msg(2409).
        QList<QStringList> expected = c.groups;
        for (QStringList &group : expected)
            for (QString &value : group)
                if (value.startsWith(QLatin1Char('<')))
                    value = msg(value.mid(1, 4).toInt());
        // Sorted by name, so Bandes comes before Mur parpaing 20 although it was inserted second.
        EXPECT_EQ(rows(path, QStringLiteral("SELECT GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                                            "GroupSellingPrice FROM Groups ORDER BY GroupName")),
                  expected);
        // The lines must come through unchanged at each stage, still tied to their groups by the
        // indexes 1000 and 1001.
        EXPECT_EQ(rows(path, QStringLiteral("SELECT AuxGroupIndex, ArticleOrder, ArticleDescription, ArticleQuantity "
                                            "FROM ArticlesInGroup ORDER BY AuxGroupIndex, ArticleOrder")),
                  (QList<QStringList>{{"1000", "1", "Parpaing 20x20x50", "10"},
                                      {"1000", "2", "Mortier", "0.5"},
                                      {"1001", "1", "Bande à joint", "1.05"}}));
        EXPECT_EQ(rows(path, QStringLiteral("SELECT GroupName, GroupReference FROM TreeGroupsTable")),
                  (QList<QStringList>{{"Murs", "M"}}));
        // The old file, as it was, beside it.
        ASSERT_TRUE(kept.startsWith(QString::fromUtf8(c.name) + QLatin1Char(' '))) << kept.toStdString();
        // The kept file still shows its old stage, which proves that it was renamed and not
        // converted.
        EXPECT_EQ(groupLayoutStage(folders.data() + kept), c.stage);
        EXPECT_EQ(rows(folders.data() + kept, QStringLiteral("SELECT GroupName FROM Groups ORDER BY GroupName")),
                  (QList<QStringList>{{"Bandes"}, {"Mur parpaing 20"}}));
        // The parking name is used only between the renames; finding it here would mean the last
        // one had not gone through.
        EXPECT_FALSE(QFile::exists(folders.data() + QStringLiteral("TempGRP.TMP")));
    }
}

// A library made from the BatiPrix references stays one once rebuilt: the
// browser still knows it by its table.
TEST_F(GroupDatabaseUpgrade, ABatiPrixLibraryKeepsItsTableAndQuantitiesWhenRebuilt)
{
    // Five fields with the index present lead to a rebuild, and the last argument adds the
    // BatiPrix table and the quantity column of the lines.
    const QString path = olderLibrary(QStringLiteral("Batiprix.GRP"), 5, true, 255, true);
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // Only Mortier has order 2, so one line gets 2.5 and the other two show whether their
        // quantity stays 0 after the copy.
        database.execute(QStringLiteral("UPDATE ArticlesInGroup SET BatiPrixQuantity = 2.5 WHERE ArticleOrder = 2"));
        database.close();
    }
    ASSERT_EQ(groupLayoutStage(path), GroupLayoutStage::FiveFields);
    QString kept, error;
    ASSERT_TRUE(rebuildGroupDatabase(path, GroupLayoutStage::FiveFields, kept, error)) << error.toStdString();
    EXPECT_EQ(groupLayoutStage(path), GroupLayoutStage::Current);
    // The rebuild creates this table itself from the old definition, so both the columns and the
    // row are checked.
    EXPECT_EQ(rows(path, QStringLiteral("SELECT Reference, Edition FROM BatiPrix")),
              (QList<QStringList>{{"BP-12", "2024"}}));
    EXPECT_EQ(rows(path, QStringLiteral("SELECT ArticleDescription, BatiPrixQuantity FROM ArticlesInGroup "
                                        "ORDER BY AuxGroupIndex, ArticleOrder")),
              (QList<QStringList>{{"Parpaing 20x20x50", "0"}, {"Mortier", "2.5"}, {"Bande à joint", "0"}}));
    // Opened through the class that answers hasBatiPrix(), to check the rebuilt file as a library
    // and not just table by table.
    GroupDatabase library;
    ASSERT_TRUE(library.open(path, error)) << error.toStdString();
    EXPECT_TRUE(library.hasBatiPrix());
    library.close();
}

TEST_F(GroupDatabaseUpgrade, NarrowLinesAreWidenedKeepingTheirRows)
{
    // Asks for 10 fields and the index so that Groups needs nothing, while 200 is below the limit
    // of 250. The stage can then go straight from NarrowLines to Current.
    const QString path = olderLibrary(QStringLiteral("Lignes étroites.GRP"), 10, true, 200);
    ASSERT_EQ(groupLayoutStage(path), GroupLayoutStage::NarrowLines);
    QString error;
    ASSERT_TRUE(widenGroupLines(path, error)) << error.toStdString();
    EXPECT_EQ(groupLayoutStage(path), GroupLayoutStage::Current);
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path, {false, true, {}});
    const db::TableDef lines = database.tableDef(QStringLiteral("ArticlesInGroup"));
    EXPECT_EQ(lines.fields[lines.fieldIndex(u"ArticleDescription")].size, 255);
    EXPECT_EQ(lines.fields[lines.fieldIndex(u"ArticleReference")].size, 50);
    // The old lines are renamed to this table during the widening, and it must be dropped before
    // the commit.
    EXPECT_FALSE(database.hasTable(QStringLiteral("ArticlesInGroupBefore")));
    database.close();
    // The rows travel by column name into the new table, so order and description must still
    // belong to the same group.
    EXPECT_EQ(rows(path, QStringLiteral("SELECT AuxGroupIndex, ArticleOrder, ArticleDescription FROM ArticlesInGroup "
                                        "ORDER BY AuxGroupIndex, ArticleOrder")),
              (QList<QStringList>{{"1000", "1", "Parpaing 20x20x50"}, {"1000", "2", "Mortier"}, {"1001", "1", "Bande à joint"}}));
}

TEST_F(GroupDatabaseUpgrade, AFileInUseIsNotRebuiltAndStaysAsItWas)
{
    const QString path = olderLibrary(QStringLiteral("Occupée.GRP"), 3, true, 255);
    db::Workspace other;
    // Held exclusively for the whole rebuild, whose own exclusive opening then fails before a new
    // file is created.
    db::Database held = other.openDatabase(path, {true, false, {}});
    QString kept, error;
    EXPECT_FALSE(rebuildGroupDatabase(path, GroupLayoutStage::FourFields, kept, error));
    EXPECT_FALSE(error.isEmpty());
    // Must come before the next look: a file that cannot be opened is reported as Current, which
    // would hide the real stage.
    held.close();
    EXPECT_EQ(groupLayoutStage(path), GroupLayoutStage::FourFields);
    // The dated name ends in .GRP as well, so a rebuilt file left behind would appear in this
    // list.
    EXPECT_EQ(QDir(folders.data()).entryList({QStringLiteral("*.GRP")}), QStringList{QStringLiteral("Occupée.GRP")});
}

} // namespace
} // namespace kz
