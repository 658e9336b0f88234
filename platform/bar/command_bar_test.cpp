/*
 * Checks the command bar model without any window: each test changes tools or bands on a small
 * fixture bar, then reads back the state or the signals that came out. GoogleTest builds a fresh
 * fixture for each test, so changes do not carry over from one to the next. Tests of signals
 * connect a lambda that records into a local variable, then compare the whole record, so a signal
 * too many fails as surely as one missing. The same signals drive the Qt view, so their number,
 * order and exact ids matter as much as the state.
 */
#include "command_bar.h"

#include <gtest/gtest.h>

namespace kz::bar {
namespace {

// A small bar: a File menu with a sub-menu, a tool bar, a combo and a label.
class CommandBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tools come before the lists that place them, because an entry has to name a tool the bar
        // already has. Tests below rely on these seven tools and on the order of the entries.
        bar.addTool("ID_File", ToolKind::Menu);
        bar.addTool("ID_Save", ToolKind::Button);
        bar.addTool("ID_Bold", ToolKind::StateButton);
        bar.addTool("ID_Size", ToolKind::Combo);
        bar.addTool("ID_Label", ToolKind::Label);
        bar.addTool("ID_Zip", ToolKind::Menu);
        bar.addTool("ID_Pack", ToolKind::Button);
        bar.tool("ID_File")->setMenuEntries({"ID_Save", separatorEntry(), "ID_Zip"});
        bar.tool("ID_Zip")->setMenuEntries({"ID_Pack"});
        bar.addBand("Menu", true)->setEntries({"ID_File", "ID_Label"});
        bar.addBand("General")->setEntries({"ID_Save", separatorEntry(), "ID_Bold", "ID_Size"});
    }

    CommandBar bar;
};

TEST_F(CommandBarTest, ToolsAreFoundWithoutRegardToCaseAndKeepTheirExactId)
{
    // A null `found` marks an id that must match no tool: "ID_Saves" shows that a longer id is not
    // taken for the one it starts with.
    const struct { const char *asked; const char *found; } cases[] = {
        {"ID_Save", "ID_Save"}, {"id_save", "ID_Save"}, {"ID_SAVE", "ID_Save"}, {"ID_Saves", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        const Tool *tool = bar.tool(c.asked);
        if (!c.found) {
            EXPECT_EQ(tool, nullptr);
            continue;
        }
        // An ASSERT, since the next line dereferences the pointer.
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->id(), QString(c.found));
    }
}

TEST_F(CommandBarTest, AccentedIdsCompareWithoutRegardToCase)
{
    bar.addTool(QStringLiteral("ID_Données"), ToolKind::Menu);
    ASSERT_NE(bar.tool(QStringLiteral("ID_DONNÉES")), nullptr);
    // The twin is refused although its kind differs: the id alone decides, and É matches é in it.
    EXPECT_EQ(bar.addTool(QStringLiteral("id_données"), ToolKind::Button), nullptr);
}

TEST_F(CommandBarTest, ATwinIdInAnotherCaseIsRefused)
{
    EXPECT_EQ(bar.addTool("id_SAVE", ToolKind::Button), nullptr);
    EXPECT_EQ(bar.toolCount(), 7);
}

TEST_F(CommandBarTest, RemovingAToolRemovesEveryPlacement)
{
    ASSERT_TRUE(bar.removeTool("id_save"));
    EXPECT_EQ(bar.tool("ID_Save"), nullptr);
    // The separator stays although it now leads the menu: removing a tool takes out its own
    // entries and tidies nothing else.
    EXPECT_EQ(bar.tool("ID_File")->menuEntries(), QStringList({separatorEntry(), "ID_Zip"}));
    EXPECT_EQ(bar.band("General")->position("ID_Save"), -1);
    // Separators count as positions: ID_Bold moves from 2 to 1 behind the separator that is now at
    // 0.
    EXPECT_EQ(bar.band("General")->position("ID_Bold"), 1);
    EXPECT_FALSE(bar.removeTool("ID_Save"));
}

TEST_F(CommandBarTest, EntriesMustNameToolsAndTakeTheirExactId)
{
    Tool *file = bar.tool("ID_File");
    EXPECT_FALSE(file->insertMenuEntry(0, "ID_Nothing"));
    EXPECT_TRUE(file->insertMenuEntry(0, "id_bold"));
    // The entry was given as "id_bold" but is stored in the tool's own spelling. The view looks up
    // its actions by that exact id.
    EXPECT_EQ(file->menuEntries().first(), QString("ID_Bold"));
    EXPECT_TRUE(file->insertMenuEntry(-1, separatorEntry()));
    // Three entries from SetUp, plus ID_Bold and the separator; the refused ID_Nothing adds none.
    EXPECT_EQ(file->menuEntryCount(), 5);
    file->removeMenuEntry(0);
    // ID_Save being first again also shows that index -1 did not put the separator at the front.
    EXPECT_EQ(file->menuEntries().first(), QString("ID_Save"));
}

TEST_F(CommandBarTest, PositionOfAToolInItsBand)
{
    const Band *general = bar.band("general");
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->position("ID_Save"), 0);
    // ID_Save is 0, the separator 1, ID_Bold 2 and ID_Size 3.
    EXPECT_EQ(general->position("id_size"), 3);
    EXPECT_EQ(general->position("ID_File"), -1);
}

TEST_F(CommandBarTest, ComboListIndexAndText)
{
    Tool *size = bar.tool("ID_Size");
    for (const char *s : {"8", "10", "12"})
        size->addListEntry(s);
    // Filling the list selects nothing by itself.
    EXPECT_EQ(size->listIndex(), -1);
    size->setListIndex(1);
    EXPECT_EQ(size->text(), QString("10"));
    size->setText("12");
    // Text equal to an entry selects that entry; text found in no entry, as "13" below, is kept
    // with index -1.
    EXPECT_EQ(size->listIndex(), 2);
    size->setText("13");
    EXPECT_EQ(size->listIndex(), -1);
    EXPECT_EQ(size->text(), QString("13"));
    size->setListIndex(0);
    // "8" is selected at 0, and "6" inserted before it pushes it to 1.
    size->addListEntry("6", 0);
    EXPECT_EQ(size->listIndex(), 1) << "the selection follows its entry";
    // Renaming the selected entry changes the tool's text with it.
    size->setListEntry(1, "9");
    EXPECT_EQ(size->text(), QString("9"));
    // Removing the selected entry leaves no selection; it does not pass to a neighbour.
    size->removeListEntry(1);
    EXPECT_EQ(size->listIndex(), -1);
    size->clearList();
    EXPECT_EQ(size->listCount(), 0);
}

TEST_F(CommandBarTest, ClickingAStateButtonTogglesItBeforeTheNotification)
{
    QList<bool> checkedSeen;
    // The state is read inside the signal, so the order of toggle and notification shows:
    // notifying first would record false, then true.
    QObject::connect(&bar, &CommandBar::toolClick, [&](Tool *tool) { checkedSeen.append(tool->isChecked()); });
    bar.notifyToolClick("id_bold");
    bar.notifyToolClick("ID_Bold");
    EXPECT_EQ(checkedSeen, QList<bool>({true, false}));
}

TEST_F(CommandBarTest, ClicksOnUnavailableToolsAreIgnored)
{
    int clicks = 0;
    QObject::connect(&bar, &CommandBar::toolClick, [&](Tool *) { ++clicks; });
    bar.tool("ID_Save")->setEnabled(false);
    bar.notifyToolClick("ID_Save");
    // Each obstacle is lifted before the next is set, so that every ignored click has a single
    // cause.
    bar.tool("ID_Save")->setEnabled(true);
    bar.tool("ID_Save")->setVisible(false);
    bar.notifyToolClick("ID_Save");
    bar.tool("ID_Save")->setVisible(true);
    bar.setEnabled(false);
    bar.notifyToolClick("ID_Save");
    bar.notifyToolClick("ID_Unknown");
    EXPECT_EQ(clicks, 0);
    bar.setEnabled(true);
    // The click that counts proves the listener was connected all along; without it, zero clicks
    // would prove little.
    bar.notifyToolClick("ID_Save");
    EXPECT_EQ(clicks, 1);
}

TEST_F(CommandBarTest, ComboNotificationsCarryTheNewChoice)
{
    Tool *size = bar.tool("ID_Size");
    size->addListEntry("8");
    size->addListEntry("10");
    QStringList texts;
    int dropDowns = 0;
    QObject::connect(&bar, &CommandBar::comboChange, [&](Tool *tool) { texts.append(tool->text()); });
    QObject::connect(&bar, &CommandBar::comboDropDown, [&](Tool *) { ++dropDowns; });
    bar.notifyComboDropDown("ID_Size");
    bar.notifyComboChange("ID_Size", 1);
    bar.notifyComboTextChange("ID_Size", "11");
    bar.notifyComboChange("ID_Save", 0); // not a combo
    // Index 1 gives "10"; the typed "11" is in no entry and is still reported.
    EXPECT_EQ(texts, QStringList({"10", "11"}));
    EXPECT_EQ(dropDowns, 1);
}

TEST_F(CommandBarTest, ACustomizeRequestReportsTheListenersCancel)
{
    // With no listener to set the flag, the request counts as not cancelled.
    EXPECT_FALSE(bar.notifyCustomizeRequest());
    QObject::connect(&bar, &CommandBar::customizeRequest, [](bool *cancel) { *cancel = true; });
    EXPECT_TRUE(bar.notifyCustomizeRequest());
}

TEST_F(CommandBarTest, HidingABandNotifiesUnlessItsGuardIsOn)
{
    QList<QPair<int, QString>> changes;
    QObject::connect(&bar, &CommandBar::layoutChange,
                     [&](int code, const QString &band) { changes.append({code, band}); });
    Band *general = bar.band("General");
    general->setGuard(true);
    general->setVisible(false);
    general->setGuard(false);
    EXPECT_TRUE(changes.isEmpty());
    // Showing the band adds no record, so the one expected below comes from the unguarded hiding
    // alone.
    general->setVisible(true);
    general->setVisible(false);
    EXPECT_EQ(changes, (QList<QPair<int, QString>>{{BandClosed, "General"}}));
}

TEST_F(CommandBarTest, RedrawHoldDefersTheViewSignalsUntilRedrawComesBack)
{
    QList<QStringList> tools;
    int arrangement = 0;
    QObject::connect(&bar, &CommandBar::toolsChanged, [&](const QStringList &ids) { tools.append(ids); });
    QObject::connect(&bar, &CommandBar::arrangementChanged, [&] { ++arrangement; });
    bar.setRedraw(false);
    bar.tool("ID_Save")->setVisible(false);
    bar.tool("ID_Bold")->setCaption("&Gras");
    bar.tool("ID_Save")->setEnabled(false);
    bar.band("General")->removeEntry(0);
    EXPECT_TRUE(tools.isEmpty());
    EXPECT_EQ(arrangement, 0);
    bar.setRedraw(true);
    // One signal carries both ids. ID_Save changed twice but is listed once, at the place of its
    // first change.
    EXPECT_EQ(tools, QList<QStringList>({QStringList({"ID_Save", "ID_Bold"})}));
    EXPECT_EQ(arrangement, 1);
}

TEST_F(CommandBarTest, PopUpOnlyForMenuTools)
{
    QStringList popUps;
    QObject::connect(&bar, &CommandBar::popUpRequested, [&](const QString &id) { popUps.append(id); });
    bar.popUpMenu("id_zip");
    bar.popUpMenu("ID_Save");
    // The signal carries the exact id, though "id_zip" was asked for; the view finds the menu by
    // it.
    EXPECT_EQ(popUps, QStringList({"ID_Zip"}));
}

TEST_F(CommandBarTest, ResetBringsBackTheDesignArrangementAndSettings)
{
    // The design must be kept before the changes below, as it is what the reset returns to.
    bar.keepAsDesignLayout();
    bar.setLargeIcons(true);
    bar.band("General")->setEntries({"ID_Save"});
    bar.tool("ID_File")->removeMenuEntry(0);
    bar.resetCustomization();
    EXPECT_FALSE(bar.settings().largeIcons);
    EXPECT_EQ(bar.band("General")->entryCount(), 4);
    EXPECT_EQ(bar.tool("ID_File")->menuEntries().first(), QString("ID_Save"));
}

TEST_F(CommandBarTest, DialogTextsByIndex)
{
    bar.setDialogText(61, "Fermer");
    EXPECT_EQ(bar.dialogText(61), QString("Fermer"));
    // An index given no text reads as an empty string, as does 99.
    EXPECT_EQ(bar.dialogText(3), QString());
    EXPECT_EQ(bar.dialogText(99), QString());
}

TEST_F(CommandBarTest, NestedRedrawHoldsDrawOnceWhenTheOutermostEnds)
{
    QList<QStringList> tools;
    QObject::connect(&bar, &CommandBar::toolsChanged, [&](const QStringList &ids) { tools.append(ids); });
    {
        RedrawHold build(bar);
        {
            RedrawHold toolStates(bar);
            bar.tool("ID_Save")->setEnabled(false);
            // A routine that switches drawing off and on again by the plain
            // switch does not draw under an open hold either.
            bar.setRedraw(false);
            bar.tool("ID_Bold")->setVisible(false);
            bar.setRedraw(true);
        }
        // The inner hold has ended and the plain switch is on, yet the outer hold still keeps the
        // signals back.
        EXPECT_TRUE(tools.isEmpty());
        EXPECT_FALSE(bar.drawing());
        // redraw() tells the plain switch alone, while drawing() also takes open holds into
        // account.
        EXPECT_TRUE(bar.redraw());
        bar.tool("ID_Save")->setEnabled(true);
    }
    // ID_Save is reported although it ended enabled as it began: changes are collected by id, not
    // compared with the earlier state.
    EXPECT_EQ(tools, QList<QStringList>({QStringList({"ID_Save", "ID_Bold"})}));
    EXPECT_TRUE(bar.drawing());
    // A release without a hold changes nothing.
    bar.releaseRedraw();
    // The count stays at zero and does not go negative.
    EXPECT_EQ(bar.redrawHolds(), 0);
}

} // namespace
} // namespace kz::bar
