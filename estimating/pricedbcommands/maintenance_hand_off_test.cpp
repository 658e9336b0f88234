// The prefixes of references and the hand-off to the maintenance program.

#include "maintenance_hand_off.h"

#include "common/folders.h"
#include "common/scripted_prompts.h"
#include "common/pricedb/database_prefixes.h"
#include "tests/support/test_folders.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(DatabasePrefixes, ALineGivesItsPrefixAndDesignation)
{
    const struct
    {
        const char *line;
        bool taken;
        const char *prefix, *designation;
    } cases[] = {
        {"ABC 103 - TARIF.KZB", true, "ABC", "03 - TARIF.KZB"},
        {"ABC 303 - TARIF.KZB", true, "ABC", "03 - TARIF [0101].KZB"},
        {"abc 209 - WEB.KZB", true, "ABC", "09 - WEB [0101].KZB"},
        {"AB  103 - TARIF.KZB", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto &c : cases) {
        DatabasePrefix prefix;
        EXPECT_EQ(parsePrefixLine(QString::fromLatin1(c.line), prefix), c.taken) << c.line;
        if (c.taken) {
            EXPECT_EQ(prefix.prefix, QLatin1String(c.prefix));
            EXPECT_EQ(prefix.designation, QLatin1String(c.designation));
        }
    }
}

TEST(DatabasePrefixes, TheFileOfTheDataFolderIsRead)
{
    TestFolders folders;
    TestFolders::writeLines(folders.data() + "DatePrefix.ini", {"ABC 103 - TARIF.KZB", "XY", "DEF 309 - WEB.KZB"});
    DataPath = folders.data();
    LoadDatabasePrefixes();
    ASSERT_EQ(DatabasePrefixTable.size(), 2);
    EXPECT_EQ(DatabasePrefixTable[1].designation, "09 - WEB [0101].KZB");
    QFile::remove(folders.data() + "DatePrefix.ini");
    LoadDatabasePrefixes();
    EXPECT_TRUE(DatabasePrefixTable.isEmpty());
}

TEST(MaintenanceHandOff, TheFileHolds302LinesAndIsWrittenEvenWithoutTheProgram)
{
    const QStringList lines = maintenanceHandOffLines(maintenanceHandOff(nullptr, 3));
    ASSERT_EQ(lines.size(), 302);
    EXPECT_EQ(lines[0], " 3");
    EXPECT_EQ(lines[1], "   ");
    TestFolders folders;
    TempPath = folders.temp();
    ProgramPath = folders.program();
    ScopedScriptedPrompts prompts;
    StartDatabaseMaintenance();
    StartDatabaseMaintenance();
    EXPECT_EQ(TestFolders::readLines(folders.temp() + "BaseTemp.Tmp").size(), 302);
    EXPECT_EQ(prompts->messageTexts().size(), 2); // the missing program, each time
}

} // namespace
} // namespace kz
