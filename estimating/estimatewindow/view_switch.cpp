// The view switch of the estimate window (MenuStrip): every way to another
// view ends here (the view tab strip, the command bar's view tools, the task
// tree's opening of a minute). A switch commits the minute transaction,
// closes the minute being left, prepares the view entered, puts the cursor
// back on the task the user was on and applies the command bar's tool set.
//
// The nomenclature (N) shows in the minute panel's grid (nomenclature_view.cpp).

#include "view_switch.h"

#include "environment_commands.h"
#include "environment_display_panel.h"

#include "format_bar.h"
#include "grid_keys.h"
#include "minute_view.h"
#include "panes_toggle.h"
#include "poste.h"
#include "sheet_tool_commands.h"
#include "window_captions.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/documents/document_host.h"
#include "estimating/environment/environment_rate_sheets.h"
#include "estimating/environment/environment_storage.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/grid_edit_routing.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/minutecolumns/column_layout_copy.h"
#include "estimating/nomenclature/nomenclature_refresh.h"
#include "estimating/nomenclature/nomenclature_state.h"
#include "estimating/taskcommands/tree_commands.h"
#include "estimating/taskcommands/tree_events.h"
#include "estimating/taskcommands/tree_reorganisation.h"
#include "estimating/quotation/extra_sheet_columns.h"
#include "estimating/quotation/environment_coefficients.h"
#include "estimating/quotation/tree_sheet_sync.h"
#include "estimating/taskcommands/task_links.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"
#include "platform/tree/tree_model.h"
#include "platform/tree/tree_view.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>

#include <cmath>

namespace kz {

namespace {

// The view tools of the command bar, as the tool texts and the end of an
// edit know them.
struct ViewToolCommand
{
    const char *tool;
    View view;
};
constexpr ViewToolCommand kViewToolCommands[] = {
    {"ID_Gestionnairedeposte", View::A}, {"ID_Bordereau", View::B},
    {"ID_Minutes", View::M},             {"ID_Reorganiser", View::T},
    {"ID_Nomenclatures", View::N},       {"ID_Feuilled'environnement", View::E},
};

// Sets the flag for the time of a switch.
class SwitchingScope
{
public:
    explicit SwitchingScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~SwitchingScope() { m_flag = false; }

private:
    bool &m_flag;
};

View viewOfTab(int index)
{
    return index >= 0 && index < int(std::size(kViewTabs))
               ? viewOfLetter(QString(QLatin1Char(kViewTabs[size_t(index)].view)))
               : View::Opening;
}

int tabOfView(View view)
{
    for (size_t k = 0; k < std::size(kViewTabs); ++k) {
        if (viewOfTab(int(k)) == view)
            return int(k);
    }
    return -1;
}

// The quotation row of the tree's selected task: its position + 3, kept
// within the task rows.
int selectedTaskRow(EstimateContext &estimate)
{
    const tree::Node selected = estimate.Catalog().selectedNode();
    if (!selected)
        return kFirstTaskRow;
    const QString key = estimate.Catalog().key(selected);
    bool ok = false;
    const int position = key.left(key.size() - 1).toInt(&ok);
    if (!ok)
        return kFirstTaskRow;
    int tasks = 0;
    try {
        tasks = estimate.WPRCloneRecordset().recordCount();
    } catch (const db::Error &) {
        return kFirstTaskRow;
    }
    return std::clamp(position + kFirstTaskRow, kFirstTaskRow, std::max(kFirstTaskRow, tasks + 2));
}

// Leaving the minute for the nomenclature: the line under the cursor, unless
// the nomenclature leaves it out (lines without value hidden, and neither a
// unit price nor a unit time on it).
LineToFindAgain minuteLineForNomenclature(EstimateContext &estimate, int row)
{
    const sheet::Workbook &book = estimate.workbook(kMinuteWorkbook);
    LineToFindAgain line = lineToFindAgain(book, row);
    if (!line.isSet() || !readNomenclatureSettings(estimate).NomHideNVRows)
        return line;
    const MinuteGridState &grid = minuteGridState(estimate);
    auto valueOf = [&](int field) {
        const int column = GetTheColFromField(grid, field);
        return column >= 1 ? book.number(kMinuteSheet, row, column) : 0.0;
    };
    if (valueOf(MinuteField::PricePerUnit) == 0 && valueOf(MinuteField::TimePerUnit) == 0)
        return {};
    return line;
}

// The first column of the nomenclature the user can see.
int firstShownColumn(const sheet::Workbook &book)
{
    const int last = book.maxColumn(kMinuteSheet);
    for (int column = 4; column <= last; ++column) {
        if (!book.isColumnHidden(kMinuteSheet, column) && book.columnWidth(kMinuteSheet, column) > 0)
            return column;
    }
    return 4;
}

} // namespace

LineToFindAgain lineToFindAgain(const sheet::Workbook &book, int row)
{
    if (row < 1)
        return {};
    LineToFindAgain line;
    line.task = book.text(kMinuteSheet, row, 2);
    line.line = int(std::round(book.number(kMinuteSheet, row, 3)));
    return line.isSet() ? line : LineToFindAgain{};
}

int rowShowingLine(const sheet::Workbook &book, const LineToFindAgain &line)
{
    if (!line.isSet())
        return 0;
    const int last = book.lastRow(kMinuteSheet);
    for (int row = 1; row <= last; ++row) {
        if (book.text(kMinuteSheet, row, 2) == line.task
            && int(std::round(book.number(kMinuteSheet, row, 3))) == line.line)
            return row;
    }
    return 0;
}

int columnOnReturn(int column)
{
    return column > 9 ? 2 : std::max(column, 2);
}

void registerViewToolCommands()
{
    CommandRegistry &registry = commandRegistry();
    for (const ViewToolCommand &command : kViewToolCommands) {
        const View view = command.view;
        registry.add(QString::fromUtf8(command.tool), [view] {
            RegisteredEstimateWindow *active = activeEstimateWindow();
            if (auto *window = dynamic_cast<Poste *>(active))
                window->MenuStrip(view);
        });
    }
}

void Poste::viewTabClicked(int index)
{
    if (m_switchingTab || m_switchingView)
        return;
    SwitchingScope tab(m_switchingTab);
    const View view = viewOfTab(index);
    if (view != View::Opening)
        MenuStrip(view);
    // The strip shows the view the window is in, switched or not.
    const QSignalBlocker blocker(m_viewTabs);
    m_viewTabs->setCurrentIndex(tabOfView(TheWhereAmI()));
}

void Poste::MenuStrip(View SelectedForm)
{
    CellEditInProgress = 0;
    // Lines without quantity show again in whichever view comes next.
    minuteGridState(*m_estimate).HideNonQtyRows = 0;
    if (QuotationID() != CurrentWindowIndex || m_switchingView)
        return;
    EstimateWindowState &w = m_estimate->window();
    w.CurrentlyLinking = 0;
    const View leaving = w.TheWhereAmI;
    if (SelectedForm == leaving)
        return;
    SwitchingScope switching(m_switchingView);
    if (m_quotationView->isEditing())
        m_quotationView->endEdit();
    // From the nomenclature to the minute and back, the user stays on his line.
    LineToFindAgain lineToFind;
    const int minuteRow = m_minuteView->grid().activeRow();
    if (leaving == View::N && SelectedForm == View::M)
        lineToFind = lineToFindAgain(m_estimate->workbook(kMinuteWorkbook), minuteRow);
    else if (leaving == View::M && SelectedForm == View::N)
        lineToFind = minuteLineForNomenclature(*m_estimate, minuteRow);
    leaveView(leaving, SelectedForm);
    const int taskRow = selectedTaskRow(*m_estimate);
    const GridCursor cursor = m_estimate->quotationCursor();
    const int billRow = int(m_estimate->quotation().number(
        kTreeSheet, taskRow, cursor.sheet == kTreeSheet && cursor.column > 2 ? TreeColumn::PriceBillRow
                                                                             : TreeColumn::FirstBillRow));
    {
        // The grids' handlers stay quiet and the windows disabled while the view changes.
        const FlagGuard recall(w.RunningRecall);
        const WindowsDisabledGuard disabled;
        CommitAndBeginTrans(*m_estimate, true, QString());
        w.TheWhereAmI = SelectedForm;
        noteQuotationView(*m_estimate, SelectedForm);
        refreshDocumentCommandBar();
        enterView(SelectedForm);
    }
    NotifyActiveViewChanged();

    // The cursor goes back on the task the user was on.
    auto position = [this](int sheetNumber, int row, int column) {
        m_estimate->setQuotationCursor({sheetNumber, std::max(row, kFirstTaskRow), column});
        try {
            ResetTreePosition(*m_estimate, true, true);
        } catch (const db::Error &) {
            // The cursor stays where it was put.
        }
        m_quotationView->showActiveCell();
    };
    switch (SelectedForm) {
    case View::A:
        treeSheetSync(*m_estimate).LastTreeSheetRow = taskRow;
        position(kTreeSheet, taskRow, columnOnReturn(cursor.column));
        break;
    case View::B:
        treeSheetSync(*m_estimate).LastBillRow = billRow;
        position(kBillSheet, billRow, m_billColumnSet ? columnOnReturn(cursor.column) : 2);
        m_billColumnSet = -1;
        break;
    default:
        break;
    }
    // Marks drawn before the switch go; those of the task landed on come
    // with the link timer.
    if (SelectedForm == View::A || SelectedForm == View::B) {
        DeleteLinkedLines(*m_estimate, true);
    }
    {
        const QSignalBlocker blocker(m_viewTabs);
        m_viewTabs->setCurrentIndex(tabOfView(SelectedForm));
    }
    // The nomenclature is brought up to date once the switch is over.
    if (SelectedForm == View::N)
        RefreshNomenclature(*m_estimate, false, false);
    if (const int row = rowShowingLine(m_estimate->workbook(kMinuteWorkbook), lineToFind); row > 0) {
        sheet::SheetView &minuteGrid = m_minuteView->grid();
        const int column = SelectedForm == View::N ? firstShownColumn(m_estimate->workbook(kMinuteWorkbook))
                                                   : minuteGrid.activeColumn();
        minuteGrid.setActiveCell(row, column);
        minuteGrid.showActiveCell();
        if (SelectedForm == View::M)
            m_minuteView->followCursor();
    }
    GiveFocusTOActiveControl();
    // The format tools show the active cell of the view entered, or nothing.
    const sheet::SheetView &shown = SelectedForm == View::E ? *m_environmentView : *m_quotationView;
    RefreshFormatTools(*m_estimate, shown.activeRow(), shown.activeColumn());
    showBillCellStatus();
    // The freeze tools tell the sheet now shown.
    ShowFreezeToolsOfView(*this);
}

// What leaving `view` for `target` requires: the minute's layout kept and
// its minute closed, the tree back to its normal order.
void Poste::leaveView(View view, View)
{
    m_blinker.stop();
    m_refreshPanel->hide();
    CommitAndBeginTrans(*m_estimate, true, QString());
    commitAndBeginTransaction();
    if (view == View::M) {
        CopyColumnLayout(columnLayouts(*m_estimate), LayoutCopy::CurrentToMinute);
        m_minuteView->CloseTheTask(true, true, false);
    } else if (view == View::E) {
        // The coefficients the user set go into the window's tables; a change
        // of the selling values puts the selling prices out of date.
        m_returnButton->hide();
        WriteCoeffsOnLeavingEnvironment(*m_estimate);
        CheckSellingValuesAfterEnvironment(*m_estimate);
    } else if (view == View::N) {
        leaveNomenclature();
    } else if (view == View::T) {
        // The order the user gave the tree is applied when accepted; the
        // window is then rebuilt from the records in their new order.
        if (RetourNormal(*m_estimate, false) == ReorganisationOutcome::Applied)
            ReindexCurrentFile(true, false, true);
        try {
            // Every node expanded, then collapsed where the tree sheet hides
            // the rows: the tree shows what the sheet shows.
            TraceCatalog(*m_estimate, false);
            SyncSheetOutlineWithTree(*m_estimate, true, false);
        } catch (const TaskTreeError &error) {
            showMessage(error.message, MessageIcon::Critical);
        }
    }
}

void Poste::enterView(View view)
{
    showViewWidgets(view);
    const EstimateWindowSlot &entry = EstimateWindows[QuotationID()];
    switch (view) {
    case View::A:
    case View::B: {
        setFileCaption(entry.WindowArchivePath.isEmpty() ? entry.WindowFilePath : entry.WindowArchivePath);
        {
            // The sheet's selection handler follows the sheet shown.
            const FlagGuard recall(m_estimate->window().RunningRecall, 0);
            m_quotationView->setSheet(view == View::A ? kTreeSheet : kBillSheet);
        }
        showHeadingsOfSheet();
        // The tool set was applied before the sheet changed: the tool shows
        // the grid lines of the sheet now shown.
        MainBarChanges tools;
        tools.setPressed("ID_Afficherlagrille", m_quotationView->display().gridLines);
        if (view == View::A) {
            LayoutExtraSheetColumns(*m_estimate);
            SyncSheetOutlineWithTree(*m_estimate, true, false);
        } else {
            // The zoom box shows the bill's zoom (entries 50 % to 150 %, by 5).
            showZoomInBox(tools, m_quotationView->viewScale());
        }
        break;
    }
    case View::T:
        treeEventState(*m_estimate).TreeWasReorganised = false;
        m_waitPanel->setText(msg(860));
        m_waitPanel->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_quotationView->setSheet(kTreeSheet);
        try {
            TraceCatalog(*m_estimate, true);
        } catch (const TaskTreeError &error) {
            showMessage(error.message, MessageIcon::Critical);
        }
        m_waitPanel->hide();
        break;
    case View::M:
        m_estimate->document().TaskCurrentlyOpen = QString::fromLatin1(kNoMinuteOpenYet);
        minuteGridState(*m_estimate).ODBCIsBinded = 0;
        m_waitPanel->setText(msg(m_estimate->document().DoNotReLaunchSIS == -1 ? 3223 : 4676));
        try {
            OpenTask(*m_estimate);
        } catch (const db::Error &error) {
            ReportOperationFailure(error.number(), error.description());
        }
        break;
    case View::N:
        enterNomenclature();
        break;
    case View::E:
        // The sheets are laid out again and filled from the estimate's rates.
        m_waitPanel->setText(msg(880));
        m_waitPanel->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        ShowEnvironmentRateSheets(*m_estimate);
        FitEnvironmentTotals(*m_estimate);
        m_waitPanel->hide();
        SetQuotationBookCalcOptions(*m_estimate);
        SetEnvironmentBookCalcOptions(*m_estimate);
        ShowModeInCommandBar(*m_estimate);
        FillTheSheetBar();
        SetActivatedTimePV(*m_estimate);
        SetNeedEnvirRefresh(m_estimate->window().NeedEnvirRefresh);
        break;
    default:
        break;
    }
    layOutPanels();
}

void Poste::showViewWidgets(View view)
{
    if (view != View::B)
        m_billStatus->hide();
    switch (view) {
    case View::T:
        m_panels->hide();
        break;
    case View::M:
    case View::N:
        m_panels->setCurrentWidget(m_minuteView);
        m_panels->show();
        break;
    case View::E:
        m_sheetTabs->show();
        m_environmentView->show();
        m_panels->setCurrentWidget(m_environmentPanel);
        m_panels->show();
        break;
    default:
        m_panels->setCurrentWidget(m_quotationPanel);
        m_panels->show();
        break;
    }
    m_tree->show();
}

} // namespace kz
