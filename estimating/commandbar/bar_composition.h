#pragma once
// The composition of the main program's command bar: the menu bar, four tool
// bars and six pop-up menus shared by every view of every estimate window.
// Its design is fixed: five bands, 311 tools and, for each menu tool, the
// ordered list of its entries. Everything else about the bar (texts, saved
// layouts, restrictions, tool sets, events) works on these tools by id.
//
// A tool may stand in several bands and menus; it stays one tool, so its texts
// and states hold in every placement (ID_Save in the General band and in the
// three File menus). The pop-up menus stand on the menu bar, kept hidden by
// the tool sets, and are opened at the pointer.

#include "platform/bar/command_bar.h"

#include <span>

namespace kz {

inline constexpr int kCommandBarToolCount = 313;

struct ToolDefinition
{
    const char *id;            // UTF-8
    bar::ToolKind kind;
    const char *designCaption; // nullptr: none (the message texts come later)
};

// A band or a menu: its name (a menu's tool id) and its entries in order, the
// empty text standing for a separator.
struct ListDefinition
{
    const char *name;
    std::span<const char *const> entries;
};

// The design tables: tools sorted by id, bands and menus in design order.
std::span<const ToolDefinition> commandBarTools();
std::span<const ListDefinition> commandBarBands();
std::span<const ListDefinition> commandBarMenus();

// Fills an empty bar with the design composition (tools, menu entries, bands,
// the font sizes of ID_Size) and keeps it as the bar's design layout, which
// the customisation reset brings back.
void ComposeCommandBar(bar::CommandBar &bar);

} // namespace kz
