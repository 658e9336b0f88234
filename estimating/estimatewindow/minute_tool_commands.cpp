#include "minute_tool_commands.h"

#include "minute_view.h"
#include "poste.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/commandbar/view_tool_sets.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_grid.h"
#include "platform/bar/command_bar.h"

namespace kz {

namespace {

// A type mark: its tool, which argument of MinuteSetFont it is, its undo caption.
// Outside the minute the tool formats cells: `format` names the attribute.
struct FontTool
{
    const char *tool;
    int mark; // 0 italic, 1 bold, 2 underlined
    int undoMessage;
    const char *format;
};
constexpr FontTool kFontTools[] = {
    {"ID_Italic", 0, 3640, "ITALIC"}, {"ID_Bold", 1, 3050, "BOLD"}, {"ID_Underline", 2, 6118, "UNDERLINE"}};

struct HighlighterTool
{
    const char *tool;
    int colour;
};
constexpr HighlighterTool kHighlighterTools[] = {
    {"ID_Mauve", 1}, {"ID_Bleu", 2}, {"ID_Jaune", 3}, {"ID_Orange", 4},
    {"ID_Vert", 5},  {"ID_Rose", 6}, {"ID_GommeStabilo", 0},
};

Poste *activeWindow()
{
    return dynamic_cast<Poste *>(activeEstimateWindow());
}

// The minute panel of the active window in view M; nullptr otherwise.
MinuteView *activeMinute()
{
    Poste *window = activeWindow();
    return window && window->TheWhereAmI() == View::M ? &window->minuteView() : nullptr;
}

bool pressed(const std::function<bar::CommandBar *()> &commandBar, const char *toolId)
{
    bar::CommandBar *bar = commandBar ? commandBar() : nullptr;
    const bar::Tool *tool = bar ? bar->tool(QString::fromLatin1(toolId)) : nullptr;
    return tool && tool->isChecked();
}

// The highlighter switch: the band "Marqueurs" follows the tool through the
// view's tool set. In the minute, lines that take a colour from their selling
// price (the estimate's option) leave no room for the pen: the switch is
// refused there and the tool released.
void switchHighlighter(const std::function<bar::CommandBar *()> &commandBar)
{
    bar::CommandBar *bar = commandBar ? commandBar() : nullptr;
    if (!bar)
        return;
    Poste *window = activeWindow();
    if (window && window->TheWhereAmI() == View::M && minuteGridState(window->estimate()).SurlinedPVLines >= 1) {
        showMessage(msg(3883) + QStringLiteral("\r\n\r\n") + msg(1729), MessageIcon::Information, msg(4596));
        {
            MainBarChanges tools;
            tools.setPressed("ID_MarquageauStabilo", false);
        }
        window->GiveFocusTOActiveControl();
        return;
    }
    ApplyViewToolSet(*bar, false);
}

} // namespace

void registerMinuteToolCommands(std::function<bar::CommandBar *()> commandBar)
{
    CommandRegistry &registry = commandRegistry();
    for (const FontTool &font : kFontTools) {
        registry.add(QString::fromLatin1(font.tool), [font, commandBar] {
            const bool on = pressed(commandBar, font.tool);
            if (MinuteView *minute = activeMinute()) {
                int marks[3] = {-1, -1, -1};
                marks[font.mark] = on ? 1 : 0;
                minute->MinuteSetFont(marks[0], marks[1], marks[2], font.undoMessage);
            } else if (Poste *window = activeWindow()) {
                window->TheToolFormat((on ? QString() : QStringLiteral("NO")) + QLatin1String(font.format));
            }
        });
    }
    for (const HighlighterTool &highlighter : kHighlighterTools) {
        const int colour = highlighter.colour;
        registry.add(QString::fromLatin1(highlighter.tool), [colour] {
            if (MinuteView *minute = activeMinute())
                minute->SetStabilo(colour);
            else if (Poste *window = activeWindow())
                window->SetStabilo(colour);
        });
    }
    registry.add(QStringLiteral("ID_MarquageauStabilo"), [commandBar] { switchHighlighter(commandBar); });
    registry.add(QStringLiteral("ID_Afficherlagrille"), [commandBar] {
        if (MinuteView *minute = activeMinute())
            minute->MinShowGridLines(pressed(commandBar, "ID_Afficherlagrille"));
    });
}

} // namespace kz
