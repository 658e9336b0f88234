#pragma once
// The command dispatcher of the main program: every menu entry, tool bar
// button and pop-up entry is a tool of the one command bar, and a click on any
// of them arrives here. The dispatcher runs a fixed frame around the tool's
// row (closing the splash, ignoring clicks while code changes the bar, ending
// the highlighter mode, the recent-file entries, clearing the status message)
// and runs the row registered for the tool's id.
//
// Rows are registered by the subsystem that owns the command, by exact id
// (ids compare case-sensitively here), so no file knows every command:
//
//     commandRegistry().add("ID_Save", [] { ... });
//
// A row reads the view letter itself (WhereAmI) and does nothing in a view it
// does not serve.

#include <QString>
#include <functional>

namespace kz {

class CommandRegistry
{
public:
    using Action = std::function<void()>;

    // Registers the row of `toolId`; a second registration of one id replaces
    // the first.
    void add(const QString &toolId, Action action);
    // The row of `toolId`, compared exactly; nullptr when no row names it.
    const Action *find(const QString &toolId) const;
    void clear();

private:
    struct Row
    {
        QString id;
        Action action;
    };
    std::vector<Row> m_rows;
};

CommandRegistry &commandRegistry();
// The rows of the combo tools: a choice in a combo's list runs the row of
// its id, registered by the subsystem that owns the combo.
CommandRegistry &comboChangeRegistry();

// The category that marks the recent-file tools "ID_RecentFile1" to
// "ID_RecentFile4": a click on such a tool opens the file its entry names.
inline constexpr char kRecentFileMark[] = "Appel";

// What the frame needs of the main window.
struct DispatcherHost
{
    std::function<void()> closeStartWindows;            // the splash and the news window
    std::function<void(const QString &key)> openRecentFile; // "RecentFile1" ... of "KZV.INI"
    std::function<void(const QString &text)> setStatusMessage;
};

// A click on the tool `toolId` of category `category` (SSToolBarsROREV_ToolClick).
void SSToolBarsROREV_ToolClick(const DispatcherHost &host, const QString &toolId, const QString &category);
// A choice in the list of the combo tool `toolId` (SSToolBarsROREV_ComboChange).
void SSToolBarsROREV_ComboChange(const DispatcherHost &host, const QString &toolId);

// Commits the active window's minute transaction without opening the next one
// ("commit only"), in the views that keep one (M and N).
void commitOnlyInMinuteViews();

} // namespace kz
