/*
 * Gives the article browser's source files one set of constants, tool tables and small text and
 * style helpers, along with the includes they have in common. Everything sits in an unnamed
 * namespace, so each source file that includes it gets its own private copy and no names clash at
 * link time. The two tool tables are tied together by the tool's id: one gives tooltip and kind,
 * the other the picture. The same ids are what the windows pass to setToolShown, so an id has to
 * be changed in all these places together.
 */
#pragma once
// What the files of the article browser share: its constants, the tools of its bar
// and small helpers. Private to those files.

#include "list_art_matrix.h"
#include "article_sheet_export.h"
#include "article_attachment_windows.h"
#include "heading_widths.h"
#include "common/pricedb/article_attachments.h"
#include "common/pricedb/browser_refresh.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/path_helpers.h"
#include "common/separators.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "common/databases/database_names.h"
#include "common/databases/price_checks.h"
#include "common/command_not_available.h"
#include "common/databases/family_tree.h"
#include "common/pricedb/line_source.h"
#include "common/pricedb/nomenclature_replacement.h"
#include "common/pricedb/windows/browser_windows.h"
#include "common/pricedb/windows/estimate_link.h"
#include "common/pricedb/transfer_buffer.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/small_dialogs.h"
#include "common/pricedb/windows/tree_editor.h"
#include "common/pricedb/windows/list_group_matrix.h"
#include "platform/bar/command_bar_view.h"
#include "platform/db/database_files.h"
#include "platform/db/error.h"
#include "platform/db/value.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QPalette>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kz {

namespace {


// Sizes kept in twips become pixels by this division: 1440 twips to the inch at 96 pixels to the
// inch make 15. Between integers it cuts the fraction off.
constexpr int kTwipsPerPixel = 15;
constexpr int kStateSavePauseMs = 2000; // the state file written after this pause
const QColor kSortColumnColour(255, 224, 192);
const QColor kSelectionColour(187, 187, 187);
const QColor kLockedColour(170, 170, 255);

// The tools of the browser's bar, in their order, with their tooltips.
struct BrowserTool
{
    const char *id;
    // The tooltip is held as a number, not as text, which lets the table stay constexpr.
    int tooltip;
    bar::ToolKind kind;
};
// ID_Ehance and ID_Disconnected share tooltip 917 because they take each other's place: a strip
// shows the first, and disconnecting swaps it for the second.
constexpr BrowserTool kTools[] = {
    {"ID_Quitter", 2784, bar::ToolKind::Button},        {"ID_Base", 5931, bar::ToolKind::Button},
    {"ID_InsertSelection", 3595, bar::ToolKind::Button}, {"ID_InsertOneOnly", 3594, bar::ToolKind::Button},
    {"ID_CancelSelection", 989, bar::ToolKind::Button},  {"ID_Reduce", 5713, bar::ToolKind::Button},
    {"ID_Ehance", 917, bar::ToolKind::Button},           {"ID_Disconnected", 917, bar::ToolKind::Button},
    {"ID_Large", 884, bar::ToolKind::Button},            {"ID_Reduced", 886, bar::ToolKind::Button},
    {"ID_EditMode", 885, bar::ToolKind::Button},         {"ID_LockBase", 610, bar::ToolKind::StateButton},
    {"ID_Tree", 888, bar::ToolKind::StateButton},        {"ID_EditTree", 2283, bar::ToolKind::Button},
    {"ID_Excel", 2730, bar::ToolKind::Button},           {"ID_Request", 5853, bar::ToolKind::Button},
    {"ID_AddArticle", 942, bar::ToolKind::Button},       {"ID_KillArticle", 6176, bar::ToolKind::Button},
    {"ID_Optimize", 5131, bar::ToolKind::Button},        {"ID_Calcul", 889, bar::ToolKind::Button},
    {"ID_Text", 810, bar::ToolKind::Button},             {"ID_KillText", 6179, bar::ToolKind::Button},
    {"ID_KillCalcul", 3974, bar::ToolKind::Button},     {"ID_ChangeName", 7255, bar::ToolKind::Button},
    {"ID_RemoveName", 7263, bar::ToolKind::Button},      {"ID_Code", 7256, bar::ToolKind::Button},
    {"ID_HideShowCols", 7294, bar::ToolKind::StateButton}, {"ID_KMT", 7295, bar::ToolKind::StateButton},
    {"ID_KWF", 7296, bar::ToolKind::StateButton},
};

constexpr struct
{
    // Must repeat an id of kTools letter for letter. The two tables list the same ids today, so a
    // tool added to one needs its entry in the other.
    const char *id;
    // A picture name, not a file path. Names may repeat: "go-down" serves both ID_InsertSelection
    // and ID_Ehance.
    const char *picture;
} kToolPictures[] = {
    {"ID_Quitter", "window-close"},          {"ID_Base", "document-open"},          {"ID_InsertSelection", "go-down"},
    {"ID_InsertOneOnly", "edit-redo"},       {"ID_CancelSelection", "edit-clear"},  {"ID_Reduce", "go-up"},
    {"ID_Ehance", "go-down"},                {"ID_Disconnected", "network-offline"}, {"ID_Large", "view-list-details"},
    {"ID_Reduced", "view-restore"},     {"ID_EditMode", "document-edit"},      {"ID_LockBase", "object-locked"},
    {"ID_Tree", "view-list-tree"},           {"ID_EditTree", "document-properties"}, {"ID_Excel", "x-office-spreadsheet"},
    {"ID_Request", "system-run"},            {"ID_AddArticle", "list-add"},         {"ID_KillArticle", "list-remove"},
    {"ID_Optimize", "edit-clear-all"},       {"ID_Calcul", "accessories-calculator"}, {"ID_Text", "x-office-document"},
    {"ID_KillText", "edit-delete"},          {"ID_KillCalcul", "edit-delete"},      {"ID_ChangeName", "edit-rename"},
    {"ID_RemoveName", "edit-undo"},          {"ID_Code", "view-certificate"},       {"ID_HideShowCols", "view-hidden"},
    {"ID_KMT", "format-number-percent"},     {"ID_KWF", "format-number-percent"},
};

// Headings of the grid's columns 1 to 16 (columns 2 to 6 by sort, below).
inline int columnHeadingMessage(int column, bool isVirtual)
{
    // The leading 0 only fills index 0, so that column 1 reads entry 1, which is 5558.
    static constexpr int kMessages[] = {0, 5558, 4441, 5720, 2768, 1456, 2756, 6605, 5482, 4761, 6463, 5756, 6277, 6466, 5488, 5472, 6273};
    // A virtual database has other headings for columns 15 and 16; these tests must come before
    // the table, which holds the ordinary ones.
    if (column == 15 && isVirtual)
        return 1524;
    if (column == 16 && isVirtual)
        return 4979;
    // Columns 25 to 27 lie beyond the table. Without their own answers, the clamp below would give
    // them the heading of column 16.
    if (column == 25 || column == 26)
        return column == 25 ? 7297 : 7298;
    if (column == 27)
        return 1656;
    // The clamp keeps the index inside the table: column 0 reads as 1, and column 20 as 16.
    return kMessages[std::clamp(column, 1, 16)];
}

inline QString amountText(double value)
{
    // QString::number writes a dot and no grouping whatever the locale, so 1234.5 becomes
    // "1234.50", and the dot alone is then exchanged for the separator in use.
    return DotToDecimalSeparator(QString::number(value, 'f', 2));
}

// A style sheet given again re-polishes its widget: only a new one is set.
inline void setStyleSheetOnce(QWidget &widget, const QString &sheet)
{
    // The comparison is on the whole text, so a sheet that differs by a single space counts as
    // new.
    if (widget.styleSheet() != sheet)
        widget.setStyleSheet(sheet);
}

} // namespace

} // namespace kz
