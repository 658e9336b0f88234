// A firm keeps its price databases on its database server. The contractor
// points his second database folder at it from the chooser's folders dialog,
// typing the server's location in the real file dialog as he would a network
// path, creates an article database there and finds it listed again after a
// restart, his settings keeping the server's folder. Needs the test server
// (KZ_TEST_SERVER): skipped without it.

#include "story.h"

#include "common/folders.h"
#include "common/ui/qt_prompts.h"
#include "common/user_prompts.h"
#include "common/pricedb/windows/chooser_dialogs.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/folders_dialog.h"
#include "platform/db/location.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

namespace kz {
namespace {

class ServerFolderStory : public Story
{
protected:
    void SetUp() override
    {
        Story::SetUp();
        const QString server = qEnvironmentVariable("KZ_TEST_SERVER");
        if (server.isEmpty())
            GTEST_SKIP() << "no PostgreSQL test server (scripts/test.sh starts one and sets KZ_TEST_SERVER)";
        m_serverFolder = server + QStringLiteral("/kzstory%1_prices/").arg(QCoreApplication::applicationPid());
    }
    void TearDown() override
    {
        if (!m_serverFolder.isEmpty()) {
            try {
                for (const QString &name : db::listDatabases(m_serverFolder))
                    db::removeDatabase(db::databaseLocation(m_serverFolder, name));
            } catch (const db::Error &error) {
                ADD_FAILURE() << "the story's databases could not be dropped: " << error.what();
            }
        }
        Story::TearDown();
    }
    static QStringList namesListed(GetDataF &chooser)
    {
        QStringList names;
        for (int row = 0; row < chooser.rowCount(); ++row)
            names << chooser.fileOfRow(row);
        return names;
    }

    QString m_serverFolder;
};

} // namespace

TEST_F(ServerFolderStory, AServerFolderTypedInTheFoldersDialogHoldsTheTeamsDatabases)
{
    startProgram();
    bool chooserSeen = false;
    inNextModalWindow(
        [&](QWidget &window) {
            auto &chooser = dynamic_cast<GetDataF &>(window);
            chooserSeen = true;
            chooser.choose(PathIndex, {});
            inNextModalWindow(
                [&](QWidget &window) {
                    auto &folders = dynamic_cast<SetDirectories &>(window);
                    QTreeWidget &list = folders.folderList();
                    QTreeWidgetItem *second = list.topLevelItem(1);
                    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(second).center());

                    // The real file dialog: the server's location typed as the name, then Return.
                    QtPrompts real;
                    UserPrompts *scripted = setPrompts(&real);
                    inNextModalWindow(
                        [&](QWidget &window) {
                            auto &dialog = static_cast<QFileDialog &>(window);
                            auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                            ASSERT_TRUE(name);
                            name->setFocus();
                            name->selectAll();
                            QTest::keyClicks(name, m_serverFolder + QStringLiteral("Choisir le dossier"));
                            QTest::keyClick(name, Qt::Key_Return);
                            if (dialog.isVisible())
                                dialog.reject();
                        },
                        "QFileDialog");
                    clickButton(folders, "BrowseButton");
                    setPrompts(scripted);

                    EXPECT_EQ(folders.folderOfRow(2), m_serverFolder);
                    EXPECT_EQ(second->text(0), QStringLiteral("02 - ") + m_serverFolder);
                    clickButton(folders, "OkButton");
                },
                "kz::SetDirectories");
            clickButton(chooser, "FoldersButton");
            EXPECT_EQ(PathIndex, 2);
            EXPECT_EQ(PathTable.value(2), m_serverFolder);
            EXPECT_TRUE(chooser.findChild<QLabel *>(QStringLiteral("FolderLabel"))->text().contains(m_serverFolder));
            EXPECT_EQ(chooser.rowCount(), 0);

            // An article database of the server's folder.
            inNextModalWindow(
                [](QWidget &window) {
                    auto &kinds = dynamic_cast<AnyDatafile &>(window);
                    kinds.kinds().setCurrentRow(1);
                    pressOk(kinds);
                },
                "kz::AnyDatafile");
            clickButton(chooser, "CreateButton");
            EXPECT_EQ(namesListed(chooser), QStringList{QStringLiteral("Nouvelle base.KZB")});
            window.close();
        },
        "kz::GetDataF");
    click("ID_AccessData");
    settle();
    ASSERT_TRUE(chooserSeen);
    EXPECT_TRUE(db::databaseExists(db::databaseLocation(m_serverFolder, QStringLiteral("Nouvelle base.KZB"))));

    // After a restart the settings still name the server's folder, and its database is listed there.
    quitProgram();
    startProgram();
    EXPECT_EQ(PathTable.value(2), m_serverFolder);
    QStringList listed;
    inNextModalWindow(
        [&](QWidget &window) {
            auto &chooser = dynamic_cast<GetDataF &>(window);
            chooser.choose(PathIndex, {});
            listed = namesListed(chooser);
            window.close();
        },
        "kz::GetDataF");
    click("ID_AccessData");
    settle();
    EXPECT_EQ(listed, QStringList{QStringLiteral("Nouvelle base.KZB")});
}

} // namespace kz
