// A contractor prices a task by its minute: he makes a new estimate, names
// its first task, switches to the minute and types three lines with the
// keyboard (a description, a quantity and a unit price each, one price as a
// formula), goes back to the task manager and finds the task priced by the
// minute, saves, closes, reopens and finds the lines and the totals again.

#include "story.h"

#include "common/message_table.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QFile>

using namespace kz;

namespace {

constexpr int kLabel = 1, kTotal = 6;
constexpr int kDescription = 4441, kQuantity = 5546, kUnitPrice = 5487;

class MinuteTypingStory : public Story
{
protected:
    void nameFirstTask(const QString &label)
    {
        const QStringList outline = treeOutline();
        ASSERT_EQ(outline.size(), 2) << outline.join('|').toStdString();
        typeInto(rowOfTask(outline[1].trimmed()), kLabel, label);
        clickTask(label);
        ASSERT_EQ(selectedTask(), label);
    }

    int column(int caption) { return columnHeaded(msg(caption)); }

    // The row of the minute grid whose description is `description`; 0 when none.
    int rowShowing(const QString &description)
    {
        const int descriptions = column(kDescription);
        for (int row = 1; row <= grid().workbook()->lastRow(1); ++row)
            if (shown(row, descriptions) == description)
                return row;
        return 0;
    }

    // The user types a line on `row`: its description, quantity and unit price.
    void typeLine(int row, const QString &description, const QString &quantity, const QString &unitPrice)
    {
        typeInto(row, column(kDescription), description);
        typeInto(row, column(kQuantity), quantity);
        typeInto(row, column(kUnitPrice), unitPrice);
    }

    // A new line under the one on `row`, with the bar's insertion tool: one line.
    void insertLineAfter(int row)
    {
        clickCell(row, column(kDescription));
        m_prompts->queueInput(QStringLiteral("1"));
        click("ID_Insérer_minutes_Button");
    }

    double taskTotal(const QString &label) { return estimate().quotation().number(1, rowOfTask(label), kTotal); }
};

} // namespace

TEST_F(MinuteTypingStory, ThreeLinesTypedIntoAMinutePriceTheTaskAndAreSavedWithIt)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Chantier.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    nameFirstTask(QStringLiteral("Murs"));

    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    ASSERT_GT(column(kDescription), 3);
    ASSERT_GT(column(kQuantity), 3);
    ASSERT_GT(column(kUnitPrice), 3);
    const int first = grid().activeRow();
    typeLine(first, QStringLiteral("Parpaings"), QStringLiteral("12"), QStringLiteral("2,5"));
    insertLineAfter(first);
    typeLine(first + 1, QStringLiteral("Mortier"), QStringLiteral("0.5"), QStringLiteral("=40*2"));
    insertLineAfter(first + 1);
    typeLine(first + 2, QStringLiteral("Linteaux"), QStringLiteral("3"), QStringLiteral("15"));
    snapshot("1-three-lines-typed");

    // A slip of the finger, taken back with the bar's undo tool, which names
    // the entry it would cancel.
    typeInto(first + 2, column(kQuantity), QStringLiteral("30"));
    EXPECT_EQ(grid().workbook()->number(1, first + 2, column(kQuantity)), 30);
    ASSERT_TRUE(toolEnabled("ID_Annuler"));
    const bar::Tool *undo = mainCommandBar()->tool(QStringLiteral("ID_Annuler"));
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->caption().startsWith(msg(143) + QLatin1Char(' '))) << undo->caption().toStdString();
    EXPECT_GT(undo->caption().size(), msg(143).size() + 1) << "the caption names the entry";
    click("ID_Annuler");
    EXPECT_EQ(grid().workbook()->number(1, first + 2, column(kQuantity)), 3);
    EXPECT_FALSE(toolEnabled("ID_Annuler")) << "nothing left to undo";

    const QStringList lines{shown(first, column(kDescription)), shown(first + 1, column(kDescription)),
                            shown(first + 2, column(kDescription))};
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Parpaings"), QStringLiteral("Mortier"), QStringLiteral("Linteaux")}));
    EXPECT_EQ(grid().workbook()->number(1, first + 1, column(kUnitPrice)), 80) << "the formula gave its value";
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();

    // The task manager: the minute's cost prices the task once rolled up.
    click("ID_Gestionnairedeposte");
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    ASSERT_TRUE(waitForWindow());
    const double expected = 12 * 2.5 + 0.5 * 80 + 3 * 15;
    EXPECT_DOUBLE_EQ(taskTotal(QStringLiteral("Murs")), expected);
    EXPECT_DOUBLE_EQ(estimate().quotation().number(1, 3, kTotal), expected) << "the estimate's total";
    snapshot("2-task-priced-by-its-minute");

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_TRUE(QFile::exists(path));
    const QList<QStringList> stored = archiveRows(
        path, QStringLiteral("SELECT LineNumber, Description, Quantity, PricePerUnit, TotalSupply FROM Minute "
                             "WHERE LineNumber > 0 ORDER BY LineNumber"));
    const QList<QStringList> typed{
        {QStringLiteral("1"), QStringLiteral("Parpaings"), QStringLiteral("12"), QStringLiteral("2.5"), QStringLiteral("30")},
        {QStringLiteral("2"), QStringLiteral("Mortier"), QStringLiteral("0.5"), QStringLiteral("80"), QStringLiteral("40")},
        {QStringLiteral("3"), QStringLiteral("Linteaux"), QStringLiteral("3"), QStringLiteral("15"), QStringLiteral("45")}};
    EXPECT_EQ(stored, typed);

    // Reopened: the task's total, and its minute with the three lines.
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(taskTotal(QStringLiteral("Murs")), expected);
    clickTask(QStringLiteral("Murs"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int reopened = rowShowing(QStringLiteral("Parpaings"));
    ASSERT_GT(reopened, 0);
    EXPECT_EQ(shown(reopened + 1, column(kDescription)), QStringLiteral("Mortier"));
    EXPECT_EQ(shown(reopened + 2, column(kDescription)), QStringLiteral("Linteaux"));
    EXPECT_EQ(grid().workbook()->number(1, reopened + 2, column(kQuantity)), 3);
    snapshot("3-minute-reopened");
}
