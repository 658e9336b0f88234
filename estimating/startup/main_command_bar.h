#pragma once
// The command bar of the main window: composed from its design tables, its
// texts taken from the message table, its saved layout and settings loaded,
// its combo tools filled, and shown in the main window's menu bar and tool
// bars. It answers the bar's questions about the main window (CommandBarHost).

#include "estimating/commandbar/command_bar_setup.h"
#include "estimating/commandbar/command_dispatcher.h"

#include "platform/bar/command_bar.h"

#include <functional>
#include <memory>

class QMainWindow;

namespace kz {

namespace bar {
class CommandBarView;
}

class MainCommandBar : public CommandBarHost
{
public:
    explicit MainCommandBar(QMainWindow &window);
    ~MainCommandBar() override;

    bar::CommandBar &bar() { return m_bar; }
    bar::CommandBarView &view() { return *m_view; }

    // The set-up of the main window's loading: texts, saved settings, the bar's
    // own dialog texts and the combo tools.
    void localize();
    void loadSettings();
    void fillComboTools();
    void setOptionalToolGroups();
    // The bar takes clicks from now on.
    void arm();

    // True while the open command and one of the file menus can be clicked:
    // no long operation or modal dialog holds the program.
    bool fileCommandsAvailable() const;

    // What the main window supplies for the bar and its dispatcher.
    DispatcherHost dispatcherHost;
    std::function<void()> closeStartWindowsHandler;
    std::function<void()> recentFilesLoader;

    View WhereAmI() const override;
    void ApplyViewToolSet(bool keepRedrawOff) override;
    void LoadRecentFilesMenu() override;
    void BuildWindowListTools() override;
    void closeStartWindows() override;
    void showCustomizeDialog() override;

private:
    QMainWindow &m_window;
    bar::CommandBar m_bar;
    std::unique_ptr<bar::CommandBarView> m_view;
    std::unique_ptr<CommandBarEvents> m_events;
};

// The window list of the menu "Fenêtre": one entry "ID_00" ... "ID_20" per
// open estimate window, captioned with its file name.
inline constexpr char kWindowMenu[] = "ID_Ecran";
inline constexpr int kLastWindowListSlot = 20;
QString windowListToolId(int slot);
// "    Mon Devis" for "C:/Devis/MON DEVIS.DEV".
QString windowListCaption(const QString &filePath);

// The texts of the bar's own dialogs and menus: text n gets the message of
// entry n (45 and 49 with a blank in front; 59 to 61 fixed texts).
QString commandBarDialogText(int index);

} // namespace kz
