/*
 * Asks the user to pick one entry from a list and turns the outcome into a plain value. Both ask
 * functions build a ChoiceDialog on the stack, run it modally and read the selection only after it
 * was accepted. Cancelling has a result of its own in each, while accepting without a selection
 * gives an empty text for headings and the first sheet for sheets.
 */
#include "conversion_dialogs.h"

#include "conversion/core/conversion_sheet.h"

#include "common/message_table.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace kz::conversion {

namespace {
// Message numbers, turned into texts by msg() when a dialog is built.
constexpr int kHeadingsCaption = 2085;
constexpr int kSheetChoiceCaption = 5923;
constexpr int kSheetChoiceLabel = 1337;
constexpr int kOk = 340;
constexpr int kSheetOk = 460;
constexpr int kCancel = 143;
} // namespace

ChoiceDialog::ChoiceDialog(const QString &objectName, const QString &caption, const QString &label,
                           const QStringList &choices, int okMessage, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    // askHeading passes no label, and the list then starts at the top.
    if (!label.isEmpty()) {
        auto *text = new QLabel(label, this);
        text->setObjectName(QStringLiteral("Label1"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        layout->addWidget(text);
    }
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->addItems(choices);
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(okMessage), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Command1"));
    // As the default button, OK also answers Enter pressed in the list.
    ok->setDefault(true);
    buttons->addButton(msg(kCancel).remove(QLatin1Char('&')), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("Command2"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

int ChoiceDialog::chosenRow() const
{
    // Being current is not enough: Qt can make the first item current when the list gets the
    // focus, without selecting it. Such an item must not count as a choice.
    return m_list->currentItem() && m_list->currentItem()->isSelected() ? m_list->currentRow() : -1;
}

QString ChoiceDialog::chosenText() const
{
    const int row = chosenRow();
    return row >= 0 ? m_list->item(row)->text().trimmed() : QString();
}

std::optional<QString> askHeading(bool minuteSheet, QWidget *over)
{
    QStringList headings;
    for (int message : headingChoices(minuteSheet))
        headings << msg(message);
    ChoiceDialog dialog(QStringLiteral("FieldsNames"), msg(kHeadingsCaption), {}, headings, kOk, over);
    if (over) {
        // The size is settled before the dialog is shown, since the centring below needs it.
        dialog.adjustSize();
        const QRect place = over->geometry();
        // A dialog is placed in screen coordinates, hence the mapping of the corner of `over`.
        // With `over` 1000 wide and the dialog 300, it starts 350 from the left edge.
        dialog.move(over->mapToGlobal(QPoint(0, 0))
                    + QPoint((place.width() - dialog.width()) / 2, (place.height() - dialog.height()) / 2));
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenText();
}

int askSheetNumber(const QStringList &sheetNames, QWidget *parent)
{
    ChoiceDialog dialog(QStringLiteral("ListOut"), msg(kSheetChoiceCaption), msg(kSheetChoiceLabel), sheetNames,
                        kSheetOk, parent);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // Row 2 gives sheet 3; no selection gives max(-1, 0) + 1 = 1, so 0 is left to mean cancelled.
    return std::max(dialog.chosenRow(), 0) + 1;
}

} // namespace kz::conversion
