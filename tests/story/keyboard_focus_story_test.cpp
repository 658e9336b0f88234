// The keyboard goes where the user sees it go: to the window he clicked last,
// a price database browser beside the estimate included, and after the news
// window of a first start to the cell drawn as the sheet's cursor.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "estimating/startup/news_windows.h"
#include "estimating/startup/rorev.h"
#include "platform/sheetview/sheet_view.h"
#include "tests/support/group_databases.h"

#include <QApplication>
#include <QDir>
#include <QTableWidget>
#include <QTimer>

namespace kz {
namespace {

constexpr int kLabel = 1;
constexpr int kRootRow = 3;

class KeyboardFocusStory : public Story
{
protected:
    // Clicks the cell (row, column) of the estimate's sheet on screen.
    void clickSheetCell(int row, int column)
    {
        sheet::SheetView &view = grid();
        const sheet::RangeRect rect = view.rangeToTwips({row, column, row, column});
        ASSERT_TRUE(rect.shown) << row << "," << column;
        clickOnScreen(*view.viewport(), QPoint((rect.left + rect.width / 2) / 15, (rect.top + rect.height / 2) / 15));
    }
    // Clicks the cell (row, column) of a browser's table (0-based) on screen.
    static void clickTableCell(QTableWidget &table, int row, int column)
    {
        table.scrollToItem(table.item(row, column));
        clickOnScreen(*table.viewport(), table.visualItemRect(table.item(row, column)).center());
    }
    QString masonry()
    {
        return makeGroupDatabase(PathTable.value(1), QStringLiteral("Maçonnerie.GRP"),
                                 {{QStringLiteral("Mur parpaing 20"), QStringLiteral("MP20")},
                                  {QStringLiteral("Bandes"), QStringLiteral("ZB")},
                                  {QStringLiteral("Cloison 72/48"), QStringLiteral("CL72")}});
    }
    static int currentTableRow(QTableWidget &table) { return table.currentRow(); }
    // The estimate's cursor as the user sees it drawn.
    std::pair<int, int> drawnCursor() { return {grid().activeRow(), grid().activeColumn()}; }
};

} // namespace

TEST_F(KeyboardFocusStory, TheBrowserWindowClickedTakesTheKeyboardAtOnce)
{
    startProgram();
    plumbingPriceList();
    masonry();
    const QString path = newEstimate(QStringLiteral("Cuisine.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ListArtMatrix &articles = openArticleDatabase(1, QStringLiteral("Tarif Plomberie.kzb"));

    // Back in the estimate, then a click on an article: the typing goes to the browser.
    clickSheetCell(kRootRow, kLabel);
    ASSERT_EQ(windowWithKeyboard(), &program());
    const auto estimateCursor = drawnCursor();
    const int washbasin = browserRowShowing(articles, QStringLiteral("Lavabo 60 cm"));
    ASSERT_GT(washbasin, 0);
    clickTableCell(articles.grid(), washbasin - 1, 1);
    EXPECT_EQ(windowWithKeyboard(), &articles) << "the article browser clicked holds the keyboard";
    const int rowClicked = articles.currentRow();
    typeOnKeyboard({}, Qt::Key_Down);
    EXPECT_EQ(articles.currentRow(), rowClicked + 1) << "the arrow moved the browser's cursor";
    EXPECT_EQ(drawnCursor(), estimateCursor) << "the estimate's cursor stayed where it was";

    // The same with the group browser.
    clickSheetCell(kRootRow, kLabel);
    ASSERT_EQ(windowWithKeyboard(), &program());
    ListGroupMatrix &groups = openGroupLibrary(1, QStringLiteral("Maçonnerie.GRP"));
    clickSheetCell(kRootRow, kLabel);
    ASSERT_EQ(windowWithKeyboard(), &program());
    clickTableCell(groups.groupList(), 0, 1);
    EXPECT_EQ(windowWithKeyboard(), &groups) << "the group browser clicked holds the keyboard";
    const int groupClicked = currentTableRow(groups.groupList());
    typeOnKeyboard({}, Qt::Key_Down);
    EXPECT_EQ(currentTableRow(groups.groupList()), groupClicked + 1);
    EXPECT_EQ(drawnCursor(), estimateCursor);

    // A click back on the estimate takes the keyboard back: the root is named there.
    clickSheetCell(kRootRow, kLabel);
    ASSERT_EQ(windowWithKeyboard(), &program());
    typeOnKeyboard(QStringLiteral("Cuisine"), Qt::Key_Return);
    EXPECT_EQ(shown(kRootRow, kLabel), QStringLiteral("Cuisine"));

    saveCloseAndReopen(path);
    EXPECT_EQ(shown(kRootRow, kLabel), QStringLiteral("Cuisine"));
    const QList<QStringList> stored = archiveRows(
        path, QStringLiteral("SELECT WPRLabel FROM WordProc WHERE WPRIndex = '0100000000000000'"));
    EXPECT_EQ(stored, QList<QStringList>{{QStringLiteral("Cuisine")}});
}

TEST_F(KeyboardFocusStory, TheNewsOfAFirstStartHoldTheKeyboardThenTheDrawnCellTakesTheNextKey)
{
    startProgram();
    // The first command closes the splash: the news of this version show over the estimate.
    const QString path = newEstimate(QStringLiteral("Maison.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_TRUE(waitForWindow());
    WhatsNew *news = program().findChild<WhatsNew *>();
    ASSERT_TRUE(news) << "the news of this version show";
    ASSERT_TRUE(waitUntil([news] { return windowWithKeyboard() == news; })) << "the news window holds the keyboard";

    // Keys pressed while the news show stay with them: the sheet's cursor does not move.
    const QStringList outline = treeOutline();
    ASSERT_EQ(outline.size(), 2) << outline.join('|').toStdString();
    const QString firstTask = outline[1].trimmed();
    const auto before = drawnCursor();
    const QString taskBefore = selectedTask();
    typeOnKeyboard({}, Qt::Key_Down);
    typeOnKeyboard({}, Qt::Key_Down);
    EXPECT_EQ(drawnCursor(), before);
    EXPECT_EQ(selectedTask(), taskBefore);

    // Their ten seconds run out: the keyboard is back where the cursor is drawn.
    const QPointer<WhatsNew> shownNews(news);
    news->timer()->start(0);
    ASSERT_TRUE(waitUntil([&shownNews] { return !shownNews; }));
    ASSERT_TRUE(waitUntil([this] { return windowWithKeyboard() == &program(); }))
        << "the keyboard came back to the estimate";
    ASSERT_EQ(drawnCursor(), before);

    // Down: the cursor is drawn on the first task, the tree with it; what is
    // typed next lands in the cell drawn.
    typeOnKeyboard({}, Qt::Key_Down);
    ASSERT_TRUE(waitForWindow());
    const int taskRow = rowOfTask(firstTask);
    ASSERT_GT(taskRow, kRootRow);
    EXPECT_EQ(drawnCursor(), std::make_pair(taskRow, kLabel));
    EXPECT_EQ(selectedTask(), firstTask);
    const QString rootLabel = shown(kRootRow, kLabel);
    typeOnKeyboard(QStringLiteral("Cloisons"), Qt::Key_Return);
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(shown(taskRow, kLabel), QStringLiteral("Cloisons"));
    EXPECT_EQ(shown(kRootRow, kLabel), rootLabel) << "nothing typed landed on the root";

    saveCloseAndReopen(path);
    EXPECT_EQ(treeOutline().value(1).trimmed(), QStringLiteral("Cloisons"));
    EXPECT_EQ(shown(kRootRow, kLabel), rootLabel);

    // Shown once: the next start of this version shows no news.
    quitProgram();
    startProgram();
    inNextModalWindow([](QWidget &box) { box.close(); });
    click("ID_Aproposde");
    settle();
    EXPECT_FALSE(program().findChild<WhatsNew *>()) << "the news of this version were shown already";
}

} // namespace kz
