#pragma once
// "Enregistrer un groupe" of the minute: the selected whole lines recorded as
// a new group of the group database the user chooses, its header typed in
// the dialog NewGroup, which lists the groups already there.

#include <QDialog>
#include <QString>

class QLineEdit;
class QTableWidget;

namespace kz {

class EstimateContext;
class GroupDatabase;
class MinuteEditGrid;

class NewGroup : public QDialog
{
    Q_OBJECT

public:
    NewGroup(const GroupDatabase &database, const QString &caption, QWidget *owner = nullptr);
    void setProposal(const QString &name, const QString &reference, const QString &unit, double price);
    QLineEdit &nameBox() { return *m_name; }
    QLineEdit &referenceBox() { return *m_reference; }
    QLineEdit &unitBox() { return *m_unit; }
    QLineEdit &priceBox() { return *m_price; }
    QTableWidget &groupList() { return *m_list; }
    double price() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillList();
    void copySelectedRow();

    const GroupDatabase &m_database;
    QTableWidget *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_reference = nullptr;
    QLineEdit *m_unit = nullptr;
    QLineEdit *m_price = nullptr;
    bool m_byReference = false;
    QString m_rememberedName, m_rememberedReference;
};

void RecordSelectedLinesAsGroup(EstimateContext &estimate, MinuteEditGrid &grid, QWidget *owner);

void registerLinesToGroupCommand();

} // namespace kz
