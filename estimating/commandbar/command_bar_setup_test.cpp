#include "command_bar_setup.h"

#include "bar_composition.h"
#include "common/folders.h"
#include "common/ini_file.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "common/settings_file.h"
#include "platform/bar/bar_layout.h"
#include "tests/support/test_folders.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kz {
namespace {

// The main window and estimate windows as the command bar sees them.
class FakeHost : public CommandBarHost
{
public:
    // The view is derived from a letter the test can change at any time, which lets one event
    // object see several views in turn.
    View WhereAmI() const override { return viewOfLetter(viewLetter); }
    // The flag is written as a number, so a call with false is recorded as "ApplyViewToolSet(0)",
    // the text the password test looks for.
    void ApplyViewToolSet(bool keepRedrawOff) override { calls << QStringLiteral("ApplyViewToolSet(%1)").arg(keepRedrawOff); }
    void LoadRecentFilesMenu() override { calls << "LoadRecentFilesMenu"; }
    void BuildWindowListTools() override { calls << "BuildWindowListTools"; }
    void closeStartWindows() override { calls << "closeStartWindows"; }
    void showCustomizeDialog() override { calls << "showCustomizeDialog"; }

    QString viewLetter = QStringLiteral("X");
    QStringList calls;
};

class CommandBarSetup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The paths must be set before any call that builds a file name, since
        // commandBarSettingsPath reads DataPath each time.
        DataPath = folders.data();
        ProgramPath = folders.program();
        WindowsPath = folders.windows();
        clearMessageTableForTests();
        // The three messages of the password question become "m737", "m862" and "m4820", so a test
        // can tell by the text which one was used.
        for (const int n : {737, 862, 4820})
            setMessageForTests(n, QStringLiteral("m%1").arg(n));
        ComposeCommandBar(bar);
        // Being a global, the flag would otherwise keep the value of the test that ran before.
        CommandBarReady = 0;
    }
    void TearDown() override { clearMessageTableForTests(); }

    void setIni(const char *section, const char *key, const QString &value)
    {
        // A failed ASSERT leaves this helper but not the test that called it; the test is still
        // reported as failed.
        ASSERT_TRUE(WriteIniValue(QLatin1String(section), QLatin1String(key), value, commandBarSettingsPath()));
    }

    TestFolders folders;
    bar::CommandBar bar;
    FakeHost host;
};

// With empty folders, loading must neither change the layout text nor raise a question or message.
TEST_F(CommandBarSetup, FirstStartKeepsTheDesignLayoutAndSettings)
{
    const QByteArray design = bar::layoutText(bar);
    ScopedScriptedPrompts prompts;
    LoadCommandBarSettings(bar);
    EXPECT_EQ(bar::layoutText(bar), design);
    EXPECT_TRUE(prompts->calls().isEmpty());
}

TEST_F(CommandBarSetup, DisplaySettingsFromKzvIni)
{
    // A value counts as a change when it can be read and differs from the setting of a new bar.
    // "deux", "3.5", "peut-être" and the empty text cannot be read, so the settings must stay
    // equal to those before.
    const struct { const char *key; const char *value; bool changes; } cases[] = {
        {"PersonalizedMenus", "2", true},   {"PersonalizedMenus", "deux", false},
        {"LargeIcons", "True", true},       {"LargeIcons", "", false},
        {"ShowToolTips", "False", true},    {"ShowToolTips", "peut-être", false},
        {"ShowShortcutsInToolTips", "True", true},
        {"MenuAnimations", "3", true},      {"MenuAnimations", "3.5", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Removes the keys of the previous case, which would otherwise be read along with the new
        // one.
        QFile::remove(commandBarSettingsPath());
        // This bar has no composition, so the case also shows that loading copes with a bar on
        // which the expected tools do not exist.
        bar::CommandBar fresh;
        const bar::BarSettings before = fresh.settings();
        setIni("PersonalizedMenu", c.key, QString::fromUtf8(c.value));
        LoadCommandBarSettings(fresh);
        EXPECT_EQ(!(fresh.settings() == before), c.changes);
    }
}

TEST_F(CommandBarSetup, RestrictionListEndsAtTheFirstEmptyValue)
{
    // Item 3 is a valid tool id behind an empty item 2, so ID_Imprimer staying visible and
    // untagged proves that reading stopped there.
    setIni("NoVisibleMenu", "NoVisibleItem1", "ID_Save");
    setIni("NoVisibleMenu", "NoVisibleItem2", "");
    setIni("NoVisibleMenu", "NoVisibleItem3", "ID_Imprimer");
    LoadCommandBarSettings(bar);
    EXPECT_FALSE(bar.tool("ID_Save")->isVisible());
    EXPECT_EQ(bar.tool("ID_Save")->tag(), kRestrictedToolTag);
    EXPECT_TRUE(bar.tool("ID_Imprimer")->isVisible());
    EXPECT_EQ(bar.tool("ID_Imprimer")->tag(), 0);
}

TEST_F(CommandBarSetup, UnknownIdsInTheRestrictionListAreSkipped)
{
    // The unknown id comes first on purpose: the second item, written in lower case, must still be
    // reached and found.
    setIni("NoVisibleMenu", "NoVisibleItem1", "ID_NoSuchTool");
    setIni("NoVisibleMenu", "NoVisibleItem2", "id_imprimer");
    HideRestrictedTools(bar);
    EXPECT_FALSE(bar.tool("ID_Imprimer")->isVisible());
    EXPECT_TRUE(bar.redraw());
}

TEST_F(CommandBarSetup, IconsFromTheProgramFolderWhenThere)
{
    // The file's presence is enough here, since its content is no real icon. The tool keeps the
    // path as its picture.
    TestFolders::writeLines(ProgramPath + "KZbold.ico", {"icon"});
    LoadCommandBarSettings(bar);
    EXPECT_EQ(bar.tool("ID_Bold")->picture(), ProgramPath + "KZbold.ico");
    // Without its file a tool keeps the picture of the icon theme.
    EXPECT_EQ(bar.tool("ID_Italic")->picture(), QString("format-text-italic"));
}

TEST_F(CommandBarSetup, OptionalToolGroupsFollowTheMarkerFiles)
{
    TestFolders::writeLines(WindowsPath + "KZSeeExpert.INI", {"[x]"});
    // Both tools are made visible first, so finding them hidden afterwards is the work of the
    // function and not of the design.
    bar.tool("ID_FTZTools")->setVisible(true);
    bar.tool("ID_MenuBase")->setVisible(true);
    SetOptionalToolGroups(bar);
    EXPECT_FALSE(bar.tool("ID_FTZTools")->isVisible());
    EXPECT_TRUE(bar.tool("ID_IGETools")->isVisible());
    EXPECT_FALSE(bar.tool("ID_MenuBase")->isVisible());
    EXPECT_TRUE(bar.tool("ID_Conversionenbased'articles")->isVisible());
}

TEST_F(CommandBarSetup, RestrictionsByViewLetter)
{
    // The letters stand for the three paths: "X" loads the recent files without arming, "B" does
    // both, and "Q" is expected to do nothing at all.
    const struct { const char *letter; const char *calls; bool armed; } cases[] = {
        {"X", "LoadRecentFilesMenu", false},
        {"B", "LoadRecentFilesMenu", true},
        {"Q", "", false},
    };
    setIni("NoVisibleMenu", "NoVisibleItem1", "ID_Save");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letter);
        // The case before may have hidden the tool, so it is shown again to give each case the
        // same start.
        bar.tool("ID_Save")->setVisible(true);
        host.viewLetter = QString::fromLatin1(c.letter);
        host.calls.clear();
        CommandBarReady = 0;
        ApplyCommandBarRestrictions(bar, host);
        EXPECT_EQ(host.calls.join(','), QString::fromLatin1(c.calls));
        EXPECT_EQ(CommandBarReady, c.armed ? -1 : 0);
        // The tool may stay visible only in the case that expects no host calls, because
        // restrictions and recent files are applied together.
        EXPECT_EQ(bar.tool("ID_Save")->isVisible(), *c.calls == '\0');
    }
}

TEST_F(CommandBarSetup, EnablingTheBarLeavesRedrawOn)
{
    // Redraw is switched off before each call, so finding it on at the end shows that the function
    // does not restore the earlier state.
    bar.setRedraw(false);
    SetCommandBarEnabled(bar, false);
    EXPECT_FALSE(bar.isEnabled());
    EXPECT_EQ(CommandBarReady, 0);
    bar.setRedraw(false);
    SetCommandBarEnabled(bar, true);
    EXPECT_TRUE(bar.isEnabled());
    EXPECT_EQ(CommandBarReady, -1);
    EXPECT_TRUE(bar.redraw());
}

TEST_F(CommandBarSetup, ArmingKeepsTheRedrawSwitch)
{
    bar.setRedraw(false);
    ArmCommandBar(bar);
    EXPECT_EQ(CommandBarReady, -1);
    // Unlike SetCommandBarEnabled, arming leaves redraw as it was.
    EXPECT_FALSE(bar.redraw());
}

TEST_F(CommandBarSetup, LayoutIsSavedOnlyAfterTheUserChangedIt)
{
    CommandBarEvents events(bar, host);
    host.viewLetter = "B";
    bar.notifyLayoutChange(bar::LayoutChangeEnded, "General");
    EXPECT_FALSE(QFile::exists(DataPath + "ATBSaveBOR.atb"));
    bar.notifyLayoutChange(bar::LayoutChangeBegun, "General");
    bar.notifyLayoutChange(bar::LayoutChangeEnded, "General");
    EXPECT_TRUE(QFile::exists(DataPath + "ATBSaveBOR.atb"));
    host.viewLetter = "M";
    // No new begin is sent for view "M": the mark set in view "B" still holds, so the end alone is
    // enough to save.
    bar.notifyLayoutChange(bar::LayoutChangeEnded, "General");
    EXPECT_TRUE(QFile::exists(DataPath + "ATBSaveMIN.atb"));
    EXPECT_TRUE(events.layoutChangedByUser());
    // No change ended while the letter was "X", so its file must not exist.
    EXPECT_FALSE(QFile::exists(DataPath + "ATBSaveMDI.atb"));
}

TEST_F(CommandBarSetup, ClosingAModeBandEndsTheModeAndSaves)
{
    // "General" is the counter-example: it belongs to no mode, so closing it must write no file.
    const struct { const char *band; const char *tool; const char *file; } cases[] = {
        {"Marqueurs", "ID_MarquageauStabilo", "ATBSaveARB.atb"},
        {"WordControl", "ID_TextSpreadFunctions", "ATBSaveARB.atb"},
        {"General", nullptr, nullptr},
    };
    CommandBarEvents events(bar, host);
    host.viewLetter = "A";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.band);
        // Without this the file saved by the case before would satisfy the check of the next one.
        QFile::remove(DataPath + "ATBSaveARB.atb");
        if (c.tool)
            bar.tool(c.tool)->setChecked(true);
        // The test sends no notification itself, so hiding the band must be what tells the event
        // object that it was closed.
        bar.band(c.band)->setVisible(false); // as the user closing it
        if (c.tool) {
            EXPECT_FALSE(bar.tool(c.tool)->isChecked());
        }
        EXPECT_EQ(QFile::exists(DataPath + "ATBSaveARB.atb"), c.file != nullptr);
    }
}

TEST_F(CommandBarSetup, ALayoutSavedInViewXComesBackAtTheNextStart)
{
    CommandBarEvents events(bar, host);
    // Three different changes are made: the place of one band, the entries of another and the icon
    // size. The host's letter is still "X", so they go into the one layout file that loading reads
    // back.
    bar.band("Poste")->setDock(bar::DockArea::Bottom, 1);
    bar.band("General")->removeEntry(0);
    bar.setLargeIcons(true);
    bar.notifyLayoutChange(bar::LayoutChangeBegun, "Poste");
    bar.notifyLayoutChange(bar::LayoutChangeEnded, "Poste");

    bar::CommandBar next;
    // The second bar is composed first, as at a program start, because the saved layout is loaded
    // onto existing tools.
    ComposeCommandBar(next);
    LoadCommandBarSettings(next);
    EXPECT_EQ(bar::layoutText(next), bar::layoutText(bar));
}

TEST_F(CommandBarSetup, CustomizeRequestWithPassword)
{
    // The table covers each way out of the password question. "  sECRET " passes since blanks and
    // case do not count, "secrets" is refused with message 4820, and an empty or cancelled answer
    // is refused silently.
    const struct {
        const char *name;
        const char *password;
        std::optional<QString> answer;
        bool shown;
        const char *message;
    } cases[] = {
        {"no password", "", std::nullopt, true, nullptr},
        {"blanks and case", "Secret", QString("  sECRET "), true, nullptr},
        {"empty answer", "Secret", QString(""), false, nullptr},
        {"cancelled", "Secret", std::nullopt, false, nullptr},
        {"wrong", "Secret", QString("secrets"), false, "m4820"},
    };
    CommandBarEvents events(bar, host);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Settings.customisationPassword = QString::fromUtf8(c.password);
        ScopedScriptedPrompts prompts;
        // The answer is queued in the first case too, although no question is asked when the
        // password is empty.
        prompts->queueInput(c.answer);
        host.calls.clear();
        EXPECT_TRUE(bar.notifyCustomizeRequest()) << "the bar's own dialog is always refused";
        EXPECT_EQ(host.calls.contains("showCustomizeDialog"), c.shown);
        EXPECT_EQ(host.calls.contains("ApplyViewToolSet(0)"), c.shown);
        // The start windows are closed first in every case, even when the request is then refused.
        // With an empty list value(0) gives an empty text, so the check fails cleanly.
        EXPECT_EQ(host.calls.value(0), QString("closeStartWindows"));
        const QStringList messages = prompts->messageTexts();
        EXPECT_EQ(messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        if (*c.password) {
            ASSERT_FALSE(prompts->calls().isEmpty());
            // The prompt is message 737 with one blank added at its end.
            EXPECT_EQ(prompts->calls().first().prompt, QString("m737 "));
        }
    }
}

} // namespace
} // namespace kz
