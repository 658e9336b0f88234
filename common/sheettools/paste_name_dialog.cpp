/*
 * Lets the user choose one name from a list, either from a workbook's defined names or from write
 * names handed in by the caller. Both constructors go through build(), which creates the list, the
 * buttons and the layout, so whatever touches those must come after it. The choice reaches the
 * caller through chosenName(), which accept() fills just before the dialog closes.
 */
#include "paste_name_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/sheet/workbook.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz {

QStringList pastableNames(const sheet::Workbook &book)
{
    const QString hidden = msg(6980).left(6);
    QStringList names;
    for (int n = 1; n <= book.nameCount(); ++n) {
        const QString name = book.nameAt(n).trimmed();
        // Short names are padded to six characters before the comparison, so "AB" is compared as
        // "AB" and four spaces. The comparison minds the case, and an empty message hides nothing.
        if (hidden.isEmpty() || name.leftJustified(6, QLatin1Char(' ')).left(6) != hidden)
            names << name;
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

PasteNameDialog::PasteNameDialog(const sheet::Workbook &book, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasteName"));
    build(pastableNames(book), 1630, 179);
}

PasteNameDialog::PasteNameDialog(const QStringList &writeNames, const QString &reference, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PasteNameToWrite"));
    build(writeNames, 3588, 294);
    // The cast holds because build() has just installed a QVBoxLayout; index 0 puts the reference
    // above the list.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->insertWidget(0, new QLabel(reference, this));
    m_list->sortItems();
    m_list->setCurrentRow(0);
}

void PasteNameDialog::build(const QStringList &names, int caption, int okCaption)
{
    setWindowTitle(msg(caption).remove(QLatin1Char('&')));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->addItems(names);
    auto *buttons = new QDialogButtonBox;
    m_ok = buttons->addButton(msg(okCaption), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("Command1"));
    m_ok->setDefault(true);
    buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    // accept() is virtual, so OK and a double click both reach the override below with its check
    // for an empty choice.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

void PasteNameDialog::choose(const QString &name)
{
    // A name that is not listed leaves the selection as it was.
    const QList<QListWidgetItem *> items = m_list->findItems(name, Qt::MatchExactly);
    if (!items.isEmpty())
        m_list->setCurrentItem(items.first());
}

void PasteNameDialog::accept()
{
    const QListWidgetItem *item = m_list->currentItem();
    const QString name = item ? item->text().trimmed() : QString();
    // No current item and a blank name are refused alike, and the dialog stays open.
    if (name.isEmpty()) {
        showMessage(msg(859), MessageIcon::Exclamation, msg(5270));
        return;
    }
    m_chosen = name;
    QDialog::accept();
}

} // namespace kz
