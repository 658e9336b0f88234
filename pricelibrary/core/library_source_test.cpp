// The library's elements taken from a folder: names matched without case,
// required files checked, sizes capped, nothing copied on a refusal; the
// remembered choice and the folder label.

#include "pricelibrary/core/library_choice.h"
#include "pricelibrary/core/library_source.h"

#include "common/folders.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kz::pricelib {
namespace {

// Each test points DataPath and TempPath at the folders of its own TestFolders, so the choice file
// and the working folder are made there. The language file is loaded first because the refusal
// messages are looked up in the message table and then searched for a file name.
class LibrarySourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        m_source = m_folders.data() + QStringLiteral("livraison/");
        QDir().mkpath(m_source);
    }
    // A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
    void put(const QString &name, const QByteArray &bytes = "1|2|3\r\n")
    {
        QFile file(m_source + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The upper-case names make the copy prove both the match without case and the renaming, since
    // "MATE.SEQ" must arrive as "Mate.Seq".
    void putAll(bool withMacroWorks)
    {
        for (const QString &name : libraryFileNames())
            if (withMacroWorks || !isOptionalLibraryFile(name))
                put(name.toUpper()); // the delivery's own spelling
    }
    QStringList copied() const
    {
        return QDir(libraryWorkFolder()).entryList(QDir::Files, QDir::Name);
    }

    TestFolders m_folders;
    QString m_source;
};

TEST_F(LibrarySourceTest, TheFilesAreCopiedUnderTheNamesTheConversionOpens)
{
    // Nine names are listed and one is optional, so a delivery without it gives eight files and
    // still succeeds.
    const struct
    {
        bool macroWorks;
        int files;
    } cases[] = {{true, 9}, {false, 8}};
    for (const auto &c : cases) {
        // Without this clearing, the second round would still find the optional file of the first
        // and copy nine files.
        QDir(m_source).removeRecursively();
        QDir().mkpath(m_source);
        putAll(c.macroWorks);
        put(QStringLiteral("autre.txt"));
        ASSERT_TRUE(prepareLibraryWorkFolder());
        FolderLibrarySource source;
        const ExpandResult result = source.ExpandElements(m_source, libraryWorkFolder());
        EXPECT_EQ(result.code, kExpandDone) << result.message.toStdString();
        const QStringList files = copied();
        EXPECT_EQ(files.size(), c.files) << files.join(' ').toStdString();
        EXPECT_TRUE(files.contains(QStringLiteral("Mate.Seq")));
        EXPECT_EQ(files.contains(QStringLiteral("MACR_OUVR.Seq")), c.macroWorks);
        EXPECT_FALSE(files.contains(QStringLiteral("autre.txt")));
    }
}

TEST_F(LibrarySourceTest, ARefusedDeliveryCopiesNothingAndNamesTheFile)
{
    // An empty string means that the step is skipped. A missing file is named as the list spells
    // it, a file that is too large as the delivery spells it, hence "MATE.SEQ" in the last case.
    const struct
    {
        const char *missing; // a required file left out
        const char *large;   // a file over the cap
        int code;
        const char *named;
    } cases[] = {
        {"ce.Seq", "", kExpandMissingFile, "ce.Seq"},
        {"ouvr_ouvr.Seq", "", kExpandMissingFile, "ouvr_ouvr.Seq"},
        {"", "MATE.SEQ", kExpandTooLarge, "MATE.SEQ"},
    };
    for (const auto &c : cases) {
        QDir(m_source).removeRecursively();
        QDir().mkpath(m_source);
        putAll(true);
        if (*c.missing)
            QFile::remove(m_source + QString::fromLatin1(c.missing).toUpper());
        if (*c.large)
            put(QString::fromLatin1(c.large), QByteArray(2048, 'x'));
        ASSERT_TRUE(prepareLibraryWorkFolder());
        // With a cap of 1024 bytes the ordinary files of 7 bytes pass and the one of 2048 is
        // refused.
        FolderLibrarySource source(1024);
        const ExpandResult result = source.ExpandElements(m_source, libraryWorkFolder());
        EXPECT_EQ(result.code, c.code) << c.named;
        EXPECT_TRUE(result.message.contains(QLatin1String(c.named))) << result.message.toStdString();
        // "ouvr_ouvr.Seq" is seventh in the list, so six files had already been accepted when it
        // was found missing; none of them may have been copied.
        EXPECT_TRUE(copied().isEmpty()) << c.named;
    }
}

TEST_F(LibrarySourceTest, TheWorkFolderIsEmptiedBeforeAndRemovedAfter)
{
    ASSERT_TRUE(prepareLibraryWorkFolder());
    // This leftover bears a name the conversion opens, so it would be taken for new data if the
    // second preparation kept it.
    QFile old(libraryWorkFolder() + QStringLiteral("Mate.Seq"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_TRUE(prepareLibraryWorkFolder());
    EXPECT_TRUE(copied().isEmpty());
    RemoveLibraryWorkFolder();
    EXPECT_FALSE(QDir(libraryWorkFolder()).exists());
}

TEST_F(LibrarySourceTest, TheChoiceIsRememberedAndABadFileGivesFolderOne)
{
    EXPECT_EQ(readLibraryChoice().folderNumber, 1) << "no file";
    ASSERT_TRUE(writeLibraryChoice({3, QStringLiteral("/media/batiprix/")}));
    EXPECT_EQ(readLibraryChoice().folderNumber, 3);
    EXPECT_EQ(readLibraryChoice().source, QStringLiteral("/media/batiprix/"));
    // The lines replace a valid choice of 3, so reading 1 shows that the default is used and not
    // the earlier number. The cases are above the range, not a number, and below the range.
    for (const QStringList &lines : {QStringList{"11", "x"}, QStringList{"abc"}, QStringList{"0"}}) {
        TestFolders::writeLines(libraryChoicePath(), lines);
        EXPECT_EQ(readLibraryChoice().folderNumber, 1) << lines.join(' ').toStdString();
    }
}

TEST_F(LibrarySourceTest, ALongFolderShowsItsNumberAndItsEnd)
{
    EXPECT_EQ(folderLabel(3, QStringLiteral("/bases/")), QStringLiteral("03 - /bases/"));
    // The folder has 70 characters and the label before shortening 75, ten over the limit.
    const QString folder = QStringLiteral("/") + QString(69, QLatin1Char('d'));
    const QString label = folderLabel(10, folder);
    // The number is still readable at the start, so the shortened label converts back to 10.
    EXPECT_EQ(label, QStringLiteral("10...") + (QStringLiteral("10 - ") + folder).right(60));
    EXPECT_EQ(folderNumberOfLabel(label), 10);
    EXPECT_EQ(folderNumberOfLabel(QStringLiteral("xx - ")), 0);
}

} // namespace
} // namespace kz::pricelib
