/*
 * Two dialogs, one for a sheet's extent and grid lines, one for the iteration limits of circular
 * formulas, with the helpers that read and apply a kept size. SheetGridDialog writes to the
 * workbook and the view itself in apply(), and accept() closes it only if that succeeds. After
 * keepShownSize() the same fields read and write two cells of the first sheet instead of the
 * extent. IterateDialog changes no workbook: it checks the two texts and holds the values for its
 * caller.
 */
#include "sheet_grid_dialog.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/user_prompts.h"
#include "platform/sheet/cell_address.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace kz {

namespace {

constexpr int kMostRows = 65536;
constexpr int kMostColumns = 256;

// Connecting to the virtual QDialog::accept makes OK run the override of the dialog passed in, so
// its checks come before closing.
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

// Where the kept size stands on the first sheet.
constexpr int kKeptRowsRow = 1, kKeptColumnsRow = 2, kKeptSizeColumn = 256;

// Reads one kept number, or 0 for a missing sheet, a cell that is not a number, or a value out of
// range. `below` is itself refused, so a kept 65536 rows or 256 columns reads as 0. Fractions are
// cut: 12.9 gives 12 and 0.5 gives 0.
int keptNumber(const sheet::Workbook &book, int row, int below)
{
    if (book.sheetCount() < 1 || book.cellType(1, row, kKeptSizeColumn) != sheet::CellType::Number)
        return 0;
    const double number = book.number(1, row, kKeptSizeColumn);
    return number > 0 && number < below ? int(number) : 0;
}

} // namespace

KeptShownSize keptShownSize(const sheet::Workbook &book)
{
    return {keptNumber(book, kKeptRowsRow, kMostRows), keptNumber(book, kKeptColumnsRow, kMostColumns)};
}

void applyKeptShownSize(sheet::Workbook &book)
{
    const KeptShownSize kept = keptShownSize(book);
    // The two sizes are independent: a 0 leaves that direction of the sheet as it is.
    if (kept.rows > 0)
        book.setMaxRow(1, kept.rows);
    if (kept.columns > 0)
        book.setMaxColumn(1, kept.columns);
}

SheetGridDialog::SheetGridDialog(sheet::SheetView &view, QWidget *parent) : QDialog(parent), m_view(view)
{
    setWindowTitle(msg(5219));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_rows = new QLineEdit;
    m_rows->setObjectName(QStringLiteral("rows"));
    m_rows->setMaxLength(5);
    // The validator keeps out anything but digits, yet lets through an empty text or 99999;
    // apply() checks the range.
    m_rows->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_rows));
    m_columns = new QComboBox;
    m_columns->setObjectName(QStringLiteral("columns"));
    // Columns are added from 1 up, so the index of an entry is its column less one, which the code
    // below relies on.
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

// Call it after construction and before the dialog is shown. A direction without a kept size goes
// on showing the extent the constructor put there.
void SheetGridDialog::keepShownSize()
{
    m_keepShownSize = true;
    m_grid->setVisible(false);
    const KeptShownSize kept = keptShownSize(*m_view.workbook());
    if (kept.rows > 0)
        m_rows->setText(QString::number(kept.rows));
    if (kept.columns > 0)
        m_columns->setCurrentIndex(kept.columns - 1);
}

void SheetGridDialog::setSize(const QString &rows, int columns, bool gridLines)
{
    m_rows->setText(rows);
    // An extent outside the list is brought to its nearest end: 300 columns selects index 255, the
    // 256th column.
    m_columns->setCurrentIndex(std::clamp(columns, 1, kMostColumns) - 1);
    m_grid->setChecked(gridLines);
}

bool SheetGridDialog::apply()
{
    bool ok = false;
    const int rows = m_rows->text().trimmed().toInt(&ok);
    // An empty text fails the conversion and 70000 fails the range. Both are refused before
    // anything is written.
    if (!ok || rows < 1 || rows > kMostRows) {
        showMessage(msg(5015), MessageIcon::Critical);
        m_rows->setFocus();
        return false;
    }
    sheet::Workbook &book = *m_view.workbook();
    if (m_keepShownSize) {
        // The kept size goes to the first sheet whichever sheet is shown, and no extent changes.
        book.setNumber(1, kKeptRowsRow, kKeptSizeColumn, rows);
        book.setNumber(1, kKeptColumnsRow, kKeptSizeColumn, m_columns->currentIndex() + 1);
        m_view.refresh();
        return true;
    }
    book.setMaxRow(m_view.sheet(), rows);
    book.setMaxColumn(m_view.sheet(), m_columns->currentIndex() + 1);
    // The display is copied, changed and set back so that its other settings survive.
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
    // The limit must be set before the text, since QLineEdit cuts a text to its maximum length:
    // 1000 iterations need a limit of 4.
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
    // A change of 0 is accepted, 0 iterations are not. The results are stored only once both texts
    // are good.
    if (!ok || !changeOk || iterations < 1) {
        showMessage(msg(6641), MessageIcon::Exclamation);
        return;
    }
    m_iterations = iterations;
    m_change = change;
    QDialog::accept();
}

} // namespace kz
