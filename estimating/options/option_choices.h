#pragma once
// What the options dialog shows and commits, as values: one field per
// control of its catalogue (or per group of option buttons), in the form the
// control holds it. readOptionChoices fills them from the estimate's options
// (by label, through the one table of estimating/documents/estimate_options),
// the shared settings file, "KZV.INI" and the update-notice settings;
// commitOptionChoices writes them back in the dialog's fixed order and makes
// the window redo exactly the work the changes call for. The dialog is only a
// view of these values, so the commit runs and is tested without a screen.

#include "estimating/estimate/estimate_context.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace kz {

// The modes of the dialog: with an estimate window; the same limited to the
// rounding tabs (asked by the report hand-off); without any estimate window.
enum class OptionsMode { Estimate, RoundingOnly, Machine };

// The tabs, numbered as the tools that open them.
namespace OptionTab {
inline constexpr int Calculations = 0, Colours = 1, Security = 2, Rounding = 3, Tree = 4, Data = 5, Upgrade = 6,
                     Folders = 7, Contract = 8, Environment = 9, Hidden = 10, Method = 11, Count = 12;
}

// The environment sheets of the environment tab: boxes 0 to 8 (sheets 1 to 9)
// and 20 to 37 (sheets 20 to 37).
inline constexpr int kEnvironmentBoxes = 38;
int sheetOfEnvironmentBox(int box); // 0 for the unused boxes 9 to 19
bool environmentBoxUsed(int box);

struct OptionChoices
{
    /* Tab 0: calculation switches and VAT. */
    bool forcedCompensated = false;     // SSCheck5
    bool minuteCompensated = false;     // SSCheck8
    bool precisionAsDisplayed = false;  // SSCheck4
    bool automaticMinutes = true;       // SSCheck6
    bool fourthWord4 = false;           // SSCheck7
    bool environmentFirst = false;      // EnvirCalcBefore
    int writeThePVs = 0;                // Option1: 2, 1, 0 (after a question)
    bool vatRows = false;               // SSCheck2
    bool freeLines = false;             // SSCheck3
    QString freeLineCount;              // Text3
    QString vatRate;                    // TVA, "0.00"

    /* Tab 1: colours (as stored, 0x00BBGGRR), minute lists, default kinds. */
    quint32 headerColour = 0, forcedColour = 0, unforcedColour = 0;
    bool listsByName = false;           // Option8(1)
    bool enterMovesDown = false;        // Check3
    int defaultCurrency = 0, defaultMaterialKind = 0, defaultWorkForceKind = 0;

    /* Tab 2: the dialog's copies of the locks, and the sheet rights. */
    bool environLocked = false, modeLocked = false, groupLocked = false;
    QString lockEnvirString;            // TheLockEnvirString

    /* Tabs 3 and 11: rounding. */
    bool minuteMethod = false;          // Option4(1)
    int billQuantityButton = 0;         // QteBord, 0 to 6
    bool notRounded = false;            // Check5
    int minuteQuantityButton = 6;       // QteMin, 0 to 6; -1 none
    int rounded = 1;                    // Rounded, 1 to 9 (0: the hidden "none")
    int roundedMinute = -1;             // RoundedMinute, 0 to 4; -1 none
    QString shownQuantity = QStringLiteral("0"), shownPrice = QStringLiteral("2");
    int alignQuantity = 2, alignPrice = 2; // 1 left, 2 right, 3 centre

    /* Tab 4: task tree. */
    int arbore = 0;                     // SSOption1
    bool lockStructure = false;         // SSCheck14
    bool prohibitsQtyDiffOne = false;   // SSCheck1
    QString newTaskText, newSubTaskText; // Text6, Text7

    /* Tab 5: default database, insertion of articles and groups, highlight colour. */
    int pathOneDatabase = 0;
    QString basePathText, nameOneDatabase;
    bool monoBase = false, closeArticleManager = false, netPrices = false, closeGroupManager = false;
    bool groupHeader = true;
    bool newData10 = false, newData20 = false, newData40 = false;
    bool cutGroupsOfGroups = false, blankLine = false, overflowValue = false;
    int surlinedPVLines = 0;            // Option7

    /* Tab 6: update notices of the computer. */
    int adminDisplay = 0, adminAllow = 0;

    /* Tab 7: machine-wide folders and permissions. */
    std::array<QString, 3> folders;     // Text2(0) to Text2(2)
    bool blankEstimateAllowed = false;  // Check1
    bool defaultEstimatesOpen = true;   // Check2

    /* Tab 8: unit-price contract mode and transfer to the management record. */
    bool contractMode = false;          // SSCheck12
    bool printWithPrices = false;       // Option6(0)
    bool oneCoefficient = false;        // Option5(1)
    int transferToRecord = 2;           // Option9

    /* Tab 9: environment sheets. */
    std::array<bool, kEnvironmentBoxes> sheetShown{};
    std::array<QString, kEnvironmentBoxes> newSheetNames; // empty: unchanged
    bool display = false, naming = true, refreshOptions = false;
    bool decimalsAmounts = true, decimalsTimes = true, placeFOMO = false;

    /* Follow-up asked by the small editors. */
    bool windowRebuildNeeded = false;
    bool treeColumn7Reset = false;
};

// What the commit asks of the window that only the window can do. Installed
// where the window is composed; a missing one is a wiring fault.
struct OptionsWindow
{
    std::function<void()> rebuild;        // ReindexCurrentFile (rebuild the whole window)
    std::function<void()> fillSheetBar;   // FillTheSheetBar: the environment's sheet tabs
    std::function<void()> applyToolSet;   // ApplyViewToolSet of the active view
};
void installOptionsWindow(EstimateContext &estimate, OptionsWindow window);
OptionsWindow &optionsWindow(EstimateContext &estimate);

// The update-notice values read at start-up (AdminDisplay, AdminAllow),
// installed by the program that owns them.
void installUpdateNoticeValues(int *display, int *allow);

// The values the dialog opens with. `estimate` is null in the machine mode.
// Applies the opening's own corrections to the window (an ArrondiWord outside
// 1 to 9 becomes 1, a zero alignment becomes 2, bit 0x800 of ThirdEnvirWord
// is cleared in the contract mode).
OptionChoices readOptionChoices(EstimateContext *estimate);

// The commit of the dialog: writes `chosen` into the estimate (the window's
// options and their window copies), the settings and the registry store,
// comparing with `opened` (what the dialog opened with), and runs the
// follow-up the changes call for. Null `estimate`: the machine mode's part
// alone. A step that fails reports it and the commit goes on with the next;
// the rewriting of the tasks for the contract mode is one undo point that a
// failure gives back whole.
void commitOptionChoices(EstimateContext *estimate, const OptionChoices &opened, const OptionChoices &chosen);

// Brings the window's working copies of the options (its bit words, the
// quotation's rounding, colours and VAT, the minute's group lock) in line
// with the options held by label.
void syncWindowWithOptions(EstimateContext &estimate);

// The names of the environment workbook's sheets (the captions of the boxes).
QString environmentSheetCaption(EstimateContext &estimate, int sheet);

} // namespace kz
