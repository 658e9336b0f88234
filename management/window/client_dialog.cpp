/*
 * Fills nine text boxes and a civility list from a client row, or leaves them blank for a new
 * client, and writes them back through the register. The row keeps address and contact as single
 * texts, so the constructor splits them and save() joins them again. The number the row was opened
 * with is kept apart from the box, so that save() can pass both the old and the new one.
 */
#include "client_dialog.h"

#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace kz::mgt {

namespace {

// The boxes in the form's order: object name, caption, longest text.
struct Box
{
    const char *name;
    int caption, length;
};
// The enum below, the loops and the texts array in the constructor index by this order, so a box
// added or moved here must be changed there as well.
constexpr Box kBoxes[9] = {{"clientNumber", 4884, 15},   {"clientCompany", 2415, 50}, {"clientContact", 5302, 55},
                           {"clientAddress", 870, 150},  {"clientPostCode", 1589, 10}, {"clientTown", 6713, 80},
                           {"clientTelephone", 6259, 20}, {"clientFax", 2778, 20},     {"clientEmail", 2332, 40}};
enum { Number, Company, Contact, Street, PostCode, Town, Telephone, Fax, Email };
constexpr int kNumberNeeded = 4228;

} // namespace

ClientDialog::ClientDialog(reg::ManagementRegister &reg, const std::optional<reg::ClientRow> &row, QWidget *parent)
    : QDialog(parent), m_register(reg)
{
    setObjectName(QStringLiteral("ClientDialog"));
    setWindowTitle(msg(1554));
    auto *form = new QFormLayout(this);
    m_civility = new QComboBox(this);
    m_civility->setObjectName(QStringLiteral("clientCivility"));
    m_civility->addItems(reg::civilities());
    for (int i = 0; i < 9; ++i) {
        m_fields[i] = new QLineEdit(this);
        m_fields[i]->setObjectName(QString::fromLatin1(kBoxes[i].name));
        // The limit also cuts texts set by the program, so a longer stored value appears
        // shortened.
        m_fields[i]->setMaxLength(kBoxes[i].length);
        // The civility shares the contact's line and has no entry of its own in kBoxes.
        if (i == Contact) {
            auto *contact = new QHBoxLayout;
            contact->addWidget(m_civility);
            contact->addWidget(m_fields[i], 1);
            form->addRow(msg(kBoxes[i].caption), contact);
        } else {
            form->addRow(msg(kBoxes[i].caption), m_fields[i]);
        }
    }
    if (row) {
        m_previousNumber = row->number.trimmed();
        const reg::Address address = reg::splitAddress(row->address);
        const reg::Contact contact = reg::splitContact(row->contactName);
        const QString texts[9] = {row->number.trimmed(), row->company.trimmed(), contact.name, address.street, address.postCode,
                                  address.town, row->telephone.trimmed(), row->telefax.trimmed(), row->email.trimmed()};
        for (int i = 0; i < 9; ++i)
            m_fields[i]->setText(texts[i]);
        // The match ignores case. A civility not in the list gives -1, which max turns into the
        // first entry, and OK then saves that one.
        if (!contact.civility.isEmpty())
            m_civility->setCurrentIndex(std::max(0, m_civility->findText(contact.civility, Qt::MatchFixedString)));
    }
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(460), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("clientOk"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(msg(143), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("clientCancel"));
    // OK goes to save() and not straight to accept(), so the form can stay open after a failure.
    connect(ok, &QPushButton::clicked, this, &ClientDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    form->addRow(buttons);
}

// Only the number is required; the other boxes may be empty.
void ClientDialog::save()
{
    const QString number = m_fields[Number]->text().trimmed();
    if (number.isEmpty()) {
        showMessage(msg(kNumberNeeded), MessageIcon::Exclamation);
        m_fields[Number]->setFocus();
        return;
    }
    reg::ClientRow row;
    row.number = number;
    row.company = m_fields[Company]->text().trimmed();
    row.address = reg::joinAddress({m_fields[Street]->text(), m_fields[PostCode]->text(), m_fields[Town]->text()});
    row.contactName = reg::joinContact({m_civility->currentText(), m_fields[Contact]->text().trimmed()});
    row.telephone = m_fields[Telephone]->text().trimmed();
    row.telefax = m_fields[Fax]->text().trimmed();
    row.email = m_fields[Email]->text().trimmed();
    try {
        // For a new client m_previousNumber is empty; otherwise it names the row being changed,
        // even when the number was edited.
        m_register.saveClient(row, m_previousNumber);
    } catch (const reg::Refusal &refusal) {
        showMessage(reg::refusalText(refusal, m_register.location()), MessageIcon::Exclamation);
        m_fields[Number]->setFocus();
        return;
    } catch (const db::Error &error) {
        showMessage(error.description(), MessageIcon::Critical);
        return;
    }
    // Set only once the register has taken the row, and before accept() returns control to the
    // caller.
    m_saved = number;
    accept();
}

} // namespace kz::mgt
