#include "registry_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace kz::sys;

namespace {

class RegistryStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("registry.ini")); }
};

} // namespace

TEST_F(RegistryStoreTest, ValuesComeBackFromAFreshReadOfTheFile)
{
    const struct
    {
        const char *name;
        RegistryData data;
    } cases[] = {
        {"plain", QStringLiteral("C:\\Program Files\\")},
        {"empty", QString()},
        {"escapes", QStringLiteral("a \"quoted\" = [x]\nsecond line\r\\end  ")},
        {"nul inside", QString(QStringLiteral("before")) + QChar(0) + QStringLiteral("after")},
        {"accents", QStringLiteral("Écrit à l'été ; œuvre")},
        {"zero", quint32(0)},
        {"largest", quint32(0xFFFFFFFF)},
        {"bytes", QByteArray("\x00\x01\xff,=", 5)},
        {"no bytes", QByteArray()},
        {"", QStringLiteral("unnamed value")},
        {"odd \"name\" = with\\ signs", quint32(42)},
    };
    RegistryStore writer(path());
    for (const auto &c : cases)
        ASSERT_TRUE(writer.setValue(QStringLiteral("HKEY_CURRENT_USER\\Software\\Test"),
                                    QString::fromUtf8(c.name), c.data));
    const RegistryStore reader(path());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto stored = reader.value(QStringLiteral("hkey_current_user\\SOFTWARE\\test\\"),
                                         QString::fromUtf8(c.name).toUpper());
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(typeOf(*stored), typeOf(c.data));
        EXPECT_TRUE(*stored == c.data);
    }
}

TEST_F(RegistryStoreTest, RewritingAValueKeepsOneValueOfTheNewType)
{
    RegistryStore store(path());
    ASSERT_TRUE(store.setValue(QStringLiteral("K"), QStringLiteral("v"), QStringLiteral("text")));
    ASSERT_TRUE(store.setValue(QStringLiteral("k"), QStringLiteral("V"), quint32(7)));
    EXPECT_TRUE(store.value(QStringLiteral("K"), QStringLiteral("v")) == RegistryData(quint32(7)));
    ASSERT_TRUE(store.deleteValue(QStringLiteral("K"), QStringLiteral("v")));
    EXPECT_FALSE(store.value(QStringLiteral("K"), QStringLiteral("v")).has_value());
    EXPECT_FALSE(store.deleteValue(QStringLiteral("K"), QStringLiteral("v")));
}

TEST_F(RegistryStoreTest, KeysAreCreatedFoundAndDeletedOnlyWithoutSubkeys)
{
    RegistryStore store(path());
    EXPECT_FALSE(store.keyExists(QStringLiteral("A\\B")));
    ASSERT_TRUE(store.createKey(QStringLiteral("A\\B\\C")));
    EXPECT_TRUE(store.keyExists(QStringLiteral("a\\b\\c")));
    EXPECT_TRUE(store.keyExists(QStringLiteral("A\\B"))); // a parent of an existing key
    EXPECT_TRUE(store.createKey(QStringLiteral("A\\B\\C"))); // opening an existing key
    EXPECT_TRUE(store.createKey(QStringLiteral("A")));
    EXPECT_FALSE(store.deleteKey(QStringLiteral("A"))); // has a subkey
    EXPECT_TRUE(store.deleteKey(QStringLiteral("A\\B\\C")));
    EXPECT_TRUE(store.deleteKey(QStringLiteral("A")));
    EXPECT_FALSE(store.keyExists(QStringLiteral("A")));
    EXPECT_FALSE(store.deleteKey(QStringLiteral("A")));
}

TEST_F(RegistryStoreTest, AMissingFileReadsAsAnEmptyStore)
{
    const RegistryStore store(path());
    EXPECT_FALSE(store.value(QStringLiteral("K"), QStringLiteral("v")).has_value());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(RegistryStoreTest, AStoreInAFolderThatCannotExistRefusesEveryChange)
{
    QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RegistryStore store(blocker.fileName() + QStringLiteral("/registry.ini"));
    EXPECT_FALSE(store.isWritable());
    EXPECT_FALSE(store.createKey(QStringLiteral("K")));
    EXPECT_FALSE(store.setValue(QStringLiteral("K"), QStringLiteral("v"), quint32(1)));
    EXPECT_FALSE(store.value(QStringLiteral("K"), QStringLiteral("v")).has_value());
}

TEST_F(RegistryStoreTest, AReadOnlyFileIsReadButNeverChanged)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser may write any file";
    RegistryStore store(path());
    ASSERT_TRUE(store.setValue(QStringLiteral("K"), QStringLiteral("v"), quint32(1)));
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_FALSE(store.isWritable());
    EXPECT_FALSE(store.setValue(QStringLiteral("K"), QStringLiteral("v"), quint32(2)));
    EXPECT_FALSE(store.createKey(QStringLiteral("K2")));
    EXPECT_FALSE(store.deleteValue(QStringLiteral("K"), QStringLiteral("v")));
    EXPECT_TRUE(store.value(QStringLiteral("K"), QStringLiteral("v")) == RegistryData(quint32(1)));
}

TEST(RegistryKeyPath, LevelsAreJoinedBySingleBackslashes)
{
    const struct
    {
        const char *path;
        const char *expected;
    } cases[] = {
        {"Software\\Microsoft", "Software\\Microsoft"},
        {"\\Software\\\\Microsoft\\", "Software\\Microsoft"},
        {"", ""},
        {"\\", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(normalisedKeyPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected));
    }
}
