/*
 * Shows the registers of one server folder and reports how the dialog was left. The constructor
 * wires the controls and calls list() at once, so the first folder is read before the dialog
 * appears. list() fills the list and selects its first row; accept() turns the selected row into a
 * location. Picking a register and leaving for files both end as QDialog::Accepted, so a caller
 * has to look at choice() to tell them apart.
 */
#include "register_picker.h"

#include "common/message_table.h"
#include "platform/db/location.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz::mgt {

namespace {
constexpr int kTitle = 9910, kFolderLabel = 9911, kShow = 9912, kNoRegister = 9913, kFiles = 9914;
}

QString serverFolderOf(const QString &location)
{
    const int slash = location.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? location.left(slash) : location;
}

RegisterPicker::RegisterPicker(const QString &serverFolder, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RegisterPicker"));
    setWindowTitle(msg(kTitle));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(msg(kFolderLabel), this));
    m_folder = new QLineEdit(serverFolder, this);
    m_folder->setObjectName(QStringLiteral("pickerFolder"));
    m_folder->setMinimumWidth(360);
    row->addWidget(m_folder, 1);
    auto *show = new QPushButton(msg(kShow), this);
    show->setObjectName(QStringLiteral("pickerShow"));
    // Push buttons in a dialog are auto-default unless told otherwise; this keeps Show from taking
    // Enter away from OK.
    show->setAutoDefault(false);
    row->addWidget(show);
    layout->addLayout(row);
    m_registers = new QListWidget(this);
    m_registers->setObjectName(QStringLiteral("pickerRegisters"));
    layout->addWidget(m_registers, 1);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("pickerState"));
    m_state->setWordWrap(true);
    layout->addWidget(m_state);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("pickerOk"));
    auto *files = buttons->addButton(msg(kFiles), QDialogButtonBox::ActionRole);
    files->setObjectName(QStringLiteral("pickerFiles"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &RegisterPicker::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Calls done() directly because accept() insists on a selected register, and this way out must
    // work with an empty list.
    connect(files, &QPushButton::clicked, this, [this] {
        m_choice = Choice::Files;
        done(QDialog::Accepted);
    });
    connect(show, &QPushButton::clicked, this, &RegisterPicker::list);
    connect(m_folder, &QLineEdit::returnPressed, this, &RegisterPicker::list);
    connect(m_registers, &QListWidget::itemDoubleClicked, this, &RegisterPicker::accept);
    resize(520, 360);
    list();
}

void RegisterPicker::list()
{
    // Cleared before any check, so a refused or failing folder leaves no rows of the previous one
    // to be accepted.
    m_registers->clear();
    m_state->clear();
    const QString folder = m_folder->text().trimmed();
    if (!db::isServerLocation(folder)) {
        m_state->setText(msg(kNoRegister) + QLatin1Char(' ') + folder);
        return;
    }
    try {
        m_registers->addItems(db::listDatabases(folder, {QStringLiteral("*.kzc")}));
    } catch (const db::Error &error) {
        m_state->setText(error.description());
        return;
    }
    if (m_registers->count() == 0)
        m_state->setText(msg(kNoRegister) + QLatin1Char(' ') + folder);
    else
        m_registers->setCurrentRow(0);
}

void RegisterPicker::accept()
{
    // Without a current row the dialog stays open and m_choice keeps its value.
    const QListWidgetItem *item = m_registers->currentItem();
    if (!item)
        return;
    m_location = db::databaseLocation(m_folder->text().trimmed(), item->text());
    m_choice = Choice::Register;
    QDialog::accept();
}

} // namespace kz::mgt
