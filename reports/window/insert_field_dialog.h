#pragma once
// The field list of the layout's report columns ("ID_SpecialField"): the
// fields of the detail lines a report column may sum, by number and shown
// name, handing back the column's token ("FIELD:" and the two-digit number)
// and the field's name.

#include <QDialog>
#include <QTimer>

class QListWidget;

namespace kz::report {

struct ColumnDefinitions;

class InsertFieldDialog : public QDialog
{
    Q_OBJECT
public:
    // `token`: the text of the column's code row, the field it names chosen
    // at first (the first field otherwise).
    InsertFieldDialog(const ColumnDefinitions &definitions, const QString &token, QWidget *parent = nullptr);

    // After OK: the new token and the field's shown name.
    QString token() const { return m_token; }
    QString fieldName() const { return m_name; }
    QListWidget &list() { return *m_list; }

private:
    void FillFieldList();
    void ChooseField();

    const ColumnDefinitions &m_definitions;
    QListWidget *m_list = nullptr;
    QTimer Timer1;
    QString m_token;
    QString m_name;
};

// The fields the list offers: 1 to 95 but those a column cannot sum.
bool fieldOffered(int entry);

} // namespace kz::report
