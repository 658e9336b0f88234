/*
 * Feeds the browser's bar, grids and number fields with the same tables and text rules. Everything
 * sits in unnamed namespaces, so each source file that includes it gets its own copy and no symbol
 * clashes at link time. Texts come from the message table by number, with a built-in text behind
 * the tooltips. Numbers are built with a point and then passed through DotToDecimalSeparator,
 * while decimalSeparator serves text being typed, where one character is needed.
 */
#pragma once
// What the files of the group browser share: its constants, the tools of its bar
// and small helpers. Private to those files.

#include "list_group_matrix.h"
#include "article_browser_services.h"
#include "group_list_columns.h"
#include "group_sheet_page.h"
#include "group_transfer_panel.h"
#include "group_sheet_export.h"
#include "group_tree_drag.h"
#include "common/databases/rights_and_discounts.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/path_helpers.h"
#include "common/separators.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "common/command_not_available.h"
#include "common/pricedb/windows/tree_editor.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/browser_requests.h"
#include "common/pricedb/transfer_buffer.h"
#include "common/pricedb/windows/browser_windows.h"
#include "common/pricedb/windows/estimate_link.h"
#include "common/pricedb/group_search.h"
#include "common/pricedb/group_text_fields.h"
#include "platform/zip/memory_archive.h"
#include "common/pricedb/group_transfer.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/bar/command_bar_view.h"
#include "platform/db/error.h"
#include "platform/db/text_compare.h"
#include "platform/sys/durable_files.h"
#include "platform/sys/shell_open.h"
#include "platform/sheetview/control_drag.h"
#include <QApplication>
#include <QScopeGuard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSaveFile>
#include <QSet>
#include <QSplitter>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QTreeWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QCheckBox>
#include <algorithm>

namespace kz {

namespace {


// A twip is 1/1440 inch, so this factor holds for a screen of 96 pixels per inch: 1440 / 96 = 15.
constexpr int kTwipsPerPixel = 15;
const QColor kLightOrange(255, 224, 192);
const QColor kMarkColour(187, 187, 187);

constexpr int kLineColumns = 10;
// The rows of the list the opening writes before the window shows.
constexpr int kFirstStageRows = 22;

// The tools of the browser's bar, in their order, with their tooltips (the
// text of the message, else the design text).
struct GroupTool
{
    // The key of the tool, spelling included: calls such as setTool("ID_InsertGroup", ...) and the
    // list kSeparatedBefore name tools by this string, so a changed id must be changed there too.
    const char *id;
    // A message number, not a key: ID_Ehance and ID_Disconnected both carry 917.
    int tooltip;
    // Stored as UTF-8 bytes because of the accents, so it has to be decoded with
    // QString::fromUtf8, as toolText does.
    const char *designText;
    bar::ToolKind kind;
    // A freedesktop icon name. Several tools share one, such as go-down for ID_InsertGroup and
    // ID_Ehance, and the combo has an empty one because it shows no picture.
    const char *picture;
};
// The separators are listed by id and not by position, so an entry moved here keeps its separator
// in front of it, while a removed one must leave kSeparatedBefore as well.
constexpr GroupTool kTools[] = {
    {"ID_Base", 5932, "Sélectionner la base de groupes...", bar::ToolKind::Button, "document-open"},
    {"ID_InsertGroup", 3597, "Insére le groupe sélectionné dans les minutes (F7)", bar::ToolKind::Button, "go-down"},
    {"ID_InsertGroupAndReplace", 3596,
     "Insére le groupe sélectionné à la place de l'article sous le curseur ou des articles sélectionnés (F8)",
     bar::ToolKind::Button, "edit-redo"},
    {"ID_CancelSelection", 990, "Annule la sélection en cours (F9)", bar::ToolKind::Button, "edit-clear"},
    {"ID_Reduce", 5714, "Réduit la fenêtre sans fermer la base", bar::ToolKind::Button, "go-up"},
    {"ID_Ehance", 917, "Agrandit la fenêtre", bar::ToolKind::Button, "go-down"},
    {"ID_Disconnected", 917, "Agrandit la fenêtre", bar::ToolKind::Button, "network-offline"},
    {"ID_Reduced", 886, "Affichage réduit", bar::ToolKind::StateButton, "view-restore"},
    {"ID_Large", 884, "Affichage normal", bar::ToolKind::StateButton, "view-list-details"},
    {"ID_EditMode", 885, "Affichage pour édition", bar::ToolKind::StateButton, "document-edit"},
    {"ID_Tree", 892, "Affiche / Cache l'arborescence", bar::ToolKind::StateButton, "view-list-tree"},
    {"ID_EditTree", 2283, "Edite l'arborescence...", bar::ToolKind::Button, "document-properties"},
    {"ID_ImportXLFrame", 3234, "Importe une liste de groupes au format Ms Excel...", bar::ToolKind::Button,
     "document-import"},
    {"ID_Word", 5293, "Permet d'éditer une spécification technique liée au groupe...", bar::ToolKind::Button,
     "x-office-document"},
    {"ID_KillWord", 2166, "Détruit le document Word associé au groupe s'il existe", bar::ToolKind::Button, "edit-delete"},
    {"ID_WholeExport", 2732, "Exporte la base complète vers Ms Excel", bar::ToolKind::Button, "x-office-spreadsheet"},
    {"ID_ExportExcel", 2733, "Exporte le groupe courant vers Ms Excel", bar::ToolKind::Button, "document-export"},
    {"ID_ImportExcel", 3253, "Importer un calcul à partir de Ms Excel...", bar::ToolKind::Button, "document-import"},
    {"ID_NewGroup", 935, "Ajoute un groupe vide à la base", bar::ToolKind::Button, "list-add"},
    {"ID_DuplicateGroup", 1808, "Copie le groupe courant dans un nouveau groupe", bar::ToolKind::Button, "edit-copy"},
    {"ID_KillGroup", 6180, "Supprime le groupe sélectionné de la base...", bar::ToolKind::Button, "list-remove"},
    {"ID_KillArticles", 6177, "Supprime l'article sélectionné du groupe", bar::ToolKind::Button, "edit-delete"},
    {"ID_FromBaseToGroup", 5873, "Retrouve dans sa base, l'article sur lequel se trouve le curseur...",
     bar::ToolKind::Button, "edit-find"},
    {"ID_Optimize", 5131, "Optimise la base et supprime les éventuels doublons", bar::ToolKind::Button, "edit-clear-all"},
    {"ID_CheckGroup", 6663, "Vérifie l'intégrité du groupe sélectionné ou de l'ensemble de la base...",
     bar::ToolKind::Button, "dialog-ok"},
    {"ID_CreateCalcul", 3600, "Insère une feuille de calcul dans le groupe sélectionné", bar::ToolKind::Button,
     "accessories-calculator"},
    {"ID_KillCalcul", 2164, "Détruit la feuille de calcul du groupe...", bar::ToolKind::Button, "edit-delete"},
    {"ID_CalcEditor", 2287, "Editer le calcul dans le tableur intégré", bar::ToolKind::Button, "document-edit"},
    {"ID_ViewWhat", 2123, "Lignes et détails du groupe", bar::ToolKind::Combo, ""},
};
// Where a separator stands: before these tools.
constexpr const char *kSeparatedBefore[] = {"ID_Reduce", "ID_Tree", "ID_ImportXLFrame", "ID_Word", "ID_WholeExport",
                                            "ID_NewGroup", "ID_Optimize", "ID_CreateCalcul", "ID_CalcEditor"};

// The message is looked up at each call, so the text follows the message table as it is at that
// moment.
inline QString toolText(const GroupTool &tool)
{
    const QString text = msg(tool.tooltip);
    // Trimming serves the test alone: a message made of blanks gives way to the design text, but a
    // real message is returned with its own spaces.
    return text.trimmed().isEmpty() ? QString::fromUtf8(tool.designText) : text;
}

// The new item belongs to the caller until it is placed in a table, which then owns and deletes
// it.
inline QTableWidgetItem *cell(const QString &text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    // Typing changes the display text and leaves this role alone, so the two differ until code
    // writes the role again. The calculation sheet stores its row number at Qt::UserRole + 7, so
    // added roles must keep clear of that one.
    item->setData(Qt::UserRole, text); // the text last committed
    return item;
}

inline QString priceText(double price)
{
    // The test is for exact zero, before rounding: 0 gives message 5033, while 0.004 is written as
    // a price with two zero decimals. 12.5 becomes 12.50 before the separator is put in.
    return price == 0 ? msg(5033) : DotToDecimalSeparator(QString::number(price, 'f', 2));
}

// A number in the grid's "General" format.
inline QString generalText(double value)
{
    // Zero is written as a number here, unlike in priceText, and no fixed count of decimals is
    // asked for.
    return DotToDecimalSeparator(NumberTextNoTrailingZeros(value));
}

inline QString decimalSeparator()
{
    // Gives exactly one character, a comma when no separator is set. treeKeyDown relies on this:
    // it asks whether the quantity already contains the separator, and an empty string counts as
    // contained in every text, so no decimal could be typed.
    return DecimalSeparator.isEmpty() ? QStringLiteral(",") : DecimalSeparator.left(1);
}

} // namespace

} // namespace kz
