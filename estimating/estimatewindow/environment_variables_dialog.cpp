/*
 * Edits the estimate's variables in a table and binds a variable to a single cell of the
 * environment. The table is filled from the stored names and values; on OK its rows go to
 * StoreTypedVariables, and the dialog closes only when no row is reported wrong. Binding takes a
 * separate path: the selected cell becomes an absolute reference, which is handed to BindWriteName
 * with the chosen name. Both start from registered commands that look up the active estimate
 * window each time they run.
 */
#include "environment_variables_dialog.h"

#include "poste.h"

#include "common/message_table.h"
#include "common/sheettools/paste_name_dialog.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/environment/environment_layout.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kz {

namespace {

// kVariables is the grid's row count and also the index limit for the stored names, the stored
// values and TypedVariables, so each of these must hold at least that many entries.
constexpr int kNameColumn = 0, kValueColumn = 1, kVariables = 100;

// A table cell that was never given an item yields a null pointer; it reads as empty text.
QString cellText(const QTableWidget &grid, int row, int column)
{
    const QTableWidgetItem *item = grid.item(row, column);
    return item ? item->text() : QString();
}

// Reuses the cell's item when there is one; a new item passes to the table, which then owns and
// deletes it.
void setCellText(QTableWidget &grid, int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = grid.item(row, column))
        item->setText(text);
    else
        grid.setItem(row, column, new QTableWidgetItem(text));
}

bool environmentIsLocked(EstimateContext &estimate)
{
    return estimate.document().options.number(QStringLiteral("EnvironIsLocked")) != 0;
}

// WriteVariableInEnv: the selected cell feeds the variable the user chooses.
void WriteVariableInEnv(Poste &window)
{
    // The checks run from lock to sheet to selection to names, and the first that fails ends the
    // command before the dialog opens, with nothing bound.
    EstimateContext &estimate = window.estimate();
    if (environmentIsLocked(estimate)) {
        showMessage(msg(9985), MessageIcon::Exclamation);
        window.GiveFocusTOActiveControl();
        return;
    }
    sheet::Workbook &book = estimate.workbook(1);
    const int sheetNumber = book.currentSheet();
    if (sheetNumber != EnvSheet::BuildUp && sheetNumber != EnvSheet::Totals
        && (sheetNumber < EnvSheet::FirstList || sheetNumber > EnvSheet::LastList)) {
        QApplication::beep();
        window.GiveFocusTOActiveControl();
        return;
    }
    sheet::SheetView &view = window.environmentView();
    const sheet::Area area = view.selection();
    // Several areas are refused even if the first is one cell, and so is a single area such as
    // B2:B3, which has two rows.
    if (view.selections().size() > 1 || area.rowCount() != 1 || area.columnCount() != 1) {
        showMessage(msg(1415), MessageIcon::Exclamation);
        return;
    }
    const QStringList names = OfferedWriteNames(estimate);
    if (names.isEmpty()) {
        showMessage(msg(1179), MessageIcon::Exclamation);
        return;
    }
    // Column 3, row 12 of a sheet named Rates gives 'Rates'!$C$12. The quotes allow spaces in the
    // sheet name, and the dollar signs make the reference absolute.
    const QString reference = QLatin1Char('\'') + book.sheetName(sheetNumber) + QStringLiteral("'!$")
                              + ColumnLetters(view.activeColumn()) + QLatin1Char('$')
                              + QString::number(view.activeRow());
    PasteNameDialog dialog(names, reference, &window);
    // Accepting without a chosen name counts as cancelling.
    if (dialog.exec() != QDialog::Accepted || dialog.chosenName().isEmpty())
        return;
    BindWriteName(estimate, dialog.chosenName(), reference);
    view.setFocus();
}

} // namespace

GlobalEnvir::GlobalEnvir(EstimateContext &estimate, QWidget *parent) : QDialog(parent), m_estimate(estimate)
{
    setWindowTitle(msg(6648));
    setObjectName(QStringLiteral("GlobalEnvir"));
    m_grid = new QTableWidget(kVariables, 2, this);
    m_grid->setHorizontalHeaderLabels({msg(4987), msg(6639)});
    m_grid->horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(kValueColumn, QHeaderView::Stretch);
    const EnvironmentVariables &variables = environmentVariables(estimate);
    // Both cells of each row get an item, even for a blank variable; the Delete key and the scroll
    // to a wrong row rely on items being there.
    for (int r = 0; r < kVariables; ++r) {
        setCellText(*m_grid, r, kNameColumn, variables.EnvVarNames[size_t(r)].trimmed());
        setCellText(*m_grid, r, kValueColumn, variables.EnvVarValues[size_t(r)].trimmed());
    }
    m_ok = new QPushButton(msg(340), this);
    m_cancel = new QPushButton(msg(143), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    m_ok->setDefault(true);
    resize(560, 420);
    // OK goes to the dialog's own check rather than straight to QDialog::accept, which is what
    // lets a wrong row keep the dialog open.
    connect(m_ok, &QPushButton::clicked, this, &GlobalEnvir::accepted);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_grid->setCurrentCell(0, kNameColumn);
}

// Delete without Shift empties the active cell.
void GlobalEnvir::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && !(event->modifiers() & Qt::ShiftModifier) && m_grid->currentItem()) {
        m_grid->currentItem()->setText(QString());
        event->accept();
        return;
    }
    // Other keys, Shift+Delete included, go to the base class, which handles Enter and Escape.
    QDialog::keyPressEvent(event);
}

// Collects the grid into rows, has them checked and stored, then writes the rows back so that the
// user sees them as StoreTypedVariables left them, even when one is refused.
void GlobalEnvir::accepted()
{
    TypedVariables rows;
    for (int r = 0; r < kVariables; ++r)
        rows[size_t(r)] = {cellText(*m_grid, r, kNameColumn), cellText(*m_grid, r, kValueColumn)};
    QString message;
    // A negative result means that no row is wrong; otherwise it is the zero-based row, so 4 leads
    // the user to the fifth line.
    const int wrong = StoreTypedVariables(m_estimate, rows, message);
    for (int r = 0; r < kVariables; ++r) {
        setCellText(*m_grid, r, kNameColumn, rows[size_t(r)].name);
        setCellText(*m_grid, r, kValueColumn, rows[size_t(r)].value);
    }
    if (wrong >= 0) {
        showMessage(message, MessageIcon::Critical);
        m_grid->setCurrentCell(wrong, kNameColumn);
        m_grid->scrollToItem(m_grid->item(wrong, kNameColumn));
        m_grid->setFocus();
        return;
    }
    accept();
}

// Blocks until the dialog closes; a refused OK does not return, so the caller gets true only after
// accept().
bool ShowGlobalEnvir(EstimateContext &estimate, QWidget *parent)
{
    GlobalEnvir dialog(estimate, parent);
    return dialog.exec() == QDialog::Accepted;
}

void registerEnvironmentVariableCommands()
{
    commandRegistry().add(QStringLiteral("ID_Variablesd'environnement"), "ABME", [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window)
            return;
        const View view = WhereAmI();
        // Comes before the dialog opens, so that a pending entry in the minute is dealt with
        // first.
        if (view == View::M)
            commitOnlyInMinuteViews();
        ShowGlobalEnvir(window->estimate(), window);
        // Runs whichever way the dialog was closed, since its result is not looked at; in the
        // other views the environment grid is not refreshed here.
        if (view == View::E) {
            LoadENVVar(window->estimate());
            window->environmentView().refresh();
        }
        window->GiveFocusTOActiveControl();
    });
    // Offered in view E alone, because the binding reads the selection of the environment grid.
    commandRegistry().add(QStringLiteral("ID_WriteVar"), "E", [] {
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
            WriteVariableInEnv(*window);
    });
}

} // namespace kz
