// A contractor sets up his price databases from the chooser: steps to the
// downloads folder, creates a dated web database and a plain one, renames
// it, reads its header, cleans up the older releases, gives the web
// database a prefix and a colleague read-only rights on the articles. The
// colleague, logged in, cannot create an article database; after a restart
// the chooser lists the web database first by last use.

#include "story.h"

#include "common/databases/price_databases.h"
#include "common/databases/rights_and_discounts.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/windows/chooser_dialogs.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/prefix_dialog.h"
#include "common/pricedb/windows/rights_dialog.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/sys/user_account.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

namespace kz {
namespace {

class DatabaseAdministrationStory : public Story
{
protected:
    void TearDown() override
    {
        Story::TearDown();
        sys::setLoginNameForTests(std::nullopt);
    }
    // Picks entry `row` of the new database kinds in the next list the chooser shows.
    void nextKindOfDatabase(int row)
    {
        inNextModalWindow(
            [row](QWidget &window) {
                auto &kinds = dynamic_cast<AnyDatafile &>(window);
                kinds.kinds().setCurrentRow(row);
                pressOk(kinds);
            },
            "kz::AnyDatafile");
    }
    static int rowOfFile(GetDataF &chooser, const QString &file)
    {
        for (int row = 0; row < chooser.rowCount(); ++row)
            if (chooser.fileOfRow(row) == file)
                return row;
        return -1;
    }
    static void clickRow(GetDataF &chooser, const QString &file)
    {
        QTreeWidget &list = chooser.fileList();
        QTreeWidgetItem *item = list.topLevelItem(rowOfFile(chooser, file));
        ASSERT_TRUE(item) << file.toStdString();
        list.scrollToItem(item);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
    }
    // Types `text` as the keyboard does, accented letters included.
    static void typeText(QWidget *widget, const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, c.unicode() < 128 ? QChar(c).toUpper().unicode() : 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &press);
            QApplication::sendEvent(widget, &release);
        }
    }
    QString folder9() const { return m_folders.data() + QStringLiteral("Bases de prix/09/"); }
    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(DatabaseAdministrationStory, AContractorSetsUpHisDatabasesAndAColleaguesRightsThatHoldAfterARestart)
{
    sys::setLoginNameForTests(QStringLiteral("Bernard"));
    startProgram();
    // Two older releases of the supplier's web database were downloaded before.
    QDir().mkpath(folder9());
    for (const char *older : {"Tarifs [0126].KZB", "Tarifs [1225].KZB"}) {
        bool failed = false;
        ArticleDatabaseKind kind;
        kind.forcedSellingPrice = kind.withHeader = true;
        CreateArticleDatabase(folder9(), QString::fromLatin1(older), failed, true, kind, true);
        ASSERT_FALSE(failed);
    }

    bool chooserSeen = false;
    inNextModalWindow(
        [&](QWidget &window) {
            auto &chooser = dynamic_cast<GetDataF &>(window);
            chooserSeen = true;
            // A new user's first folder: empty, and the chooser says so.
            chooser.choose(PathIndex, {});
            EXPECT_EQ(PathTable.value(1), m_folders.data() + QStringLiteral("Bases de prix/01/"));
            EXPECT_EQ(chooser.rowCount(), 0);
            EXPECT_FALSE(chooser.emptyNote().isEmpty());
            // Back twice: folder 10, then the downloads of folder 9.
            clickButton(chooser, "PreviousFolder");
            clickButton(chooser, "PreviousFolder");
            EXPECT_EQ(PathIndex, 9);
            EXPECT_EQ(chooser.rowCount(), 2);
            snapshotOf(chooser, "chooser_folder9");

            // A web extended database "Tarifs" for March 2026.
            inNextModalWindow(
                [this](QWidget &window) {
                    auto &kinds = dynamic_cast<AnyDatafile &>(window);
                    kinds.kinds().setCurrentRow(6);
                    inNextModalWindow(
                        [](QWidget &window) {
                            auto &naming = dynamic_cast<NameAWebBase &>(window);
                            naming.name().setText(QStringLiteral("Tarifs"));
                            naming.month().setCurrentIndex(2);
                            naming.year().setCurrentText(QStringLiteral("2026"));
                            pressOk(naming);
                        },
                        "kz::NameAWebBase");
                    pressOk(kinds);
                },
                "kz::AnyDatafile");
            clickButton(chooser, "CreateButton");
            EXPECT_EQ(chooser.fileOfRow(chooser.currentRow()), "Tarifs [0326].KZB");
            EXPECT_EQ(chooser.dateOfRow(chooser.currentRow()), "Mars 2026");
            EXPECT_EQ(chooser.pictureOfRow(chooser.currentRow()), kPictureDatedInternet);

            // A plain database, renamed at once in its row.
            nextKindOfDatabase(1);
            clickButton(chooser, "CreateButton");
            EXPECT_EQ(chooser.fileOfRow(chooser.currentRow()), "Nouvelle base.KZB");
            QTest::keyClick(&chooser.fileList(), Qt::Key_F2);
            auto *editor = qobject_cast<QLineEdit *>(
                chooser.fileList().indexWidget(chooser.fileList().currentIndex().siblingAtColumn(0)));
            ASSERT_TRUE(editor);
            editor->selectAll();
            typeText(editor, QStringLiteral("Maçonnerie"));
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_GE(rowOfFile(chooser, QStringLiteral("Maçonnerie.KZB")), 0);

            // Its header: a plain database has none to show.
            clickRow(chooser, QStringLiteral("Maçonnerie.KZB"));
            inNextModalWindow(
                [](QWidget &window) {
                    auto &header = dynamic_cast<Informations &>(window);
                    EXPECT_EQ(header.valueOfRow(6), msg(1403));
                    snapshotOf(header, "header_information");
                    pressOk(header);
                },
                "kz::Informations");
            clickButton(chooser, "InformationButton");

            // The clean-up selects the two older releases of "Tarifs"; the second click deletes them.
            clickRow(chooser, QStringLiteral("Tarifs [0326].KZB"));
            m_prompts->queueAnswer(MessageAnswer::Yes);
            m_prompts->queueAnswer(MessageAnswer::Yes);
            clickButton(chooser, "DeleteButton");
            EXPECT_TRUE(chooser.inDeleteMode());
            QStringList selected;
            for (QTreeWidgetItem *item : chooser.fileList().selectedItems())
                selected << item->text(2);
            selected.sort();
            EXPECT_EQ(selected, (QStringList{"Tarifs [0126].KZB", "Tarifs [1225].KZB"}));
            snapshotOf(chooser, "chooser_clean_up");
            clickButton(chooser, "DeleteButton");
            EXPECT_FALSE(chooser.inDeleteMode());
            EXPECT_EQ(chooser.rowCount(), 2);

            // Paul, read-only on the articles, may not change the rights.
            inNextModalWindow(
                [](QWidget &window) {
                    auto &rights = dynamic_cast<DatabasesRights &>(window);
                    sheet::SheetView &grid = rights.grid();
                    EXPECT_EQ(rights.cell(0, 0), "BERNARD");
                    const int paul = DatabasesRights::kFirstUserRow + 1;
                    typeAt(grid, paul, 1, QStringLiteral("paul"));
                    grid.setActiveCell(paul, 3);
                    QTest::keyClick(&grid, Qt::Key_Space);
                    grid.setActiveCell(paul, 6);
                    QTest::keyClick(&grid, Qt::Key_Space);
                    EXPECT_EQ(rights.cell(1, 0), "PAUL");
                    EXPECT_EQ(rights.cell(1, 2), "RO");
                    snapshotOf(rights, "rights");
                    clickButton(rights, "SaveButton");
                },
                "kz::DatabasesRights");
            clickButton(chooser, "RightsButton");

            // Ordered by last use from now on, and "Tarifs" chosen.
            for (int step = 0; step < 8; ++step)
                clickButton(chooser, "KindButton");
            EXPECT_EQ(ChooserKind, "ANY");
            clickRow(chooser, QStringLiteral("Tarifs [0326].KZB"));
            clickButton(chooser, "ChooseButton");
        },
        "kz::GetDataF");
    click("ID_AccessData");
    settle();
    ASSERT_TRUE(chooserSeen);

    // The prefix "TAR" for the family "Tarifs" of folder 9.
    inNextModalWindow(
        [](QWidget &window) {
            auto &prefixes = dynamic_cast<Prefix &>(window);
            ASSERT_NO_FATAL_FAILURE(typePrefix(prefixes, QStringLiteral("09 - Tarifs.kzb"), QStringLiteral("tar")));
            EXPECT_EQ(prefixes.rows()[prefixes.rowOfDesignation(QStringLiteral("09 - Tarifs.kzb"))].prefix, "TAR");
            clickButton(prefixes, "SaveButton");
        },
        "kz::Prefix");
    click("ID_SetPrefix");
    settle();
    quitProgram();

    EXPECT_TRUE(fileBytes(dataFile(QStringLiteral("DatePrefix.ini"))).contains("TAR 209 - TARIFS.KZB\r\n"));
    const QByteArray rights = fileBytes(folder9() + QStringLiteral("KZRIGHTS.RGT"));
    EXPECT_EQ(rights, QByteArray("BERNARD") + QByteArray(43, ' ') + "RW   RW   RW   RW   RW   " + "PAUL"
                          + QByteArray(46, ' ') + "RW   RO   RW   RW   RO   ");
    EXPECT_TRUE(QFile::exists(folder9() + QStringLiteral("Maçonnerie.KZB")));
    EXPECT_FALSE(QFile::exists(folder9() + QStringLiteral("Tarifs [0126].KZB")));

    // Paul, logged in, finds "Tarifs" first and may not create an article database there.
    sys::setLoginNameForTests(QStringLiteral("paul"));
    startProgram();
    inNextModalWindow(
        [this](QWidget &window) {
            auto &chooser = dynamic_cast<GetDataF &>(window);
            chooser.choose(9, {});
            EXPECT_EQ(PathIndex, 9);
            ASSERT_GE(chooser.rowCount(), 2);
            EXPECT_EQ(chooser.shownOfRow(0), "Tarifs");
            EXPECT_EQ(chooser.shownOfRow(1), "Maçonnerie");
            nextKindOfDatabase(1);
            m_prompts->clear();
            clickButton(chooser, "CreateButton");
            EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(6883)});
            EXPECT_EQ(chooser.rowCount(), 2);
            clickButton(chooser, "CancelButton");
        },
        "kz::GetDataF");
    click("ID_AccessData");
    settle();
    EXPECT_TRUE(DialogAnswer.isEmpty());
}

// Yves gives a colleague whose name begins with "ÿ" rights on his folder:
// the name comes back as he typed it, in capitals, after he closed and opened
// the window again, and she is known when she logs in. A name the rights
// file cannot hold (a Polish "Ł") is refused at once with a message.
TEST_F(DatabaseAdministrationStory, AColleaguesNameComesBackAsTypedOrIsRefused)
{
    sys::setLoginNameForTests(QStringLiteral("Yves"));
    startProgram();
    QDir().mkpath(folder9());
    const auto inRightsWindow = [this](const std::function<void(DatabasesRights &)> &act) {
        inNextModalWindow(
            [this, &act](QWidget &window) {
                auto &chooser = dynamic_cast<GetDataF &>(window);
                chooser.choose(9, {});
                inNextModalWindow([&act](QWidget &rights) { act(dynamic_cast<DatabasesRights &>(rights)); },
                                  "kz::DatabasesRights");
                clickButton(chooser, "RightsButton");
                clickButton(chooser, "CancelButton");
            },
            "kz::GetDataF");
        click("ID_AccessData");
        settle();
    };

    inRightsWindow([this](DatabasesRights &rights) {
        sheet::SheetView &grid = rights.grid();
        EXPECT_EQ(rights.cell(0, 0), "YVES");
        const int second = DatabasesRights::kFirstUserRow + 1;
        m_prompts->clear();
        typeAt(grid, second, 1, QStringLiteral("Łukasz"));
        EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(9887).arg(QStringLiteral("Ł"))});
        QTest::keyClick(&grid, Qt::Key_Escape);
        EXPECT_EQ(rights.cell(1, 0), QString()) << "nothing taken";
        typeAt(grid, second, 1, QStringLiteral("ÿvonne"));
        EXPECT_EQ(rights.cell(1, 0), QStringLiteral("ŸVONNE"));
        grid.setActiveCell(second, 3);
        QTest::keyClick(&grid, Qt::Key_Space);
        QTest::keyClick(&grid, Qt::Key_Space);
        EXPECT_EQ(rights.cell(1, 2), "RWEP");
        clickButton(rights, "SaveButton");
    });
    const QByteArray file = fileBytes(folder9() + QStringLiteral("KZRIGHTS.RGT"));
    ASSERT_EQ(file.size(), 2 * 75);
    EXPECT_EQ(file.mid(75), QByteArray("\x9FVONNE") + QByteArray(44, ' ') + "RW   RWEP RW   RW   RW   ");

    inRightsWindow([](DatabasesRights &rights) {
        EXPECT_EQ(rights.cell(1, 0), QStringLiteral("ŸVONNE"));
        clickButton(rights, "SaveButton");
    });
    EXPECT_EQ(fileBytes(folder9() + QStringLiteral("KZRIGHTS.RGT")), file) << "written back the same";
    quitProgram();

    // Yvonne logs in: the folder knows her, with the rights Yves gave her.
    sys::setLoginNameForTests(QStringLiteral("ÿvonne"));
    startProgram();
    inRightsWindow([](DatabasesRights &rights) {
        EXPECT_FALSE(rights.readOnly());
        EXPECT_EQ(GetUserRights(PathTable.value(9), QStringLiteral("ARTICLES")), "RWEP");
        rights.reject();
    });
}

} // namespace
} // namespace kz
