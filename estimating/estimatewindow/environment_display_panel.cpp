/*
 * Keeps what surrounds the environment grid in step with its active cell and sheet: the print
 * tools, the hint label, and a floating panel of five display modes. EnvironSelectionChanged() is
 * the common path that updates all three. The panel also watches the grid's resize, show and hide
 * events to stay in its lower right corner. choose() applies a mode, moves the active cell off
 * hidden rows and columns, and then runs that common path itself.
 */
#include "environment_display_panel.h"

#include "common/message_table.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/commandbar/view_tool_sets.h"
#include "estimating/environment/environment_display_modes.h"
#include "estimating/environment/environment_hints.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/fitted_sizes.h"
#include "platform/sheetview/sheet_view.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

namespace {

constexpr int kCaptions[] = {4389, 4383, 6375, 4343, 6370};
constexpr int kMargin = 24; // from the grid's right and bottom edges

void showEnvironmentHint(EstimateContext &estimate, sheet::SheetView &view)
{
    // The label is looked up by name under the grid's parent; without a parent or a label there is
    // no hint to show.
    auto *label = view.parentWidget() ? view.parentWidget()->findChild<QLabel *>(QStringLiteral("Label5")) : nullptr;
    if (!label)
        return;
    const sheet::Workbook &book = estimate.workbook(1);
    const int s = book.currentSheet(), row = view.activeRow(), column = view.activeColumn();
    const EnvironmentHint hint = environmentCellHint(s, row, column, estimate.window().PVMode);
    if (hint == EnvironmentHint::Hide) {
        label->hide();
        return;
    }
    QPalette palette = label->palette();
    if (hint == EnvironmentHint::Refuse) {
        label->setText(msg(2305));
        palette.setColor(QPalette::WindowText, Qt::red);
    } else {
        // A formula is shown, with "=" and in local syntax, only when the hint asks for it and the
        // cell has one. Otherwise the cell's text is shown.
        const bool formula = hint == EnvironmentHint::Formula && book.hasFormula(s, row, column);
        label->setText(formula ? QLatin1Char('=') + book.formula(s, row, column, sheet::FormulaSyntax::Local)
                               : book.text(s, row, column));
        palette.setColor(QPalette::WindowText, label->palette().color(QPalette::Highlight));
    }
    // The palette edited above is a copy, so the colour takes effect only once it is set back.
    label->setPalette(palette);
    label->show();
}

} // namespace

void FollowEnvironmentPrintTools(int sheetNumber)
{
    bool printable = false;
    // Sheets 3, 4, 5 and 8 have both tools off without further test. For the others the lock is
    // checked against the sheet passed in, which replaces the one read from the current state.
    if (sheetNumber != 3 && sheetNumber != 4 && sheetNumber != 5 && sheetNumber != 8) {
        ToolSetInputs inputs = readToolSetInputs();
        inputs.environmentSheet = sheetNumber;
        printable = !IsThatSheetLocked(inputs);
    }
    MainBarChanges tools;
    tools.setEnabled("ID_Zoned'impression", printable);
    tools.setEnabled("ID_Miseenpage", printable);
}

void FitEnvironmentTotals(EstimateContext &estimate)
{
    sheet::Workbook &book = estimate.workbook(1);
    // Sheets up to number 8 are addressed below, so a workbook with fewer is left untouched.
    if (book.sheetCount() < 8)
        return;
    const int mode = estimate.window().PVMode;
    sheet::widenColumnsToFit(book, 3, sheet::Area{104, 1, 104, std::max(1, book.maxColumn(3))});
    // Areas are given as row, column, row, column: this is row 104, up to column 7 in mode 2 and
    // up to the last column otherwise. The lower bound of 1 keeps the range valid when the sheet
    // reports no columns.
    sheet::widenColumnsToFit(book, 4, sheet::Area{104, 1, 104, mode == 2 ? 7 : std::max(1, book.maxColumn(4))});
    sheet::widenColumnsToFit(book, 4, sheet::Area{106, 2, 106, 2});
    sheet::widenColumnsToFit(book, 4, sheet::Area{108, 2, 108, 2});
    sheet::widenColumnsToFit(book, 5, sheet::Area{255, 1, 255, 6});
    sheet::widenColumnsToFit(book, 8, sheet::Area{104, 1, 104, 5});
}

void EnvironSelectionChanged(EstimateContext &estimate, sheet::SheetView &view)
{
    if (estimate.view() != View::E)
        return;
    FollowEnvironmentPrintTools(estimate.workbook(1).currentSheet());
    showEnvironmentHint(estimate, view);
    if (QWidget *parent = view.parentWidget())
        if (auto *panel = parent->findChild<EnvironmentDisplayPanel *>())
            panel->follow();
}

EnvironmentDisplayPanel::EnvironmentDisplayPanel(EstimateContext &estimate, sheet::SheetView &view, QWidget *parent)
    : QFrame(parent), m_estimate(estimate), m_view(view)
{
    setObjectName(QStringLiteral("SSPanel6"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(3);
    auto *label = new QLabel(msg(6718), this);
    label->setObjectName(QStringLiteral("Label7"));
    layout->addWidget(label);
    for (int k = 0; k < 5; ++k) {
        m_buttons[size_t(k)] = new QPushButton(msg(kCaptions[k]), this);
        m_buttons[size_t(k)]->setObjectName(QStringLiteral("CommandX%1").arg(k));
        // A click on a button leaves the keyboard focus where it was.
        m_buttons[size_t(k)]->setFocusPolicy(Qt::NoFocus);
        connect(m_buttons[size_t(k)], &QPushButton::clicked, this, [this, k] { choose(k); });
        layout->addWidget(m_buttons[size_t(k)]);
    }
    hide();
    view.installEventFilter(this);
}

void EnvironmentDisplayPanel::follow()
{
    const bool wanted = m_estimate.view() == View::E && m_view.isVisible()
                        && hasDisplayModes(m_estimate.workbook(1).currentSheet());
    if (!wanted) {
        hide();
        return;
    }
    place();
    show();
    raise();
}

void EnvironmentDisplayPanel::place()
{
    // The size must be settled first, since the position depends on it. With the grid's corner at
    // (800, 600) and a panel of 120 by 160, it moves to (656, 416). A grid too small for that
    // gives 0 instead of a negative position.
    adjustSize();
    const QPoint corner = m_view.mapTo(parentWidget(), QPoint(m_view.width(), m_view.height()));
    move(std::max(0, corner.x() - width() - kMargin), std::max(0, corner.y() - height() - kMargin));
}

bool EnvironmentDisplayPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_view && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        follow();
    else if (watched == &m_view && event->type() == QEvent::Hide)
        hide();
    return QFrame::eventFilter(watched, event);
}

void EnvironmentDisplayPanel::choose(int index)
{
    sheet::Workbook &book = m_estimate.workbook(1);
    const int s = book.currentSheet();
    // The range check also makes the cast to EnvironmentDisplay below hold one of the five button
    // indexes.
    if (index < 0 || index > 4 || !hasDisplayModes(s))
        return;
    const EstimateWindowState &w = m_estimate.window();
    const int row = m_view.activeRow(), column = m_view.activeColumn();
    ApplyEnvironmentDisplay(book, s, EnvironmentDisplay(index), w.PVMode,
                            (w.ThirdEnvirWord & 0x800) && !(w.EnvirWord & 0x800));
    m_estimate.SetNeedToSave();
    // The active cell hidden, the first row and column shown take it.
    int newRow = row, newColumn = column;
    // If row 10 is active and now hidden, and rows 4 and 5 are hidden too, the search gives row 6
    // and column 2. With rows 4 to 99 all hidden, row 4 remains the answer.
    if (book.isRowHidden(s, row)) {
        newRow = 4;
        for (int r = 4; r <= 99; ++r)
            if (!book.isRowHidden(s, r)) {
                newRow = r;
                break;
            }
        newColumn = 2;
    }
    // Tested after the row, so the column 2 chosen above is checked as well as an unchanged
    // column.
    if (book.isColumnHidden(s, newColumn))
        newColumn = 1;
    m_view.refresh();
    if (newRow != row || newColumn != column)
        m_view.setActiveCell(newRow, newColumn);
    m_view.showActiveCell();
    // Called directly because the active cell may not have moved, while its hint and the panel
    // still have to follow the new display.
    EnvironSelectionChanged(m_estimate, m_view);
    m_view.setFocus();
}

} // namespace kz
