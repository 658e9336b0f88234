#include "dispatch_table.h"

#include "bar_composition.h"
#include "command_dispatcher.h"
#include "tool_pictures.h"
#include "tool_shortcuts.h"

#include "common/command_not_available.h"
#include "platform/bar/command_bar.h"
#include "platform/bar/command_bar_view.h"

#include <QIcon>
#include <QSet>
#include <cstring>
#include <gtest/gtest.h>

namespace kz {
namespace {

TEST(DispatchTable, HoldsEveryToolThatIsNoMenuOnceInToolOrder)
{
    QStringList expected;
    for (const ToolDefinition &tool : commandBarTools())
        if (tool.kind != bar::ToolKind::Menu)
            expected << QString::fromUtf8(tool.id);
    QStringList held;
    for (const DispatchRow &row : dispatchRows()) {
        held << QString::fromUtf8(row.tool);
        for (const char *letter = row.views; *letter; ++letter)
            EXPECT_NE(std::strchr("XABTMNE", *letter), nullptr) << row.tool;
    }
    EXPECT_EQ(held, expected);
}

TEST(DispatchTable, RowsActInTheViewsTheyName)
{
    const struct
    {
        const char *tool;
        View view;
        bool acts;
    } cases[] = {
        {"ID_Save", View::T, true},          {"ID_SAVE_AS", View::T, false},   {"ID_Fermerdevis", View::T, false},
        {"ID_Importerscribe", View::None, true}, {"ID_Importerscribe", View::N, false},
        {"ID_Language", View::A, false},     {"ID_Posteprécédent", View::M, false},
        {"ID_Cascade", View::None, true},    {"ID_Somme", View::A, false},     {"ID_Somme", View::M, true},
        {"ID_Aide", View::None, true},       {"ID_Save", View::Opening, false},
    };
    for (const auto &c : cases) {
        const DispatchRow *row = dispatchRow(QString::fromUtf8(c.tool));
        if (!row) {
            // Tools of the Parts that the bar does not place have no row.
            EXPECT_STREQ(c.tool, "ID_Language");
            continue;
        }
        EXPECT_EQ(rowActsIn(*row, c.view), c.acts) << c.tool << ' ' << char(c.view);
    }
    EXPECT_EQ(dispatchRow(QStringLiteral("ID_save")), nullptr); // ids compare exactly
    EXPECT_EQ(dispatchRow(QStringLiteral("ID_Ecran")), nullptr); // a menu only opens
}

TEST(DispatchTable, ARowServesItsOwnViewsAndTheFallbackTheOthers)
{
    CommandRegistry registry;
    int minute = 0, others = 0;
    registry.add(QStringLiteral("ID_Copy"), [&others] { ++others; });
    registry.add(QStringLiteral("ID_Copy"), "M", [&minute] { ++minute; });
    (*registry.find(QStringLiteral("ID_Copy"), View::M))();
    (*registry.find(QStringLiteral("ID_Copy"), View::B))();
    EXPECT_EQ(minute, 1);
    EXPECT_EQ(others, 1);
    // A row without views serves only those of its dispatch row.
    EXPECT_EQ(registry.find(QStringLiteral("ID_Copy"), View::T), nullptr);
    // The same views registered again replace the row.
    registry.add(QStringLiteral("ID_Copy"), "M", [&minute] { minute += 10; });
    (*registry.find(QStringLiteral("ID_Copy"), View::M))();
    EXPECT_EQ(minute, 11);
}

TEST(DispatchTable, TheFallbackNamesTheCaptionAsTheMenuShowsIt)
{
    EXPECT_EQ(plainCaption(QStringLiteral("&Environnement...")), QStringLiteral("Environnement"));
    EXPECT_EQ(plainCaption(QStringLiteral("  Enregistrer &sous… ")), QStringLiteral("Enregistrer sous"));
    EXPECT_EQ(plainCaption(QStringLiteral("Couper")), QStringLiteral("Couper"));
}

TEST(ToolShortcuts, OneKeyOneToolAndEachToolOnTheBar)
{
    bar::CommandBar bar;
    ComposeCommandBar(bar);
    QSet<QString> keys;
    for (const ToolShortcut &row : toolShortcuts()) {
        const QKeySequence key = shortcutOf(row);
        EXPECT_FALSE(key.isEmpty()) << row.tool;
        EXPECT_FALSE(keys.contains(key.toString())) << row.tool << ' ' << key.toString().toStdString();
        keys.insert(key.toString());
        EXPECT_NE(bar.tool(QString::fromUtf8(row.tool)), nullptr) << row.tool;
    }
    // The grids keep their own keys.
    for (const char *gridKey : {"F2", "F3", "F4", "F9", "Ctrl+Down"})
        EXPECT_FALSE(keys.contains(QKeySequence(QString::fromLatin1(gridKey)).toString())) << gridKey;
    SetToolShortcuts(bar);
    EXPECT_EQ(bar.tool(QStringLiteral("ID_Save"))->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(bar.tool(QStringLiteral("ID_Aide"))->shortcut(), QKeySequence(QKeySequence::HelpContents));
}

TEST(ToolPictures, EveryToolShowsAPictureFromTheFallbackThemeAlone)
{
    const QString theme = QIcon::themeName(), fallback = QIcon::fallbackThemeName();
    QIcon::setThemeName(QStringLiteral("kz-no-such-theme"));
    QIcon::setFallbackThemeName(QString::fromLatin1(kFallbackIconTheme));
    bar::CommandBar bar;
    ComposeCommandBar(bar);
    SetToolPictures(bar);
    int tools = 0;
    for (const ToolDefinition &definition : commandBarTools()) {
        const bar::Tool *tool = bar.tool(QString::fromUtf8(definition.id));
        ASSERT_NE(tool, nullptr);
        EXPECT_FALSE(tool->picture().isEmpty()) << definition.id;
        EXPECT_FALSE(bar::toolPicture(tool->picture()).isNull()) << definition.id << ' ' << tool->picture().toStdString();
        ++tools;
    }
    EXPECT_EQ(tools, kCommandBarToolCount);
    QIcon::setThemeName(theme);
    QIcon::setFallbackThemeName(fallback);
}

} // namespace
} // namespace kz
