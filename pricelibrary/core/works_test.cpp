// The works of a generated library written into one group database per
// trade: material and labour lines, composite works pointing to the
// database where their component landed, macro-works of the trade "R1",
// unique file names, and refusals naming the line.

#include "pricelibrary/core/conversion_test_support.h"
#include "pricelibrary/core/materials.h"
#include "pricelibrary/core/works.h"

#include "common/message_table.h"
#include "common/pricedb/group_database.h"
#include "platform/db/location.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <gtest/gtest.h>

namespace kz::pricelib {
namespace {

// Builds on the generated library of ConversionTest and reads the group databases back to compare
// their lines.
class WorksTest : public ConversionTest
{
protected:
    // Converts the materials first because the works take their article lines from that result.
    // The folder number 3 is what appears as "@3" in the expected lines.
    WorksResult build()
    {
        const MaterialsResult materials = convert();
        EXPECT_TRUE(materials.ok) << materials.error.toStdString();
        return buildGroupDatabases(m_library, m_target, 3, materials.articlesById, m_report);
    }
    // "reference: line, line..." of each group of the database made for `finalName`.
    QStringList groupsOf(const WorksResult &result, const QString &finalName)
    {
        QStringList rows;
        for (const MadeDatabase &made : result.databases) {
            // The final name only selects the entry. The database is opened under its working
            // name, because nothing in these tests renames it. An unknown final name yields an
            // empty list.
            if (made.finalName != finalName)
                continue;
            GroupDatabase database;
            QString error;
            EXPECT_TRUE(database.open(m_target + made.workingName, error)) << error.toStdString();
            // Reading by reference gives the rows a fixed order, so the tests can address them by
            // position.
            for (const GroupRow &group : database.groups(GroupOrder::Reference)) {
                QStringList lines;
                for (const GroupLine &line : database.linesOf(group.index))
                    lines << QStringLiteral("%1 x%2 @%3/%4").arg(line.reference).arg(line.quantity).arg(line.path).arg(line.database);
                rows << group.reference + QStringLiteral(": ") + lines.join(QStringLiteral(", "));
            }
        }
        return rows;
    }
};

// Checks the whole path from source files to recorded lines, including links that cross from one
// trade's database to another.
TEST_F(WorksTest, EachTradeGetsItsWorksWithTheirLines)
{
    const WorksResult result = build();
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    QStringList names;
    for (const MadeDatabase &made : result.databases)
        names << made.finalName;
    // Databases are made in the order of the rows of "ce.Seq", so the list is compared in order as
    // well as by content.
    EXPECT_EQ(names, (QStringList{"Corps D'état N°1 (T01).grp", "Corps D'état N°2 (T02).grp", "Corps D'état N°3 (T03).grp",
                                  "Macro-ouvrages (R1).grp"}));
    // Three trades with three works each make 9 groups, and the two macro-works bring the total to
    // 11.
    EXPECT_EQ(result.groups, 3 * 3 + 2);
    const QStringList first = groupsOf(result, QStringLiteral("Corps D'état N°1 (T01).grp"));
    ASSERT_EQ(first.size(), 3);
    // Materials in order, workshop then site hours, then the component of
    // the next trade, pointing to that trade's database.
    EXPECT_EQ(first[0], QStringLiteral("O-T01W001: REF-00000 x1.5 @3/Matériaux Batiprix.kzb, REF-00001 x2.5 @3/Matériaux "
                                       "Batiprix.kzb, ATELIER-T01 x0.25 @3/Matériaux Batiprix.kzb, CHANTIER-T01 x1.5 "
                                       "@3/Matériaux Batiprix.kzb, O-T02W001 x2 @3/Corps D'état N°2 (T02).grp"));
    const QStringList macros = groupsOf(result, QStringLiteral("Macro-ouvrages (R1).grp"));
    ASSERT_EQ(macros.size(), 2);
    // The macro-work has no material or labour lines, and its two links lead to two different
    // databases.
    EXPECT_EQ(macros[0], QStringLiteral("R-MAC1: O-T01W001 x1 @3/Corps D'état N°1 (T01).grp, O-T02W001 x3 @3/Corps "
                                        "D'état N°2 (T02).grp"));
    for (int trade = 1; trade <= 3; ++trade) {
        const QString name = QStringLiteral("Corps D'état N°%1 (T0%1).grp").arg(trade);
        EXPECT_TRUE(m_log.contains(QStringLiteral("La base d'ouvrage : %1 a été créée !").arg(name))) << trade;
        EXPECT_TRUE(m_log.contains(QStringLiteral("La base d'ouvrage : %1 a été mise à jour avec adjonction de groupes !").arg(name)))
            << "each trade has a composite work: " << trade;
    }
}

// The absence of "MACR_OUVR.Seq" must pass as a normal library without macro-works, not as an
// error.
TEST_F(WorksTest, WithoutMacroWorksTheMacroTradeGetsNoDatabase)
{
    fixture::LibrarySize size;
    size.withMacroWorkFile = false;
    fixture::writeLibrary(m_library, size);
    // Writing the library again need not remove a file written before, and buildGroupDatabases
    // goes by whether this one exists.
    QFile::remove(m_library + QStringLiteral("MACR_OUVR.Seq"));
    const WorksResult result = build();
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.databases.size(), 3);
}

TEST_F(WorksTest, FileNamesAreUniqueAndSafe)
{
    // The third case shows both replacements at work: backslashes become underscores, then the
    // leading dot does. The last two names are identical in their first 30 characters and differ
    // only by the code.
    const struct
    {
        const char *name;
        const char *code;
        const char *file;
    } cases[] = {
        {"MACONNERIE", "T1", "Maconnerie (T1).grp"},
        {"PLATRERIE / ISOLATION: 2*", "T2", "Platrerie _ Isolation_ 2_ (T2).grp"},
        {"..\\..\\etc", "T3", "_._.._etc (T3).grp"},
        {"CHARPENTE ET COUVERTURE EN BOIS MASSIF", "A1", "Charpente Et Couverture En Boi (A1).grp"},
        {"CHARPENTE ET COUVERTURE EN BOIS LAMELLE", "A2", "Charpente Et Couverture En Boi (A2).grp"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(groupDatabaseName(QString::fromUtf8(c.name), QString::fromUtf8(c.code)), QString::fromUtf8(c.file)) << c.name;
}

TEST_F(WorksTest, ARepeatedWorkIsRefusedByItsLine)
{
    QStringList works = TestFolders::readLines(m_library + QStringLiteral("ouvr_ouvr.Seq"));
    works.append(works.first());
    fixture::writeSeq(m_library + QStringLiteral("ouvr_ouvr.Seq"), works);
    const WorksResult result = build();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("Ligne 10"))) << result.error.toStdString();
    // The message gives the work's identifier, "T01W001", not its reference "O-T01W001".
    EXPECT_TRUE(result.error.contains(QStringLiteral("T01W001"))) << result.error.toStdString();
}

// A stop asked for while the groups are written ends the pass with the
// stop's message; the working databases made so far are named for removal.
TEST_F(WorksTest, AStopLeavesTheWorkingDatabasesMadeSoFarNamed)
{
    // build() is not used here: the hooks are set after the materials conversion, so the stop can
    // only fall while the group databases are being made.
    const MaterialsResult materials = convert();
    ASSERT_TRUE(materials.ok) << materials.error.toStdString();
    int groups = 0;
    m_report.step = [&](const QString &text) {
        // This is the number of kGroupStep in works.cpp; the two must change together or the count
        // stays at 0 and no stop is asked for.
        if (text.startsWith(msg(9187)))
            ++groups;
    };
    // With three works per trade, the fourth group step belongs to the second trade, so one
    // database is finished and another begun when the stop comes.
    m_report.stopRequested = [&] { return groups == 4; };
    const WorksResult result = buildGroupDatabases(m_library, m_target, 3, materials.articlesById, m_report);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, conversionStoppedMessage());
    ASSERT_FALSE(result.databases.isEmpty());
    // The files must still be on disk, since buildGroupDatabases leaves their removal to its
    // caller.
    for (const MadeDatabase &made : result.databases)
        EXPECT_TRUE(db::databaseExists(m_target + made.workingName)) << made.workingName.toStdString();
}

} // namespace
} // namespace kz::pricelib
