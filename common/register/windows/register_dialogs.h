#pragma once
// The small dialogs of the register around the record dialog: the client list
// and its form, the quotations list, and the two questions asked when a
// client or a record does not match the register. Each works on the register
// the record dialog opened and answers through the shared texts
// (ChosenClientNumber, ChosenQuotationNumber, DialogAnswer).

#include "common/register/management_register.h"

#include <QDialog>

class QLineEdit;
class QComboBox;
class QTableWidget;
class QPushButton;

namespace kz {

// The boxes of a client, in the order the record dialog's client frame and
// the client form show them: the client field they edit, their caption
// message and the longest text the register keeps.
struct ClientBox
{
    int index, label, length;
};
inline constexpr ClientBox kClientBoxes[] = {{6, 4884, 15}, {0, 2415, 50}, {2, 5302, 55}, {1, 870, 150}, {7, 1589, 10},
                                             {8, 6713, 80}, {3, 6259, 20}, {4, 2778, 20}, {5, 2332, 40}};

// The client chosen in the client list; empty when none.
extern QString ChosenClientNumber;
// The virtual number of the quotation chosen in the quotations list; 0 when none.
extern double ChosenQuotationNumber;

// The clients of the register: search, sort, choose, create, modify, delete,
// read from and write to a workbook.
class ClientList : public QDialog
{
    Q_OBJECT
public:
    ClientList(reg::ManagementRegister &reg, bool canManageCustomers, QWidget *owner = nullptr);

    void choose();
    void newClient();
    void modifyClient();
    void deleteClient();
    void importClients();
    void exportClients();
    void sortBy(int column);
    // The search box's text changed: the first client, in the list's order,
    // whose sorted column begins with it becomes current.
    void search(const QString &typed);
    int rowCount() const;

private:
    void reload(const QString &current = {});
    QString currentNumber() const;

    reg::ManagementRegister &m_register;
    QTableWidget *m_grid = nullptr;
    QLineEdit *m_search = nullptr;
    QList<reg::ClientRow> m_rows;
    int m_sortColumn = 0;
    bool m_typing = false;
};

// The form of one client: `row` filled in for a modification, empty for a new one.
class GetNewClient : public QDialog
{
    Q_OBJECT
public:
    GetNewClient(reg::ManagementRegister &reg, const std::optional<reg::ClientRow> &row, QWidget *owner = nullptr);
    // Saves (new or modified); stays open on a refusal.
    void save();
    QString savedNumber() const { return m_saved; }

private:
    reg::ManagementRegister &m_register;
    QString m_previousNumber, m_saved;
    QLineEdit *m_fields[9] = {};
    QComboBox *m_civility = nullptr;
};

// The quotations of the register that have a number, in quotation-number
// order, or by title after a click on its heading.
class QuotationsList : public QDialog
{
    Q_OBJECT
public:
    QuotationsList(reg::ManagementRegister &reg, QWidget *owner = nullptr);
    void choose();

private:
    void fill();

    QTableWidget *m_grid = nullptr;
    QList<reg::QuotationRow> m_rows;
};

// "The client number is registered with other details": USEDATABASE,
// UPDATEDATABASE or empty in DialogAnswer.
class ExistingCustomer : public QDialog
{
    Q_OBJECT
public:
    explicit ExistingCustomer(QWidget *owner = nullptr);
};

// "The record is not in the register": APPENDQUOTE, REPLACEQUOTE (while a
// replacement is chosen), OTHERDATABASE, OPENANYWAY or empty in DialogAnswer.
// The caller puts the register's path into DialogAnswer before showing it.
class NoEstimate : public QDialog
{
    Q_OBJECT
public:
    // `title` and `setNumber` are the record dialog's title and the way to
    // give it the replaced quotation's number.
    NoEstimate(reg::ManagementRegister &reg, const QString &title, std::function<void(const QString &)> setNumber,
               QWidget *owner = nullptr);
    void replaceQuotation();

private:
    reg::ManagementRegister &m_register;
    QString m_path, m_title;
    std::function<void(const QString &)> m_setNumber;
};

// Shows a refusal; an engine error while writing the register says the
// register was left unchanged.
void showRefusal(const reg::Refusal &refusal, const QString &registerPath);
void showRegisterError(const QString &registerPath, const QString &engineText);

} // namespace kz
