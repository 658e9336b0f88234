// The chooser's list, its commands and the administration dialogs.

#include "chooser_dialogs.h"
#include "common/pricedb/windows/browser_windows.h"
#include "common/pricedb/chooser_list.h"
#include "database_chooser.h"
#include "folders_dialog.h"
#include "prefix_dialog.h"
#include "rights_dialog.h"
#include "small_dialogs.h"
#include "tree_editor.h"
#include "config_upgrade.h"
#include "common/pricedb/price_list_import.h"

#include "common/databases/price_databases.h"
#include "common/databases/rights_file.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "common/pricedb/database_prefixes.h"
#include "estimating/estimate/run_choices.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace kz {
namespace {

// Each test runs on ten fresh database folders in a temporary data folder, with the shared globals
// (PathTable, PathIndex, ChooserKind, CurrentUser) set again in SetUp, so no test relies on what
// another left. Message boxes are answered by m_prompts, from answers queued before the command
// that asks; modal dialogs are driven by zero-delay timers started just before the call that opens
// them.
class DbAdmin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        // Eleven entries let the folder numbers 1 to 10 index the table directly; entry 0 stays
        // empty.
        PathTable = QStringList(11);
        for (int n = 1; n <= 10; ++n) {
            // The path ends with a slash because the tests join folder and file name by plain
            // concatenation.
            PathTable[n] = m_folders.data() + QStringLiteral("bases%1/").arg(n);
            QDir().mkpath(PathTable[n]);
        }
        PathIndex = 1;
        ChooserKind = QStringLiteral("ANY");
        HandOverText.clear();
        CurrentUser = QStringLiteral("BERNARD");
        // A fresh table from the built-in rows undoes a row that an earlier test overwrote, as the
        // list test does with row 0.
        ConfigToolTable = QList<ConfigTool>(kConfigToolRows);
        setPrompts(&m_prompts);
    }
    // TearDown runs before the fixture's members are destroyed, so the global prompts never point
    // at a dead m_prompts.
    void TearDown() override { setPrompts(nullptr); }

    // Creates an empty file, or empties an existing one. With a valid time it also sets the
    // modification time, which is what the last-use order is tested with; the default invalid time
    // leaves the present moment.
    static void touch(const QString &path, const QDateTime &time = {})
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        if (time.isValid()) {
            // setFileTime works on an open file only, hence the second opening, made in a mode
            // that does not truncate.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.setFileTime(time, QFileDevice::FileModificationTime);
        }
    }
    static QString article(int folder, const QString &name)
    {
        bool failed = false;
        CreateArticleDatabase(PathTable[folder], name, failed, true, {});
        EXPECT_FALSE(failed);
        return PathTable[folder] + name;
    }
    // Flattens each row to "name|date|picture", such as "Tarifs|Mars 2005|2", so that a whole list
    // is compared in one expectation and a mismatch prints readably.
    static QStringList shown(const ChooserList &list)
    {
        QStringList names;
        for (const ChooserRow &row : list.rows)
            names << row.shown + QLatin1Char('|') + row.date + QLatin1Char('|') + QString::number(row.picture);
        return names;
    }

    TestFolders m_folders;
    ScriptedPrompts m_prompts;
};

TEST_F(DbAdmin, TheListOfAFolderByKindWithDatesPicturesAndPreselection)
{
    // The three folders get the same seven names, so differences between the cases come from the
    // folder number and the kind alone. notes.txt must turn up in none of them.
    for (int folder : {3, 9, 10})
        for (const char *name : {"Tarifs [0105].KZB", "Tarifs [0305].KZB", "Tarifs [1399].KZB", "plomberie.kzb", "Lots.GRP",
                                 "Virt.VDB", "notes.txt"})
            touch(PathTable[folder] + QString::fromUtf8(name));
    // This row does two things to the lists: it adds "Menuiserie" with picture 6, and it turns the
    // plain plomberie.kzb into a tool's database with picture 7. The match ignores case and
    // extension.
    ConfigToolTable[0] = ConfigTool{QStringLiteral("Menuiserie"), QStringLiteral("/W/KZV-MEN.INI"), QStringLiteral("MEN"),
                                    QStringLiteral("PLOMBERIE")};
    // Dated names are listed only in folders 9 (picture 2) and 10 (picture 3); folder 3 leaves
    // them out. "[1399]" has no month 13, so that file counts as plain, keeps its tag in the shown
    // name and has picture 1. A preselected name is matched without regard to case: "tarifs
    // [0105].kzb" gives row 1. With no name, or one that is not listed, such as Virt.VDB under
    // "HDB", row 0 is selected.
    const struct
    {
        int folder;
        const char *kind;
        const char *preselected;
        QStringList rows;
        int selected;
    } cases[] = {
        {3, "ANY", "", {"Lots||5", "Menuiserie||6", "Plomberie||7", "Tarifs [1399]||1", "Virt||4"}, 0},
        {9, "XDB", "Tarifs [0305].KZB",
         {"Plomberie||7", "Tarifs|Janvier 2005|2", "Tarifs|Mars 2005|2", "Tarifs [1399]||1", "Virt||4"}, 2},
        {10, "KZB", "tarifs [0105].kzb", {"Plomberie||7", "Tarifs|Janvier 2005|3", "Tarifs|Mars 2005|3", "Tarifs [1399]||1"}, 1},
        {9, "GRP", "", {"Lots||5"}, 0},
        {9, "CNF", "MEN.CFG", {"Menuiserie||6"}, 0},
        // The tag's shape decides these two kinds, not its month.
        {9, "IDB", "", {"Tarifs|Janvier 2005|2", "Tarifs|Mars 2005|2", "Tarifs [1399]||1"}, 0},
        {9, "HDB", "Virt.VDB", {"Plomberie||7"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        ChooserListRequest request{PathTable[c.folder], c.folder, QString::fromLatin1(c.kind), false, QString::fromUtf8(c.preselected)};
        const ChooserList list = buildChooserList(request);
        EXPECT_EQ(shown(list), c.rows);
        EXPECT_EQ(list.selected, c.selected);
    }
    // A family preselection without its exact file keeps the last member listed.
    ChooserListRequest family{PathTable[9], 9, QStringLiteral("KZB"), false, QStringLiteral("Tarifs [0699].KZB")};
    // June 1999 is not among the files, and it is older than all of them, yet the selection goes
    // to the last Tarifs row, not to the nearest date.
    const ChooserList list = buildChooserList(family);
    EXPECT_EQ(list.rows[list.selected].file, "Tarifs [1399].KZB");
    // The list builder itself takes "IDB", as the cases above show, but this normalisation turns
    // it into "ANY". A known kind in small letters is only put in capitals.
    EXPECT_EQ(normalisedChooserKind(QStringLiteral("idb")), "ANY");
    EXPECT_EQ(normalisedChooserKind(QStringLiteral("grp")), "GRP");
}

TEST_F(DbAdmin, TheLastUseOrderPutsTheDatabaseJustChosenFirstAndNeverChosenLast)
{
    for (const char *name : {"Alpha.KZB", "Beta.KZB", "Gamma.KZB", "Delta.GRP"})
        touch(PathTable[4] + QString::fromLatin1(name));
    const QDateTime now = QDateTime::currentDateTime();
    // The last use of a database is the modification time of a small file of its own in the data
    // folder. Its name carries the folder number, so equal database names in two folders do not
    // share a time.
    touch(lastUseFilePath(4, QStringLiteral("Gamma.KZB")), now.addDays(-3));
    touch(lastUseFilePath(4, QStringLiteral("Delta.GRP")), now.addDays(-1));
    touch(lastUseFilePath(5, QStringLiteral("Alpha.KZB")), now); // another folder's
    ChooserListRequest request{PathTable[4], 4, QStringLiteral("ANY"), true, {}};
    QStringList order;
    for (const ChooserRow &row : buildChooserList(request).rows)
        order << row.shown;
    // Delta was used one day ago and Gamma three; Alpha and Beta have no time in folder 4 and
    // follow by name. If the stamp of folder 5 counted, Alpha would come first.
    EXPECT_EQ(order, (QStringList{"Delta", "Gamma", "Alpha", "Beta"}));
    // Stamps Beta with the present moment, under the database name with its extension replaced by
    // .tim. That is later than Delta's time of yesterday, so Beta must now lead.
    writeLastUse(4, QStringLiteral("Beta.KZB"));
    EXPECT_TRUE(QFile::exists(DataPath + "04 - Beta.tim"));
    order.clear();
    for (const ChooserRow &row : buildChooserList(request).rows)
        order << row.shown;
    EXPECT_EQ(order.first(), "Beta");
}

TEST_F(DbAdmin, CleanUpKeepsTheNewestOfEachFamilyAndTheLaterOfEqualRanks)
{
    // The fields are shown name, date text, file and picture. The date is only known as a French
    // month name and a year, so the age of a row has to be read from that text.
    QList<ChooserRow> rows = {
        {QStringLiteral("Tarifs"), QStringLiteral("Mars 2005"), QStringLiteral("Tarifs [0305].KZB"), 2, {}},
        {QStringLiteral("Tarifs"), QStringLiteral("Janvier 2005"), QStringLiteral("Tarifs [0105].KZB"), 2, {}},
        {QStringLiteral("Plomberie"), QString(), QStringLiteral("Plomberie.KZB"), 1, {}},
        {QStringLiteral("Tarifs"), QStringLiteral("Décembre 2004"), QStringLiteral("Tarifs [1204].KZB"), 2, {}},
        {QStringLiteral("Bois"), QStringLiteral("Brumaire 2006"), QStringLiteral("a"), 2, {}},
        {QStringLiteral("Bois"), QStringLiteral("Frimaire 2006"), QStringLiteral("b"), 2, {}},
    };
    // The result holds the indexes of the rows to delete. Of Tarifs, March 2005 stays and rows 1
    // and 3 go; Plomberie has no date and is left alone. Brumaire and Frimaire rank equal within
    // 2006, so the later row 5 stays and row 4 goes.
    EXPECT_EQ(cleanUpRows(rows), (QList<int>{1, 3, 4}));
}

TEST_F(DbAdmin, TheKindOfANewDatabaseFollowsWhatTheChooserShows)
{
    // The kind the list of new databases opens on, by the kind of
    // databases the chooser was opened for.
    const struct
    {
        const char *chooserKind;
        int preselected;
    } cases[] = {{"GRP", 0}, {"VDB", 3}, {"KZB", 1}, {"ANY", 1}, {"", 1}};
    // Folder 9 is empty here, which lets the row count of 0 below prove that nothing was created.
    PathIndex = 9;
    for (const auto &c : cases) {
        ChooserKind = QString::fromLatin1(c.chooserKind);
        GetDataF chooser;
        chooser.choose(9, QString());
        // Stays -1 if the timer never reached the kind dialog, which matches no expected row.
        int shown = -1;
        // createNewDatabase blocks in the dialog's own event loop, so the timer must be started
        // first and fires inside that loop. Capturing a local by reference holds because the call
        // returns only after the dialog closed. A failing ASSERT leaves just the lambda; the
        // dialog would then stay open and the test would wait for it.
        QTimer::singleShot(0, [&shown] {
            auto *kinds = qobject_cast<AnyDatafile *>(QApplication::activeModalWidget());
            ASSERT_TRUE(kinds);
            shown = kinds->kinds().currentRow();
            kinds->reject();
        });
        chooser.createNewDatabase();
        EXPECT_EQ(shown, c.preselected) << c.chooserKind;
        EXPECT_EQ(chooser.rowCount(), 0) << "cancelling creates nothing";
    }
    ChooserKind.clear();
}

// One chooser on folder 9 serves the whole test and each block builds on the files the one before
// it left, so the blocks cannot be reordered.
TEST_F(DbAdmin, TheChooserCreatesRenamesAndRefuses)
{
    PathIndex = 9;
    GetDataF chooser;
    chooser.choose(9, QString());
    ASSERT_EQ(chooser.rowCount(), 0);
    EXPECT_FALSE(chooser.emptyNote().isEmpty());

    // A web extended database, dated March 2026.
    QTimer::singleShot(0, [] {
        // Two dialogs follow each other, so the timers are nested: the inner one is started before
        // the kind list is accepted and fires in the loop of the naming dialog that opens next.
        // Started together, both would run while the kind list is still the active window.
        auto *kinds = qobject_cast<AnyDatafile *>(QApplication::activeModalWidget());
        ASSERT_TRUE(kinds);
        kinds->kinds().setCurrentRow(6);
        QTimer::singleShot(0, [] {
            auto *naming = qobject_cast<NameAWebBase *>(QApplication::activeModalWidget());
            ASSERT_TRUE(naming);
            naming->name().setText(QStringLiteral("Tarifs"));
            naming->month().setCurrentIndex(2);
            naming->year().setCurrentText(QStringLiteral("2026"));
            naming->accept();
        });
        kinds->accept();
    });
    chooser.createNewDatabase();
    ASSERT_EQ(chooser.rowCount(), 1);
    // Month index 2 is March, as the list starts at 0, and the year gives its last two digits: the
    // tag is "[0326]", shown as "Mars 2026". The new database is also the current row.
    EXPECT_EQ(chooser.fileOfRow(chooser.currentRow()), "Tarifs [0326].KZB");
    EXPECT_EQ(chooser.dateOfRow(0), "Mars 2026");
    {
        // The database is read back through the information window, which gives the name in
        // capitals. The block ends the window's life before the next creation.
        Informations header(db::databaseLocation(PathTable[9], QStringLiteral("Tarifs [0326].KZB")));
        EXPECT_EQ(header.valueOfRow(1), "TARIFS [0326].KZB");
        EXPECT_EQ(header.valueOfRow(2), msg(7289));
    }

    // A plain database under the default name, then renamed; the name taken is refused.
    touch(PathTable[9] + QStringLiteral("Prix.KZB"));
    // The first round takes the default name of message 5077; the second finds it in use and
    // counts on to "Nouvelle base 2.KZB".
    for (int round = 0; round < 2; ++round) {
        QTimer::singleShot(0, [] {
            auto *kinds = qobject_cast<AnyDatafile *>(QApplication::activeModalWidget());
            ASSERT_TRUE(kinds);
            kinds->kinds().setCurrentRow(1);
            kinds->accept();
        });
        chooser.createNewDatabase();
    }
    EXPECT_TRUE(QFile::exists(PathTable[9] + msg(5077)));
    EXPECT_EQ(chooser.fileOfRow(chooser.currentRow()), "Nouvelle base 2.KZB");
    m_prompts.queueAnswer(MessageAnswer::Yes);
    // "prix" clashes with Prix.KZB although the case differs, and an empty file is enough to take
    // the name. The refusal must hold on case-sensitive file systems too.
    EXPECT_FALSE(chooser.renameSelected(QStringLiteral("prix")));
    EXPECT_TRUE(m_prompts.messageTexts().last().startsWith(msg(3755)));
    m_prompts.queueAnswer(MessageAnswer::Yes);
    // The label is typed without an extension; the file keeps the one it had.
    EXPECT_TRUE(chooser.renameSelected(QStringLiteral("Maçonnerie")));
    EXPECT_TRUE(QFile::exists(PathTable[9] + QStringLiteral("Maçonnerie.KZB")));
    EXPECT_FALSE(QFile::exists(PathTable[9] + QStringLiteral("Nouvelle base 2.KZB")));

    // Open elsewhere: neither renamed nor deleted, nothing lost.
    {
        // This handle keeps the database open until the end of the block, which is what makes both
        // the renaming and the deletion fail. The expectations on the file must therefore stay
        // inside it.
        db::Database open = db::Workspace::defaultWorkspace().openDatabase(PathTable[9] + QStringLiteral("Maçonnerie.KZB"));
        ASSERT_TRUE(chooser.selectFile(QStringLiteral("Maçonnerie.KZB")));
        m_prompts.queueAnswer(MessageAnswer::Yes);
        EXPECT_FALSE(chooser.renameSelected(QStringLiteral("Autre")));
        EXPECT_TRUE(m_prompts.messageTexts().last().startsWith(msg(3475)));
        // Deleting asks two questions, first whether to clean up and then whether to delete, so
        // the order of the queued answers matters.
        m_prompts.queueAnswer(MessageAnswer::No); // no clean-up
        m_prompts.queueAnswer(MessageAnswer::Yes);
        chooser.deleteCommand();
        EXPECT_TRUE(m_prompts.messageTexts().last().startsWith(msg(4157)));
        EXPECT_TRUE(QFile::exists(PathTable[9] + QStringLiteral("Maçonnerie.KZB")));
    }

    // Without the rights of the folder.
    writeRightsRecords(PathTable[9], {RightsRecord{QStringLiteral("BERNARD"), {"RW", "RO", "RW", "RW", "RW"}}});
    // The record written just before is the only obstacle: the folder itself is still writable and
    // the handle above is closed. Its single "RO", the second of the five rights, refuses
    // renaming, deleting and creating, each with its own message.
    ASSERT_TRUE(chooser.selectFile(QStringLiteral("Maçonnerie.KZB")));
    EXPECT_FALSE(chooser.renameSelected(QStringLiteral("Autre")));
    EXPECT_EQ(m_prompts.messageTexts().last(), msg(6880));
    chooser.deleteCommand();
    EXPECT_TRUE(m_prompts.messageTexts().last().startsWith(msg(6888)));
    QTimer::singleShot(0, [] {
        auto *kinds = qobject_cast<AnyDatafile *>(QApplication::activeModalWidget());
        ASSERT_TRUE(kinds);
        kinds->kinds().setCurrentRow(1);
        kinds->accept();
    });
    chooser.createNewDatabase();
    EXPECT_EQ(m_prompts.messageTexts().last(), msg(6883));
    EXPECT_TRUE(QFile::exists(PathTable[9] + QStringLiteral("Maçonnerie.KZB")));
}

TEST_F(DbAdmin, TheChooserAnswersTheFileTheFolderAndItsNumberAndWritesTheLastUse)
{
    touch(PathTable[3] + QStringLiteral("Base.KZB"));
    // The designation names folder 3 while PathIndex is still 1, so the folder has to come from
    // the text or the choice, not from the current index.
    HandOverText = QStringLiteral("03 - Base.KZB");
    GetDataF chooser;
    chooser.choose(3, QStringLiteral("Base.KZB"));
    // The window is accepted without being shown; the answers are globals, so they can be read
    // directly. The folder number comes as "03", with its leading zero, while PathIndex holds the
    // plain 3.
    chooser.accept();
    EXPECT_EQ(DialogAnswer, "Base.KZB");
    EXPECT_EQ(DialogAnswer2, PathTable[3]);
    EXPECT_EQ(DialogAnswer3, "03");
    EXPECT_EQ(PathIndex, 3);
    EXPECT_TRUE(QFile::exists(DataPath + QStringLiteral("03 - Base.tim")));
}

TEST_F(DbAdmin, StepsPassOverFoldersThatCannotBeWritten)
{
    // A folder that does not exist fails the write test, so the step from 1 must pass over 2 and
    // end on 3.
    PathTable[2] = QStringLiteral("/nonexistent-folder-of-the-suite/");
    PathIndex = 1;
    GetDataF chooser;
    chooser.stepFolder(+1);
    EXPECT_EQ(PathIndex, 3);
    // Setting the global while the window is open shows that a step starts from PathIndex and not
    // from a copy in the window. From 10 a step forward wraps to 1, and a step back from 1 wraps
    // to 10.
    PathIndex = 10;
    chooser.stepFolder(+1);
    EXPECT_EQ(PathIndex, 1);
    chooser.stepFolder(-1);
    EXPECT_EQ(PathIndex, 10);
}

// The dialog edits the folders in its own rows; PathTable changes on accept only. PathIndex does
// follow the selected row while the dialog is open, so cancelling has to put it back, here to 4.
TEST_F(DbAdmin, TheFoldersDialogCancelKeepsTheFoldersAndClearGivesTheDefault)
{
    const QStringList before = PathTable;
    PathIndex = 4;
    {
        SetDirectories dialog;
        dialog.selectRow(6);
        dialog.setSelectedFolder(m_folders.temp());
        EXPECT_EQ(dialog.folderOfRow(6), m_folders.temp());
        dialog.reject();
    }
    EXPECT_EQ(PathTable, before);
    EXPECT_EQ(PathIndex, 4);
    {
        SetDirectories dialog;
        dialog.selectRow(6);
        dialog.clearSelected();
        EXPECT_EQ(PathIndex, 6);
        // The default appears in the row at once, but the reject below drops it and the table
        // keeps its former folder.
        EXPECT_EQ(dialog.folderOfRow(6), defaultDatabaseFolder(6));
        dialog.reject();
    }
    EXPECT_EQ(PathTable[6], before[6]);
    {
        SetDirectories dialog;
        dialog.selectRow(2);
        m_prompts.queueFile(std::nullopt); // the file dialog cancelled: nothing changes
        dialog.browse();
        EXPECT_EQ(dialog.folderOfRow(2), before[2]);
        // The prompt returns the path of a file, and the dialog keeps the part up to the last
        // slash: "Dossier" is cut off and the temporary folder remains.
        m_prompts.queueFile(m_folders.temp() + QStringLiteral("Dossier"));
        dialog.browse();
        EXPECT_EQ(dialog.folderOfRow(2), m_folders.temp());
        dialog.accept();
    }
    EXPECT_EQ(PathTable[2], m_folders.temp());
    // On accept the row last selected stays the current folder, unlike after a cancel.
    EXPECT_EQ(PathIndex, 2);
}

TEST_F(DbAdmin, TheRightsDialogCyclesKeysAndSavesItsRows)
{
    // No rights file exists yet in this folder, so the dialog starts with the current user as its
    // first row, in capitals.
    CurrentUser = QStringLiteral("Bernard");
    DatabasesRights dialog(PathTable[2], 2);
    ASSERT_FALSE(dialog.closedAtOnce());
    ASSERT_FALSE(dialog.readOnly());
    EXPECT_EQ(dialog.cell(0, 0), "BERNARD");
    sheet::SheetView &grid = dialog.grid();
    // Two countings are in play: the grid has heading rows above kFirstUserRow and counts its
    // columns from 1, while cell() counts users and columns from 0. Grid cell (paul, 3) is thus
    // cell(1, 2).
    const int paul = DatabasesRights::kFirstUserRow + 1;
    grid.setActiveCell(paul, 1);
    for (const char c : QByteArray("paul"))
        QTest::keyClick(&grid, c);
    // Return ends the typing; only then is the name stored, in capitals.
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(dialog.cell(1, 0), "PAUL");
    grid.setActiveCell(paul, 3);
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(&grid, Qt::Key_Space);
        seen << dialog.cell(1, 2);
    }
    EXPECT_EQ(seen, (QStringList{"RO", "RWEP", "RW"}));
    // A fourth press moves the right from "RW" on to "RO", the value the saved file is expected to
    // hold.
    QTest::keyClick(&grid, Qt::Key_Space);
    grid.setActiveCell(paul, 2);
    // A letter turns "RW" into "RO", and Delete brings the right back to "RW", so this column is
    // saved unchanged.
    QTest::keyClick(&grid, Qt::Key_A);
    EXPECT_EQ(dialog.cell(1, 1), "RO");
    QTest::keyClick(&grid, Qt::Key_Delete);
    EXPECT_EQ(dialog.cell(1, 1), "RW");
    grid.setActiveCell(paul, 6);
    QTest::keyClick(&grid, Qt::Key_R);
    ASSERT_TRUE(dialog.save());
    QFile file(PathTable[2] + QStringLiteral("KZRIGHTS.RGT"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A record is 75 bytes with no line end: the name filled with blanks to 50 (7 + 43, or 4 +
    // 46), then five rights of 5 characters each. Readers depend on these widths, so a change of
    // padding would shift every record after the first.
    EXPECT_EQ(bytes, QByteArray("BERNARD") + QByteArray(43, ' ') + "RW   RW   RW   RW   RW   " + QByteArray("PAUL")
                         + QByteArray(46, ' ') + "RW   RO   RW   RW   RO   ");

    // Paul may not change the rights: a read-only sheet that swallows keys.
    CurrentUser = QStringLiteral("PAUL");
    // Read from the file just saved, in which two of Paul's rights are "RO". Neither Space nor
    // Delete may alter a cell, and save must return false.
    DatabasesRights readOnly(PathTable[2], 2);
    EXPECT_TRUE(readOnly.readOnly());
    EXPECT_EQ(m_prompts.messageTexts().last(), msg(6879));
    readOnly.grid().setActiveCell(paul, 3);
    QTest::keyClick(&readOnly.grid(), Qt::Key_Space);
    EXPECT_EQ(readOnly.cell(1, 2), "RO");
    readOnly.grid().setActiveCell(paul, 1);
    QTest::keyClick(&readOnly.grid(), Qt::Key_Delete);
    EXPECT_EQ(readOnly.cell(1, 0), "PAUL");
    EXPECT_FALSE(readOnly.save());
}

TEST_F(DbAdmin, PrefixesFollowDatedFamiliesAndAreReadBack)
{
    touch(PathTable[9] + QStringLiteral("Batiment [0308].KZB"));
    touch(PathTable[9] + QStringLiteral("Batiment [0609].KZB"));
    touch(PathTable[4] + QStringLiteral("Batiment [0609].KZB")); // dated outside 9 and 10: not listed
    touch(PathTable[1] + QStringLiteral("Materiaux.KZB"));
    touch(PathTable[2] + QStringLiteral("Lots.GRP"));
    Prefix dialog;
    QStringList designations;
    for (const PrefixRow &row : dialog.rows())
        designations << row.designation + QLatin1Char('|') + row.date + QLatin1Char('|') + QString::number(row.kind);
    // The two dated files of folder 9 share one row, named without the tag and dated by the
    // newest, June 2009. The last number is the kind: 1 plain, 5 group, 2 dated. Undated rows show
    // message 4910 in place of a date.
    EXPECT_EQ(designations, (QStringList{"01 - Materiaux.kzb|" + msg(4910) + "|1", "02 - Lots.grp|" + msg(4910) + "|5",
                                         "09 - Batiment.kzb|Juin 2009|2"}));
    const int family = dialog.rowOfDesignation(QStringLiteral("09 - Batiment.kzb"));
    const int materials = dialog.rowOfDesignation(QStringLiteral("01 - Materiaux.kzb"));
    // Two characters are refused, and so is the hyphen below; three letters or digits such as
    // "ba1" pass.
    EXPECT_FALSE(dialog.setPrefix(family, QStringLiteral("AB")));
    EXPECT_EQ(m_prompts.messageTexts().last(), msg(6541));
    EXPECT_FALSE(dialog.setPrefix(family, QStringLiteral("A-B")));
    EXPECT_EQ(m_prompts.messageTexts().last(), msg(6540));
    EXPECT_TRUE(dialog.setPrefix(family, QStringLiteral("ba1")));
    m_prompts.queueAnswer(MessageAnswer::Yes);
    // "BA1" equals the family's "ba1", since case does not count. The Yes moves the prefix here
    // and empties the family's, so that no prefix stands for two databases.
    EXPECT_TRUE(dialog.setPrefix(materials, QStringLiteral("BA1")));
    EXPECT_TRUE(dialog.rows()[family].prefix.isEmpty());
    EXPECT_TRUE(dialog.setPrefix(family, QStringLiteral("TAR")));
    ASSERT_TRUE(dialog.save());
    QFile file(DataPath + QStringLiteral("DatePrefix.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A line is the prefix or three blanks, a blank, the kind digit, then the designation in
    // capitals: "TAR 209 - " reads as TAR, kind 2, folder 09. Rows without a prefix are written
    // too.
    EXPECT_EQ(file.readAll(), QByteArray("BA1 101 - MATERIAUX.KZB\r\n    502 - LOTS.GRP\r\nTAR 209 - BATIMENT.KZB\r\n"));
    LoadDatabasePrefixes();
    // Loading drops the line of Lots.grp, which has no prefix. The dated family gets the tag
    // "[0101]" back, as its designation would otherwise lack the form of a dated name.
    ASSERT_EQ(DatabasePrefixTable.size(), 2);
    EXPECT_EQ(DatabasePrefixTable[1].prefix, "TAR");
    EXPECT_EQ(DatabasePrefixTable[1].designation, "09 - BATIMENT [0101].KZB");
    // A new list keeps the saved prefixes.
    Prefix again;
    EXPECT_EQ(again.rows()[again.rowOfDesignation(QStringLiteral("09 - Batiment.kzb"))].prefix, "TAR");
}

// The prefix file is one byte a character in the Windows code page: a
// database named with a letter Latin-1 lacks keeps its prefix once saved.
TEST_F(DbAdmin, APrefixFileKeepsTheLettersOfTheCodePage)
{
    PrefixRow row;
    row.prefix = QStringLiteral("oeu");
    row.designation = QStringLiteral("01 - Œuvres d'été.kzb");
    const QByteArray bytes = prefixFileBytes({row});
    // Capitals come before the conversion: œ has to end as 0x8C and é as 0xC9. The row's kind was
    // not set, so the digit 1 before "01" is its default.
    EXPECT_EQ(bytes, QByteArray("OEU 101 - \x8CUVRES D'\xC9T\xC9.KZB\r\n"));
    QFile file(DataPath + QStringLiteral("DatePrefix.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    LoadDatabasePrefixes();
    ASSERT_EQ(DatabasePrefixTable.size(), 1);
    EXPECT_EQ(DatabasePrefixTable[0].prefix, "OEU");
    EXPECT_EQ(DatabasePrefixTable[0].designation, QStringLiteral("01 - ŒUVRES D'ÉTÉ.KZB"));
}

TEST_F(DbAdmin, TheSmallQuestionsAnswerAsTheirCallersExpect)
{
    ReplaceFieldsMask = kReplaceFieldsMaskAtStart;
    {
        NomArt fields;
        // The starting mask ticks bits 0 to 5 and 8 to 11, and leaves 6, 7 and 12 to 14 empty.
        for (int bit = 0; bit < 15; ++bit)
            EXPECT_EQ(fields.box(bit).isChecked(), bit <= 5 || (bit >= 8 && bit <= 11)) << bit;
        for (int bit = 0; bit < 15; ++bit)
            fields.box(bit).setChecked(false);
        fields.box(2).setChecked(true);
        fields.accept();
    }
    // Box n stands for bit n, so box 2 alone gives 1 << 2 = 4.
    EXPECT_EQ(ReplaceFieldsMask, 4);
    EXPECT_EQ(HandOverText, "OK");
    {
        NomArt cancelled;
        // The constructor empties the text, so the "OK" of the earlier run cannot pass for an
        // answer when this one is cancelled.
        EXPECT_TRUE(HandOverText.isEmpty());
        cancelled.reject();
    }
    EXPECT_EQ(ReplaceFieldsMask, 4);

    // The same global carries the question in and the answer out: the constructor takes the path
    // from it and empties it, and the button then writes its answer.
    DialogAnswer = QStringLiteral("/gestion/Base.KZC");
    {
        NoBaseFound missing;
        EXPECT_EQ(missing.path(), "/gestion/Base.KZC");
        EXPECT_TRUE(DialogAnswer.isEmpty());
        missing.findChild<QPushButton *>(QStringLiteral("AnswerOPENANYWAY"))->click();
    }
    EXPECT_EQ(DialogAnswer, "OPENANYWAY");

    const struct
    {
        // Escape and the window's close button give different answers, "1" and "3", although a
        // plain QDialog treats both as a rejection. Callers can tell them apart only while that
        // difference is kept.
        std::function<void(OverWriteArticles &)> act;
        const char *answer;
    } overwrites[] = {
        {[](OverWriteArticles &q) { QTest::keyClick(&q, Qt::Key_Escape); }, "1"},
        {[](OverWriteArticles &q) { q.close(); }, "3"},
        {[](OverWriteArticles &q) { q.findChild<QPushButton *>(QStringLiteral("Answer2"))->click(); }, "2"},
        {[](OverWriteArticles &q) { q.findChild<QPushButton *>(QStringLiteral("Answer0"))->click(); }, "0"},
    };
    for (const auto &o : overwrites) {
        DialogAnswer = QStringLiteral("Robinet");
        OverWriteArticles question(QStringLiteral("Champ utilisateur"));
        question.show();
        o.act(question);
        EXPECT_EQ(DialogAnswer, QString::fromLatin1(o.answer));
    }

    ShowRecord panel(QStringLiteral("Champ utilisateur long"));
    panel.show();
    panel.showRecord(QStringLiteral("Robinet"), QStringLiteral("R1"), QStringLiteral("FA"), QStringLiteral("SUP"),
                     QStringLiteral("U"), 7, QStringLiteral("Tarif.KZB"), QStringLiteral("/bases/"));
    // The number 7 is shown filled to four digits.
    EXPECT_EQ(panel.valueText(13), "0007");
    // The panel ignores a close request and stays on the screen; its owner has to call finish to
    // take it away.
    panel.close();
    EXPECT_TRUE(panel.isVisible());
    panel.finish();
    EXPECT_FALSE(panel.isVisible());
}

} // namespace
} // namespace kz

namespace kz {
namespace {

TEST_F(DbAdmin, AWebDatabaseIsRenamedThroughTheNamingDialogAndOtherDatedOnesKeepTheirNames)
{
    // Both folders get the same dated database, so the different outcomes below come from the
    // folder alone: 10 refuses the renaming, 9 opens the naming dialog.
    for (int folder : {9, 10}) {
        bool failed = false;
        ArticleDatabaseKind kind;
        kind.forcedSellingPrice = kind.withHeader = true;
        CreateArticleDatabase(PathTable[folder], QStringLiteral("Tarifs [0105].KZB"), failed, true, kind);
        ASSERT_FALSE(failed);
    }
    PathIndex = 10;
    {
        GetDataF chooser;
        chooser.choose(10, QStringLiteral("Tarifs [0105].KZB"));
        EXPECT_FALSE(chooser.renameSelected(QStringLiteral("x")));
        EXPECT_EQ(m_prompts.messageTexts().last(), msg(5366));
    }
    PathIndex = 9;
    GetDataF chooser;
    chooser.choose(9, QStringLiteral("Tarifs [0105].KZB"));
    // The dialog opens filled from the old name: "[0105]" becomes month index 0 and the year 2005.
    // Index 2 and 2006 then give the new tag "[0306]".
    QTimer::singleShot(0, [] {
        auto *naming = qobject_cast<NameAWebBase *>(QApplication::activeModalWidget());
        ASSERT_TRUE(naming);
        EXPECT_EQ(naming->name().text(), "Tarifs");
        EXPECT_EQ(naming->month().currentIndex(), 0);
        EXPECT_EQ(naming->year().currentText(), "2005");
        naming->name().setText(QStringLiteral("Tarifs Est"));
        naming->month().setCurrentIndex(2);
        naming->year().setCurrentText(QStringLiteral("2006"));
        naming->accept();
    });
    m_prompts.queueAnswer(MessageAnswer::Yes);
    // An empty text is enough here, because the new name comes from the naming dialog and not from
    // the label.
    chooser.renameSelected({});
    EXPECT_TRUE(QFile::exists(PathTable[9] + QStringLiteral("Tarifs Est [0306].KZB")));
    EXPECT_EQ(chooser.shownOfRow(chooser.currentRow()), "Tarifs Est");
    EXPECT_EQ(chooser.dateOfRow(chooser.currentRow()), "Mars 2006");
    Informations header(db::databaseLocation(PathTable[9], QStringLiteral("Tarifs Est [0306].KZB")));
    // Renaming changes the name kept inside the database as well as the file name; without that
    // the header would still say TARIFS [0105].KZB.
    EXPECT_EQ(header.valueOfRow(1), "TARIFS EST [0306].KZB");
}

} // namespace
} // namespace kz

// --- Rows of the tree editor as they are saved ------------------------------------------------

namespace kz {
namespace {

TEST(TreeEditorRows, AreCutCleanedAndMergedAsTheTreeKeepsThem)
{
    const QString long25 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");
    // The rows try in turn blanks around code and text, no code, a code of blanks only, a code and
    // text that are too long, a repeated code in other case, and a code without text.
    const QList<TreeEntry> sheet = {{QStringLiteral(" EL "), QStringLiteral(" électricité ")},
                                    {QString(), QStringLiteral("a text without a code")},
                                    {QStringLiteral("   "), QStringLiteral("blank code")},
                                    {long25, QString(300, QLatin1Char('t'))},
                                    {QStringLiteral("el"), QStringLiteral("éclairage")},
                                    {QStringLiteral("PL"), QString()}};
    // A family tree: one row per code (the later text wins), texts up to 250.
    QList<TreeEntry> families = savedTreeEntries(sheet, false);
    // Six rows become three. The two without a code go, and "el" merges into "EL", which keeps its
    // place and spelling but takes the later text. The 25-letter code is cut to 20 characters.
    ASSERT_EQ(families.size(), 3);
    EXPECT_EQ(families[0].code, "EL");
    EXPECT_EQ(families[0].text, "éclairage");
    EXPECT_EQ(families[1].code, long25.left(20));
    EXPECT_EQ(families[1].text.size(), 250);
    EXPECT_EQ(families[2].code, "PL");
    EXPECT_EQ(families[2].text, "");
    // A group tree: every row with a code, in sheet order, names up to 254.
    QList<TreeEntry> folders = savedTreeEntries(sheet, true);
    // In a group tree "EL" and "el" stay separate rows, since the same folder code may be listed
    // more than once; rows without a code still go.
    ASSERT_EQ(folders.size(), 4);
    EXPECT_EQ(folders[0].text, "électricité");
    EXPECT_EQ(folders[1].text.size(), 254);
    EXPECT_EQ(folders[2].code, "el");
    EXPECT_EQ(folders[3].code, "PL");
}

} // namespace
} // namespace kz

// --- Price-list files ----------------------------------------------------------------------------

namespace kz {
namespace {

TEST(PriceListFiles, FieldsDatesAndCurrenciesOfNames)
{
    EXPECT_EQ(priceListFields(QStringLiteral("A;B;C;"), QStringLiteral(";")), (QStringList{"A", "B", "C"}));
    // A field counts only once its separator has closed it, so the "C" without a final ";" is
    // lost.
    EXPECT_EQ(priceListFields(QStringLiteral("A;B;C"), QStringLiteral(";")), (QStringList{"A", "B"}));
    EXPECT_TRUE(priceListFields(QStringLiteral("A;B;C;"), QStringLiteral(";;")).isEmpty());
    EXPECT_TRUE(priceListFields(QString(), QStringLiteral(";")).isEmpty());
    // A line may hold 20 fields at most. Twenty separators give twenty empty fields; one more
    // stops the run rather than dropping data.
    EXPECT_THROW(priceListFields(QString(21, QLatin1Char(';')), QStringLiteral(";")), PriceListStop);
    EXPECT_EQ(priceListFields(QString(20, QLatin1Char(';')), QStringLiteral(";")).size(), 20);

    // The date is a group of exactly eight digits, month first: 04012026 is 1 April 2026. No
    // group, seven digits, or the month 13 all give 1 January 2000.
    const std::pair<const char *, QDate> dates[] = {
        {"PRICES(EUR0100)[04012026].TXT", QDate(2026, 4, 1)},
        {"REFERENCES.TXT", QDate(2000, 1, 1)},
        {"REFERENCES[0401202].TXT", QDate(2000, 1, 1)},
        {"REFERENCES[13452026].TXT", QDate(2000, 1, 1)},
    };
    for (const auto &[name, date] : dates)
        EXPECT_EQ(priceListDate(QString::fromLatin1(name)), date) << name;
    QString currency;
    int divisor = 0;
    // The group is three letters and four digits: "eur0100" gives EUR in capitals and the divisor
    // 100. "EUR100" is one digit short and is not recognised.
    EXPECT_TRUE(priceListCurrency(QStringLiteral("PRICES(eur0100)[04012026].TXT"), currency, divisor));
    EXPECT_EQ(currency, "EUR");
    EXPECT_EQ(divisor, 100);
    EXPECT_FALSE(priceListCurrency(QStringLiteral("PRICES(EUR100).TXT"), currency, divisor));
}

// Gives each test a real, empty article database in its own folder. The imports write through
// m_articles, and rows() reads the result back by a query on the same database.
class PriceListImport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bool failed = false;
        CreateArticleDatabase(m_folder.path() + QLatin1Char('/'), QStringLiteral("Tool.kzb"), failed, true, {}, true);
        ASSERT_FALSE(failed);
        m_database = m_workspace.openDatabase(m_folder.filePath(QStringLiteral("Tool.kzb")));
        m_articles = m_database.openTable(QStringLiteral("Articles"));
        // The index is set before the recordset is handed to the imports, which look articles up
        // by reference.
        m_articles.setIndex(QStringLiteral("IndexOnReference"));
    }
    // Writes the bytes as given, with no text conversion, which the code page tests rely on. The
    // file is closed when the function returns, so an import can open it.
    QString file(const QString &name, const QByteArray &text)
    {
        const QString path = m_folder.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(text);
        return path;
    }
    IniFile config(const QByteArray &text) { return IniFile(file(QStringLiteral("KZV-T.INI"), text)); }
    // Turns each value into text in the order of the query; sorting by reference makes the row
    // positions in the expectations independent of the order of insertion.
    QList<QStringList> rows()
    {
        QList<QStringList> result;
        m_database.readRows(QStringLiteral("SELECT Reference, Description, Familly, Supplier, UserDefinedField, HardPrice, "
                                           "Currencies FROM Articles ORDER BY Reference"),
                            {}, [&result](const db::RowValues &row) {
                                QStringList fields;
                                for (int n = 0; n < row.count(); ++n)
                                    fields << row.value(n).toString();
                                result << fields;
                            });
        return result;
    }

    // Members are destroyed from the last to the first, so the recordset, database and workspace
    // are gone before the temporary folder is removed. Keep the folder declared first.
    QTemporaryDir m_folder;
    db::Workspace m_workspace;
    db::Database m_database;
    db::Recordset m_articles;
};

// The description file is the tool's: the names it gives for the database and
// the references file stay names of files inside the run's folders.
TEST_F(PriceListImport, TheDescriptionFilesNamesNeverLeadOutOfTheirFolder)
{
    EXPECT_EQ(configToolDatabaseName(config("[UPGRADE]\ndatabasename=AcmeTool\n")), "AcmeTool.kzb");
    // Only the part after the last slash or backslash is used, then ".kzb" is added. A name that
    // is nothing but ".." ends up empty, so a caller has to expect an empty name.
    EXPECT_EQ(configToolDatabaseName(config("[UPGRADE]\ndatabasename=../../Autre/Acme\n")), "Acme.kzb");
    EXPECT_EQ(configToolDatabaseName(config("[UPGRADE]\ndatabasename=C:\\Bases\\Acme\n")), "Acme.kzb");
    EXPECT_EQ(configToolFileName(QStringLiteral(" ../REFERENCES.TXT ")), "REFERENCES.TXT");
    EXPECT_EQ(configToolFileName(QStringLiteral("..")), "");
    EXPECT_EQ(configToolFileName(QStringLiteral("/tmp/..")), "");
}

TEST_F(PriceListImport, ReferencesTakeColumnsConstantsTablesAndPrefixes)
{
    // Columns count from 1. A setting that names no column is taken as fixed text: "Lighting", and
    // also "0", which the value table leaves as it is. The prefix and a blank are put before the
    // manufacturer.
    const IniFile settings = config("[FIELDSREFERENCES]\nfieldsseparator=;\nlabel=2\nreference=3\nfamily=1\n"
                                    "manufacturer=Lighting\nuserfield=0\n"
                                    "[FAMILY]\nusevalues=YES\nvalue001=EL:Electrical installation items\n"
                                    "[MANUFACTURER]\nprefix=ZZ\n[USERFIELD]\nusevalues=yes\nvalue001=nothing\n"
                                    "value002=0:never\n");
    importPriceListReferences(m_articles, file(QStringLiteral("REFERENCES.TXT"), "EL;Cable;AB-7;\nel;Gaine;CD-8;x;\n"),
                              settings, QStringLiteral("KZV-T.INI"), QDate(), {});
    // "EL" is replaced from the table and the result cut to 20 characters; "el" finds no entry,
    // because that table minds case. The extra field "x" of the second line is ignored.
    EXPECT_EQ(rows(), (QList<QStringList>{{"AB-7", "Cable", "Electrical installat", "ZZ Lighting", "0", "0", ""},
                                          {"CD-8", "Gaine", "el", "ZZ Lighting", "0", "0", ""}}));
    // Too few fields: the run stops with the file's and the settings' names.
    try {
        // The line has two closed fields, while the reference is read from column 3.
        importPriceListReferences(m_articles, file(QStringLiteral("R2.TXT"), "12;Cable;\n"), settings,
                                  QStringLiteral("KZV-T.INI"), QDate(), {});
        ADD_FAILURE() << "no stop";
    } catch (const PriceListStop &stop) {
        EXPECT_TRUE(stop.tooFewFields());
        EXPECT_TRUE(stop.text().endsWith(QStringLiteral(" KZV-T.INI")));
    }
    // A value longer than its field is an error of the run.
    EXPECT_THROW(importPriceListReferences(m_articles, file(QStringLiteral("R3.TXT"), QByteArray(30, 'F') + ";x;y;\n"),
                                           settings, QStringLiteral("KZV-T.INI"), QDate(), {}),
                 PriceListStop);
}

// A list written in the Windows code page keeps the letters of that code page
// (œ, ’, €), with Qt's converters or without; one in UTF-8 is read as such.
TEST_F(PriceListImport, AListInTheWindowsCodePageKeepsItsLetters)
{
    const IniFile settings = config("[FIELDSREFERENCES]\nfieldsseparator=;\nreference=1\nlabel=2\n");
    // In this code page 0x92, 0x9C and 0x80 are ’, œ and €. A lone 0x92 cannot occur in UTF-8, so
    // the file cannot be taken for it; the second file's 0xC5 0x93 is a proper UTF-8 œ.
    importPriceListReferences(m_articles, file(QStringLiteral("REF.TXT"), "AB-1;Main d\x92\x9Cuvre \x80;\nAB-2;\xC9t\xE9;\n"),
                              settings, QStringLiteral("KZV-T.INI"), QDate(), {});
    importPriceListReferences(m_articles, file(QStringLiteral("REF8.TXT"), "AB-3;C\xC5\x93ur;\n"), settings,
                              QStringLiteral("KZV-T.INI"), QDate(), {});
    const QList<QStringList> read = rows();
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].at(1), QStringLiteral("Main d’œuvre €"));
    EXPECT_EQ(read[1].at(1), QStringLiteral("Été"));
    EXPECT_EQ(read[2].at(1), QStringLiteral("Cœur"));
}

TEST_F(PriceListImport, PricesAreDividedAndOnlyKnownReferencesChange)
{
    const IniFile settings = config("[FIELDSREFERENCES]\nfieldsseparator=;\nreference=1\nlabel=2\n"
                                    "[FIELDSPRICES]\nfieldsseparator=;\ndecimalseparator=.\nreference=1\npriceperunit=2\n"
                                    "currency=usd\ndividepriceperunitper=1\n");
    importPriceListReferences(m_articles, file(QStringLiteral("REF.TXT"), "ab-12;Cable;\nCD-7;Gaine;\n"), settings,
                              QStringLiteral("KZV-T.INI"), QDate(2026, 3, 15), {});
    // The name's group overrides the settings: 12.50 / 100 = 0.125 in EUR, not USD. "AB-12" finds
    // the article stored as "ab-12" and leaves its spelling; ZZ-1 is unknown and adds no row.
    importPriceListPrices(m_articles, file(QStringLiteral("PRICES(EUR0100)[04012026].TXT"), "AB-12;12.50;\nZZ-1;3;\n"),
                          settings, QStringLiteral("KZV-T.INI"), QDate(2026, 4, 1), {});
    EXPECT_EQ(rows(), (QList<QStringList>{{"ab-12", "Cable", "", "", "", "0.125", "EUR"}, {"CD-7", "Gaine", "", "", "", "0", ""}}));
    // The settings' currency and divisor serve a name without its group.
    importPriceListPrices(m_articles, file(QStringLiteral("PRICES.TXT"), "CD-7;2.5;\n"), settings,
                          QStringLiteral("KZV-T.INI"), QDate(2026, 4, 1), {});
    // Without a group the settings apply: 2.5 divided by 1, and "usd" stored in capitals.
    EXPECT_EQ(rows().at(1), (QStringList{"CD-7", "Gaine", "", "", "", "2.5", "USD"}));
    // An empty price or one that is no number stops the run.
    EXPECT_THROW(importPriceListPrices(m_articles, file(QStringLiteral("P2.TXT"), "CD-7;;\n"), settings,
                                       QStringLiteral("KZV-T.INI"), QDate(), {}),
                 PriceListStop);
    EXPECT_THROW(importPriceListPrices(m_articles, file(QStringLiteral("P3.TXT"), "CD-7;abc;\n"), settings,
                                       QStringLiteral("KZV-T.INI"), QDate(), {}),
                 PriceListStop);
}

} // namespace
} // namespace kz
