// A contractor sends his group library to his spreadsheet program: from the
// group browser's export tool he writes every group with its articles (the
// group tree on the second sheet), then only the group he marked. The
// workbook is written to the TEMP folder, handed to the desktop, and reads
// back in the layout the database maintenance program takes back.

#include "story.h"

#include "common/folders.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "common/pricedb/windows/database_chooser.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

namespace kz {
namespace {

// Drives the group browser's export tool from click to workbook and checks the cells that come
// out. The fixture builds a small library in folder 1 and works the modal export dialog; the tests
// then read the written workbook back through sheet::Workbook. One test covers the plain layout,
// first for the whole list and then for the marked group; the other covers the detailed layout,
// where article data is looked up in the price lists. PathTable and the databases are set up
// before the browser opens, and an OpenedFiles object is created before the export to catch the
// path handed to the desktop.
class GroupExportStory : public Story
{
protected:
    // The groups cover three cases: articles from several lists and folders, a single article, and
    // no article at all. An article entry given without a database name comes out of the export as
    // "Tarif" in folder 1.
    QString masonry()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        const QString path = makeGroupDatabase(
            PathTable.value(1), QStringLiteral("Maçonnerie.GRP"),
            {{QStringLiteral("Mur parpaing 20"), QStringLiteral("MP20"), QStringLiteral("m²"), 42.5,
              {{QStringLiteral("Parpaing 20x20x50"), QStringLiteral("PA20"), 10},
               {QStringLiteral("Mortier bâtard"), QStringLiteral("MO"), 0.5, QStringLiteral("Tarif.KZB"), 2,
                QStringLiteral("N")},
               {QStringLiteral("Acier HA8"), QStringLiteral("HA8"), 1, QStringLiteral("Aciers [0324].KZB"), 9}}},
             {QStringLiteral("Bandes"), QStringLiteral("ZB"), QStringLiteral("ml"), 3.2,
              {{QStringLiteral("Bande à joint"), QStringLiteral("BJ"), 1.05}}},
             {QStringLiteral("Cloison 72/48"), QStringLiteral("CL72")}});
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        // One tree folder with MasterGroupIndex 0; the plain export shows it as "Murs", "M" on the
        // second sheet.
        database.execute(QStringLiteral("INSERT INTO TreeGroupsTable (GroupName, GroupReference, MasterGroupIndex) "
                                        "VALUES (?, ?, ?)"),
                         {db::Value(QStringLiteral("Murs")), db::Value(QStringLiteral("M")), db::Value(qint64(0))});
        return path;
    }
    ListGroupMatrix &openLibrary() { return openGroupLibrary(1, QStringLiteral("Maçonnerie.GRP")); }
    // Option 1 exports every group, option 2 the marked ones; detailed also clicks Check1. The
    // dialog is modal, so its clicks are registered before the tool that opens it is clicked.
    void exportWith(ListGroupMatrix &browser, int option, bool detailed = false)
    {
        inNextModalWindow(
            [option, detailed](QWidget &dialog) {
                if (detailed)
                    dialog.findChild<QCheckBox *>(QStringLiteral("Check1"))->click();
                auto *choice = dialog.findChild<QRadioButton *>(QStringLiteral("Option1_%1").arg(option));
                auto *start = dialog.findChild<QPushButton *>(QStringLiteral("Command2"));
                // Closing the dialog ends its modal loop, so a renamed button gives a failed test
                // and not one that hangs.
                if (!choice || !start) {
                    ADD_FAILURE() << "no option " << option << " or start button";
                    dialog.close();
                    return;
                }
                choice->click();
                snapshotOf(dialog, "group_export_dialog");
                start->click();
            },
            "kz::SheetExportDialog");
        clickTool(browser, "ID_WholeExport");
        settle();
    }
};

TEST_F(GroupExportStory, ExportsEveryGroupThenTheMarkedOne)
{
    startProgram();
    // A fatal failure inside a helper only leaves the helper; the wrapper is what stops the test
    // here.
    ASSERT_NO_FATAL_FAILURE(noSpreadsheetProgram());
    masonry();
    OpenedFiles desktop;
    ListGroupMatrix &browser = openLibrary();

    exportWith(browser, 1);
    const QString workbook = TempPath + QStringLiteral("XLHeadSh.XLS");
    ASSERT_EQ(desktop.opened, QStringList{workbook});
    sheet::Workbook book;
    ASSERT_EQ(book.read(workbook), sheet::SheetError::None);
    EXPECT_EQ(book.text(1, 2, 1), "GROUPES");
    // The groups in the browser's order, each article on its own row.
    EXPECT_EQ(workbookRow(book, 1, 5, 3), (QStringList{"Bandes", "ZB", "ml"}));
    EXPECT_EQ(book.number(1, 5, 4), 3.2);
    // Columns 5 to 14 hold the article. Column 6 is compared with itself, which leaves its text
    // out of this check; its value is checked as a number below.
    EXPECT_EQ(workbookRow(book, 1, 5, 14).mid(4),
              (QStringList{"BJ", book.text(1, 5, 6), "Tarif", "1", "X", "", "Bande à joint", "", "", ""}));
    EXPECT_EQ(book.number(1, 5, 6), 1.05);
    // A group without articles still takes one row, with the article columns empty.
    EXPECT_EQ(workbookRow(book, 1, 6, 5), (QStringList{"Cloison 72/48", "CL72", "m²", "0", ""}));
    EXPECT_EQ(workbookRow(book, 1, 7, 9), (QStringList{"Mur parpaing 20", "MP20", "m²", book.text(1, 7, 4), "PA20", "10",
                                               "Tarif", "1", "X"}));
    EXPECT_EQ(book.number(1, 7, 4), 42.5);
    // Further articles of a group leave its first four columns empty. This one was stored with
    // "N", and column 9 is empty where the other articles have "X".
    EXPECT_EQ(workbookRow(book, 1, 8, 9), (QStringList{"", "", "", "", "MO", book.text(1, 8, 6), "Tarif", "2", ""}));
    // Stored as "Aciers [0324].KZB": the export drops the extension and writes [~WEB] in place of
    // the edition.
    EXPECT_EQ(workbookRow(book, 1, 9, 9), (QStringList{"", "", "", "", "HA8", "1", "Aciers [~WEB]", "9", "X"}));
    EXPECT_EQ(workbookRow(book, 1, 10, 5), (QStringList{"", "", "", "", ""}));
    // The end mark stands three rows below the last article: 9 + 3 = 12 here, 7 + 3 = 10 for the
    // marked group alone.
    EXPECT_EQ(book.text(1, 12, 1), "Fin de la liste");
    // The group tree from row 6 of the second sheet.
    EXPECT_EQ(workbookRow(book, 2, 6, 2), (QStringList{"Murs", "M"}));

    // Only the marked group.
    browser.groupList().setFocus();
    // Column 1 holds the group's name; a row may have no item there, so that is tested before the
    // text is read. Space marks the current row.
    for (int r = 0; r < browser.groupList().rowCount(); ++r)
        if (browser.groupList().item(r, 1) && browser.groupList().item(r, 1)->text() == "Mur parpaing 20") {
            browser.groupList().setCurrentCell(r, 1);
            QTest::keyClick(&browser.groupList(), Qt::Key_Space);
        }
    exportWith(browser, 2);
    // The second export goes to the same path, so the workbook read next has replaced the first
    // one.
    ASSERT_EQ(desktop.opened.size(), 2);
    ASSERT_EQ(book.read(workbook), sheet::SheetError::None);
    EXPECT_EQ(workbookRow(book, 1, 5, 5), (QStringList{"Mur parpaing 20", "MP20", "m²", book.text(1, 5, 4), "PA20"}));
    EXPECT_EQ(workbookRow(book, 1, 7, 5), (QStringList{"", "", "", "", "HA8"}));
    EXPECT_EQ(book.text(1, 8, 1), "");
    EXPECT_EQ(book.text(1, 10, 1), "Fin de la liste");
}

TEST_F(GroupExportStory, TheDetailedListCompletesEachArticleFromItsDatabase)
{
    startProgram();
    ASSERT_NO_FATAL_FAILURE(noSpreadsheetProgram());
    masonry();
    // This list holds no "Bande à joint", which gives the missing article below. It does hold the
    // mortar, but the mortar's line asks for folder 2 and so does not find it.
    makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                        {{"Parpaing 20x20x50", "PA20", "BL", "", "Béton SA", 1.35}, {"Mortier bâtard", "MO", "MO", "", "", 4}});
    // The steel list downloaded twice into folder 9: the newer edition is read.
    PathTable[9] = dataFile(QStringLiteral("Web/"));
    QDir().mkpath(PathTable.value(9));
    // Editions are month and year, so [0125] is newer than [1224], although "1224" is the greater
    // text.
    makeArticleDatabase(PathTable.value(9), QStringLiteral("Aciers [1224].KZB"), {{"Acier HA8", "HA8", "", "", "", 0.8}});
    makeArticleDatabase(PathTable.value(9), QStringLiteral("Aciers [0125].KZB"), {{"Acier HA8", "HA8", "", "", "", 0.95}});
    OpenedFiles desktop;
    ListGroupMatrix &browser = openLibrary();

    exportWith(browser, 1, true);
    ASSERT_EQ(desktop.opened.size(), 1);
    sheet::Workbook book;
    ASSERT_EQ(book.read(desktop.opened.first()), sheet::SheetError::None);
    EXPECT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(book.text(1, 1, 1), "");
    EXPECT_EQ((QStringList{book.text(1, 2, 4), book.text(1, 2, 15), book.text(1, 2, 16)}),
              (QStringList{"Quantity", "Database", "Path"}));
    // A group row, bold, then its articles; a group without articles is followed by an empty row.
    EXPECT_EQ(workbookRow(book, 1, 3, 3), (QStringList{"Bandes", "ZB", "ml"}));
    // In this layout the group's own figure is in column 11; column 4 is for the quantities of its
    // articles.
    EXPECT_EQ(book.number(1, 3, 11), 3.2);
    EXPECT_TRUE(book.format(1, 3, 1).bold);
    EXPECT_FALSE(book.format(1, 4, 1).bold);
    EXPECT_EQ(workbookRow(book, 1, 4, 2), (QStringList{"Bande à joint", "BJ"}));
    EXPECT_EQ(book.text(1, 4, 17), "Article does not exist");
    EXPECT_EQ(workbookRow(book, 1, 5, 2), (QStringList{"Cloison 72/48", "CL72"}));
    EXPECT_EQ(workbookRow(book, 1, 6, 2), (QStringList{"", ""}));
    EXPECT_EQ(workbookRow(book, 1, 7, 2), (QStringList{"Mur parpaing 20", "MP20"}));
    // The parpaing completed from "Tarif.KZB" of folder 1.
    EXPECT_EQ(workbookRow(book, 1, 8, 3), (QStringList{"Parpaing 20x20x50", "PA20", "u"}));
    EXPECT_EQ(book.number(1, 8, 4), 10);
    EXPECT_EQ(book.number(1, 8, 5), 1.35);
    EXPECT_EQ((QStringList{book.text(1, 8, 15), book.text(1, 8, 16), book.text(1, 8, 17)}),
              (QStringList{"Tarif", "1", ""}));
    // Folder 2 holds no such database.
    EXPECT_EQ(book.text(1, 9, 17), "Database does not exist");
    EXPECT_EQ((QStringList{book.text(1, 10, 15), book.text(1, 10, 16), book.text(1, 10, 17)}),
              (QStringList{"Aciers [~WEB]", "9", ""}));
    // The line was stored with edition [0324], which folder 9 does not hold; 0.95 is the price of
    // [0125], where [1224] has 0.8.
    EXPECT_EQ(book.number(1, 10, 5), 0.95);
    EXPECT_EQ(book.format(1, 10, 1).bottom.style, 1);
}

} // namespace
} // namespace kz

