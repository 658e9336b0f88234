/*
 * Lets the user edit codes and values in a grid whose own editing is switched off. The constructor
 * builds the widgets and fills them from the hand-off file; from then on the grid's key presses go
 * through eventFilter, which passes navigation keys on, clears a cell on Delete and gives the rest
 * to typed. The cell texts are the working copy until confirm pads them to fixed widths and writes
 * them back to the same path. Cancelling goes straight to reject and writes nothing.
 */
#include "code_table_dialog.h"

#include "maintenance/core/conversion_definition.h"

#include "common/message_table.h"
#include "common/number_text.h"
#include "common/separators.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTableWidget>

namespace kz::maint {

CodeTableDialog::CodeTableDialog(CodeTableKind kind, const QString &handOffPath, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint),
      m_kind(kind), m_path(handOffPath)
{
    const bool units = kind == CodeTableKind::Units;
    setObjectName(units ? QStringLiteral("UnitsForm") : QStringLiteral("OffPricesForm"));
    setWindowTitle(msg(units ? 6223 : 6222));
    auto *box = new QGridLayout(this);
    m_grid = new QTableWidget(kCodeTableEntries, 3);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    if (units) {
        m_grid->setHorizontalHeaderLabels({QLatin1Char(' ') + msg(4876), msg(482), msg(6605)});
    } else {
        // One heading over the whole grid.
        m_grid->horizontalHeader()->hide();
        box->addWidget(new QLabel(QLatin1Char(' ') + msg(4877)), 0, 0, 1, 4);
    }
    // Whole-number division gives widths of 20, 73 and 58 pixels; the stretched last section then
    // lets the third column fill what is left of the grid.
    m_grid->setColumnWidth(0, 300 / 15);
    m_grid->setColumnWidth(1, 1100 / 15);
    m_grid->setColumnWidth(2, 870 / 15);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->installEventFilter(this);
    box->addWidget(m_grid, 1, 0, 1, 4);
    for (int i = 0; i < 2; ++i) {
        m_zone[i] = new QLineEdit;
        m_zone[i]->setObjectName(QStringLiteral("MaskEdBox_%1").arg(i));
        m_zone[i]->setMaxLength(4);
        // Typing 1234 leaves 123: the validator refuses the fourth digit before the length limit
        // of 4 comes into play.
        m_zone[i]->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")),
                                                                m_zone[i]));
        // A text holding anything but digits empties the box.
        connect(m_zone[i], &QLineEdit::textChanged, this, [this, i](const QString &text) {
            static const QRegularExpression other(QStringLiteral("[^0-9]"));
            if (text.trimmed().contains(other))
                m_zone[i]->clear();
        });
    }
    // Both zone boxes as wide, room for their three digits: the layout would
    // otherwise squeeze the first beside its long caption.
    const int zoneWidth = m_zone[0]->fontMetrics().horizontalAdvance(QStringLiteral("0000"))
                          + 2 * m_zone[0]->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8;
    for (QLineEdit *zone : m_zone)
        zone->setFixedWidth(zoneWidth);
    box->addWidget(new QLabel(msg(units ? 4063 : 4061)), 2, 0);
    box->addWidget(m_zone[0], 2, 1);
    box->addWidget(new QLabel(msg(3661)), 2, 2);
    box->addWidget(m_zone[1], 2, 3);
    auto *ok = new QPushButton(msg(460));
    ok->setObjectName(QStringLiteral("Command_0"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(msg(143));
    cancel->setObjectName(QStringLiteral("Command_1"));
    box->addWidget(ok, 3, 2);
    box->addWidget(cancel, 3, 3);
    connect(ok, &QPushButton::clicked, this, &CodeTableDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    CodeTable table;
    readCodeTableHandOff(m_path, table);
    for (int row = 0; row < kCodeTableEntries; ++row) {
        auto *number = new QTableWidgetItem(QStringLiteral("%1").arg(row + 1, 2, 10, QLatin1Char('0')));
        number->setTextAlignment(Qt::AlignCenter);
        m_grid->setItem(row, 0, number);
        // confirm pads the stored texts with blanks; untrimmed, newly typed characters would land
        // behind that padding.
        m_grid->setItem(row, 1, new QTableWidgetItem(table.entries[row].code.trimmed()));
        auto *value = new QTableWidgetItem(table.entries[row].value.trimmed());
        value->setTextAlignment(units ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        m_grid->setItem(row, 2, value);
    }
    // A bound of 0 is shown as an empty box, not as "0".
    m_zone[0]->setText(table.from == 0 ? QString() : QString::number(table.from));
    m_zone[1]->setText(table.to == 0 ? QString() : QString::number(table.to));
    // Starts in the code column, where typing is accepted; in column 0 a typed key just beeps.
    m_grid->setCurrentCell(0, 1);
    resize(420, 480);
}

// Returning true keeps a key from the grid, which would otherwise use letters to search its cells.
// Keys for moving, confirming or closing take their normal way, and so do the events of other
// widgets.
bool CodeTableDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_grid || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const int column = m_grid->currentColumn();
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return QDialog::eventFilter(watched, event);
    case Qt::Key_Delete:
        // Shift+Delete, or Delete in the number column, changes nothing, but the key is still
        // consumed.
        if (!(key->modifiers() & Qt::ShiftModifier) && (column == 1 || column == 2) && m_grid->currentItem())
            m_grid->currentItem()->setText(QString());
        return true;
    default:
        typed(column, key->text(), key->key());
        return true;
    }
}

void CodeTableDialog::typed(int column, const QString &text, int key)
{
    QTableWidgetItem *cell = m_grid->currentItem();
    if (column != 1 && column != 2) {
        QApplication::beep();
        return;
    }
    if (!cell)
        return;
    QString current = cell->text();
    // Counting without blanks empties a cell that shows a single character even if spaces surround
    // it. Otherwise the last character goes, so "12" becomes "1".
    if (key == Qt::Key_Backspace) {
        cell->setText(current.trimmed().size() <= 1 ? QString() : current.left(current.size() - 1));
        return;
    }
    // A key that brings no text, such as Shift pressed alone, stops here.
    if (text.size() != 1)
        return;
    const ushort code = text.at(0).unicode();
    if (column == 2 && m_kind == CodeTableKind::Discounts) {
        // Digits and the local decimal separator ("." and "," both stand for it).
        const bool separator = code == '.' || code == ',';
        if (!separator && !(code >= '0' && code <= '9'))
            return;
        // The limit is tested before the key is added: 1234567,89 already has ten characters, so a
        // further digit beeps.
        if (current.trimmed().size() >= 10) {
            QApplication::beep();
            return;
        }
        current += separator ? DecimalSeparator : text;
        // Keeps the first separator and removes later ones behind it: with a comma as separator,
        // "1,2," goes back to "1,2", and a 3 then gives "1,23". Cutting at first + 1 counts on a
        // separator one character long.
        const qsizetype first = current.indexOf(DecimalSeparator);
        if (first >= 0)
            current = current.left(first + 1) + current.mid(first + 1).remove(DecimalSeparator);
        // Typing .5 passes through "0," and ends as "0,5".
        if (current.startsWith(DecimalSeparator))
            current.prepend(QLatin1Char('0'));
        cell->setText(current);
        return;
    }
    // Codes 91 to 96, such as '[' and '_', are dropped, as are control characters like the one
    // Ctrl+C produces. No length limit applies here; confirm cuts the text.
    if ((code >= 32 && code <= 90) || (code >= 97 && code <= 254))
        cell->setText(current + text);
}

// Relies on the constructor having put an item in each cell, since item() is used without a null
// check. left() cuts and leftJustified() pads, so a field gets its exact width.
void CodeTableDialog::confirm()
{
    CodeTable table;
    for (int row = 0; row < kCodeTableEntries; ++row) {
        table.entries[row].code = m_grid->item(row, 1)->text().left(kCodeLength).leftJustified(kCodeLength);
        table.entries[row].value =
            m_grid->item(row, 2)->text().left(kCodeValueLength).leftJustified(kCodeValueLength);
    }
    table.from = int(ValueOfLocalNumber(m_zone[0]->text()));
    table.to = int(ValueOfLocalNumber(m_zone[1]->text()));
    // A zone entered as 30 to 20 is stored as 20 to 30.
    if (table.to < table.from)
        std::swap(table.from, table.to);
    // Written before accept(), so the caller finds the new table once the dialog reports
    // acceptance.
    writeCodeTableHandOff(m_path, table, true);
    accept();
}

} // namespace kz::maint
