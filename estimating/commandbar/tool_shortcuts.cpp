#include "tool_shortcuts.h"

#include "platform/bar/command_bar.h"

namespace kz {

namespace {

constexpr ToolShortcut kShortcuts[] = {
    {"ID_NouveauDevis", QKeySequence::New},
    {"ID_Open...", QKeySequence::Open},
    {"ID_Save", QKeySequence::Save},
    {"ID_SAVE_AS", QKeySequence::SaveAs, (Qt::CTRL | Qt::SHIFT | Qt::Key_S).toCombined()},
    {"ID_Imprimer", QKeySequence::Print},
    {"ID_Annuler", QKeySequence::Undo},
    {"ID_Cut", QKeySequence::Cut},
    {"ID_Copy", QKeySequence::Copy},
    {"ID_Paste", QKeySequence::Paste},
    {"ID_Rechercher", QKeySequence::Find},
    {"ID_Aide", QKeySequence::HelpContents},
    {"ID_Fermerdevis", QKeySequence::Close, (Qt::CTRL | Qt::Key_W).toCombined()},
    {"ID_Quitter", QKeySequence::Quit, (Qt::CTRL | Qt::Key_Q).toCombined()},
};

} // namespace

std::span<const ToolShortcut> toolShortcuts()
{
    return kShortcuts;
}

QKeySequence shortcutOf(const ToolShortcut &row)
{
    // A desktop without a key for the command gets the usual one.
    if (row.standard != QKeySequence::UnknownKey) {
        const QKeySequence key(row.standard);
        if (!key.isEmpty() || row.key == 0)
            return key;
    }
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
