// A contractor's partition group computes its lines by its calculation sheet
// and hands one column of it down to its sub-group of joint tape. In the
// sheet's editor he types the column on the sub-group's line: asked, the
// column is prepared on the calculation page for the values to hand down; the
// column that receives them in the sub-group is typed beside it. A column on
// an article's line, of one letter, or outside AD to IV is refused with its
// message and the cell emptied; a column he does not confirm is not kept. The
// line's other cells are checked as the lines grid checks them.
// Saved, the library holds the columns and the prepared page.

#include "story.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"
#include "tests/support/article_databases.h"
#include "tests/support/group_databases.h"

#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <optional>

namespace kz {
namespace {

class GroupSheetColumnsStory : public Story
{
protected:
    void libraries()
    {
        PathTable[1] = dataFile(QStringLiteral("Bases/"));
        QDir().mkpath(PathTable.value(1));
        makeArticleDatabase(PathTable.value(1), QStringLiteral("Tarif.KZB"),
                            {{"Rail 48", "R48", "PL", "", "Placo", 3.1, "ml"},
                             {"Bande à joint", "BJ", "PL", "", "Placo", 0.4, "ml"}});
        makeGroupDatabase(PathTable.value(1), QStringLiteral("Cloisons.GRP"),
                          {{QStringLiteral("Bandes"), QStringLiteral("ZB"), QStringLiteral("ml"), 0,
                            {{QStringLiteral("Bande à joint"), QStringLiteral("BJ"), 3, QStringLiteral("Tarif.KZB")}}},
                           {QStringLiteral("Cloison 72/48"), QStringLiteral("CL72"), QStringLiteral("m²"), 38.5,
                            {{QStringLiteral("Bandes"), QStringLiteral("ZB"), 1, QStringLiteral("Cloisons.GRP")},
                             {QStringLiteral("Rail 48"), QStringLiteral("R48"), 2, QStringLiteral("Tarif.KZB")}}}});
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Cloisons.GRP"));
        library.execute(
            QStringLiteral("UPDATE Groups SET XtendedCalc = ? WHERE GroupName = ?"),
            {db::Value(groupSheetBytes({}, {{"1", "Bandes", "ZB", "", "", "", "1", "Cloisons.GRP", ""},
                                            {"2", "Rail 48", "R48", "", "", "", "1", "Tarif.KZB", msg(5171)}})),
             QStringLiteral("Cloison 72/48")});
    }
    QByteArray storedSheet()
    {
        db::Workspace workspace;
        db::Database library = workspace.openDatabase(PathTable.value(1) + QStringLiteral("Cloisons.GRP"));
        db::Recordset row = library.openRecordset(QStringLiteral("SELECT XtendedCalc FROM Groups WHERE GroupName = ?"),
                                                  {QStringLiteral("Cloison 72/48")});
        return row.eof() ? QByteArray() : row.value(0).toByteArray();
    }
};

TEST_F(GroupSheetColumnsStory, TheColumnHandedToASubGroupIsCheckedAskedAndPreparedOnTheCalculationPage)
{
    startProgram();
    libraries();
    ListGroupMatrix &groups = openGroupLibrary(1, QStringLiteral("Cloisons.GRP"));
    clickTool(groups, "ID_EditMode");
    selectGroup(groups, QStringLiteral("Cloison 72/48"));
    ASSERT_TRUE(groups.commandBar().tool(QStringLiteral("ID_CalcEditor"))->isEnabled());
    bool shown = false;
    inNextModalWindow([&](QWidget &editor) {
        const auto closeLeft = qScopeGuard([&editor] { editor.close(); });
        auto *grid = editor.findChild<sheet::SheetView *>(QStringLiteral("groupSheet"));
        ASSERT_TRUE(grid);
        shown = true;
        const sheet::Workbook &book = *grid->workbook();
        grid->setFocus();
        grid->setSheet(2);
        const auto typed = [&](int row, int column, const QString &text,
                               std::optional<MessageAnswer> answer = std::nullopt) {
            m_prompts->clear();
            if (answer)
                m_prompts->queueAnswer(*answer);
            typeAt(*grid, row, column, text);
            return m_prompts->messageTexts();
        };
        // The line's other cells are taken as in the lines grid: a folder
        // outside 1 to 10 refused (the cell kept), the flag read as typed,
        // the hand-set column refused.
        EXPECT_EQ(typed(4, 7, QStringLiteral("12")), QStringList{msg(4046)});
        EXPECT_EQ(book.number(2, 4, 7), 1);
        EXPECT_EQ(typed(4, 9, QStringLiteral("n")), QStringList());
        EXPECT_EQ(book.text(2, 4, 9), groupBrowserText(5030));
        EXPECT_EQ(typed(4, 10, QStringLiteral("3")), QStringList{msg(1446)});
        EXPECT_EQ(book.text(2, 4, 10), QString());
        // Refused: on the rail's line, one letter, a column before AD.
        EXPECT_EQ(typed(4, 15, QStringLiteral("AE")), QStringList{msg(7541) + QStringLiteral("\n\n") + msg(7542)});
        EXPECT_EQ(book.text(2, 4, 15), QString());
        EXPECT_EQ(typed(3, 15, QStringLiteral("E")), QStringList{msg(7544)});
        EXPECT_EQ(typed(3, 16, QStringLiteral("AB")), QStringList{msg(7550)});
        EXPECT_EQ(typed(4, 16, QStringLiteral("AF")), QStringList{msg(7543) + QStringLiteral("\n\n") + msg(7542)});
        EXPECT_EQ(book.text(2, 3, 16), QString());
        // Not confirmed: not kept, nothing prepared.
        EXPECT_EQ(typed(3, 15, QStringLiteral("ag"), MessageAnswer::No).size(), 1);
        EXPECT_EQ(book.text(2, 3, 15), QString());
        // Confirmed: the letters kept, column AE (31) prepared on the calculation page.
        const QStringList asked = typed(3, 15, QStringLiteral("ae"), MessageAnswer::Yes);
        EXPECT_EQ(asked, QStringList{msg(7545) + QStringLiteral(" AE ") + msg(7546) + QStringLiteral("\n\n") + msg(7547)});
        EXPECT_EQ(book.text(2, 3, 15), "AE");
        EXPECT_TRUE(waitUntil([&] { return book.text(1, 1, 31) == msg(7551); }));
        EXPECT_EQ(book.format(1, 1, 31).patternForeground, qRgb(192, 0, 192));
        EXPECT_EQ(book.format(1, 200, 31).patternForeground, qRgb(0, 255, 255));
        EXPECT_EQ(book.format(1, 200, 31).left.style, 1);
        EXPECT_GE(sheet::columnWidthTwips(book, 1, 31), 1500);
        EXPECT_EQ(book.text(1, 1, 33), QString());
        EXPECT_EQ(grid->sheet(), 2);
        EXPECT_EQ(typed(3, 16, QStringLiteral("ad")), QStringList());
        EXPECT_EQ(book.text(2, 3, 16), "AD");
        // The calculation page, where the column waits for its values.
        grid->setSheet(1);
        grid->setTopLeft(1, 28);
        snapshotOf(editor, "group_sheet_column_prepared");
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    clickTool(groups, "ID_CalcEditor");
    ASSERT_TRUE(shown);
    groups.close();
    settle();

    sheet::Workbook kept;
    ASSERT_EQ(kept.fromBytes(storedSheet()), sheet::SheetError::None);
    EXPECT_EQ(kept.text(2, 3, 15), "AE");
    EXPECT_EQ(kept.text(2, 3, 16), "AD");
    EXPECT_EQ(kept.text(1, 1, 31), msg(7551));
    EXPECT_EQ(kept.format(1, 1, 31).patternForeground, qRgb(192, 0, 192));
}

} // namespace
} // namespace kz
