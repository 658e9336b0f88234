// The report window's command bar: its tools, their tooltips, and which of
// them the user may reach in each report mode.
#include "report_gen.h"
#include "macro_tools.h"

#include "common/folders.h"

#include "common/message_table.h"
#include "platform/bar/command_bar_view.h"

#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QScopedValueRollback>
#include <QToolBar>

namespace kz::report {

namespace {

using bar::ToolKind;

// One row describes one tool. buildCommandBar creates the tools from these rows and SetToolTexts
// reads them again for the tooltips, so a new tool needs a row here before any other method can
// reach it by its id.
struct ToolDefinition
{
    const char *id;
    ToolKind kind;
    // A message number, used for both caption and tooltip; 0 leaves both unset, as for
    // ID_SendMail.
    int tip;
    const char *band; // nullptr: defined, shown in no band
    // Empty means that no picture is set. It must not be nullptr, because buildCommandBar reads
    // the first character to test for that.
    const char *picture = "";
};

// These names are the bands' keys in the bar as well as the grouping keys of kTools.
// SetToolVisibility looks up "Exporter" by its literal text, so a renamed band has to be changed
// there too.
constexpr const char *kExporter = "Exporter";
constexpr const char *kEdition = "Edition";
constexpr const char *kEdition2 = "Edition2";

// Row order is the order of the tools within their band. Some ids hold accented letters, such as
// ID_ZoomArrière, so they are read as UTF-8; read as Latin-1 they would become different ids and
// lookups by the right name would fail.
constexpr ToolDefinition kTools[] = {
    {"ID_Fermer", ToolKind::Button, 5869, kExporter, "window-close"},
    {"ID_LoadProfil", ToolKind::Button, 1513, kExporter, "document-open"},
    {"ID_RecordProfil", ToolKind::Button, 2407, kExporter, "document-save"},
    {"ID_Imprimer", ToolKind::Button, 3549, kExporter, "document-print"},
    {"ID_PrintPreview", ToolKind::Button, 1000, kExporter, "document-print-preview"},
    {"ID_PrintArea", ToolKind::Button, 2008, kExporter, "select-rectangular"},
    {"ID_ConfPrinter", ToolKind::Button, 1696, kExporter, "printer"},
    {"ID_PageSetup", ToolKind::Button, 2009, kExporter, "document-page-setup-symbolic"},
    {"ID_Export", ToolKind::Button, 2749, kExporter, "x-office-spreadsheet"},
    {"ID_SendMail", ToolKind::Button, 0, kExporter, "mail-send"},
    {"ID_Word", ToolKind::Button, 2727, kExporter, "x-office-document"},
    {"ID_Photo", ToolKind::Button, 6159, kExporter, "camera-photo"},
    {"ID_Album", ToolKind::Button, 1728, kExporter, "folder-pictures"},
    {"ID_Lock", ToolKind::Button, 7689, kExporter, "object-locked"},
    {"ID_ZoomAvant", ToolKind::Button, 6998, kExporter, "zoom-in"},
    {"ID_ZoomArrière", ToolKind::Button, 6997, kExporter, "zoom-out"},
    {"ID_CalcPV", ToolKind::Button, 5664, kExporter, "accessories-calculator"},
    {"ID_Formatnombre", ToolKind::Button, 1031, kExporter, "format-precision-less"},
    {"ID_Macro", ToolKind::Button, 3993, kExporter, "system-run"},
    {"ID_Macro1", ToolKind::Button, 3975, kExporter, "media-playback-start"},
    {"ID_Macro2", ToolKind::Button, 3984, kExporter, "media-playback-start"},
    {"ID_Macro3", ToolKind::Button, 3977, kExporter, "media-playback-start"},
    {"ID_Macro4", ToolKind::Button, 3978, kExporter, "media-playback-start"},
    {"ID_Macro5", ToolKind::Button, 3979, kExporter, "media-playback-start"},
    {"ID_Macro6", ToolKind::Button, 3980, kExporter, "media-playback-start"},
    {"ID_Macro7", ToolKind::Button, 3981, kExporter, "media-playback-start"},
    {"ID_Macro8", ToolKind::Button, 3982, kExporter, "media-playback-start"},
    {"ID_Macro9", ToolKind::Button, 3983, kExporter, "media-playback-start"},
    {"ID_Macro10", ToolKind::Button, 3976, kExporter, "media-playback-start"},
    {"ID_Help", ToolKind::Button, 816, kExporter, "help-contents"},
    {"ID_Type", ToolKind::Combo, 6444, kEdition2, "view-choose"},
    {"ID_Level", ToolKind::Combo, 5928, kEdition2, "view-list-tree"},
    {"ID_BordKind", ToolKind::Combo, 7670, kEdition2, "view-list-details"},
    {"ID_HideVAT", ToolKind::StateButton, 7671, kEdition2, "format-currency"},
    {"ID_HideMinutes", ToolKind::StateButton, 7685, kEdition2, "view-list-text"},
    {"ID_HideK", ToolKind::StateButton, 7688, kEdition2, "view-statistics"},
    {"ID_NSZero", ToolKind::StateButton, 6194, kEdition2, "view-filter"},
    {"ID_OneDetail", ToolKind::StateButton, 7681, kEdition2, "view-list-details"},
    {"ID_DisplayRef", ToolKind::StateButton, 910, kEdition2, "documentinfo"},
    {"ID_MaskDetail", ToolKind::StateButton, 4605, kEdition2, "view-hidden"},
    {"ID_NoGroup", ToolKind::StateButton, 2122, kEdition2, "view-group"},
    {"ID_Percent", ToolKind::Button, 903, kEdition2, "format-number-percent"},
    {"ID_LabelsInsteadOfNumbers", ToolKind::StateButton, 891, kEdition2, "insert-text"},
    {"ID_ShowHideBord", ToolKind::StateButton, 4847, kEdition2, "view-visible"},
    {"ID_Showgrouped", ToolKind::StateButton, 4603, kEdition2, "object-group"},
    {"ID_ShowGrid", ToolKind::StateButton, 7416, kEdition2, "show-grid"},
    {"ID_Letters", ToolKind::Button, 4811, kEdition2, "draw-text"},
    {"ID_Interligne", ToolKind::Button, 951, kEdition2, "format-line-spacing-normal"},
    {"ID_FormatMinutes", ToolKind::Button, 4700, kEdition2, "view-calendar-list"},
    {"ID_DefineFamilies", ToolKind::Button, 5296, kEdition2, "table"},
    {"ID_MatchTree", ToolKind::Button, 5922, kEdition2, "view-list-tree"},
    {"ID_Conformer", ToolKind::Button, 913, kEdition2, "tools-wizard"},
    {"ID_Reinit", ToolKind::Button, 5868, kEdition2, "edit-reset"},
    {"ID_InsertPageBreak", ToolKind::Button, 3618, kEdition2, "insert-page-break"},
    {"ID_Supprimertouslessauts", ToolKind::Button, 6195, kEdition2, "edit-delete"},
    {"ID_ApplyCurrentValues", ToolKind::Button, 1021, kEdition2, "dialog-ok-apply"},
    {"ID_FirstPage", ToolKind::StateButton, 2286, kEdition2, "go-top"},
    {"ID_CommonPage", ToolKind::StateButton, 2363, kEdition2, "page-simple"},
    {"ID_OptionPage", ToolKind::StateButton, 2413, kEdition2, "document-properties"},
    {"ID_BackPage", ToolKind::StateButton, 7755, kEdition2, "go-bottom"},
    {"ID_LastPage", ToolKind::StateButton, 4634, nullptr, "go-last"},
    {"ID_SeeAllCols", ToolKind::Button, 6720, kEdition2, "adjustcol"},
    {"ID_DisplayColumn", ToolKind::Button, 4606, kEdition2, "view-right-new"},
    {"ID_CalcEditor", ToolKind::Button, 5292, kEdition2, "code-function"},
    {"ID_Refresh", ToolKind::Button, 5633, kEdition2, "view-refresh"},
    {"ID_PVValid", ToolKind::StateButton, 3262, kEdition2, "view-financial-list"},
    {"ID_PRValid", ToolKind::StateButton, 4873, kEdition2, "games-config-options"},
    {"ID_Collerunnom", ToolKind::Button, 1619, kEdition, "edit-rename"},
    {"ID_Importergraphique", ToolKind::Button, 3247, kEdition, "insert-image"},
    {"ID_Cut", ToolKind::Button, 1831, kEdition, "edit-cut"},
    {"ID_Copy", ToolKind::Button, 1809, kEdition, "edit-copy"},
    {"ID_Paste", ToolKind::Button, 1622, kEdition, "edit-paste"},
    {"ID_Font", ToolKind::Combo, 1538, kEdition, "preferences-desktop-font"},
    {"ID_Size", ToolKind::Combo, 6229, kEdition, "format-font-size-more"},
    {"ID_Bold", ToolKind::StateButton, 3049, kEdition, "format-text-bold"},
    {"ID_Italic", ToolKind::StateButton, 3639, kEdition, "format-text-italic"},
    {"ID_Underline", ToolKind::StateButton, 6117, kEdition, "format-text-underline"},
    {"ID_AlignLeft", ToolKind::StateButton, 141, kEdition, "format-justify-left"},
    {"ID_Center", ToolKind::StateButton, 163, kEdition, "format-justify-center"},
    {"ID_AlignRight", ToolKind::StateButton, 140, kEdition, "format-justify-right"},
    {"ID_Fusionneretcentrer", ToolKind::StateButton, 2967, kEdition, "merge"},
    {"ID_Bordure", ToolKind::Button, 1285, kEdition, "format-border-set-all"},
    {"ID_Remplissage", ToolKind::Button, 5779, kEdition, "format-fill-color"},
    {"ID_Couleurdecaractères", ToolKind::Button, 1821, kEdition, "format-text-color"},
    {"ID_Formatcellule", ToolKind::Button, 2930, kEdition, "document-edit"},
    {"ID_SpecialData", ToolKind::Button, 2224, kEdition, "edit-table-insert-column-right"},
    {"ID_SpecialField", ToolKind::Button, 7557, kEdition, "text-field"},
    {"ID_FormatSpecial", ToolKind::Button, 2934, kEdition, "format-currency"},
    {"ID_AddTotal", ToolKind::StateButton, 6135, kEdition, "gnumeric-autosum"},
    {"ID_AddColumn", ToolKind::Button, 3619, kEdition, "edit-table-insert-column-right"},
    {"ID_KillColumn", ToolKind::Button, 2140, kEdition, "edit-table-delete-column"},
    {"ID_MoreLines", ToolKind::Button, 945, kEdition, "edit-table-insert-row-below"},
    {"ID_LessLines", ToolKind::Button, 6200, kEdition, "edit-table-delete-row"},
    {"ID_Zoned'impression", ToolKind::Button, 6992, nullptr, "select-rectangular"},
    {"ID_Miseenpage", ToolKind::Button, 4701, nullptr, "document-page-setup-symbolic"},
    {"ID_SommePRPV", ToolKind::Button, 5663, nullptr, "accessories-calculator"},
};

// Eight messages in the order of the level list. fillTypeAndLevelLists selects index 7 after
// filling it, so that number has to follow any change in the length or order of this table.
constexpr int kLevelMessages[] = {4957, 4964, 4959, 4960, 4961, 4962, 4963, 6355};
// The order here is the order of the entries in the ID_BordKind list.
constexpr int kBordKindMessages[] = {7666, 7667, 7668, 7669};
// Kept as text because the entries go into the combo as they are; buildCommandBar starts it at
// "10".
constexpr const char *kSizes[] = {"8", "9", "10", "11", "12", "14", "16", "18",
                                  "20", "22", "24", "25", "26", "36", "48", "72"};

// Tools the lock of the bar disables while a build or a hand-back runs.
constexpr const char *kLockedTools[] = {
    "ID_Macro", "ID_Macro1", "ID_Macro2", "ID_Macro3", "ID_Macro4", "ID_Macro5", "ID_Macro6", "ID_Macro7",
    "ID_Macro8", "ID_Macro9", "ID_Macro10", "ID_DefineFamilies", "ID_HideVAT", "ID_BordKind", "ID_HideMinutes",
    "ID_HideK", "ID_Fermer", "ID_Export", "ID_SendMail", "ID_Word", "ID_Supprimertouslessauts", "ID_MatchTree",
    "ID_Conformer", "ID_ShowHideBord", "ID_Showgrouped", "ID_NSZero", "ID_Reinit", "ID_InsertPageBreak",
    "ID_CalcPV", "ID_Imprimer", "ID_PrintPreview", "ID_Photo", "ID_LabelsInsteadOfNumbers",
    "ID_ApplyCurrentValues", "ID_Album", "ID_Letters", "ID_Interligne", "ID_LoadProfil", "ID_Lock",
    "ID_DisplayRef", "ID_OneDetail", "ID_Percent", "ID_MaskDetail", "ID_NoGroup", "ID_RecordProfil", "ID_Help",
    "ID_ConfPrinter", "ID_PageSetup", "ID_PrintArea", "ID_Type", "ID_Formatnombre", "ID_ShowGrid", "ID_LastPage",
    "ID_CommonPage", "ID_OptionPage", "ID_BackPage", "ID_FirstPage", "ID_ZoomAvant", "ID_ZoomArrière",
    "ID_DisplayColumn", "ID_FormatMinutes", "ID_Refresh", "ID_CalcEditor", "ID_Level"};

// Tools always within reach once a report is shown.
constexpr const char *kAlwaysEnabled[] = {
    "ID_Macro1", "ID_Macro2", "ID_Macro3", "ID_Macro4", "ID_Macro5", "ID_Macro6", "ID_Macro7", "ID_Macro8",
    "ID_Macro9", "ID_Macro10", "ID_HideMinutes", "ID_ShowGrid", "ID_Fermer", "ID_Export", "ID_SendMail",
    "ID_Word", "ID_Macro", "ID_DefineFamilies", "ID_Conformer", "ID_ShowHideBord", "ID_NSZero", "ID_Reinit",
    "ID_Imprimer", "ID_PrintPreview", "ID_Photo", "ID_LabelsInsteadOfNumbers", "ID_Album", "ID_Letters",
    "ID_LoadProfil", "ID_Lock", "ID_ConfPrinter", "ID_PageSetup", "ID_PrintArea", "ID_RecordProfil", "ID_Help",
    "ID_ZoomAvant", "ID_ZoomArrière"};

// Switched as one group by UpdateToolStates: off for a spreadsheet type, on for the others.
// ID_FirstPage is left out because it follows a rule of its own, OnlyExpensesWorkbook.
constexpr const char *kPageTools[] = {"ID_MatchTree",   "ID_InsertPageBreak", "ID_Supprimertouslessauts",
                                      "ID_Formatnombre", "ID_LastPage",       "ID_CommonPage",
                                      "ID_OptionPage",  "ID_BackPage",        "ID_DisplayColumn"};

} // namespace

// Goes from the model to the view: tools first, then the bands that list them, then the view over
// the finished bar. The signals are connected last, so the starting values set on the way do not
// reach this window's handlers. The methods that look tools up by id rely on this one having run.
void ReportGen::buildCommandBar()
{
    // Collects the ids of each band while the tools are created. A QHash has no fixed order, so
    // the bands are added below from an explicit list and not by walking the hash.
    QHash<QString, QStringList> bands;
    for (const ToolDefinition &definition : kTools) {
        const QString id = QString::fromUtf8(definition.id);
        bar::Tool *tool = m_bar.addTool(id, definition.kind);
        tool->setCategory(QStringLiteral("Report"));
        if (definition.tip != 0)
            tool->setCaption(msg(definition.tip));
        if (*definition.picture)
            tool->setPicture(QString::fromLatin1(definition.picture));
        // A row without a band still has its tool, which setTool can address, but it enters no
        // band's entries.
        if (definition.band)
            bands[QString::fromLatin1(definition.band)] << id;
    }
    // One row of the bar each: the report's commands, its content options,
    // the editing of a page of the layout.
    int line = 0;
    // The order of this list sets the rows: Exporter gets 0, Edition2 gets 1 and Edition gets 2.
    for (const char *band : {kExporter, kEdition2, kEdition}) {
        bar::Band *added = m_bar.addBand(QString::fromLatin1(band));
        added->setEntries(bands.value(QString::fromLatin1(band)));
        added->setDock(bar::DockArea::Top, line++);
    }
    m_bar.tool(QStringLiteral("ID_PRValid"))->setChecked(true);
    bar::Tool *size = m_bar.tool(QStringLiteral("ID_Size"));
    for (const char *entry : kSizes)
        size->addListEntry(QString::fromLatin1(entry));
    size->setText(QStringLiteral("10"));
    // Built only once the bands exist, because the loop below asks the view for the tool bars of
    // two of them.
    m_barView = std::make_unique<bar::CommandBarView>(m_bar, *this);
    // Qt puts tool bars of one area side by side unless a break comes before them. Exporter is the
    // first row and needs no break; a band for which the view has no tool bar is passed over.
    for (const char *band : {kEdition2, kEdition})
        if (QToolBar *row = m_barView->toolBar(QString::fromLatin1(band)))
            insertToolBarBreak(row);
    // Both handlers receive the tool's id rather than the tool, so what they do is chosen by the
    // same names as in kTools.
    connect(&m_bar, &bar::CommandBar::toolClick, this,
            [this](bar::Tool *tool) { SSActiveToolBars1_ToolClick(tool->id()); });
    connect(&m_bar, &bar::CommandBar::comboChange, this,
            [this](bar::Tool *tool) { SSActiveToolBars1_Combo(tool->id()); });
}

// Sets only texts, so it can run again after the messages change. It uses the tools it looks up
// without a null test and therefore has to come after buildCommandBar.
void ReportGen::SetToolTexts()
{
    for (const ToolDefinition &definition : kTools)
        if (definition.tip != 0)
            m_bar.tool(QString::fromUtf8(definition.id))->setToolTip(msg(definition.tip));
    // This list holds message texts, so it is emptied before it is filled; otherwise a second call
    // would add the four entries again.
    bar::Tool *kinds = m_bar.tool(QStringLiteral("ID_BordKind"));
    kinds->clearList();
    for (int message : kBordKindMessages)
        kinds->addListEntry(msg(message));
}

// Replaces the pictures given in kTools for the three style tools with icon files from the
// program's folder, where these can be used.
void ReportGen::loadStyleToolPictures()
{
    static const std::pair<const char *, const char *> kFiles[] = {
        {"ID_Bold", "KZBold.ico"}, {"ID_Italic", "KZItalic.ico"}, {"ID_Underline", "KZUnderline.ico"}};
    // The file name is appended directly, so the folder has to come with its closing separator.
    const QString folder = runningProgramFolder();
    for (const auto &[id, file] : kFiles) {
        // Existence alone is not enough: QIcon reports no error for a file it cannot decode, so a
        // 16 by 16 pixmap is drawn from it as the test.
        const QString path = folder + QString::fromLatin1(file);
        // A missing or unreadable file leaves the tool its own picture.
        if (QFile::exists(path) && !QIcon(path).pixmap(16, 16).isNull())
            m_bar.tool(QString::fromLatin1(id))->setPicture(path);
    }
}

// Fits the numbered macro buttons to the entries read from DataPath. Each number up to kMacroTools
// needs its ID_Macro row in kTools, since the tool found is used directly.
void ReportGen::SetUpMacroTools()
{
    const std::array<MacroTool, kMacroTools> macros = readMacroTools(DataPath);
    const bar::RedrawHold hold(m_bar);
    for (int n = 1; n <= kMacroTools; ++n) {
        // The ids count from 1 and the array from 0: ID_Macro1 shows macros[0].
        const MacroTool &macro = macros[size_t(n - 1)];
        bar::Tool *tool = m_bar.tool(QStringLiteral("ID_Macro%1").arg(n));
        // The bar shows the tool's picture: its tooltip names the macro too.
        if (macro.shown) {
            tool->setCaption(macro.title);
            tool->setToolTip(macro.title);
        }
        // Set for every macro, so one that is no longer shown disappears again, though it keeps
        // its old caption. UpdateToolStates later enables the macro buttons but does not touch
        // visibility, so a hidden one stays hidden.
        tool->setVisible(macro.shown);
    }
}

// Changes only the properties that are given. An empty optional leaves a property as it is, which
// differs from false: setTool("ID_Letters", {}, false) hides the tool and keeps its enabled state,
// while setTool("ID_Percent", false) disables it and keeps its visibility.
void ReportGen::setTool(const char *id, std::optional<bool> enabled, std::optional<bool> visible,
                        std::optional<bool> checked)
{
    bar::Tool *tool = m_bar.tool(QString::fromUtf8(id));
    // An id the bar does not know is passed over in silence, so a mistyped id shows up only as a
    // tool that does not change.
    if (!tool)
        return;
    if (enabled)
        tool->setEnabled(*enabled);
    if (visible)
        tool->setVisible(*visible);
    if (checked)
        tool->setChecked(*checked);
}

// Keeps no record of the states it overwrites. The way back is UpdateToolStates, which works the
// states out anew from the report type and the window's flags instead of restoring them.
void ReportGen::LockMainBar()
{
    // The rollback puts back the former value, not simply false, on every way out, so a caller
    // that was already ignoring tool events goes on ignoring them.
    const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
    const bar::RedrawHold hold(m_bar);
    for (const char *id : kLockedTools)
        setTool(id, false);
}

// Sorts the report type into one of three modes and shows the tools that belong to it. It deals
// mostly with visibility, but also sets some enabled states, which override those set earlier by
// UpdateToolStates.
void ReportGen::SetToolVisibility()
{
    const bar::RedrawHold hold(m_bar);
    // Exactly one of the three modes holds. Minutes are tested first, so a type that is also a
    // spreadsheet type counts as minutes only.
    const bool minutes = m_type.ShowOnlyTheMinutes;
    const bool spreadsheet = !minutes && m_type.spreadsheetType();
    const bool ordinary = !minutes && !spreadsheet;
    setTool("ID_FormatMinutes", minutes, minutes);
    for (const char *id : {"ID_Letters", "ID_Interligne", "ID_DisplayRef", "ID_OneDetail", "ID_MaskDetail",
                           "ID_NoGroup", "ID_NSZero"})
        setTool(id, {}, ordinary);
    // Only the enabled state changes here: outside the ordinary mode the tool is greyed, not
    // hidden.
    setTool("ID_Percent", ordinary);
    setTool("ID_Formatnombre", {}, true);
    for (const char *id : {"ID_OptionPage", "ID_BackPage", "ID_Photo", "ID_ApplyCurrentValues", "ID_Album",
                           "ID_MatchTree", "ID_Word"})
        setTool(id, {}, !minutes);
    setTool("ID_DisplayColumn", {}, false);
    setTool("ID_LabelsInsteadOfNumbers", {}, ordinary);
    // The option goes off together with its tool; left on, it would stay in force with no button
    // to end it. Returning to an ordinary report does not turn it on again.
    if (!ordinary)
        LabelsInsteadOfNumbersOn = false;
    setTool("ID_Conformer", {}, minutes);
    // The check mark follows the flag only in minutes mode; otherwise nullopt leaves it alone. The
    // explicit optional is needed because a plain bool and nullopt have no common type in a
    // conditional expression.
    setTool("ID_ShowHideBord", {}, minutes, minutes ? std::optional<bool>(DisplayAllTheBordLines) : std::nullopt);
    setTool("ID_Showgrouped", {}, minutes, minutes ? std::optional<bool>(ShowGroupedOn) : std::nullopt);
    // In minutes mode the visibility of this tool is left as it was.
    if (!minutes)
        setTool("ID_DefineFamilies", {}, m_type.FamilyTree2Type);
    // Minutes mode enters neither branch: there the three tools keep what they had, which after
    // UpdateToolStates is hidden.
    if (spreadsheet) {
        // For a workbook of expenses only, edition is false: ID_CalcEditor and ID_Level are
        // disabled and hidden, while ID_Refresh is disabled but keeps its visibility. ID_Level
        // also needs an unlocked report to be enabled.
        const bool edition = !m_type.OnlyExpensesWorkbook;
        setTool("ID_CalcEditor", edition, edition);
        setTool("ID_Level", edition && !ReportIsLocked, edition);
        setTool("ID_Refresh", edition);
    } else if (ordinary) {
        for (const char *id : {"ID_CalcEditor", "ID_Level", "ID_Refresh"})
            setTool(id, {}, false);
    }
    m_bar.band(QStringLiteral("Exporter"))->setVisible(true);
}

// Works from the general to the particular: the tools always within reach, then the rules of type
// and flags, then SetToolVisibility, whose settings win. A caller with tighter limits has to apply
// them afterwards, as SetValForLoadingExternal does when it disables tools for a snapshot.
void ReportGen::UpdateToolStates()
{
    const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
    const bar::RedrawHold hold(m_bar);
    for (const char *id : kAlwaysEnabled)
        setTool(id, true);
    const bool minutes = m_type.ShowOnlyTheMinutes;
    const bool spreadsheet = !minutes && m_type.spreadsheetType();
    // Tests a single bit of the word: 0x0800 gives true, 0x07FF false, whatever the other bits
    // are.
    const bool envirK = (m_handOff.EnvirWord & 0x800) != 0;
    // Disabled only when both conditions hold: a BordKind other than 0 has no effect here for a
    // type without minutes in the bill.
    setTool("ID_HideVAT", !(m_type.MinutesInBillType && BordKind != 0));
    setTool("ID_BordKind", m_type.MinutesInBillType && !HideMinutesOn && !ReportIsLocked);
    // Needs both BordKind 0 and the bit tested above; either one missing disables it.
    setTool("ID_HideK", BordKind == 0 && envirK);
    setTool("ID_Showgrouped", true);
    // Enabled only while the hand-off marks the selling prices as out of date.
    setTool("ID_CalcPV", m_handOff.SellingPricesOutOfDate);
    setTool("ID_Interligne", !minutes && !spreadsheet);
    // There is no else: for other types these four keep their enabled state, so after LockMainBar
    // they remain disabled.
    if (m_type.DetailedType && !m_type.MinutesInBillType && !spreadsheet)
        for (const char *id : {"ID_DisplayRef", "ID_OneDetail", "ID_MaskDetail", "ID_NoGroup"})
            setTool(id, true);
    if (!minutes)
        setTool("ID_Percent", !spreadsheet);
    setTool("ID_Type", !ReportIsLocked);
    setTool("ID_FirstPage", !m_type.OnlyExpensesWorkbook);
    // The page tools have no use in a spreadsheet type and are disabled, not hidden. The else
    // branch serves both ordinary and minutes reports and hides the three spreadsheet tools.
    if (spreadsheet) {
        for (const char *id : kPageTools)
            setTool(id, false);
        setTool("ID_ShowGrid", {}, false);
        // Provisional: SetToolVisibility disables the tool again below when the workbook holds
        // only expenses.
        setTool("ID_Refresh", true, true);
    } else {
        for (const char *id : kPageTools)
            setTool(id, true);
        for (const char *id : {"ID_CalcEditor", "ID_Level", "ID_Refresh"})
            setTool(id, {}, false);
        setTool("ID_ShowGrid", {}, true);
    }
    // Hidden before the call below, which shows and enables it again in minutes mode. With the two
    // lines swapped it would stay hidden there.
    setTool("ID_FormatMinutes", {}, false);
    SetToolVisibility();
}

// Start-up lists of the combo tools.
void fillTypeAndLevelLists(bar::CommandBar &bar)
{
    // Like the other two lists, this one is emptied first, so a second call does not double it.
    // The tools have to exist already, since the pointers are used without a test.
    bar::Tool *type = bar.tool(QStringLiteral("ID_Type"));
    type->clearList();
    // Entries are added from 0 upwards, so a position in the list is the number that
    // ReportType::ofEntry takes; sorting or skipping entries would break that match.
    for (int entry = 0; entry < ReportType::kEntries; ++entry)
        type->addListEntry(msg(typeEntryMessage(entry)));
    bar::Tool *level = bar.tool(QStringLiteral("ID_Level"));
    level->clearList();
    for (int message : kLevelMessages)
        level->addListEntry(msg(message));
    // Chosen after the list is filled, because the index needs its entry to exist.
    level->setListIndex(7);
    bar::Tool *font = bar.tool(QStringLiteral("ID_Font"));
    font->clearList();
    // The families are those Qt finds on this machine, so the list varies between machines. The
    // font database needs a running QGuiApplication.
    for (const QString &family : QFontDatabase::families())
        font->addListEntry(family);
}

} // namespace kz::report
