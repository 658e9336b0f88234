#pragma once
// The command bar's tools that mark minute lines in view M: "ID_Bold",
// "ID_Italic" and "ID_Underline" (the mark follows the tool's pressed state),
// the six highlighters and their eraser, and "ID_Afficherlagrille" (grid
// lines between the lines). In the other views these rows do nothing.

#include <functional>

namespace kz {

namespace bar {
class CommandBar;
}

void registerMinuteToolCommands(std::function<bar::CommandBar *()> commandBar);

} // namespace kz
