#include "minute_tool_commands.h"

#include "minute_view.h"
#include "poste.h"

#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/window_registry.h"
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
    registry.add(QStringLiteral("ID_Afficherlagrille"), [commandBar] {
        if (MinuteView *minute = activeMinute())
            minute->MinShowGridLines(pressed(commandBar, "ID_Afficherlagrille"));
    });
}

} // namespace kz
