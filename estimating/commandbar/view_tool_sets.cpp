#include "view_tool_sets.h"

#include "dispatch_table.h"

#include "command_bar_setup.h"
#include "key_combos.h"
#include "estimating/estimate/interface_state.h"
#include "view_tool_sets_tables.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"

#include "common/message_table.h"
#include "common/text_helpers.h"
#include "platform/db/value.h"
#include "platform/sheet/workbook.h"

#include <QDate>
#include <QLocale>

namespace kz {

using toolsets::Cell;
using toolsets::ToolRule;

namespace {

// The forty format and sheet tools SetFormatToolsEnabled switches as a block.
constexpr const char *kFormatTools[] = {
    "ID_Définirunnom...", "ID_Détruire", "ID_Format", "ID_Insérer", "ID_Font", "ID_Size", "ID_Bold",
    "ID_Italic", "ID_Underline", "ID_AlignLeft", "ID_Center", "ID_AlignRight", "ID_Fusionneretcentrer",
    "ID_Currency", "ID_Percent", "ID_Virgule", "ID_Date", "ID_Bordure", "ID_Remplissage",
    "ID_Couleurdecaractères", "ID_Formatnombre", "ID_Alignement", "ID_Police", "ID_Chart",
    "ID_InsertCheckBox", "ID_InsertListBox", "ID_InsererCLC", "ID_InsertPageBreak", "ID_RemovePageBreak",
    "ID_KillCLC", "ID_EffacerToutENV", "ID_SpreadsheetGrid", "ID_FindReplace", "ID_Iteration",
    "ID_Zoned'impression", "ID_Miseenpage", "ID_ImportEnviron", "ID_Chargerfeuillecomplète",
    "ID_Collerunnom...", "ID_WriteVar",
};
// The option tools stay usable on a locked sheet: they change the estimate,
// not the sheet.
constexpr const char *kOptionTools[] = {
    "ID_OPTSafety", "ID_OPTColors", "ID_OPTCalcs", "ID_OPTRound", "ID_OPTTree",
    "ID_OPTEnv", "ID_OPTData", "ID_OPTMethod", "ID_OPTUpgrade",
};
constexpr char kProtectionTool[] = "ID_Protectiondescellules...";
constexpr int kLockStringLength = 50;
constexpr qint32 kBillCoefficientsBit = 0x800;

bar::Tool *toolOf(const bar::CommandBar &bar, const char *id)
{
    return bar.tool(QString::fromUtf8(id));
}

bool isRestricted(const bar::Tool &tool)
{
    return tool.tag() == kRestrictedToolTag;
}

// The user's restriction list wins over every tool set.
void showTool(bar::Tool &tool, bool shown)
{
    tool.setVisible(shown && !isRestricted(tool));
}

void showTool(const bar::CommandBar &bar, const char *id, bool shown)
{
    if (bar::Tool *tool = toolOf(bar, id))
        showTool(*tool, shown);
}

bool isChecked(const bar::CommandBar &bar, const char *id)
{
    const bar::Tool *tool = toolOf(bar, id);
    return tool && tool->isChecked();
}

// Sheets 1 and 2 and 20 to 37 of the environment workbook hold cells the user
// may protect; the others are the program's own.
bool onSheetWithCells(int sheet)
{
    return sheet == 1 || sheet == 2 || (sheet >= 20 && sheet <= 37);
}

bool holds(Cell cell, const ToolSetInputs &in, const bar::CommandBar &bar)
{
    switch (cell) {
    case Cell::Keep:
    case Cell::No: return false;
    case Cell::Yes: return true;
    case Cell::IfSituation: return in.ThisEstimateIsASituation;
    case Cell::UnlessSituation: return !in.ThisEstimateIsASituation;
    case Cell::UnlessReadOnly: return !in.MyFileIsReadOnly;
    case Cell::UnlessLocked: return !IsThatSheetLocked(in);
    case Cell::IfSheetWithCells: return onSheetWithCells(in.environmentSheet);
    case Cell::IfBillCoefficients: return (in.EnvirWord & kBillCoefficientsBit) != 0;
    case Cell::IfAutoCoefficientsMode: return in.PVMode == 2 && in.CoeffsAreAutoSet;
    case Cell::IfRecordOnRequest:
        return in.RecordToManagementOn && (in.RecordToManagementMode == 0 || in.RecordToManagementMode > 2);
    case Cell::UnlessRowsInColsShown: return !in.ThereAreRowInColsShown;
    case Cell::UnlessModeLocked: return !in.ModeChangeIsLocked;
    case Cell::IfFullBord: return in.DisplayFullBord;
    case Cell::IfRowManual: return in.SetRowManual;
    case Cell::UnlessRowManual: return !in.SetRowManual;
    case Cell::IfHideNonQtyRows: return in.HideNonQtyRows;
    case Cell::IfRowsGrouped: return in.TheRowsAreShownGrouped;
    case Cell::IfOnlyOneMinute: return in.OnlyOneMinute;
    case Cell::UnlessOnlyOneMinute: return !in.OnlyOneMinute;
    case Cell::IfNomHideNVRows: return in.NomHideNVRows;
    case Cell::IfNomRowMode: return in.NomRowMode;
    case Cell::UnlessNomRowMode: return !in.NomRowMode;
    case Cell::IfQuotationFrozen: return in.quotationFrozenRows > 0;
    case Cell::UnlessQuotationFrozen: return in.quotationFrozenRows <= 0;
    case Cell::IfMinuteFrozen: return in.minuteFrozenColumns > 0;
    case Cell::UnlessMinuteFrozen: return in.minuteFrozenColumns <= 0;
    case Cell::IfHighlighterChecked: return isChecked(bar, "ID_MarquageauStabilo");
    case Cell::IfWordChecked: return isChecked(bar, "ID_SpecMsWord");
    }
    return false;
}

void applyRule(bar::CommandBar &bar, const ToolRule &rule, const ToolSetInputs &in)
{
    const QStringList ids = QString::fromUtf8(rule.ids).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        bar::Tool *tool = bar.tool(id);
        if (!tool)
            continue;
        if (rule.visible != Cell::Keep)
            showTool(*tool, holds(rule.visible, in, bar));
        if (rule.enabled != Cell::Keep)
            tool->setEnabled(holds(rule.enabled, in, bar));
        if (rule.checked != Cell::Keep)
            tool->setChecked(holds(rule.checked, in, bar));
        if (rule.caption != 0)
            tool->setCaption(msg(rule.caption));
    }
}

// Hiding a band goes with its guard flag on, so that the bar does not take
// the program's own hiding for the user closing the band.
void setBandVisible(bar::CommandBar &bar, const char *name, bool visible)
{
    bar::Band *band = bar.band(QString::fromLatin1(name));
    if (!band)
        return;
    band->setGuard(true);
    band->setVisible(visible);
    band->setGuard(false);
}

// ID_Afficherlagrille follows the grid lines of the view's grid; its caption
// is set only when it is checked, and left as it was otherwise.
void showGridLinesState(bar::CommandBar &bar, bool gridLines)
{
    bar::Tool *tool = toolOf(bar, "ID_Afficherlagrille");
    if (!tool)
        return;
    tool->setChecked(gridLines);
    if (gridLines)
        tool->setCaption(msg(887));
}

// Picks the entry of a key combo holding `name`; entry 0 when none does.
void selectEntryNamed(bar::Tool *combo, const QString &name)
{
    if (!combo)
        return;
    combo->setListIndex(0);
    for (int i = 0; i < combo->listCount(); ++i) {
        if (combo->listEntry(i) == name) {
            combo->setListIndex(i);
            return;
        }
    }
}

// The two key combos order the nomenclature by the names of KeyOneNames and
// KeyTwoNames; an index out of the lists reads as 0.
void applyKeyRule(bar::CommandBar &bar, ToolSetInputs &in)
{
    if (in.TheKeyOne < 0 || in.TheKeyOne > 66)
        in.TheKeyOne = 0;
    if (in.TheKeyTwo < 0 || in.TheKeyTwo > 67)
        in.TheKeyTwo = 0;
    selectEntryNamed(toolOf(bar, "ID_KeyOne"), in.KeyOneNames.value(in.TheKeyOne));
    selectEntryNamed(toolOf(bar, "ID_KeyTwo"), in.KeyTwoNames.value(in.TheKeyTwo));
}

// Lines shown one by one cannot be grouped; the table has already checked
// ID_Modeligne and disabled ID_GroupedStatus in that mode.
void applyGroupingRule(bar::CommandBar &bar, ToolSetInputs &in)
{
    if (in.NomRowMode)
        in.NomGroupTheRows = 0;
    if (bar::Tool *combo = toolOf(bar, "ID_GroupedStatus"))
        combo->setListIndex(in.NomGroupTheRows == 1 || in.NomGroupTheRows == 2 ? in.NomGroupTheRows : 0);
}

// --- The rules of each view beside its table --------------------------------

void taskManagerRules(bar::CommandBar &bar, ToolSetInputs &in)
{
    UpdateContextLabel(bar, in);
    UpdatePriceModeTools(bar, in);
    showGridLinesState(bar, in.quotationShowsGridLines);
}

void environmentRules(bar::CommandBar &bar, ToolSetInputs &in)
{
    UpdatePriceModeTools(bar, in);
}

void billRules(bar::CommandBar &bar, ToolSetInputs &in)
{
    UpdateContextLabel(bar, in);
    UpdatePriceModeTools(bar, in);
    showGridLinesState(bar, in.quotationShowsGridLines);
}

void minuteRules(bar::CommandBar &bar, ToolSetInputs &in)
{
    UpdateContextLabel(bar, in);
    UpdatePriceModeTools(bar, in);
    showGridLinesState(bar, in.ShowMinGrid);
}

void nomenclatureRules(bar::CommandBar &bar, ToolSetInputs &in)
{
    UpdateContextLabel(bar, in);
    showGridLinesState(bar, in.NomShowGrid);
    applyKeyRule(bar, in);
    applyGroupingRule(bar, in);
    if (bar::Tool *tree = toolOf(bar, "ID_SelectTheTree"))
        tree->setListIndex(0);
}

// How a view letter's tool set runs: its table, the format-tool block before
// it (lock check off) or after everything (lock check on, the environment,
// where the sheet lock decides), its bands, its icon and its own rules.
struct ViewToolSet
{
    char letter;
    std::span<const ToolRule> (*table)();
    bool formatToolsFirst;
    bool formatToolsLockedLast;
    Cell general, poste, marqueurs, wordControl;
    const char *icon; // key in the main window's icon list; nullptr: none
    void (*viewRules)(bar::CommandBar &, ToolSetInputs &);
};

constexpr ViewToolSet kViewToolSets[] = {
    {'X', toolsets::toolSetNoEstimate, false, false, Cell::Yes, Cell::No, Cell::No, Cell::No, nullptr, nullptr},
    {'A', toolsets::toolSetTaskManager, true, false, Cell::Yes, Cell::Yes, Cell::IfHighlighterChecked,
     Cell::IfWordChecked, "ARB", taskManagerRules},
    {'T', toolsets::toolSetReorganise, true, false, Cell::Yes, Cell::Yes, Cell::No, Cell::IfWordChecked, "TREE",
     nullptr},
    {'B', toolsets::toolSetBill, true, false, Cell::Yes, Cell::Yes, Cell::IfHighlighterChecked, Cell::IfWordChecked,
     "BOR", billRules},
    {'M', toolsets::toolSetMinutes, true, false, Cell::Yes, Cell::Yes, Cell::IfHighlighterChecked,
     Cell::IfWordChecked, "MIN", minuteRules},
    {'N', toolsets::toolSetNomenclature, true, false, Cell::Yes, Cell::Yes, Cell::No, Cell::IfWordChecked, "NOM",
     nomenclatureRules},
    {'E', toolsets::toolSetEnvironment, false, true, Cell::Yes, Cell::Yes, Cell::No, Cell::IfWordChecked, "ENV",
     environmentRules},
};

const ViewToolSet *toolSetOf(View view)
{
    for (const ViewToolSet &set : kViewToolSets) {
        if (viewOfLetter(QString(QLatin1Char(set.letter))) == view)
            return &set;
    }
    return nullptr;
}

void runToolSet(bar::CommandBar &bar, const ViewToolSet &set, ToolSetInputs &in)
{
    bar.setRedraw(false);
    if (set.formatToolsFirst)
        SetFormatToolsEnabled(bar, false, in);
    for (const ToolRule &rule : set.table())
        applyRule(bar, rule, in);
    if (set.viewRules)
        set.viewRules(bar, in);
    setBandVisible(bar, "General", holds(set.general, in, bar));
    setBandVisible(bar, "Poste", holds(set.poste, in, bar));
    setBandVisible(bar, "Marqueurs", holds(set.marqueurs, in, bar));
    setBandVisible(bar, "WordControl", holds(set.wordControl, in, bar));
    if (set.icon) {
        Q_ASSERT_X(toolSetHooks().setWindowIcon, "runToolSet", "the window icon hook is not installed");
        if (toolSetHooks().setWindowIcon)
            toolSetHooks().setWindowIcon(QString::fromLatin1(set.icon));
    }
    if (set.formatToolsLockedLast)
        SetFormatToolsEnabled(bar, true, in);
    HideRestrictedTools(bar);
}

bool flag(double value)
{
    return value != 0;
}

// The nomenclature's key and grouping numbers, corrected by its tool set, go
// back to the estimate, which saves them with its options.
void storeNomenclatureChoices(const ToolSetInputs &in)
{
    EstimateContext *estimate = activeEstimateContext();
    if (!estimate)
        return;
    QHash<QString, double> &numbers = estimate->document().options.numbers;
    numbers[QStringLiteral("NOMKeyOne")] = in.TheKeyOne;
    numbers[QStringLiteral("NOMKeyTwo")] = in.TheKeyTwo;
    numbers[QStringLiteral("NOMGroupTheRows")] = in.NomGroupTheRows;
}

} // namespace

ToolSetHooks &toolSetHooks()
{
    static ToolSetHooks hooks;
    return hooks;
}

bool IsThatSheetLocked(const ToolSetInputs &in)
{
    if (!in.EnvironIsLocked)
        return false;
    const QString locks = in.SharedLockEnvironString.leftJustified(kLockStringLength, QLatin1Char(' '), true);
    const int position = in.environmentSheet - 1;
    return position >= 0 && position < locks.size() && locks.at(position) != QLatin1Char(' ');
}

void SetFormatToolsEnabled(bar::CommandBar &bar, bool lockCheck, const ToolSetInputs &in)
{
    const bool locked = lockCheck && IsThatSheetLocked(in);
    const bar::RedrawHold hold(bar);
    for (const char *id : kFormatTools) {
        if (bar::Tool *tool = toolOf(bar, id))
            tool->setEnabled(!locked);
    }
    if (onSheetWithCells(in.environmentSheet)) {
        if (bar::Tool *tool = toolOf(bar, kProtectionTool))
            tool->setEnabled(!locked);
    }
    for (const char *id : kOptionTools) {
        if (bar::Tool *tool = toolOf(bar, id))
            tool->setEnabled(true);
    }
}

void SetFormatToolsEnabled(bar::CommandBar &bar, bool lockCheck)
{
    SetFormatToolsEnabled(bar, lockCheck, readToolSetInputs());
}

void UpdateContextLabel(bar::CommandBar &bar, const ToolSetInputs &in)
{
    bar::Tool *label = toolOf(bar, "ID_ContextLabel");
    if (!label)
        return;
    if (in.StringDiscountContext.trimmed().isEmpty()) {
        label->setVisible(false);
        return;
    }
    const QDate date = in.ContextDate != 0 ? db::dateOfSerial(in.ContextDate) : QDate::currentDate();
    label->setCaption(ProperCase(in.StringDiscountContext) + QStringLiteral(" (")
                      + QLocale().toString(date, QLocale::ShortFormat) + QLatin1Char(')'));
    showTool(*label, true);
}

void UpdatePriceModeTools(bar::CommandBar &bar, const ToolSetInputs &in)
{
    for (const char *id : {"ID_SommePR", "ID_SommePV", "ID_SommePRPV"}) {
        if (bar::Tool *tool = toolOf(bar, id))
            tool->setEnabled(true);
    }
    // In price mode 2 without automatic coefficients the cost and the price
    // are summed together; otherwise each has its own tool.
    const bool together = in.PVMode == 2 && !in.CoeffsAreAutoSet;
    showTool(bar, "ID_SommePR", !together);
    showTool(bar, "ID_SommePV", !together);
    showTool(bar, "ID_SommePRPV", together);
    bar::Tool *mode = toolOf(bar, "ID_Mode");
    if (!mode)
        return;
    const QString label = msg(in.PVMode == 2 && in.CoeffsAreAutoSet ? 1612 : 1613);
    if (mode->listCount() > 2 && mode->listEntry(2) != label)
        mode->setListEntry(2, label);
    mode->setListIndex(in.PVMode);
}

ToolSetInputs readToolSetInputs()
{
    ToolSetInputs in;
    if (EstimateContext *estimate = activeEstimateContext()) {
        const EstimateDocumentState &document = estimate->document();
        const EstimateOptions &options = document.options;
        const EstimateWindowState &w = estimate->window();
        auto number = [&options](const char *label) { return options.number(QString::fromLatin1(label)); };
        in.MyFileIsReadOnly = document.MyFileIsReadOnly != 0;
        in.ThisEstimateIsASituation = flag(number("IsASituation"));
        in.PVMode = w.PVMode;
        in.CoeffsAreAutoSet = flag(number("Coeffs_Are_AutoSet"));
        in.EnvirWord = w.EnvirWord;
        in.ModeChangeIsLocked = flag(number("ModeChangeIsLocked"));
        in.StringDiscountContext = options.text(QStringLiteral("String_Discount_Context"));
        in.ContextDate = number("Date_Discount_Context");
        in.NomShowGrid = flag(number("Nom_Show_Grid"));
        in.NomHideNVRows = flag(number("NOMHideNVRows"));
        in.NomRowMode = flag(number("NOMRowMode"));
        in.NomGroupTheRows = int(number("NOMGroupTheRows"));
        in.TheKeyOne = int(number("NOMKeyOne"));
        in.TheKeyTwo = int(number("NOMKeyTwo"));
        in.EnvironIsLocked = flag(number("EnvironIsLocked"));
        in.SharedLockEnvironString = options.text(QStringLiteral("LockEnvironString"));
        in.environmentSheet = estimate->workbook(1).currentSheet();
    }
    in.KeyOneNames = KeyOneNames();
    in.KeyTwoNames = KeyTwoNames();
    Q_ASSERT_X(toolSetHooks().completeInputs, "readToolSetInputs", "the tool-set input hook is not installed");
    if (toolSetHooks().completeInputs)
        toolSetHooks().completeInputs(in);
    return in;
}

void SelectToolSetByView(bar::CommandBar &bar, View view, ToolSetInputs &in, bool keepRedrawOff)
{
    bar.setRedraw(false);
    if (const ViewToolSet *set = toolSetOf(view))
        runToolSet(bar, *set, in);
    for (const char *name : {"Poste", "General", "Marqueurs"}) {
        if (bar::Band *band = bar.band(QString::fromLatin1(name)))
            band->setGuard(false);
    }
    if (OperationInProgress == 0 && !keepRedrawOff)
        bar.setRedraw(true);
}

namespace {

constexpr char kHeldToolsProperty[] = "kzToolsWithoutAction";

// Tools the dispatch table gives no action in the view are disabled over
// the view's tool set; the next set gives them back before it runs, so that
// what the set leaves alone keeps the state it had before the overlay.
void holdToolsWithoutAction(bar::CommandBar &bar, View view)
{
    QStringList held;
    const bool redraw = bar.redraw();
    bar.setRedraw(false);
    if (view != View::Opening) {
        for (const DispatchRow &row : dispatchRows()) {
            if (rowActsIn(row, view))
                continue;
            bar::Tool *tool = bar.tool(QString::fromUtf8(row.tool));
            if (!tool || !tool->isEnabled() || tool->kind() == bar::ToolKind::Combo)
                continue;
            tool->setEnabled(false);
            held.append(tool->id());
        }
    }
    bar.setProperty(kHeldToolsProperty, held);
    bar.setRedraw(redraw);
}

void releaseHeldTools(bar::CommandBar &bar)
{
    for (const QString &id : bar.property(kHeldToolsProperty).toStringList())
        if (bar::Tool *tool = bar.tool(id))
            tool->setEnabled(true);
    bar.setProperty(kHeldToolsProperty, QStringList());
}

} // namespace

void ApplyViewToolSet(bar::CommandBar &bar, bool keepRedrawOff)
{
    // Clicks raised while the tools change reach a dispatcher that ignores
    // them; the bar's armed state is given back as it was found, so a tool
    // set neither arms a bar the start-up has not armed yet nor one that a
    // long operation disabled.
    const qint16 ready = CommandBarReady;
    CommandBarReady = 0;
    ToolSetInputs in = readToolSetInputs();
    const View letter = WhereAmI();
    releaseHeldTools(bar);
    SelectToolSetByView(bar, letter, in, keepRedrawOff);
    holdToolsWithoutAction(bar, letter);
    if (letter == View::N)
        storeNomenclatureChoices(in);
    CommandBarReady = ready;
}

} // namespace kz
