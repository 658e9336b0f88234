#include "common/ui/bar_customize_logic.h"
#include "command_bar_setup.h"

#include "bar_composition.h"
#include "common/folders.h"
#include "common/ini_file.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "tests/support/test_folders.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kz {
namespace {

class RecordingHost : public CommandBarHost
{
public:
    View WhereAmI() const override { return View::A; }
    void ApplyViewToolSet(bool keepRedrawOff) override { calls << QStringLiteral("ApplyViewToolSet(%1)").arg(keepRedrawOff); }
    void LoadRecentFilesMenu() override { calls << "LoadRecentFilesMenu"; }
    void BuildWindowListTools() override { calls << "BuildWindowListTools"; }
    void closeStartWindows() override {}
    void showCustomizeDialog() override {}
    QStringList calls;
};

// A small bar: tools with captions, one without, one not customisable.
class CustomizeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataPath = folders.data();
        clearMessageTableForTests();
        for (const int n : {2387, 3921, 6820})
            setMessageForTests(n, QStringLiteral("m%1").arg(n));
        const struct { const char *id; const char *caption; } tools[] = {
            {"ID_Save", "&Enregistrer"}, {"ID_Print", "&Imprimer"}, {"ID_Quit", "&Quitter"},
            {"ID_Quit2", "Qui&tter"}, {"ID_NoCaption", ""}, {"ID_00", "Devis"},
        };
        for (const auto &t : tools)
            bar.addTool(t.id, bar::ToolKind::Button)->setCaption(t.caption);
        bar.tool("ID_00")->setCustomizable(false);
        bar.addBand("General")->setEntries({"ID_Save", "ID_Print"});
        bar.keepAsDesignLayout();
    }
    void TearDown() override { clearMessageTableForTests(); }

    QString ini(const char *section, const char *key) const
    {
        return ReadIniValue(QLatin1String(section), QLatin1String(key), commandBarSettingsPath());
    }
    QStringList texts(const QList<ListedTool> &list) const
    {
        QStringList out;
        for (const ListedTool &t : list)
            out << t.text;
        return out;
    }

    TestFolders folders;
    bar::CommandBar bar;
    RecordingHost host;
};

TEST_F(CustomizeTest, DisplayFormFollowsThePersonalizedMenusMode)
{
    const struct { int mode; CheckBoxState first, second; } cases[] = {
        {0, {false, true}, {false, false}},
        {1, {true, true}, {true, true}},
        {2, {true, true}, {false, true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        bar.setPersonalizedMenus(c.mode);
        CustomizeLogic logic(bar, host);
        EXPECT_EQ(logic.personalizedMenus(), c.first);
        EXPECT_EQ(logic.fullMenusAfterDelay(), c.second);
    }
}

TEST_F(CustomizeTest, UnknownModeLeavesTheBoxesAsTheyWere)
{
    bar.setPersonalizedMenus(1);
    CustomizeLogic logic(bar, host);
    bar.setPersonalizedMenus(7);
    logic.DisplayForm();
    EXPECT_EQ(logic.personalizedMenus(), (CheckBoxState{true, true}));
    EXPECT_EQ(logic.fullMenusAfterDelay(), (CheckBoxState{true, true}));
}

TEST_F(CustomizeTest, ClicksGoToTheBarAtOnce)
{
    CustomizeLogic logic(bar, host);
    logic.clickPersonalizedMenus(true);
    EXPECT_EQ(bar.settings().personalizedMenus, 2);
    logic.clickFullMenusAfterDelay(true);
    EXPECT_EQ(bar.settings().personalizedMenus, 1);
    logic.clickFullMenusAfterDelay(false);
    EXPECT_EQ(bar.settings().personalizedMenus, 2);
    logic.clickPersonalizedMenus(false);
    EXPECT_EQ(bar.settings().personalizedMenus, 0);
    logic.clickLargeIcons(true);
    EXPECT_TRUE(bar.settings().largeIcons);
    logic.chooseAnimation(4);
    EXPECT_EQ(bar.settings().menuAnimations, 4);
}

TEST_F(CustomizeTest, ClearingToolTipsDisablesTheShortcutsBoxButTheBarKeepsIt)
{
    bar.setShowShortcutsInToolTips(true);
    CustomizeLogic logic(bar, host);
    EXPECT_EQ(logic.shortcutsInToolTips(), (CheckBoxState{true, true}));
    logic.clickToolTips(false);
    EXPECT_EQ(logic.shortcutsInToolTips(), (CheckBoxState{false, false}));
    EXPECT_TRUE(bar.settings().showShortcutsInToolTips);
    logic.close();
    EXPECT_EQ(ini("PersonalizedMenu", "ShowToolTips"), QString("False"));
    EXPECT_EQ(ini("PersonalizedMenu", "ShowShortcutsInToolTips"), QString("True"));
}

TEST_F(CustomizeTest, ClosingWritesTheFiveSettingsThatTheNextStartReads)
{
    CustomizeLogic logic(bar, host);
    logic.clickPersonalizedMenus(true);
    logic.clickLargeIcons(true);
    logic.chooseAnimation(3);
    logic.close();
    const struct { const char *key; const char *value; } expected[] = {
        {"PersonalizedMenus", "2"}, {"LargeIcons", "True"}, {"ShowToolTips", "True"},
        {"ShowShortcutsInToolTips", "False"}, {"MenuAnimations", "3"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(ini("PersonalizedMenu", e.key), QString(e.value)) << e.key;
    EXPECT_EQ(IniFile(commandBarSettingsPath()).keys("PersonalizedMenu"),
              QStringList({"PersonalizedMenus", "LargeIcons", "ShowToolTips", "ShowShortcutsInToolTips", "MenuAnimations"}));

    bar::CommandBar next;
    LoadCommandBarSettings(next);
    EXPECT_TRUE(next.settings() == bar.settings());
}

TEST_F(CustomizeTest, ResetForgetsEveryHiddenToolInAnySection)
{
    TestFolders::writeLines(commandBarSettingsPath(), {
        "[Vazuziv]", "RecentFile1=/devis/a.dev", "NoVisibleItem9=ID_Print",
        "[NoVisibleMenu]", "NoVisibleItem1=ID_Save", "novisibleitem2=ID_Print", "NoVisibleItem3=",
        "[PersonalizedMenu]", "LargeIcons=True"});
    HideRestrictedTools(bar);
    bar.setLargeIcons(true);
    bar.band("General")->setEntries({"ID_Quit"});
    CustomizeLogic logic(bar, host);
    logic.resetCustomization();
    EXPECT_EQ(TestFolders::readLines(commandBarSettingsPath()),
              QStringList({"[Vazuziv]", "RecentFile1=/devis/a.dev", "[NoVisibleMenu]", "[PersonalizedMenu]",
                           "LargeIcons=True"}));
    EXPECT_FALSE(bar.settings().largeIcons);
    EXPECT_EQ(bar.band("General")->entries(), QStringList({"ID_Save", "ID_Print"}));
    EXPECT_EQ(bar.tool("ID_Save")->tag(), 0);
    EXPECT_EQ(host.calls, QStringList({"ApplyViewToolSet(0)"}));
}

TEST_F(CustomizeTest, ResetWithoutKzvIniStillResetsTheBar)
{
    bar.setLargeIcons(true);
    CustomizeLogic logic(bar, host);
    logic.resetCustomization();
    EXPECT_FALSE(QFile::exists(commandBarSettingsPath()));
    EXPECT_FALSE(bar.settings().largeIcons);
    EXPECT_EQ(host.calls, QStringList({"ApplyViewToolSet(0)"}));
}

TEST_F(CustomizeTest, PersoMenuListsTheOfferedToolsAndTheHiddenOnes)
{
    TestFolders::writeLines(commandBarSettingsPath(),
                            {"[NoVisibleMenu]", "NoVisibleItem1=ID_Print", "NoVisibleItem2=ID_Gone",
                             "NoVisibleItem3=ID_NoCaption", "NoVisibleItem4=", "NoVisibleItem5=ID_Save"});
    bar.tool("ID_Save")->setVisible(false);
    PersoMenuLogic logic(bar, host);
    logic.load();
    EXPECT_EQ(texts(logic.shownTools()), QStringList({"Enregistrer", "Quitter", "Quitter"}));
    EXPECT_EQ(texts(logic.hiddenTools()), QStringList({"Imprimer"}));
    EXPECT_TRUE(bar.tool("ID_Save")->isVisible());
    EXPECT_FALSE(bar.tool("ID_Print")->isVisible());
    EXPECT_EQ(CommandBarReady, -1);
    EXPECT_FALSE(logic.canHide());
    EXPECT_FALSE(logic.canShow());
}

TEST_F(CustomizeTest, ToolsWhoseNamesDifferOnlyByTheAccessKeyAreMatched)
{
    TestFolders::writeLines(commandBarSettingsPath(), {"[NoVisibleMenu]", "NoVisibleItem1=ID_Quit2"});
    PersoMenuLogic logic(bar, host);
    logic.load();
    // "Qui&tter" hidden removes the first "Quitter" (from "&Quitter") from the shown list.
    ASSERT_EQ(logic.shownTools().size(), 3);
    EXPECT_EQ(logic.shownTools().at(2).text, QString("Quitter"));
    EXPECT_EQ(logic.shownTools().at(2).id, QString("ID_Quit2"));
    EXPECT_EQ(logic.hiddenTools(), QList<ListedTool>({{"Quitter", "ID_Quit2"}}));
}

TEST_F(CustomizeTest, ClosingUnchangedAsksNothingAndSavesNothing)
{
    ScopedScriptedPrompts prompts;
    PersoMenuLogic logic(bar, host);
    logic.load();
    EXPECT_TRUE(logic.closeWithButton());
    EXPECT_TRUE(prompts->calls().isEmpty());
    EXPECT_FALSE(QFile::exists(commandBarSettingsPath()));
    EXPECT_EQ(host.calls, QStringList({"LoadRecentFilesMenu", "BuildWindowListTools", "ApplyViewToolSet(0)"}));
}

TEST_F(CustomizeTest, HidingAndSavingWritesTheListAndItsEnd)
{
    const struct { MessageAnswer answer; bool closes; bool saved; } cases[] = {
        {MessageAnswer::Yes, true, true},
        {MessageAnswer::No, true, false},
        {MessageAnswer::Cancel, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        TestFolders::writeLines(commandBarSettingsPath(),
                                {"[NoVisibleMenu]", "NoVisibleItem1=ID_Quit", "NoVisibleItem2=ID_Quit2", "NoVisibleItem3=ID_Save"});
        for (int i = 0; i < bar.toolCount(); ++i)
            bar.toolAt(i)->setTag(0);
        ScopedScriptedPrompts prompts;
        prompts->queueAnswer(c.answer);
        PersoMenuLogic logic(bar, host);
        logic.load();
        logic.focusShownList();
        EXPECT_TRUE(logic.canHide());
        logic.hideTools({1, 0}); // "Enregistrer" (ID_Save) and "Imprimer"
        EXPECT_FALSE(bar.tool("ID_Print")->isVisible());
        EXPECT_EQ(bar.tool("ID_Print")->tag(), kRestrictedToolTag);
        logic.focusHiddenList();
        logic.showTools({0, 1}); // the two "Quitter" of the old list
        EXPECT_TRUE(bar.tool("ID_Quit")->isVisible());
        EXPECT_EQ(logic.closeWithButton(), c.closes);
        ASSERT_EQ(prompts->calls().size(), 1);
        EXPECT_EQ(prompts->calls().first().message.text, QString("m6820\nm3921"));
        EXPECT_EQ(prompts->calls().first().message.buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(prompts->calls().first().message.defaultButton, 3);
        const QStringList expected = c.saved
            ? QStringList({"[NoVisibleMenu]", "NoVisibleItem1=ID_Save", "NoVisibleItem2=ID_Print", "NoVisibleItem3="})
            : QStringList({"[NoVisibleMenu]", "NoVisibleItem1=ID_Quit", "NoVisibleItem2=ID_Quit2", "NoVisibleItem3=ID_Save"});
        EXPECT_EQ(TestFolders::readLines(commandBarSettingsPath()), expected);
    }
}

TEST_F(CustomizeTest, SavingAnEmptyListWritesItsEndOnly)
{
    TestFolders::writeLines(commandBarSettingsPath(), {"[NoVisibleMenu]", "NoVisibleItem1=ID_Save"});
    ScopedScriptedPrompts prompts;
    prompts->queueAnswer(MessageAnswer::Yes);
    PersoMenuLogic logic(bar, host);
    logic.load();
    logic.showTools({0});
    EXPECT_TRUE(logic.closeWithButton());
    EXPECT_EQ(TestFolders::readLines(commandBarSettingsPath()), QStringList({"[NoVisibleMenu]", "NoVisibleItem1="}));
    EXPECT_TRUE(bar.tool("ID_Save")->isVisible());
}

} // namespace
} // namespace kz
