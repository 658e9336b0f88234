#pragma once
// The nomenclature (view N of the estimate window): every minute line of the
// estimate listed in the window's minute grid, ordered and grouped by keys the
// user chooses, with run totals, group sub-totals and a grand total.
//
// This header holds what the window keeps for it: the settings the command
// bar's nomenclature tools change (stored with the estimate's options, so they
// come back with the file) and the state of a rebuild in progress. The
// settings' numbers are those the tool sets read: "NOMKeyOne", "NOMKeyTwo",
// "NOMGroupTheRows", "NOMRowMode", "NOMHideNVRows", "Nom_Show_Grid".

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace kz {

class EstimateContext;
namespace sheet {
class SheetView;
}

// The settings of the window's nomenclature; flags are booleans here.
struct NomenclatureSettings
{
    int TheKeyOne = 0;        // 0..66: first key, orders the lines and makes the groups
    int TheKeyTwo = 0;        // 0..67: second key inside a group, 0 none
    int NomGroupTheRows = 0;  // 0 every line, 1 identical lines merged, 2 sub-totals only
    bool NomRowMode = false;  // line mode: no totals, a header row per group
    bool NomHideNVRows = false; // lines without value are left out
    bool NomShowGrid = false;   // hairlines between the rows
};

NomenclatureSettings readNomenclatureSettings(const EstimateContext &estimate);
void writeNomenclatureSettings(EstimateContext &estimate, const NomenclatureSettings &settings);

// What the nomenclature needs of the window on screen. Installed by the
// estimate window where it is composed; the core runs without it (tests,
// benchmarks), showing nothing.
struct NomenclatureHost
{
    std::function<sheet::SheetView *()> grid;              // the minute grid
    std::function<void(const QString &text)> showStatus;   // the wait panel; empty text hides it
    std::function<void()> startDeferredRebuild;            // the one-shot 250 ms timer
    std::function<void()> giveFocus;
    std::function<void()> setCaption;                      // the window's caption, its file name
    std::function<void()> applyToolSet;                    // the view's tool set on the command bar
    std::function<void(bool enabled)> setRebuildToolsEnabled; // the tools a rebuild holds
    std::function<void()> enableNomenclatureTools;
    // The branch chooser: the code of the task the user picks (an empty
    // code when he cancels) and the text naming it (empty for the root, the
    // whole estimate).
    std::function<std::pair<QString, QString>()> chooseBranch;
    // The glossary's entry chosen to store a line in (0: none chosen).
    std::function<int()> chooseGlossaryEntry;
};

// The per-window state of the nomenclature.
struct NomenclatureState
{
    // -1 asks a running rebuild to stop at its next check.
    qint16 ExitPaging = 0;
    // -1 while the grid shows totals (set by every full rebuild).
    qint16 TotalAreShownInNomenclatures = 0;
    // -1: the next regrouping keeps the user's place.
    qint16 MustRefreshOnceMoreNoms = 0;
    // -1 from the start of a rebuild until its tools are enabled again.
    qint16 TheNomInPaging = 0;
    // A rebuild is on the stack (a second one is never started inside it).
    bool rebuilding = false;
    // The task code of the branch shown; empty: the whole estimate.
    QString TheNomTreeSelector;
    // The grid's column extent when the layout files were written.
    int TheSavedLastColInNOM = 0;
    // The active and left columns kept by the refresh command for the rebuild.
    int keptActiveColumn = 0, keptLeftColumn = 0;
    // The row of texts the refresh command looks for after the rebuild.
    QStringList keptRowTexts;
    NomenclatureHost host;
};

NomenclatureState &nomenclatureState(EstimateContext &estimate);

} // namespace kz
