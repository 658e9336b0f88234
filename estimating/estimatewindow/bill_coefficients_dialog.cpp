/*
 * Shows a task's five labelled coefficients in a grid, lets the user edit them as text and writes
 * them back in one go. Command2_Click finds the task code and opens the dialog, whose constructor
 * fills the grid from the stored set. The grid's text is then the working state: copy and paste
 * move it unchecked, and check turns it into a BillCoefficients before it is written or handed to
 * the transfer dialog.
 */
#include "bill_coefficients_dialog.h"
#include "coefficient_transfer_dialog.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "estimating/estimate/estimate_context.h"
#include "common/estimatefile/task_codes.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <algorithm>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace kz {

namespace {

constexpr int kLabelColumn = 0, kValueColumn = 1;
// Both ends are allowed. The constructor replaces a stored value outside them, while check refuses
// a typed one.
constexpr double kLowest = 0.01, kHighest = 10;

// Reads a number typed with a comma or a dot, spaces between digits allowed: "1 234,5" becomes
// 1234.5. Empty text and "1.234,5", which ends up with two dots, give no value.
std::optional<double> typedValue(const QString &text)
{
    QString dotted = text.trimmed();
    dotted.replace(QLatin1Char(','), QLatin1Char('.'));
    dotted.remove(QLatin1Char(' '));
    bool ok = false;
    const double value = dotted.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Fifteen significant digits keep binary rounding noise out of the cell, and trailing zeros are
// dropped: 1.0 shows as "1" and 1.25 as "1,25", which typedValue reads back.
QString valueText(double value)
{
    return QString::number(value, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

KBordereau::KBordereau(EstimateContext &estimate, const QString &taskCode, QWidget *parent)
    : QDialog(parent), m_estimate(estimate), m_taskCode(taskCode)
{
    setWindowTitle(msg(1611));
    setObjectName(QStringLiteral("KBordereau"));
    m_grid = new QTableWidget(5, 2, this);
    m_grid->setHorizontalHeaderLabels({msg(2077), msg(1602)});
    m_grid->horizontalHeader()->setSectionResizeMode(kLabelColumn, QHeaderView::Stretch);
    m_grid->setColumnWidth(kValueColumn, 90);
    const int captions[] = {340, 143, 192, 1297, 405};
    auto *buttons = new QHBoxLayout;
    for (int k = 0; k < 5; ++k) {
        m_buttons[size_t(k)] = new QPushButton(msg(captions[k]), this);
        buttons->addWidget(m_buttons[size_t(k)]);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    m_buttons[0]->setDefault(true);
    connect(m_buttons[0], &QPushButton::clicked, this, &KBordereau::accepted);
    connect(m_buttons[1], &QPushButton::clicked, this, &QDialog::reject);
    connect(m_buttons[2], &QPushButton::clicked, this, &KBordereau::copyRows);
    connect(m_buttons[3], &QPushButton::clicked, this, &KBordereau::pasteRows);
    // The transfer works on the rows as they stand in the grid, checked but not yet written to
    // this task. A wrong row stops it before the second dialog opens.
    connect(m_buttons[4], &QPushButton::clicked, this, [this] {
        BillCoefficients checked;
        if (check(checked)) {
            TransferCoeffs transfer(m_estimate, checked, this);
            transfer.exec();
        }
    });
    // With this bit set, copy, paste and transfer are disabled; OK and cancel still work.
    const bool shared = estimate.window().EnvirWord & 0x4000;
    for (int k = 2; k <= 4; ++k)
        m_buttons[size_t(k)]->setEnabled(!shared);
    const BillCoefficients stored = GetCoeffForBordereau(estimate, taskCode);
    // Every cell gets an item here, which the other methods count on when they read item() without
    // a null test. A stored value out of range, such as 0, is shown as 1, so the values at least
    // pass check when the dialog opens.
    for (int n = 0; n < 5; ++n) {
        const double value = stored.values[size_t(n)];
        m_grid->setItem(n, kLabelColumn, new QTableWidgetItem(stored.labels[size_t(n)].trimmed()));
        m_grid->setItem(n, kValueColumn,
                        new QTableWidgetItem(valueText(value >= kLowest && value <= kHighest ? value : 1.0)));
        m_grid->item(n, kValueColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    resize(520, 260);
    estimate.SetNeedToSave();
}

// Fills the coefficients row by row and stops at the first wrong one. On false the earlier rows
// are already filled in, so the result may be used only on true.
bool KBordereau::check(BillCoefficients &coefficients)
{
    for (int n = 0; n < 5; ++n) {
        // Rows count from 0 in the grid but from 1 in the messages.
        const QString head = msg(2528) + QStringLiteral(" %1.\r").arg(n + 1);
        const std::optional<double> value = typedValue(m_grid->item(n, kValueColumn)->text());
        if (!value || *value < kLowest || *value > kHighest) {
            showMessage(head + msg(6499), MessageIcon::Exclamation, msg(1611));
            m_grid->setCurrentCell(n, kValueColumn);
            m_grid->setFocus();
            return false;
        }
        const QString label = m_grid->item(n, kLabelColumn)->text().trimmed();
        if (label.size() > 40) {
            showMessage(head + msg(6530), MessageIcon::Exclamation, msg(1611));
            m_grid->setCurrentCell(n, kLabelColumn);
            m_grid->setFocus();
            return false;
        }
        coefficients.values[size_t(n)] = *value;
        coefficients.labels[size_t(n)] = label;
    }
    return true;
}

// Closes the dialog only after a successful write; a refused row or a database error leaves it
// open with the typed text intact.
void KBordereau::accepted()
{
    BillCoefficients coefficients;
    if (!check(coefficients))
        return;
    // Stays 0 if the write fails before the first coefficient, hence the lower bound of 1 below. A
    // failure at the third gives 3 in the message and grid row 2.
    int handled = 0;
    try {
        WriteBordereauResult(m_estimate, m_taskCode, coefficients, &handled);
    } catch (const db::Error &error) {
        // Nothing was written; the message names the coefficient being written.
        const int n = std::max(handled, 1);
        showMessage(msg(2528) + QStringLiteral(" %1.\r").arg(n) + msg(6642) + QStringLiteral("\r") + error.description(),
                    MessageIcon::Critical, msg(1611));
        m_grid->setCurrentCell(n - 1, kValueColumn);
        m_grid->setFocus();
        return;
    }
    accept();
}

void KBordereau::copyRows()
{
    QStringList rows;
    for (int n = 0; n < 5; ++n)
        rows << m_grid->item(n, kLabelColumn)->text() + QLatin1Char('\t') + m_grid->item(n, kValueColumn)->text();
    QApplication::clipboard()->setText(rows.join(QLatin1Char('\n')));
    m_grid->setFocus();
}

void KBordereau::pasteRows()
{
    // Lines match grid rows by position: a line without exactly two cells leaves its row as it
    // was, and the next line still goes to its own row. Lines past the fifth are ignored, and
    // trimming removes the carriage return of text with CRLF line ends. Values are not checked
    // until OK or transfer.
    const QStringList rows = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    for (int n = 0; n < 5 && n < rows.size(); ++n) {
        const QStringList cells = rows[n].split(QLatin1Char('\t'));
        if (cells.size() != 2)
            continue;
        m_grid->item(n, kLabelColumn)->setText(cells[0].trimmed());
        m_grid->item(n, kValueColumn)->setText(cells[1].trimmed());
    }
    m_grid->setFocus();
}

void Command2_Click(EstimateContext &estimate, QWidget *parent)
{
    QString code;
    try {
        db::Database &database = estimate.WPRObject();
        // The selection in the tree plays no part here: the set is reached through the first task
        // in screen order.
        if (estimate.window().EnvirWord & 0x4000) {
            db::Recordset first = database.openRecordset(
                QStringLiteral("SELECT WPRIndex FROM WordProc ORDER BY WPRPosOnScreen"), {}, db::RecordsetType::Snapshot);
            if (!first.eof())
                code = first.value(0).toString();
        } else {
            tree::TreeModel &catalog = estimate.Catalog();
            const tree::Node node = catalog.selectedNode();
            if (!node)
                return;
            const int position = positionOfNodeKey(catalog.key(node));
            if (positionHasSubTasks(estimate, position)) {
                showMessage(msg(4204) + QStringLiteral("\r\n\r\n") + msg(5316), MessageIcon::Information);
                return;
            }
            // The tree gives a position on screen, but the dialog needs the task's WPRIndex, so
            // the position is looked up first.
            db::Recordset task = database.openRecordset(
                QStringLiteral("SELECT WPRIndex FROM WordProc WHERE WPRPosOnScreen = ?"), {position},
                db::RecordsetType::Snapshot);
            if (!task.eof())
                code = task.value(0).toString();
        }
    } catch (const db::Error &error) {
        showMessage(error.description(), MessageIcon::Critical);
        return;
    }
    // No matching record leaves the code empty, and then no dialog opens.
    if (code.isEmpty())
        return;
    KBordereau dialog(estimate, code, parent);
    dialog.exec();
    estimate.GiveFocusTOActiveControl();
}

} // namespace kz
