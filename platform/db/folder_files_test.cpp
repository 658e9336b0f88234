/*
 * Checks the folder operations through their public functions, running the same steps on each
 * engine that engines() supplies. The rights file and the files beside a database each go through
 * a full cycle: missing, written, replaced, removed, and removed again. The write test and the
 * in-use check follow, with one separate case for a directory that does not exist.
 */
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/test_support.h"

#include <QFile>

namespace kz::db {
namespace {

class FolderFilesTest : public EngineTest
{
};

TEST_P(FolderFilesTest, TheRightsFileIsWrittenWholeReadBackAndRemoved)
{
    EXPECT_FALSE(readRightsFile(folder()).has_value());
    // The second content is shorter, 76 bytes after 150, so leftovers of the first would show. Its
    // last byte, 0xE9, is not valid UTF-8 alone and would not survive a conversion to text.
    const QByteArray first(150, 'a'), second = QByteArray(75, 'b') + QByteArray("\xE9", 1);
    writeRightsFile(folder(), first);
    EXPECT_EQ(readRightsFile(folder()), first);
    writeRightsFile(folder(), second);
    EXPECT_EQ(readRightsFile(folder()), second);
    writeRightsFile(folder(), std::nullopt);
    EXPECT_FALSE(readRightsFile(folder()).has_value());
    writeRightsFile(folder(), std::nullopt); // no file is no error
}

TEST_P(FolderFilesTest, AFileBesideADatabaseIsNamedAfterItWrittenReadAndRemoved)
{
    // No database is created at this path: a file beside it needs only the name.
    const QString base = path(QStringLiteral("Entreprise.kzc"));
    const QString marker = besideFileLocation(base, QStringLiteral("kz3"));
    EXPECT_TRUE(marker.endsWith(QStringLiteral("Entreprise.kz3")));
    EXPECT_FALSE(besideFileExists(marker));
    EXPECT_FALSE(readBesideFile(marker).has_value());
    writeBesideFile(marker, QByteArray("Locked"));
    EXPECT_TRUE(besideFileExists(marker));
    EXPECT_EQ(readBesideFile(marker), QByteArray("Locked"));
    // The line break must come back unchanged, as the content is bytes and not text lines.
    writeBesideFile(marker, QByteArray("26-\n4"));
    EXPECT_EQ(readBesideFile(marker), QByteArray("26-\n4"));
    writeBesideFile(marker, std::nullopt);
    EXPECT_FALSE(besideFileExists(marker));
    writeBesideFile(marker, std::nullopt); // no file is no error
}

TEST_P(FolderFilesTest, AFolderThatTakesWritesAndADatabaseInUse)
{
    EXPECT_TRUE(folderAcceptsWrites(folder()));
    EXPECT_FALSE(folderAcceptsWrites(QString()));
    {
        Database created = Workspace::defaultWorkspace().createDatabase(path(QStringLiteral("Base.KZB")));
        created.createTable({QStringLiteral("t"), {FieldDef{QStringLiteral("a"), FieldType::Long}}, {}});
        // Asked while `created` is still in scope; the block ends before the next check so that
        // the handle is gone by then.
        EXPECT_TRUE(databaseInUse(path(QStringLiteral("Base.KZB"))));
    }
    EXPECT_FALSE(databaseInUse(path(QStringLiteral("Base.KZB"))));
    // The exclusive open of the check must leave the database in place.
    EXPECT_TRUE(databaseExists(path(QStringLiteral("Base.KZB"))));
}

TEST(FolderFiles, AFolderThatCannotBeWrittenFailsTheTest)
{
    // A plain TEST, since the path is a directory path whatever the engine. The probe file cannot
    // be created because its folder is missing.
    EXPECT_FALSE(folderAcceptsWrites(QStringLiteral("/nonexistent-folder-of-the-suite/")));
}

INSTANTIATE_TEST_SUITE_P(Engines, FolderFilesTest, engines(), engineName);

} // namespace
} // namespace kz::db
