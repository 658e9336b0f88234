// A contractor prices the bathroom from a supplier's price list with the
// mouse: in the list he holds the button on an article until it is picked,
// drags it out of the list onto the minute and lets go on the tiling line;
// the article comes in before that line, one undo takes it out again. While
// he drags, a line shows where it will go and the places that take nothing
// say so. Saved, closed and reopened, the line is in the file.

#include "story.h"

#include "estimating/estimatewindow/grid_drops.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/folders.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "common/pricedb/article_drag.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimatewindow/minute_view.h"
#include "platform/sheetview/sheet_view.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace kz {
namespace {

// Headings of the minute's currency and supply-kind columns.
constexpr int kCurrencyCaption = 4760, kSupplyKindCaption = 6448;

class ArticleDropStory : public Story
{
protected:
    QString bathroomEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Maison Dupont.DEV"),
                                          {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Salle de bains"},
                                           {"0102000000000000", 2, "Cuisine"}},
                                          "u", true);
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "Dépose ancienne baignoire", "DEP", 1, 150},
                              {"0101000000000000", 2, "Faïence murale", "FAI", 12, 35}});
        return path;
    }
    ListArtMatrix &openPriceList()
    {
        plumbingPriceList();
        return openArticleDatabase(1, QStringLiteral("Tarif Plomberie.kzb"));
    }
    static QPoint centreOfArticle(ListArtMatrix &browser, int row)
    {
        return browser.grid().visualRect(browser.grid().model()->index(row - 1, 2)).center();
    }
    static void mouse(QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButtons held)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    // The user presses the left button on the article and keeps it still
    // until the browser picks it (its number shows in the first column).
    void pressOn(ListArtMatrix &browser, int row)
    {
        mouse(browser.grid().viewport(), QEvent::MouseButtonPress, centreOfArticle(browser, row), Qt::LeftButton);
        waitUntil([&browser, row] { return browser.core().selection().count() > 0 && !browser.shown(row, 1).isEmpty(); });
    }
    // ... then moves away with the button down: the grid starts dragging.
    // Answers what the drag carries (the desktop hands it to the windows
    // the pointer passes over).
    std::unique_ptr<QMimeData> dragAway(ListArtMatrix &browser, int row)
    {
        const QPoint from = centreOfArticle(browser, row);
        for (int step = 1; step <= 4; ++step)
            mouse(browser.grid().viewport(), QEvent::MouseMove, from + QPoint(0, 6 * step), Qt::LeftButton);
        const QList<QDrag *> drags = browser.grid().findChildren<QDrag *>();
        if (drags.isEmpty() || !drags.last()->mimeData())
            return {};
        auto carried = std::make_unique<QMimeData>();
        for (const QString &format : drags.last()->mimeData()->formats())
            carried->setData(format, drags.last()->mimeData()->data(format));
        return carried;
    }
    // The pointer over the cell (row, column) of a grid of the estimate window.
    static QPoint cellCentre(sheet::SheetView &grid, int row, int column)
    {
        const sheet::RangeRect rect = grid.rangeToTwips({row, column, row, column});
        return {(rect.left + rect.width / 2) / 15, (rect.top + rect.height / 2) / 15};
    }
    // The drag passes over the grid at the cell: true when the place takes it.
    static bool dragOver(sheet::SheetView &grid, const QMimeData &data, int row, int column)
    {
        const QPoint at = cellCentre(grid, row, column);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        move.setAccepted(false);
        QApplication::sendEvent(grid.viewport(), &move);
        return move.isAccepted();
    }
    // The drag comes into the grid at the cell.
    static void enterGrid(sheet::SheetView &grid, const QMimeData &data, int row, int column)
    {
        QDragEnterEvent enter(cellCentre(grid, row, column), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &enter);
    }
    // The button let go over the cell: the drop.
    void release(ListArtMatrix &browser, sheet::SheetView &grid, const QMimeData &data, int row, int column)
    {
        release(browser.grid().viewport(), grid, data, row, column);
    }
    void release(QWidget &browser, sheet::SheetView &grid, const QMimeData &data, int row, int column)
    {
        release(static_cast<QWidget *>(&browser), grid, data, row, column);
    }
    void release(QWidget *source, sheet::SheetView &grid, const QMimeData &data, int row, int column)
    {
        QDropEvent drop(QPointF(cellCentre(grid, row, column)), Qt::CopyAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &drop);
        mouse(source, QEvent::MouseButtonRelease, QPoint(1, 1), Qt::NoButton);
        settle();
    }
    // The library "Sanitaire.GRP" (a basin with its mixer, from the plumbing
    // price list), opened through "Accès aux bases".
    ListGroupMatrix *openSanitaryLibrary()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif Plomberie.kzb"),
                            {{"Robinet mitigeur", "RM-200", "PL", "", "Sanitec", 79.9, "pce"},
                             {"Lavabo 60 cm", "LV-060", "PL", "", "Sanitec", 145, "pce"}});
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Sanitaire.GRP"),
                          {{QStringLiteral("Lavabo complet"), QStringLiteral("LVC"), QStringLiteral("u"), 0,
                            {{QStringLiteral("Lavabo 60 cm"), QStringLiteral("LV-060"), 1,
                              QStringLiteral("Tarif Plomberie.kzb")},
                             {QStringLiteral("Robinet mitigeur"), QStringLiteral("RM-200"), 1,
                              QStringLiteral("Tarif Plomberie.kzb")}}}});
        return &openGroupLibrary(1, QStringLiteral("Sanitaire.GRP"));
    }
    // What a drag started on `source` carries (the newest of its drags).
    static std::unique_ptr<QMimeData> carriedBy(QWidget &source)
    {
        const QList<QDrag *> drags = source.findChildren<QDrag *>();
        if (drags.isEmpty() || !drags.last()->mimeData())
            return {};
        auto carried = std::make_unique<QMimeData>();
        for (const QString &format : drags.last()->mimeData()->formats())
            carried->setData(format, drags.last()->mimeData()->data(format));
        return carried;
    }
    bool dropLineShown() { return window().findChild<QWidget *>(QStringLiteral("Frame7"))->isVisible(); }
};

TEST_F(ArticleDropStory, AnArticleHeldAndDraggedOntoTheMinuteComesInBeforeTheLineDroppedOn)
{
    startProgram();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(bathroomEstimate(), QStringLiteral("Salle de bains")));
    ListArtMatrix &browser = openPriceList();
    const int mixer = browserRowShowing(browser, QStringLiteral("Robinet mitigeur"));
    ASSERT_GT(mixer, 0);

    // A press let go at once picks nothing; held still, it picks the article.
    mouse(browser.grid().viewport(), QEvent::MouseButtonPress, centreOfArticle(browser, mixer), Qt::LeftButton);
    mouse(browser.grid().viewport(), QEvent::MouseButtonRelease, centreOfArticle(browser, mixer), Qt::NoButton);
    wait(700); // longer than a hold: nothing comes of the press afterwards
    EXPECT_EQ(browser.shown(mixer, 1), "");
    pressOn(browser, mixer);
    EXPECT_EQ(browser.shown(mixer, 1), "1");
    EXPECT_EQ(browser.core().selection().count(), 1);
    const std::unique_ptr<QMimeData> carried = dragAway(browser, mixer);
    ASSERT_TRUE(carried) << "the grid started no drag";
    EXPECT_EQ(articleBrowserOfDrag(carried.get()), browser.MyID);

    sheet::SheetView &minute = window().minuteView().grid();
    const int tiling = minuteRowShowing(QStringLiteral("Faïence murale"));
    ASSERT_GT(tiling, 0);
    enterGrid(minute, *carried, tiling, 2);
    // Past the empty row under the task's last line nothing can go: refused, no line shown.
    EXPECT_FALSE(dragOver(minute, *carried, tiling + 2, 2));
    EXPECT_FALSE(dropLineShown());
    EXPECT_FALSE(browser.dropAllowedShown());
    // Over the tiling line the line shows where the article goes.
    EXPECT_TRUE(dragOver(minute, *carried, tiling, 2));
    EXPECT_TRUE(dropLineShown());
    EXPECT_TRUE(browser.dropAllowedShown());
    release(browser, minute, *carried, tiling, 2);
    EXPECT_FALSE(dropLineShown());
    // Within a second or so the browser shows its drag picture again and the
    // window no longer holds the drag.
    EXPECT_TRUE(waitUntil([&] {
        return !browser.dropAllowedShown() && gridDropState(estimate()).DragSourceMarker == 0;
    }, 5000));

    const int dropped = minuteRowShowing(QStringLiteral("Robinet mitigeur"));
    ASSERT_GT(dropped, 0) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(dropped + 1, minuteRowShowing(QStringLiteral("Faïence murale")));
    EXPECT_EQ(shown(dropped, columnHeaded(QStringLiteral("Unité"))), "pce");
    EXPECT_EQ(TextToDouble(shown(dropped, columnHeaded(QStringLiteral("Quantité")))), 1);
    EXPECT_EQ(browser.core().selection().count(), 0);
    snapshot("article-dropped-on-the-minute");

    // One undo takes it out. Dropped on the empty row under the last line, it
    // comes after that line, an empty line still closing the task.
    click("ID_Annuler");
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Robinet mitigeur")), 0);
    pressOn(browser, mixer);
    const std::unique_ptr<QMimeData> again = dragAway(browser, mixer);
    ASSERT_TRUE(again);
    const int below = minuteRowShowing(QStringLiteral("Faïence murale")) + 1;
    enterGrid(minute, *again, below, 2);
    EXPECT_TRUE(dragOver(minute, *again, below, 2));
    release(browser, minute, *again, below, 2);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Robinet mitigeur")), below);

    clickTool(browser, "ID_Quitter");
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT LineNumber, Description, Unit, Quantity, PricePerUnit FROM Minute "
                                         "WHERE TaskIndex = '0101000000000000' AND LineNumber > 0 ORDER BY LineNumber")),
              (QList<QStringList>{{"1", "Dépose ancienne baignoire", "u", "1", "150"},
                                  {"2", "Faïence murale", "u", "12", "35"},
                                  {"3", "Robinet mitigeur", "pce", "1", "79.9"},
                                  {"4", "", "", "0", "0"}}));
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(dataFile(QStringLiteral("Maison Dupont.DVZ")), QStringLiteral("Salle de bains")));
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Faïence murale")) + 1, minuteRowShowing(QStringLiteral("Robinet mitigeur")));
}

// Dropped on a task's row of the tree sheet, the articles go to the end of
// that task's minute without opening it, and its price follows; a parent's
// row takes nothing.
TEST_F(ArticleDropStory, ArticlesDroppedOnATaskRowGoIntoItsMinuteAndItsPriceFollows)
{
    startProgram();
    m_prompts->queueFile(bathroomEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    ListArtMatrix &browser = openPriceList();
    const int basin = browserRowShowing(browser, QStringLiteral("Lavabo 60 cm"));
    ASSERT_GT(basin, 0);
    pressOn(browser, basin);
    ASSERT_EQ(browser.core().selection().count(), 1);
    const std::unique_ptr<QMimeData> carried = dragAway(browser, basin);
    ASSERT_TRUE(carried) << "the grid started no drag";

    sheet::SheetView &tree = window().quotationView();
    const int kitchen = rowOfTask(QStringLiteral("Cuisine"));
    ASSERT_GT(kitchen, 0);
    // The row of the parent of both rooms.
    const int parent = rowOfTask(QStringLiteral("Salle de bains")) - 1;
    ASSERT_EQ(estimate().quotation().text(1, parent, TreeColumn::Code), "0100000000000000");
    enterGrid(tree, *carried, kitchen, 2);
    // The parent's row holds tasks: nothing goes there.
    EXPECT_FALSE(dragOver(tree, *carried, parent, 2));
    EXPECT_FALSE(dropLineShown());
    EXPECT_TRUE(dragOver(tree, *carried, kitchen, 2));
    EXPECT_TRUE(dropLineShown());
    // Through the middle of the task's row, from the middle of the row headings.
    const QWidget *line = window().findChild<QWidget *>(QStringLiteral("Frame7"));
    const QRect row = QRect(tree.viewport()->mapTo(&window(), QPoint(0, 0)), tree.viewport()->size());
    const sheet::RangeRect kitchenRow = tree.rangeToTwips({kitchen, 1, kitchen, 1});
    EXPECT_GT(line->x(), row.left());
    EXPECT_LT(line->geometry().right(), row.right());
    EXPECT_GT(line->y(), row.top() + kitchenRow.top / 15);
    EXPECT_LT(line->y(), row.top() + (kitchenRow.top + kitchenRow.height) / 15);
    release(browser, tree, *carried, kitchen, 2);
    EXPECT_FALSE(dropLineShown());
    EXPECT_EQ(window().TheWhereAmI(), View::A) << "the minute stays closed";
    EXPECT_EQ(pricesShown(QStringLiteral("Cuisine")).value(0), "145")
        << pricesShown(QStringLiteral("Cuisine")).join('|').toStdString() << " "
        << m_prompts->messageTexts().join('|').toStdString();
    snapshot("article-dropped-on-a-task-row");

    clickTool(browser, "ID_Quitter");
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT LineNumber, Description, Unit, Quantity, PricePerUnit FROM Minute "
                                         "WHERE TaskIndex = '0102000000000000' AND LineNumber > 0 ORDER BY LineNumber")),
              (QList<QStringList>{{"1", "Lavabo 60 cm", "pce", "1", "145"}, {"2", "", "", "0", "0"}}));
    m_prompts->queueFile(dataFile(QStringLiteral("Maison Dupont.DVZ")));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    EXPECT_EQ(pricesShown(QStringLiteral("Cuisine")).value(0), "145");
    clickTask(QStringLiteral("Cuisine"));
    click("ID_Minutes");
    const int basinLine = minuteRowShowing(QStringLiteral("Lavabo 60 cm"));
    EXPECT_GT(basinLine, 0);
    // The empty line that closes the minute shows nothing, no kind of 0.
    for (int caption : {kCurrencyCaption, kSupplyKindCaption}) {
        const int column = columnHeaded(msg(caption));
        ASSERT_GT(column, 0) << msg(caption).toStdString();
        EXPECT_FALSE(shown(basinLine, column).isEmpty()) << msg(caption).toStdString();
        EXPECT_EQ(shown(basinLine + 1, column), "") << msg(caption).toStdString();
    }
}

// A group of the library held in the group browser's list is marked; dragged
// onto the minute it comes in, its lines read from their price list, before
// the line dropped on.
TEST_F(ArticleDropStory, AGroupHeldAndDraggedFromItsLibraryComesInBeforeTheLineDroppedOn)
{
    startProgram();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(bathroomEstimate(), QStringLiteral("Salle de bains")));
    ListGroupMatrix *library = openSanitaryLibrary();
    ASSERT_NE(library, nullptr) << m_prompts->messageTexts().join('|').toStdString();
    QTableWidget &list = library->groupList();
    ASSERT_GE(list.rowCount(), 1);
    ASSERT_EQ(list.item(0, 1)->text(), "Lavabo complet");

    // Held still a moment, the group is marked.
    const QPoint onGroup = list.visualItemRect(list.item(0, 1)).center();
    mouse(list.viewport(), QEvent::MouseButtonPress, onGroup, Qt::LeftButton);
    waitUntil([&list] { return list.item(0, 0)->text() == QStringLiteral("1"); });
    EXPECT_EQ(list.item(0, 0)->text(), "1");
    for (int step = 1; step <= 4; ++step)
        mouse(list.viewport(), QEvent::MouseMove, onGroup + QPoint(0, 6 * step), Qt::LeftButton);
    const QList<QDrag *> drags = list.findChildren<QDrag *>();
    ASSERT_FALSE(drags.isEmpty()) << "the list started no drag";
    QMimeData carried;
    for (const QString &format : drags.last()->mimeData()->formats())
        carried.setData(format, drags.last()->mimeData()->data(format));

    sheet::SheetView &minute = window().minuteView().grid();
    const int tiling = minuteRowShowing(QStringLiteral("Faïence murale"));
    enterGrid(minute, carried, tiling, 2);
    EXPECT_FALSE(dragOver(minute, carried, tiling + 2, 2));
    EXPECT_TRUE(dragOver(minute, carried, tiling, 2));
    EXPECT_TRUE(dropLineShown());
    QDropEvent drop(QPointF(cellCentre(minute, tiling, 2)), Qt::CopyAction, &carried, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(minute.viewport(), &drop);
    mouse(list.viewport(), QEvent::MouseButtonRelease, QPoint(1, 1), Qt::NoButton);
    settle();

    const int head = minuteRowShowing(QStringLiteral("Lavabo complet"));
    ASSERT_GT(head, 0) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Lavabo 60 cm")), head + 1);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Robinet mitigeur")), head + 2);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Faïence murale")), head + 3);
    EXPECT_EQ(list.item(0, 0)->text(), "") << "the mark goes once the group is in";

    // Shown as a tree, its node dragged onto the first line puts it in there too.
    QTest::mouseClick(&library->orderSwitch(), Qt::LeftButton);
    QTest::mouseClick(&library->orderSwitch(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QTreeWidget &tree = library->groupTree();
    ASSERT_TRUE(tree.isVisible());
    QTreeWidgetItem *node = library->treeNode(QStringLiteral("[LVC] Lavabo Complet"));
    ASSERT_TRUE(node) << (tree.topLevelItemCount() ? tree.topLevelItem(0)->text(0).toStdString() : std::string("none"));
    const QPoint onNode = tree.visualItemRect(node).center();
    mouse(tree.viewport(), QEvent::MouseButtonPress, onNode, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        mouse(tree.viewport(), QEvent::MouseMove, onNode + QPoint(0, 6 * step), Qt::LeftButton);
    const QList<QDrag *> treeDrags = tree.findChildren<QDrag *>();
    ASSERT_FALSE(treeDrags.isEmpty()) << "the tree started no drag";
    QMimeData fromTree;
    for (const QString &format : treeDrags.last()->mimeData()->formats())
        fromTree.setData(format, treeDrags.last()->mimeData()->data(format));
    const int removal = minuteRowShowing(QStringLiteral("Dépose ancienne baignoire"));
    enterGrid(minute, fromTree, removal, 2);
    EXPECT_TRUE(dragOver(minute, fromTree, removal, 2));
    release(tree.viewport(), minute, fromTree, removal, 2);
    EXPECT_EQ(minuteRowShowing(QStringLiteral("Lavabo complet")) + 3, minuteRowShowing(QStringLiteral("Dépose ancienne baignoire")))
        << m_prompts->messageTexts().join('|').toStdString();

    click("ID_Save");
    click("ID_Fermerdevis");
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT Description, PricePerUnit FROM Minute WHERE TaskIndex = "
                                         "'0101000000000000' AND LineNumber > 0 ORDER BY LineNumber")),
              (QList<QStringList>{{"Lavabo complet", "0"},
                                  {"Lavabo 60 cm", "145"},
                                  {"Robinet mitigeur", "79.9"},
                                  {"Dépose ancienne baignoire", "150"},
                                  {"Lavabo complet", "0"},
                                  {"Lavabo 60 cm", "145"},
                                  {"Robinet mitigeur", "79.9"},
                                  {"Faïence murale", "35"}}));
}

// A group dragged from its library onto a task's row of the tree sheet goes
// at the end of that task's minute, which stays closed; its price follows.
TEST_F(ArticleDropStory, AGroupDroppedOnATaskRowGoesIntoItsMinute)
{
    startProgram();
    m_prompts->queueFile(bathroomEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ListGroupMatrix *library = openSanitaryLibrary();
    ASSERT_NE(library, nullptr);
    QTableWidget &list = library->groupList();
    const QPoint onGroup = list.visualItemRect(list.item(0, 1)).center();
    mouse(list.viewport(), QEvent::MouseButtonPress, onGroup, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        mouse(list.viewport(), QEvent::MouseMove, onGroup + QPoint(0, 6 * step), Qt::LeftButton);
    const std::unique_ptr<QMimeData> carried = carriedBy(list);
    ASSERT_TRUE(carried) << "the list started no drag";

    sheet::SheetView &tree = window().quotationView();
    const int kitchen = rowOfTask(QStringLiteral("Cuisine"));
    enterGrid(tree, *carried, kitchen, 2);
    EXPECT_TRUE(dragOver(tree, *carried, kitchen, 2));
    release(list.viewport(), tree, *carried, kitchen, 2);
    EXPECT_EQ(window().TheWhereAmI(), View::A);
    EXPECT_EQ(pricesShown(QStringLiteral("Cuisine")).value(0), "224.9")
        << pricesShown(QStringLiteral("Cuisine")).join('|').toStdString() << " "
        << m_prompts->messageTexts().join('|').toStdString();

    click("ID_Save");
    click("ID_Fermerdevis");
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Maison Dupont.DVZ")),
                          QStringLiteral("SELECT Description, PricePerUnit FROM Minute WHERE TaskIndex = "
                                         "'0102000000000000' AND LineNumber > 0 AND Description <> '' "
                                         "ORDER BY LineNumber")),
              (QList<QStringList>{{"Lavabo complet", "0"}, {"Lavabo 60 cm", "145"}, {"Robinet mitigeur", "79.9"}}));
}

} // namespace
} // namespace kz
