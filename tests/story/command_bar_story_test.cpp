// A contractor works through the tree of an estimate: the command bar shows
// the state of the task at hand (forced prices, priced by total, option),
// holds the editing tools while a cell is being typed and gives them back
// when the entry ends, and the window wears the icon of its view.

#include "story.h"

#include "estimating/estimatewindow/poste.h"
#include "common/message_table.h"
#include "estimating/estimate/view.h"
#include "estimating/startup/main_command_bar.h"
#include "estimating/startup/rorev.h"
#include "platform/bar/command_bar.h"

#include <QComboBox>
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

using namespace kz;

namespace {

constexpr int kLabel = 1, kQuantity = 4, kUnitPrice = 5;

// What an edit of the tree sheet holds while it lasts: the tools that would
// act on the sheet, the new-task tools and the other views.
constexpr const char *kHeldTools[] = {"ID_Copy",         "ID_Paste",             "ID_Effacer",
                                      "ID_Nouveauposte", "ID_Nouveausous-poste", "ID_Bordereau",
                                      "ID_Minutes",      "ID_Reorganiser"};
// What the end of an entry on the tree sheet gives back.
constexpr const char *kBackAfterEntry[] = {"ID_Effacer",   "ID_Nouveauposte", "ID_Nouveausous-poste",
                                           "ID_Bordereau", "ID_Minutes",      "ID_Reorganiser"};

class CommandBarStory : public Story
{
protected:
    void SetUp() override
    {
        Story::SetUp();
        startProgram();
        newEstimate(QStringLiteral("Outils.DVZ"));
        ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
        // The first task, named by the user, and one sub-task under it.
        const QString proposed = treeOutline().value(1).trimmed();
        typeInto(rowOfTask(proposed), kLabel, QStringLiteral("Gros oeuvre"));
        clickTask(QStringLiteral("Gros oeuvre"));
        click("ID_Nouveausous-poste");
        typeInto(rowOfTask(selectedTask()), kLabel, QStringLiteral("Fondations"));
        ASSERT_EQ(selectedTask(), QStringLiteral("Fondations"));
    }

    // What the combo box `toolId` of the main window's bar shows.
    QString fontBox(const char *toolId)
    {
        for (QComboBox *combo : program().findChildren<QComboBox *>(QString::fromLatin1(toolId)))
            return combo->currentText();
        return QStringLiteral("<no box %1>").arg(QString::fromLatin1(toolId));
    }

    template <size_t N>
    void expectEnabled(const char *const (&tools)[N], bool enabled)
    {
        for (const char *tool : tools)
            EXPECT_EQ(toolEnabled(tool), enabled) << tool;
    }
};

} // namespace

TEST_F(CommandBarStory, TheStateToolsFollowTheTaskAtHand)
{
    // A second task beside the first, which keeps the prices of its minute.
    click("ID_Nouveauposte");
    typeInto(rowOfTask(selectedTask()), kLabel, QStringLiteral("Murs"));
    // A price typed on a task forces it.
    const int row = rowOfTask(QStringLiteral("Fondations"));
    typeInto(row, kQuantity, QStringLiteral("3"));
    typeInto(row, kUnitPrice, QStringLiteral("100"));
    ASSERT_TRUE(waitForWindow());
    clickTask(QStringLiteral("Murs"));
    EXPECT_FALSE(toolPressed("ID_Force"));
    EXPECT_FALSE(toolPressed("ID_Total_Unite"));
    clickTask(QStringLiteral("Fondations"));
    EXPECT_TRUE(toolPressed("ID_Force"));
    EXPECT_FALSE(toolPressed("ID_Total_Unite"));
    EXPECT_FALSE(toolPressed("ID_Variante"));
    clickTask(QStringLiteral("Murs"));
    EXPECT_FALSE(toolPressed("ID_Force"));
}

TEST_F(CommandBarStory, AnEditHoldsTheEditingToolsUntilItEnds)
{
    // On a cell of the tree sheet every tool of the sheet is there.
    clickCell(rowOfTask(QStringLiteral("Fondations")), kQuantity);
    expectEnabled(kHeldTools, true);
    clickCell(rowOfTask(QStringLiteral("Fondations")), kLabel);
    // Typing starts an edit: the tools that would act on the sheet wait.
    type(QStringLiteral("Semelles"), 0);
    ASSERT_TRUE(grid().isEditing());
    expectEnabled(kHeldTools, false);
    // Enter ends it: the new-task tools and the other views come back, the
    // view shown stays off.
    type(QString());
    EXPECT_FALSE(grid().isEditing());
    expectEnabled(kBackAfterEntry, true);
    EXPECT_FALSE(toolEnabled("ID_Gestionnairedeposte"));
    EXPECT_EQ(selectedTask(), QStringLiteral("Semelles"));

    // Escape abandons an edit: copy and paste come back with the rest.
    clickCell(rowOfTask(QStringLiteral("Semelles")), kLabel);
    type(QStringLiteral("Autre"), 0);
    ASSERT_TRUE(grid().isEditing());
    expectEnabled(kHeldTools, false);
    type(QString(), Qt::Key_Escape);
    EXPECT_FALSE(grid().isEditing());
    expectEnabled(kHeldTools, true);
    EXPECT_FALSE(toolEnabled("ID_Cut")); // the tree sheet has nothing to cut
    EXPECT_EQ(selectedTask(), QStringLiteral("Semelles"));
}

TEST_F(CommandBarStory, TheWindowWearsTheIconOfItsView)
{
    EXPECT_EQ(window().viewIconKey(), QStringLiteral("ARB"));
}

// In the bill the font boxes of the bar show the font of the cell clicked:
// the task rows are in 8 points, the chapter headings in 10, the
// heading of the options in 16; back in the tree sheet the boxes are empty.
TEST_F(CommandBarStory, TheFontBoxesFollowTheCellClickedInTheBill)
{
    click("ID_Bordereau");
    ASSERT_EQ(window().TheWhereAmI(), View::B);
    const auto rowShowing = [this](int column, const QString &text) {
        for (int row = 3; row <= 40; ++row)
            if (shown(row, column).trimmed() == text)
                return row;
        return 0;
    };
    const int task = rowShowing(1, QStringLiteral("Fondations"));
    const int options = rowShowing(1, msg(5139));
    ASSERT_GT(task, 3);
    ASSERT_GT(options, task);
    const struct { int row, column; const char *size; } cells[] = {
        {task, 3, " 8"}, {options, 1, " 16"}, {3, 2, " 10"}, {task, 4, " 8"}};
    for (const auto &c : cells) {
        SCOPED_TRACE(c.row);
        clickCell(c.row, c.column);
        ASSERT_EQ(grid().activeRow(), c.row);
        EXPECT_EQ(fontBox("ID_Font"), QStringLiteral("Arial"));
        EXPECT_EQ(fontBox("ID_Size"), QString::fromLatin1(c.size));
        EXPECT_EQ(toolPressed("ID_Bold"), grid().workbook()->format(2, c.row, c.column).bold);
    }

    click("ID_Gestionnairedeposte");
    ASSERT_EQ(window().TheWhereAmI(), View::A);
    EXPECT_EQ(fontBox("ID_Font").trimmed(), QString());
    EXPECT_EQ(fontBox("ID_Size"), QStringLiteral(" 0"));
}
