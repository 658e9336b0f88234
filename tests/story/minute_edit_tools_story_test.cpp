// While a cell of the minute (or of the environment) is being typed, the bar's copy, paste, insert
// and view tools and the view tabs wait: the user cannot leave the minute
// with a half-typed value. Esc gives them back as they were, Enter too once
// the value is taken; the tool of the minute itself stays off. Saved,
// closed and reopened, the taken value is there and the abandoned one not.

#include "story.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheetview/sheet_view.h"

#include <QTabBar>
#include <QTest>

namespace kz {
namespace {

// The supply kinds' sheet of the environment: kind 3 on row 7, its name in B.
constexpr int kKindThreeRow = 7, kNameColumn = 2;

class MinuteEditToolsStory : public Story
{
protected:
    bool viewTabsEnabled() { return window().findChild<QTabBar *>()->isEnabled(); }
    void expectEditToolsAway(bool away)
    {
        for (const char *tool : {"ID_Copy", "ID_Paste", "ID_Cut", "ID_Gestionnairedeposte",
                                 "ID_Bordereau", "ID_Nomenclatures"})
            EXPECT_EQ(toolEnabled(tool), !away) << tool;
        EXPECT_FALSE(toolEnabled("ID_Minutes")) << "the view shown keeps its own tool off";
        EXPECT_EQ(viewTabsEnabled(), !away);
    }
};

TEST_F(MinuteEditToolsStory, TheViewAndClipboardToolsWaitForTheEndOfAnEditInTheMinuteAndTheEnvironment)
{
    startProgram();
    m_prompts->queueFile(slabEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    clickTask(QStringLiteral("Dalle"));
    click("ID_Minutes");
    ASSERT_EQ(window().TheWhereAmI(), View::M);
    const int mesh = minuteRowShowing(QStringLiteral("Treillis"));
    ASSERT_GT(mesh, 0);
    const int quantity = columnHeaded(msg(5546));
    ASSERT_GT(quantity, 0);
    clickCell(mesh, quantity);
    waitForLineTools();
    expectEditToolsAway(false);

    // "5" typed, then Esc: the value is dropped and the tools come back.
    type(QStringLiteral("5"), 0);
    ASSERT_TRUE(grid().isEditing());
    expectEditToolsAway(true);
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(grid().isEditing());
    expectEditToolsAway(false);
    EXPECT_EQ(TextToDouble(shown(mesh, quantity)), 2);

    // "4" taken with Enter: the tools come back too.
    type(QStringLiteral("4"), 0);
    expectEditToolsAway(true);
    pressKey(Qt::Key_Return);
    settle();
    // The taken value moves the cursor: the tools follow it.
    waitForLineTools();
    waitUntil([this] { return viewTabsEnabled() && toolEnabled("ID_Copy"); });
    expectEditToolsAway(false);
    EXPECT_EQ(TextToDouble(shown(minuteRowShowing(QStringLiteral("Treillis")), quantity)), 4);

    // The same in the environment: a supply kind's name typed, abandoned, then taken.
    click("ID_Feuilled'environnement");
    ASSERT_EQ(window().TheWhereAmI(), View::E);
    clickSheetTab(msg(6474));
    clickCell(kKindThreeRow, kNameColumn);
    type(QStringLiteral("Acier HA"), 0);
    ASSERT_TRUE(grid().isEditing());
    EXPECT_FALSE(toolEnabled("ID_Minutes"));
    EXPECT_FALSE(toolEnabled("ID_Copy"));
    EXPECT_FALSE(viewTabsEnabled());
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(grid().isEditing());
    EXPECT_TRUE(toolEnabled("ID_Minutes"));
    EXPECT_TRUE(toolEnabled("ID_Copy"));
    EXPECT_TRUE(viewTabsEnabled());
    typeInto(kKindThreeRow, kNameColumn, QStringLiteral("Acier HA"));
    EXPECT_EQ(shown(kKindThreeRow, kNameColumn), "Acier HA");
    EXPECT_TRUE(toolEnabled("ID_Minutes"));
    EXPECT_TRUE(toolEnabled("ID_Gestionnairedeposte"));
    EXPECT_TRUE(viewTabsEnabled());

    click("ID_Save");
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0);
    EXPECT_EQ(archiveRows(dataFile(QStringLiteral("Dalle.DVZ")),
                          QStringLiteral("SELECT Quantity FROM Minute WHERE Description = 'Treillis'")),
              (QList<QStringList>{{"4"}}));
    m_prompts->queueFile(dataFile(QStringLiteral("Dalle.DVZ")));
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    click("ID_Feuilled'environnement");
    clickSheetTab(msg(6474));
    EXPECT_EQ(shown(kKindThreeRow, kNameColumn), "Acier HA");
}

} // namespace
} // namespace kz
