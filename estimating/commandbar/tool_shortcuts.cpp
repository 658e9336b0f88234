#include "tool_shortcuts.h"

#include "platform/bar/command_bar.h"

namespace kz {

namespace {

constexpr ToolShortcut kShortcuts[] = {
    {"ID_NouveauDevis", QKeySequence::New},
    {"ID_Open...", QKeySequence::Open},
    {"ID_Save", QKeySequence::Save},
    {"ID_SAVE_AS", QKeySequence::SaveAs},
    {"ID_Imprimer", QKeySequence::Print},
    {"ID_Annuler", QKeySequence::Undo},
    {"ID_Cut", QKeySequence::Cut},
    {"ID_Copy", QKeySequence::Copy},
    {"ID_Paste", QKeySequence::Paste},
    {"ID_Rechercher", QKeySequence::Find},
    {"ID_Aide", QKeySequence::HelpContents},
    {"ID_Fermerdevis", QKeySequence::Close},
    {"ID_Quitter", QKeySequence::Quit},
};

} // namespace

std::span<const ToolShortcut> toolShortcuts()
{
    return kShortcuts;
}

QKeySequence shortcutOf(const ToolShortcut &row)
{
    if (row.standard != QKeySequence::UnknownKey)
        return QKeySequence(row.standard);
    return QKeySequence(row.key);
}

void SetToolShortcuts(bar::CommandBar &bar)
{
    const bar::RedrawHold hold(bar);
    for (const ToolShortcut &row : kShortcuts)
        if (bar::Tool *tool = bar.tool(QString::fromUtf8(row.tool)))
            tool->setShortcut(shortcutOf(row));
}

} // namespace kz
