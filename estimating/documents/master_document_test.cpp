// The master document: the one installed with the program is fit, with a
// heading and a table style for every level; a file without the bookmark, one
// without the styles and an old binary template are refused, each saying why.

#include "master_document.h"

#include "common/message_table.h"
#include "tests/support/language_file.h"

#include "platform/office/word_package.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz {
namespace {

// The master is looked for beside the language file, so the tests do not depend on ProgramPath.
QString installed()
{
    return QFileInfo(languageFilePath()).absolutePath() + QStringLiteral("/KZMasterDocument.docx");
}

} // namespace

TEST(MasterDocument, TheInstalledOneIsFitForEveryLevel)
{
    loadLanguageFileForTests();
    EXPECT_EQ(masterDocumentFault(installed()), QString());
    office::WordPackage master;
    ASSERT_TRUE(master.open(installed()).ok());
    // Eight levels are tried, one more than the headings the fault check asks for.
    for (int level = 0; level < 8; ++level) {
        EXPECT_TRUE(master.hasParagraphStyle(taskHeadingStyle(level))) << level;
        EXPECT_TRUE(master.hasParagraphStyle(minuteTableParagraphStyle(level))) << level;
    }
    EXPECT_TRUE(master.hasParagraphStyle(minuteTableStyle()));
    EXPECT_EQ(master.mergeFieldNames().first(), QStringLiteral("GES_Societe_Client"));
}

TEST(MasterDocument, AnUnfitFileSaysWhy)
{
    loadLanguageFileForTests();
    QTemporaryDir folder;
    // A copy of the installed master that loses its bookmark alone: the styles are still there, so
    // only message 528 can explain the refusal.
    const QString noBookmark = folder.filePath(QStringLiteral("sans signet.docx"));
    {
        office::WordPackage master;
        ASSERT_TRUE(master.open(installed()).ok());
        master.removeBookmark(QStringLiteral("summary"));
        ASSERT_TRUE(master.save(noBookmark).ok());
    }
    const QString binary = folder.filePath(QStringLiteral("Ancien.DOT"));
    {
        QFile file(binary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Eight bytes are enough here: the file exists and can be read, but it is no package, so
        // the check must stop at open().
        file.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    }
    const QString plain = folder.filePath(QStringLiteral("simple.docx"));
    {
        office::WordDocument document = office::blankWordDocument();
        ASSERT_TRUE(office::writeWordDocument(document, plain).ok());
        office::WordPackage master;
        ASSERT_TRUE(master.open(plain).ok());
        // The bookmark is added to the blank document so that the check gets past it and reaches
        // the styles.
        master.addBookmark(QStringLiteral("summary"), 0, 0);
        ASSERT_TRUE(master.save(plain).ok());
    }
    // Message 529 stands for two refusals, a file that does not open and a file without its
    // styles. The detail tells them apart: the third case must also name the first missing heading
    // style.
    const struct
    {
        QString path;
        int reason;
        const char *detail;
    } cases[] = {
        {noBookmark, 528, ""},
        {binary, 529, ""},
        {plain, 529, "Titre devis 0"},
    };
    for (const auto &c : cases) {
        // Names the file of the running case in the output of a failed expectation.
        SCOPED_TRACE(c.path.toStdString());
        const QString fault = masterDocumentFault(c.path);
        EXPECT_TRUE(fault.startsWith(msg(4103))) << fault.toStdString();
        EXPECT_TRUE(fault.contains(msg(c.reason))) << fault.toStdString();
        EXPECT_TRUE(fault.contains(QString::fromUtf8(c.detail))) << fault.toStdString();
    }
}

} // namespace kz
