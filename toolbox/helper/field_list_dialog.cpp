/*
 * Lets the user compose the stored field list with two list boxes and the buttons between them.
 * The constructor fills one box with the names of all known fields and the other with the stored
 * list; adding and removing change only the second box. Nothing reaches the file until record()
 * writes the content of that box, so closing the dialog otherwise drops the changes. The list last
 * used decides whether the add or the remove button is enabled.
 */
#include "toolbox/helper/field_list_dialog.h"

#include "toolbox/helper/article_fields.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace kz::toolbox {

namespace {

constexpr int kCaption = 1461;
constexpr int kAvailableHeading = 1463;
constexpr int kChosenHeading = 1462;
constexpr int kAdd = 127;
constexpr int kRemove = 600;
constexpr int kOk = 460;
constexpr int kClose = 802;

} // namespace

FieldListDialog::FieldListDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SetFD"));
    setWindowTitle(msg(kCaption));
    auto *layout = new QGridLayout(this);
    // The chosen fields on the left: "<<" brings one in, ">>" takes it out.
    layout->addWidget(new QLabel(msg(kChosenHeading), this), 0, 0);
    layout->addWidget(new QLabel(msg(kAvailableHeading), this), 0, 2);
    m_available = new QListWidget(this);
    m_available->setObjectName(QStringLiteral("List1"));
    m_chosen = new QListWidget(this);
    m_chosen->setObjectName(QStringLiteral("List2"));
    layout->addWidget(m_chosen, 1, 0, 4, 1);
    layout->addWidget(m_available, 1, 2, 4, 1);
    auto button = [this, layout](int message, const char *name, int row) {
        auto *pushButton = new QPushButton(msg(message), this);
        pushButton->setObjectName(QString::fromLatin1(name));
        // Dialog buttons are auto-default in Qt; turned off, the Enter key in a list does not
        // press one of them.
        pushButton->setAutoDefault(false);
        layout->addWidget(pushButton, row, 1);
        return pushButton;
    };
    m_add = button(kAdd, "Command1", 1);
    m_remove = button(kRemove, "Command2", 2);
    m_ok = button(kOk, "Command3", 3);
    m_close = button(kClose, "Command4", 4);
    connect(m_add, &QPushButton::clicked, this, &FieldListDialog::addSelected);
    connect(m_remove, &QPushButton::clicked, this, &FieldListDialog::removeSelected);
    connect(m_ok, &QPushButton::clicked, this, &FieldListDialog::record);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_available, &QListWidget::itemDoubleClicked, this, &FieldListDialog::addSelected);
    connect(m_chosen, &QListWidget::itemDoubleClicked, this, &FieldListDialog::removeSelected);
    // Focus events go to the lists themselves, so the dialog sees them only through an event
    // filter.
    m_available->installEventFilter(this);
    m_chosen->installEventFilter(this);
    // A click in a list gives it the focus; its choice of an entry counts the same.
    connect(m_available, &QListWidget::itemPressed, this, [this] { listInUse(true); });
    connect(m_chosen, &QListWidget::itemPressed, this, [this] { listInUse(false); });
    m_remove->setEnabled(false);

    QStringList names;
    for (const ArticleField &field : articleFields())
        names << msg(field.message);
    // Sorted by the displayed text, so the order depends on the message file. The chosen list
    // below is left unsorted, since its order is the order of the columns.
    names.sort(Qt::CaseInsensitive);
    m_available->addItems(names);
    m_chosen->addItems(readFieldList());
}

bool FieldListDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Only focus entering a list switches the buttons. When the focus moves on to a button
        // nothing changes, so the button the user is about to press stays enabled. The event is
        // then passed on and not consumed.
        if (watched == m_available || watched == m_chosen)
            listInUse(watched == m_available);
    }
    return QDialog::eventFilter(watched, event);
}

void FieldListDialog::listInUse(bool available)
{
    m_add->setEnabled(available);
    m_remove->setEnabled(!available);
}

QStringList FieldListDialog::chosenFields() const
{
    QStringList fields;
    for (int row = 0; row < m_chosen->count(); ++row)
        fields << m_chosen->item(row)->text();
    return fields;
}

void FieldListDialog::addSelected()
{
    // Appended at the end without a look for duplicates: a field added twice gives two equal
    // columns. The source list keeps its entry.
    if (const QListWidgetItem *item = m_available->currentItem())
        m_chosen->addItem(item->text());
}

void FieldListDialog::removeSelected()
{
    const int row = m_chosen->currentRow();
    // takeItem hands the item's ownership to the caller, so it has to be deleted here.
    if (row >= 0)
        delete m_chosen->takeItem(row);
}

void FieldListDialog::record()
{
    QString error;
    if (!writeFieldList(chosenFields(), &error)) {
        showMessage(fieldListPath() + QStringLiteral("\n\n") + error, MessageIcon::Critical);
        return;
    }
    accept();
}

} // namespace kz::toolbox
