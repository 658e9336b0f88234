// A contractor takes lines from a colleague's estimate into his own: in the
// colleague's minute he selects two lines by their row headings and copies
// them with the bar's copy tool, makes his own estimate, pastes them into its
// first task's minute, inserts a line with the menu and deletes it again,
// saves, closes, reopens, and finds the lines where he put them.

#include "story.h"

#include "common/estimatefile/estimate_database.h"
#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

using namespace kz;

namespace {

class MinuteEditStory : public Story
{
protected:
    // The colleague's estimate: "Fondations" with four priced lines.
    QString colleaguesEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Collegue.DEV"),
                                          {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Fondations"}}, "m3");
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        const char *lines[] = {"", "Terrassement", "Béton de propreté", "Semelles filantes", "Longrines"};
        for (int line = 0; line <= 4; ++line)
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, "
                                            "Supplier, Reference, Familly, UserDefinedField, DatabaseSource, "
                                            "FreeField, IndexForWholeMinute, Quantity, PricePerUnit) "
                                            "VALUES ('0101000000000000', ?, ?, 'm3', '', '', '', '', '', '', '', ?, "
                                            "?, 10)"),
                             {line, QString::fromUtf8(lines[line]), line, line});
        database.close();
        return path;
    }

    int descriptionColumn() { return columnHeaded(msg(4441)); }
    // The grid row that shows the line whose description is `text`; 0 when none.
    int rowShowing(const QString &text)
    {
        const sheet::Workbook &book = *grid().workbook();
        for (int row = 1; row <= book.maxRow(book.currentSheet()); ++row) {
            if (book.text(book.currentSheet(), row, descriptionColumn()) == text)
                return row;
        }
        return 0;
    }
    // The descriptions the minute shows from the cursor's line down to the block's end.
    QStringList shownLines(int firstRow)
    {
        QStringList texts;
        const sheet::Workbook &book = *grid().workbook();
        for (int row = firstRow; book.text(book.currentSheet(), row, 2).size() == 16; ++row)
            texts << book.text(book.currentSheet(), row, descriptionColumn());
        return texts;
    }
};

} // namespace

TEST_F(MinuteEditStory, LinesCopiedFromAColleaguesEstimateArePastedSavedAndFoundAgain)
{
    startProgram();
    m_prompts->queueFile(colleaguesEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    clickTask(QStringLiteral("Fondations"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);

    // Two whole lines selected by their headings, copied with the bar.
    const int second = rowShowing(QStringLiteral("Béton de propreté"));
    ASSERT_GT(second, 0);
    clickRowHeading(second);
    clickRowHeading(second + 1, true);
    ASSERT_TRUE(toolEnabled("ID_Copy"));
    click("ID_Copy");
    snapshot("1-lines-copied");

    // His own estimate: its first task's minute has one empty line.
    const QString own = newEstimate(QStringLiteral("Maison.DVZ"));
    ASSERT_EQ(openWindows(), 2) << m_prompts->messageTexts().join('|').toStdString();
    const QStringList outline = treeOutline();
    ASSERT_EQ(outline.size(), 2) << outline.join('|').toStdString();
    const QString task = outline[1].trimmed();
    clickTask(task);
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int first = grid().activeRow();
    clickCell(first, descriptionColumn());
    click("ID_Paste");
    EXPECT_EQ(shownLines(first), QStringList({"Béton de propreté", "Semelles filantes", ""}));
    snapshot("2-lines-pasted");

    // A line inserted before the second one with the menu, then deleted.
    clickCell(first + 1, descriptionColumn());
    m_prompts->queueInput(QStringLiteral("1"));
    click("ID_InsérerAvant");
    EXPECT_EQ(shownLines(first), QStringList({"Béton de propreté", "", "Semelles filantes", ""}));
    clickRowHeading(first + 1);
    click("ID_Détruireligne_Minutes");
    EXPECT_EQ(shownLines(first), QStringList({"Béton de propreté", "Semelles filantes", ""}));
    snapshot("3-line-inserted-and-deleted");

    // "Select all" takes the task's lines as whole rows.
    clickCell(first + 1, descriptionColumn());
    click("ID_Sélectionnertout");
    EXPECT_EQ(grid().selection().firstRow, first);
    EXPECT_EQ(grid().selection().lastRow, first + 2);
    EXPECT_EQ(grid().selection().lastColumn, 256);

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 1);
    const QList<QStringList> saved = archiveRows(
        own, QStringLiteral("SELECT LineNumber, Description, PricePerUnit FROM Minute WHERE LineNumber > 0 "
                            "ORDER BY TaskIndex, LineNumber"));
    EXPECT_EQ(saved, (QList<QStringList>{{"1", "Béton de propreté", "10"}, {"2", "Semelles filantes", "10"},
                                         {"3", "", "0"}}));

    m_prompts->queueFile(own);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 2);
    clickTask(task);
    click("ID_Minutes");
    EXPECT_EQ(shownLines(grid().activeRow()), QStringList({"Béton de propreté", "Semelles filantes", ""}));
    snapshot("4-reopened");

    // The estimate optimised from the minute: saved compacted, the lines kept.
    click("ID_Optimiserledeviscourant");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 1) << "nothing left to save";
    EXPECT_EQ(archiveRows(own, QStringLiteral("SELECT Description FROM Minute WHERE LineNumber > 0 "
                                              "ORDER BY TaskIndex, LineNumber")),
              (QList<QStringList>{{"Béton de propreté"}, {"Semelles filantes"}, {""}}));
}
