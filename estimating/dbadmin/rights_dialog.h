#pragma once
// DatabasesRights: the rights file of one database folder as a table, one
// user a row (name, then the rights on discounts, articles, groups, virtual
// databases and on the rights file itself). A rights cell takes no typing:
// a key steps its value ("RO" / "RW", for articles "RW" / "RO" / "RWEP").
// Only a user who may change the file (or the rights administrator) saves.

#include "common/databases/rights_file.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace kz {

class DatabasesRights : public QDialog
{
    Q_OBJECT
public:
    DatabasesRights(const QString &folder, int folderNumber, QWidget *owner = nullptr);
    // True when the folder failed the write test: the dialog said so and
    // is not to be shown.
    bool closedAtOnce() const { return m_closedAtOnce; }
    bool readOnly() const { return m_readOnly; }
    QTableWidget &table() { return *m_table; }
    // The text of a cell (row from 0, column 0 the name, 1 to 5 the rights).
    QString cell(int row, int column) const;
    // Saves and closes (the Save button); false when the user kept the dialog open.
    bool save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cycle(int row, int column);

    QString m_folder;
    QTableWidget *m_table = nullptr;
    QPushButton *m_save = nullptr;
    bool m_readOnly = false;
    bool m_closedAtOnce = false;
};

} // namespace kz
