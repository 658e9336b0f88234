#pragma once
// The keys of the tools: one key per tool, one tool per key, shown beside the
// tool's menu entry. A key clicks its tool while the tool is visible and
// enabled, its menu closed; a cell being typed keeps its own editing keys,
// and the grids keep theirs (F2 to F4, F9, Ctrl+Down).

#include <QKeySequence>
#include <span>

namespace kz {

namespace bar {
class CommandBar;
}

struct ToolShortcut
{
    const char *tool;
    QKeySequence::StandardKey standard; // the desktop's key for the command
    int key = 0; // a fixed key (Qt::SHIFT | Qt::Key_F9): with UnknownKey, or where the desktop has none
};

std::span<const ToolShortcut> toolShortcuts();
// The key of a row as the desktop spells it.
QKeySequence shortcutOf(const ToolShortcut &row);
void SetToolShortcuts(bar::CommandBar &bar);

} // namespace kz
