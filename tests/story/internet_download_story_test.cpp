// A contractor sets his own FTP server in "Adresses Web" of KZ6, then asks
// for "Mise à jour des bases par Internet": KZ6 checks his right to write
// article databases into the receiving folder, writes the settings and the
// marker and starts KZWeb from its argument vector; refused without the
// right, with the windows enabled again either way.

#include "story.h"

#include "common/databases/rights_file.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/startup/download_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace kz {
namespace {

class InternetDownloadStory : public Story
{
protected:
    void TearDown() override
    {
        downloadProgramStarter() = {};
        Story::TearDown();
    }
};

TEST_F(InternetDownloadStory, HisOwnServerIsTypedAndTheDownloadProgramStarts)
{
    startProgram();
    PathTable[10] = dataFile(QStringLiteral("Internet 10/"));
    QDir().mkpath(PathTable[10]);
    // The download program beside the others.
    const QString program = ProgramPath + QStringLiteral("KZWeb");
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/KZWeb"), program);
    ASSERT_TRUE(QFile::exists(program));
    QStringList started;
    downloadProgramStarter() = [&started](const QStringList &command, const QString &folder) {
        started << command.join(QLatin1Char(' ')) + QStringLiteral(" in ") + folder;
        EXPECT_EQ(WindowsDisabled, -1) << "the windows wait while it starts";
        return true;
    };

    inNextModalWindow([](QWidget &dialog) {
        dialog.findChild<QRadioButton *>(QStringLiteral("Option1_1"))->click();
        const auto typeIn = [&dialog](const char *box, const QString &text) {
            auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(box));
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        typeIn("Text1", QStringLiteral("127.0.0.1"));
        typeIn("Text2", QStringLiteral("artisan"));
        typeIn("Text3", QStringLiteral("s3cret"));
        typeIn("Text4", QStringLiteral("2121"));
        typeIn("Text5", QStringLiteral("/data"));
        snapshotOf(dialog, "internet-addresses");
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    });
    click("ID_AdressesWeb");
    settle();
    // The settings file holds his server for KZWeb.
    const QStringList lines = TestFolders::readLines(dataFile(QStringLiteral("KZWINV6.INI")));
    ASSERT_GT(lines.size(), 50);
    EXPECT_EQ(lines[45], QStringLiteral("127.0.0.1"));
    EXPECT_EQ(lines[48], QStringLiteral("2121"));
    EXPECT_EQ(lines[46], QStringLiteral("artisan"));

    // Without the right to write articles in folder 10, nothing starts.
    writeRightsRecords(PathTable[10], {RightsRecord{CurrentUser.toUpper(), {"RW", "RO", "RW", "RW", "RW"}}});
    click("ID_UpdateBaseWeb");
    settle();
    EXPECT_TRUE(started.isEmpty());
    ASSERT_FALSE(m_prompts->messageTexts().isEmpty());
    EXPECT_TRUE(m_prompts->messageTexts().last().contains(PathTable[10].toUpper()));
    EXPECT_FALSE(QFile::exists(TempPath + QStringLiteral("KZCLNET.TMP")));
    EXPECT_NE(WindowsDisabled, -1);

    // With it, KZWeb starts and finds the marker.
    writeRightsRecords(PathTable[10], {RightsRecord{CurrentUser.toUpper(), {"RW", "RW", "RW", "RW", "RW"}}});
    click("ID_UpdateBaseWeb");
    settle();
    ASSERT_EQ(started, QStringList{program + QStringLiteral(" in ") + ProgramPath});
    QFile marker(TempPath + QStringLiteral("KZCLNET.TMP"));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll(), QByteArray("Lock Internet external for Vazuziv\r\n"));
    EXPECT_NE(WindowsDisabled, -1) << "the windows are enabled again";
}

} // namespace
} // namespace kz
