#include "file_helpers.h"

#include "folders.h"
#include "message_table.h"
#include "scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Points the folder globals at temporary folders for one test.
class FileHelpersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = {DataPath, SystemPath, TempPath, WindowsPath};
        m_savedProgram = qgetenv("KZ_PROGRAM_DIR");
        const QString root = m_root.path() + QLatin1Char('/');
        for (const char *name : {"data", "system", "temp", "windows", "program", "work"})
            QDir(root).mkdir(QString::fromUtf8(name));
        DataPath = root + QStringLiteral("data/");
        SystemPath = root + QStringLiteral("system/");
        TempPath = root + QStringLiteral("temp/");
        WindowsPath = root + QStringLiteral("windows/");
        m_program = root + QStringLiteral("program/");
        m_work = root + QStringLiteral("work/");
        qputenv("KZ_PROGRAM_DIR", m_program.toUtf8());
        setMessageForTests(2118, QStringLiteral("Erreur"));
        setMessageForTests(3436, QStringLiteral("Impossible de supprimer"));
        setMessageForTests(4121, QStringLiteral("Le fichier"));
        setMessageForTests(4926, QStringLiteral("ne peut pas être supprimé."));
    }

    void TearDown() override
    {
        DataPath = m_saved[0];
        SystemPath = m_saved[1];
        TempPath = m_saved[2];
        WindowsPath = m_saved[3];
        if (m_savedProgram.isNull())
            qunsetenv("KZ_PROGRAM_DIR");
        else
            qputenv("KZ_PROGRAM_DIR", m_savedProgram);
        clearMessageTableForTests();
    }

    static void write(const QString &path, const QByteArray &bytes = "x")
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_root;
    QStringList m_saved;
    QByteArray m_savedProgram;
    QString m_program;
    QString m_work;
};

TEST_F(FileHelpersTest, LookForFileFindsOrdinaryFilesByNameOrPattern)
{
    write(m_work + QStringLiteral("b.dev"));
    write(m_work + QStringLiteral("a.DEV"));
    write(m_work + QStringLiteral("a.dev"));
    write(m_work + QStringLiteral(".hidden.dev"));
    write(m_work + QStringLiteral("Base [0507].kzb"));
    write(m_work + QStringLiteral("BlobIndex7"));
    QDir(m_work).mkdir(QStringLiteral("folder.dev"));
    const struct
    {
        const char *pattern;
        const char *found;
    } cases[] = {
        {"b.dev", "b.dev"},
        {"*.dev", "a.dev"},
        {"?.DEV", "a.DEV"},
        {"c.dev", ""},
        {"", ""},
        {"folder.dev", ""},
        {".hidden.dev", ""},
        {"Base [0507].kzb", "Base [0507].kzb"},
        {"Base [0507]*", "Base [0507].kzb"},
        {"Base [05]*", ""},
        {"BlobIndex*.*", "BlobIndex7"},
        {"*.kz?", "Base [0507].kzb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(LookForFile(m_work + QString::fromUtf8(c.pattern)), QString::fromUtf8(c.found));
    }
    EXPECT_EQ(LookForFile(m_root.path() + QStringLiteral("/nowhere/*.dev")), QString());
}

TEST_F(FileHelpersTest, CopiesReplaceNoFileOfTheDataFolder)
{
    write(SystemPath + QStringLiteral("KZV.INI"), "system");
    write(TempPath + QStringLiteral("KZV.INI"), "temp");
    write(WindowsPath + QStringLiteral("KZ-INSTALL.INI"), "windows");
    write(m_program + QStringLiteral("KZVARV6.INI"), "program");

    EXPECT_EQ(CopyFromSystemFolder(QStringLiteral("KZV.INI")), QString());
    EXPECT_EQ(CopyFromTempFolder(QStringLiteral("KZV.INI")), QString());
    EXPECT_EQ(read(DataPath + QStringLiteral("KZV.INI")), QByteArray("system"));

    EXPECT_EQ(CopyFromWindowsFolder(QStringLiteral("KZ-INSTALL.INI")), QString());
    EXPECT_EQ(read(DataPath + QStringLiteral("KZ-INSTALL.INI")), QByteArray("windows"));
    EXPECT_EQ(CopyFromProgramFolder(QStringLiteral("KZVARV6.INI")), QString());
    EXPECT_EQ(read(DataPath + QStringLiteral("KZVARV6.INI")), QByteArray("program"));

    EXPECT_EQ(CopyFromSystemFolder(QStringLiteral("Missing.ini")), QString());
    EXPECT_FALSE(QFile::exists(DataPath + QStringLiteral("Missing.ini")));
}

TEST_F(FileHelpersTest, ACopyThatFailsGivesItsErrorText)
{
    write(SystemPath + QStringLiteral("KZV.INI"), "system");
    DataPath = m_root.path() + QStringLiteral("/no-such-folder/");
    EXPECT_FALSE(CopyFromSystemFolder(QStringLiteral("KZV.INI")).isEmpty());
}

TEST_F(FileHelpersTest, IsCitrixInstalledReadsTheMarkerOfTheProgramFolder)
{
    EXPECT_FALSE(IsCitrixInstalled());
    write(m_program + QStringLiteral("KZCITRIX.INF"), "[Setup]\r\nMode=1\r\n");
    EXPECT_FALSE(IsCitrixInstalled());
    write(m_program + QStringLiteral("KZCITRIX.INF"), "[Setup]\r\n  citrix=Installed  \r\n");
    EXPECT_TRUE(IsCitrixInstalled());
}

TEST_F(FileHelpersTest, KillFileReportDeletesQuietlyWhatItCan)
{
    ScopedScriptedPrompts prompts;
    EXPECT_FALSE(KillFileReport(m_work + QStringLiteral("missing.tmp"), 0));
    write(m_work + QStringLiteral("a.tmp"));
    write(m_work + QStringLiteral("b.tmp"));
    write(m_work + QStringLiteral("keep.dev"));
    EXPECT_FALSE(KillFileReport(m_work + QStringLiteral("*.tmp"), 0));
    EXPECT_FALSE(QFile::exists(m_work + QStringLiteral("a.tmp")));
    EXPECT_FALSE(QFile::exists(m_work + QStringLiteral("b.tmp")));
    EXPECT_TRUE(QFile::exists(m_work + QStringLiteral("keep.dev")));
    EXPECT_TRUE(prompts->calls().isEmpty());
}

TEST_F(FileHelpersTest, KillFileReportTellsWhyAReadOnlyFileStays)
{
    const QString path = m_work + QStringLiteral("Devis.dvz");
    write(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    {
        ScopedScriptedPrompts prompts;
        EXPECT_TRUE(KillFileReport(path, -1));
        EXPECT_TRUE(prompts->calls().isEmpty());
    }
    ScopedScriptedPrompts prompts;
    EXPECT_TRUE(KillFileReport(path, 0));
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_EQ(prompts->calls().size(), 1);
    const MessageRequest &request = prompts->calls().front().message;
    EXPECT_TRUE(request.text.startsWith(QStringLiteral("Impossible de supprimer ") + path
                                        + QStringLiteral("\n\n")));
    EXPECT_GT(request.text.size(), (QStringLiteral("Impossible de supprimer ") + path).size() + 2);
    EXPECT_EQ(request.title, QStringLiteral("Erreur"));
    EXPECT_EQ(request.icon, MessageIcon::Critical);
}

TEST_F(FileHelpersTest, KillFileWarnNamesTheFileThatStays)
{
    const QString path = m_work + QStringLiteral("Convert.TMP");
    ScopedScriptedPrompts prompts;
    EXPECT_FALSE(KillFileWarn(path));
    write(path);
    EXPECT_FALSE(KillFileWarn(path));
    EXPECT_FALSE(QFile::exists(path));
    write(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    EXPECT_TRUE(KillFileWarn(path));
    ASSERT_EQ(prompts->calls().size(), 1);
    const MessageRequest &request = prompts->calls().front().message;
    EXPECT_EQ(request.text, QStringLiteral("Le fichier ") + path
                                + QStringLiteral(" ne peut pas être supprimé."));
    EXPECT_EQ(request.icon, MessageIcon::Exclamation);
    EXPECT_TRUE(request.title.isEmpty());
}

TEST_F(FileHelpersTest, DeleteBlobIndexFilesEmptiesOnlyItsOwnFiles)
{
    write(TempPath + QStringLiteral("BlobIndex1.tmp"));
    write(TempPath + QStringLiteral("BlobIndex2"));
    write(TempPath + QStringLiteral("Other.tmp"));
    DeleteBlobIndexFiles();
    EXPECT_EQ(QDir(TempPath).entryList(QDir::Files), QStringList{QStringLiteral("Other.tmp")});
}

TEST_F(FileHelpersTest, DiskFreeMegabytesMeasuresTheRootOfOneDriveLetter)
{
    const QByteArray savedC = qgetenv("KZ_DRIVE_C");
    const QByteArray savedQ = qgetenv("KZ_DRIVE_Q");
    qputenv("KZ_DRIVE_C", m_work.toUtf8());
    qputenv("KZ_DRIVE_Q", (m_root.path() + QStringLiteral("/no-such-drive/")).toUtf8());
    EXPECT_GT(DiskFreeMegabytes(QStringLiteral("C")), 0);
    // Other programs write to the same disk between the two measures.
    const qint32 lower = DiskFreeMegabytes(QStringLiteral("c"));
    EXPECT_GT(lower, 0);
    EXPECT_NEAR(lower, DiskFreeMegabytes(QStringLiteral("C")), 64);
    EXPECT_GT(DiskFreeMegabytes(QStringLiteral("/")), 0);
    EXPECT_EQ(DiskFreeMegabytes(QStringLiteral("Q")), 0);
    EXPECT_EQ(DiskFreeMegabytes(QStringLiteral("C:")), 0);
    EXPECT_EQ(DiskFreeMegabytes(QStringLiteral("C:/")), 0);
    EXPECT_EQ(DiskFreeMegabytes(QString()), 0);
    for (const auto &[name, saved] : {std::pair{"KZ_DRIVE_C", savedC}, std::pair{"KZ_DRIVE_Q", savedQ}}) {
        if (saved.isNull())
            qunsetenv(name);
        else
            qputenv(name, saved);
    }
}

TEST(SameDatabaseName, ComparesNamesOrTheirDateTags)
{
    const struct
    {
        const char *name1, *name2;
        int flag;
        bool same;
    } cases[] = {
        {"base", "  BASE  ", 0, true},
        {"base", "base2", 0, false},
        {"base", "BASE", 1, true},
        {"Tarif [0507] maçonnerie", "Autre [0507]", -1, true},
        {"Tarif [0507]", "Tarif [0508]", -1, false},
        {"Tarif [abcd]", "Tarif [ABCD]", -1, false},
        {"Tarif", "Tarif", -1, false},
        {"Tarif [050]", "Tarif [050]", -1, false},
        {"Tarif ]x[0507]", "Tarif [0507]", -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name1 << " / " << c.name2 << " " << c.flag);
        EXPECT_EQ(SameDatabaseName(QString::fromUtf8(c.name1), QString::fromUtf8(c.name2), c.flag),
                  c.same);
    }
}

} // namespace
} // namespace kz
