/*
 * Keeps a combo box over the active cell of the environment grid when that cell takes its value
 * from a list. follow() places and fills it, the key and focus handlers record a choice in
 * m_chosen, and finish() commits that choice to the cell remembered by follow(). finish() ends by
 * calling follow() again, because the commit may have changed what the active cell offers.
 */
#include "environment_chooser.h"

#include "estimating/environment/environment_rate_sheets.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "platform/db/error.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

namespace kz {

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kMinimumWidth = 90; // pixels: room for the longest unit name

} // namespace

EnvironmentChooser::EnvironmentChooser(EstimateContext &estimate, sheet::SheetView &view)
    : QComboBox(&view), m_estimate(estimate), m_view(view)
{
    setObjectName(QStringLiteral("Combo1"));
    setEditable(false);
    hide();
    connect(this, &QComboBox::textActivated, this, [this](const QString &text) { picked(text); });
}

void EnvironmentChooser::follow()
{
    const int sheetNumber = m_view.sheet();
    const int row = m_view.activeRow();
    const int column = m_view.activeColumn();
    std::optional<QStringList> entries;
    // While the cell is being typed into, its chooser stays hidden.
    try {
        if (!m_view.isEditing())
            entries = EnvironmentChooserEntries(m_estimate, sheetNumber, row, column);
    } catch (const db::Error &) {
    }
    const sheet::RangeRect cell = m_view.rangeToTwips(sheet::Area{row, column, row, column});
    if (!entries || !cell.shown) {
        hide();
        return;
    }
    m_filling = true;
    m_sheet = sheetNumber;
    m_row = row;
    m_column = column;
    clear();
    addItems(*entries);
    const QString text = m_view.workbook()->text(sheetNumber, row, column);
    // Matching ignores case. A cell text that is not among the entries gives -1, so nothing is
    // selected, but m_chosen still holds that text and leaving the list commits it unchanged.
    setCurrentIndex(findText(text.trimmed(), Qt::MatchFixedString));
    m_chosen = text;
    // Twips become pixels at 15 to 1: a cell 600 twips wide is 40 pixels, raised to the minimum of
    // 90.
    const int height = std::max(cell.height / kTwipsPerPixel, sizeHint().height());
    setGeometry(cell.left / kTwipsPerPixel, cell.top / kTwipsPerPixel,
                std::max(cell.width / kTwipsPerPixel, kMinimumWidth), height);
    show();
    raise();
    m_filling = false;
}

bool EnvironmentChooser::takeTypedCharacter(QChar typed)
{
    if (isHidden())
        return false;
    if (typed == QLatin1Char(' ')) {
        setFocus();
        return true;
    }
    for (int i = 0; i < count(); ++i) {
        // The typed letter is uppercased before a case-sensitive comparison, so "h" finds an entry
        // beginning with "H". The pick is committed later, by finish().
        if (itemText(i).startsWith(typed.toUpper())) {
            setCurrentIndex(i);
            m_chosen = itemText(i);
            setFocus();
            return true;
        }
    }
    return false;
}

void EnvironmentChooser::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_keyBrowsing = false;
        m_chosen = currentText();
        finish();
        return;
    case Qt::Key_Escape:
        m_keyBrowsing = false;
        m_chosen = m_view.workbook()->text(m_sheet, m_row, m_column);
        setCurrentIndex(findText(m_chosen.trimmed(), Qt::MatchFixedString));
        finish();
        return;
    default:
        // Set before the base class handles the key, because an arrow key makes it call picked()
        // from inside this call, which must then record the entry without committing.
        m_keyBrowsing = true;
        QComboBox::keyPressEvent(event);
    }
}

void EnvironmentChooser::keyReleaseEvent(QKeyEvent *event)
{
    m_keyBrowsing = false;
    QComboBox::keyReleaseEvent(event);
}

void EnvironmentChooser::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    // The list's own drop-down takes the focus while it is open.
    if (event->reason() == Qt::PopupFocusReason || isHidden())
        return;
    m_keyBrowsing = false;
    finish();
}

// A click on an entry, or an entry reached with the arrow keys.
void EnvironmentChooser::picked(const QString &text)
{
    if (m_filling)
        return;
    m_chosen = text;
    if (!m_keyBrowsing)
        finish();
}

void EnvironmentChooser::finish()
{
    // Hiding the list and moving the focus can bring another focus-out event, which must not
    // commit a second time.
    if (m_finishing)
        return;
    const QScopedValueRollback finishing(m_finishing, true);
    try {
        if (EnvironmentChooserCommit(m_estimate, m_sheet, m_row, m_column, m_chosen))
            m_estimate.SetNeedToSave();
    } catch (const db::Error &error) {
        ReportOperationFailure(error.number(), error.description());
    }
    hide();
    m_view.refresh();
    m_view.setFocus();
    follow();
}

} // namespace kz
