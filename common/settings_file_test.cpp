/*
 * Exercises the reader and writer of the 95-line settings file against real files in a set of test
 * folders. The tests share one pattern: fullSettingsFile() builds a complete file, a test cuts it
 * short or replaces a line, writes it to disk, calls ReadSettingsFile() and then checks the
 * globals it filled, the file on disk or the prompts shown. The settings, folder and separator
 * globals outlive a single test, so each test must put a file in place and read it before trusting
 * a value. Prompts are answered from a script, and an end of the program arrives as the exception
 * ProgramEnd.
 */
#include "settings_file.h"
#include "secrets.h"

#include "folders.h"
#include "program_end.h"
#include "scripted_prompts.h"
#include "separators.h"
#include "message_table.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/fsync_log.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kz;

namespace {

// A complete file as the writer lays it out, with a value of its own on every
// line that carries one (reserved lines included).
QStringList fullSettingsFile(const QString &programFolder)
{
    QStringList lines;
    lines << programFolder << QStringLiteral("/home/user/devis/");
    for (int i = 1; i <= 10; ++i)
        lines << QStringLiteral("/srv/bases/%1/").arg(i);
    lines << QStringLiteral(" 3") << QStringLiteral("0") << QStringLiteral("0");
    lines << QStringLiteral(" 65 ") << QStringLiteral(" 66 ") << QStringLiteral("-67 ") << QStringLiteral(" 0 ");
    lines << QString() << QStringLiteral(" 0 ") << QStringLiteral("/home/user/modèle.dvz");
    lines << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral(" 5 ");
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral(" %1 ").arg(i * 1000);
    lines << QStringLiteral("/opt") << QStringLiteral("valeur") << QStringLiteral(" 1 ") << QStringLiteral(" 2 ")
          << QStringLiteral(" 3 ");
    lines << QStringLiteral("entrée 1") << QStringLiteral("entrée 2") << QStringLiteral("6.05") << QStringLiteral("6.07")
          << QStringLiteral("6.00");
    lines << QStringLiteral("USERDEFINED:serveur") << QStringLiteral("jean") << QStringLiteral("secret")
          << QStringLiteral("21") << QStringLiteral("/data");
    lines << QStringLiteral("miroir") << QStringLiteral("paul") << QStringLiteral("motdepasse") << QStringLiteral("80")
          << QStringLiteral("/httpdata");
    lines << QStringLiteral(" 0 ") << QStringLiteral("D") << QStringLiteral("X") << QStringLiteral("-1 ")
          << QStringLiteral(" 77 ") << QStringLiteral(" 30 ");
    lines << QStringLiteral("proxy") << QStringLiteral("8080") << QStringLiteral("pu") << QStringLiteral("pp")
          << QStringLiteral("USERPROXY");
    lines << QStringLiteral("-1 ") << QStringLiteral("/srv/gestion.kzc") << QStringLiteral("-1 ");
    lines << QStringLiteral("c1") << QStringLiteral("c2") << QStringLiteral("c3") << QStringLiteral("c4");
    lines << QStringLiteral(" 300 ") << QStringLiteral(" 9 ");
    lines << QStringLiteral("/a") << QStringLiteral("/b") << QStringLiteral("/c") << QStringLiteral("/m.dot");
    lines << QStringLiteral("True") << QStringLiteral("/dl") << QStringLiteral("-1 ") << QStringLiteral(" 0 ")
          << QStringLiteral("-1 ");
    lines << QStringLiteral("glossaire") << QStringLiteral("v86") << QStringLiteral("v87");
    lines << QStringLiteral(" 0 ") << QStringLiteral("-1 ") << QStringLiteral(" 0 ");
    // The customisation password, kept hashed (MOTDEPASSE).
    lines << QStringLiteral("sha256:c397fc941ee86437a1d6be69198d5b3dac38c914fd01fff555fb3373a5685a83") << QStringLiteral("import.csv") << QStringLiteral(" 2 ")
          << QStringLiteral("-1 ") << QStringLiteral(" 1 ");
    return lines;
}

// Gives each test its own folders and prompt script. The globals in `Settings` are not reset here,
// so a test that could pass on a value left by an earlier read must reset them itself.
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataPath = m_folders.data();
        SystemPath = m_folders.system();
        WindowsPath = m_folders.windows();
    }
    QString settingsPath() const { return m_folders.data() + QStringLiteral("KZWINV6.INI"); }
    void writeSettings(const QStringList &lines) { TestFolders::writeLines(settingsPath(), lines); }
    // The start of a valid file. 15 is the smallest count the reader accepts; with 14 it ends the
    // program.
    QStringList firstLines(int count) const { return fullSettingsFile(m_folders.program()).mid(0, count); }

    TestFolders m_folders;
    ScopedScriptedPrompts m_prompts;
};

// A file that cannot be opened gives an empty array, so two missing files would compare as equal.
// A caller that compares before and after should first check that the content is not empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

TEST_F(SettingsFileTest, ReadAndRewrittenByteForByte)
{
    writeSettings(fullSettingsFile(m_folders.program()));
    const QByteArray before = fileBytes(settingsPath());
    ReadSettingsFile();
    // Empties the record of flushed paths, so that the checks below can only be met by the write
    // that follows.
    clearSyncedPaths();
    ASSERT_TRUE(WriteSettingsFile());
    EXPECT_EQ(QString::fromUtf8(fileBytes(settingsPath())), QString::fromUtf8(before));
    EXPECT_EQ(TestFolders::readLines(settingsPath()).size(), 95);
    EXPECT_FALSE(QFile::exists(m_folders.data() + QStringLiteral("KZWINV6.TMP")));
    // Flushed under its temporary name before the rename, the folder after.
    EXPECT_TRUE(wasSynced(m_folders.data() + QStringLiteral("KZWINV6.TMP")));
    EXPECT_TRUE(wasSynced(m_folders.data()));
    // It holds passwords: nobody but its user may read it.
    EXPECT_EQ(QFile::permissions(settingsPath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

// A disk too full for the new settings: the user is told the settings were
// not written, both files keep their former bytes and no temporary file stays.
TEST_F(SettingsFileTest, ARewriteTheDiskCutShortIsToldAndTheFormerFilesStay)
{
    writeSettings(fullSettingsFile(m_folders.program()));
    ReadSettingsFile();
    // This first write must succeed: it leaves both files in their finished form, which is the
    // state the failed write has to preserve.
    ASSERT_TRUE(WriteSettingsFile());
    const QString vars = m_folders.system() + QStringLiteral("KZVARV6.INI");
    const QByteArray settingsBefore = fileBytes(settingsPath());
    const QByteArray varsBefore = fileBytes(vars);
    ASSERT_FALSE(varsBefore.isEmpty());
    const QStringList dataFiles = QDir(m_folders.data()).entryList(QDir::Files);
    const QStringList systemFiles = QDir(m_folders.system()).entryList(QDir::Files);
    // Drops the earlier calls, so the count of one message below belongs to the failing write
    // alone.
    m_prompts->clear();

    // Changes the value from 30 to 12, so that a rewrite that did get through would alter the
    // bytes and be noticed.
    Settings.CacheKeepCount = 12;
    // Starts as true, so the false expected below can only come from the call.
    bool written = true;
    {
        // The limit is held by this object and the block ends its life before the checks and any
        // later test write files.
        const FileSizeLimit full(40);
        ASSERT_TRUE(full.set());
        written = WriteSettingsFile();
    }
    EXPECT_FALSE(written);
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().constFirst().startsWith(msg(3292))) << m_prompts->messageTexts().constFirst().toStdString();
    EXPECT_EQ(fileBytes(settingsPath()), settingsBefore);
    EXPECT_EQ(fileBytes(vars), varsBefore);
    // Compares the names in each folder before and after; a KZWINV6.TMP left behind would show up
    // as an extra entry.
    EXPECT_EQ(QDir(m_folders.data()).entryList(QDir::Files), dataFiles);
    EXPECT_EQ(QDir(m_folders.system()).entryList(QDir::Files), systemFiles);
}

TEST_F(SettingsFileTest, ValuesReachTheirGlobals)
{
    writeSettings(fullSettingsFile(m_folders.program()));
    ReadSettingsFile();
    EXPECT_EQ(ProgramPath, m_folders.program());
    EXPECT_EQ(PathTable[9], QStringLiteral("/srv/bases/9/"));
    EXPECT_EQ(PathIndex, 3);
    EXPECT_EQ(Settings.DefaultEstimatePath, QStringLiteral("/home/user/modèle.dvz"));
    EXPECT_EQ(Settings.reservedCodes[2], -67);
    EXPECT_EQ(Settings.CacheKeepCount, 30);
    EXPECT_EQ(Settings.downloadServers[0].password, QStringLiteral("secret"));
    EXPECT_TRUE(Settings.httpTransferMode);
    EXPECT_TRUE(Settings.SimpleManagementMode);
    EXPECT_EQ(Settings.AutoRecordMoment, 1);
    EXPECT_EQ(BomColumnWidths[2], 5000);
}

TEST_F(SettingsFileTest, AShortFileTakesTheDefaultsAndTheProgramRewritesIt)
{
    writeSettings(firstLines(15));
    ReadSettingsFile();
    EXPECT_EQ(Settings.RecordedVersion, QStringLiteral("0"));
    EXPECT_EQ(Settings.SettingsFileVersion, QString());
    EXPECT_EQ(Settings.CacheKeepCount, 50);
    EXPECT_EQ(Settings.downloadServers[0].host, defaultServerHost());
    EXPECT_EQ(Settings.downloadServers[1].user, QString(16, QLatin1Char('*')));
    EXPECT_EQ(Settings.downloadServers[0].port, QStringLiteral("**"));
    EXPECT_EQ(Settings.downloadServers[0].folder, QStringLiteral("/data"));
    EXPECT_EQ(Settings.EstimatesDrive, QStringLiteral("#"));
    EXPECT_EQ(Settings.wordMasterDocument, ProgramPath + QStringLiteral("KZMasterDocument.DOT"));
    EXPECT_TRUE(m_prompts->calls().isEmpty());
    ASSERT_TRUE(WriteSettingsFile());
    const QStringList rewritten = TestFolders::readLines(settingsPath());
    ASSERT_EQ(rewritten.size(), 95);
    EXPECT_EQ(rewritten[43], QStringLiteral("6.07"));
}

TEST_F(SettingsFileTest, FourteenLinesEndTheProgram)
{
    writeSettings(firstLines(14));
    EXPECT_THROW(ReadSettingsFile(), ProgramEnd);
    ASSERT_EQ(m_prompts->calls().size(), 1);
    EXPECT_TRUE(m_prompts->calls().first().message.text.contains(settingsPath()));
}

TEST_F(SettingsFileTest, NoSettingsFileAtAllEndsTheProgram)
{
    EXPECT_THROW(ReadSettingsFile(), ProgramEnd);
}

TEST_F(SettingsFileTest, AnOlderSettingsFileIsConverted)
{
    QStringList older = firstLines(15);
    older[0] = QStringLiteral("C:\\Ancien\\");
    TestFolders::writeLines(m_folders.data() + QStringLiteral("KZWINV5.INI"), older);
    ReadSettingsFile();
    EXPECT_EQ(ProgramPath, m_folders.program());
    EXPECT_EQ(PathIndex, 3);
}

TEST_F(SettingsFileTest, LinesAreBroughtIntoTheirRanges)
{
    // `line` counts from 1 as in the file. `read` is a function and not a value because the global
    // has to be looked up after the file of that case has been read.
    const struct {
        int line;
        QString text;
        std::function<QString()> read;
        QString expected;
    } cases[] = {
        {61, QStringLiteral(" 5 "), [] { return QString::number(Settings.CacheKeepCount); }, QStringLiteral("20")},
        {61, QStringLiteral(" 0 "), [] { return QString::number(Settings.CacheKeepCount); }, QStringLiteral("50")},
        {61, QStringLiteral(" 150 "), [] { return QString::number(Settings.CacheKeepCount); }, QStringLiteral("99")},
        {61, QStringLiteral("abc"), [] { return QString::number(Settings.CacheKeepCount); }, QStringLiteral("50")},
        {95, QStringLiteral(" 3 "), [] { return QString::number(Settings.AutoRecordMoment); }, QStringLiteral("0")},
        {13, QStringLiteral(" 0"), [] { return QString::number(PathIndex); }, QStringLiteral("1")},
        {57, QStringLiteral("d"), [] { return Settings.EstimatesDrive; }, QStringLiteral("D")},
        {57, QStringLiteral("##"), [] { return Settings.EstimatesDrive; }, QStringLiteral("#")},
        {22, QStringLiteral(" /m/a.dvz/;/reste "), [] { return Settings.DefaultEstimatePath; }, QStringLiteral("/m/a.dvz")},
        // An empty database folder is the user's own under the data folder, never the root.
        {3, QString(), [] { return PathTable[1]; }, DataPath + QStringLiteral("Bases de prix/01/")},
        {69, QStringLiteral("-1 "), [] { return QString::number(Settings.defaultUsesManagementDatabase); }, QStringLiteral("1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("line %1 = '%2'").arg(c.line).arg(c.text).toStdString());
        // Without this reset, a value set by the previous case could satisfy the next one. It
        // covers `Settings` only; PathIndex and PathTable keep their values until the read
        // replaces them.
        Settings = SharedSettings();
        QStringList lines = fullSettingsFile(m_folders.program());
        lines[c.line - 1] = c.text;
        writeSettings(lines);
        ReadSettingsFile();
        EXPECT_EQ(c.read(), c.expected);
    }
}

TEST_F(SettingsFileTest, ANonNumberOnLine13EndsTheProgram)
{
    QStringList lines = firstLines(15);
    lines[12] = QStringLiteral("trois");
    writeSettings(lines);
    EXPECT_THROW(ReadSettingsFile(), ProgramEnd);
}

TEST_F(SettingsFileTest, ACopiedInstallationAsksBeforeTakingTheRunningFolder)
{
    // The settings name another installation that really holds the program.
    const QString elsewhere = m_folders.windows() + QStringLiteral("ailleurs/");
    QDir().mkpath(elsewhere);
    // The file KZ6 is what makes the other folder count as holding the main program; the question
    // tested here is about two valid installations.
    TestFolders::writeLines(elsewhere + QStringLiteral("KZ6"), {QStringLiteral("programme")});
    QStringList lines = firstLines(15);
    lines[0] = elsewhere;

    writeSettings(lines);
    m_prompts->queueAnswer(MessageAnswer::No);
    ReadSettingsFile();
    EXPECT_EQ(ProgramPath, elsewhere);
    EXPECT_EQ(m_prompts->calls().size(), 1);
    EXPECT_FALSE(QFile::exists(m_folders.windows() + QStringLiteral("KZ-INSTALL.INI")));
    EXPECT_EQ(TestFolders::readLines(settingsPath()).first(), elsewhere);

    // "Yes" takes the running folder, creates KZ-INSTALL.INI and rewrites the settings file within
    // the read, without a call to WriteSettingsFile() here.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    ReadSettingsFile();
    EXPECT_EQ(ProgramPath, m_folders.program());
    EXPECT_TRUE(QFile::exists(m_folders.windows() + QStringLiteral("KZ-INSTALL.INI")));
    EXPECT_EQ(TestFolders::readLines(settingsPath()).first(), m_folders.program()) << "rewritten at once";
}

TEST(LocalSeparators, LocalesThatCannotServeEndTheProgram)
{
    // This test does not use the fixture, so it needs a prompt script of its own.
    ScopedScriptedPrompts prompts;
    readLocalSeparators(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DecimalSeparator, QStringLiteral(","));
    EXPECT_EQ(ThousandsSeparator, QStringLiteral("."));

    readLocalSeparators(QLocale::c());
    EXPECT_EQ(DecimalSeparator, QStringLiteral(",")) << "no grouping: the French separators";
    EXPECT_EQ(ThousandsSeparator, QStringLiteral(" "));
    EXPECT_EQ(DateSeparator, QStringLiteral("/"));

    readLocalSeparators(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(ThousandsSeparator.size(), 1);
    // The French locale itself gives one character that is not the plain blank, while the French
    // separators used as a fallback for the C locale do give the plain blank.
    EXPECT_NE(ThousandsSeparator, QStringLiteral(" ")) << "French groups with a narrow no-break space";

    EXPECT_THROW(readLocalSeparators(QLocale(QLocale::Arabic, QLocale::Egypt)), ProgramEnd);
    // The separators are globals and the calls above changed them; comma and blank are put back
    // for the tests that run later in the same process.
    DecimalSeparator = QStringLiteral(",");
    ThousandsSeparator = QStringLiteral(" ");
}

TEST_F(SettingsFileTest, APasswordLeftInClearIsKeptHashedAndStillAccepted)
{
    QStringList lines = fullSettingsFile(m_folders.program());
    // Clear text with blanks around it and mixed case. It is trimmed and put in upper case before
    // hashing, so " Motdepasse " must give the same hash as "MOTDEPASSE".
    lines[90] = QStringLiteral(" Motdepasse ");
    writeSettings(lines);
    ReadSettingsFile();
    EXPECT_TRUE(Settings.customisationPassword.startsWith(QStringLiteral("sha256:")));
    EXPECT_FALSE(Settings.customisationPassword.contains(QStringLiteral("otdepasse"), Qt::CaseInsensitive));
    // The typed password gets the same treatment as the stored one, so its case and the trailing
    // blank do not matter; one missing letter, as in the next check, does.
    EXPECT_TRUE(secretMatches(Settings.customisationPassword, QStringLiteral("motDEpasse ")));
    EXPECT_FALSE(secretMatches(Settings.customisationPassword, QStringLiteral("motdepass")));
    EXPECT_TRUE(secretMatches(QStringLiteral("SECRET"), QStringLiteral("Secret"))); // an older clear value
    clearSyncedPaths();
    ASSERT_TRUE(WriteSettingsFile());
    EXPECT_EQ(TestFolders::readLines(settingsPath()).value(90), hashedSecret(QStringLiteral("MOTDEPASSE")));
    // An empty password stays empty instead of becoming a hash, so "no password" can still be told
    // from a password that is set.
    EXPECT_EQ(hashedSecret(QString()), QString());
}
