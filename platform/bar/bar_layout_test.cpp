#include "bar_layout.h"

#include "command_bar.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz::bar {
namespace {

void compose(CommandBar &bar)
{
    for (const char *id : {"ID_Save", "ID_Open", "ID_Print"})
        bar.addTool(id, ToolKind::Button);
    bar.addTool("ID_File", ToolKind::Menu)->setMenuEntries({"ID_Open", "ID_Save", separatorEntry(), "ID_Print"});
    bar.addBand("Menu", true)->setEntries({"ID_File"});
    bar.addBand("General")->setEntries({"ID_Open", separatorEntry(), "ID_Save"});
}

// Everything a layout keeps, as one comparable text.
QString arrangement(const CommandBar &bar)
{
    QString out;
    for (int i = 0; i < bar.bandCount(); ++i) {
        const Band *b = bar.bandAt(i);
        out += b->name() + QStringLiteral(" %1 %2 %3 %4 [").arg(b->isMenuBar()).arg(b->isVisible())
                               .arg(int(b->dockArea())).arg(b->dockLine())
            + b->entries().join(QLatin1Char('|')) + "]\n";
    }
    for (int i = 0; i < bar.toolCount(); ++i)
        out += bar.toolAt(i)->id() + QLatin1Char('[') + bar.toolAt(i)->menuEntries().join(QLatin1Char('|')) + "]\n";
    const BarSettings &s = bar.settings();
    out += QStringLiteral("%1 %2 %3 %4 %5").arg(s.personalizedMenus).arg(s.largeIcons).arg(s.showToolTips)
               .arg(s.showShortcutsInToolTips).arg(s.menuAnimations);
    return out;
}

TEST(BarLayout, ASavedLayoutLoadsBackAsTheSameBar)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ATBSaveMDI.atb");
    CommandBar saved;
    compose(saved);
    saved.setSettings({2, true, false, true, 4});
    saved.band("General")->setEntries({"ID_Print", "ID_Open"});
    saved.band("General")->setDock(DockArea::Left, 1);
    saved.band("General")->setGuard(true);
    saved.band("General")->setVisible(false);
    saved.tool("ID_File")->setMenuEntries({"ID_Print", separatorEntry(), separatorEntry()});
    saved.addBand(QStringLiteral("Tab\there")); // names are escaped
    saved.addBand(QStringLiteral("General\r"));  // another band than "General"
    saved.addBand(QStringLiteral("Outils %1 %2 %L1 %%")); // no substitution into a name
    ASSERT_TRUE(saveLayout(saved, path));

    CommandBar loaded;
    compose(loaded);
    QString error;
    ASSERT_TRUE(loadLayout(loaded, path, &error)) << error.toStdString();
    EXPECT_EQ(arrangement(loaded), arrangement(saved));
    EXPECT_TRUE(loaded.band("General")->guard() == false) << "loading keeps the guard flag of the bar";
}

TEST(BarLayout, EntriesOfMissingToolsAreLeftOut)
{
    CommandBar saved;
    compose(saved);
    saved.addTool("ID_00", ToolKind::StateButton);
    saved.tool("ID_File")->insertMenuEntry(-1, "ID_00");
    const QByteArray text = layoutText(saved);

    CommandBar loaded;
    compose(loaded);
    ASSERT_TRUE(applyLayoutText(loaded, text));
    EXPECT_EQ(loaded.tool("ID_File")->menuEntries(),
              QStringList({"ID_Open", "ID_Save", separatorEntry(), "ID_Print"}));
}

TEST(BarLayout, ABadFileLeavesTheBarAsItWas)
{
    const struct { const char *name; QByteArray text; } cases[] = {
        {"empty", ""},
        {"other format", "[PersonalizedMenu]\nLargeIcons=True\n"},
        {"later version", "KZATB\t2\n"},
        {"bad setting", "KZATB\t1\nsetting\tLargeIcons\tyes\n"},
        {"entry before any band", "KZATB\t1\nentry\tID_Save\n"},
        {"bad dock area", "KZATB\t1\nband\tGeneral\ttoolbar\t1\tmiddle\t0\n"},
        {"damaged after a good part", "KZATB\t1\nsetting\tLargeIcons\t1\nband\tGeneral\ttoolbar\t1\ttop\t0\nentry\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CommandBar bar;
        compose(bar);
        const QString before = arrangement(bar);
        QString error;
        EXPECT_FALSE(applyLayoutText(bar, c.text, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(arrangement(bar), before);
    }
}

TEST(BarLayout, MissingFileFailsAndChangesNothing)
{
    QTemporaryDir dir;
    CommandBar bar;
    compose(bar);
    const QString before = arrangement(bar);
    EXPECT_FALSE(loadLayout(bar, dir.filePath("none.atb")));
    EXPECT_EQ(arrangement(bar), before);
}

TEST(BarLayout, SavingIntoAMissingFolderFailsAndWritesNothing)
{
    QTemporaryDir dir;
    CommandBar bar;
    compose(bar);
    QString error;
    EXPECT_FALSE(saveLayout(bar, dir.filePath("missing/ATBSaveMDI.atb"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(BarLayout, LoadingIsNoClosingByTheUser)
{
    CommandBar saved;
    compose(saved);
    saved.band("General")->setGuard(true);
    saved.band("General")->setVisible(false);
    CommandBar loaded;
    compose(loaded);
    int notifications = 0;
    QObject::connect(&loaded, &CommandBar::layoutChange, [&](int, const QString &) { ++notifications; });
    ASSERT_TRUE(applyLayoutText(loaded, layoutText(saved)));
    EXPECT_FALSE(loaded.band("General")->isVisible());
    EXPECT_EQ(notifications, 0);
}

} // namespace
} // namespace kz::bar
