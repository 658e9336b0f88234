/*
 * Runs the file-handling steps of an outside tool's call against real temporary folders: choosing
 * and emptying the exchange folder, adding lines to or creating a file, splitting the argument
 * text and turning the exchange file into transfer records. Most tests share a fixture that points
 * the global folder paths at the temporary ones, writes a description file there and hands it over
 * parsed. Prompts are scripted, so a refusal can be checked both by the returned value and by the
 * message it left. The argument test needs none of this and stands outside the fixture.
 */
#include "config_tool_run.h"

#include "common/folders.h"
#include "common/ini_file.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/separators.h"
#include "common/pricedb/transfer_buffer.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kz {
namespace {

// A file or folder of the tests' temporary root beside the suite's folders, none of them.
inline QString outsideFolders(const TestFolders &folders, const char *child)
{
    // cleanPath resolves the "../" and also drops a final slash, so the slash is put back when the
    // caller gave one: "echange/" must keep it because the tests append file names directly to the
    // result.
    return QDir::cleanPath(folders.data() + QStringLiteral("../") + QLatin1String(child))
           + (QByteArray(child).endsWith('/') ? QStringLiteral("/") : QString());
}


class ConfigToolFiles : public ::testing::Test
{
protected:
    // Runs before each test, since the functions under test read these globals instead of
    // receiving the folders as parameters. The language file is loaded here too, for the texts
    // msg() returns.
    void SetUp() override
    {
        loadLanguageFileForTests();
        DataPath = m_folders.data();
        WindowsPath = m_folders.windows();
        ProgramPath = m_folders.program();
        TempPath = m_folders.temp();
        SystemPath = m_folders.system();
    }

    // Every call overwrites the same KZV-Test.INI, so a test uses one description at a time. The
    // file is closed before its path goes to IniFile, otherwise buffered text might not be on disk
    // yet.
    IniFile description(const QString &text)
    {
        const QString path = m_folders.windows() + QStringLiteral("KZV-Test.INI");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        return IniFile(path);
    }

    // A file that cannot be opened reads as empty, so comparing with an empty array would not tell
    // a missing file from an empty one.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared before the prompts, hence destroyed after them.
    TestFolders m_folders;
    ScopedScriptedPrompts m_prompts;
};

TEST_F(ConfigToolFiles, TheExchangeFolderIsNeverTheHomeTheRootOrAFolderOfTheSuite)
{
    const QString own = outsideFolders(m_folders, "echange");
    QDir().mkpath(own);
    const QString link = outsideFolders(m_folders, "lien");
    // The link points to a folder that is itself accepted, so its refusal below can only come from
    // its being a link.
    QFile::link(own, link);
    const struct
    {
        QString folder;
        bool refused;
    } cases[] = {
        {own, false},
        {outsideFolders(m_folders, "pas-encore"), false},
        {QDir::homePath(), true},
        {QStringLiteral("/"), true},
        {DataPath, true},
        {ProgramPath, true},
        {m_folders.data() + QStringLiteral(".."), true}, // holds the data folder
        {link, true},
    };
    // An empty text means accepted. "pas-encore" does not exist and is still accepted, because
    // preparing creates a missing folder.
    for (const auto &c : cases)
        EXPECT_EQ(!exchangeFolderRefusal(c.folder).isEmpty(), c.refused) << c.folder.toStdString();
}

TEST_F(ConfigToolFiles, PreparingEmptiesOnlyTheFolderOwnRegularFiles)
{
    const QString folder = outsideFolders(m_folders, "echange/");
    QDir().mkpath(folder + QStringLiteral("garde"));
    const QString outside = outsideFolders(m_folders, "ailleurs.txt");
    // Opening a temporary QFile for writing is enough to create an empty file; its destructor
    // closes it.
    QFile(outside).open(QIODevice::WriteOnly);
    QFile(folder + QStringLiteral("garde/dedans.txt")).open(QIODevice::WriteOnly);
    QFile(folder + QStringLiteral("resultat.txt")).open(QIODevice::WriteOnly);
    QFile::link(outside, folder + QStringLiteral("lien.txt"));
    ASSERT_TRUE(PrepareExchangeFolder(description(QStringLiteral("[EXCHANGE]\nexchangedir=%1\n").arg(folder)),
                                      QStringLiteral("KZV-Test.INI")));
    // QDir::System makes the listing show broken links as well. The empty list therefore requires
    // lien.txt to be gone too, while its target is checked to remain.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::System), QStringList());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("garde/dedans.txt")));
    EXPECT_TRUE(QFile::exists(outside));

    // The home folder is refused, and nothing in it is touched.
    EXPECT_FALSE(PrepareExchangeFolder(description(QStringLiteral("[EXCHANGE]\nexchangedir=%1\n").arg(QDir::homePath())),
                                       QStringLiteral("KZV-Test.INI")));
    // Fatal on failure, because last() must not be called on an empty list.
    ASSERT_FALSE(m_prompts->messageTexts().isEmpty());
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(9564).arg(QDir::homePath()));
}

TEST_F(ConfigToolFiles, AppendedLinesGoInOnceAsABlock)
{
    const QString target = m_folders.windows() + QStringLiteral("outil.ini");
    // Only the first "=" of line2 separates key from value, so the line to append is "Actif=1".
    const QString lines = QStringLiteral("[APPENDTOINI]\nfilename=outil.ini\nline1=[Vazuziv]\nline2=Actif=1\n");
    const struct
    {
        const char *name;
        QByteArray before;
        QString description;
        QByteArray after;
    } cases[] = {
        {"appended", "[A]\r\nx=1\r\n", lines, "[A]\r\nx=1\r\n[Vazuziv]\r\nActif=1\r\n"},
        {"present as a block, any case and blanks", "[A]\r\n [VAZUZIV] \r\nactif=1\r\n", lines,
         "[A]\r\n [VAZUZIV] \r\nactif=1\r\n"},
        {"present only in part", "[Vazuziv]\r\n", lines, "[Vazuziv]\r\n[Vazuziv]\r\nActif=1\r\n"},
        {"other lines in between", "[Vazuziv]\r\nz=2\r\nActif=1\r\n", lines,
         "[Vazuziv]\r\nz=2\r\nActif=1\r\n[Vazuziv]\r\nActif=1\r\n"},
        {"first key missing", "[A]\r\n", QStringLiteral("[APPENDTOINI]\nfilename=outil.ini\nline2=Actif=1\n"), "[A]\r\n"},
    };
    // The block counts as present only when its lines follow one another, whatever their case and
    // outer blanks. With "[Vazuziv]" alone in the file, the whole block is added and the header
    // appears twice. Numbering stops at the first missing key: line2 without line1 appends
    // nothing, yet succeeds.
    for (const auto &c : cases) {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.before);
        file.close();
        EXPECT_TRUE(AppendLinesToIni(description(c.description))) << c.name;
        EXPECT_EQ(readAll(target), c.after) << c.name;
        // However often the tool runs.
        EXPECT_TRUE(AppendLinesToIni(description(c.description))) << c.name;
        // The second run must find the block the first one wrote, giving the same bytes again.
        EXPECT_EQ(readAll(target), c.after) << c.name;
    }
    // A name with a folder is no file of the Windows folder.
    EXPECT_FALSE(AppendLinesToIni(description(QStringLiteral("[APPENDTOINI]\nfilename=../outil.ini\nline1=x\n"))));
}

TEST_F(ConfigToolFiles, TheFileWrittenFirstIsWholeAndNeverInAFolderOfTheSuite)
{
    const QString target = outsideFolders(m_folders, "outil/depart.txt");
    QDir().mkpath(outsideFolders(m_folders, "outil"));
    ASSERT_TRUE(CreateFirstFile(description(
        QStringLiteral("[CREATEFIRST]\nfilename=%1\nline1=premier\nline2=second\nline3=NOTHING\nline4=non\n").arg(target))));
    // NOTHING ends the list, so line4 is not written although it has a value. Each written line
    // ends in CR LF.
    EXPECT_EQ(readAll(target), QByteArray("premier\r\nsecond\r\n"));
    EXPECT_FALSE(CreateFirstFile(
        description(QStringLiteral("[CREATEFIRST]\nfilename=%1\nline1=x\n").arg(DataPath + QStringLiteral("KZ.INI")))));
    EXPECT_FALSE(QFile::exists(DataPath + QStringLiteral("KZ.INI")));
}

TEST(ConfigToolArguments, BlanksInsideQuotesStayInOneArgument)
{
    // Two blanks in a row make no empty argument, and ";" or "$(x)" stay plain characters since no
    // shell reads them.
    EXPECT_EQ(splitArguments(QStringLiteral("--projet \"Ecole primaire\"  /tmp/a;b $(x)")),
              (QStringList{"--projet", "Ecole primaire", "/tmp/a;b", "$(x)"}));
    EXPECT_EQ(splitArguments(QString()), QStringList());
}

TEST_F(ConfigToolFiles, TheExchangeFileBecomesAHeadRecordAndOneRecordPerArticle)
{
    // With a comma as separator, both "1.5" and "2,25" must still be read as decimals.
    DecimalSeparator = QStringLiteral(",");
    ConfigToolSetup setup;
    setup.ini = QStringLiteral("KZV-TEST.INI");
    setup.databaseName = QStringLiteral("KZV-TEST");
    setup.headerName = QStringLiteral(" - Tableau");
    // Of these nine lines the title, the comment and the blank one give no article; the other six
    // plus the head record make seven. Only the first two tabs separate fields, so the third one
    // in "Câble" stays in the description.
    const QByteArray exchange = "Titre ignore\r\n"
                                "; un commentaire\r\n"
                                "\r\n"
                                "2\tDJ-16\tDisjoncteur 16 A\r\n"
                                "1.5\tCA-25\tCâble\tde 2,5\r\n"
                                "2,25\tCF-13\tCoffret\r\n"
                                "beaucoup\tID-40\tDifférentiel\r\n"
                                "3\r\n"
                                "4\tSANS-DESIGNATION\r\n";
    QList<int> warnings;
    const QList<TransferRecord> records = configResultRecords(exchange, setup, &warnings);
    ASSERT_EQ(records.size(), 7);
    const GroupLineZero head = readGroupLineZero(records.at(0)[kTransferDescription]);
    EXPECT_EQ(head.folder, 9);
    EXPECT_EQ(head.file, QStringLiteral("Kzv-test.Cfg"));
    EXPECT_EQ(head.text, QStringLiteral("- Tableau"));
    EXPECT_EQ(records.at(0)[kTransferFamily], msg(4780));
    const struct
    {
        double quantity;
        const char *reference, *description;
    } articles[] = {
        {2, "DJ-16", "Disjoncteur 16 A"}, {1.5, "CA-25", "Câble\tde 2,5"}, {2.25, "CF-13", "Coffret"},
        {999999999, "ID-40", "Différentiel"}, {3, "", ""}, {4, "SANS-DESIGNATION", ""},
    };
    // Record 0 is the head, so article n is record n + 1. An unreadable quantity ("beaucoup")
    // becomes 999999999.
    for (int n = 0; n < 6; ++n) {
        const GroupLineZero zero = readGroupLineZero(records.at(n + 1)[kTransferDescription]);
        EXPECT_DOUBLE_EQ(zero.quantity, articles[n].quantity) << n;
        EXPECT_EQ(zero.folder, 9) << n;
        EXPECT_EQ(zero.file, QStringLiteral("KZV-TEST.kzb")) << n;
        // The last two articles lack fields and receive fallback texts, so their empty table
        // entries are not compared.
        if (n < 4) {
            EXPECT_EQ(records.at(n + 1)[kTransferReference], QString::fromUtf8(articles[n].reference)) << n;
            EXPECT_EQ(zero.text, QString::fromUtf8(articles[n].description).trimmed()) << n;
        }
    }
    EXPECT_EQ(records.at(5)[kTransferReference], msg(5044));
    EXPECT_EQ(warnings, (QList<int>{5571, 5731, 4452}));

    // A header line alone gives the head record alone; at most 501 articles are taken.
    EXPECT_EQ(configResultRecords("Titre\r\n", setup).size(), 1);
    QByteArray many = "Titre\n";
    for (int n = 0; n < 600; ++n)
        many += "1\tR\tArticle\n";
    // 600 articles are cut to 501, plus the head record: 502. These lines end in a bare LF, which
    // is accepted like CR LF.
    EXPECT_EQ(configResultRecords(many, setup).size(), 502);
}

} // namespace
} // namespace kz
