#pragma once
// The family tree editor of an article database: the families (code and
// text) in a table the user edits, and the article field their codes
// describe. Saving rewrites the database's TreeTable in one transaction and
// answers "OK" in DialogAnswer; a cancelled editor leaves it empty. The
// administration of the databases completes it (import of families, checks).

#include "platform/db/database.h"

#include <QDialog>

class QComboBox;
class QTableWidget;

namespace kz {

// "" for an article database, "GROUPS" for a group database.
extern QString TreeEditorMode;

class EditTheTree : public QDialog
{
    Q_OBJECT

public:
    EditTheTree(db::Workspace &workspace, db::Database &database, QWidget *owner = nullptr);
    QTableWidget &families() { return *m_table; }
    QComboBox &fieldChoice() { return *m_field; }
    // The field chosen for the codes (0 Reference, 1 Familly, 2 Supplier, 3 user key).
    int treeField() const;
    void accept() override;

private:
    db::Workspace &m_workspace;
    db::Database &m_database;
    QTableWidget *m_table = nullptr;
    QComboBox *m_field = nullptr;
};

} // namespace kz
