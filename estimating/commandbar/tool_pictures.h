#pragma once
// The pictures of the tools: one icon of the freedesktop icon theme per tool,
// taken from the desktop's theme, else from the fallback theme (Breeze) that
// the suite installs, so that the bars show pictures on any desktop. Tool
// bars show the picture, menus and tooltips the caption.

#include "platform/bar/command_bar_view.h"

#include <QString>

namespace kz {

namespace bar {
class CommandBar;
}

// The theme used where the desktop's own theme lacks an icon.
using bar::kFallbackIconTheme;

struct ToolPicture
{
    const char *tool;
    const char *icon; // a freedesktop icon name
};

// Gives every tool of the bar its picture and makes Breeze the fallback
// icon theme.
void SetToolPictures(bar::CommandBar &bar);

} // namespace kz
