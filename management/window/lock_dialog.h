#pragma once
// The markers beside a register, set by the person in charge: may the users
// of the main program manage clients, and is the identification of recorded
// quotations locked in the main program's record dialog.

#include <QDialog>

class QRadioButton;

namespace kz::mgt {

class LockDialog : public QDialog
{
    Q_OBJECT
public:
    LockDialog(const QString &registerLocation, QWidget *parent = nullptr);

private:
    void valid();

    QString m_location;
    QRadioButton *m_identificationFree = nullptr, *m_identificationLocked = nullptr;
    QRadioButton *m_clientsRefused = nullptr, *m_clientsAllowed = nullptr;
};

} // namespace kz::mgt
