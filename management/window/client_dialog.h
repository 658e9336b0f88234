#pragma once
// The form of one client of the register: its number, company, contact (a
// civility and a name), address (street, post code, town), telephone, fax
// and e-mail. OK saves it (a new client, or the row it was opened on, its
// new number followed by the quotations naming it); a refusal keeps the form
// open with what was typed.

#include "common/register/management_register.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;

namespace kz::mgt {

class ClientDialog : public QDialog
{
    Q_OBJECT
public:
    ClientDialog(reg::ManagementRegister &reg, const std::optional<reg::ClientRow> &row, QWidget *parent = nullptr);
    void save();
    // The number the client was saved under; empty until saved.
    const QString &savedNumber() const { return m_saved; }

private:
    reg::ManagementRegister &m_register;
    QString m_previousNumber, m_saved;
    QLineEdit *m_fields[9] = {};
    QComboBox *m_civility = nullptr;
};

} // namespace kz::mgt
