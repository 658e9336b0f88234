// A contractor edits the trees of his price databases. In the article browser
// he opens the family tree in the tree editor, finds every family there (one
// without a text too), adds a family at the end of the sheet, drops one, says
// the codes describe the articles' families, sends the sheet to his
// spreadsheet program and saves. Later he reads a workbook back into the
// editor. In the group browser he edits the folders of a group library's tree
// the same way. Reopened from disk, the trees are what he saved.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/windows/tree_editor.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>

namespace kz {
namespace {

class TreeEditorStory : public Story
{
protected:
    QString priceList()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        const QString path = makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif Plomberie.kzb"),
                                                 {{"Robinet mitigeur", "RM-200", "PL", "", "Sanitec", 79.9},
                                                  {"Coude cuivre 90", "CU-090", "CU", "", "Cuprum", 2.4}});
        addFamilyTree(path, {{"CU", "cuivre"}, {"PL", "plomberie"}, {"ZZ", "divers"}}, 2);
        // A family without a text, as older trees hold them.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE TreeTable SET FamilyText = NULL WHERE FamilyValue = ?"),
                         {db::Value(QStringLiteral("ZZ"))});
        database.close();
        return path;
    }
    static QStringList sheetRow(EditTheTree &editor, int row, int lastColumn = 2)
    {
        QStringList cells;
        for (int column = 1; column <= lastColumn; ++column)
            cells << editor.book().text(1, row, column);
        return cells;
    }
    // The rows of `sql`, a Null field read as an empty text.
    static QList<QStringList> rowsOf(const QString &path, const QString &sql)
    {
        QList<QStringList> rows = databaseRows(path, sql);
        for (QStringList &row : rows)
            for (QString &field : row)
                if (field == QLatin1String("Null"))
                    field.clear();
        return rows;
    }
    static QPushButton &button(QWidget &dialog, const char *name)
    {
        auto *found = dialog.findChild<QPushButton *>(QString::fromLatin1(name));
        if (!found)
            throw std::runtime_error(name);
        return *found;
    }
};

TEST_F(TreeEditorStory, TheFamilyTreeIsEditedExchangedWithASpreadsheetAndSaved)
{
    startProgram();
    ASSERT_NO_FATAL_FAILURE(noSpreadsheetProgram());
    const QString path = priceList();
    OpenedFiles desktop;
    ListArtMatrix &browser = openArticleDatabase(1, QStringLiteral("Tarif Plomberie.kzb"));
    clickTool(browser, "ID_Tree");
    ASSERT_TRUE(browser.commandBar().tool(QStringLiteral("ID_EditTree"))->isEnabled());

    bool shown = false;
    inNextModalWindow(
        [&](QWidget &window) {
            shown = true;
            auto &editor = dynamic_cast<EditTheTree &>(window);
            EXPECT_EQ(editor.windowTitle(), msg(2298));
            // Headings, then every family from row 3, the one without a text too.
            EXPECT_EQ(sheetRow(editor, 1, 3), (QStringList{msg(1578), msg(4447), msg(6301)}));
            EXPECT_EQ(sheetRow(editor, 2, 3), (QStringList{msg(4106), msg(3867), msg(4106)}));
            EXPECT_TRUE(editor.fieldOption(3).isChecked()); // the supplier
            EXPECT_EQ(sheetRow(editor, 3), (QStringList{"CU", "cuivre"}));
            EXPECT_EQ(sheetRow(editor, 4), (QStringList{"PL", "plomberie"}));
            EXPECT_EQ(sheetRow(editor, 5), (QStringList{"ZZ", ""}));
            EXPECT_EQ(editor.book().maxRow(1), 6);
            // A new family typed in the empty last row opens one more row.
            typeAt(editor.sheetView(), 6, 1, QStringLiteral("PLR"));
            settle();
            typeAt(editor.sheetView(), 6, 2, QStringLiteral("robinetterie"));
            settle();
            EXPECT_GE(editor.book().maxRow(1), 7);
            // The headings take no typing.
            typeAt(editor.sheetView(), 1, 1, QStringLiteral("X"));
            EXPECT_EQ(editor.book().text(1, 1, 1), msg(1578));
            // A code cleared drops its family; a text typed changes it.
            typeAt(editor.sheetView(), 4, 2, QStringLiteral("plomberie sanitaire"));
            editor.sheetView().setActiveCell(3, 1);
            editor.sheetView().clearSelection(sheet::ClearKind::Contents);
            // The codes describe the families.
            editor.fieldOption(1).click();
            EXPECT_EQ(sheetRow(editor, 2, 3), (QStringList{msg(3864), msg(3867), msg(3864)}));

            // To the spreadsheet program: codes and texts only.
            button(editor, "Command1").click();
            EXPECT_EQ(desktop.opened, QStringList{treeWorkbookPath()});
            sheet::Workbook sent;
            EXPECT_EQ(sent.read(treeWorkbookPath()), sheet::SheetError::None);
            EXPECT_EQ(sent.text(1, 4, 1), "PL");
            EXPECT_EQ(sent.text(1, 4, 2), "plomberie sanitaire");
            EXPECT_EQ(sent.text(1, 1, 3), "");
            EXPECT_EQ(editor.book().text(1, 1, 3), ""); // taken off the sheet too

            snapshotOf(editor, "tree_editor_families");
            button(editor, "Command3").click();
        },
        "kz::EditTheTree");
    clickTool(browser, "ID_EditTree");
    settle();
    ASSERT_TRUE(shown);
    EXPECT_EQ(DialogAnswer, "");

    // The browser shows the saved tree at once.
    QTreeWidget &tree = browser.familyTree();
    QStringList nodes;
    for (int n = 0; n < tree.topLevelItemCount(); ++n)
        nodes << tree.topLevelItem(n)->text(0);
    EXPECT_EQ(nodes, (QStringList{"[PL] Plomberie Sanitaire", "[ZZ] "}));
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0), "[PLR] Robinetterie");
    clickTool(browser, "ID_Quitter");
    settle();

    // On disk: the families in one piece, and the field they describe.
    EXPECT_EQ(rowsOf(path, QStringLiteral("SELECT FamilyValue, FamilyText, MarkerField FROM TreeTable "
                                                "ORDER BY FamilyValue")),
              (QList<QStringList>{{"ADDEDFORHANDLING", "", "1"},
                                  {"PL", "plomberie sanitaire", "1"},
                                  {"PLR", "robinetterie", "1"},
                                  {"ZZ", "", "1"}}));

    // A workbook read back into the editor replaces the sheet; closing
    // without saving changes nothing, saving writes what was read.
    const QString workbook = dataFile(QStringLiteral("Familles.xlsx"));
    {
        sheet::Workbook book;
        book.setText(1, 1, 1, QStringLiteral("Code"));
        book.setText(1, 1, 2, QStringLiteral("Famille"));
        book.setText(1, 3, 1, QStringLiteral("EL"));
        book.setText(1, 3, 2, QStringLiteral("électricité"));
        book.setNumber(1, 4, 1, 12);
        book.setText(1, 4, 2, QString(300, QLatin1Char('x')));
        book.setText(1, 5, 1, QStringLiteral("el"));
        book.setText(1, 5, 2, QStringLiteral("éclairage"));
        book.setText(1, 5, 3, QStringLiteral("note"));
        ASSERT_EQ(book.write(workbook, sheet::FileType::ExcelWorkbook), sheet::SheetError::None);
    }
    ListArtMatrix &again = openArticleDatabase(1, QStringLiteral("Tarif Plomberie.kzb"));
    if (!again.familyTree().isVisible())
        clickTool(again, "ID_Tree");
    inNextModalWindow(
        [&](QWidget &window) {
            auto &editor = dynamic_cast<EditTheTree &>(window);
            EXPECT_TRUE(editor.fieldOption(1).isChecked());
            EXPECT_EQ(sheetRow(editor, 3), (QStringList{"PL", "plomberie sanitaire"}));
            m_prompts->queueFile(workbook);
            button(editor, "Command2").click();
            EXPECT_EQ(sheetRow(editor, 1), (QStringList{"Code", "Famille"}));
            EXPECT_EQ(sheetRow(editor, 3), (QStringList{"EL", "électricité"}));
            EXPECT_EQ(sheetRow(editor, 5, 3), (QStringList{"el", "éclairage", ""}));
            EXPECT_EQ(editor.book().maxRow(1), 6);
            button(editor, "Command3").click();
        },
        "kz::EditTheTree");
    clickTool(again, "ID_EditTree");
    settle();
    clickTool(again, "ID_Quitter");
    settle();
    // The same code twice (case aside) keeps the later text; a long text is cut.
    EXPECT_EQ(rowsOf(path, QStringLiteral("SELECT FamilyValue, FamilyText FROM TreeTable "
                                                "WHERE FamilyValue <> 'ADDEDFORHANDLING' ORDER BY FamilyValue")),
              (QList<QStringList>{{"12", QString(250, QLatin1Char('x'))}, {"EL", "éclairage"}}));
    quitProgram();
}

TEST_F(TreeEditorStory, TheFoldersOfAGroupTreeAreEditedAndSaved)
{
    startProgram();
    PathTable[1] = dataFile(QStringLiteral("Bases/"));
    QDir().mkpath(PathTable.value(1));
    const QString path = makeGroupDatabase(PathTable.value(1), QStringLiteral("Maçonnerie.GRP"),
                                           {{QStringLiteral("Mur parpaing 20"), QStringLiteral("MP20")},
                                            {QStringLiteral("Cloison 72/48"), QStringLiteral("CL72")}});
    addTreeFolders(path, {{QStringLiteral("M"), QStringLiteral("Murs")}});
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Maçonnerie.GRP"));
    EXPECT_FALSE(browser.commandBar().tool(QStringLiteral("ID_EditTree"))->isEnabled());
    clickTool(browser, "ID_Tree");
    ASSERT_TRUE(browser.groupTree().isVisible());
    // Browsing, the library is only read: its folders are edited in edit mode.
    EXPECT_FALSE(browser.commandBar().tool(QStringLiteral("ID_EditTree"))->isEnabled());
    clickTool(browser, "ID_EditMode");
    ASSERT_EQ(browser.SharedModeEdit, 1);
    ASSERT_TRUE(browser.groupTree().isVisible());
    ASSERT_TRUE(browser.commandBar().tool(QStringLiteral("ID_EditTree"))->isEnabled());

    bool shown = false;
    inNextModalWindow(
        [&](QWidget &window) {
            shown = true;
            auto &editor = dynamic_cast<EditTheTree &>(window);
            EXPECT_EQ(editor.windowTitle(), msg(2296));
            EXPECT_FALSE(editor.fieldOption(0).isVisible());
            EXPECT_EQ(sheetRow(editor, 1), (QStringList{msg(5434), msg(4447)}));
            EXPECT_EQ(sheetRow(editor, 2), (QStringList{msg(1902), msg(3865)}));
            EXPECT_EQ(sheetRow(editor, 3), (QStringList{"M", "Murs"}));
            // Two folders of one code are both kept; a long name is cut to 254.
            typeAt(editor.sheetView(), 4, 1, QStringLiteral("C"));
            settle();
            typeAt(editor.sheetView(), 4, 2, QStringLiteral("Cloisons"));
            settle();
            typeAt(editor.sheetView(), 5, 1, QStringLiteral("C"));
            settle();
            editor.book().setText(1, 5, 2, QString(300, QLatin1Char('c')));
            snapshotOf(editor, "tree_editor_groups");
            button(editor, "Command3").click();
        },
        "kz::EditTheTree");
    clickTool(browser, "ID_EditTree");
    settle();
    ASSERT_TRUE(shown);

    // The browser's tree shows the new folders with the groups under them.
    QTreeWidget &tree = browser.groupTree();
    QStringList nodes;
    for (int n = 0; n < tree.topLevelItemCount(); ++n)
        nodes << tree.topLevelItem(n)->text(0);
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_TRUE(nodes[0].startsWith("[C] C")) << nodes[0].toStdString();
    EXPECT_TRUE(nodes.contains("[M] Murs")) << nodes.join(" | ").toStdString();
    clickTool(browser, "ID_Large");
    EXPECT_EQ(browser.SharedModeEdit, 0);
    EXPECT_TRUE(browser.close()); // the window's close button: its bar has no closing tool
    settle();

    QList<QStringList> folders = rowsOf(path, QStringLiteral("SELECT GroupReference, GroupName, MasterGroupIndex, "
                                                             "GroupUnit, GroupSellingPrice FROM TreeGroupsTable"));
    for (QStringList &folder : folders)
        folder[1] = QString::number(folder[1].size());
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (QList<QStringList>{{"C", "254", "-1", "", "0"}, {"C", "8", "-1", "", "0"}, {"M", "4", "-1", "", "0"}}));
    // Groups themselves are untouched.
    EXPECT_EQ(databaseRows(path, QStringLiteral("SELECT COUNT(*) FROM Groups")), (QList<QStringList>{{"2"}}));
    quitProgram();
}

} // namespace
} // namespace kz
