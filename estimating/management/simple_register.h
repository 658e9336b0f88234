#pragma once
// The simple register of an estimate (SimpleManage): for users who keep no
// full register of quotations, the record tool edits only the quotation
// number, the title and the client of the estimate. They are stored in the
// estimate's own record; the client also goes into the Client table of the
// register the settings name, when there is one. The dialog can pick a client
// from that register, point the settings at another register, and create a
// new register (on a file, or on a server when its location is typed).

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kz {

class EstimateContext;

class SimpleManage : public QDialog
{
    Q_OBJECT
public:
    SimpleManage(EstimateContext &estimate, QWidget *owner = nullptr);
    ~SimpleManage() override;

    // The buttons.
    void accept() override;  // OK: writes what changed
    void pickClient();       // Command2
    void chooseRegister();   // Command4
    void createRegister();   // Command5

private:
    struct Remembered
    {
        QString clientNumber, company, address, contact, telephone, telefax, email, title, quotationNumber, base;
        bool operator==(const Remembered &) const = default;
    };

    void build();
    void load();
    Remembered current() const;
    bool writeEstimateRecord();
    // false: the dialog stays open (the register could not be opened, or
    // the user cancelled the question about another client).
    bool writeClientIntoRegister();
    void enableButtons(bool enabled);
    QString dialogFolder() const;

    EstimateContext &m_estimate;
    Remembered m_remembered;
    QLineEdit *m_number = nullptr;
    QPlainTextEdit *m_title = nullptr;
    QLineEdit *m_client[9] = {};
    QComboBox *m_sex = nullptr;
    QPushButton *m_pick = nullptr, *m_other = nullptr, *m_create = nullptr, *m_ok = nullptr, *m_cancel = nullptr;
};

} // namespace kz
