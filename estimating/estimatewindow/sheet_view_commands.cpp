#include "sheet_view_commands.h"

#include "freeze_area_dialog.h"

#include "poste.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/quotation/bill_text_styles.h"
#include "estimating/quotation/quotation_build.h"
#include "estimating/quotation/quotation_settings.h"
#include "platform/bar/command_bar.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <algorithm>

namespace kz {

namespace {

constexpr int kMostRows = 65536;
constexpr int kMostColumns = 256;

Poste *activePoste()
{
    return dynamic_cast<Poste *>(activeEstimateWindow());
}

void addButtons(QDialog &dialog, QFormLayout &form, int okMessage)
{
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(msg(okMessage), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form.addRow(buttons);
}

// SheetShowGridLines: the grid lines of the quotation sheet shown, kept on
// row 1 of the bill.
void SheetShowGridLines(Poste &window, bool show)
{
    sheet::SheetView &view = window.quotationView();
    sheet::Workbook &book = *view.workbook();
    book.setNumber(kBillSheet, 1, view.sheet() == kBillSheet ? kBillGridLinesCell : kTreeGridLinesCell, show ? -1 : 0);
    sheet::SheetDisplay display = view.display();
    display.gridLines = show;
    view.setDisplay(display);
    window.estimate().SetNeedToSave();
}

// AutoRowSettings: -1 the bill keeps the heights the user gives its rows; 0
// they are fitted to their texts, at once and after every change.
void AutoRowSettings(Poste &window, int manual)
{
    EstimateContext &estimate = window.estimate();
    quotationSettings(estimate).SetRowManual = qint16(manual);
    sheet::Workbook &book = estimate.quotation();
    book.setNumber(kBillSheet, kStyleSampleRow, kRowManualCell, manual);
    estimate.SetNeedToSave();
    // The other of the two tools is the one offered now; the row heights
    // are the user's while they are manual.
    if (bar::CommandBar *bar = mainCommandBar()) {
        const FlagGuard ready(CommandBarReady, 0);
        if (bar::Tool *automatic = bar->tool(QStringLiteral("ID_Ajustementautomatique")))
            automatic->setVisible(manual == -1);
        if (bar::Tool *manualTool = bar->tool(QStringLiteral("ID_Ajustementmanuel")))
            manualTool->setVisible(manual != -1);
        if (bar::Tool *heights = bar->tool(QStringLiteral("ID_Hauteur...")))
            heights->setEnabled(manual == -1);
    }
    if (manual == -1)
        return;
    fitBillRowsToText(estimate, 1, std::max(1, book.lastRow(kBillSheet)));
    HideBlankRows(estimate, 1, book.maxRow(kBillSheet));
    window.quotationView().refresh();
}

void environmentChanged(EstimateContext &estimate)
{
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
    estimate.document().UnloadIsOver = 0;
    estimate.document().RecordEnvironSheet = -1;
}

} // namespace

SheetGridDialog::SheetGridDialog(sheet::SheetView &view, QWidget *parent) : QDialog(parent), m_view(view)
{
    setWindowTitle(msg(5219));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_rows = new QLineEdit;
    m_rows->setObjectName(QStringLiteral("rows"));
    m_rows->setMaxLength(5);
    m_rows->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_rows));
    m_columns = new QComboBox;
    m_columns->setObjectName(QStringLiteral("columns"));
    for (int column = 1; column <= kMostColumns; ++column)
        m_columns->addItem(sheet::columnName(column));
    m_grid = new QCheckBox(msg(898));
    m_grid->setObjectName(QStringLiteral("gridLines"));
    auto *form = new QFormLayout(this);
    form->addRow(msg(2051), m_rows);
    form->addRow(msg(2050), m_columns);
    form->addRow(m_grid);
    addButtons(*this, *form, 460);
    const sheet::Workbook &book = *view.workbook();
    setSize(QString::number(book.maxRow(view.sheet())), book.maxColumn(view.sheet()), view.display().gridLines);
}

void SheetGridDialog::setSize(const QString &rows, int columns, bool gridLines)
{
    m_rows->setText(rows);
    m_columns->setCurrentIndex(std::clamp(columns, 1, kMostColumns) - 1);
    m_grid->setChecked(gridLines);
}

bool SheetGridDialog::apply()
{
    bool ok = false;
    const int rows = m_rows->text().trimmed().toInt(&ok);
    if (!ok || rows < 1 || rows > kMostRows) {
        showMessage(msg(5015), MessageIcon::Critical);
        m_rows->setFocus();
        return false;
    }
    sheet::Workbook &book = *m_view.workbook();
    book.setMaxRow(m_view.sheet(), rows);
    book.setMaxColumn(m_view.sheet(), m_columns->currentIndex() + 1);
    sheet::SheetDisplay display = m_view.display();
    display.gridLines = m_grid->isChecked();
    m_view.setDisplay(display);
    m_view.refresh();
    return true;
}

void SheetGridDialog::accept()
{
    if (apply())
        QDialog::accept();
}

IterateDialog::IterateDialog(int iterations, double change, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(msg(3642));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Three figures are typed; a larger count a stored workbook holds is
    // shown whole, never cut to its first three figures.
    const QString count = QString::number(iterations);
    m_count = new QLineEdit;
    m_count->setObjectName(QStringLiteral("iterations"));
    m_count->setMaxLength(std::max(3, int(count.size())));
    m_count->setText(count);
    m_count->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_count));
    m_limit = new QLineEdit(DotToDecimalSeparator(QString::number(change, 'g', 10)));
    m_limit->setObjectName(QStringLiteral("change"));
    m_limit->setMaxLength(10);
    m_limit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.,]?[0-9]*")), m_limit));
    auto *form = new QFormLayout(this);
    form->addRow(msg(4908), m_count);
    form->addRow(msg(1479), m_limit);
    addButtons(*this, *form, 340);
}

void IterateDialog::setValues(const QString &iterations, const QString &change)
{
    m_count->setText(iterations);
    m_limit->setText(change);
}

void IterateDialog::accept()
{
    bool ok = false;
    const int iterations = m_count->text().trimmed().toInt(&ok);
    QString limit = m_limit->text().trimmed();
    limit.replace(QLatin1Char(','), QLatin1Char('.'));
    bool changeOk = false;
    const double change = limit.toDouble(&changeOk);
    if (!ok || !changeOk || iterations < 1) {
        showMessage(msg(6641), MessageIcon::Exclamation);
        return;
    }
    m_iterations = iterations;
    m_change = change;
    QDialog::accept();
}

void registerSheetViewCommands()
{
    registerFreezeAreaCommand();
    CommandRegistry &registry = commandRegistry();
    registry.add(QStringLiteral("ID_Afficherlagrille"), "AB", [] {
        Poste *window = activePoste();
        bar::CommandBar *bar = mainCommandBar();
        const bar::Tool *tool = bar ? bar->tool(QStringLiteral("ID_Afficherlagrille")) : nullptr;
        if (window && tool)
            SheetShowGridLines(*window, tool->isChecked());
    });
    registry.add(QStringLiteral("ID_Ajustementautomatique"), "B", [] {
        if (Poste *window = activePoste())
            AutoRowSettings(*window, 0);
    });
    registry.add(QStringLiteral("ID_Ajustementmanuel"), "B", [] {
        if (Poste *window = activePoste())
            AutoRowSettings(*window, -1);
    });
    registry.add(QStringLiteral("ID_SpreadsheetGrid"), "E", [] {
        Poste *window = activePoste();
        if (!window)
            return;
        environmentChanged(window->estimate());
        SheetGridDialog dialog(window->environmentView(), QApplication::activeWindow());
        dialog.exec();
        window->GiveFocusTOActiveControl();
    });
    registry.add(QStringLiteral("ID_Iteration"), "E", [] {
        Poste *window = activePoste();
        if (!window)
            return;
        sheet::Workbook &book = window->estimate().workbook(1);
        IterateDialog dialog(book.maxIterations(), book.maxChange(), QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return;
        environmentChanged(window->estimate());
        book.setIteration(true, dialog.iterations(), dialog.change());
        book.recalc();
        window->environmentView().refresh();
    });
}

} // namespace kz
