#pragma once
// The command dispatcher of the main program: every menu entry, tool bar
// button and pop-up entry is a tool of the one command bar, and a click on any
// of them arrives here. The dispatcher runs a fixed frame around the tool's
// row (closing the splash, ignoring clicks while code changes the bar, ending
// the highlighter mode, the recent-file and window-list entries, clearing the
// status message) and runs the row registered for the tool's id in the view
// of the active estimate window.
//
// Rows are registered by the subsystem that owns the command, by exact id
// (ids compare case-sensitively here), so no file knows every command:
//
//     commandRegistry().add("ID_Save", "ABTMNE", [] { ... });
//
// A row names the views it serves; a row registered without views serves
// those the dispatch table (dispatch_table.h) names for its tool and reads
// the view letter itself. Where the table names a view and no row serves it
// yet, the click shows that the command is not available in this version.

#include "estimating/estimate/view.h"

#include <QString>
#include <functional>
#include <vector>

namespace kz {

class CommandRegistry
{
public:
    using Action = std::function<void()>;

    // Registers the row of `toolId` for the views of its dispatch row; a
    // second registration of one id and the same views replaces the first.
    void add(const QString &toolId, Action action);
    // Registers the row of `toolId` for the views `views` ("ABM": letters
    // of the views); in those views it comes before the rows registered
    // earlier.
    void add(const QString &toolId, const char *views, Action action);
    // The row of `toolId` registered last, whatever its views; nullptr when
    // no row names it.
    const Action *find(const QString &toolId) const;
    // The row of `toolId` that serves `view`; nullptr when none does.
    const Action *find(const QString &toolId, View view) const;
    void clear();

private:
    struct Row
    {
        QString id;
        QString views; // empty: the views of the tool's dispatch row
        Action action;
    };
    std::vector<Row> m_rows;
};

CommandRegistry &commandRegistry();
// The rows of the combo tools: a choice in a combo's list runs the row of
// its id, registered by the subsystem that owns the combo.
CommandRegistry &comboChangeRegistry();
// The rows of the combo tools whose list opens a dialog instead (the user
// opens the list of `ID_SelectTheTree`).
CommandRegistry &comboDropDownRegistry();

// The category that marks the recent-file tools "ID_RecentFile1" to
// "ID_RecentFile4": a click on such a tool opens the file its entry names.
inline constexpr char kRecentFileMark[] = "Appel";
// The group text of the window-list entries "ID_00" to "ID_20" of the menu
// "ID_Ecran": a click on one activates the estimate window of that slot.
inline constexpr char kWindowListGroup[] = "WindowList";

// What the frame needs of the main window.
struct DispatcherHost
{
    std::function<void()> closeStartWindows;            // the splash and the news window
    std::function<void(const QString &key)> openRecentFile; // "RecentFile1" ... of "KZV.INI"
    std::function<void(int slot)> switchToWindow;       // a window-list entry
    std::function<void(const QString &text)> setStatusMessage;
};

// The clicked tool, as the frame reads it.
struct ClickedTool
{
    QString id;
    QString category;
    QString group;
    QString caption; // as the menus show it, or the tooltip of a tool without one
};

// What became of a click.
enum class DispatchOutcome {
    Dropped,  // the bar was being changed by code: nothing ran
    Row,      // the tool's row ran (or the frame's recent-file or window entry)
    Fallback, // the row is not built yet: the user was told so
    NoAction, // the tool has no action in this view
};

// What a click on `toolId` in `view` runs, without running it.
DispatchOutcome resolveToolClick(const QString &toolId, View view);

// A click on the tool `tool` (SSToolBarsROREV_ToolClick).
DispatchOutcome SSToolBarsROREV_ToolClick(const DispatcherHost &host, const ClickedTool &tool);
// A choice in the list of the combo tool `toolId` (SSToolBarsROREV_ComboChange).
void SSToolBarsROREV_ComboChange(const DispatcherHost &host, const QString &toolId);
// The user opens the list of the combo tool `toolId` (SSToolBarsROREV_ComboDropDown).
void SSToolBarsROREV_ComboDropDown(const QString &toolId);

// Tells the user, in one message, that the tool `toolId` (shown as
// `caption`) is not available: naming the part of the suite that brings it
// when it belongs to one (later_parts.h), else as ShowCommandNotAvailable
// (common/command_not_available.h) does.
void ShowToolNotAvailable(const QString &toolId, const QString &caption);

// Commits the active window's minute transaction without opening the next one
// ("commit only"), in the views that keep one (M and N).
void commitOnlyInMinuteViews();

} // namespace kz
