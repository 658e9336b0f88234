/*
 * Builds the family tree of an article database from the rows of TreeTable and writes edited rows
 * back. Reading runs from readFamilyRows, which separates the marker row from the families, to
 * nestFamilies, which turns the flat list into nodes that point at their parent by index. Writing
 * replaces the whole table and ends with a new marker row, so the chosen article field travels
 * with the codes.
 */
#include "family_tree.h"

#include "common/text_helpers.h"
#include "platform/db/error.h"
#include "platform/db/text_compare.h"

namespace kz {

// Works in one pass, which is why the rows must come in code order. For E, EL, EL1, G the open
// branch grows to E > EL > EL1; G matches none of them, the branch empties and G gets parent -1.
FamilyTree nestFamilies(const QList<QPair<QString, QString>> &rows)
{
    FamilyTree tree;
    QList<int> ancestors; // the open branch, outermost first
    for (const auto &[rawCode, rawText] : rows) {
        const QString code = rawCode.trimmed();
        if (code.compare(kTreeFieldMarker, Qt::CaseInsensitive) == 0)
            continue;
        // Closes branches until the last open one is a true prefix of the code. The length test
        // keeps two equal codes side by side instead of nesting one under the other.
        while (!ancestors.isEmpty()) {
            const QString &above = tree.nodes[ancestors.last()].code;
            if (code.size() > above.size() && code.startsWith(above, Qt::CaseInsensitive))
                break;
            ancestors.removeLast();
        }
        FamilyNode node;
        node.code = code;
        node.text = QLatin1Char('[') + code + QStringLiteral("] ") + CapitaliseWords(rawText.trimmed());
        node.parent = ancestors.isEmpty() ? -1 : ancestors.last();
        tree.nodes << node;
        // The node just added becomes the innermost open branch, so the next code is tried against
        // it first.
        ancestors << int(tree.nodes.size()) - 1;
    }
    return tree;
}

void readFamilyRows(db::Database &database, QList<QPair<QString, QString>> &rows, int &treeField)
{
    // Set before the table is opened, so the caller gets -1 even when opening throws.
    treeField = -1;
    db::Recordset table = database.openTable(QStringLiteral("TreeTable"));
    table.setIndex(QStringLiteral("TreeIndex"));
    for (table.moveFirst(); !table.eof(); table.moveNext()) {
        const QString code = table.value(QStringLiteral("FamilyValue")).toString();
        if (code.trimmed().compare(kTreeFieldMarker, Qt::CaseInsensitive) == 0) {
            treeField = table.value(QStringLiteral("MarkerField")).toInt();
            continue;
        }
        rows << qMakePair(code, table.value(QStringLiteral("FamilyText")).toString());
    }
}

FamilyTree readFamilyTree(db::Database &database)
{
    QList<QPair<QString, QString>> rows;
    int treeField = -1;
    try {
        readFamilyRows(database, rows, treeField);
    } catch (const db::Error &) {
        // No tree, or an unreadable one: an empty tree.
    }
    FamilyTree tree = nestFamilies(rows);
    // Without a marker the field falls back to 2, the same default FamilyTree has.
    tree.treeField = treeField < 0 ? 2 : treeField;
    return tree;
}

// The deletion and the inserts share one transaction, so a failure midway does not cost the old
// rows.
void writeFamilyTree(db::Workspace &workspace, db::Database &database, const QList<QPair<QString, QString>> &rows,
                     int treeField)
{
    db::TransactionGuard transaction(workspace);
    database.execute(QStringLiteral("DELETE FROM TreeTable"));
    db::Recordset table = database.openTable(QStringLiteral("TreeTable"));
    QStringList written;
    for (const auto &[code, text] : rows) {
        // Cut to the size of the field before the duplicate test: two codes that differ only after
        // the 20th character would collide in the unique index. The first one is kept, and case is
        // ignored.
        const QString key = code.trimmed().left(20);
        if (key.isEmpty() || written.contains(key, Qt::CaseInsensitive))
            continue;
        written << key;
        table.addNew();
        table.setValue(QStringLiteral("FamilyValue"), key);
        table.setValue(QStringLiteral("FamilyText"), text.trimmed().left(250));
        table.setValue(QStringLiteral("MarkerField"), qint64(1));
        table.update();
    }
    table.addNew();
    table.setValue(QStringLiteral("FamilyValue"), kTreeFieldMarker);
    table.setValue(QStringLiteral("FamilyText"), QString());
    table.setValue(QStringLiteral("MarkerField"), qint64(treeField));
    table.update();
    table.close();
    transaction.commit();
}

void createTreeTable(db::Database &database)
{
    db::FieldDef code{QStringLiteral("FamilyValue"), db::FieldType::Text, 20};
    // Needed for the marker row, whose text is written empty; the same setting on the text field
    // below serves that.
    code.allowZeroLength = true;
    db::FieldDef text{QStringLiteral("FamilyText"), db::FieldType::Text, 250};
    text.allowZeroLength = true;
    db::FieldDef marker{QStringLiteral("MarkerField"), db::FieldType::Integer, 0};
    marker.defaultValue = db::Value(qint64(0));
    db::IndexDef index;
    index.name = QStringLiteral("TreeIndex");
    index.fields = {QStringLiteral("FamilyValue")};
    index.primary = true;
    index.unique = true;
    database.createTable({QStringLiteral("TreeTable"), {code, text, marker}, {index}});
}

// The numbers do not run in parallel: field 2 uses index 4, and any field other than 0, 1 and 2
// uses index 3.
int treeSortIndex(int treeField)
{
    switch (treeField) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    default: return 3;
    }
}

} // namespace kz
