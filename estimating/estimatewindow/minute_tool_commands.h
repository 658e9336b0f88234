#pragma once
// The command bar's tools that mark minute lines in view M: "ID_Bold",
// "ID_Italic" and "ID_Underline" (the mark follows the tool's pressed state),
// the six highlighters and their eraser with the switch that shows their band
// ("ID_MarquageauStabilo"), and "ID_Afficherlagrille" (grid
// lines between the lines). Outside view M the font tools format the cells
// of the bill or the environment (Poste::TheToolFormat) and the highlighters
// arm the marker pen of the quotation grid in views A and B (Poste::SetStabilo).

#include <functional>

namespace kz {

namespace bar {
class CommandBar;
}

void registerMinuteToolCommands(std::function<bar::CommandBar *()> commandBar);

} // namespace kz
