// A contractor selects lines of a task's minute with the keyboard: Shift
// held, Down past the task's last line, the selection stops there and never
// takes the next task's lines; Delete removes exactly the lines shown
// selected. Saved, closed and reopened, the first task lost those lines
// and the next task has all of its own.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QKeyEvent>

using namespace kz;

namespace {

const char kMasonry[] = "0101000000000000";
const char kTiling[] = "0102000000000000";

class MinuteLineSelectionStory : public Story
{
protected:
    // "Maçonnerie" with three lines, "Carrelage" after it with three more.
    QString twoTaskEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Chantier.DEV"), {{"0100000000000000", 0, ""},
                                                                           {kMasonry, 1, "Maçonnerie"},
                                                                           {kTiling, 2, "Carrelage"}});
        addMinuteLines(path, {{kMasonry, 0, "", "", 0, 0},
                              {kMasonry, 1, "Fondations", "F1", 4, 50},
                              {kMasonry, 2, "Mur en parpaings", "M1", 20, 30},
                              {kMasonry, 3, "Linteaux", "L1", 3, 25},
                              {kTiling, 0, "", "", 0, 0},
                              {kTiling, 1, "Chape", "C1", 12, 15},
                              {kTiling, 2, "Faïence", "F2", 18, 35},
                              {kTiling, 3, "Joints", "J1", 18, 4}});
        return path;
    }
    int description() { return columnHeaded(msg(4441)); }
    // The descriptions of the lines of `task` the minute shows, "-" for a blank one.
    QStringList shownLines(const char *task)
    {
        QStringList texts;
        const sheet::Workbook &book = *grid().workbook();
        const int sheetNumber = book.currentSheet();
        for (int row = 1; row <= book.maxRow(sheetNumber); ++row) {
            if (book.text(sheetNumber, row, 2) != QLatin1String(task) || book.number(sheetNumber, row, 3) < 1)
                continue;
            const QString text = book.text(sheetNumber, row, description());
            texts << (text.isEmpty() ? QStringLiteral("-") : text);
        }
        return texts;
    }
    // The descriptions of the lines of `task` the file holds, "-" for a blank one.
    QStringList savedLines(const QString &archive, const char *task)
    {
        QStringList texts;
        for (const QStringList &row : archiveRows(archive, QStringLiteral("SELECT Description FROM Minute WHERE "
                                                                         "TaskIndex = '%1' AND LineNumber > 0 "
                                                                         "ORDER BY LineNumber")
                                                              .arg(QLatin1String(task))))
            texts << (row.value(0).isEmpty() || row.value(0) == QLatin1String("Null") ? QStringLiteral("-")
                                                                                      : row.value(0));
        return texts;
    }
    // The rows the grid shows selected, whole.
    std::pair<int, int> selectedRows()
    {
        const sheet::Area area = grid().selection();
        if (area.firstColumn != 1 || area.lastColumn != sheet::kMaxColumns)
            return {0, 0};
        return {area.firstRow, area.lastRow};
    }
};

} // namespace

TEST_F(MinuteLineSelectionStory, ShiftDownStopsAtTheTasksLastLineAndDeleteRemovesExactlyTheLinesSelected)
{
    startProgram();
    const QString path = twoTaskEstimate();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(path, QStringLiteral("Maçonnerie")));
    ASSERT_EQ(shownLines(kMasonry), QStringList({"Fondations", "Mur en parpaings", "Linteaux"}));
    // The next task's lines follow in the grid, below the first one's total.
    ASSERT_EQ(shownLines(kTiling), QStringList({"Chape", "Faïence", "Joints"}));
    const int wall = minuteRowShowing(QStringLiteral("Mur en parpaings"));
    const int lintels = minuteRowShowing(QStringLiteral("Linteaux"));

    // From the wall, Shift held and Down four times: the selection takes the
    // wall and the lintels and stops at the task's last line.
    clickCell(wall, description());
    ASSERT_NO_FATAL_FAILURE(withShiftHeld(Qt::Key_Down, 4));
    EXPECT_EQ(selectedRows(), std::make_pair(wall, lintels));
    EXPECT_EQ(grid().activeRow(), lintels);
    snapshot("line-selection-1-stopped");

    // Shift again with Down: still the same lines.
    ASSERT_NO_FATAL_FAILURE(withShiftHeld(Qt::Key_Down, 1));
    EXPECT_EQ(selectedRows(), std::make_pair(wall, lintels));

    // In the next task, Shift and Up from its second line stop at its first.
    const int tiles = minuteRowShowing(QStringLiteral("Faïence"));
    const int screed = minuteRowShowing(QStringLiteral("Chape"));
    clickCell(tiles, description());
    ASSERT_TRUE(waitForWindow());
    ASSERT_NO_FATAL_FAILURE(withShiftHeld(Qt::Key_Up, 3));
    EXPECT_EQ(selectedRows(), std::make_pair(screed, tiles));
    ASSERT_NO_FATAL_FAILURE(withShiftHeld(Qt::Key_PageUp, 1));
    EXPECT_EQ(selectedRows(), std::make_pair(screed, tiles));

    // Back to the first task: the wall and the lintels selected, then Delete.
    clickCell(wall, description());
    ASSERT_TRUE(waitForWindow());
    ASSERT_NO_FATAL_FAILURE(withShiftHeld(Qt::Key_PageDown, 1));
    ASSERT_EQ(selectedRows(), std::make_pair(wall, lintels));
    pressKey(Qt::Key_Delete);
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(shownLines(kMasonry), QStringList({"Fondations"}));
    EXPECT_EQ(shownLines(kTiling), QStringList({"Chape", "Faïence", "Joints"}));
    snapshot("line-selection-2-deleted");

    // Saved, closed, reopened: the file holds what the user saw.
    const QString archive = dataFile(QStringLiteral("Chantier.DVZ"));
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(archive));
    EXPECT_EQ(savedLines(archive, kMasonry), QStringList({"Fondations"}));
    EXPECT_EQ(savedLines(archive, kTiling), QStringList({"Chape", "Faïence", "Joints"}));
    clickTask(QStringLiteral("Maçonnerie"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    EXPECT_EQ(shownLines(kMasonry), QStringList({"Fondations"}));
    EXPECT_EQ(shownLines(kTiling), QStringList({"Chape", "Faïence", "Joints"}));
    quitProgram();
}
