#pragma once
// The texts of the main command bar's tools. Every tool is designed with a
// French text; at start-up LocalizeCommandBar replaces captions and tooltips
// with numbered messages of the language file, so the bar speaks the language
// installed. A tool is one object, so one row serves all its placements.
//
// Left alone here: the recent-file entries (captioned from the recent-file
// list), the window-list and configuration-tool entries (created with their
// texts) and the contents of the combo tools.

#include "platform/bar/command_bar.h"

#include <span>

namespace kz {

// Message numbers of one tool's texts; 0 leaves that text as designed.
struct ToolTextDefinition
{
    const char *id; // UTF-8
    int captionMessage;
    int toolTipMessage;
};

// The rows, sorted by id.
std::span<const ToolTextDefinition> toolTextDefinitions();

// Sets every tool's caption and tooltip from the message table, then the few
// fixed texts ("&?" for the help menu, "Bookmark", the empty context label).
void LocalizeCommandBar(bar::CommandBar &bar);

} // namespace kz
