// A contractor tightens his minute: the estimate's line spacing set to
// "none" (4) in the bill hides the empty rows between the tasks of the
// minute too, the lines with text keeping their height. He selects lines
// with Shift and Down up to the task's end (the selection stops there),
// deletes them and changes his mind: undo brings the lines back with the
// cursor and the selection where they were. Saved and reopened, the file
// holds every line and the spacing still hides the empty rows.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRadioButton>

using namespace kz;

namespace {

const char kMasonry[] = "0101000000000000";
const char kTiling[] = "0102000000000000";

class MinuteSpacingUndoStory : public Story
{
protected:
    // "Maçonnerie" with four lines, "Carrelage" after it with two.
    QString twoTaskEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Resserre.DEV"), {{"0100000000000000", 0, ""},
                                                                           {kMasonry, 1, "Maçonnerie"},
                                                                           {kTiling, 2, "Carrelage"}});
        addMinuteLines(path, {{kMasonry, 0, "", "", 0, 0},
                              {kMasonry, 1, "Fondations", "F1", 4, 50},
                              {kMasonry, 2, "Mur en parpaings", "M1", 20, 30},
                              {kMasonry, 3, "Linteaux", "L1", 3, 25},
                              {kMasonry, 4, "Appuis de fenêtre", "A1", 5, 18},
                              {kTiling, 0, "", "", 0, 0},
                              {kTiling, 1, "Chape", "C1", 12, 15},
                              {kTiling, 2, "Faïence", "F2", 18, 35}});
        return path;
    }
    int description() { return columnHeaded(msg(4441)); }
    bool rowOnScreen(int row)
    {
        const sheet::Workbook &book = *grid().workbook();
        return !book.isRowHidden(book.currentSheet(), row) && book.rowHeight(book.currentSheet(), row) > 0;
    }
    // The rows of the minute that are no line and show nothing at all (the
    // rows between the tasks), those of them the user still sees, and the
    // rows with a text that he no longer sees.
    struct RowsSeen
    {
        int emptyShown = 0, empty = 0, withTextHidden = 0;
    };
    RowsSeen rowsSeen()
    {
        RowsSeen seen;
        const sheet::Workbook &book = *grid().workbook();
        const int sheetNumber = book.currentSheet();
        for (int row = 1; row < book.maxRow(sheetNumber); ++row) {
            if (!book.text(sheetNumber, row, 2).isEmpty())
                continue; // a line
            bool empty = true;
            for (int column = 4; empty && column <= book.maxColumn(sheetNumber); ++column)
                empty = book.text(sheetNumber, row, column).trimmed().isEmpty();
            if (empty) {
                ++seen.empty;
                seen.emptyShown += rowOnScreen(row) ? 1 : 0;
            } else if (!rowOnScreen(row)) {
                ++seen.withTextHidden;
            }
        }
        return seen;
    }
    // The descriptions of the lines of `task` the minute shows.
    QStringList shownLines(const char *task)
    {
        QStringList texts;
        const sheet::Workbook &book = *grid().workbook();
        const int sheetNumber = book.currentSheet();
        for (int row = 1; row <= book.maxRow(sheetNumber); ++row) {
            if (book.text(sheetNumber, row, 2) == QLatin1String(task) && book.number(sheetNumber, row, 3) >= 1)
                texts << book.text(sheetNumber, row, description());
        }
        return texts;
    }
    QStringList savedLines(const QString &archive, const char *task)
    {
        QStringList texts;
        for (const QStringList &row : archiveRows(archive, QStringLiteral("SELECT Description FROM Minute WHERE "
                                                                         "TaskIndex = '%1' AND LineNumber > 0 "
                                                                         "ORDER BY LineNumber")
                                                              .arg(QLatin1String(task))))
            texts << row.value(0);
        return texts;
    }
    std::pair<int, int> selectedRows()
    {
        const sheet::Area area = grid().selection();
        if (area.firstColumn != 1 || area.lastColumn != sheet::kMaxColumns)
            return {0, 0};
        return {area.firstRow, area.lastRow};
    }
    // "Interligne" of the bill's bar, choosing the spacing `choice` (0 to 4).
    void chooseLineSpacing(int choice)
    {
        showView("ID_Bordereau");
        inNextModalWindow(
            [choice](QWidget &dialog) {
                dialog.findChild<QRadioButton *>(QStringLiteral("Option%1").arg(choice))->setChecked(true);
                pressOk(dialog);
            },
            "kz::LineSpacingDialog");
        click("ID_Interligne");
    }
};

} // namespace

TEST_F(MinuteSpacingUndoStory, SpacingFourHidesTheEmptyRowsAndUndoOfADeletionBringsBackTheLinesAndTheCursor)
{
    startProgram();
    const QString path = twoTaskEstimate();
    ASSERT_NO_FATAL_FAILURE(openMinuteOf(path, QStringLiteral("Maçonnerie")));
    const QStringList masonry{"Fondations", "Mur en parpaings", "Linteaux", "Appuis de fenêtre"};
    const QStringList tiling{"Chape", "Faïence"};
    ASSERT_EQ(shownLines(kMasonry), masonry);
    ASSERT_EQ(shownLines(kTiling), tiling);
    const RowsSeen before = rowsSeen();
    ASSERT_GT(before.empty, 0) << "the tasks' blocks are parted by empty rows";
    EXPECT_EQ(before.emptyShown, before.empty) << "without spacing, the empty rows show";

    // Line spacing "none" (4): back in the minute, no empty row shows; no
    // row with a text is hidden.
    ASSERT_NO_FATAL_FAILURE(chooseLineSpacing(4));
    showView("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    ASSERT_TRUE(waitForWindow());
    const RowsSeen tight = rowsSeen();
    EXPECT_GT(tight.empty, 0);
    EXPECT_EQ(tight.emptyShown, 0) << "spacing 4 hides the empty rows";
    EXPECT_EQ(tight.withTextHidden, 0) << "a row with text never shrinks";
    EXPECT_EQ(shownLines(kMasonry), masonry);
    snapshot("spacing-undo-1-tight");

    // From the wall, Shift held and Down five times: the selection takes the
    // wall, the lintels and the window sills, and stops at the task's end.
    const int wall = minuteRowShowing(QStringLiteral("Mur en parpaings"));
    const int sills = minuteRowShowing(QStringLiteral("Appuis de fenêtre"));
    clickCell(wall, description());
    ASSERT_TRUE(waitForWindow());
    ASSERT_NO_FATAL_FAILURE(withShiftHeld(Qt::Key_Down, 5));
    ASSERT_EQ(selectedRows(), std::make_pair(wall, sills));
    ASSERT_EQ(grid().activeRow(), sills);
    const int topRow = grid().topRow();
    snapshot("spacing-undo-2-selected");

    // Delete: those three lines go, the next task keeps its own.
    pressKey(Qt::Key_Delete);
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(shownLines(kMasonry), QStringList({"Fondations"}));
    EXPECT_EQ(shownLines(kTiling), tiling);

    // Undo: the lines are back, the cursor and the selection where they were.
    ASSERT_TRUE(toolEnabled("ID_Annuler"));
    click("ID_Annuler");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(shownLines(kMasonry), masonry);
    EXPECT_EQ(shownLines(kTiling), tiling);
    EXPECT_EQ(grid().activeRow(), sills);
    EXPECT_EQ(grid().activeColumn(), description());
    EXPECT_EQ(grid().topRow(), topRow);
    EXPECT_EQ(selectedRows(), std::make_pair(wall, sills));
    EXPECT_EQ(rowsSeen().emptyShown, 0) << "the grid shown again keeps the spacing";
    EXPECT_FALSE(toolEnabled("ID_Annuler")) << "one level of undo";
    snapshot("spacing-undo-3-undone");

    // A key without Shift ends the selection of lines: the cursor's cell alone.
    pressKey(Qt::Key_Up);
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(selectedRows(), std::make_pair(0, 0));

    // Saved, closed, reopened: every line in the file, the spacing kept.
    const QString archive = dataFile(QStringLiteral("Resserre.DVZ"));
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(archive));
    EXPECT_EQ(savedLines(archive, kMasonry), masonry);
    EXPECT_EQ(savedLines(archive, kTiling), tiling);
    clickTask(QStringLiteral("Maçonnerie"));
    showView("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(shownLines(kMasonry), masonry);
    EXPECT_EQ(rowsSeen().emptyShown, 0) << "the estimate keeps its line spacing";
    quitProgram();
}
