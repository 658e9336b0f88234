// A contractor prices in his spreadsheet with the toolbox: the helper's real
// windows, driven as he drives them. He chooses the columns (reference, price,
// quantity), picks "Tarif.kzb" in folder 1, selects two articles with their
// quantities and transfers them: the rows come back with those columns. He
// drops the quantity: the next pick gives two columns. The discount command
// opens the discount manager on the discount file, and the start command
// starts the main program.

#include "toolbox/helper/article_fields.h"
#include "toolbox/helper/helper_start.h"
#include "toolbox/helper/program_starters.h"
#include "toolbox/helper/subcommands.h"
#include "toolbox/helper/toolbox_about.h"

#include "common/databases/discount_file.h"
#include "common/databases/family_tree.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/transfer_buffer.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/discount_manager.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/windows/tree_editor.h"
#include "common/scripted_prompts.h"
#include "common/separators.h"
#include "common/user_prompts.h"
#include "platform/db/database.h"
#include "tests/support/article_databases.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kz::toolbox {
namespace {

struct Answer
{
    int status = -1;
    QString out;
    QString err;
};

// Runs `action` once on the first visible top-level window of type T, as soon
// as one is shown (the helper's windows are modal: the test acts from inside
// their loop, as the user would).
// With `mustShow` false, a window never shown is no failure (the action is
// then a guard against a window that must not come); such a guard stops
// looking once `looking` is false.
template<typename T>
void whenShown(std::function<void(T &)> action, int triesLeft = 500, bool mustShow = true,
               std::shared_ptr<bool> looking = std::make_shared<bool>(true))
{
    QTimer::singleShot(20, [action, triesLeft, mustShow, looking] {
        if (!*looking)
            return;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<T *>(window); found && found->isVisible()) {
                action(*found);
                return;
            }
        if (triesLeft > 0)
            whenShown<T>(action, triesLeft - 1, mustShow, looking);
        else if (mustShow)
            ADD_FAILURE() << "the window was never shown";
    });
}

class ToolboxStory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        ProgramPath = m_folders.program();
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        PathTable = QStringList(11);
        for (int n = 1; n <= 10; ++n) {
            PathTable[n] = m_folders.data() + QStringLiteral("bases%1/").arg(n);
            QDir().mkpath(PathTable[n]);
        }
        PathIndex = 1;
        CurrentUser = QStringLiteral("BERNARD");
        DecimalSeparator = QStringLiteral(".");
        setPrompts(&m_prompts);
        makeArticleDatabase(PathTable[1], QStringLiteral("Tarif.kzb"),
                            {{.description = QStringLiteral("Lavabo 60 cm"), .reference = QStringLiteral("LV-060"),
                              .price = 189.5},
                             {.description = QStringLiteral("Robinet mitigeur"), .reference = QStringLiteral("RB-100"),
                              .price = 64.9},
                             {.description = QStringLiteral("Siphon"), .reference = QStringLiteral("SI-032"),
                              .price = 12.4}});
        makeArticleDatabase(PathTable[1], QStringLiteral("Tarif Carrelage.kzb"),
                            {{.description = QStringLiteral("Faïence murale"), .price = 31}});
    }
    void TearDown() override
    {
        helperProgramStarter() = {};
        setPrompts(nullptr);
    }

    Answer run(const QStringList &arguments)
    {
        QBuffer in;
        QBuffer out;
        QBuffer err;
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        HelperStreams streams{in, out, err};
        Answer answer;
        answer.status = runSubcommand(arguments, streams);
        answer.out = QString::fromUtf8(out.data());
        answer.err = QString::fromUtf8(err.data());
        return answer;
    }

    static void snapshot(QWidget &window, const char *name)
    {
        const QString folder = qEnvironmentVariable("KZ_STORY_SHOTS");
        if (folder.isEmpty())
            return;
        QCoreApplication::processEvents();
        window.grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
    }

    static void click(QPushButton &button)
    {
        // A window enables its buttons once it is ready.
        QTRY_VERIFY_WITH_TIMEOUT(button.isVisible() && button.isEnabled(), 5000);
        ASSERT_TRUE(button.isVisible() && button.isEnabled()) << button.objectName().toStdString();
        QTest::mouseClick(&button, Qt::LeftButton);
    }

    // The field dialog: the chosen list emptied, then `fields` brought in, OK.
    void chooseFields(const QStringList &fields)
    {
        whenShown<QDialog>([fields](QDialog &window) {
            ASSERT_EQ(window.objectName(), QStringLiteral("SetFD"));
            auto *chosen = window.findChild<QListWidget *>(QStringLiteral("List2"));
            auto *available = window.findChild<QListWidget *>(QStringLiteral("List1"));
            auto *add = window.findChild<QPushButton *>(QStringLiteral("Command1"));
            auto *remove = window.findChild<QPushButton *>(QStringLiteral("Command2"));
            // He clicks an entry, then the button, as many times as there are entries.
            auto clickEntry = [](QListWidget &list, QListWidgetItem *item) {
                list.scrollToItem(item);
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
            };
            for (int left = chosen->count(); left > 0; --left) {
                clickEntry(*chosen, chosen->item(0));
                click(*remove);
            }
            ASSERT_EQ(chosen->count(), 0);
            for (const QString &field : fields) {
                const QList<QListWidgetItem *> items = available->findItems(field, Qt::MatchExactly);
                ASSERT_EQ(items.size(), 1) << field.toStdString();
                clickEntry(*available, items.first());
                click(*add);
            }
            snapshot(window, "toolbox_fields");
            click(*window.findChild<QPushButton *>(QStringLiteral("Command3")));
        });
        const Answer answer = run({QStringLiteral("setfields")});
        EXPECT_EQ(answer.status, kDone) << answer.err.toStdString();
    }

    // Finds the article by typing its start, then types its quantity.
    static void pick(ListArtMatrix &picker, const QString &start, Qt::Key digit)
    {
        picker.searchBox().setFocus();
        picker.searchBox().clear();
        QTest::keyClicks(&picker.searchBox(), start);
        QTest::keyClick(&picker.searchBox(), digit, Qt::ControlModifier);
    }

    static void clickTool(ListArtMatrix &window, const char *id)
    {
        bar::Tool *tool = window.commandBar().tool(QString::fromLatin1(id));
        ASSERT_TRUE(tool && tool->isVisible() && tool->isEnabled()) << id;
        window.commandBar().notifyToolClick(QString::fromLatin1(id));
    }

    // "getart": the chooser shows folder 1, he takes `file`, picks the articles.
    Answer getArticles(const QString &file, const std::function<void(ListArtMatrix &)> &picking)
    {
        whenShown<GetDataF>([file](GetDataF &chooser) {
            chooser.choose(1, QString());
            QStringList listed;
            for (int row = 0; row < chooser.rowCount(); ++row)
                listed << chooser.fileOfRow(row);
            EXPECT_TRUE(listed.contains(file)) << listed.join('|').toStdString();
            ASSERT_TRUE(chooser.selectFile(file));
            snapshot(chooser, "toolbox_chooser");
            click(*chooser.findChild<QPushButton *>(QStringLiteral("ChooseButton")));
        });
        whenShown<ListArtMatrix>([picking](ListArtMatrix &picker) {
            EXPECT_TRUE(picker.isToolboxPicker());
            picking(picker);
        });
        return run({QStringLiteral("getart")});
    }

    TestFolders m_folders;
    ScriptedPrompts m_prompts;
};

TEST_F(ToolboxStory, HePicksArticlesIntoRowsChoosesTheirColumnsAndStartsTheOtherPrograms)
{
    chooseFields({msg(5720), msg(5483), msg(5558)});
    EXPECT_EQ(TestFolders::readLines(fieldListPath()), (QStringList{msg(5720), msg(5483), msg(5558)}));

    const Answer picked = getArticles(QStringLiteral("Tarif.kzb"), [](ListArtMatrix &picker) {
        // What the picker offers: the transfer, never a change of database.
        EXPECT_FALSE(picker.commandBar().tool(QStringLiteral("ID_Base"))->isVisible());
        EXPECT_FALSE(picker.commandBar().tool(QStringLiteral("ID_InsertOneOnly"))->isVisible());
        pick(picker, QStringLiteral("Lav"), Qt::Key_2);
        pick(picker, QStringLiteral("Rob"), Qt::Key_3);
        snapshot(picker, "toolbox_picker");
        clickTool(picker, "ID_InsertSelection");
    });
    EXPECT_EQ(picked.status, kDone) << picked.err.toStdString();
    EXPECT_EQ(picked.out, QStringLiteral("LV-060\t189.50\t2.0000\t\r\nRB-100\t64.90\t3.0000\t\r\n"));
    EXPECT_TRUE(m_prompts.messageTexts().isEmpty()) << m_prompts.messageTexts().join('|').toStdString();

    // The quantity dropped: two columns.
    chooseFields({msg(5720), msg(5483)});
    const Answer again = getArticles(QStringLiteral("Tarif.kzb"), [](ListArtMatrix &picker) {
        pick(picker, QStringLiteral("Sip"), Qt::Key_1);
        clickTool(picker, "ID_InsertSelection");
    });
    EXPECT_EQ(again.status, kDone) << again.err.toStdString();
    EXPECT_EQ(again.out, QStringLiteral("SI-032\t12.40\t\r\n"));

    // Closing the picker transfers nothing.
    const Answer closed = getArticles(QStringLiteral("Tarif.kzb"), [](ListArtMatrix &picker) { picker.close(); });
    EXPECT_EQ(closed.status, kDone);
    EXPECT_TRUE(closed.out.isEmpty());

    // The discount manager on the discount file of folder 9.
    makeDiscountDatabase(PathTable[9], QStringLiteral("SAN"), QStringLiteral("Sanitec [0126].KZB"),
                         {{QStringLiteral("PL"), QStringLiteral("Plomberie"), 12.5}});
    QStringList discountFiles;
    whenShown<RemisesManager>([&discountFiles](RemisesManager &manager) {
        QTRY_VERIFY(manager.listReady());
        for (int row = 0; row < manager.databaseList().topLevelItemCount(); ++row)
            discountFiles << manager.databaseList().topLevelItem(row)->text(0);
        snapshot(manager, "toolbox_discounts");
        click(manager.button(2));
    });
    const Answer discount = run({QStringLiteral("discount")});
    EXPECT_EQ(discount.status, kDone) << discount.err.toStdString();
    EXPECT_FALSE(discountFiles.isEmpty());

    // The main program started by its own file, with no argument.
    const QString record = m_folders.temp() + QStringLiteral("started.txt");
    {
        QFile program(ProgramPath + QStringLiteral("KZ6"));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write(QStringLiteral("#!/bin/sh\necho \"KZ6 $# $(pwd)\" > '%1'\n").arg(record).toUtf8());
        program.close();
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    }
    const Answer started = run({QStringLiteral("runkz")});
    EXPECT_EQ(started.status, kDone) << started.err.toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record) && QFile(record).size() > 0, 10000);
    QString expectedFolder = ProgramPath;
    expectedFolder.chop(1);
    EXPECT_EQ(TestFolders::readLines(record), QStringList{QStringLiteral("KZ6 0 ") + expectedFolder});
}

// The first start of the helper shows the about box once, above every window.
TEST_F(ToolboxStory, TheFirstStartShowsTheAboutBoxOnce)
{
    QFile::remove(firstStartMarkerPath());
    QStringList read;
    whenShown<ToolboxAbout>([&read](ToolboxAbout &about) {
        read = about.shownTexts();
        EXPECT_TRUE(about.windowFlags() & Qt::WindowStaysOnTopHint);
        snapshot(about, "toolbox_about");
        click(*about.findChild<QPushButton *>(QStringLiteral("Command1")));
    });
    showAboutOnFirstStart();
    EXPECT_EQ(read, (QStringList{msg(5541), msg(5404), msg(6703), msg(1819), msg(5542)}));
    EXPECT_TRUE(QFile::exists(firstStartMarkerPath()));
    bool again = false;
    auto looking = std::make_shared<bool>(true);
    whenShown<ToolboxAbout>(
        [&again](ToolboxAbout &about) {
            again = true;
            about.close();
        },
        500, false, looking);
    showAboutOnFirstStart();
    *looking = false;
    EXPECT_FALSE(again);
}

// What ends a pick with nothing in the sheet: a chooser cancelled, a
// database without articles (its warning, no picker).
TEST_F(ToolboxStory, ACancelledChooserOrAnEmptyDatabaseGivesNoRow)
{
    whenShown<GetDataF>([](GetDataF &chooser) {
        click(*chooser.findChild<QPushButton *>(QStringLiteral("CancelButton")));
    });
    const Answer cancelled = run({QStringLiteral("getart")});
    EXPECT_EQ(cancelled.status, kDone);
    EXPECT_TRUE(cancelled.out.isEmpty());
    EXPECT_TRUE(cancelled.err.isEmpty());
    EXPECT_TRUE(m_prompts.messageTexts().isEmpty());

    makeArticleDatabase(PathTable[1], QStringLiteral("Vide.kzb"), {});
    auto pickerShown = std::make_shared<bool>(false);
    auto looking = std::make_shared<bool>(true);
    whenShown<GetDataF>([](GetDataF &chooser) {
        chooser.choose(1, QString());
        ASSERT_TRUE(chooser.selectFile(QStringLiteral("Vide.kzb")));
        click(*chooser.findChild<QPushButton *>(QStringLiteral("ChooseButton")));
    });
    whenShown<ListArtMatrix>(
        [pickerShown](ListArtMatrix &picker) {
            *pickerShown = true;
            picker.close();
        },
        500, false, looking);
    const Answer empty = run({QStringLiteral("getart")});
    EXPECT_EQ(empty.status, kFailed);
    EXPECT_TRUE(empty.out.isEmpty());
    EXPECT_EQ(empty.err, msg(3795) + QLatin1Char(' ') + msg(1141) + QLatin1Char('\n'));
    EXPECT_EQ(m_prompts.messageTexts(), QStringList{msg(3795) + QLatin1Char('\r') + msg(1141)});
    // A picker would have held the pick until closed: none was shown.
    *looking = false;
    EXPECT_FALSE(*pickerShown);
}

// From the picker he edits the family tree of the price list: saved with
// "OK", the database holds the tree's new field, and the picker shows it.
TEST_F(ToolboxStory, HeEditsTheFamilyTreeFromThePicker)
{
    const QString list = PathTable[1] + QStringLiteral("Tarif.kzb");
    addFamilyTree(list, {{QStringLiteral("PL"), QStringLiteral("plomberie")}, {QStringLiteral("CU"), QStringLiteral("cuivre")}},
                  2);
    bool saved = false;
    const Answer answer = getArticles(QStringLiteral("Tarif.kzb"), [&saved](ListArtMatrix &picker) {
        clickTool(picker, "ID_Tree");
        whenShown<EditTheTree>([&saved](EditTheTree &editor) {
            EXPECT_EQ(editor.windowTitle(), msg(2298));
            editor.fieldOption(1).click(); // the codes describe the families
            snapshot(editor, "toolbox_tree_editor");
            click(*editor.findChild<QPushButton *>(QStringLiteral("Command3")));
            saved = true;
        });
        clickTool(picker, "ID_EditTree");
        EXPECT_TRUE(saved);
        EXPECT_GT(picker.familyTree().topLevelItemCount(), 0);
        picker.close();
    });
    EXPECT_EQ(answer.status, kDone);
    EXPECT_TRUE(answer.out.isEmpty());
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(list, {false, true, {}});
    const FamilyTree tree = readFamilyTree(database);
    EXPECT_EQ(tree.treeField, 1);
}

// His favourites are a virtual database whose rows point into the price
// list: the rows he picks there come from the list, at its new price; a row
// whose list is gone is asked about and taken as stored.
TEST_F(ToolboxStory, ArticlesPickedInHisFavouritesComeFromTheirPriceList)
{
    const QString list = PathTable[1] + QStringLiteral("Tarif.kzb");
    const QString favourites = PathTable[1] + QStringLiteral("Favoris.vdb");
    makeArticleDatabase(PathTable[1], QStringLiteral("Favoris.vdb"),
                        {{.description = QStringLiteral("Robinet mitigeur"), .reference = QStringLiteral("RB-100"),
                          .price = 60},
                         {.description = QStringLiteral("Bonde"), .reference = QStringLiteral("BO-010"), .price = 7.5}},
                        {false, false, false, true});
    for (const char *description : {"Robinet mitigeur", "Bonde"})
        setArticleField(favourites, QString::fromUtf8(description), QStringLiteral("DatabaseSourcePath"), 1);
    setArticleField(favourites, QStringLiteral("Robinet mitigeur"), QStringLiteral("DatabaseSourceName"),
                    QStringLiteral("Tarif.kzb"));
    setArticleField(favourites, QStringLiteral("Bonde"), QStringLiteral("DatabaseSourceName"),
                    QStringLiteral("Ancien Tarif.kzb"));
    setArticleField(list, QStringLiteral("Robinet mitigeur"), QStringLiteral("HardPrice"), 71.0);
    TestFolders::writeLines(fieldListPath(), {msg(2077), msg(5720), msg(5483), msg(5558)});

    // The gone list's question: he takes the row as it is stored.
    m_prompts.queueAnswer(MessageAnswer::Yes);
    const Answer picked = getArticles(QStringLiteral("Favoris.vdb"), [](ListArtMatrix &picker) {
        EXPECT_TRUE(picker.core().isVirtual());
        pick(picker, QStringLiteral("Rob"), Qt::Key_2);
        pick(picker, QStringLiteral("Bon"), Qt::Key_4);
        clickTool(picker, "ID_InsertSelection");
    });
    EXPECT_EQ(picked.status, kDone) << picked.err.toStdString();
    EXPECT_EQ(picked.out, QStringLiteral("Robinet mitigeur\tRB-100\t71.00\t2.0000\t\r\n"
                                         "Bonde\tBO-010\t7.50\t4.0000\t\r\n"))
        << m_prompts.messageTexts().join('|').toStdString();
}

} // namespace
} // namespace kz::toolbox
