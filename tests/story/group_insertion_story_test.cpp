// A contractor inserts groups into the minute of a task: two groups marked
// with their quantities go in with F7, the last marked first, a sub-group
// expanded, each line's article read afresh from its price list; one undo
// takes them all out; inserted again, saved, closed and reopened, the lines
// are there.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/scripted_prompts.h"
#include "common/pricedb/article_attachments.h"
#include "common/pricedb/transfer_buffer.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/environment/environment_variables.h"
#include "estimating/minutecolumns/line_attachments.h"
#include "estimating/minutecolumns/line_sheets.h"
#include "platform/office/word_document.h"
#include "platform/sheet/workbook.h"
#include "common/pricedb/windows/database_chooser.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/poste.h"
#include "common/pricedb/windows/group_transfer_panel.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "tests/support/article_databases.h"
#include "platform/db/database.h"
#include "tests/support/group_databases.h"

#include <QApplication>
#include <QCheckBox>
#include <QUrl>
#include <QDir>
#include <QTableWidget>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace kz {
namespace {

// Inserts groups from the group browser into the minute of the task "Cloisons" and checks the
// lines on screen, in the saved archive and after reopening. The fixture supplies an estimate, a
// price list with a group library, and minuteLines, which reads the grid back as text. A test
// first sets PathTable and the databases, then opens the estimate, clicks the existing line to fix
// the place of the insertion, and works the browser. Questions asked during an insertion are
// answered from a queue, so an answer must be queued before the click that leads to its question.
class GroupInsertionStory : public Story
{
protected:
    // Builds an estimate with one task and one priced line, "Dépose cloison existante". Inserted
    // lines appear above that line once it has been clicked. The file made here is a .DEV, while
    // the tests read back a .DVZ after saving.
    QString partitionsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Maison Dupont.DEV"),
                                          {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Cloisons"}}, "u", true);
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "Dépose cloison existante", "DEP", 1, 150}});
        return path;
    }
    // Sets PathTable[1], so it must run before a browser is opened or another library is added to
    // folder 1. Two entries lead to special cases: the "Bandes" line of the first group names a
    // group library and is therefore a sub-group to expand, and "Quincaillerie" has no article in
    // the price list, which makes the insertion ask whether to go on.
    void libraries()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                            {{"Rail 48", "R48", "PL", "", "Placo", 3.1, "ml"},
                             {"Montant 48", "M48", "PL", "", "Placo", 4.2, "ml"},
                             {"Plaque BA13", "BA13", "PL", "", "Placo", 6.9, "m²"},
                             {"Bande à joint", "BJ", "PL", "", "Placo", 0.4, "ml"},
                             {"Bloc-porte 83", "BP83", "ME", "", "Menuiz", 120, "u"}});
        // A line's quantity is per unit of its group, and a sub-group multiplies once more: 12 of
        // "Cloison 72/48" need 12 x 1 x 3 = 36 of "Bande à joint".
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                          {{QStringLiteral("Cloison 72/48"), QStringLiteral("CL72"), QStringLiteral("m²"), 38.5,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 1.05, QStringLiteral("Tarif.KZB")},
                             {QStringLiteral("Montant 48"), QStringLiteral("M48"), 2.1, QStringLiteral("Tarif.KZB")},
                             {QStringLiteral("Plaque BA13"), QStringLiteral("BA13"), 2, QStringLiteral("Tarif.KZB")},
                             {QStringLiteral("Bandes"), QStringLiteral("ZB"), 1, QStringLiteral("Cloisons.GRP")}}},
                           {QStringLiteral("Bandes"), QStringLiteral("ZB"), QStringLiteral("ml"), 0,
                            {{QStringLiteral("Bande à joint"), QStringLiteral("BJ"), 3, QStringLiteral("Tarif.KZB")}}},
                           {QStringLiteral("Porte 83"), QStringLiteral("PO83"), QStringLiteral("u"), 0,
                            {{QStringLiteral("Bloc-porte 83"), QStringLiteral("BP83"), 1, QStringLiteral("Tarif.KZB")},
                             {QStringLiteral("Quincaillerie"), QStringLiteral("Q1"), 1, QStringLiteral("Tarif.KZB")}}}});
    }
    // Opens whichever Cloisons.GRP folder 1 holds at that moment; some tests build their own under
    // this name without calling libraries().
    ListGroupMatrix &openLibrary() { return openGroupLibrary(1, QStringLiteral("Cloisons.GRP")); }
    // Description, quantity and unit price of the minute rows shown, top down.
    QList<QStringList> minuteLines()
    {
        QList<QStringList> rows;
        // The columns are looked up by their headings, so the tests do not depend on the column
        // order of the grid.
        const int quantity = columnHeaded(QStringLiteral("Quantité"));
        const int price = columnHeaded(msg(5487));
        const int text = columnHeaded(msg(4441));
        // Rows after 59 are not read; a test with a longer minute needs a higher limit.
        for (int row = 1; row < 60; ++row) {
            const QString description = shown(row, text);
            // The total line ends the minute. Without this stop it would be returned as one more
            // line.
            if (description.startsWith(QStringLiteral("Total de la minute")))
                break;
            // Empty lines are left out of the result, so a test about separator lines has to look
            // at row numbers with minuteRowShowing and shown.
            if (description.isEmpty())
                continue;
            // The figures are parsed and written again, so that expected values can be given as
            // "12.6" whatever decimal separator and padding the grid shows.
            rows << QStringList{description, QString::number(TextToDouble(shown(row, quantity))),
                                QString::number(TextToDouble(shown(row, price)))};
        }
        return rows;
    }
};

TEST_F(GroupInsertionStory, TwoMarkedGroupsGoIntoTheMinuteWithTheirQuantitiesBehindOneUndo)
{
    startProgram();
    libraries();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    // The clicked cell fixes the place of the insertion: the groups go in above this line.
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);

    ListGroupMatrix &browser = openLibrary();
    selectGroup(browser, QStringLiteral("Cloison 72/48"));
    // Digits typed with Ctrl held add up to one number: 1 and then 2 mark the group with a
    // quantity of 12.
    QTest::keyClick(&browser.groupList(), Qt::Key_1, Qt::ControlModifier);
    QTest::keyClick(&browser.groupList(), Qt::Key_2, Qt::ControlModifier);
    selectGroup(browser, QStringLiteral("Porte 83"));
    QTest::keyClick(&browser.groupList(), Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(browser.markCount(), 2);

    // The hardware line has no article in the price list: the user goes on.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickTool(browser, "ID_InsertGroup");
    settle();
    // The estimate does not keep sub-groups as headings: "Bandes" gives its line in its place.
    const QList<QStringList> inserted = {
        {"Cloison 72/48", "12", "0"},  {"Rail 48", "12.6", "3.1"},        {"Montant 48", "25.2", "4.2"},
        {"Plaque BA13", "24", "6.9"},  {"Bande à joint", "36", "0.4"},
        {"Porte 83", "2", "0"},        {"Bloc-porte 83", "2", "120"},     {"Quincaillerie", "2", "0"},
        {"Dépose cloison existante", "1", "150"}};
    // Each line has the marked quantity times its own: 12 x 1.05 = 12.6 rails, 12 x 2.1 = 25.2
    // studs, 12 x 2 = 24 boards. The last marked group goes in first, so the first marked one ends
    // up on top. The group lines themselves carry a price of 0. If the check fails, the texts of
    // the boxes shown are printed with it.
    EXPECT_EQ(minuteLines(), inserted) << m_prompts->messageTexts().join('|').toStdString();
    // The insertion uses up the marks. The last part of this test depends on that, because the
    // group shown is taken only when no group is marked.
    EXPECT_EQ(browser.markCount(), 0);
    // The question names the line whose article is missing.
    EXPECT_TRUE(m_prompts->messageTexts().join('|').contains(QStringLiteral("Quincaillerie")));
    snapshot("group_insertion_minute");

    // One undo takes both groups out.
    click("ID_Annuler");
    settle();
    // The line that was there before the insertion must survive the undo unchanged.
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Dépose cloison existante", "1", "150"}}));

    // The group shown, without marks, goes in once with quantity 1.
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    selectGroup(browser, QStringLiteral("Bandes"));
    clickTool(browser, "ID_InsertGroup");
    settle();
    // A quantity of 1 times the 3 of the stored line gives 3 bands.
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Bandes", "1", "0"},
                                                 {"Bande à joint", "3", "0.4"},
                                                 {"Dépose cloison existante", "1", "150"}}));
    browser.close();
    settle();

    click("ID_Save");
    click("ID_Fermerdevis");
    // With the estimate closed, the rows read next can only come from the saved file.
    ASSERT_EQ(openWindows(), 0);
    // DatabaseSource is the folder number in two digits followed by the file name. A group's head
    // line records its group library, an article line its price list, and the line that was in the
    // estimate before has no source.
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT LineNumber, Description, Unit, Quantity, PricePerUnit, DatabaseSource "
                                         "FROM Minute WHERE LineNumber > 0 ORDER BY LineNumber")),
              (QList<QStringList>{{"1", "Bandes", "ml", "1", "0", "01 - Cloisons.GRP"},
                                  {"2", "Bande à joint", "ml", "3", "0.4", "01 - Tarif.KZB"},
                                  {"3", "Dépose cloison existante", "u", "1", "150", ""}}));

    ASSERT_NO_FATAL_FAILURE(openMinuteOf(dataFile(QStringLiteral("Maison Dupont.DVZ")), QStringLiteral("Cloisons")));
    EXPECT_EQ(minuteLines().size(), 3);
}

// minuteLines skips empty lines, so this test compares row numbers to see the separator.
TEST_F(GroupInsertionStory, WithTheEstimatesOptionsAnEmptyLineSeparatesTheGroupsAndTheBrowserCloses)
{
    startProgram();
    libraries();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    // The estimate's options: one empty line between groups, the group browser closed after an insertion.
    estimate().window().FourthEnvirWord |= 0x1;
    // Both words pack several options as bits; |= sets one and keeps the others.
    estimate().window().EnvirWord |= 0x100;
    ListGroupMatrix &browser = openLibrary();
    selectGroup(browser, QStringLiteral("Bandes"));
    // Space marks the group without typing a quantity.
    QTest::keyClick(&browser.groupList(), Qt::Key_Space);
    selectGroup(browser, QStringLiteral("Cloison 72/48"));
    QTest::keyClick(&browser.groupList(), Qt::Key_Space);
    clickTool(browser, "ID_InsertGroup");
    settle();
    // "Bandes" marked first reads first; its own sub-heading follows "Cloison 72/48".
    const int bandes = minuteRowShowing(QStringLiteral("Bandes"));
    // Counted from the head line of "Bandes": its article at +1, the empty line at +2, the next
    // group at +3. Without the separator the next group would start at +2.
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Bande à joint")), bandes + 1);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Cloison 72/48")), bandes + 3);
    EXPECT_EQ(shown(bandes + 2, columnHeaded(msg(4441))), "");
    // The visible top-level windows are searched and the browser reference is not used, because
    // the browser has closed itself and may no longer exist.
    for (QWidget *window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<ListGroupMatrix *>(window) && window->isVisible());
}

TEST_F(GroupInsertionStory, WithoutTheGroupHeaderOptionOnlyTheGroupsLinesGoIn)
{
    startProgram();
    libraries();
    const QString path = partitionsEstimate();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(path, QStringLiteral("Cloisons")));
    // The estimate's data options: no group line before a group's lines.
    ASSERT_NO_FATAL_FAILURE(inEstimateOptions("ID_OPTData", [](QWidget &dialog) {
        // The box is looked up by object name. The null check must come first and be fatal, since
        // the checks after it use the pointer.
        auto *header = dialog.findChild<QCheckBox *>(QStringLiteral("GroupHeaderCheck"));
        ASSERT_NE(header, nullptr);
        ASSERT_TRUE(header->isChecked());
        EXPECT_EQ(header->text(), msg(3611));
        // The click lands near the left edge, on the box itself. The middle of a wide check box
        // can lie outside the part that reacts to the mouse.
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(6, header->height() / 2));
        EXPECT_FALSE(header->isChecked());
    }));
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    ListGroupMatrix &browser = openLibrary();
    selectGroup(browser, QStringLiteral("Bandes"));
    clickTool(browser, "ID_InsertGroup");
    settle();
    // Only the sub-lines remain: 1 x 3 bands, with no "Bandes" line above them.
    const QList<QStringList> inserted = {{"Bande à joint", "3", "0.4"}, {"Dépose cloison existante", "1", "150"}};
    EXPECT_EQ(minuteLines(), inserted) << m_prompts->messageTexts().join('|').toStdString();
    browser.close();
    settle();

    // Saved, closed and reopened, the option and the lines are as he left them.
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(dataFile(QStringLiteral("Maison Dupont.DVZ")), QStringLiteral("Cloisons")));
    EXPECT_EQ(minuteLines(), inserted);
    // The bit works the opposite way to the box: unticking the group header sets 0x40, and it is
    // still set after reopening.
    EXPECT_TRUE(estimate().window().EnvirWord & 0x40);
}

TEST_F(GroupInsertionStory, AGroupPickedInTheTreeGoesInWithTheQuantityTypedThere)
{
    startProgram();
    libraries();
    // The library's folders: "Cloisons" and "Portes".
    addTreeFolders(PathTable.value(1) + QStringLiteral("Cloisons.GRP"),
                   {{QStringLiteral("C"), QStringLiteral("cloisons")}, {QStringLiteral("P"), QStringLiteral("PORTES")}});
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);

    ListGroupMatrix &browser = openLibrary();
    // By name, by reference, then the tree.
    QTest::mouseClick(&browser.orderSwitch(), Qt::LeftButton);
    QTest::mouseClick(&browser.orderSwitch(), Qt::LeftButton);
    // Pending events are handled first, so that the tree is laid out and shown before its
    // visibility is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(browser.orderSwitch().text(), msg(479));
    ASSERT_TRUE(browser.groupTree().isVisible());
    // The folder names were stored as "cloisons" and "PORTES"; the tree shows both with one
    // leading capital.
    QTreeWidgetItem *folder = browser.treeNode(QStringLiteral("[C] Cloisons"));
    ASSERT_TRUE(folder);
    // No group was assigned to a folder by hand. CL72 is found under C and PO83 under P, by the
    // start of their references, while ZB matches neither and leaves "Bandes" at the top level.
    EXPECT_EQ(folder->childCount(), 1);
    EXPECT_EQ(folder->child(0)->text(0), "[CL72] Cloison 72/48");
    ASSERT_TRUE(browser.treeNode(QStringLiteral("[P] Portes")));
    EXPECT_EQ(browser.treeNode(QStringLiteral("[P] Portes"))->child(0)->text(0), "[PO83] Porte 83");
    EXPECT_EQ(browser.groupTree().topLevelItemCount(), 3); // the two folders and "Bandes"

    // Typing "po" lands on the doors' group; Ctrl+2 types its quantity.
    QTest::keyClick(&browser.groupTree(), Qt::Key_P);
    // The first letter went to the tree, the rest goes to the search box. Together they give
    // "po8", the start of reference PO83.
    QTest::keyClicks(&browser.searchBox(), QStringLiteral("o8"));
    EXPECT_EQ(browser.groupTree().currentItem()->text(0), "[PO83] Porte 83");
    // The line list beside the tree follows the tree's current group.
    EXPECT_EQ(browser.lineText(1, 2), "Bloc-porte 83");
    // The search box had the last keys, so the focus goes back to the tree before the quantity is
    // typed there.
    browser.groupTree().setFocus();
    QTest::keyClick(&browser.groupTree(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(browser.markBadge().text(), "2");

    // A folder cannot be inserted: its tool is greyed out.
    browser.groupTree().setCurrentItem(folder);
    expectDisabled(browser, "ID_InsertGroup");
    EXPECT_EQ(minuteLines().size(), 1);

    browser.groupTree().setCurrentItem(browser.treeNode(QStringLiteral("[PO83] Porte 83")));
    // The 2 typed earlier no longer counts: after the move to the folder and back, Ctrl+3 gives 3
    // and not 23.
    QTest::keyClick(&browser.groupTree(), Qt::Key_3, Qt::ControlModifier);
    // "Quincaillerie" again has no article, so the insertion needs an answer to go on.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickTool(browser, "ID_InsertGroup");
    settle();
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Porte 83", "3", "0"},
                                                 {"Bloc-porte 83", "3", "120"},
                                                 {"Quincaillerie", "3", "0"},
                                                 {"Dépose cloison existante", "1", "150"}}));
    // Closed in the tree, reopened in the tree.
    browser.close();
    settle();
    ListGroupMatrix &reopened = openLibrary();
    EXPECT_EQ(reopened.orderSwitch().text(), msg(479));
    EXPECT_TRUE(reopened.groupTree().isVisible());
    reopened.close();
    settle();
}

TEST_F(GroupInsertionStory, ALineOfADatedPriceListTakesTheNewestEdition)
{
    startProgram();
    PathTable[1] = dataFile(QStringLiteral("Bases/"));
    QDir().mkpath(PathTable.value(1));
    // 1999 and 2026 editions: the two-digit years read with the one pivot.
    makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif [0199].KZB"), {{"Rail 48", "R48", "PL", "", "Placo", 9, "ml"}});
    // Taken as plain numbers, 99 is greater than 26, and the 1999 list with its price of 9 would
    // win. The expected 3.1 shows that the 2026 list is read.
    makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif [0126].KZB"), {{"Rail 48", "R48", "PL", "", "Placo", 3.1, "ml"}});
    // The line names its list with [~WEB] in place of an edition, and with a lower-case extension;
    // it must still find the dated .KZB file.
    makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                      {{QStringLiteral("Rail seul"), QStringLiteral("RS"), QStringLiteral("ml"), 0,
                        {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 2, QStringLiteral("Tarif [~WEB].kzb")}}}});
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    ListGroupMatrix &browser = openLibrary();
    // The library holds a single group, which is already the one shown, so nothing has to be
    // selected first.
    clickTool(browser, "ID_InsertGroup");
    settle();
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Rail seul", "1", "0"},
                                                 {"Rail 48", "2", "3.1"},
                                                 {"Dépose cloison existante", "1", "150"}}))
        << m_prompts->messageTexts().join('|').toStdString();
    browser.close();
    settle();
}

// A bathroom group draws on a supplier's downloaded price list and on the
// contractor's own list: the mixer takes the discount of its family from the
// discount database, the partition its price sheet's price, discount and
// time; the spare part without a family asks once whether to go on without
// a discount. Saved, closed, reopened: the prices are in the file.
TEST_F(GroupInsertionStory, LinesTakeTheirSuppliersDiscountsAndTheirPriceSheets)
{
    // Folder 1 is the contractor's own and folder 9 takes the downloaded lists. Both are set
    // before any database is made in them.
    startProgram();
    PathTable[1] = dataFile(QStringLiteral("Bases/"));
    PathTable[9] = dataFile(QStringLiteral("Internet/"));
    QDir().mkpath(PathTable.value(1));
    QDir().mkpath(PathTable.value(9));
    // The code "SA@" ties this discount database to the price lists below, whose headers carry the
    // same code. Family PL gets 12 %.
    makeDiscountDatabase(PathTable.value(9), QStringLiteral("SA@"), QStringLiteral("SANITEC [0126]"),
                         {{"PL", "plomberie sanitaire", 12}});
    // The two editions hold the same articles at different prices, 80 and 1 against 100 and 2, so
    // a price in the minute tells which edition was read.
    for (const char *edition : {"Sanitec [0125].kzb", "Sanitec [0126].kzb"}) {
        const bool current = QByteArray(edition).contains("0126");
        const QString path = makeArticleDatabase(PathTable.value(9), QString::fromLatin1(edition),
                                                 {{"Mitigeur évier", "M-100", "PL", "", "Sanitec", current ? 100.0 : 80.0},
                                                  {"Joint fibre", "J-10", "", "", "Sanitec", current ? 2.0 : 1.0}},
                                                 {false, false, true});
        setArticleHeader(path, QStringLiteral("CODE REMISE"), QStringLiteral("SA@"),
                         current ? QStringLiteral("Sanitec [0126]") : QStringLiteral("Sanitec [0125]"));
        // The article has a discount of its own, 40. The saved line must show 12, so the family's
        // discount replaces it.
        setArticleField(path, QStringLiteral("Mitigeur évier"), QStringLiteral("PriceOff"), 40);
    }
    const QString own = makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                                            {{"Cloison douche", "CD", "PL", "", "Placo", 30, "m²"}});
    {
        // The partition is priced by its sheet: 40 + 2, 10 %, half an hour.
        sheet::Workbook book;
        writeReturnCells(book, true, false);
        // The saved line shows where these cells go: 42 becomes the unit price in place of the
        // list's 30, 0.1 the discount of 10 % and 0.5 the time per unit.
        book.setFormula(1, 2, 1, QStringLiteral("=40+2"));
        book.setNumber(1, 2, 2, 0.1);
        book.setNumber(1, 2, 3, 0.5);
        const std::optional<QByteArray> sheet = zippedArticleAttachment(QStringLiteral("XLMINFILE.VTS"), book.toBytes());
        ASSERT_TRUE(sheet);
        // The workspace and the database live in this inner block, so both are gone before the
        // program opens the same file.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(own);
        // The update needs no condition, because this list holds a single article.
        database.execute(QStringLiteral("UPDATE Articles SET SpreadSheet = ?, RealDotHeight = 0"), {*sheet});
    }
    // The mixer's line leaves the edition open with [~WEB], while the joint's line names the older
    // one, [0125].
    makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                      {{QStringLiteral("Douche"), QStringLiteral("DO"), QStringLiteral("u"), 0,
                        {{QStringLiteral("Mitigeur évier"), QStringLiteral("M-100"), 1, QStringLiteral("Sanitec [~WEB].kzb"), 9},
                         {QStringLiteral("Joint fibre"), QStringLiteral("J-10"), 4, QStringLiteral("Sanitec [0125].kzb"), 9},
                         {QStringLiteral("Cloison douche"), QStringLiteral("CD"), 2, QStringLiteral("Tarif.KZB"), 1}}}});
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    ListGroupMatrix &browser = openLibrary();
    selectGroup(browser, QStringLiteral("Douche"));
    // The joint has no family: no discount; the user goes on without asking again.
    m_prompts->queueAnswer(MessageAnswer::No);
    // The queued No is the answer that goes on here, unlike the question about a missing article,
    // where No stops the insertion. Ctrl+2 marks the group with a quantity of 2.
    QTest::keyClick(&browser.groupList(), Qt::Key_2, Qt::ControlModifier);
    // F7 in the list starts the same insertion as the browser's tool.
    QTest::keyClick(&browser.groupList(), Qt::Key_F7);
    settle();
    const QStringList told = m_prompts->messageTexts();
    // The exact count matters: the question must come once and not be repeated for later lines.
    ASSERT_EQ(told.filter(msg(3942)).size(), 1) << told.join('|').toStdString();
    // Twice the stored quantities: 2 x 4 = 8 joints and 2 x 2 = 4 of the partition.
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Douche", "2", "0"},
                                                 {"Mitigeur évier", "2", "100"},
                                                 {"Joint fibre", "8", "2"},
                                                 {"Cloison douche", "4", "42"},
                                                 {"Dépose cloison existante", "1", "150"}}))
        << told.join('|').toStdString();
    browser.close();
    settle();

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    // The joint's line asked for [0125], yet price and source are those of [0126]: a list named by
    // its date is also read in its newest edition. Its discount is 0 because it has no family.
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT Description, PricePerUnit, PriceOff, TimePerUnit, DatabaseSource "
                                         "FROM Minute WHERE LineNumber IN (2, 3, 4) ORDER BY LineNumber")),
              (QList<QStringList>{{"Mitigeur évier", "100", "12", "0", "09 - Sanitec [0126].kzb"},
                                  {"Joint fibre", "2", "0", "0", "09 - Sanitec [0126].kzb"},
                                  {"Cloison douche", "42", "10", "0.5", "01 - Tarif.KZB"}}));
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(dataFile(QStringLiteral("Maison Dupont.DVZ")), QStringLiteral("Cloisons")));
    EXPECT_EQ(minuteLines().size(), 5);
}

// The partition group carries a text whose field gives the rail's quantity
// per square metre, and the rail a fitting note: with the group's text and
// the articles' texts ticked, the group's head line gets the text with the
// field filled, the rail's line its note; saved, closed and reopened, both
// are there.
TEST_F(GroupInsertionStory, TheGroupsTextWithItsFieldsFilledAndTheArticlesTextsGoWithTheLines)
{
    startProgram();
    libraries();
    // Makes a document of one paragraph and returns the bytes of the file, which is what the
    // databases store. Each call writes to the same path; that works because the bytes are read
    // before the next call.
    auto docx = [this](const QString &text) {
        office::WordDocument document = office::blankWordDocument();
        document.paragraphs.front().runs = {{text}};
        const QString path = dataFile(QStringLiteral("texte.docx"));
        EXPECT_TRUE(office::writeWordDocument(document, path).ok());
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    {
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Cloisons.GRP"));
        // {RQV-1} refers to the group's first line, the rail at 1.05. {RQV-9} refers to a ninth
        // line, and the group has four, so this field cannot be filled.
        library.execute(QStringLiteral("UPDATE Groups SET WinWord = ? WHERE GroupName = ?"),
                        {db::Value(docx(QStringLiteral("Rail : {RQV-1} ml par m², {RQV-9}"))),
                         QStringLiteral("Cloison 72/48")});
        db::Database list = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Tarif.KZB"));
        // An article keeps its text as a zipped attachment, while the group's text above is stored
        // as the bare document.
        list.execute(QStringLiteral("UPDATE Articles SET DataTextString = ? WHERE Reference = 'R48'"),
                     {db::Value(*zippedArticleAttachment(QStringLiteral("KZArtDocument.docx"), docx(QStringLiteral("Notice du rail"))))});
    }
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    ListGroupMatrix &browser = openLibrary();
    // These two boxes are the options for taking the group's text and the articles' texts along.
    // The click is aimed at the box at the left edge.
    for (const char *name : {"SSCheck2", "SSCheck3"}) {
        auto *box = browser.findChild<QCheckBox *>(QString::fromLatin1(name));
        ASSERT_TRUE(box && box->isVisible()) << name;
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        ASSERT_TRUE(box->isChecked()) << name;
    }
    selectGroup(browser, QStringLiteral("Cloison 72/48"));
    snapshotOf(browser, "group_insertion_options");
    clickTool(browser, "ID_InsertGroup");
    settle();
    // Stops here, with the texts of the boxes shown, if the group did not go in; the checks of the
    // texts would otherwise fail without telling why.
    ASSERT_GT(minuteRowShowing(QStringLiteral("Cloison 72/48")), 0) << m_prompts->messageTexts().join('|').toStdString();
    browser.close();
    settle();
    // Reopening first means that the texts are taken from what was saved, not from what the
    // insertion left in memory.
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Maison Dupont.DVZ"))));
    // Gives the text attached to the minute line with this description. A missing line and a line
    // without a text return different words, so a failed comparison tells which of the two
    // happened.
    auto textOf = [this](const char *description) {
        db::Recordset line = estimate().WPRObject().openRecordset(
            QStringLiteral("SELECT DataTextString, FreeField FROM Minute WHERE Description = ?"),
            {QString::fromUtf8(description)});
        if (line.eof())
            return QStringLiteral("(no line)");
        const std::optional<QByteArray> bytes =
            ExtractLineAttachment(line.value(0), line.value(1).toString(), AttachmentKind::Document);
        if (!bytes)
            return QStringLiteral("(no text)");
        // The document reader takes a path, so the extracted bytes go through a file.
        const QString path = dataFile(QStringLiteral("lu.docx"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(*bytes);
        // The file is closed by hand because the variable is still in scope when the reader opens
        // the same path; bytes still in the buffer would be missing from what it reads.
        file.close();
        office::WordDocument document;
        office::readWordDocument(path, &document);
        return document.plainText().trimmed();
    };
    // The first field becomes 1.05 with the user's decimal separator. The second becomes the text
    // of message 605 followed by the name of the field, so the user can see which one failed.
    EXPECT_EQ(textOf("Cloison 72/48"),
              QStringLiteral("Rail : %1 ml par m², %2 RQV-9>").arg(DotToDecimalSeparator(QStringLiteral("1.05")), msg(605)));
    EXPECT_EQ(textOf("Rail 48"), "Notice du rail");
    // The stud has no text in the price list, so its line must have none either, although the
    // option is ticked.
    EXPECT_EQ(textOf("Montant 48"), "(no text)");
}

// The door group is an IntelliGroup: its sheet computes the rail from the
// estimate's height and leaves out the stud it gives no quantity; it names
// the group and hands the surface back to the estimate's variables. Saved,
// closed and reopened, the lines and the variable are there.
TEST_F(GroupInsertionStory, AnIntelliGroupInsertsTheLinesItsSheetComputesAndHandsAValueBack)
{
    startProgram();
    libraries();
    {
        sheet::Workbook book;
        // The group's sheet needs two pages: the first calculates, the second lists the lines.
        while (book.sheetCount() < 2)
            book.insertSheets(book.sheetCount() + 1, 1);
        // The name has the value 1 in the sheet itself. At insertion the estimate's variable of
        // the same name takes its place: with 2.5 the rail comes to 5, where the sheet's own value
        // would give 2.
        book.defineName(QStringLiteral("Hauteur"), QStringLiteral("1"));
        book.setText(1, 1, 26, msg(6608));
        book.setText(1, 1, 27, QStringLiteral("ml"));
        // Column 26 holds a label and column 27 its value. This pair makes the group's head line
        // read "Cloison sur mesure" and not "Porte 83".
        book.setText(1, 3, 26, msg(4446));
        book.setText(1, 3, 27, QStringLiteral("Cloison sur mesure"));
        book.setFormula(1, 2, 2, QStringLiteral("=Hauteur*4"));
        // The prefix WRITE_ marks a value to hand back. This name points to B2, which holds
        // Hauteur x 4, and the result goes to the estimate's variable "Surface".
        book.defineName(QStringLiteral("WRITE_Surface"), QLatin1Char('\'') + book.sheetName(1) + QStringLiteral("'!$B$2"));
        // Each row starts with the quantity, then the description and the reference; the folder
        // number and the price list come in the seventh and eighth columns. The quantity 0 is what
        // keeps the stud out of the minute.
        const QStringList rows[] = {{"=Hauteur*2", "Rail 48", "R48", "", "", "", "1", "Tarif.KZB", msg(5171)},
                                    {"0", "Montant 48", "M48", "", "", "", "1", "Tarif.KZB", msg(5171)},
                                    {"1", "Plaque BA13", "BA13", "", "", "", "1", "Tarif.KZB", msg(5171)}};
        // The lines start at row 3 of the second page. They are written with setEntry and not
        // setText because "=Hauteur*2" has to become a formula.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < rows[row].size(); ++column)
                book.setEntry(2, row + 3, column + 1, rows[row].at(column));
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Cloisons.GRP"));
        // "Porte 83" also has stored lines, the door and its hardware. With a sheet in XtendedCalc
        // these do not go in; the lines of the sheet take their place.
        library.execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ? WHERE GroupName = ?"),
                        {db::Value(book.toBytes()), QStringLiteral("Porte 83")});
    }
    // The estimate is opened by the menu command and not with openMinuteOf, because the test first
    // needs it without a minute on view.
    m_prompts->queueFile(partitionsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    {
        // The estimate's variables: the height, and the surface the group computes.
        EnvironmentVariables &variables = environmentVariables(estimate());
        variables.EnvVarNames[0] = QStringLiteral("Hauteur");
        // The values are kept as text in the user's notation, so 2.5 is written with the local
        // decimal separator.
        variables.EnvVarValues[0] = DotToDecimalSeparator(QStringLiteral("2.5"));
        variables.EnvVarNames[1] = QStringLiteral("Surface");
        variables.EnvVarValues[1] = QStringLiteral("0");
        LoadENVVar(estimate());
    }
    // While the estimate shows no minute, the insertion is out of reach (its
    // tool hidden and greyed out): the sheet's value is not handed back.
    clickTask(QStringLiteral("Cloisons"));
    ListGroupMatrix &browser = openLibrary();
    selectGroup(browser, QStringLiteral("Porte 83"));
    expectDisabled(browser, "ID_InsertGroup");
    // Selecting the group must not change the variable; "Surface" still has its first value.
    EXPECT_EQ(environmentVariables(estimate()).EnvVarValues[1], "0");
    click("ID_Minutes");
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    selectGroup(browser, QStringLiteral("Porte 83"));
    clickTool(browser, "ID_InsertGroup");
    settle();
    // With Hauteur at 2.5 the rail is 2.5 x 2 = 5, the stud with quantity 0 gives no line, and the
    // board keeps its 1.
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Cloison sur mesure", "1", "0"},
                                                 {"Rail 48", "5", "3.1"},
                                                 {"Plaque BA13", "1", "6.9"},
                                                 {"Dépose cloison existante", "1", "150"}}))
        << m_prompts->messageTexts().join('|').toStdString();
    // 2.5 x 4 = 10, written to the variable by the insertion.
    EXPECT_EQ(environmentVariables(estimate()).EnvVarValues[1], "10");
    browser.close();
    settle();
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Maison Dupont.DVZ"))));
    EXPECT_EQ(environmentVariables(estimate()).EnvVarValues[1], "10");
    // The reopened estimate does not show the minute by itself, so the task and then the minute
    // are chosen before the lines are read.
    clickTask(QStringLiteral("Cloisons"));
    click("ID_Minutes");
    EXPECT_EQ(minuteLines().size(), 4);
}

// The check reads the group library and its price lists without inserting anything, so a new,
// empty estimate is enough.
TEST_F(GroupInsertionStory, TheGroupCheckListsTheLineWhoseArticleIsMissing)
{
    startProgram();
    libraries();
    newEstimate(QStringLiteral("Contrôle.DVZ"));
    ListGroupMatrix &browser = openLibrary();
    OpenedFiles opened;

    // The group shown only ("Bandes", whose lines all resolve): nothing to report.
    selectGroup(browser, QStringLiteral("Bandes"));
    // The check first asks for its range: No takes the group shown, Yes the whole library.
    m_prompts->queueAnswer(MessageAnswer::No);
    clickTool(browser, "ID_CheckGroup");
    // With nothing to report, the user gets a message and no file is opened.
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(5241));
    EXPECT_TRUE(opened.opened.isEmpty());

    // Every group: the report lists the hardware line of "Porte 83" and is opened.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickTool(browser, "ID_CheckGroup");
    ASSERT_EQ(opened.opened.size(), 1);
    QFile report(opened.opened.first());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    // The report is UTF-8 text with CR LF line ends, so it is split at both characters together.
    const QStringList lines = QString::fromUtf8(report.readAll()).split(QStringLiteral("\r\n"));
    // Each group has a heading with its reference and its name in capitals, then an empty line and
    // the result. Message 3058 is the result of a group without a problem.
    EXPECT_EQ(lines.mid(0, 4), QStringList({"", "ZB / BANDES", "", msg(3058)}));
    const qsizetype door = lines.indexOf(QStringLiteral("PO83 / PORTE 83"));
    // indexOf gives -1 when the heading is missing, so this check also protects the access to door
    // + 2 below.
    ASSERT_GT(door, 0);
    // The entry names the description, the reference and the list that was searched, with its
    // folder number.
    EXPECT_TRUE(lines.at(door + 2).startsWith(QStringLiteral("Quincaillerie / Q1 (01 - Tarif.KZB)")));
    EXPECT_EQ(lines.filter(QStringLiteral("Quincaillerie")).size(), 1);
    EXPECT_EQ(lines.count(msg(3058)), 2); // "Bandes" and "Cloison 72/48"
    browser.close();
    settle();
}

TEST_F(GroupInsertionStory, AGroupWithoutLinesGoesInOnlyWhenTheUserSaysSo)
{
    startProgram();
    libraries();
    // The lump sum's only line is a sub-group that holds nothing; the estimate
    // does not keep sub-groups as headings, so no line is left to insert.
    makeGroupDatabase(PathTable.value(1), QStringLiteral("Divers.GRP"),
                      {{QStringLiteral("Forfait nettoyage"), QStringLiteral("NET"), QStringLiteral("ft"), 0,
                        {{QStringLiteral("Vide"), QStringLiteral("VI"), 1, QStringLiteral("Divers.GRP")}}},
                       {QStringLiteral("Vide"), QStringLiteral("VI"), QStringLiteral("u"), 0, {}}});
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    // Divers.GRP lies beside Cloisons.GRP in folder 1, so libraries() has to have set the folder
    // first.
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Divers.GRP"));
    selectGroup(browser, QStringLiteral("Forfait nettoyage"));

    // Asked whether to insert a group without lines, the user says no: nothing goes in.
    m_prompts->queueAnswer(MessageAnswer::No);
    clickTool(browser, "ID_InsertGroup");
    settle();
    // The question is made of two messages with an empty line between them. After No, even the
    // group's head line stays out.
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(3930) + QStringLiteral("\n\n") + msg(6115));
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Dépose cloison existante", "1", "150"}}));

    // Asked again, yes: the group's line goes in alone.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickTool(browser, "ID_InsertGroup");
    settle();
    // With the quantity 1 and no price of its own, the head line is all that the group adds.
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Forfait nettoyage", "1", "0"}, {"Dépose cloison existante", "1", "150"}}))
        << m_prompts->messageTexts().join('|').toStdString();
    browser.close();
    settle();

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(dataFile(QStringLiteral("Maison Dupont.DVZ")), QStringLiteral("Cloisons")));
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Forfait nettoyage", "1", "0"}, {"Dépose cloison existante", "1", "150"}}));
}

TEST_F(GroupInsertionStory, AnEmptyGroupIsToldByItsNameAndTheNextMarkedGroupGoesIn)
{
    startProgram();
    libraries();
    // The rail's entry names no price list, yet it is priced at 3.1 below, the price in the
    // Tarif.KZB of folder 1.
    makeGroupDatabase(PathTable.value(1), QStringLiteral("Divers.GRP"),
                      {{QStringLiteral("Rail posé"), QStringLiteral("RP"), QStringLiteral("ml"), 0,
                        {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 1}}},
                       {QStringLiteral("Vide"), QStringLiteral("VI"), QStringLiteral("u"), 0, {}},
                       {QStringLiteral("Calcul vide"), QStringLiteral("CV"), QStringLiteral("u"), 0, {}}});
    {
        // "Calcul vide" computes its lines, but its sheet holds none.
        sheet::Workbook book;
        while (book.sheetCount() < 2)
            book.insertSheets(book.sheetCount() + 1, 1);
        // Both pages hold some text, so the workbook itself is not empty. The text stands in row 1
        // of the second page and must not be taken for a line.
        book.setText(1, 1, 1, QStringLiteral("Longueur"));
        book.setText(2, 1, 1, QStringLiteral("Lignes"));
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Divers.GRP"));
        library.execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ? WHERE GroupName = ?"),
                        {db::Value(book.toBytes()), QStringLiteral("Calcul vide")});
    }
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Divers.GRP"));

    // "Rail posé" marked with 3, then the empty group: the empty one comes
    // first, is told by its name, and the insertion goes on with the next.
    selectGroup(browser, QStringLiteral("Rail posé"));
    QTest::keyClick(&browser.groupList(), Qt::Key_3, Qt::ControlModifier);
    selectGroup(browser, QStringLiteral("Vide"));
    QTest::keyClick(&browser.groupList(), Qt::Key_1, Qt::ControlModifier);
    ASSERT_EQ(browser.markCount(), 2);
    clickTool(browser, "ID_InsertGroup");
    settle();
    const QList<ScriptedPrompts::Call> &calls = m_prompts->calls();
    // Guards the calls.last() below, which needs at least one call.
    ASSERT_FALSE(calls.isEmpty());
    // The whole list is compared, so this also shows that no other box appeared. No answer was
    // queued, because the box only informs.
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(1143) + QStringLiteral(" Vide")});
    EXPECT_EQ(calls.last().message.title, msg(5239));
    EXPECT_EQ(calls.last().message.icon, MessageIcon::Information);
    // The marked 3 times the line's 1 gives 3 rails; the empty group leaves no head line.
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Rail posé", "3", "0"}, {"Rail 48", "3", "3.1"},
                                                 {"Dépose cloison existante", "1", "150"}}));
    // The mark of the empty group is cleared too, although nothing was inserted for it.
    EXPECT_EQ(browser.markCount(), 0);

    // Alone, shown and not marked: told again, nothing goes in.
    selectGroup(browser, QStringLiteral("Vide"));
    clickTool(browser, "ID_InsertGroup");
    settle();
    // The message list grows through the whole test: this is the second notice. The later checks
    // therefore skip the first two with mid(2).
    EXPECT_EQ(m_prompts->messageTexts().size(), 2);
    EXPECT_EQ(minuteLines().size(), 3);
    // A group computing its lines whose sheet holds none is told the same way,
    // nothing asked about its quantities.
    selectGroup(browser, QStringLiteral("Calcul vide"));
    clickTool(browser, "ID_InsertGroup");
    settle();
    // An Information box and no question: without lines, no quantity has to be asked for.
    EXPECT_EQ(m_prompts->messageTexts().mid(2), QStringList{msg(1143) + QStringLiteral(" Calcul vide")});
    EXPECT_EQ(minuteLines().size(), 3);

    // The check of every group lists them, without a box.
    OpenedFiles opened;
    m_prompts->queueAnswer(MessageAnswer::Yes);
    clickTool(browser, "ID_CheckGroup");
    EXPECT_EQ(m_prompts->messageTexts().size(), 4); // the question of the check only
    ASSERT_EQ(opened.opened.size(), 1);
    QFile report(opened.opened.first());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(report.readAll()).split(QStringLiteral("\r\n"));
    const qsizetype empty = lines.indexOf(QStringLiteral("VI / VIDE"));
    ASSERT_GT(empty, 0);
    // The report uses the same sentence as the box, two lines below the group's heading.
    EXPECT_EQ(lines.at(empty + 2), msg(1143) + QStringLiteral(" Vide"));
    browser.close();
    settle();

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Maison Dupont.DVZ"))));
    clickTask(QStringLiteral("Cloisons"));
    click("ID_Minutes");
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Rail posé", "3", "0"}, {"Rail 48", "3", "3.1"},
                                                 {"Dépose cloison existante", "1", "150"}}));
}

TEST_F(GroupInsertionStory, TheMatchKeyBoxesChooseHowALinesArticleIsFound)
{
    startProgram();
    libraries();
    // The line's reference is an old one the price list no longer holds.
    makeGroupDatabase(PathTable.value(1), QStringLiteral("Divers.GRP"),
                      {{QStringLiteral("Rail seul"), QStringLiteral("RS"), QStringLiteral("ml"), 0,
                        {{QStringLiteral("Rail 48"), QStringLiteral("R48-ANCIEN"), 2, QStringLiteral("Tarif.KZB")}}}});
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Divers.GRP"));
    selectGroup(browser, QStringLiteral("Rail seul"));
    QCheckBox *keys[5];
    // The five boxes are the keys for matching an article, and a new browser starts with them all
    // ticked. Number 1 is the reference.
    for (int n = 0; n < 5; ++n) {
        keys[n] = browser.findChild<QCheckBox *>(QStringLiteral("SSCheck1_%1").arg(n));
        ASSERT_TRUE(keys[n] && keys[n]->isVisible() && keys[n]->isEnabled() && keys[n]->isChecked()) << n;
    }
    // Clicks the box at the left edge and not the middle of the widget, which a wide box may
    // ignore.
    const auto tick = [](QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); };

    // Every key: the article is not found; the user goes on, the line keeps no price.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    // With every key ticked the description fits, but "R48-ANCIEN" does not, and one mismatch is
    // enough to find no article.
    clickTool(browser, "ID_InsertGroup");
    settle();
    // The line goes in with its quantity of 2 and its stored description, but at price 0.
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Rail seul", "1", "0"}, {"Rail 48", "2", "0"},
                                                 {"Dépose cloison existante", "1", "150"}}));
    // The undo brings the minute back to its one line, so the second attempt can be compared by
    // itself.
    click("ID_Annuler");
    settle();

    // The reference unticked: the article is found by its description, priced afresh.
    tick(keys[1]);
    EXPECT_FALSE(keys[1]->isChecked());
    snapshotOf(browser, "group_match_keys");
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    clickTool(browser, "ID_InsertGroup");
    settle();
    // The same group line as before now gets the price of "Rail 48", 3.1.
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Rail seul", "1", "0"}, {"Rail 48", "2", "3.1"},
                                                 {"Dépose cloison existante", "1", "150"}}))
        << m_prompts->messageTexts().join('|').toStdString();

    // The last ticked box cannot be unticked: the user is told, it stays ticked.
    for (int n : {0, 2, 3})
        tick(keys[n]);
    // Box 1 was unticked earlier and 0, 2 and 3 just now, so box 4 is the last one ticked. The
    // count is taken first to show that the click brings exactly one message.
    const qsizetype told = m_prompts->messageTexts().size();
    tick(keys[4]);
    EXPECT_TRUE(keys[4]->isChecked());
    ASSERT_EQ(m_prompts->messageTexts().size(), told + 1);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(3172));
    browser.close();
    settle();

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(dataFile(QStringLiteral("Maison Dupont.DVZ")), QStringLiteral("Cloisons")));
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Rail seul", "1", "0"}, {"Rail 48", "2", "3.1"},
                                                 {"Dépose cloison existante", "1", "150"}}));
    // Opened again, the browser looks up by every key.
    ListGroupMatrix &again = openGroupLibrary(1, QStringLiteral("Divers.GRP"));
    for (int n = 0; n < 5; ++n)
        EXPECT_TRUE(again.findChild<QCheckBox *>(QStringLiteral("SSCheck1_%1").arg(n))->isChecked()) << n;
    again.close();
    settle();
}

TEST_F(GroupInsertionStory, WhileMarkedGroupsGoInTheOtherWindowsStayDisabled)
{
    startProgram();
    libraries();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    ListGroupMatrix &browser = openLibrary();
    PromptsSeeing prompts;
    // One entry is added for each question, so the length of the list also tells how often the
    // program asked.
    QList<bool> reachable;
    // Neither the estimate nor the browser's own list, search box and bar
    // can be reached, and the browser stays open if the user tries to close it.
    QList<bool> browserReachable;
    // Runs while a question is open, in the middle of the insertion. The browser counts as
    // reachable if any one of its parts is enabled or if it agrees to close. close() is a real
    // attempt and is tried only after the others turn out to be disabled; it returns false when
    // the browser refuses.
    prompts.seen = [&] {
        reachable << window().isEnabled();
        browserReachable << (browser.groupList().isEnabled() || browser.searchBox().isEnabled()
                             || browser.commandBar().isEnabled() || browser.close());
    };
    // The previous prompts are kept because they must be put back: the ones used here are local to
    // this test and end with it.
    UserPrompts *storys = setPrompts(&prompts);
    // The groups are marked anew before each attempt that should insert both. "Porte 83" is marked
    // last and therefore goes in first.
    const auto markBoth = [&] {
        selectGroup(browser, QStringLiteral("Cloison 72/48"));
        QTest::keyClick(&browser.groupList(), Qt::Key_1, Qt::ControlModifier);
        selectGroup(browser, QStringLiteral("Porte 83"));
        QTest::keyClick(&browser.groupList(), Qt::Key_1, Qt::ControlModifier);
        ASSERT_EQ(browser.markCount(), 2);
    };

    // The hardware line of "Porte 83" is not in the price list: asked midway, the
    // user stops. Nothing of the estimate could be reached meanwhile; it can again.
    markBoth();
    prompts.queueAnswer(MessageAnswer::No);
    clickTool(browser, "ID_InsertGroup");
    settle();
    // Exactly one question came, and the estimate's window was disabled while it was open.
    EXPECT_EQ(reachable, QList<bool>{false});
    EXPECT_EQ(browserReachable, QList<bool>{false});
    // Stopping midway must enable the windows again just as a finished insertion does.
    EXPECT_TRUE(window().isEnabled());
    EXPECT_TRUE(toolEnabled("ID_Save"));
    EXPECT_TRUE(browser.groupList().isEnabled());
    EXPECT_TRUE(browser.commandBar().isEnabled());

    // Asked again, the user goes on: both groups go in, and the windows come back.
    reachable.clear();
    prompts.queueAnswer(MessageAnswer::Yes);
    clickTool(browser, "ID_InsertGroup");
    settle();
    EXPECT_EQ(reachable, QList<bool>{false});
    EXPECT_TRUE(window().isEnabled());
    EXPECT_TRUE(toolEnabled("ID_Save"));
    // From here on the program asks through the story's own prompts again, before the estimate is
    // saved and closed.
    setPrompts(storys);
    // "Cloison 72/48" gives 5 lines with its head, "Porte 83" gives 3, and the old line makes 9.
    // Anything left from the stopped attempt would raise the count.
    EXPECT_EQ(minuteLines().size(), 9);
    browser.close();
    settle();
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(dataFile(QStringLiteral("Maison Dupont.DVZ")), QStringLiteral("Cloisons")));
    EXPECT_EQ(minuteLines().size(), 9);
}

TEST_F(GroupInsertionStory, AGroupThatContainsItselfIsRefusedAndNothingGoesIn)
{
    startProgram();
    PathTable[1] = dataFile(QStringLiteral("Bases/"));
    QDir().mkpath(PathTable.value(1));
    // The group's only line is a sub-group with its own name in its own library, so expanding it
    // would never come to an end.
    makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                      {{QStringLiteral("Boucle"), QStringLiteral("B1"), QStringLiteral("u"), 0,
                        {{QStringLiteral("Boucle"), QStringLiteral("B1"), 1, QStringLiteral("Cloisons.GRP")}}}});
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    ListGroupMatrix &browser = openLibrary();
    clickTool(browser, "ID_InsertGroup");
    settle();
    // Only the beginning is compared, since the message may go on after the text of 7204.
    EXPECT_TRUE(m_prompts->messageTexts().last().startsWith(msg(7204)));
    // Not even the head line of the refused group is left in the minute.
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Dépose cloison existante", "1", "150"}}));
    browser.close();
    settle();
}

TEST_F(GroupInsertionStory, TheProgressPanelShowsWhatTheLineAskedForWhenItsArticleIsMissing)
{
    startProgram();
    libraries();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    ListGroupMatrix &browser = openLibrary();
    GroupTransferPanel &panel = browser.transferPanel();
    EXPECT_FALSE(panel.isVisible());
    PromptsSeeing prompts;
    // The panel is hidden again when the insertion ends, so its state is copied while the question
    // is open and checked afterwards.
    struct Seen
    {
        bool shown, covers, problem;
        QStringList asked, found;
        QString progress, status;
    };
    QList<Seen> seen;
    prompts.seen = [&] {
        // The panel covers the browser when its geometry contains the browser's whole area; the
        // two can be compared because the panel's position is given in the browser's own
        // coordinates.
        Seen now{panel.isVisible(), panel.geometry().contains(browser.rect()), panel.statusIsProblem(), {}, {}, panel.progressText(),
                 panel.statusText()};
        // The panel has seven fields for what the line asks and nine for what was found.
        for (int i = 0; i < 7; ++i)
            now.asked << panel.asked(i);
        for (int i = 0; i < 9; ++i)
            now.found << panel.foundText(i);
        seen << now;
        snapshotOf(browser, "group_transfer_panel");
    };
    UserPrompts *storys = setPrompts(&prompts);

    // "Porte 83": the door is found, the hardware is not. When the question
    // comes, the panel over the browser shows the second line of two, what it
    // asked for, nothing found, and the problem in red.
    selectGroup(browser, QStringLiteral("Porte 83"));
    prompts.queueAnswer(MessageAnswer::Yes);
    clickTool(browser, "ID_InsertGroup");
    settle();
    setPrompts(storys);
    // This must be fatal, because the checks below read seen[0].
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].shown);
    EXPECT_TRUE(seen[0].covers);
    // The folder as far as it fits: its end.
    const QString folder = PathTable.value(1);
    // The folder field takes 48 characters. A longer path is shown as an ellipsis and its last 47
    // characters, 1 + 47 = 48.
    EXPECT_EQ(seen[0].asked, QStringList({"Tarif.KZB", folder.size() > 48 ? QStringLiteral("…") + folder.right(47) : folder,
                                          "Quincaillerie", "Q1", "", "", ""}));
    // The door of the first line was found, so these fields must have been emptied again before
    // the second line.
    EXPECT_EQ(seen[0].found, QStringList(9, QString()));
    // The progress counts the group's two stored lines, without the head line.
    EXPECT_EQ(seen[0].progress, "2 / 2");
    EXPECT_EQ(seen[0].status, msg(1049));
    EXPECT_TRUE(seen[0].problem);
    // Done, the panel leaves the browser.
    EXPECT_FALSE(panel.isVisible());
    // After Yes the missing line still goes in, at price 0.
    EXPECT_EQ(minuteLines(), (QList<QStringList>{{"Porte 83", "1", "0"}, {"Bloc-porte 83", "1", "120"},
                                                 {"Quincaillerie", "1", "0"}, {"Dépose cloison existante", "1", "150"}}));
    browser.close();
    settle();
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Maison Dupont.DVZ"))));
    clickTask(QStringLiteral("Cloisons"));
    click("ID_Minutes");
    EXPECT_EQ(minuteLines().size(), 4);
}

TEST_F(GroupInsertionStory, AnIntelliGroupHandsItsComputedColumnToASubGroupThatComputesItsLines)
{
    startProgram();
    libraries();
    // The stored lines all have a quantity of 1. Where a sheet computes the lines this 1 must not
    // appear, which tells the two ways apart.
    makeGroupDatabase(PathTable.value(1), QStringLiteral("Calculs.GRP"),
                      {{QStringLiteral("Cloison sur mesure"), QStringLiteral("CSM"), QStringLiteral("m²"), 0,
                        {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 1}}},
                       {QStringLiteral("Bandes calculées"), QStringLiteral("BC"), QStringLiteral("ml"), 0,
                        {{QStringLiteral("Bande à joint"), QStringLiteral("BJ"), 1}}},
                       {QStringLiteral("Cloison simple"), QStringLiteral("CS"), QStringLiteral("m²"), 0,
                        {{QStringLiteral("Bandes calculées"), QStringLiteral("BC"), 1, QStringLiteral("Calculs.GRP")}}}});
    {
        // The wall computes its length (AD1 = Hauteur x 2) and hands it to
        // "Bandes calculées", which gets it in AE and asks for 3 bands a metre.
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Calculs.GRP"));
        // Column 30 is AD. The last two entries of the first row, "AD" and "AE", name the column
        // the value is taken from and the column of the sub-group's sheet that receives it.
        library.execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ? WHERE GroupName = ?"),
                        {db::Value(groupSheetBytes({{30, "=Hauteur*2"}},
                                                   {{"1", "Bandes calculées", "BC", "", "", "", "1", "Calculs.GRP", msg(5171), "", "", "",
                                                     "", "", "AD", "AE"},
                                                    {"=Hauteur", "Rail 48", "R48", "", "", "", "1", "Tarif.KZB", msg(5171)}})),
                         QStringLiteral("Cloison sur mesure")});
        // The sub-group has no value of its own in AE1; its formula depends on the one handed
        // down.
        library.execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ? WHERE GroupName = ?"),
                        {db::Value(groupSheetBytes({}, {{"=S1!AE1*3", "Bande à joint", "BJ", "", "", "", "1", "Tarif.KZB", msg(5171)}})),
                         QStringLiteral("Bandes calculées")});
    }
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(partitionsEstimate(), QStringLiteral("Cloisons")));
    {
        EnvironmentVariables &variables = environmentVariables(estimate());
        variables.EnvVarNames[0] = QStringLiteral("Hauteur");
        // Set before the insertion, because the sheet's "Hauteur" takes its value from here.
        variables.EnvVarValues[0] = DotToDecimalSeparator(QStringLiteral("2.5"));
        LoadENVVar(estimate());
    }
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Calculs.GRP"));
    selectGroup(browser, QStringLiteral("Cloison sur mesure"));
    clickTool(browser, "ID_InsertGroup");
    settle();
    // 2,5 x 2 = 5 m of wall, 3 bands a metre: 15, not the sub-group's stored 1.
    const QList<QStringList> inserted = {{"Cloison sur mesure", "1", "0"}, {"Bande à joint", "15", "0.4"},
                                         {"Rail 48", "2.5", "3.1"}, {"Dépose cloison existante", "1", "150"}};
    EXPECT_EQ(minuteLines(), inserted) << m_prompts->messageTexts().join('|').toStdString();
    // Nothing was asked or told so far, so the message expected further down is the only one of
    // the whole test.
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty());

    // Under a group without a sheet, the sub-group is handed nothing: the
    // user is told, and its stored line goes in.
    clickCell(minuteRowShowing(QStringLiteral("Dépose cloison existante")), 2);
    selectGroup(browser, QStringLiteral("Cloison simple"));
    clickTool(browser, "ID_InsertGroup");
    settle();
    // The sub-group does have a sheet, but its parent has none to hand a value from. The user is
    // told once, and the line goes in with the stored quantity 1.
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(7556)});
    browser.close();
    settle();
    // The second group goes in above the clicked line, so its two lines stand between the three
    // inserted before and the old line.
    const QList<QStringList> all = inserted.mid(0, 3) + QList<QStringList>{{"Cloison simple", "1", "0"}, {"Bande à joint", "1", "0.4"}}
                                   + inserted.mid(3);
    EXPECT_EQ(minuteLines(), all);

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Maison Dupont.DVZ"))));
    // Both band lines are read in the order of the minute: the computed 15 first, then the stored
    // 1.
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT Description, Quantity FROM Minute WHERE Description = 'Bande à joint' ORDER BY LineNumber")),
              (QList<QStringList>{{"Bande à joint", "15"}, {"Bande à joint", "1"}}));
    clickTask(QStringLiteral("Cloisons"));
    click("ID_Minutes");
    EXPECT_EQ(minuteLines(), all);
}

} // namespace
} // namespace kz
