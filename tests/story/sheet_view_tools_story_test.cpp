// A contractor uses two tools of the tree sheet that change nothing of his
// prices: "Afficher la grille" draws or removes the grid lines of the sheet
// he sees (not only the tool's check mark), and "Supprimer tous les liens"
// on an estimate without links says there is none to remove.

#include "story.h"

#include "estimating/estimate/estimate_context.h"
#include "platform/sheetview/sheet_view.h"

#include <QImage>

using namespace kz;

namespace {

class SheetViewToolsStory : public Story
{
protected:
    QString messagesSeen() { return m_prompts->messageTexts().join(QStringLiteral(" | ")); }

    // What the user sees of the sheet's cells.
    QImage sheetSeen()
    {
        settle();
        return grid().viewport()->grab().toImage();
    }
};

} // namespace

TEST_F(SheetViewToolsStory, ShowingTheGridDrawsAndRemovesTheLinesOfTheSheet)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Grille.DVZ"));
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    ASSERT_TRUE(waitForWindow());
    for (const char *view : {"ID_Gestionnairedeposte", "ID_Bordereau"}) {
        showView(view);
        const bool pressed = toolPressed("ID_Afficherlagrille");
        const QImage before = sheetSeen();
        click("ID_Afficherlagrille");
        EXPECT_NE(toolPressed("ID_Afficherlagrille"), pressed) << view;
        const QImage toggled = sheetSeen();
        EXPECT_NE(toggled, before) << view << ": the sheet looks the same with and without its grid";
        click("ID_Afficherlagrille");
        EXPECT_EQ(toolPressed("ID_Afficherlagrille"), pressed) << view;
        EXPECT_EQ(sheetSeen(), before) << view << ": the grid comes back as it was";
    }

    // The grid of the tree sheet changed, saved: the estimate opens again
    // with it, and the bill keeps its own.
    showView("ID_Gestionnairedeposte");
    const bool treeGrid = !toolPressed("ID_Afficherlagrille");
    click("ID_Afficherlagrille");
    showView("ID_Bordereau");
    const bool billGrid = toolPressed("ID_Afficherlagrille");
    saveCloseAndReopen(path);
    ASSERT_TRUE(waitForWindow());
    showView("ID_Gestionnairedeposte");
    EXPECT_EQ(toolPressed("ID_Afficherlagrille"), treeGrid);
    showView("ID_Bordereau");
    EXPECT_EQ(toolPressed("ID_Afficherlagrille"), billGrid);
}

TEST_F(SheetViewToolsStory, RemovingAllLinksWhereThereIsNoneSaysSo)
{
    startProgram();
    newEstimate(QStringLiteral("Liens.DVZ"));
    ASSERT_EQ(openWindows(), 1) << messagesSeen().toStdString();
    ASSERT_TRUE(waitForWindow());
    click("ID_Save");
    ASSERT_FALSE(estimate().document().NeedToSave) << messagesSeen().toStdString();
    m_prompts->clear();
    click("ID_RemoveAllLinks");
    ASSERT_EQ(m_prompts->messageTexts().size(), 1) << messagesSeen().toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().first().contains(QStringLiteral("aucun lien"))) << messagesSeen().toStdString();
    EXPECT_FALSE(estimate().document().NeedToSave) << "nothing was changed";
}
