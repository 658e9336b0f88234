// A contractor works in the task manager and the bill with the keyboard: he
// clears cells with Delete (the estimate's unit, a description, a task's
// unit on the bill), edits a description with F2, tries Ctrl+Z where there
// is nothing to undo, copies a task he clicked in the tree with Ctrl+C and
// pastes it with Ctrl+V beside another, and still copies one value of a
// cell with the same keys. He adds a task right under the estimate's root.
// Saved, closed and reopened, the estimate is what the screen showed.

#include "story.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QTest>

using namespace kz;

namespace {

constexpr int kRootRow = kFirstTaskRow;

class TreeSheetKeysStory : public Story
{
protected:
    // "Garage" (the estimate's root) with the tasks "Murs" and "Toiture",
    // every one in "u".
    QString garage()
    {
        return estimateFile(QStringLiteral("Garage.DEV"), {{"0100000000000000", 0, "Garage"},
                                                           {"0101000000000000", 1, "Murs"},
                                                           {"0102000000000000", 2, "Toiture"}});
    }
    void openGarage()
    {
        m_prompts->queueFile(garage());
        click("ID_Open...");
        ASSERT_EQ(openWindows(), 1) << messages();
        ASSERT_TRUE(waitForWindow());
    }
    QString saved() const { return dataFile(QStringLiteral("Garage.DVZ")); }

    std::string messages() { return m_prompts->messageTexts().join('|').toStdString(); }

    // What the tree sheet shows in `column` of the task `label` (the root for an empty label).
    QString treeCell(const QString &label, int column)
    {
        const int row = label.isEmpty() ? kRootRow : rowOfTask(label);
        return row ? estimate().quotation().text(kTreeSheet, row, column) : QStringLiteral("<no task>");
    }
    // The first bill row of the task `label`.
    int billRowOf(const QString &label)
    {
        return int(estimate().quotation().number(kTreeSheet, rowOfTask(label), TreeColumn::FirstBillRow));
    }
    // The label, unit and description the saved file holds for every task, in the tree's order.
    QList<QStringList> savedTasks()
    {
        QList<QStringList> tasks = archiveRows(saved(), QStringLiteral("SELECT WPRLabel, WPRUnit, WPRThirdLines "
                                                                       "FROM WordProc ORDER BY WPRPosOnScreen"));
        for (QStringList &task : tasks)
            task[2] = task[2].trimmed(); // a description is stored with its line end
        return tasks;
    }
    // Presses F2 on a cell and reads what the editor opens with.
    QString editorOfF2(int row, int column)
    {
        clickCell(row, column);
        pressKey(Qt::Key_F2);
        return grid().isEditing() ? grid().editText() : QStringLiteral("<no editor>");
    }
};

} // namespace

// Delete clears what typing an empty value clears: the record, not only the
// cell, so that nothing comes back when the estimate is opened again.
TEST_F(TreeSheetKeysStory, WhatDeleteClearsInTheTreeOrTheBillStaysClearedAfterReopening)
{
    startProgram();
    ASSERT_NO_FATAL_FAILURE(openGarage());
    typeInto(rowOfTask(QStringLiteral("Murs")), TreeColumn::Description, QStringLiteral("Parpaings de 20"));
    ASSERT_EQ(treeCell(QStringLiteral("Murs"), TreeColumn::Description), QStringLiteral("Parpaings de 20"));
    ASSERT_EQ(treeCell({}, TreeColumn::Unit), QStringLiteral("u"));

    // The estimate's unit and the walls' description, cleared in the task manager.
    clickCell(kRootRow, TreeColumn::Unit);
    pressKey(Qt::Key_Delete);
    clickCell(rowOfTask(QStringLiteral("Murs")), TreeColumn::Description);
    pressKey(Qt::Key_Delete);
    EXPECT_EQ(treeCell({}, TreeColumn::Unit), QString());
    EXPECT_EQ(treeCell(QStringLiteral("Murs"), TreeColumn::Description), QString());
    // A cell the program computes is not cleared, and the user is told why.
    const QString selling = treeCell(QStringLiteral("Murs"), TreeColumn::TotalSelling);
    clickCell(rowOfTask(QStringLiteral("Murs")), TreeColumn::TotalSelling);
    pressKey(Qt::Key_Delete);
    EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(1409)});
    EXPECT_EQ(treeCell(QStringLiteral("Murs"), TreeColumn::TotalSelling), selling);

    // The roof's unit, cleared on the bill.
    showView("ID_Bordereau");
    ASSERT_EQ(window().TheWhereAmI(), View::B);
    const int roof = billRowOf(QStringLiteral("Toiture"));
    ASSERT_EQ(shown(roof, 3), QStringLiteral("u"));
    clickCell(roof, 3);
    pressKey(Qt::Key_Delete);
    // The bill's unit is the task's, which is now empty.
    EXPECT_NE(shown(roof, 3), QStringLiteral("u"));
    showView("ID_Gestionnairedeposte");
    EXPECT_EQ(treeCell(QStringLiteral("Toiture"), TreeColumn::Unit), QString());
    EXPECT_EQ(m_prompts->messageTexts().size(), 1) << messages();

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(saved()));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(treeCell({}, TreeColumn::Unit), QString());
    EXPECT_EQ(treeCell(QStringLiteral("Murs"), TreeColumn::Unit), QStringLiteral("u"));
    EXPECT_EQ(treeCell(QStringLiteral("Murs"), TreeColumn::Description), QString());
    EXPECT_EQ(treeCell(QStringLiteral("Toiture"), TreeColumn::Unit), QString());
    EXPECT_EQ(savedTasks(), (QList<QStringList>{{"Garage", "", ""}, {"Murs", "u", ""}, {"Toiture", "", ""}}));
}

// F2 opens the text of a description, and on the bill the task's label, unit
// and quantity, not how the sheet fetches them; Ctrl+Z
// says there is nothing to undo; Ctrl+C and Ctrl+V copy the task clicked in
// the tree, and a cell's value once a cell is clicked.
TEST_F(TreeSheetKeysStory, TheKeysOfTheTaskManagerActOnWhatTheUserChose)
{
    startProgram();
    ASSERT_NO_FATAL_FAILURE(openGarage());
    const int walls = rowOfTask(QStringLiteral("Murs"));
    typeInto(walls, TreeColumn::Description, QStringLiteral("Parpaings"));

    // F2 on the description: its text, which he completes.
    EXPECT_EQ(editorOfF2(walls, TreeColumn::Description), QStringLiteral("Parpaings"));
    type(QStringLiteral(" de 20"));
    EXPECT_FALSE(grid().isEditing());
    EXPECT_EQ(treeCell(QStringLiteral("Murs"), TreeColumn::Description), QStringLiteral("Parpaings de 20"));
    EXPECT_EQ(editorOfF2(walls, TreeColumn::Description), QStringLiteral("Parpaings de 20"));
    pressKey(Qt::Key_Escape);
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << messages();

    // On the bill too, F2 opens the task's values, not the references to them.
    showView("ID_Bordereau");
    const int wallsOnBill = billRowOf(QStringLiteral("Murs"));
    const QStringList opened{"Murs", "Parpaings de 20", "u", "1"};
    for (int column = 1; column <= 4; ++column) {
        EXPECT_EQ(editorOfF2(wallsOnBill, column), opened.value(column - 1)) << "column " << column;
        pressKey(Qt::Key_Escape);
    }
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << messages();
    showView("ID_Gestionnairedeposte");

    // Ctrl+Z: nothing to undo here, and he is told so; the text stays.
    pressKey(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(m_prompts->messageTexts().size(), 1);
    EXPECT_TRUE(m_prompts->messageTexts().value(0).startsWith(QStringLiteral("Il n'y a rien à annuler")))
        << messages();
    EXPECT_EQ(treeCell(QStringLiteral("Murs"), TreeColumn::Description), QStringLiteral("Parpaings de 20"));
    m_prompts->clear();

    // The walls clicked in the tree, Ctrl+C; the roof clicked, Ctrl+V beside it.
    clickTask(QStringLiteral("Murs"));
    pressKey(Qt::Key_Control);
    pressKey(Qt::Key_C, Qt::ControlModifier);
    clickTask(QStringLiteral("Toiture"));
    m_prompts->queueAnswer(MessageAnswer::Yes); // beside the roof
    pressKey(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitForWindow());
    ASSERT_EQ(treeOutline(), (QStringList{"Garage", "  Murs", "  Toiture", "  Murs"})) << messages();
    EXPECT_EQ(m_prompts->messageTexts().size(), 1) << messages(); // where to paste
    const int copy = rowOfTask(QStringLiteral("Toiture")) + 1;
    EXPECT_EQ(estimate().quotation().text(kTreeSheet, copy, TreeColumn::Description), QStringLiteral("Parpaings de 20"));

    // A cell clicked: the same keys copy its value alone.
    m_prompts->clear();
    typeInto(walls, TreeColumn::Unit, QStringLiteral("m2"));
    clickCell(walls, TreeColumn::Unit);
    pressKey(Qt::Key_C, Qt::ControlModifier);
    clickCell(rowOfTask(QStringLiteral("Toiture")), TreeColumn::Unit);
    pressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(treeCell(QStringLiteral("Toiture"), TreeColumn::Unit), QStringLiteral("m2"));
    EXPECT_EQ(treeOutline().size(), 4);
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << messages();

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(saved()));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(treeOutline(), (QStringList{"Garage", "  Murs", "  Toiture", "  Murs"}));
    EXPECT_EQ(treeCell(QStringLiteral("Murs"), TreeColumn::Description), QStringLiteral("Parpaings de 20"));
    EXPECT_EQ(savedTasks(), (QList<QStringList>{{"Garage", "u", ""},
                                                {"Murs", "m2", "Parpaings de 20"},
                                                {"Toiture", "m2", ""},
                                                {"Murs", "u", "Parpaings de 20"}}));
}

// A task made directly under the estimate's root is numbered as the first
// task of an estimate, with a letter, not after the estimate's own name.
TEST_F(TreeSheetKeysStory, ATaskMadeUnderTheRootIsNumberedWithALetter)
{
    startProgram();
    ASSERT_NO_FATAL_FAILURE(openGarage());
    clickTask(QStringLiteral("Garage"));
    click("ID_Nouveausous-poste");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(selectedTask(), QStringLiteral("A"));
    EXPECT_EQ(treeOutline(), (QStringList{"Garage", "  A", "  Murs", "  Toiture"})) << messages();
    EXPECT_EQ(treeCell(QStringLiteral("A"), TreeColumn::Label), QStringLiteral("A"));

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(saved()));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(treeOutline(), (QStringList{"Garage", "  A", "  Murs", "  Toiture"}));
    EXPECT_EQ(archiveRows(saved(), QStringLiteral("SELECT WPRLabel FROM WordProc WHERE WPRPosOnScreen = 1")),
              (QList<QStringList>{{"A"}}));
}
