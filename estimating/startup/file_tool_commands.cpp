#include "file_tool_commands.h"

#include "estimating/documents/estimate_file_commands.h"
#include "main_file_commands.h"
#include "estimating/documents/recent_files.h"

#include "common/folders.h"
#include "common/ini_file.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/minute/minute_state.h"
#include "estimating/minute/minute_transactions.h"
#include "rorev.h"
#include "shutdown.h"

namespace kz {

namespace {

bool viewIn(std::initializer_list<View> views)
{
    return viewIsOneOf(WhereAmI(), views);
}

// The window's file command in the views that offer it; the minute views
// commit their pending lines first, an undo point left open outside the
// minute is committed too.
void windowFileCommand(int index, std::initializer_list<View> views)
{
    if (!viewIn(views))
        return;
    commitOnlyInMinuteViews();
    if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
        CommitUndoPointOutsideMinute(window->estimate());
    estimateFileCommand(index);
}

// A command of the main window: a minute being edited is committed first.
void mainFileCommand(ROREV &main, void (*command)(ROREV &))
{
    commitOnlyInMinuteViews();
    main.ForConfigurationDirectCall = false;
    command(main);
}

} // namespace

void registerFileToolCommands(ROREV &main)
{
    CommandRegistry &registry = commandRegistry();
    registry.add(QStringLiteral("ID_NouveauDevis"), [&main] { mainFileCommand(main, &NewEstimateCommand); });
    registry.add(QStringLiteral("ID_Open..."), [&main] { mainFileCommand(main, &OpenEstimateCommand); });
    registry.add(QStringLiteral("ID_Quitter"), [&main] { QuitAnyway(main); });
    registry.add(QStringLiteral("ID_Fermerdevis"), [] { windowFileCommand(3, {View::A, View::B, View::M, View::N, View::E}); });
    registry.add(QStringLiteral("ID_Save"), [] { windowFileCommand(4, {View::A, View::B, View::T, View::M, View::N, View::E}); });
    registry.add(QStringLiteral("ID_SAVE_AS"), [] { windowFileCommand(5, {View::A, View::B, View::M, View::N, View::E}); });
}

void openRecentFileCommand(ROREV &main, const QString &key)
{
    main.PathToOpen = ReadIniValue(QStringLiteral("Vazuziv"), key, DataPath + QStringLiteral("KZV.INI"));
    if (main.PathToOpen.size() <= 3)
        return;
    if (WhereAmI() == View::M)
        commitOnlyInMinuteViews();
    main.ForConfigurationDirectCall = false;
    OpenPathToOpenCommand(main);
    // An entry whose estimate was found missing leaves the list.
    LoadRecentFilesMenu();
}

} // namespace kz
