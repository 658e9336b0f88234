// View N of the estimate window: the nomenclature shown in the minute panel's
// grid. Entering it shows the nomenclature's column layout and rebuilds (or
// reloads) the grid; leaving it keeps the grid in the layout files when it
// changed and gives the minute its own layout back. The window gives the
// nomenclature its grid, its wait panel, its deferred rebuild timer and the
// command bar's tools.

#include "poste.h"
#include "common/estimatefile/task_codes.h"

#include "auto_links_dialog.h"
#include "glossary_window.h"
#include "minute_view.h"

#include "estimating/commandbar/key_combos.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/commandbar/view_tool_sets.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_state.h"
#include "estimating/minutecolumns/column_layout_copy.h"
#include "estimating/nomenclature/nomenclature_refresh.h"
#include "estimating/nomenclature/nomenclature_sheet.h"
#include "estimating/nomenclature/nomenclature_state.h"
#include "platform/bar/command_bar.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QCoreApplication>
#include <QLabel>

namespace kz {

namespace {

// The tools a rebuild holds until it ends.
constexpr const char *kToolsHeldByRebuild[] = {
    "ID_PresMinutes", "ID_Reporterlesvaleurs", "ID_Modificationsautomatiques", "ID_Exportverssystèmedecommande",
    "ID_RefreshNOM", "ID_KeyOne", "ID_KeyTwo", "ID_GroupedStatus", "ID_Copy", "ID_ButtonCopy", "ID_Paste",
    "ID_ButtonPaste", "ID_SelectTheTree", "ID_WorkSheetMsExcel", "ID_NouveauDevis", "ID_EditionNOM", "ID_Open...",
    "ID_Rechercher", "ID_Save", "ID_Generateuretats", "ID_Imprimer", "ID_DataNoms", "ID_Document",
    "ID_FindCurrentArticle", "ID_Fichierminutes", "ID_DocumentMsWord", "ID_SpecMsWord", "ID_TextSpreadFunctions",
    "ID_RefreshMsWord", "ID_KillMsWord", "ID_OpenAndFillWord", "ID_Ecran", "ID_Help", "ID_Modeligne",
    "ID_RemoveNonValuedRows", "ID_AccessData",
};

constexpr int kDeferredRebuildDelay = 250;

void setToolEnabled(bar::CommandBar &bar, const char *id, bool enabled)
{
    if (bar::Tool *tool = bar.tool(QString::fromUtf8(id)))
        tool->setEnabled(enabled);
}

} // namespace

void Poste::installNomenclatureHost()
{
    m_timer11.setSingleShot(true);
    m_timer11.setInterval(kDeferredRebuildDelay);
    connect(&m_timer11, &QTimer::timeout, this, [this] {
        try {
            GroupTheRowsInNom(*m_estimate);
        } catch (const db::Error &error) {
            ReportOperationFailure(error.number(), error.description());
        }
    });
    NomenclatureHost &host = nomenclatureState(*m_estimate).host;
    host.grid = [this] { return &m_minuteView->grid(); };
    host.showStatus = [this](const QString &text) {
        if (text.isEmpty()) {
            m_waitPanel->hide();
            return;
        }
        m_waitPanel->setText(text);
        m_waitPanel->show();
        m_waitPanel->raise();
    };
    host.startDeferredRebuild = [this] { m_timer11.start(); };
    host.giveFocus = [this] { GiveFocusTOActiveControl(); };
    host.setCaption = [this] {
        const EstimateWindowSlot &entry = EstimateWindows[QuotationID()];
        setFileCaption(entry.WindowArchivePath.isEmpty() ? entry.WindowFilePath : entry.WindowArchivePath);
    };
    host.applyToolSet = [this] {
        if (bar::CommandBar *bar = mainCommandBar())
            ApplyViewToolSet(*bar, false);
        // What the view's last command did (a line's values carried to its
        // group) stays undoable over the rebuild that shows it.
        if (minuteState(*m_estimate).MinuteTransOpen == -1) {
            MainBarChanges changes;
            changes.setShown("ID_Annuler", true);
            changes.setEnabled("ID_Annuler", true);
        }
    };
    host.setRebuildToolsEnabled = [](bool enabled) {
        bar::CommandBar *bar = mainCommandBar();
        if (!bar)
            return;
        const bar::RedrawHold hold(*bar);
        for (const char *id : kToolsHeldByRebuild)
            setToolEnabled(*bar, id, enabled);
    };
    host.enableNomenclatureTools = [this] { EnableNomenclatureTools(); };
    host.chooseGlossaryEntry = [] { return askGlossaryEntry(true).value_or(0); };
    host.chooseBranch = [this]() -> std::pair<QString, QString> {
        SelectTree chooser(*m_estimate, this);
        if (chooser.exec() != QDialog::Accepted)
            return {};
        // The estimate's root is the whole estimate: no branch.
        if (chooser.rootChosen())
            return {kRootTaskCode, QString()};
        return {chooser.chosenCode(), chooser.chosenText()};
    };
}

// The end of a rebuild that ran to its end: the nomenclature's tools back.
void Poste::EnableNomenclatureTools()
{
    bar::CommandBar *bar = mainCommandBar();
    if (!bar)
        return;
    for (const char *id : {"ID_RefreshNOM", "ID_SelectTheTree", "ID_Modificationsautomatiques",
                           "ID_Exportverssystèmedecommande", "ID_PresMinutes", "ID_Reporterlesvaleurs"})
        setToolEnabled(*bar, id, true);
    const bool totalsOnly = readNomenclatureSettings(*m_estimate).NomGroupTheRows == 2;
    setToolEnabled(*bar, "ID_Modeligne", !totalsOnly);
    setToolEnabled(*bar, "ID_RemoveNonValuedRows", !totalsOnly);
    setToolEnabled(*bar, "ID_AccessData", true);
    // The columns with an in-cell list read as lists: left, centred, on one line.
    sheet::Workbook &book = m_estimate->workbook(kMinuteWorkbook);
    const ColumnLayouts &layouts = columnLayouts(*m_estimate);
    const MinuteGridState &grid = minuteGridState(*m_estimate);
    const int lastRow = std::max(1, book.maxRow(kMinuteSheet));
    for (int field = MinuteField::FirstAddedField; field <= MinuteField::LastAddedField; ++field) {
        const MinuteColumnDescriptor &descriptor = layouts.MinuteColumns[size_t(field)];
        const int column = GetTheColFromField(grid, field);
        if (descriptor.PositionOfField < 1 || descriptor.ListBox != -1 || column < 1)
            continue;
        book.changeFormat(kMinuteSheet, sheet::Area{1, column, lastRow, column}, [](sheet::CellFormat &f) {
            f.horizontal = sheet::HorizontalAlignment::Left;
            f.vertical = sheet::VerticalAlignment::Center;
            f.wrapText = false;
            f.orientation = 0;
        });
    }
}

// The key combos offer the layout's user columns.
void Poste::fillNomenclatureKeyCombos()
{
    bar::CommandBar *bar = mainCommandBar();
    if (!bar)
        return;
    const ColumnLayouts &layouts = columnLayouts(*m_estimate);
    std::vector<KeyColumn> columns;
    for (int field = kMinuteKeyColumnFirst; field <= kMinuteKeyColumnLast; ++field) {
        const MinuteColumnDescriptor &descriptor = layouts.MinuteColumns[size_t(field)];
        columns.push_back({descriptor.ShownFieldName, descriptor.PositionOfField >= 1});
    }
    NomenclatureSettings settings = readNomenclatureSettings(*m_estimate);
    FillKeyComboTools(*bar, columns, settings.TheKeyOne, settings.TheKeyTwo);
    writeNomenclatureSettings(*m_estimate, settings);
}

void Poste::enterNomenclature()
{
    CopyColumnLayout(columnLayouts(*m_estimate), LayoutCopy::NomToCurrent);
    minuteGridState(*m_estimate).ODBCIsBinded = 0;
    m_minuteView->setNomenclatureMode(true);
    fillNomenclatureKeyCombos();
}

void Poste::leaveNomenclature()
{
    m_timer11.stop();
    NomenclatureState &state = nomenclatureState(*m_estimate);
    state.ExitPaging = 0;
    // The grid as it stands is kept for the next visit when it changed.
    EstimateDocumentState &document = m_estimate->document();
    if (document.NeedANomRefresh == -1 && SaveNomenclatureLayout(*m_estimate))
        document.NeedANomRefresh = 0;
    ColumnLayouts &layouts = columnLayouts(*m_estimate);
    CopyColumnLayout(layouts, LayoutCopy::CurrentToNom);
    CopyColumnLayout(layouts, LayoutCopy::MinuteToCurrent);
    // The minute finds an empty grid: no row of the nomenclature stays hidden or shaded.
    sheet::Workbook &book = m_estimate->workbook(kMinuteWorkbook);
    book.setSheetProtected(kMinuteSheet, false);
    const int last = std::max(book.lastRow(kMinuteSheet), book.maxRow(kMinuteSheet));
    book.clearRange(kMinuteSheet, sheet::Area{1, 1, std::max(1, last), 256}, sheet::ClearKind::All);
    book.setRowsHidden(kMinuteSheet, 1, std::max(1, last), false);
    for (int row = 1; row <= last; ++row)
        book.setRowHeading(kMinuteSheet, row, QString());
    minuteGridState(*m_estimate).ODBCIsBinded = 0;
    m_minuteView->setNomenclatureMode(false);
}

bool Poste::nomenclatureRebuilding()
{
    return nomenclatureState(*m_estimate).rebuilding;
}

void Poste::stopNomenclature()
{
    m_timer11.stop();
    nomenclatureState(*m_estimate).ExitPaging = -1;
    RemoveNomenclatureLayout(QuotationID());
}

} // namespace kz
