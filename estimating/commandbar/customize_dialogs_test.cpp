#include "common/ui/bar_customize_dialogs.h"
#include "command_bar_setup.h"

#include "common/folders.h"
#include "common/ini_file.h"
#include "common/message_table.h"
#include "tests/support/test_folders.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace kz {
namespace {

class QuietHost : public CommandBarHost
{
public:
    View WhereAmI() const override { return View::None; }
    void ApplyViewToolSet(bool) override {}
    void LoadRecentFilesMenu() override {}
    void BuildWindowListTools() override {}
    void closeStartWindows() override {}
    void showCustomizeDialog() override {}
};

class CustomizeDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataPath = folders.data();
        clearMessageTableForTests();
        for (const int n : {895, 907, 906, 124, 598, 127})
            setMessageForTests(n, QStringLiteral("m%1").arg(n));
        bar.addTool("ID_Save", bar::ToolKind::Button)->setCaption("&Enregistrer");
        bar.addTool("ID_Print", bar::ToolKind::Button)->setCaption("&Imprimer");
    }
    void TearDown() override { clearMessageTableForTests(); }

    template<typename T>
    T *child(QWidget &parent, const QString &text)
    {
        for (T *widget : parent.findChildren<T *>()) {
            if (widget->text() == text)
                return widget;
        }
        return nullptr;
    }

    TestFolders folders;
    bar::CommandBar bar;
    QuietHost host;
};

TEST_F(CustomizeDialogs, CustomizeBoxesFollowTheBar)
{
    Customize dialog(bar, host);
    QCheckBox *toolTips = child<QCheckBox>(dialog, "m906");
    QCheckBox *shortcuts = child<QCheckBox>(dialog, "m124");
    ASSERT_TRUE(toolTips && shortcuts);
    toolTips->click();
    EXPECT_FALSE(bar.settings().showToolTips);
    EXPECT_FALSE(shortcuts->isEnabled());
    dialog.reject();
    EXPECT_EQ(ReadIniValue("PersonalizedMenu", "ShowToolTips", DataPath + "KZV.INI"), QString("False"));
}

TEST_F(CustomizeDialogs, PersoMenuMovesTheSelectedTools)
{
    PersoMenu dialog(bar, host);
    const QList<QTreeWidget *> lists = dialog.findChildren<QTreeWidget *>();
    ASSERT_EQ(lists.size(), 2);
    QTreeWidget *shown = lists.at(0);
    ASSERT_EQ(shown->topLevelItemCount(), 2);
    EXPECT_TRUE(shown->topLevelItem(0)->isSelected());
    QPushButton *hide = child<QPushButton>(dialog, "m598");
    ASSERT_NE(hide, nullptr);
    EXPECT_FALSE(hide->isEnabled());
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(shown, &focus);
    EXPECT_TRUE(hide->isEnabled());
    hide->click();
    EXPECT_EQ(lists.at(1)->topLevelItemCount(), 1);
    EXPECT_FALSE(bar.tool("ID_Save")->isVisible());
}

} // namespace
} // namespace kz
