/*
 * Lets the user swap quantities between the tasks and their alternate sets, and show or hide the
 * columns of those sets. The command opens the dialog over the active estimate window; a click
 * leads through buttonClicked to one of two functions that also work without the dialog. Both ask
 * first, then write to the database, and only after that succeeds copy the same values into the
 * tree sheet. The dialog then repaints the quotation view if something changed.
 */
#include "alternate_quantities_dialog.h"

#include "poste.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/boqtools/alternate_quantities.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/quotation/extra_sheet_columns.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kz {

namespace {

constexpr int kOpeningDelayMs = 250;
// Message numbers of the button captions; entry k belongs to set k + 1, here and in the list
// below.
constexpr int kApplyCaptions[] = {6397, 6398, 6399, 6400, 6401};
constexpr int kKeepCaptions[] = {6404, 6405, 6406, 6407, 6408};

// Asks before a set is overwritten or applied. The set number is put straight after the text, so
// the message has to end where a number fits. No is the default, so a hasty Enter changes nothing.
bool confirmed(int title, int text, int set)
{
    MessageRequest request;
    request.title = msg(title);
    request.text = msg(text) + QString::number(set) + QStringLiteral("\r\r") + msg(6099);
    request.icon = MessageIcon::Question;
    request.buttons = MessageButtons::YesNo;
    request.defaultButton = 2; // No
    return prompts().message(request) == MessageAnswer::Yes;
}

} // namespace

Simulations::Simulations(EstimateContext &estimate, QWidget *parent) : QDialog(parent), m_estimate(estimate)
{
    setObjectName(QStringLiteral("Simulations"));
    setWindowTitle(msg(5909));
    auto *showFrame = new QGroupBox(this);
    m_show = new QCheckBox(msg(904), showFrame);
    m_show->setObjectName(QStringLiteral("SSCheck1"));
    (new QVBoxLayout(showFrame))->addWidget(m_show);
    auto *buttonsFrame = new QGroupBox(msg(6023), this);
    auto *grid = new QGridLayout(buttonsFrame);
    // Row k holds both buttons of set k + 1: apply on the left at index k, keep on the right at
    // index k + 5.
    for (int k = 0; k < 5; ++k) {
        m_buttons[size_t(k)] = new QPushButton(msg(kApplyCaptions[k]), buttonsFrame);
        m_buttons[size_t(k + 5)] = new QPushButton(msg(kKeepCaptions[k]), buttonsFrame);
        grid->addWidget(m_buttons[size_t(k)], k, 0);
        grid->addWidget(m_buttons[size_t(k + 5)], k, 1);
    }
    for (int i = 0; i < 10; ++i) {
        m_buttons[size_t(i)]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // Without auto-default, Enter does not press one of these buttons, even when it has the
        // focus.
        m_buttons[size_t(i)]->setAutoDefault(false);
        connect(m_buttons[size_t(i)], &QPushButton::clicked, this, [this, i] { buttonClicked(i); });
    }
    m_close = new QPushButton(msg(244), this);
    m_close->setObjectName(QStringLiteral("Command3"));
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(showFrame);
    layout->addWidget(buttonsFrame);
    layout->addWidget(m_close, 0, Qt::AlignRight);

    // Opening: the controls wait, the box shows the window's setting.
    for (QPushButton *button : m_buttons)
        button->setEnabled(false);
    m_show->setEnabled(false);
    m_close->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Set before the signal is connected, so showing the stored setting is not taken for a change
    // by the user.
    m_show->setChecked(estimate.document().options.number(QStringLiteral("SimColsAreShown")) != 0);
    connect(m_show, &QCheckBox::toggled, this, &Simulations::showColumnsClicked);
    // The timer is a child of the dialog and goes with it, so it cannot call ready() on a dialog
    // that is gone.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Simulations::ready);
    m_timer->start(kOpeningDelayMs);
}

void Simulations::ready()
{
    m_ready = true;
    for (QPushButton *button : m_buttons)
        button->setEnabled(true);
    m_show->setEnabled(true);
    m_close->setEnabled(true);
    QApplication::restoreOverrideCursor();
}

void Simulations::showColumnsClicked(bool shown)
{
    // Disabling a check box stops the user but not setChecked() from code, which still emits
    // toggled; the flag covers that case.
    if (!m_ready)
        return;
    // The setting is kept with the estimate, so the change is one to save.
    m_estimate.document().options.numbers.insert(QStringLiteral("SimColsAreShown"), shown ? -1 : 0);
    m_estimate.SetNeedToSave();
    // The layout call gets only the estimate and not the new state, so the option has to be stored
    // before it.
    LayoutExtraSheetColumns(m_estimate);
    // The cast gives null when no window is active or it is of another kind; the setting is then
    // stored without a repaint.
    if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
        window->quotationView().refresh();
}

void Simulations::buttonClicked(int index)
{
    if (!m_ready)
        return;
    // Index 0 to 4 applies sets 1 to 5, index 5 to 9 keeps into them: button 7 is not below 5, so
    // it keeps into set 7 - 4 = 3.
    const bool changed = index < 5 ? ApplyAlternateQuantities(m_estimate, index + 1)
                                   : KeepAlternateQuantities(m_estimate, index - 4);
    if (changed)
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
            window->quotationView().refresh();
}

bool ApplyAlternateQuantities(EstimateContext &estimate, int set)
{
    // The range is tested first, so a set outside 1 to 5 returns false without a question.
    if (set < 1 || set > 5 || !confirmed(1101, 1434, set))
        return false;
    sheet::Workbook &book = estimate.quotation();
    // Set 1 is the first alternate column itself, set 3 lies two columns further.
    const int column = TreeColumn::FirstAlternateQty + set - 1;
    std::vector<AlternateWrite> written;
    try {
        CommitAndBeginTrans(estimate, true, QString());
        // The quantities of the set come from the tree sheet, read by task position through this
        // callback. The result lists the tasks written, which the loop below needs to bring the
        // sheet in line.
        written = applyAlternateSet(estimate.MyWorkspace(), estimate.WPRObject(), [&book, column](int position) {
            return book.number(kTreeSheet, treeSheetRowOfPosition(position), column);
        });
    } catch (const db::Error &error) {
        showMessage(msg(8642) + QStringLiteral("\n\n") + error.description(), MessageIcon::Critical);
        // Leaving here skips the sheet loop and the marks after it, so the cells keep their values
        // when the database refuses.
        return false;
    }
    for (const AlternateWrite &task : written)
        book.setNumber(kTreeSheet, treeSheetRowOfPosition(task.position), TreeColumn::Quantity, task.quantity);
    // The quantities in force have changed, so the totals have to be marked as out of date;
    // KeepAlternateQuantities fills only an alternate column and does without this.
    SetGlobalPVIsWrong(estimate, true);
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
    return true;
}

bool KeepAlternateQuantities(EstimateContext &estimate, int set)
{
    if (set < 1 || set > 5 || !confirmed(5494, 1435, set))
        return false;
    sheet::Workbook &book = estimate.quotation();
    const int column = TreeColumn::FirstAlternateQty + set - 1;
    std::vector<AlternateWrite> written;
    try {
        CommitAndBeginTrans(estimate, true, QString());
        // The opposite direction needs no callback: the sheet is not read, and the quantities to
        // show in the set's column come back in the result.
        written = keepAlternateSet(estimate.MyWorkspace(), estimate.WPRObject(), set);
    } catch (const db::Error &error) {
        showMessage(msg(8642) + QStringLiteral("\n\n") + error.description(), MessageIcon::Critical);
        return false;
    }
    for (const AlternateWrite &task : written)
        book.setNumber(kTreeSheet, treeSheetRowOfPosition(task.position), column, task.quantity);
    estimate.SetNeedToSave();
    estimate.window().NeedEnvirRefresh = -1;
    return true;
}

void registerAlternateQuantityCommands()
{
    commandRegistry().add(QStringLiteral("ID_Simulation"), [] {
        // Looked up each time the command runs, since the active window may differ from the one at
        // registration.
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window || window->TheWhereAmI() != View::A)
            return;
        {
            // The inner block destroys the dialog before the focus is given back to the window's
            // control.
            Simulations dialog(window->estimate(), window);
            dialog.exec();
        }
        window->estimate().GiveFocusTOActiveControl();
    });
}

} // namespace kz
