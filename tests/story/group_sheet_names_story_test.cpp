// A joiner's door group computes its lines by its calculation sheet. In the
// sheet's editor he prepares the block where the inserted group takes its
// unit, quantity and designation from the sheet, writes the door's name
// there, and places a check box for the glazed version. Saved, the library
// keeps the block and the box; inserted into the minute, the group's head
// line bears the designation of the sheet.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/scripted_prompts.h"
#include "estimating/environment/environment_variables.h"
#include "estimating/groupbrowser/list_group_matrix.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace kz {
namespace {

class GroupSheetNamesStory : public Story
{
protected:
    void libraries()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                            {{"Rail 48", "R48", "PL", "", "Placo", 3.1, "ml"},
                             {"Plaque BA13", "BA13", "PL", "", "Placo", 6.9, "m²"}});
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Menuiserie.GRP"),
                          {{QStringLiteral("Bandes"), QStringLiteral("ZB"), QStringLiteral("ml"), 0,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 3, QStringLiteral("Tarif.KZB")}}},
                           {QStringLiteral("Porte 83"), QStringLiteral("PO83"), QStringLiteral("u"), 0,
                            {{QStringLiteral("Rail 48"), QStringLiteral("R48"), 1, QStringLiteral("Tarif.KZB")}}}});
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Menuiserie.GRP"));
        library.execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ? WHERE GroupName = ?"),
                        {db::Value(doorGroupSheet(QStringLiteral("2"))), QStringLiteral("Porte 83")});
    }
    QString doorsEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Maison Dupont.DEV"),
                                          {{"0100000000000000", 0, ""}, {"0101000000000000", 1, "Portes"}}, "u", true);
        addMinuteLines(path, {{"0101000000000000", 0, "", "", 0, 0},
                              {"0101000000000000", 1, "Dépose porte existante", "DEP", 1, 90}});
        return path;
    }
    QByteArray storedSheet()
    {
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Menuiserie.GRP"));
        db::Recordset row = library.openRecordset(QStringLiteral("SELECT XtendedCalc FROM Groups WHERE GroupName = ?"),
                                                  {QStringLiteral("Porte 83")});
        return row.eof() ? QByteArray() : row.value(0).toByteArray();
    }
    // The descriptions of the minute rows shown, top down.
    QStringList minuteDescriptions()
    {
        QStringList rows;
        const int text = columnHeaded(msg(4441));
        for (int row = 1; row < 60; ++row) {
            const QString description = shown(row, text);
            if (description.startsWith(QStringLiteral("Total de la minute")))
                break;
            if (!description.isEmpty())
                rows << description;
        }
        return rows;
    }
    static void clickAction(QWidget &window, const char *id)
    {
        auto *action = window.findChild<QAction *>(QString::fromLatin1(id));
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        clickBandTool(window, id);
    }
};

TEST_F(GroupSheetNamesStory, TheSheetGivesTheInsertedGroupItsDesignationAndKeepsItsCheckBox)
{
    startProgram();
    libraries();
    m_prompts->queueFile(doorsEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    clickTask(QStringLiteral("Portes"));
    click("ID_Minutes");
    ASSERT_TRUE(waitForWindow());
    clickCell(minuteRowShowing(QStringLiteral("Dépose porte existante")), 2);
    ASSERT_TRUE(waitForWindow());

    ListGroupMatrix &browser = openGroupLibrary(1, QStringLiteral("Menuiserie.GRP"));
    clickTool(browser, "ID_EditMode");
    ASSERT_EQ(browser.SharedModeEdit, 1);
    selectGroup(browser, QStringLiteral("Porte 83"));
    bool edited = false;
    inNextModalWindow([&](QWidget &editor) {
        const auto closeLeft = qScopeGuard([&editor] { editor.close(); });
        auto *grid = editor.findChild<sheet::SheetView *>(QStringLiteral("groupSheet"));
        ASSERT_TRUE(grid);
        edited = true;
        const sheet::Workbook &book = *grid->workbook();
        grid->setFocus();

        // The block of the shown unit, quantity and designation, told.
        m_prompts->clear();
        clickAction(editor, "ID_UnitQtyShown");
        EXPECT_EQ(m_prompts->messageTexts(), QStringList{msg(5361) + QLatin1Char(' ') + msg(1725)});
        EXPECT_EQ(grid->sheet(), 1);
        EXPECT_EQ(grid->activeRow(), 1);
        EXPECT_EQ(grid->activeColumn(), 27);
        EXPECT_EQ(book.text(1, 1, 26).trimmed(), msg(6608));
        EXPECT_EQ(book.text(1, 3, 26).trimmed(), msg(4446));
        EXPECT_NE(book.format(1, 2, 27).top.style, 0);
        typeAt(*grid, 3, 27, QStringLiteral("Porte isoplane 83"));

        // A check box for the glazed door, placed on B6.
        grid->setSelection({6, 2, 6, 2});
        m_prompts->clear();
        clickAction(editor, "ID_InsertCheckBox");
        ASSERT_EQ(book.objects(1).size(), 1u);
        EXPECT_EQ(book.objects(1)[0].kind, sheet::DrawnObjectKind::CheckBox);
        EXPECT_EQ(grid->selectedObject(), book.objects(1)[0].id);
        ASSERT_EQ(m_prompts->messageTexts().size(), 1);
        EXPECT_TRUE(m_prompts->messageTexts()[0].startsWith(msg(1558)));
        snapshotOf(editor, "group_sheet_shown_unit");
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    clickTool(browser, "ID_CalcEditor");
    ASSERT_TRUE(edited);
    EXPECT_FALSE(m_prompts->messageTexts().join('|').contains(QStringLiteral("pas encore disponible")))
        << m_prompts->messageTexts().join('|').toStdString();

    // The library keeps the block and the box.
    clickTool(browser, "ID_Large");
    ASSERT_EQ(browser.SharedModeEdit, 0);
    {
        sheet::Workbook kept;
        ASSERT_EQ(kept.fromBytes(storedSheet()), sheet::SheetError::None);
        EXPECT_EQ(kept.text(1, 2, 26).trimmed(), msg(5561));
        EXPECT_EQ(kept.text(1, 3, 27), QStringLiteral("Porte isoplane 83"));
        EXPECT_EQ(kept.objects(1).size(), 1u);
    }

    // Inserted into the minute: the head line is the sheet's designation.
    selectGroup(browser, QStringLiteral("Bandes"));
    selectGroup(browser, QStringLiteral("Porte 83"));
    m_prompts->clear();
    clickTool(browser, "ID_InsertGroup");
    ASSERT_TRUE(waitForWindow());
    browser.close();
    settle();
    const QStringList inserted = minuteDescriptions();
    ASSERT_FALSE(inserted.isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_EQ(inserted.first(), QStringLiteral("Porte isoplane 83")) << inserted.join('|').toStdString();
    EXPECT_TRUE(inserted.contains(QStringLiteral("Rail 48"))) << inserted.join('|').toStdString();
}

} // namespace
} // namespace kz
