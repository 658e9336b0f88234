#include "minute_tool_commands.h"

#include "minute_view.h"
#include "poste.h"

#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/window_registry.h"
#include "platform/bar/command_bar.h"

namespace kz {

namespace {

// A type mark: its tool, which argument of MinuteSetFont it is, its undo caption.
struct FontTool
{
    const char *tool;
    int mark; // 0 italic, 1 bold, 2 underlined
    int undoMessage;
};
constexpr FontTool kFontTools[] = {{"ID_Italic", 0, 3640}, {"ID_Bold", 1, 3050}, {"ID_Underline", 2, 6118}};

struct HighlighterTool
{
    const char *tool;
    int colour;
};
constexpr HighlighterTool kHighlighterTools[] = {
    {"ID_Mauve", 1}, {"ID_Bleu", 2}, {"ID_Jaune", 3}, {"ID_Orange", 4},
    {"ID_Vert", 5},  {"ID_Rose", 6}, {"ID_GommeStabilo", 0},
};

// The minute panel of the active window in view M; nullptr otherwise.
MinuteView *activeMinute()
{
    auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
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
            if (MinuteView *minute = activeMinute()) {
                int marks[3] = {-1, -1, -1};
                marks[font.mark] = pressed(commandBar, font.tool) ? 1 : 0;
                minute->MinuteSetFont(marks[0], marks[1], marks[2], font.undoMessage);
            }
        });
    }
    for (const HighlighterTool &highlighter : kHighlighterTools) {
        const int colour = highlighter.colour;
        registry.add(QString::fromLatin1(highlighter.tool), [colour] {
            if (MinuteView *minute = activeMinute())
                minute->SetStabilo(colour);
        });
    }
    registry.add(QStringLiteral("ID_Afficherlagrille"), [commandBar] {
        if (MinuteView *minute = activeMinute())
            minute->MinShowGridLines(pressed(commandBar, "ID_Afficherlagrille"));
    });
}

} // namespace kz
