// The estimate window's answers to the grids' right presses (the bar's
// pop-up menus), to their focus, to the end of their recalculations, to
// scrolling and to changes of the environment workbook.

#include "poste.h"

#include "environment_display_panel.h"
#include "format_bar.h"
#include "minute_view.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/commandbar/view_tool_sets.h"
#include "estimating/estimate/estimate_document_state.h"
#include "estimating/environment/environment_modes.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/bill_cell_commit.h"
#include "estimating/quotation/quotation_settings.h"
#include "estimating/quotation/task_prices.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "estimating/taskcommands/task_links.h"
#include "common/estimatefile/task_codes.h"
#include "platform/bar/command_bar.h"
#include "platform/db/error.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_dialogs.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QColor>
#include <QFrame>
#include <QPalette>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace kz {

namespace {

// The top band of the bill, its two caption rows, where a right press over a
// special column opens the special columns' menu.
constexpr int kBillCaptionBandTwips = 660;
// The tip of a forced price is at least this wide.
constexpr int kPriceTipTwips = 1700;

} // namespace

void Poste::F1Book1_MouseDown(int index, int button, int, int x, int y)
{
    EditStartedFromKeyboard = 0;
    if (button != 2)
        return;
    const auto popUp = [this](const char *toolId) {
        Q_ASSERT_X(m_services.showPopUpTool, "Poste", "the main window's pop-up service is not installed");
        if (m_services.showPopUpTool)
            m_services.showPopUpTool(QString::fromLatin1(toolId));
    };
    switch (index) {
    case 0: {
        if (HighlighterColour > 0)
            return;
        sheet::Workbook &book = m_estimate->quotation();
        if (book.currentSheet() != kBillSheet) {
            popUp("ID_PopUpEditArborescence");
            return;
        }
        const sheet::CellPosition cell = m_quotationView->cellAt(x, y);
        if (y < kBillCaptionBandTwips && cell.column >= BillColumn::FirstSpecialColumn) {
            SpecialColumnClicked = cell.column;
            popUp("ID_PopUpSpecial");
            return;
        }
        if (cell.row < 1 || cell.row >= book.lastRow(kBillSheet) || cell.column > BillColumn::LastSpecialColumn) {
            QApplication::beep();
            return;
        }
        if (cell.column >= 1 && cell.column <= BillColumn::LastHiddenColumn) {
            // The user's free area and the subtotal rows take the press where
            // it falls; the others too, except on their text and on rows that
            // carry no task.
            const int totals = int(book.number(kBillSheet, 1, kBillTotalRowCell));
            const bool freeArea = cell.row >= totals
                                  && cell.row <= totals + quotationSettings(*m_estimate).FreeBottomLines;
            const QString subtotal = msg(6122);
            const bool subtotalRow = !subtotal.isEmpty()
                                     && book.text(kBillSheet, cell.row, BillColumn::Text)
                                            .trimmed()
                                            .startsWith(subtotal, Qt::CaseInsensitive);
            const bool stays = cell.column == BillColumn::Text
                               || book.text(kBillSheet, cell.row, BillColumn::Code).trimmed().isEmpty();
            if (freeArea || subtotalRow || !stays) {
                m_quotationView->setActiveCell(cell.row, cell.column);
                m_quotationView->refresh();
            }
        }
        popUp("ID_PopUpEditBordereau");
        return;
    }
    case 1: {
        if (const int object = m_environmentView->selectedObject()) {
            // A drawn object selected: its own dialog.
            sheet::Workbook &book = m_estimate->workbook(1);
            sheet::ObjectFormatDialog dialog(book, book.currentSheet(), object, this);
            if (dialog.exec() == QDialog::Accepted) {
                F1Book1_Modified(1);
                m_environmentView->refresh();
            }
            return;
        }
        popUp("ID_PopUpEditEnvironnement");
        return;
    }
    default:
        popUp("ID_PopUpEditMinutes");
        return;
    }
}

void Poste::F1Book1_GotFocus(int index)
{
    switch (index) {
    case 0:
        QuotationFocusedLast = -1;
        return;
    case 1: {
        sheet::Workbook &book = m_estimate->workbook(1);
        const int sheetNumber = book.currentSheet();
        FollowEnvironmentPrintTools(sheetNumber);
        if (EnvironGridFocused == 0) {
            EnvironGridFocused = -1;
            // Taking the keyboard is no request to calculate: a calculation
            // the user stopped (the grid may get its first focus only as the
            // window comes back after the calculation's panel) stays stopped.
            CopyRateColumnsForPVMode(book, m_estimate->window().PVMode, false);
        }
        if (m_estimate->view() == View::E)
            RefreshFormatTools(*m_estimate, m_environmentView->activeRow(), m_environmentView->activeColumn());
        return;
    }
    default:
        m_minuteView->setPagingEnabled(true);
        return;
    }
}

void Poste::F1Book1_LostFocus(int index)
{
    // The marker pen is put down when the quotation grid loses the keyboard.
    if (index == 0 && HighlighterColour > 0 && !QApplication::activePopupWidget())
        EndHighlighterMode();
}

void Poste::F1Book1_RecalcEnded(int)
{
    EstimateWindowState &w = m_estimate->window();
    if (w.TheWhereAmI != View::E || w.PVMode != 2)
        return;
    // In price mode 2 the coefficients may come from formulas over other
    // sheets: the sum tools follow what the sheets now hold.
    EstimateOptions &options = m_estimate->document().options;
    const bool automatic = CoeffsAreAutoSet(*m_estimate);
    const bool was = options.number(QStringLiteral("Coeffs_Are_AutoSet")) != 0;
    if (automatic == was)
        return;
    options.numbers[QStringLiteral("Coeffs_Are_AutoSet")] = automatic ? -1 : 0;
    if (bar::CommandBar *bar = mainCommandBar())
        ApplyViewToolSet(*bar, false);
}

void Poste::F1Book1_ViewScrolled(int index)
{
    if (index == 1 && m_estimate->view() == View::E)
        RefreshFormatTools(*m_estimate, m_environmentView->activeRow(), m_environmentView->activeColumn());
}

void Poste::F1Book1_Modified(int index)
{
    // A report asked from the environment first checks the selling prices.
    if (index == 1)
        CannotCallRGenWithoutChecking = -1;
}

void Poste::F1Book1_ObjectClicked(int index, int)
{
    F1Book1_Modified(index);
}

namespace {

// The row of the tree sheet whose forced price (unit, total or coefficient
// cell) carries a tip, or 0.
bool forcedPriceCell(const sheet::Workbook &book, int row, int column)
{
    if (book.currentSheet() != kTreeSheet || row < kFirstTaskRow || row > book.lastRow(kTreeSheet)
        || column < TreeColumn::UnitPrice || column > TreeColumn::Coefficient)
        return false;
    return book.number(kTreeSheet, row, TreeColumn::Forced) != 0
           && !book.text(kTreeSheet, row, TreeColumn::Position).trimmed().isEmpty()
           && book.text(kTreeSheet, row, TreeColumn::Code) != kNodeMark;
}

} // namespace

void Poste::followPriceTip()
{
    const int row = m_quotationView->activeRow(), column = m_quotationView->activeColumn();
    if (TheWhereAmI() == View::A && forcedPriceCell(m_estimate->quotation(), row, column)) {
        m_timer3.start();
        return;
    }
    m_timer3.stop();
    m_priceTip->hide();
}

void Poste::Timer3_Timer()
{
    m_timer3.stop();
    const sheet::Workbook &book = m_estimate->quotation();
    const int row = m_quotationView->activeRow(), column = m_quotationView->activeColumn();
    if (TheWhereAmI() != View::A || !forcedPriceCell(book, row, column)
        || book.text(kTreeSheet, row, column).isEmpty()) {
        m_priceTip->hide();
        return;
    }
    // The value the task's minute gives it, which the forced price replaces.
    const QString code = book.text(kTreeSheet, row, TreeColumn::Code);
    const int level = ReturnIndent(code);
    const bool stale = book.text(kTreeSheet, row, TreeColumn::LevelTotalBase + level) == QLatin1String("#N/A")
                       || (column == TreeColumn::Coefficient && m_estimate->window().GlobalPVIsWrong == -1);
    const struct { int message; const char *field; int decimals; } kinds[] = {
        {5513, "WPRPricePerUnit", 2}, {5511, "WPRTotalPrice", 2}, {3668, "WPRCoeff", 6}};
    const auto &kind = kinds[column - TreeColumn::UnitPrice];
    QString value = QStringLiteral("#N/A");
    if (!stale) {
        try {
            db::Recordset task = m_estimate->WPRObject().openRecordset(
                QStringLiteral("SELECT %1 FROM WordProc WHERE WPRIndex = ?").arg(QLatin1String(kind.field)), {code},
                db::RecordsetType::Snapshot);
            if (task.eof()) {
                m_priceTip->hide();
                return;
            }
            value = QLocale().toString(task.value(0).toDouble(), 'f', kind.decimals);
        } catch (const db::Error &) {
            m_priceTip->hide();
            return;
        }
    }
    m_priceTip->setText(msg(kind.message) + QLatin1Char('\n') + value);
    m_priceTip->adjustSize();
    const int width = std::max(m_priceTip->width(), kPriceTipTwips / sheet::kTwipsPerPixel);
    m_priceTip->resize(width, m_priceTip->height());
    // Centred under the cell, or above it near the window's bottom edge.
    const sheet::RangeRect cell = m_quotationView->rangeToTwips({row, column, row, column});
    const QPoint topLeft = m_quotationView->viewport()->mapTo(
        this, QPoint(cell.left / sheet::kTwipsPerPixel, cell.top / sheet::kTwipsPerPixel));
    const int cellWidth = cell.width / sheet::kTwipsPerPixel, cellHeight = cell.height / sheet::kTwipsPerPixel;
    const int left = topLeft.x() - (width - cellWidth) / 2;
    int top = topLeft.y() + cellHeight - 3;
    if (top + m_priceTip->height() > height() - 20)
        top = topLeft.y() + 3 - m_priceTip->height();
    m_priceTip->move(std::max(0, left), std::max(0, top));
    m_priceTip->show();
    m_priceTip->raise();
    m_timer4.start();
}

void Poste::Timer4_Timer()
{
    m_timer4.stop();
    m_priceTip->hide();
}

bool Poste::MnuHelpItem_Click(int index)
{
    const View view = TheWhereAmI();
    if (view == View::M || view == View::N) {
        MMnuHelpItem_Click(index);
        return true;
    }
    Q_ASSERT_X(m_services.helpItem, "Poste", "the main window's Help menu is not installed");
    if (m_services.helpItem)
        m_services.helpItem(index);
    return true;
}

void Poste::MMnuHelpItem_Click(int index)
{
    // What is being typed in the minute is kept before the help shows.
    sheet::SheetView &grid = m_minuteView->grid();
    if (grid.isEditing())
        grid.endEdit();
    Q_ASSERT_X(m_services.helpItem, "Poste", "the main window's Help menu is not installed");
    if (m_services.helpItem)
        m_services.helpItem(index);
}

void Poste::showBillCellStatus()
{
    // The panel keeps its place above the bill while the view lasts, so
    // that the grid does not move as the cursor goes; a cell with nothing
    // to tell leaves it empty.
    if (TheWhereAmI() != View::B) {
        m_billStatus->hide();
        return;
    }
    const BillCellStatus status = ShowBillCellStatus(*m_estimate);
    m_billStatusShown = status.visible;
    m_billStatusLocked = status.locked;
    QPalette palette = m_billStatusLabel->palette();
    palette.setColor(QPalette::WindowText,
                     status.locked ? QColor(Qt::red) : m_billStatusLabel->palette().color(QPalette::Highlight));
    m_billStatusLabel->setPalette(palette);
    m_billStatusLabel->setText(status.visible ? status.text : QString());
    m_billStatus->show();
}

void Poste::Frame10_Click()
{
    if (m_billStatusShown && !m_billStatusLocked)
        showMessage(msg(5893) + QLatin1Char('\r') + msg(5163), MessageIcon::Information);
    GiveFocusTOActiveControl();
}

void Poste::SetNeedEnvirRefresh(qint16 flag)
{
    EstimateWindowState &w = m_estimate->window();
    if (w.TheWhereAmI == View::None)
        return;
    if (w.TheWhereAmI != View::E) {
        w.NeedEnvirRefresh = flag;
        return;
    }
    // In view E the panel follows the window's own state, which the
    // commands that make the environment stale set; the blinker keeps it in
    // step while the view lasts.
    m_blinkShown = true;
    m_refreshPanel->setText(msg(5640));
    m_refreshPanel->setVisible(w.NeedEnvirRefresh == -1);
    m_blinker.start();
}

void Poste::Blinker_Timer()
{
    if (!m_environmentView->isVisible() || m_estimate->window().NeedEnvirRefresh != -1) {
        m_refreshPanel->hide();
        return;
    }
    if (!m_refreshPanel->isVisible())
        m_refreshPanel->show();
    m_blinkShown = !m_blinkShown;
    // The panel keeps its size while its caption blinks.
    m_refreshPanel->setText(m_blinkShown ? msg(5640) : QString());
}

void Poste::SSPanel1_Click()
{
    m_blinker.stop();
    m_refreshPanel->hide();
    try {
        CalculPartiel(*m_estimate);
    } catch (const db::Error &error) {
        ReportOperationFailure(error.number(), error.description());
    }
    SetNeedEnvirRefresh(m_estimate->window().NeedEnvirRefresh);
    m_environmentView->refresh();
    GiveFocusTOActiveControl();
}

} // namespace kz
