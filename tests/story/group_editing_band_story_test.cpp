// A contractor edits a group's lines with the browser's second band: a typed
// cell taken back with "Annuler", a line copied and pasted as a new one, a
// paste the lines refuse, the lines previewed for printing; the group is
// saved when another one is shown, and the library holds it after reopening.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/separators.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "common/pricedb/group_database.h"
#include "platform/sheetview/control_drag.h"
#include "platform/sheetview/print_preview.h"
#include "tests/support/group_databases.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <memory>

namespace kz {
namespace {

class GroupEditingBandStory : public Story
{
protected:
    // The lines of "Mur parpaing 20" as the library file holds them (none when it cannot be read).
    static QList<GroupLine> wallLinesOnDisk()
    {
        GroupDatabase disk;
        QString error;
        if (!disk.open(PathTable.value(1) + QStringLiteral("Maçonnerie.GRP"), error)) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        for (const GroupRow &group : disk.groups(GroupOrder::Name))
            if (group.name == "Mur parpaing 20")
                return disk.linesOf(group.index);
        return {};
    }
    void masonry()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Maçonnerie.GRP"),
                          {{QStringLiteral("Mur parpaing 20"), QStringLiteral("MP20"), QStringLiteral("m²"), 42.5,
                            {{QStringLiteral("Parpaing 20x20x50"), QStringLiteral("PA20"), 10}}},
                           {QStringLiteral("Bandes"), QStringLiteral("ZB"), QStringLiteral("ml"), 3.2,
                            {{QStringLiteral("Bande à joint"), QStringLiteral("BJ"), 1.05}}}});
    }
    ListGroupMatrix &openLibrary() { return openGroupLibrary(1, QStringLiteral("Maçonnerie.GRP")); }
    static void showGroup(ListGroupMatrix &browser, const QString &name)
    {
        for (int row = 0; row < browser.groupList().rowCount(); ++row)
            if (browser.listText(row + 1, 2) == name) {
                browser.groupList().setFocus();
                browser.groupList().setCurrentCell(row, 1);
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no group " << name.toStdString();
    }
    // Clicks a cell of the lines (1-based), with Shift to extend the selection.
    static void clickLine(ListGroupMatrix &browser, int row, int column, bool shift = false)
    {
        QTableWidget &lines = browser.linesBook();
        const QRect rect = lines.visualRect(lines.model()->index(row - 1, column - 1));
        QTest::mouseClick(lines.viewport(), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier, rect.center());
    }
    static bool enabled(ListGroupMatrix &browser, const char *id)
    {
        return browser.commandBar().tool(QString::fromLatin1(id))->isEnabled();
    }
    static QString tip(ListGroupMatrix &browser, const char *id)
    {
        return browser.commandBar().tool(QString::fromLatin1(id))->toolTip();
    }
    static QString number(const char *text) { return QString::fromLatin1(text).replace(QLatin1Char(','), DecimalSeparator); }
};

TEST_F(GroupEditingBandStory, ALineEditIsTakenBackACopiedLineIsPastedAndTheGroupIsKept)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    masonry();
    ListGroupMatrix &browser = openLibrary();
    auto *band = browser.findChild<QToolBar *>(QStringLiteral("Editing"));
    ASSERT_TRUE(band);

    // While browsing the second band is not there; edit mode shows it, nothing to undo yet.
    EXPECT_FALSE(band->isVisible());
    clickTool(browser, "ID_EditMode");
    ASSERT_EQ(browser.SharedModeEdit, 1);
    EXPECT_TRUE(band->isVisible());
    showGroup(browser, QStringLiteral("Mur parpaing 20"));
    EXPECT_FALSE(enabled(browser, "ID_Cancel"));
    EXPECT_EQ(tip(browser, "ID_Cancel"), msg(143));
    EXPECT_TRUE(enabled(browser, "ID_Copier"));
    EXPECT_TRUE(enabled(browser, "ID_Coller"));
    EXPECT_TRUE(enabled(browser, "ID_PrintPreview"));
    EXPECT_FALSE(enabled(browser, "ID_Bold")); // the calculation sheet's tools: no sheet in the lines

    // Two cells typed; "Annuler" takes the last one back, once.
    QTableWidget &lines = browser.linesBook();
    typeInCell(lines, 1, 1, QStringLiteral("12,5"));
    EXPECT_TRUE(enabled(browser, "ID_Cancel"));
    EXPECT_EQ(tip(browser, "ID_Cancel"), msg(143) + QLatin1Char(' ') + msg(2414));
    typeInCell(lines, 1, 2, QStringLiteral("Parpaing creux"));
    EXPECT_EQ(browser.lineText(1, 2), "Parpaing creux");
    clickBandTool(browser, "ID_Cancel");
    EXPECT_EQ(browser.lineText(1, 2), "Parpaing 20x20x50");
    EXPECT_EQ(browser.lineText(1, 1), number("12,5"));
    EXPECT_FALSE(enabled(browser, "ID_Cancel"));
    EXPECT_EQ(tip(browser, "ID_Cancel"), msg(143));

    // The line copied (columns 1 to 8) and pasted on the empty row: a second line.
    clickLine(browser, 1, 1);
    clickLine(browser, 1, 8, true);
    clickBandTool(browser, "ID_Copier");
    clickLine(browser, 2, 1);
    clickBandTool(browser, "ID_Coller");
    EXPECT_EQ(browser.lineText(2, 2), "Parpaing 20x20x50");
    EXPECT_EQ(browser.lineText(2, 1), number("12,5"));
    EXPECT_EQ(lines.rowCount(), 3); // an empty row still follows the lines
    // Taken back, then pasted again and changed.
    EXPECT_EQ(tip(browser, "ID_Cancel"), msg(143) + QLatin1Char(' ') + msg(1622));
    clickBandTool(browser, "ID_Cancel");
    EXPECT_EQ(browser.lineText(2, 2), "");
    clickLine(browser, 2, 1);
    clickBandTool(browser, "ID_Coller");
    typeInCell(lines, 2, 1, QStringLiteral("3"));
    typeInCell(lines, 2, 2, QStringLiteral("Parpaing 15x20x50"));

    // Text from elsewhere that is no quantity: refused, nothing pasted.
    QApplication::clipboard()->setText(QStringLiteral("beaucoup\tBloc"));
    clickLine(browser, 3, 1);
    clickBandTool(browser, "ID_Coller");
    EXPECT_EQ(m_prompts->messageTexts().last(), groupBrowserText(6919));
    EXPECT_EQ(browser.lineText(3, 2), "");

    // The lines previewed for printing: one page.
    int pages = 0;
    inNextModalWindow([&](QWidget &window) {
        if (auto *preview = qobject_cast<sheet::PrintPreview *>(&window))
            pages = preview->pageCount();
        window.close();
    });
    clickBandTool(browser, "ID_PrintPreview");
    EXPECT_EQ(pages, 1);
    snapshotOf(browser, "group_editing_band");

    // Another group shown: the lines are saved; back to browsing the band goes.
    showGroup(browser, QStringLiteral("Bandes"));
    EXPECT_EQ(browser.lineText(1, 2), "Bande à joint");
    clickTool(browser, "ID_Large");
    EXPECT_FALSE(band->isVisible());
    browser.close();
    settle();

    // Reopened: the two lines as left.
    ListGroupMatrix &reopened = openLibrary();
    showGroup(reopened, QStringLiteral("Mur parpaing 20"));
    EXPECT_EQ(reopened.lineText(1, 1), number("12,5"));
    EXPECT_EQ(reopened.lineText(1, 2), "Parpaing 20x20x50");
    EXPECT_EQ(reopened.lineText(2, 1), "3");
    EXPECT_EQ(reopened.lineText(2, 2), "Parpaing 15x20x50");
    EXPECT_EQ(reopened.lineText(2, 3), "PA20");
    reopened.close();
    settle();

    // On disk: two lines, in this order.
    const QList<GroupLine> saved = wallLinesOnDisk();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_DOUBLE_EQ(saved[0].quantity, 12.5);
    EXPECT_EQ(saved[0].description, "Parpaing 20x20x50");
    EXPECT_DOUBLE_EQ(saved[1].quantity, 3);
    EXPECT_EQ(saved[1].description, "Parpaing 15x20x50");
    EXPECT_EQ(saved[1].reference, "PA20");
}

TEST_F(GroupEditingBandStory, AGroupDraggedOverTheLinesShowsWhereItGoesAndThePointerTellsMarks)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    masonry();
    makeGroupDatabase(PathTable.value(1), QStringLiteral("Finitions.GRP"),
                      {{QStringLiteral("Enduit fin"), QStringLiteral("EF"), QStringLiteral("m²"), 12,
                        {{QStringLiteral("Enduit"), QStringLiteral("EN1"), 2}}},
                       {QStringLiteral("Peinture"), QStringLiteral("PE"), QStringLiteral("m²"), 9, {}}});
    ListGroupMatrix &target = openLibrary();
    clickTool(target, "ID_EditMode");
    showGroup(target, QStringLiteral("Mur parpaing 20"));
    ListGroupMatrix &source = openGroupLibrary(1, QStringLiteral("Finitions.GRP"));
    ASSERT_NE(&source, &target);

    // The pointer over the source's list: mark, unmark, a marked group, the usual one.
    QWidget *list = source.groupList().viewport();
    const auto pointerAt = [&](int row, int column) {
        const QPoint at = source.groupList().visualItemRect(source.groupList().item(row, column)).center();
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(list->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list, &move);
        return list->testAttribute(Qt::WA_SetCursor) ? list->cursor().pixmap().cacheKey() : qint64(0);
    };
    const auto picture = [](int index) { return groupBrowserCursor(index).pixmap().cacheKey(); };
    source.groupList().setCurrentCell(0, 1);
    QTest::keyClick(&source.groupList(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(source.markCount(), 1);
    EXPECT_EQ(pointerAt(0, 0), picture(0));
    EXPECT_EQ(pointerAt(0, 1), picture(2));
    EXPECT_EQ(pointerAt(1, 0), picture(1));
    EXPECT_EQ(pointerAt(1, 1), 0);

    // Dragged over the first line: the marker under it; near the top of the grid: above it.
    QTableWidget &lines = target.linesBook();
    QWidget *viewport = lines.viewport();
    std::unique_ptr<QMimeData> data(sheet::controlDragData(&source.groupList()));
    const QRect first = lines.visualRect(lines.model()->index(0, 1));
    QDragEnterEvent enter(first.center(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QWidget &marker = target.dropMarker();
    EXPECT_TRUE(marker.isVisible());
    EXPECT_EQ(target.dropRow(), 1);
    EXPECT_NEAR(marker.geometry().center().y(), first.bottom(), 2);
    snapshotOf(target, "group_drop_marker");
    const QPoint top(first.center().x(), first.top() + 2);
    QDragMoveEvent up(top, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &up);
    EXPECT_TRUE(up.isAccepted());
    EXPECT_EQ(target.dropRow(), 0);
    EXPECT_NEAR(marker.geometry().center().y(), first.top(), 2);

    // The drag leaves: the marker goes.
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport, &leave);
    EXPECT_FALSE(marker.isVisible());

    // Back and dropped near the top: the marked group becomes the first line.
    QDragEnterEvent again(top, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &again);
    QDropEvent drop(top, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QCoreApplication::processEvents();
    EXPECT_FALSE(marker.isVisible());
    EXPECT_EQ(target.lineText(1, 2), "Enduit fin");
    EXPECT_EQ(target.lineText(1, 1), "2");
    EXPECT_EQ(target.lineText(2, 2), "Parpaing 20x20x50");
    source.close();
    target.close();
    settle();

    // The library holds the group first.
    const QList<GroupLine> saved = wallLinesOnDisk();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].description, "Enduit fin");
    EXPECT_EQ(saved[0].database, "Finitions.GRP");
    EXPECT_EQ(saved[1].description, "Parpaing 20x20x50");
}

// Counts, at the list's first paint, the rows it shows written.
class FirstListPaint : public QObject
{
public:
    int rowsWritten = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && rowsWritten < 0 && watched->parent()
            && watched->parent()->objectName() == QLatin1String("F1BookGROUP0")) {
            auto *list = static_cast<QTableWidget *>(watched->parent());
            rowsWritten = 0;
            for (int row = 0; row < list->rowCount(); ++row)
                if (list->item(row, 1))
                    ++rowsWritten;
        }
        return false;
    }
};

TEST_F(GroupEditingBandStory, ALongLibraryShowsItsFirstGroupsAtOnceThenTheWholeList)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    PathTable[1] = dataFile(QStringLiteral("Bases/"));
    QDir().mkpath(PathTable.value(1));
    QList<GroupFixture> groups;
    for (int n = 1; n <= 30; ++n)
        groups.append({QStringLiteral("Groupe %1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("G%1").arg(n),
                       QStringLiteral("m²"), double(n), {{QStringLiteral("Article %1").arg(n), QStringLiteral("A%1").arg(n), 1}}});
    makeGroupDatabase(PathTable.value(1), QStringLiteral("Long.GRP"), groups);

    // The window is first drawn with the rows it shows (the first stage), then the list is whole.
    FirstListPaint firstPaint;
    qApp->installEventFilter(&firstPaint);
    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Long.GRP"));
    qApp->removeEventFilter(&firstPaint);
    EXPECT_EQ(firstPaint.rowsWritten, 23);
    EXPECT_EQ(browser.groupList().rowCount(), 30);
    EXPECT_EQ(browser.listText(30, 2), "Groupe 30");
    EXPECT_EQ(browser.listText(23, 3), "G23");
    EXPECT_TRUE(browser.countLabel().text().contains(QStringLiteral("30")));
    EXPECT_EQ(browser.lineText(1, 2), "Article 1");

    // The last group is found by typing, and its lines are shown.
    QTest::keyClick(&browser.searchBox(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&browser.searchBox(), QStringLiteral("groupe 29"));
    EXPECT_EQ(browser.listText(browser.groupList().currentRow() + 1, 2), "Groupe 29");
    EXPECT_EQ(browser.lineText(1, 2), "Article 29");
    browser.close();
    settle();
}

TEST_F(GroupEditingBandStory, TheInsertionToolsAreOfferedWhileTheEstimateShowsItsMinute)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    masonry();
    ListGroupMatrix &browser = openLibrary();
    const auto offered = [&](const char *id) {
        const bar::Tool *tool = browser.commandBar().tool(QString::fromLatin1(id));
        return tool->isVisible() && tool->isEnabled();
    };
    const auto hidden = [&](const char *id) { return !browser.commandBar().tool(QString::fromLatin1(id))->isVisible(); };

    // The estimate shows its tree: no insertion; its minute: both tools.
    EXPECT_TRUE(hidden("ID_InsertGroup"));
    EXPECT_TRUE(hidden("ID_InsertGroupAndReplace"));
    click("ID_Minutes");
    EXPECT_TRUE(offered("ID_InsertGroup"));
    EXPECT_TRUE(offered("ID_InsertGroupAndReplace"));
    // Edit mode withdraws them, browsing brings them back.
    clickTool(browser, "ID_EditMode");
    EXPECT_TRUE(hidden("ID_InsertGroup"));
    clickTool(browser, "ID_Large");
    EXPECT_TRUE(offered("ID_InsertGroup"));
    // Another view of the estimate: withdrawn.
    click("ID_Bordereau");
    EXPECT_TRUE(hidden("ID_InsertGroup"));
    EXPECT_TRUE(hidden("ID_InsertGroupAndReplace"));
    browser.close();
    settle();
}

// The view combo of the browser: lines only hides the group's details; lines
// and details shows them under the lines. The choice is kept for the library.
TEST_F(GroupEditingBandStory, TheGroupDetailsAreShownUnderTheLinesAndTheChoiceIsKept)
{
    startProgram();
    newEstimate(QStringLiteral("Maison Dupont.DVZ"));
    masonry();
    const auto viewCombo = [](ListGroupMatrix &browser) {
        auto *combo = browser.findChild<QComboBox *>(QStringLiteral("ID_ViewWhat"));
        EXPECT_NE(combo, nullptr);
        return combo;
    };
    const auto choose = [&](ListGroupMatrix &browser, int entry) {
        QComboBox *combo = viewCombo(browser);
        combo->setCurrentIndex(entry);
        emit combo->activated(entry);
        QCoreApplication::processEvents();
    };
    const auto details = [](ListGroupMatrix &browser) { return browser.findChild<QFrame *>(QStringLiteral("Frame7")); };
    const auto label = [](ListGroupMatrix &browser, int number) {
        return browser.findChild<QLabel *>(QStringLiteral("Label%1").arg(number))->text();
    };

    // A first opening shows the lines and the details of the group.
    ListGroupMatrix &browser = openLibrary();
    QComboBox *combo = viewCombo(browser);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 1);
    ASSERT_NE(details(browser), nullptr);
    EXPECT_TRUE(details(browser)->isVisible());
    showGroup(browser, QStringLiteral("Mur parpaing 20"));
    EXPECT_EQ(label(browser, 53), "Mur parpaing 20");
    EXPECT_EQ(label(browser, 55), "m²");
    EXPECT_EQ(label(browser, 56), number("42,5"));
    EXPECT_FALSE(browser.findChild<QLabel *>(QStringLiteral("Label54"))->isVisible());

    // Lines only: the details go; kept when the library is opened again.
    choose(browser, 0);
    EXPECT_FALSE(details(browser)->isVisible());
    browser.close();
    settle();
    QFile state(groupStateFileName(PathTable.value(1) + QStringLiteral("Maçonnerie.GRP"), 1));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(state.readAll()).split(QStringLiteral("\r\n")).value(4).trimmed(), "-1");
    state.close();

    ListGroupMatrix &again = openLibrary();
    EXPECT_EQ(viewCombo(again)->currentIndex(), 0);
    EXPECT_FALSE(details(again)->isVisible());

    // Lines and details chosen: the panel shows the group the user moves to.
    choose(again, 1);
    EXPECT_TRUE(details(again)->isVisible());
    showGroup(again, QStringLiteral("Bandes"));
    EXPECT_EQ(label(again, 53), "Bandes");
    EXPECT_EQ(label(again, 55), "ml");
    EXPECT_EQ(label(again, 56), number("3,2"));
    snapshotOf(again, "group_details_panel");

    // Edit mode hides the panel and the combo; browsing brings both back.
    clickTool(again, "ID_EditMode");
    EXPECT_FALSE(details(again)->isVisible());
    EXPECT_FALSE(again.commandBar().tool(QStringLiteral("ID_ViewWhat"))->isEnabled());
    clickTool(again, "ID_Large");
    EXPECT_TRUE(details(again)->isVisible());
    EXPECT_TRUE(viewCombo(again)->isVisible());
    again.close();
    settle();

    ListGroupMatrix &third = openLibrary();
    EXPECT_EQ(viewCombo(third)->currentIndex(), 1);
    EXPECT_TRUE(details(third)->isVisible());
    third.close();
    settle();
}

} // namespace
} // namespace kz
