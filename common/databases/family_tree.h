#pragma once
// The family tree of an article database: the rows of its table TreeTable
// (family code, family text), nested by code prefix, and the article field
// the codes describe. A family whose code begins with another family's code
// hangs under it; codes that are no prefix of each other stay side by side
// in code order.

#include "platform/db/database.h"

#include <QList>
#include <QString>

namespace kz {

struct FamilyNode
{
    QString code;
    QString text;   // "[code] Family Text"
    int parent = -1; // index of the parent node; -1 at the top level
};

struct FamilyTree
{
    QList<FamilyNode> nodes;
    // The field the codes describe: 0 Reference, 1 Familly, 2 Supplier,
    // other UserDefinedField. A row coded "ADDEDFORHANDLING" carries it.
    int treeField = 2;
};

inline const QString kTreeFieldMarker = QStringLiteral("ADDEDFORHANDLING");

// Nests `rows` (code, text) given in code order.
FamilyTree nestFamilies(const QList<QPair<QString, QString>> &rows);
// The rows of TreeTable as stored, appended to `rows`: code and text in the
// order of its index (Null read as empty), the field marker row left out;
// `treeField` receives the marker's field, -1 when the table has no marker
// row. Throws db::Error when the table cannot be read (what was read stays).
void readFamilyRows(db::Database &database, QList<QPair<QString, QString>> &rows, int &treeField);
// Reads TreeTable in the order of its index; an empty tree when it cannot.
FamilyTree readFamilyTree(db::Database &database);
// Replaces the rows of TreeTable by `rows` and the field marker, in one
// transaction of `workspace`.
void writeFamilyTree(db::Workspace &workspace, db::Database &database, const QList<QPair<QString, QString>> &rows,
                     int treeField);
// Adds TreeTable and its index to the database.
void createTreeTable(db::Database &database);

// The sort index a left click uses and the pattern field of a right click.
int treeSortIndex(int treeField);

} // namespace kz
