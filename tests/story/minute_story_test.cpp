// A contractor receives a colleague's estimate whose foundations carry a long
// minute. He opens it, selects the task in the tree, switches to the minute
// with the bar's view tool, scrolls the 2,000 lines with the wheel, opens
// another task's minute from the tree and goes back to the task manager.

#include "story.h"

#include <QTabBar>

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/environment/environment_storage.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/startup/news_windows.h"
#include "estimating/startup/rorev.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/tree/tree_view.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace kz;

namespace {

constexpr int kLongMinute = 2000;

class MinuteStory : public Story
{
protected:
    // The colleague's estimate: "Fondations" with a 2,000-line minute and
    // "Murs" with two lines, under "Gros oeuvre".
    QString colleaguesEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Colleague.DEV"),
                                          {{"0100000000000000", 0, ""},
                                           {"0101000000000000", 1, "Gros oeuvre"},
                                           {"0101010000000000", 2, "Fondations"},
                                           {"0101020000000000", 3, "Murs"}},
                                          "m3");
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        const QString insert = QStringLiteral(
            "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
            "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute, Quantity, PricePerUnit) "
            "VALUES (?, ?, ?, 'u', '', '', '', '', '', '', '', ?, ?, ?)");
        workspace.beginTrans();
        for (int line = 0; line <= kLongMinute; ++line)
            database.execute(insert, {QStringLiteral("0101010000000000"), line,
                                      line ? QStringLiteral("Ligne %1").arg(line) : QString(), line, 1, 2});
        for (int line = 0; line <= 2; ++line)
            database.execute(insert, {QStringLiteral("0101020000000000"), line,
                                      line ? QStringLiteral("Parpaing %1").arg(line) : QString(), line, 3, 4});
        workspace.commitTrans();
        database.close();
        return path;
    }

    // What the user does in the bookmark removal dialog, once its list is
    // filled and its buttons can be clicked.
    void inRemovalDialog(std::function<void(QWidget &)> act)
    {
        inNextModalWindow([act](QWidget &dialog) {
            auto *remove = dialog.findChild<QPushButton *>(QStringLiteral("Command1"));
            ASSERT_TRUE(remove);
            EXPECT_FALSE(remove->isEnabled()) << "the buttons wait for the list";
            ASSERT_TRUE(QTest::qWaitFor([remove] { return remove->isEnabled(); }, 15000));
            act(dialog);
        }, "kz::RemoveBookmark");
    }

    QString lineUnderCursor()
    {
        return shown(grid().activeRow(), columnHeaded(msg(4441)));
    }

    // A label of the window as the user reads it.
    QString label(const char *name)
    {
        const QLabel *found = window().findChild<QLabel *>(QString::fromLatin1(name));
        return found && found->isVisibleTo(&window()) ? found->text() : QStringLiteral("(not shown)");
    }

    // The row of the sheet shown whose first column reads `text`; 0 when none.
    int rowShowing(const QString &text)
    {
        const sheet::Workbook &book = *grid().workbook();
        for (int row = 1; row <= book.lastRow(book.currentSheet()); ++row) {
            if (shown(row, 1).trimmed() == text)
                return row;
        }
        return 0;
    }

    // The hatching the user sees in the cell (row, column) of the bill.
    sheet::CellFormat billLook(int row, int column)
    {
        return estimate().quotation().format(2, row, column);
    }
};

} // namespace

TEST_F(MinuteStory, TheUserOpensATaskMinuteFromTheTreeAndScrollsALongMinute)
{
    startProgram();
    const QString path = colleaguesEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    snapshot("1-task-manager");

    clickTask(QStringLiteral("Fondations"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    ASSERT_GT(columnHeaded(msg(4441)), 3) << "the description column is shown";
    EXPECT_EQ(lineUnderCursor(), QStringLiteral("Ligne 1"));
    snapshot("2-minute-of-fondations");

    for (int turn = 0; turn < 10; ++turn)
        turnWheel(-1);
    EXPECT_EQ(lineUnderCursor(), QStringLiteral("Ligne 31"));
    turnWheel(2);
    EXPECT_EQ(lineUnderCursor(), QStringLiteral("Ligne 25"));
    snapshot("3-minute-scrolled");

    // Another task from the tree: the minute switches to it.
    clickTask(QStringLiteral("Murs"));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(estimate().document().TaskCurrentlyOpen, QStringLiteral("0101020000000000"));
    // The window's loading ends meanwhile (its view tabs come on): the tree
    // stays on the task whose minute shows.
    ASSERT_TRUE(waitUntil([&] { return window().findChild<QTabBar *>(QStringLiteral("TabStrip1_1"))->isEnabled(); }));
    EXPECT_EQ(selectedTask().trimmed(), QStringLiteral("Murs"));
    EXPECT_EQ(lineUnderCursor(), QStringLiteral("Parpaing 1"));
    snapshot("4-minute-of-murs");

    click("ID_Gestionnairedeposte");
    EXPECT_EQ(window().TheWhereAmI(), View::A);
    EXPECT_EQ(shown(rowOfTask(QStringLiteral("Murs")), 1).trimmed(), QStringLiteral("Murs"));
    snapshot("5-back-to-the-task-manager");
}

TEST_F(MinuteStory, ThePanelUnderTheMinuteNamesItsTotalsAndTheTreeTipsATask)
{
    startProgram();
    m_prompts->queueFile(colleaguesEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    // The colleague's estimate holds no stored sheets: it was built from its
    // tasks on opening, and its prices wait for the calculation.
    click("ID_SommePR");
    clickTask(QStringLiteral("Murs"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    snapshot("panel-1-minute-of-murs");

    // The captions say what each total is.
    EXPECT_EQ(label("Info0"), QStringLiteral("Quantité"));
    EXPECT_EQ(label("Info7"), QStringLiteral("Fournitures"));
    EXPECT_EQ(label("Info8"), QStringLiteral("Heures"));
    EXPECT_EQ(label("Info9"), QStringLiteral("Main-d'œuvre"));
    EXPECT_EQ(label("Info10"), QStringLiteral("Prix de revient"));
    EXPECT_EQ(label("Info11"), QStringLiteral("Taux horaire"));
    EXPECT_EQ(label("Info12"), QStringLiteral("N° de ligne"));
    EXPECT_EQ(label("Label8"), QStringLiteral("Propriétaire :"));
    EXPECT_TRUE(label("ShowTotal1").endsWith(QStringLiteral(" h"))) << label("ShowTotal1").toStdString();
    EXPECT_EQ(label("ShowInfo14"), QStringLiteral("Parpaing 1")) << "the line under the cursor";
    EXPECT_EQ(label("ShowInfo17"), QStringLiteral("1"));

    // Resting the pointer on a task of the tree shows its name in the tip box.
    tree::TreeView &tree = treeView();
    QModelIndex fondations;
    for (int row = 0; !fondations.isValid() && row < tree.model()->rowCount(); ++row) {
        const QModelIndex top = tree.model()->index(row, 0);
        const auto matches = tree.model()->match(tree.model()->index(0, 0, top), Qt::DisplayRole,
                                                 QStringLiteral("Fondations"), 1, Qt::MatchRecursive);
        if (!matches.isEmpty())
            fondations = matches.first();
    }
    ASSERT_TRUE(fondations.isValid());
    // The news of this version, shown over the tree at the first command,
    // are closed first, as the user would before pointing at what they cover.
    if (WhatsNew *shown = program().findChild<WhatsNew *>()) {
        const QPointer<WhatsNew> news(shown);
        shown->close();
        ASSERT_TRUE(waitUntil([&news] { return !news || !news->isVisible(); }));
    }
    // The pointer moves as the window system reports it: on X, a pointer
    // only set somewhere tells the window it came in, not that it moved.
    const QPoint onFondations = tree.viewport()->mapTo(tree.window(), tree.visualRect(fondations).center());
    QTest::mouseMove(tree.window()->windowHandle(), onFondations + QPoint(0, 2));
    QTest::mouseMove(tree.window()->windowHandle(), onFondations);
    waitUntil([this] {
        const auto *tip = window().findChild<QLabel *>(QStringLiteral("MText2"));
        return tip && tip->isVisible();
    });
    EXPECT_EQ(label("MText2"), QStringLiteral("Fondations - ")) << "the task's label, then its third lines";
    snapshot("panel-2-tip-of-fondations");
}

TEST_F(MinuteStory, TheMarkerPenColoursARowOfTheBillThatStaysColouredAfterSaving)
{
    startProgram();
    const QString path = colleaguesEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Bordereau");
    ASSERT_EQ(window().TheWhereAmI(), View::B);
    const int murs = rowShowing(QStringLiteral("Murs"));
    ASSERT_GT(murs, 2) << "the bill shows the task";

    click("ID_Jaune");
    clickCell(murs, 2);
    ASSERT_TRUE(waitForWindow());
    for (int column = 1; column <= 4; ++column) {
        EXPECT_EQ(billLook(murs, column).pattern, 2) << column;
        EXPECT_EQ(qRed(billLook(murs, column).patternForeground), 0xFF);
        EXPECT_EQ(qBlue(billLook(murs, column).patternForeground), 0x0F) << "yellow";
    }
    EXPECT_EQ(billLook(murs + 1, 2).pattern, billLook(murs - 1, 2).pattern) << "only the row clicked";
    snapshot("pen-1-murs-marked");

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    // The colleague's database was taken into the program's own archive.
    m_prompts->queueFile(dataFile(QStringLiteral("Colleague.DVZ")));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    click("ID_Bordereau");
    const int reopened = rowShowing(QStringLiteral("Murs"));
    ASSERT_EQ(reopened, murs);
    EXPECT_EQ(billLook(reopened, 3).pattern, 2) << "the mark was saved with the estimate";
    snapshot("pen-2-after-reopening");

    // The eraser takes it off again.
    click("ID_GommeStabilo");
    clickCell(reopened, 3);
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(billLook(reopened, 3).pattern, billLook(reopened - 1, 3).pattern);
}

// The user marks a line of "Murs" and one of "Fondations" with the Edit
// menu's bookmark command, goes back to each from the other task through the
// bar's bookmark list, finds both again after saving and reopening, then
// takes them away in the removal dialog: the chosen one, then all.
TEST_F(MinuteStory, BookmarksLeadBackToTheirLinesAreSavedWithTheEstimateAndAreRemovedInTheirDialog)
{
    const QString murs = QStringLiteral("Parpaing 2 [Murs]"), fondations = QStringLiteral("Ligne 3 [Fondations]");
    startProgram();
    const QString path = colleaguesEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_FALSE(toolEnabled("ID_Bookmark")) << "no bookmark yet";

    clickTask(QStringLiteral("Murs"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    QTest::keyClick(&grid(), Qt::Key_Down);
    ASSERT_EQ(lineUnderCursor(), QStringLiteral("Parpaing 2"));
    click("ID_AddBookmark");
    EXPECT_EQ(toolList("ID_Bookmark"), QStringList{murs});
    EXPECT_TRUE(toolEnabled("ID_Bookmark"));

    clickTask(QStringLiteral("Fondations"));
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(lineUnderCursor(), QStringLiteral("Ligne 1"));
    QTest::keyClick(&grid(), Qt::Key_Down);
    QTest::keyClick(&grid(), Qt::Key_Down);
    ASSERT_EQ(lineUnderCursor(), QStringLiteral("Ligne 3"));
    click("ID_AddBookmark");
    EXPECT_EQ(toolList("ID_Bookmark"), (QStringList{murs, fondations}));
    EXPECT_EQ(toolText("ID_Bookmark"), fondations) << "the new bookmark shows in the list";

    // From "Fondations", the first bookmark leads back to "Murs".
    choose("ID_Bookmark", 0);
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(estimate().document().TaskCurrentlyOpen, QStringLiteral("0101020000000000"));
    EXPECT_EQ(lineUnderCursor(), QStringLiteral("Parpaing 2"));
    snapshot("bookmark-reached");

    // Saved with the estimate, they are there when it is opened again.
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    const QString saved = QFile::exists(dataFile(QStringLiteral("Colleague.DVZ"))) ? dataFile(QStringLiteral("Colleague.DVZ")) : path;
    const QList<QStringList> stored = archiveRows(
        saved, QStringLiteral("SELECT OptionTextLabel, OptionTextValue FROM OptionsTextTable "
                              "WHERE OptionTextLabel LIKE 'Bookmark%' ORDER BY OptionTextLabel"));
    ASSERT_EQ(stored.size(), 25);
    EXPECT_TRUE(stored[0][1].endsWith(QStringLiteral("|") + murs)) << stored[0][1].toStdString();
    EXPECT_TRUE(stored[1][1].endsWith(QStringLiteral("|") + fondations)) << stored[1][1].toStdString();
    EXPECT_EQ(stored[2][1], QString());
    m_prompts->queueFile(saved);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(toolList("ID_Bookmark"), (QStringList{murs, fondations}));
    clickTask(QStringLiteral("Murs"));
    click("ID_Minutes");
    ASSERT_EQ(lineUnderCursor(), QStringLiteral("Parpaing 1"));
    choose("ID_Bookmark", 1);
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(estimate().document().TaskCurrentlyOpen, QStringLiteral("0101010000000000"));
    EXPECT_EQ(lineUnderCursor(), QStringLiteral("Ligne 3"));

    // The removal dialog: first the chosen bookmark, then all that are left.
    QStringList listed;
    inRemovalDialog([&listed](QWidget &dialog) {
        snapshotOf(dialog, "bookmark-removal");
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
        for (int row = 0; row < list->count(); ++row)
            listed << list->item(row)->text();
        list->setCurrentRow(0);
        dialog.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    });
    click("ID_RemoveBookmark");
    EXPECT_EQ(listed, (QStringList{murs, fondations}));
    EXPECT_EQ(toolList("ID_Bookmark"), QStringList{fondations});
    inRemovalDialog([](QWidget &dialog) { dialog.findChild<QPushButton *>(QStringLiteral("Command3"))->click(); });
    click("ID_RemoveBookmark");
    EXPECT_TRUE(toolList("ID_Bookmark").isEmpty());
    EXPECT_EQ(toolText("ID_Bookmark"), QString());
    EXPECT_FALSE(toolEnabled("ID_Bookmark"));
    // With none left, the dialog says so and closes.
    click("ID_RemoveBookmark");
    EXPECT_TRUE(m_prompts->messageTexts().contains(msg(1345))) << m_prompts->messageTexts().join('|').toStdString();
}

// The pen's marks are kept in no other place than the workbook stored in the
// estimate. The user marks "Murs" in the task manager and saves; reopened,
// he deletes "Fondations": the estimate's database at once holds the
// workbook without "Fondations" and with "Murs" still marked, before any
// save, so that an estimate recovered from the working copy after the
// program stopped keeps its marks and its tasks together.
TEST_F(MinuteStory, AMarkedEstimateStoresItsWorkbookAsSoonAsATaskIsDeleted)
{
    startProgram();
    const QString path = colleaguesEstimate();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    const int murs = rowOfTask(QStringLiteral("Murs"));
    ASSERT_GT(murs, 2);
    click("ID_Jaune");
    clickCell(murs, 2);
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(estimate().quotation().format(1, murs, 2).pattern, 2) << "the row is marked";

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(dataFile(QStringLiteral("Colleague.DVZ"))));
    clickTask(QStringLiteral("Fondations"));
    m_prompts->queueAnswer(MessageAnswer::Ok);
    click("ID_Détruireposte");
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(rowOfTask(QStringLiteral("Fondations")), 0) << m_prompts->messageTexts().join('|').toStdString();

    // What the estimate's database holds now, unsaved.
    db::Recordset table = estimate().WPRObject().openTable(QStringLiteral("EnvironTable"));
    table.moveFirst();
    table.moveNext();
    ASSERT_FALSE(table.eof()) << "the quotation workbook's record";
    sheet::Workbook stored;
    ASSERT_TRUE(readWorkbookBytes(stored, table.chunk(u"DataString", 0, table.byteSize(u"DataString"))));
    bool fondations = false;
    int storedMurs = 0;
    for (int row = 3; row <= stored.lastRow(1); ++row) {
        fondations = fondations || stored.text(1, row, 1) == QLatin1String("Fondations");
        if (stored.text(1, row, 1) == QLatin1String("Murs"))
            storedMurs = row;
    }
    EXPECT_FALSE(fondations) << "the stored workbook follows the deletion";
    ASSERT_GT(storedMurs, 2);
    EXPECT_EQ(stored.format(1, storedMurs, 2).pattern, 2) << "and keeps the mark";
}
