// The connection settings dialog: what it shows for stored configurations,
// what OK stores and answers, the folder swap between FTP and HTTP, bad ports.

#include "connection_settings_dialog.h"

#include "common/download_servers.h"
#include "common/folders.h"
#include "common/settings_file.h"
#include "tests/support/test_folders.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace kz {
namespace {

const QString kStars(16, QLatin1Char('*'));

// The dialog reads and writes global state: Settings, the paths and the maker servers. The fixture
// points all of it at test values, and GoogleTest builds a new fixture object for each test, so
// each test starts with its own m_folders.
class ConnectionSettingsDialogTest : public ::testing::Test
{
protected:
    // Tests also call this in the middle of their body to go back to the starting settings. It
    // does not delete a settings file already written, so a check that no file exists must come
    // before the first OK that stores something.
    void SetUp() override
    {
        DataPath = m_folders.data();
        PathTable = QStringList(11);
        PathIndex = 1;
        MakerServers makers;
        makers.server1Name = QStringLiteral("web1.fabricant.test");
        makers.server1FtpName = QStringLiteral("ftp1.fabricant.test");
        makers.server2Name = QStringLiteral("web2.fabricant.test");
        setMakerServersForTests(makers);
        // A full reset comes first, because the tests set only the fields they need. The server
        // lines are then filled in, since an empty line never reaches the dialog as empty strings.
        Settings = SharedSettings{};
        // What the reader gives for empty server lines.
        for (DownloadServer &server : Settings.downloadServers)
            server = {QStringLiteral("web2.fabricant.test"), kStars, kStars, QStringLiteral("**"), QStringLiteral("/data")};
    }
    // The maker servers outlive the fixture object, so the test names are taken out again here.
    void TearDown() override { setMakerServersForTests({}); }

    // Boxes are found by object name, Text1 to Text10, the same numbers as the dialog's own box
    // indexes. findChild gives null for an unknown name, so `box` must stay within 1 to 10.
    static QString text(const ConnectionSettingsDialog &dialog, int box)
    {
        return dialog.findChild<QLineEdit *>(QStringLiteral("Text%1").arg(box))->text();
    }
    static bool enabled(const ConnectionSettingsDialog &dialog, int box)
    {
        return dialog.findChild<QLineEdit *>(QStringLiteral("Text%1").arg(box))->isEnabled();
    }
    // Names used here: Option1_1 is the own server, Option4_0 is FTP, Option4_1 is HTTP, and
    // Proxy0 onwards are the proxy options.
    static QRadioButton *option(const ConnectionSettingsDialog &dialog, const char *name)
    {
        return dialog.findChild<QRadioButton *>(QLatin1String(name));
    }
    // The name is appended directly, so the data folder's path has to end with a separator.
    bool settingsFileWritten() const { return QFile::exists(m_folders.data() + QStringLiteral("KZWINV6.INI")); }

    TestFolders m_folders;
};

// The installation ships the maker's servers unnamed: their entries are not
// offered in the list, which keeps the user's own server at its place.
TEST_F(ConnectionSettingsDialogTest, AMakerServerWithoutANameIsNotOffered)
{
    // Replaces the fixture's set, leaving the second server's name empty. This has to precede the
    // dialog, which fills its list when it is built.
    MakerServers makers;
    makers.server1Name = QStringLiteral("web1.fabricant.test");
    setMakerServersForTests(makers);
    ConnectionSettingsDialog dialog(ConnectionSettingsDialog::Caller::DownloadProgram);
    auto *list = dialog.findChild<QComboBox *>(QStringLiteral("Combo1"));
    ASSERT_NE(list, nullptr);
    // Still three rows: the unnamed server keeps row 1, so the user-defined entry stays at row 2
    // and code that goes by the row number keeps working.
    ASSERT_EQ(list->count(), 3);
    // Both states are checked because they cover different ways in: hiding the row removes it from
    // the popup, while disabling the item stops the keyboard and the mouse wheel from selecting
    // it.
    auto *model = qobject_cast<QStandardItemModel *>(list->model());
    auto *view = qobject_cast<QListView *>(list->view());
    ASSERT_TRUE(model && view);
    EXPECT_TRUE(model->item(0)->isEnabled());
    EXPECT_FALSE(view->isRowHidden(0));
    EXPECT_FALSE(model->item(1)->isEnabled()) << "the unnamed second server";
    EXPECT_TRUE(view->isRowHidden(1));
    EXPECT_TRUE(model->item(2)->isEnabled());
    EXPECT_FALSE(view->isRowHidden(2));
}

TEST_F(ConnectionSettingsDialogTest, StoredConfigurationsAreShownAsTheyAre)
{
    struct Case
    {
        const char *what;
        std::function<void()> store;
        QStringList texts;   // Text1 to Text10; "" = not checked
        QString enabledBoxes; // one character a box, "1" enabled
        bool proxyEnabled;
    };
    const auto http = [] { Settings.httpTransferMode = true; };
    // In the first case every stored line names web2, yet box 1 shows web1: with maker servers the
    // choice flag decides, not the stored host. With no second server, box 6 repeats the host of
    // box 1, as the own server case shows too.
    const Case cases[] = {
        {"maker server 1, FTP, no second server",
         [] { Settings.serverSecondChoice = false; },
         {"web1.fabricant.test", kStars, kStars, "**", "/data", "web1.fabricant.test", kStars, kStars, "**", "/data"},
         "0000000000", true},
        {"maker server 2, HTTP",
         [http] {
             // HTTP turns the stored folder /data into /httpdata and locks the proxy options. The
             // account boxes are left unchecked here.
             http();
             Settings.serverSecondChoice = true;
         },
         {"web2.fabricant.test", "", "", "", "/httpdata", "", "", "", "", "/httpdata"},
         "0000000000", false},
        {"user-defined server, FTP",
         [] {
             // The USERDEFINED: prefix marks the entry in the file only. The box drops it and
             // shows the host in lower case.
             Settings.serverUserDefinedChoice = true;
             Settings.downloadServers[0] = {"USERDEFINED:Tarifs.Local", "jean", "secret", "2121", "/prix"};
         },
         {"tarifs.local", "jean", "secret", "2121", "/prix", "", "", "", "", ""},
         "1111100000", true},
        {"own server, FTP",
         [] {
             // A host without the prefix that is no maker server counts as an own server. Its
             // placeholders become something editable: the starred user turns empty and port **
             // turns into 21, while the real password stays. The proxy options are locked although
             // the transfer is FTP.
             Settings.downloadServers[0] = {"Serveur.Bureau", kStars, "pw", "**", "/bases"};
         },
         {"serveur.bureau", "", "pw", "21", "/bases", "serveur.bureau", kStars, kStars, "**", "/data"},
         "1111100000", false},
        {"maker server 1, FTP, a second server",
         [] {
             // The second server's boxes open for editing while the maker server's stay locked.
             // Box 10 is expected to show /data, not the stored /miroir/data.
             Settings.downloadServers[1] = {"miroir.local", "paul", "mdp", "2100", "/miroir/data"};
         },
         {"web1.fabricant.test", kStars, kStars, "**", "/data", "miroir.local", "paul", "mdp", "2100", "/data"},
         "0000011111", true},
    };
    for (const Case &c : cases) {
        // Without the reset, a case would inherit fields it does not set itself, such as the HTTP
        // mode of the second case.
        SetUp();
        // The same proxy mode for every case, so a locked Proxy1 can only come from the transfer
        // or the kind of server. It must follow SetUp, which clears it.
        Settings.ProxyMode = QStringLiteral("USERPROXY");
        c.store();
        ConnectionSettingsDialog dialog(ConnectionSettingsDialog::Caller::DownloadProgram);
        for (int box = 1; box <= 10; ++box) {
            if (!c.texts[box - 1].isEmpty()) {
                EXPECT_EQ(text(dialog, box), c.texts[box - 1]) << c.what << " Text" << box;
            }
            // The string counts from 0 and the boxes from 1: for "0000011111", box 6 reads
            // character 5 and is expected enabled.
            EXPECT_EQ(enabled(dialog, box), c.enabledBoxes[box - 1] == QLatin1Char('1')) << c.what << " Text" << box;
        }
        EXPECT_EQ(option(dialog, "Proxy1")->isEnabled(), c.proxyEnabled) << c.what;
    }
}

TEST_F(ConnectionSettingsDialogTest, OkStoresAChangeAndAnswersByCaller)
{
    // Maker server 2 and FTP, untouched: nothing changed.
    Settings.serverSecondChoice = true;
    {
        ConnectionSettingsDialog dialog(ConnectionSettingsDialog::Caller::DownloadProgram);
        dialog.findChild<QRadioButton *>(QStringLiteral("Proxy0"))->setChecked(true);
        // Brings the stored keyword in line with option 0 before OK compares them, so the proxy
        // cannot count as a change.
        Settings.ProxyMode = QStringLiteral("NOPROXY");
        dialog.accept();
        EXPECT_FALSE(dialog.changed());
        EXPECT_EQ(dialog.answer(), QStringLiteral("OK"));
        EXPECT_FALSE(settingsFileWritten());
    }
    // The default settings show maker server 1: OK stores it, with port 21.
    SetUp();
    {
        // The stored host is web2 but the dialog shows web1, so OK without any edit is already a
        // change. The download program then gets an empty answer, its sign to reconnect.
        ConnectionSettingsDialog dialog(ConnectionSettingsDialog::Caller::DownloadProgram);
        dialog.accept();
        EXPECT_TRUE(dialog.changed());
        EXPECT_EQ(dialog.answer(), QString());
        EXPECT_EQ(Settings.downloadServers[0].host, QStringLiteral("web1.fabricant.test"));
        EXPECT_EQ(Settings.downloadServers[0].port, QStringLiteral("21"));
        // With no second server chosen, the placeholder host is stored as empty, not as the web2
        // name that was there before.
        EXPECT_EQ(Settings.downloadServers[1].host, QString());
        EXPECT_EQ(Settings.downloadServers[1].port, QStringLiteral("21"));
        EXPECT_EQ(Settings.ProxyMode, QStringLiteral("NOPROXY"));
        EXPECT_TRUE(settingsFileWritten());
    }
    // The main program always answers "OK".
    SetUp();
    {
        // The same change as in the block before, so the different answer comes from the caller
        // alone.
        ConnectionSettingsDialog dialog(ConnectionSettingsDialog::Caller::OtherProgram);
        dialog.accept();
        EXPECT_TRUE(dialog.changed());
        EXPECT_EQ(dialog.answer(), QStringLiteral("OK"));
    }
}

TEST_F(ConnectionSettingsDialogTest, AnOwnServerIsTypedAndStoredWithItsPort)
{
    ConnectionSettingsDialog dialog(ConnectionSettingsDialog::Caller::OtherProgram);
    // setChecked emits toggled but not clicked, so the dialog has to react to toggled for box 1 to
    // open here.
    option(dialog, "Option1_1")->setChecked(true);
    ASSERT_TRUE(enabled(dialog, 1));
    struct Case
    {
        const char *port;
        const char *stored;
    };
    // A port that is not a number, or is empty, falls back to the FTP default 21; 2121 is kept as
    // typed.
    for (const Case &c : {Case{"2121", "2121"}, Case{"ab", "21"}, Case{"", "21"}}) {
        SetUp();
        ConnectionSettingsDialog typed(ConnectionSettingsDialog::Caller::OtherProgram);
        option(typed, "Option1_1")->setChecked(true);
        // Boxes 1 to 4 are the host, the user, the password and the port.
        typed.findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("127.0.0.1"));
        typed.findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral("artisan"));
        typed.findChild<QLineEdit *>(QStringLiteral("Text3"))->setText(QStringLiteral("s3cret"));
        typed.findChild<QLineEdit *>(QStringLiteral("Text4"))->setText(QLatin1String(c.port));
        typed.accept();
        EXPECT_EQ(Settings.downloadServers[0].host, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(Settings.downloadServers[0].user, QStringLiteral("artisan"));
        EXPECT_EQ(Settings.downloadServers[0].password, QStringLiteral("s3cret"));
        EXPECT_EQ(Settings.downloadServers[0].port, QLatin1String(c.stored)) << c.port;
        // An own server is stored under its bare host name, with neither the prefix nor the
        // user-defined flag.
        EXPECT_FALSE(Settings.serverUserDefinedChoice);
    }
}

TEST_F(ConnectionSettingsDialogTest, StarsInTheAccountBoxesKeepTheStoredAccount)
{
    // A user-defined server over HTTP shows stars for its account.
    Settings.serverUserDefinedChoice = true;
    Settings.httpTransferMode = true;
    // The folder already ends in httpdata, as it would after an earlier OK under HTTP.
    Settings.downloadServers[0] = {"USERDEFINED:tarifs.local", "jean", "secret", "2121", "/prix/httpdata"};
    ConnectionSettingsDialog dialog(ConnectionSettingsDialog::Caller::OtherProgram);
    EXPECT_EQ(text(dialog, 2), kStars);
    EXPECT_EQ(text(dialog, 3), kStars);
    // OK must take the stars as "unchanged"; written back literally, they would replace jean and
    // secret.
    dialog.accept();
    EXPECT_EQ(Settings.downloadServers[0].user, QStringLiteral("jean"));
    EXPECT_EQ(Settings.downloadServers[0].password, QStringLiteral("secret"));
    // The prefix is put back on storing, otherwise the next start would take the entry for an own
    // server.
    EXPECT_EQ(Settings.downloadServers[0].host, QStringLiteral("USERDEFINED:tarifs.local"));
    EXPECT_EQ(Settings.downloadServers[0].port, QStringLiteral("2121")) << "the port not shown is kept";
}

TEST_F(ConnectionSettingsDialogTest, ChoosingHttpSwapsTheFoldersAndCancelKeepsEverything)
{
    Settings.serverUserDefinedChoice = true;
    Settings.downloadServers[0] = {"USERDEFINED:tarifs.local", "jean", "secret", "2121", "/prix/data"};
    Settings.downloadServers[1] = {"miroir.local", "paul", "mdp", "2100", "/miroir/data"};
    // A copy, because Settings itself is what the dialog would change.
    const SharedSettings before = Settings;
    ConnectionSettingsDialog dialog(ConnectionSettingsDialog::Caller::DownloadProgram);
    EXPECT_EQ(text(dialog, 5), QStringLiteral("/prix/data"));
    // Only the last part of the folder is swapped, at once and for both servers: /prix/data
    // becomes /prix/httpdata.
    option(dialog, "Option4_1")->setChecked(true);
    EXPECT_EQ(text(dialog, 5), QStringLiteral("/prix/httpdata"));
    EXPECT_EQ(text(dialog, 10), QStringLiteral("/miroir/httpdata"));
    EXPECT_FALSE(enabled(dialog, 2)) << "no account over HTTP";
    EXPECT_FALSE(option(dialog, "Proxy1")->isEnabled());
    // Switching back has to restore the first folder exactly, so that trying out HTTP costs
    // nothing.
    option(dialog, "Option4_0")->setChecked(true);
    EXPECT_EQ(text(dialog, 5), QStringLiteral("/prix/data"));
    EXPECT_TRUE(enabled(dialog, 2));
    // The boxes reach Settings only through accept, so cancelling needs no undo.
    dialog.reject();
    EXPECT_EQ(Settings.downloadServers[0].folder, before.downloadServers[0].folder);
    EXPECT_EQ(Settings.httpTransferMode, before.httpTransferMode);
    EXPECT_FALSE(settingsFileWritten());
}

} // namespace
} // namespace kz
