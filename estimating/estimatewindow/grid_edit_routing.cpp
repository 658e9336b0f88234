/*
 * Works out which command-bar tools go off when a cell edit starts and which come back when it
 * ends or is cancelled. disableToolsForEdit switches tools off itself, while the end and cancel
 * functions return an EndEditTools that applyEditTools carries to the bar. F1Book1_EndEdit also
 * commits the quotation cell, relying on the row and clear-tool state kept in quotationEditState.
 * The current view's tool can stand in both the enabled list and the disabled field, so enabling
 * has to come first.
 */
#include "grid_edit_routing.h"

#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/tree_cell_commit.h"

namespace kz {

namespace {

// The view tools, all enabled after an edit but the current view's.
struct ViewTool
{
    const char *view;
    const char *tool;
};
constexpr ViewTool kViewTools[] = {
    {"A", "ID_Gestionnairedeposte"}, {"B", "ID_Bordereau"},     {"M", "ID_Minutes"},
    {"T", "ID_Reorganiser"},         {"N", "ID_Nomenclatures"}, {"E", "ID_Feuilled'environnement"},
};
constexpr const char *kNewTaskTools[] = {"ID_Nouveauposte", "ID_Nouveausous-poste"};
constexpr const char *kBillEditTools[] = {"ID_Copy", "ID_ButtonCopy", "ID_Paste", "ID_ButtonPaste",
                                          "ID_Cut",  "ID_Insérer",    "ID_Détruire"};
const QString kClearTool = QStringLiteral("ID_Effacer");
// Held disabled by every edit, beside the view tools.
constexpr const char *kToolsHeldByEdit[] = {"ID_Copy",     "ID_ButtonCopy", "ID_Effacer", "ID_Paste",
                                            "ID_ButtonPaste", "ID_Cut",     "ID_CopyCell", "ID_PasteCell",
                                            "ID_Insérer",  "ID_Détruire"};
// Brought back by a cancelled edit outside views A and B.
constexpr const char *kCancelMinuteTools[] = {"ID_Copy",        "ID_ReplaceByReference", "ID_ButtonCopy",
                                              "ID_Paste",       "ID_ButtonPaste",        "ID_Cut",
                                              "ID_CopyCell",    "ID_PasteCell"};
constexpr const char *kCancelQuotationTools[] = {"ID_Copy", "ID_ButtonCopy", "ID_Paste", "ID_ButtonPaste"};

// The names are read as UTF-8 because some, such as "ID_Insérer", have accented letters.
void add(QStringList &tools, const char *const *ids, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        tools << QString::fromUtf8(ids[k]);
}

template <size_t N>
void add(QStringList &tools, const char *const (&ids)[N])
{
    add(tools, ids, N);
}

void addViewTools(EndEditTools &tools, View view)
{
    for (const ViewTool &entry : kViewTools)
        tools.enabled << QString::fromUtf8(entry.tool);
    tools.viewTabsEnabled = true;
    tools.disabled = toolOfView(view);
}

// View N does not get the tool. The contains test keeps the name single when F1Book1_EndEdit asks
// for it twice, once for the remembered state and once for an accepted bill entry.
void addClearTool(QStringList &tools, View view)
{
    if (view != View::N && !tools.contains(kClearTool))
        tools << kClearTool;
}

} // namespace

QStringList toolsHeldByEdit(EstimateGrid grid)
{
    QStringList tools;
    add(tools, kToolsHeldByEdit);
    for (const ViewTool &entry : kViewTools)
        tools << QString::fromUtf8(entry.tool);
    if (grid == EstimateGrid::Quotation)
        add(tools, kNewTaskTools);
    return tools;
}

void disableToolsForEdit(EstimateContext &estimate, EstimateGrid grid)
{
    MainBarChanges bar;
    // Read before the loop below switches the tool off, which would lose its earlier state. Minute
    // edits skip this because minuteEndEditTools does not look at it.
    if (grid != EstimateGrid::Minute)
        quotationEditState(estimate).ClearToolWasEnabled = bar.isEnabled("ID_Effacer");
    for (const QString &tool : toolsHeldByEdit(grid))
        bar.setEnabled(tool, false);
}

EndEditTools cancelledEditTools(EstimateContext &estimate, EstimateGrid grid)
{
    const View view = estimate.view();
    EndEditTools tools;
    addClearTool(tools.enabled, view);
    if (view != View::A && view != View::B) {
        add(tools.enabled, kCancelMinuteTools);
    } else {
        // Cut is not in this list, so a cancelled edit on the tree sheet does not bring it back;
        // the bill gets it just below.
        add(tools.enabled, kCancelQuotationTools);
        if (estimate.quotationCursor().sheet == kBillSheet)
            tools.enabled << QStringLiteral("ID_Cut");
    }
    // (In view E the insert and delete tools follow the lock of the sheet
    // shown, which the environment's tool set gives them.)
    if (view != View::E)
        tools.enabled << QStringLiteral("ID_Insérer") << QStringLiteral("ID_Détruire");
    if (grid == EstimateGrid::Quotation)
        add(tools.enabled, kNewTaskTools);
    addViewTools(tools, view);
    return tools;
}

EndEditTools minuteEndEditTools(EstimateContext &estimate)
{
    const View view = estimate.view();
    EndEditTools tools;
    addClearTool(tools.enabled, view);
    add(tools.enabled, kCancelMinuteTools);
    tools.enabled << QStringLiteral("ID_Insérer") << QStringLiteral("ID_Détruire") << QStringLiteral("ID_Annuler");
    addViewTools(tools, view);
    return tools;
}

EndEditTools environmentEndEditTools(EstimateContext &estimate)
{
    const View view = estimate.view();
    EndEditTools tools;
    addClearTool(tools.enabled, view);
    add(tools.enabled, kBillEditTools);
    addViewTools(tools, view);
    return tools;
}

void showToolsOfCell(EstimateContext &estimate)
{
    // While an edit is pending its tools have to stay disabled, so a cursor move then changes
    // nothing.
    if (quotationEditState(estimate).QuotationEditPending)
        return;
    MainBarChanges bar;
    for (const char *tool : {"ID_Cut", "ID_Copy", "ID_ButtonCopy", "ID_Paste", "ID_ButtonPaste"})
        bar.setEnabled(tool, true);
    if (estimate.quotationCursor().sheet == kTreeSheet)
        bar.setEnabled(kClearTool, true);
    // The two new-task tools are switched together throughout this code, so the state of the first
    // stands for both.
    if (!bar.isEnabled("ID_Nouveauposte")) {
        for (const char *tool : kNewTaskTools)
            bar.setEnabled(tool, true);
    }
}

void applyEditTools(const EndEditTools &tools)
{
    MainBarChanges bar;
    for (const QString &tool : tools.enabled)
        bar.setEnabled(tool, true);
    // Has to follow the loop: in view B the loop has just enabled "ID_Bordereau", which is
    // switched off again here. The field is empty after a refused bill entry, and then nothing is
    // disabled.
    if (!tools.disabled.isEmpty())
        bar.setEnabled(tools.disabled, false);
}

QString toolOfView(View view)
{
    for (const ViewTool &entry : kViewTools) {
        if (view == viewOfLetter(QLatin1String(entry.view)))
            return QString::fromUtf8(entry.tool);
    }
    return QStringLiteral("ID_Feuilled'environnement");
}

EndEditTools F1Book1_EndEdit(EstimateContext &estimate, QString &text, qint16 &cancel)
{
    CellEditInProgress = 0;
    QuotationEditState &edit = quotationEditState(estimate);
    const View view = estimate.view();
    EndEditTools tools;
    if (edit.ClearToolWasEnabled)
        addClearTool(tools.enabled, view);
    // An edit begun on row 6 is committed there even if the cursor is now on row 7. When 0 is
    // remembered, the cursor's row is used; the reset below returns to that state.
    int row = edit.QuotationEditRow >= 1 ? edit.QuotationEditRow : estimate.quotationCursor().row;
    CommitQuotationCell(estimate, text, cancel, row);
    edit.QuotationEditRow = 0;
    estimate.window().NeedEnvirRefresh = -1;
    edit.QuotationEditPending = false;

    estimate.SetNeedToSave();
    // The tree sheet brings its tools back whether or not the commit refused the entry. On the
    // bill a refused entry, with cancel not 0, brings back at most the clear tool added above.
    if (estimate.quotationCursor().sheet == kTreeSheet) {
        add(tools.enabled, kNewTaskTools);
        addViewTools(tools, view);
    } else if (cancel == 0) {
        addClearTool(tools.enabled, view);
        add(tools.enabled, kBillEditTools);
        add(tools.enabled, kNewTaskTools);
        addViewTools(tools, view);
    }
    estimate.GiveFocusTOActiveControl();
    return tools;
}

} // namespace kz
