// The start of the download program from the main program: the receiving
// folder by server, the right to write its article databases, the marker,
// the argument vector and the windows enabled again on every path.

#include "download_commands.h"

#include "common/databases/rights_file.h"
#include "common/download_servers.h"
#include "common/folders.h"
#include "common/scripted_prompts.h"
#include "common/settings_file.h"
#include "estimating/estimate/interface_state.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kz {
namespace {

class StartInternetDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        ProgramPath = m_folders.program();
        PathTable = QStringList(11);
        for (int i = 1; i <= 10; ++i) {
            PathTable[i] = m_folders.data() + QStringLiteral("bases%1/").arg(i);
            QDir().mkpath(PathTable[i]);
        }
        CurrentUser = QStringLiteral("artisan");
        Settings = SharedSettings{};
        MakerServers makers;
        makers.server2Name = QStringLiteral("web2.fabricant.test");
        setMakerServersForTests(makers);
        QFile program(ProgramPath + QStringLiteral("KZWeb"));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        downloadProgramStarter() = [this](const QStringList &command, const QString &folder) {
            m_started << command.join(QLatin1Char('|')) + QLatin1Char('@') + folder;
            m_disabledWhileStarting = WindowsDisabled == -1;
            return m_starts;
        };
    }
    void TearDown() override
    {
        downloadProgramStarter() = {};
        setMakerServersForTests({});
    }
    QString marker() const { return TempPath + QStringLiteral("KZCLNET.TMP"); }

    TestFolders m_folders;
    ScopedScriptedPrompts m_prompts;
    QStringList m_started;
    bool m_starts = true;
    bool m_disabledWhileStarting = false;
};

TEST_F(StartInternetDownloadTest, TheServerChoosesTheReceivingFolder)
{
    const struct
    {
        const char *server;
        int folder;
    } cases[] = {{"web2.fabricant.test", 9}, {"WEB2.Fabricant.test ", 9}, {"USERDEFINED:tarifs.test", 9},
                 {"userdefined:tarifs.test", 9}, {"127.0.0.1", 10}, {"serveur.bureau", 10}};
    for (const auto &c : cases) {
        Settings.downloadServers[0].host = QLatin1String(c.server);
        EXPECT_EQ(downloadFolderNumber(), c.folder) << c.server;
    }
}

TEST_F(StartInternetDownloadTest, OnlyTheRightToWriteArticlesStartsTheProgram)
{
    Settings.downloadServers[0].host = QStringLiteral("127.0.0.1"); // folder 10
    for (const char *right : {"RO", "RWEP", "RW"}) {
        m_started.clear();
        QFile::remove(marker());
        writeRightsRecords(PathTable[10], {RightsRecord{QStringLiteral("ARTISAN"), {"RW", right, "RW", "RW", "RW"}}});
        StartInternetDownload();
        const bool allowed = QLatin1String(right) == QLatin1String("RW");
        EXPECT_EQ(m_started.size(), allowed ? 1 : 0) << right;
        EXPECT_EQ(QFile::exists(marker()), allowed) << right;
        if (!allowed) {
            EXPECT_TRUE(m_prompts->messageTexts().last().contains(PathTable[10].toUpper())) << right;
        }
    }
    EXPECT_EQ(m_started.value(0), ProgramPath + QStringLiteral("KZWeb@") + ProgramPath);
    EXPECT_TRUE(m_disabledWhileStarting);
    EXPECT_NE(WindowsDisabled, -1);
    QFile file(marker());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Lock Internet external for Vazuziv\r\n"));
    EXPECT_TRUE(QFile::exists(DataPath + QStringLiteral("KZWINV6.INI"))) << "the program reads the current settings";
}

TEST_F(StartInternetDownloadTest, AFailedStartSaysSoAndLeavesTheWindowsEnabledAndNoMarker)
{
    m_starts = false;
    StartInternetDownload();
    EXPECT_EQ(m_started.size(), 1);
    EXPECT_NE(WindowsDisabled, -1);
    EXPECT_FALSE(QFile::exists(marker()));
    EXPECT_EQ(m_prompts->messageTexts().size(), 1);

    m_started.clear();
    m_starts = true;
    QFile::remove(ProgramPath + QStringLiteral("KZWeb"));
    StartInternetDownload();
    EXPECT_TRUE(m_started.isEmpty()) << "no program, no start";
    EXPECT_EQ(m_prompts->messageTexts().size(), 2);
}

} // namespace
} // namespace kz
