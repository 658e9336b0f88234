/*
 * Runs the print window: a list of layouts whose selected row decides which buttons show and which
 * print path is taken. The constructor only builds the widgets and starts a timer; fillList then
 * adds the entries of the current view and ends the busy state. Clicks, double clicks, Enter on
 * the list and Escape meet in Button_Click, which sends sheet layouts to PrintSpreadSheet and the
 * framed entry to printFramed. PrintAllTasks and StopRequested are shared with
 * PrintFramedDecomposition, which sets the first during a run of every task and reads the second
 * to end it early.
 */
#include "frame_print_dialog.h"

#include "decomposition_dialog.h"
#include "framed_print.h"
#include "poste.h"
#include "sheet_print_commands.h"

#include "common/message_table.h"
#include "estimating/documents/window_file_names.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/quotation/special_columns.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/tasktree/task_positions.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/page_setup_dialog.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

#include <cmath>

namespace kz {

namespace {

constexpr int kFillDelayMs = 250;

// The list of a view: its entries, then the index of its last sheet layout.
struct ViewEntries
{
    std::vector<int> messages;
    int lastSheetEntry;
};

// The framed print is the entry after lastSheetEntry: row 4 in the bill, after four sheet layouts,
// and row 3 in the tree, after three.
const ViewEntries kBillEntries{{1283, 1276, 1277, 1278, 1977}, 3};
const ViewEntries kTreeEntries{{1279, 1280, 1281, 1977}, 2};

// Whether the estimate's totals line (the first task in screen order) holds
// stale totals. Read aside, so that the window's current task stays.
bool totalsLineIsStale(EstimateContext &estimate)
{
    // One wrong row is enough, should several share the lowest position; an empty table counts as
    // not stale.
    bool stale = false;
    estimate.WPRObject().readRows(
        QStringLiteral("SELECT WPRDataIsWrong FROM WordProc WHERE WPRPosOnScreen = "
                       "(SELECT MIN(WPRPosOnScreen) FROM WordProc)"),
        {}, [&stale](const db::RowValues &row) { stale = stale || row.value(0).toDouble() != 0; });
    return stale;
}

} // namespace

FramePrint::FramePrint(Poste &window, double startRowPosition, QWidget *parent)
    : QDialog(parent), m_window(window)
{
    setObjectName(QStringLiteral("FramePrint"));
    setWindowTitle(msg(3538));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QGridLayout(this);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setMinimumSize(380, 110);
    m_list->installEventFilter(this);
    layout->addWidget(m_list, 0, 0, 1, 5);
    const auto button = [this, layout](const char *name, int message, int column) {
        auto *made = new QPushButton(msg(message));
        made->setObjectName(QString::fromLatin1(name));
        // With autoDefault off, a button that gets the focus does not become the default one, so
        // Print keeps that role.
        made->setAutoDefault(false);
        made->installEventFilter(this);
        layout->addWidget(made, 1, column);
        return made;
    };
    m_print = button("Button0", 285, 0);
    m_print->setDefault(true);
    m_preview = button("Button2", 803, 1);
    // Settings and page set-up share one grid cell; selectionChanged shows one and hides the
    // other.
    m_settings = button("Command3", 351, 2);
    m_pageSetup = button("Command4", 319, 2);
    m_pageSetup->hide();
    m_close = button("Command2", 143, 3);
    m_cancel = button("Button1", 143, 4);
    connect(m_print, &QPushButton::clicked, this, [this] { Button_Click(0); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Button_Click(1); });
    connect(m_preview, &QPushButton::clicked, this, [this] { Button_Click(2); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_settings, &QPushButton::clicked, this, [this] { editSettings(); });
    connect(m_pageSetup, &QPushButton::clicked, this, [this] { editPageSetup(); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { selectionChanged(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { Button_Click(0); });

    // Sheet layouts are printed from the sheet shown when the dialog opened, whatever sheet the
    // view shows later.
    m_savedActiveSheet = window.quotationView().sheet();
    StartRowPosition = qint32(std::lround(startRowPosition));
    m_fillTimer.setSingleShot(true);
    m_fillTimer.setInterval(kFillDelayMs);
    connect(&m_fillTimer, &QTimer::timeout, this, [this] { fillList(); });
    m_fillTimer.start();
    // The dialog starts busy, with an empty list, and fillList releases it. Close is switched
    // separately because SetFramePrintBusy does not touch it.
    SetFramePrintBusy(true);
    m_close->setEnabled(false);
}

void FramePrint::fillList()
{
    const View view = m_window.TheWhereAmI();
    if (view != View::A && view != View::B) {
        QApplication::beep();
        // The busy state is ended before the dialog rejects itself, so that the wait cursor is
        // taken back.
        SetFramePrintBusy(false);
        m_close->setEnabled(true);
        reject();
        return;
    }
    const ViewEntries &entries = view == View::B ? kBillEntries : kTreeEntries;
    for (int message : entries.messages)
        m_list->addItem(msg(message));
    // Both indexes are set before a row is chosen, because the row change runs selectionChanged,
    // which compares the row with m_framedEntry.
    m_lastSheetEntry = entries.lastSheetEntry;
    m_framedEntry = entries.lastSheetEntry + 1;
    m_list->setCurrentRow(0);
    selectionChanged();
    SetFramePrintBusy(false);
    m_close->setEnabled(true);
    m_list->setFocus();
}

int FramePrint::sheetPrintMode(int entry) const
{
    if (entry < 0 || entry > m_lastSheetEntry)
        return 0;
    // The last sheet layout has mode 4 and the others count down from it. Bill entries 0 to 3 give
    // 1 to 4; tree entries 0 to 2 give 2 to 4, so mode 1 occurs in the bill alone.
    return 4 - (m_lastSheetEntry - entry);
}

bool FramePrint::framedEntrySelected() const
{
    // Before the list is filled both m_framedEntry and the current row are -1; the first test
    // keeps the two from matching.
    return m_framedEntry >= 0 && m_list->currentRow() == m_framedEntry;
}

void FramePrint::selectionChanged()
{
    if (framedEntrySelected()) {
        m_pageSetup->hide();
        m_settings->show();
        m_preview->setEnabled(false);
    } else {
        m_settings->hide();
        m_pageSetup->show();
        // Page set-up can be opened for the first layout only; for the other sheet layouts the
        // button shows but is disabled.
        m_pageSetup->setEnabled(m_list->currentRow() == 0);
        m_preview->setEnabled(true);
    }
    m_list->setFocus();
}

void FramePrint::SetFramePrintBusy(bool busy)
{
    m_list->setEnabled(!busy);
    m_print->setEnabled(!busy);
    // The end of the busy state must not bring back the preview for the framed entry, which has
    // none.
    m_preview->setEnabled(!busy && !framedEntrySelected());
    m_cancel->setEnabled(!busy || PrintAllTasks != 0);
    m_settings->setEnabled(!busy);
    // The hourglass is the dialog's own: set once, taken back once.
    if (busy && !m_busyCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!busy && m_busyCursor)
        QApplication::restoreOverrideCursor();
    m_busyCursor = busy;
}

void FramePrint::Button_Click(int index)
{
    if (index == 1) {
        if (PrintAllTasks != 0) {
            // While every task is being printed, index 1 only raises a flag and the dialog stays
            // open; the run looks at the flag between two tasks.
            StopRequested = -1;
            return;
        }
        reject();
        return;
    }
    const int entry = m_list->currentRow();
    if (entry < 0)
        return;
    if (!framedEntrySelected()) {
        SetFramePrintBusy(true);
        // A preview adds 10 to the mode: the bill's first layout is 1 when printed and 11 when
        // previewed.
        const int mode = sheetPrintMode(entry) + (index == 2 ? 10 : 0);
        m_window.quotationView().setSheet(m_savedActiveSheet);
        EstimateContext &estimate = m_window.estimate();
        PrintSpreadSheet(estimate, m_savedActiveSheet, mode, index == 2 ? PrintOutput::Preview : PrintOutput::Dialog,
                         GetWindowFileName(estimate.QuotationID()));
        SetFramePrintBusy(false);
        return;
    }
    // A preview request (index 2) does nothing on the framed entry.
    if (index == 0)
        printFramed();
}

void FramePrint::printFramed()
{
    EstimateContext &estimate = m_window.estimate();
    EstimateWindowState &w = estimate.window();
    SetFramePrintBusy(true);
    const bool stale = totalsLineIsStale(estimate);
    m_close->setEnabled(false);
    // Either sign of wrong totals leads to CalculGlobal. CalculPr comes before it, and only in
    // PVMode 0 when the database row itself is marked wrong.
    if (stale || w.GlobalPVIsWrong == -1) {
        if (w.PVMode == 0 && stale)
            CalculPr(estimate);
        CalculGlobal(estimate);
    }
    // The redistribution runs at most once in the life of the dialog, and only if RedispatchPV
    // asks for it. In PVMode 2 it also needs CoeffsAreAutoSet, and it is left out while
    // PVColsAreShown.
    if (!m_pricesRedistributed && (w.PVMode != 2 || CoeffsAreAutoSet(estimate)) && !PVColsAreShown()
        && w.RedispatchPV == -1) {
        RunAllTasksPanel(estimate, QStringLiteral("DISP-PV"), true);
        SetGlobalPVIsWrong(estimate, false);
        w.RedispatchPV = 0;
        m_pricesRedistributed = true;
    }
    m_close->setEnabled(true);
    m_preview->setEnabled(false);
    PrintFramedDecomposition(*this, m_window);
    SetFramePrintBusy(false);
    m_preview->setEnabled(false);
}

void FramePrint::editPageSetup()
{
    sheet::SheetView &grid = m_window.quotationView();
    sheet::Workbook &book = *grid.workbook();
    const int sheetNumber = grid.sheet();
    // The protection is lifted while the set-up is open and put back to its former value after a
    // cancel as well as after OK.
    const bool wasProtected = book.isSheetProtected(sheetNumber);
    book.setSheetProtected(sheetNumber, false);
    sheet::PageSetupDialog dialog(book.pageSetup(sheetNumber), this);
    if (dialog.exec() == QDialog::Accepted)
        book.setPageSetup(sheetNumber, dialog.pageSetup());
    book.setSheetProtected(sheetNumber, wasProtected);
}

void FramePrint::editSettings()
{
    showDecompositionSettings(m_window, this);
    m_list->setFocus();
}

void FramePrint::closeEvent(QCloseEvent *event)
{
    // Refused while the list is filled or the prices are brought up to date.
    if (!m_close->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void FramePrint::keyPressEvent(QKeyEvent *event)
{
    // Escape goes through Button_Click rather than QDialog's own handling, which would close the
    // dialog instead of stopping a run of every task.
    if (event->key() == Qt::Key_Escape) {
        Button_Click(1);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool FramePrint::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the list and the buttons, so it sees their keys first. Returning true
    // ends the key there; Enter on the list prints the selected entry.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            Button_Click(1);
            return true;
        }
        if (watched == m_list && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            Button_Click(0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowFramePrint(Poste &window)
{
    // The current task's row is kept for the framed print of that task alone.
    const double currentTaskRowPosition = GetPosOnScreen(window.estimate());
    {
        // The dialog is destroyed at the end of this block, before the window's active control
        // gets the focus back.
        FramePrint dialog(window, currentTaskRowPosition, QApplication::activeWindow());
        dialog.exec();
    }
    window.GiveFocusTOActiveControl();
}

} // namespace kz
