/*
 * Checks the design of the command bar in two stages. First the raw tables are tested for order,
 * uniqueness and counts per tool kind. Then a freshly composed bar is compared with lists, counts
 * and captions written out by hand, so that a slip in the tables cannot confirm itself. One test
 * goes further and puts the bar into a real main window, to see that the design reaches tool bars,
 * menus and sub-menus as shared actions. Changing the design means changing the tables and the
 * expected figures here together.
 */
#include "bar_composition.h"

#include "platform/bar/command_bar_view.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <QSet>
#include <cstring>
#include <gtest/gtest.h>

namespace kz {
namespace {

using bar::ToolKind;

// Strict ascending order rules out exact duplicates, and the folded set rules out ids that differ
// in case alone. The second check is needed because tools are also found by ids in another case,
// as "id_save" further down shows.
TEST(BarComposition, ToolTableIsSortedAndUniqueWithoutRegardToCase)
{
    const auto tools = commandBarTools();
    EXPECT_EQ(int(tools.size()), kCommandBarToolCount);
    QSet<QString> folded;
    for (size_t i = 0; i < tools.size(); ++i) {
        SCOPED_TRACE(tools[i].id);
        if (i > 0) {
            // strcmp compares UTF-8 bytes, not letters in dictionary order. An accented letter
            // starts with a byte above all of ASCII, so "ID_Ré..." belongs after every id that
            // starts with "ID_R" and a plain letter.
            EXPECT_LT(std::strcmp(tools[i - 1].id, tools[i].id), 0);
        }
        EXPECT_FALSE(folded.contains(QString::fromUtf8(tools[i].id).toCaseFolded()));
        folded.insert(QString::fromUtf8(tools[i].id).toCaseFolded());
    }
}

TEST(BarComposition, ToolsOfEachKind)
{
    // The five counts add up to the whole table: 21 + 9 + 3 + 36 + 244 = 313, which is
    // kCommandBarToolCount. A tool that is added or changes its kind has to be entered here as
    // well.
    const struct { ToolKind kind; int count; } cases[] = {
        {ToolKind::StateButton, 21}, {ToolKind::Combo, 9}, {ToolKind::Label, 3},
        {ToolKind::Menu, 36},        {ToolKind::Button, 244},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        int count = 0;
        for (const ToolDefinition &tool : commandBarTools())
            count += tool.kind == c.kind ? 1 : 0;
        EXPECT_EQ(count, c.count);
    }
}

// Each test gets its own newly composed bar, so a test may hide tools or change entries without
// disturbing the others.
class ComposedBar : public ::testing::Test
{
protected:
    void SetUp() override { ComposeCommandBar(bar); }
    bar::CommandBar bar;
};

TEST_F(ComposedBar, EveryToolExistsWithItsKind)
{
    EXPECT_EQ(bar.toolCount(), kCommandBarToolCount);
    for (const ToolDefinition &definition : commandBarTools()) {
        const bar::Tool *tool = bar.tool(QString::fromUtf8(definition.id));
        // A fatal check, because the next line reads through the pointer.
        ASSERT_NE(tool, nullptr) << definition.id;
        EXPECT_EQ(tool->kind(), definition.kind) << definition.id;
    }
}

TEST_F(ComposedBar, BandsHoldTheirToolsInOrder)
{
    // Separators are counted apart from tools. For "Poste", 52 tools and 14 separators make 66
    // entries, the number of actions its tool bar must have in the main window test.
    const struct { const char *band; int tools; int separators; const char *first; const char *last; } cases[] = {
        {"Menu", 29, 0, "ID_Fichier", "ID_HiddenRows"},
        {"General", 36, 8, "ID_NouveauDevis", "ID_Réindexerledevis"},
        {"Poste", 52, 14, "ID_Total_Unite", "ID_Mode"},
        {"Marqueurs", 7, 0, "ID_GommeStabilo", "ID_Mauve"},
        {"WordControl", 11, 3, "ID_DocumentMsWord", "ID_KillArray"},
    };
    ASSERT_EQ(bar.bandCount(), 5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.band);
        const bar::Band *band = bar.band(QString::fromUtf8(c.band));
        ASSERT_NE(band, nullptr);
        const QStringList entries = band->entries();
        // A null QString compares equal to an empty one, so this counts the empty entries that
        // stand for separators.
        EXPECT_EQ(entries.count(QString()), c.separators);
        EXPECT_EQ(entries.size() - entries.count(QString()), c.tools);
        EXPECT_EQ(entries.first(), QString::fromUtf8(c.first));
        EXPECT_EQ(entries.last(), QString::fromUtf8(c.last));
    }
    EXPECT_TRUE(bar.band("Menu")->isMenuBar());
    EXPECT_FALSE(bar.band("General")->isMenuBar());
}

// The bands and menus as the design lays them out, written here from the
// design's own lists (an empty entry is a separator), not from the code's tables.
TEST_F(ComposedBar, BandsAndMenusHoldTheDesignsEntries)
{
    // The band flag tells where a list is looked up: bands by their name, menus as tools whose id
    // is the list's name. Whole lists are compared, so a moved separator fails just as a lost tool
    // does.
    const struct { const char *list; bool band; QStringList entries; } cases[] = {
        {"Marqueurs", true, {"ID_GommeStabilo", "ID_Jaune", "ID_Vert", "ID_Bleu", "ID_Rose", "ID_Orange", "ID_Mauve"}},
        {"WordControl", true,
         {"ID_DocumentMsWord", "", "ID_KillMsWord", "ID_OpenAndFillWord", "ID_RefreshMsWord", "",
          "ID_CreateRowText", "ID_EditRowText", "ID_KillRowText", "", "ID_CreateArray", "ID_EditArray",
          "ID_EditArrayCalc", "ID_KillArray"}},
        {"General", true,
         {"ID_NouveauDevis", "ID_Open...", "ID_Save", "", "ID_Gestiondesdevis...", "ID_RecordManage", "ID_Imprimer",
          "ID_Generateuretats", "ID_Miseenpage", "ID_Zoned'impression", "ID_Aperçuavantimpression", "",
          "ID_AccessData", "ID_FindCurrentArticle", "ID_ReplaceByReference", "", "ID_SpecMsWord", "ID_MailMsWord",
          "ID_TextSpreadFunctions", "ID_WorkSheetMsExcel", "ID_Exportverssystèmedecommande", "", "ID_Cut",
          "ID_ButtonCopy", "ID_ButtonPaste", "ID_Annuler", "ID_Rechercher", "", "ID_Partage", "ID_Simulation", "",
          "ID_Somme", "ID_SommePRPV", "ID_SommePR", "ID_SommePV", "ID_Statistiques",
          "ID_Modificationsautomatiques", "", "ID_SPKinds", "ID_WFKinds", "ID_Currencies", "ID_Chargerparamètres",
          "", "ID_Réindexerledevis"}},
        {"ID_Organisation", false,
         {"ID_Annuler", "", "ID_Couperunposteouunebranche", "ID_Copierunposteouunebranche",
          "ID_Collerunposteouunebranche", "ID_RenumAllTasks", "", "ID_Nouveauposte", "ID_Nouveausous-poste",
          "ID_Détruireposte", "", "ID_Développertouteslesbranches", "ID_Supprimertouteslesoptions...",
          "ID_Supprimertouslesprixforcés...", "", "ID_LinkThisTask", "ID_RemoveLink", "ID_CreateAutoLinks",
          "ID_RemoveAllLinks", "", "ID_Simulation", "ID_Partage"}},
        {"ID_Ecran", false,
         {"ID_Cascade", "ID_Horizontal", "ID_Vertical", "ID_Réorganiserlesicônes", "ID_Pleinécran", "",
          "ID_Afficherlagrille", "ID_Masquerledétaildesgroupes", "ID_Afficherqu'uneminute",
          "ID_Affichertouteslesminutes", "", "ID_Figerlesvolets", "ID_Libérerlesvolets"}},
        {"ID_PopUpEditCatalog", false,
         {"ID_Gestionnairedeposte", "ID_Reorganiser", "ID_Bordereau", "ID_Minutes", "ID_Nomenclatures",
          "ID_Feuilled'environnement"}},
        {"ID_Fonctionsdesuivi", false,
         {"ID_ExportsSuivi", "ID_TransformTracking", "ID_TransformEstimate", "ID_Reach100", "ID_Reach0",
          "ID_FrozenArea"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        const QString name = QString::fromUtf8(c.list);
        if (c.band) {
            ASSERT_NE(bar.band(name), nullptr);
            EXPECT_EQ(bar.band(name)->entries(), c.entries);
        } else {
            ASSERT_NE(bar.tool(name), nullptr);
            EXPECT_EQ(bar.tool(name)->menuEntries(), c.entries);
        }
    }
    // The same number as the tools of kind Menu counted above: each menu tool needs one list of
    // entries.
    EXPECT_EQ(int(commandBarMenus().size()), 36);
}

TEST_F(ComposedBar, ShownInAMainWindow)
{
    // The view is declared after the window and is therefore destroyed before it.
    QMainWindow window;
    bar::CommandBarView view(bar, window);
    QAction *save = view.action("ID_Save");
    ASSERT_NE(save, nullptr);
    // Compares action pointers, not captions: the tool bar and the three File menus must hold the
    // very same QAction, so that one change of state reaches all four places.
    EXPECT_TRUE(view.toolBar("General")->actions().contains(save));
    for (const char *menu : {"ID_Fichier", "ID_Fichierminutes", "ID_Fichierenvironnement"})
        EXPECT_TRUE(view.menu(menu)->actions().contains(save)) << menu;
    // 52 tools and 14 separators, each of them an action of the tool bar.
    EXPECT_EQ(view.toolBar("Poste")->actions().size(), 66);
    EXPECT_EQ(window.menuBar()->actions().size(), 29);
    // A sub-menu is its menu's action inside the parent menu.
    EXPECT_TRUE(view.menu("ID_Format")->actions().contains(view.menu("ID_Ligne")->menuAction()));
}

TEST_F(ComposedBar, MenusAndSubMenus)
{
    // The captions are compared with their ampersands, which mark the access keys and belong to
    // the design text.
    const struct { const char *menu; int entries; const char *caption; } cases[] = {
        {"ID_Fichier", 25, "&Fichier"},
        {"ID_Ligne", 4, "&Hauteur de ligne"},
        {"ID_Supprimertouslesprixforcés...", 2, "&Supp&rimer tous les prix forcés..."},
        {"ID_PopUpSpecial", 2, "PopUpSpecial"},
        {"ID_Fonctionsdesuivi", 6, "Fonctions de suivi de chantier"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.menu);
        const bar::Tool *menu = bar.tool(QString::fromUtf8(c.menu));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->menuEntryCount(), c.entries);
        EXPECT_EQ(menu->caption(), QString::fromUtf8(c.caption));
    }
}

TEST_F(ComposedBar, OneToolInSeveralPlacesIsOneObject)
{
    // ID_Interligne: in ID_Format, in its sub-menu ID_Ligne and in the Poste band.
    EXPECT_TRUE(bar.tool("ID_Format")->menuEntries().contains("ID_Interligne"));
    EXPECT_TRUE(bar.tool("ID_Ligne")->menuEntries().contains("ID_Interligne"));
    // A position of 0 or more means that the band holds the tool.
    EXPECT_GE(bar.band("Poste")->position("ID_Interligne"), 0);
    // ID_Save: General band and the three File menus; hiding it hides them all.
    bar.tool("ID_Save")->setVisible(false);
    for (const char *menu : {"ID_Fichier", "ID_Fichierminutes", "ID_Fichierenvironnement"})
        EXPECT_TRUE(bar.tool(menu)->menuEntries().contains("ID_Save")) << menu;
    // Hiding leaves the entry where it is: after ID_NouveauDevis at 0 and ID_Open... at 1, ID_Save
    // still stands at 2.
    EXPECT_EQ(bar.band("General")->position("ID_Save"), 2);
    EXPECT_FALSE(bar.tool("id_save")->isVisible());
    // ID_PresMinutes and ID_Presentationdesminutes are two tools.
    EXPECT_NE(bar.tool("ID_PresMinutes"), bar.tool("ID_Presentationdesminutes"));
}

TEST_F(ComposedBar, FontSizesAtDesign)
{
    const bar::Tool *sizes = bar.tool("ID_Size");
    EXPECT_EQ(sizes->listCount(), 16);
    EXPECT_EQ(sizes->listEntry(0), QString("8"));
    // The size selected at design is "72", although the list begins with "8".
    EXPECT_EQ(sizes->text(), QString("72"));
}

TEST_F(ComposedBar, DesignLabels)
{
    EXPECT_EQ(bar.tool("ID_ContextLabel")->caption(), QString("CONTEXTE"));
    EXPECT_EQ(bar.tool("ID_HiddenRows")->caption(), QString("LIGNES MASQUEES"));
}

} // namespace
} // namespace kz
