// A contractor's minute holds a configuration block (a wall built from a
// configuration: three lines that go together). He inserts a line just
// before the block and one just after it, is told no when he tries to insert
// or paste inside it, adds lines at the total row, saves, closes, reopens and
// finds the lines where he put them and the block whole.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

using namespace kz;

namespace {

const char kFondations[] = "0101000000000000";

class MinuteBlockStory : public Story
{
protected:
    // "Fondations": a line, a block of three lines (T, S, S in the fourth
    // character of FreeField), a line.
    QString estimateWithABlock()
    {
        const QString path = estimateFile(QStringLiteral("Bloc.DEV"),
                                          {{"0100000000000000", 0, ""}, {kFondations, 1, "Fondations"}});
        addMinuteLines(path, {{kFondations, 0, "", "", 0, 0},
                              {kFondations, 1, "Terrassement", "T1", 10, 12},
                              {kFondations, 2, "Mur banché", "C1", 1, 0},
                              {kFondations, 3, "Béton du mur", "C2", 4, 95},
                              {kFondations, 4, "Coffrage du mur", "C3", 20, 18},
                              {kFondations, 5, "Remblai", "T2", 8, 9}});
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        database.execute(QStringLiteral("UPDATE Minute SET FreeField = CASE LineNumber WHEN 2 THEN '   T      ' "
                                        "ELSE '   S      ' END WHERE LineNumber BETWEEN 2 AND 4"));
        database.close();
        return path;
    }
    int description() { return columnHeaded(msg(4441)); }
    // The descriptions of the minute shown, "-" for a blank line.
    QStringList shownLines()
    {
        QStringList texts;
        const sheet::Workbook &book = *grid().workbook();
        const int sheetNumber = book.currentSheet();
        for (int row = 1; row <= book.maxRow(sheetNumber); ++row) {
            if (book.text(sheetNumber, row, 2) != QLatin1String(kFondations) || book.number(sheetNumber, row, 3) < 1)
                continue;
            const QString text = book.text(sheetNumber, row, description());
            texts << (text.isEmpty() ? QStringLiteral("-") : text);
        }
        return texts;
    }
    QString lastMessage() { return m_prompts->messageTexts().value(m_prompts->messageTexts().size() - 1); }
};

} // namespace

TEST_F(MinuteBlockStory, LinesGoAroundAConfigurationBlockAndAtTheTotalRowNeverInsideIt)
{
    startProgram();
    const QString path = estimateWithABlock();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    clickTask(QStringLiteral("Fondations"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const QStringList original = {"Terrassement", "Mur banché", "Béton du mur", "Coffrage du mur", "Remblai"};
    ASSERT_EQ(shownLines(), original);
    snapshot("block-1-opened");

    // "Insérer" on the line before the block: a blank line before the block.
    clickCell(minuteRowShowing(QStringLiteral("Terrassement")), description());
    click("ID_Insérer_minutes_Button");
    EXPECT_EQ(shownLines(), QStringList({"Terrassement", "-", "Mur banché", "Béton du mur", "Coffrage du mur",
                                         "Remblai"}));
    // ... and on the block's last line: a blank line after the block.
    clickCell(minuteRowShowing(QStringLiteral("Coffrage du mur")), description());
    click("ID_Insérer_minutes_Button");
    const QStringList around = {"Terrassement", "-", "Mur banché", "Béton du mur", "Coffrage du mur", "-", "Remblai"};
    EXPECT_EQ(shownLines(), around);
    snapshot("block-2-around");

    // Inside the block: refused, with a word.
    const qsizetype before = m_prompts->messageTexts().size();
    clickCell(minuteRowShowing(QStringLiteral("Mur banché")), description());
    click("ID_Insérer_minutes_Button");
    EXPECT_EQ(lastMessage(), msg(3346));
    clickRowHeading(minuteRowShowing(QStringLiteral("Remblai")));
    click("ID_Copy");
    clickCell(minuteRowShowing(QStringLiteral("Béton du mur")), description());
    click("ID_Paste");
    EXPECT_EQ(lastMessage(), msg(3374));
    EXPECT_EQ(m_prompts->messageTexts().size(), before + 2);
    EXPECT_EQ(shownLines(), around);

    // At the total row: "Insérer avant" asks how many and puts them before the total.
    const int total = minuteRowShowing(QStringLiteral("Remblai")) + 1;
    clickCell(total, description());
    m_prompts->queueInput(QStringLiteral("2"));
    click("ID_InsérerAvant");
    QStringList atTheEnd = around;
    atTheEnd << "-" << "-";
    EXPECT_EQ(shownLines(), atTheEnd);
    EXPECT_EQ(grid().workbook()->text(grid().workbook()->currentSheet(), minuteRowShowing(QStringLiteral("Remblai")) + 3,
                                      description()),
              msg(6324))
        << "the total comes after the new lines";
    snapshot("block-3-at-the-total");

    // Saved, the estimate becomes an archive of the same name.
    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    const QString archive = dataFile(QStringLiteral("Bloc.DVZ"));
    QStringList saved;
    int expected = 1;
    for (const QStringList &row : archiveRows(archive, QStringLiteral("SELECT LineNumber, Description, FreeField "
                                                                     "FROM Minute WHERE TaskIndex = '0101000000000000' "
                                                                     "AND LineNumber > 0 ORDER BY LineNumber"))) {
        EXPECT_EQ(row.value(0).toInt(), expected++);
        saved << row.value(1) + QLatin1Char(':') + row.value(2).mid(3, 1).trimmed();
    }
    EXPECT_EQ(saved, QStringList({"Terrassement:", ":", "Mur banché:T", "Béton du mur:S", "Coffrage du mur:S", ":",
                                  "Remblai:", ":", ":"}));

    m_prompts->queueFile(archive);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    clickTask(QStringLiteral("Fondations"));
    click("ID_Minutes");
    EXPECT_EQ(shownLines(), atTheEnd);
    snapshot("block-4-reopened");
}
