/*
 * Reads and changes a database of groups, each a row of Groups with its article lines in
 * ArticlesInGroup, joined by the group index. Opening records which optional tables and fields
 * exist, and the later queries are put together from those flags. Changes to a group and its lines
 * run in one transaction, or in the single transaction of a bulk load. Most reads give what they
 * got when the database fails, while writes return false. The rest builds the group tree, keeps
 * the browser's state and filter files, and checks typed cells.
 */
#include "group_database.h"

#include "common/folders.h"
#include "common/path_helpers.h"
#include "common/text_helpers.h"
#include "platform/db/error.h"
#include "platform/db/text_compare.h"
#include "platform/db/value.h"
#include "platform/sys/durable_files.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace kz {

namespace {

// Null database fields become plain empty values here, so the rows handed out need no null checks;
// numberOf does the same with 0.
QString textOf(const db::Value &value)
{
    return value.isNull() ? QString() : value.toString();
}

double numberOf(const db::Value &value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

} // namespace

// Gives a whole folder number from 0 to 255, and 0 for anything outside: 3.7 gives 3, 256 and -1
// give 0. A NaN fails both comparisons and gives 0 too.
int folderSlotOf(double number)
{
    // A file of another layout, or a sheet, may hold any number there: one
    // too large for an int must not reach the conversion.
    return number >= 0 && number <= 255 ? int(number) : 0;
}

// Closes the database held before, which also undoes an unfinished bulk load, then opens the new
// one and looks at its structure. When one of the two required tables is missing, `error` is the
// path and the error number stays 0; a database error fills in its own text and number.
bool GroupDatabase::open(const QString &path, QString &error, bool forWriting, int *errorNumber)
{
    close();
    if (errorNumber)
        *errorNumber = 0;
    m_forWriting = forWriting;
    try {
        m_database = m_workspace.openDatabase(path, {forWriting, !forWriting, {}});
        if (!m_database.hasTable(QStringLiteral("Groups")) || !m_database.hasTable(QStringLiteral("ArticlesInGroup"))) {
            error = path;
            m_database.close();
            return false;
        }
        // The presence of the table BatiPrix stands for the column BatiPrixQuantity of
        // ArticlesInGroup: linesOf and insertLines add that column to their statements on this
        // flag alone.
        m_hasBatiPrix = m_database.hasTable(QStringLiteral("BatiPrix"));
        m_hasTree = m_database.hasTable(QStringLiteral("TreeGroupsTable"));
        m_hasLock = m_hasWordText = false;
        const db::TableDef groups = m_database.tableDef(QStringLiteral("Groups"));
        m_hasReferenceIndex = groups.fields.size() >= 5
                              && std::any_of(groups.indexes.cbegin(), groups.indexes.cend(), [](const db::IndexDef &index) {
                                     return index.name.compare(QLatin1String("IndexOnGroupReference"), Qt::CaseInsensitive) == 0;
                                 });
        for (const db::FieldDef &field : groups.fields) {
            if (field.name.compare(QLatin1String("LockTheGroup"), Qt::CaseInsensitive) == 0)
                m_hasLock = true;
            if (field.name.compare(QLatin1String("WinWord"), Qt::CaseInsensitive) == 0)
                m_hasWordText = true;
        }
        return true;
    } catch (const db::Error &failure) {
        error = failure.description();
        if (errorNumber)
            *errorNumber = failure.number();
        // Drops the database object, as the failure may have come after the opening, while the
        // tables were being examined.
        m_database = {};
        return false;
    }
}

namespace {

// The fields of Groups that older releases lacked, in the order they are added.
const QList<db::FieldDef> &laterGroupFields()
{
    static const QList<db::FieldDef> fields = [] {
        db::FieldDef word{QStringLiteral("WinWord"), db::FieldType::Memo};
        db::FieldDef lock{QStringLiteral("LockTheGroup"), db::FieldType::Integer};
        db::FieldDef one{QStringLiteral("FreeOne"), db::FieldType::Text, 10};
        db::FieldDef two{QStringLiteral("FreeTwo"), db::FieldType::Text, 10};
        return QList<db::FieldDef>{word, lock, one, two};
    }();
    return fields;
}

} // namespace

// True as soon as one field of the list is missing, "WinWord" included. False also answers for a
// closed database or a structure that cannot be read, so it does not prove that the fields are
// there.
bool GroupDatabase::lacksGroupFields() const
{
    if (!m_database.isOpen())
        return false;
    try {
        const db::TableDef groups = m_database.tableDef(QStringLiteral("Groups"));
        return std::any_of(laterGroupFields().cbegin(), laterGroupFields().cend(),
                           [&groups](const db::FieldDef &field) { return groups.fieldIndex(field.name) < 0; });
    } catch (const db::Error &) {
        return false;
    }
}

// Adds the missing fields one at a time, each with its own error handling, so a field that fails
// does not keep the next ones from being added. `error` holds the last failure that counts. Fields
// already there are passed over, so the call can be repeated.
bool GroupDatabase::addMissingGroupFields(QString &error)
{
    if (!isOpenForWriting())
        return false;
    bool failed = false;
    for (const db::FieldDef &field : laterGroupFields()) {
        try {
            if (m_database.tableDef(QStringLiteral("Groups")).fieldIndex(field.name) < 0)
                m_database.appendField(QStringLiteral("Groups"), field);
        } catch (const db::Error &failure) {
            // The Word text is a convenience: the lock and the spare texts are what count.
            if (field.name != QLatin1String("WinWord")) {
                failed = true;
                error = failure.description();
            }
        }
    }
    // The flags are read from the table again and not set from the loop, so they show what the
    // table really holds after a partial failure. Until then readGroups would leave out the lock,
    // and the document calls the Word text.
    try {
        const db::TableDef groups = m_database.tableDef(QStringLiteral("Groups"));
        m_hasLock = groups.fieldIndex(QStringLiteral("LockTheGroup")) >= 0;
        m_hasWordText = groups.fieldIndex(QStringLiteral("WinWord")) >= 0;
    } catch (const db::Error &failure) {
        failed = true;
        error = failure.description();
    }
    return !failed;
}

// Gives 0 for a closed database and for a failed query as well as for an empty table. The
// const_cast is there because readRows is not a const method; the query itself changes nothing.
int GroupDatabase::groupCount() const
{
    if (!m_database.isOpen())
        return 0;
    int count = 0;
    try {
        const_cast<db::Database &>(m_database).readRows(QStringLiteral("SELECT COUNT(*) FROM Groups"), {},
                                                         [&](const db::RowValues &row) { count = int(row.number(0)); });
    } catch (const db::Error &) {
    }
    return count;
}

void GroupDatabase::close()
{
    // A bulk load that was not committed is undone. The flag goes down first, so the object no
    // longer counts on a running load even if the rollback fails.
    if (m_bulk) {
        m_bulk = false;
        try {
            m_workspace.rollback();
        } catch (const db::Error &) {
            // The connection's closing below drops what was not committed.
        }
    }
    if (m_database.isOpen())
        m_database.close();
    m_database = {};
}

// Common reader behind groups and findGroup. The condition is SQL text with a "?" for each entry
// of `values`. Each order has the other column as second key, so groups of equal name come sorted
// by reference. When the database fails part way, the rows read so far are returned.
QList<GroupRow> GroupDatabase::readGroups(const QString &condition, const QList<db::Value> &values, GroupOrder order,
                                          int limit) const
{
    QList<GroupRow> rows;
    if (!m_database.isOpen())
        return rows;
    // LockTheGroup is asked for only when the table has it, since naming a missing column would
    // fail the whole query. It then stands at position 5, which is why the row reader tests
    // m_hasLock before it touches that value.
    const QString sql =
        QStringLiteral("SELECT GroupName, MasterGroupIndex, GroupReference, GroupUnit, GroupSellingPrice%1 FROM Groups%2 ORDER BY %3")
            .arg(m_hasLock ? QStringLiteral(", LockTheGroup") : QString(),
                 condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition,
                 order == GroupOrder::Name ? QStringLiteral("GroupName, GroupReference")
                                           : QStringLiteral("GroupReference, GroupName"));
    auto &database = const_cast<db::Database &>(m_database);
    try {
        database.readRows(sql, values, [&](const db::RowValues &row) {
            // The exception leaves readRows from inside its row callback once the limit is
            // reached; it is caught below as a normal end. With a limit of 0 the first row already
            // stops the reading.
            if (rows.size() >= limit)
                throw std::out_of_range("limit");
            GroupRow group;
            group.name = textOf(row.value(0));
            group.index = row.value(1).isNull() ? 0 : qint32(row.value(1).toLongLong());
            group.reference = textOf(row.value(2));
            group.unit = textOf(row.value(3));
            group.price = numberOf(row.value(4));
            group.locked = m_hasLock && !row.value(5).isNull() && row.value(5).toLongLong() != 0;
            rows << group;
        });
    } catch (const std::out_of_range &) {
    } catch (const db::Error &) {
    }
    return rows;
}

QList<GroupRow> GroupDatabase::groups(GroupOrder order, int limit) const
{
    return readGroups({}, {}, order, limit);
}

// Finds a group by name and reference, without regard to case. `noReference` is the text shown for
// a group that has none: a blank reference is replaced by it, and it then matches a group whose
// stored reference is blank or is that very text. Among several matches the first by reference
// wins.
std::optional<GroupRow> GroupDatabase::findGroup(const QString &name, const QString &reference,
                                                 const QString &noReference) const
{
    const QString wanted = reference.trimmed().isEmpty() ? noReference : reference;
    // Only the groups of that name (or of that reference, for a group named
    // by its reference alone) are read, however many the database holds.
    const QList<GroupRow> candidates =
        !name.trimmed().isEmpty()
            ? readGroups(QStringLiteral("GroupName = ?"), {db::Value(name)}, GroupOrder::Name,
                         std::numeric_limits<int>::max())
            : readGroups(QStringLiteral("GroupName IS NULL OR GroupName = ?"), {db::Value(QString())}, GroupOrder::Name,
                         std::numeric_limits<int>::max());
    for (const GroupRow &group : candidates) {
        if (group.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (group.reference.compare(wanted, Qt::CaseInsensitive) == 0
            || (wanted.compare(noReference, Qt::CaseInsensitive) == 0 && group.reference.trimmed().isEmpty()))
            return group;
    }
    return std::nullopt;
}

// Gives the lines of a group in the order insertLines numbered them. The positions used in the row
// reader follow the SELECT list, so a new column must go in at the same place in both;
// BatiPrixQuantity comes last, at 9, because it is optional. After a database error the lines read
// so far are returned.
QList<GroupLine> GroupDatabase::linesOf(qint32 index) const
{
    QList<GroupLine> lines;
    if (!m_database.isOpen())
        return lines;
    QString sql = QStringLiteral("SELECT ArticleQuantity, ArticleDescription, ArticleReference, ArticleFamilly, "
                                 "ArticleSupplier, ArticleUserField, ArticlePath, ArticleDatabase, ArticleFutureUse");
    if (m_hasBatiPrix)
        sql += QStringLiteral(", BatiPrixQuantity");
    sql += QStringLiteral(" FROM ArticlesInGroup WHERE AuxGroupIndex = ? ORDER BY ArticleOrder");
    auto &database = const_cast<db::Database &>(m_database);
    try {
        database.readRows(sql, {db::Value(index)}, [&](const db::RowValues &row) {
            GroupLine line;
            line.quantity = numberOf(row.value(0));
            line.description = textOf(row.value(1));
            line.reference = textOf(row.value(2));
            line.family = textOf(row.value(3));
            line.supplier = textOf(row.value(4));
            line.userField = textOf(row.value(5));
            line.path = folderSlotOf(numberOf(row.value(6)));
            line.database = textOf(row.value(7));
            line.futureUse = textOf(row.value(8));
            if (m_hasBatiPrix)
                line.batiPrixQuantity = numberOf(row.value(9));
            lines << line;
        });
    } catch (const db::Error &) {
    }
    return lines;
}

namespace {

// A column name cannot be a bound value, so it goes into the SQL text. It comes from this fixed
// list and not from typed text, while the values themselves are bound with "?".
QString fieldName(GroupField field)
{
    switch (field) {
    case GroupField::Name: return QStringLiteral("GroupName");
    case GroupField::Reference: return QStringLiteral("GroupReference");
    case GroupField::Unit: return QStringLiteral("GroupUnit");
    case GroupField::Price: return QStringLiteral("GroupSellingPrice");
    case GroupField::Lock: return QStringLiteral("LockTheGroup");
    }
    return {};
}

} // namespace

// Unlike the reads around it, this one has no catch: a database error reaches the caller. Equal
// names or references come back once for each group that has them.
QStringList GroupDatabase::matching(GroupOrder order, const QString &pattern) const
{
    QStringList texts;
    if (!m_database.isOpen())
        return texts;
    const QString column = order == GroupOrder::Name ? QStringLiteral("GroupName") : QStringLiteral("GroupReference");
    const QString sql = QStringLiteral("SELECT %1 FROM Groups WHERE %2 ORDER BY %1").arg(column, db::jetLikeCondition(column));
    const_cast<db::Database &>(m_database).readRows(sql, {db::Value(pattern)},
                                                    [&](const db::RowValues &row) { texts << textOf(row.value(0)); });
    return texts;
}

// Gives groups and tree folders as one list. "ORDER BY 3, 1" sorts the joined result by reference,
// then name, and buildGroupTree depends on it: a folder "A" has to come before "A1" and "A12" to
// become their parent.
QList<GroupTreeRow> GroupDatabase::treeRows() const
{
    QList<GroupTreeRow> rows;
    if (!m_database.isOpen())
        return rows;
    QString sql = QStringLiteral("SELECT GroupName, MasterGroupIndex, GroupReference FROM Groups");
    if (m_hasTree)
        sql += QStringLiteral(" UNION ALL SELECT GroupName, MasterGroupIndex, GroupReference FROM TreeGroupsTable");
    sql += QStringLiteral(" ORDER BY 3, 1");
    try {
        const_cast<db::Database &>(m_database).readRows(sql, {}, [&](const db::RowValues &row) {
            GroupTreeRow read;
            read.name = textOf(row.value(0));
            read.index = row.value(1).isNull() ? 0 : qint32(row.value(1).toLongLong());
            read.reference = textOf(row.value(2));
            rows << read;
        });
    } catch (const db::Error &) {
    }
    return rows;
}

// Each pair is reference, then name, the same order that replaceTreeFolders takes.
QList<QPair<QString, QString>> GroupDatabase::treeFolders() const
{
    QList<QPair<QString, QString>> rows;
    if (!m_database.isOpen() || !m_hasTree)
        return rows;
    try {
        const_cast<db::Database &>(m_database).readRows(
            QStringLiteral("SELECT GroupReference, GroupName FROM TreeGroupsTable ORDER BY GroupReference"), {},
            [&](const db::RowValues &row) { rows.append({textOf(row.value(0)), textOf(row.value(1))}); });
    } catch (const db::Error &) {
    }
    return rows;
}

// Replaces the whole folder tree with `rows`, so an empty list clears it. The deletion and the
// insertions share one transaction, so a failed insertion does not cost the former tree. Without
// the table, `error` is the table's name; with no database open it is empty.
bool GroupDatabase::replaceTreeFolders(const QList<QPair<QString, QString>> &rows, QString &error)
{
    if (!m_database.isOpen() || !m_hasTree) {
        error = m_database.isOpen() ? QStringLiteral("TreeGroupsTable") : QString();
        return false;
    }
    // Outside edit mode the browser reads the database shared: the tree is
    // written through a connection of its own, for the one transaction.
    db::Workspace ownWorkspace;
    // Declared after ownWorkspace and so destroyed before it: the database goes before the
    // workspace that opened it.
    db::Database ownDatabase;
    db::Workspace *workspace = &m_workspace;
    db::Database *database = &m_database;
    try {
        if (!m_forWriting) {
            ownDatabase = ownWorkspace.openDatabase(m_database.path(), {false, false, {}});
            workspace = &ownWorkspace;
            database = &ownDatabase;
        }
        db::TransactionGuard transaction(*workspace);
        database->execute(QStringLiteral("DELETE FROM TreeGroupsTable"));
        for (const auto &[reference, name] : rows)
            database->execute(QStringLiteral("INSERT INTO TreeGroupsTable (GroupName, MasterGroupIndex, GroupReference, "
                                             "GroupUnit, GroupSellingPrice) VALUES (?, ?, ?, ?, ?)"),
                              {db::Value(name), db::Value(qint64(-1)), db::Value(reference), db::Value(QString()),
                               db::Value(0.0)});
        transaction.commit();
    } catch (const db::Error &failure) {
        error = failure.description();
        return false;
    }
    return true;
}

// Nests the rows by reference: a row goes below the nearest open folder whose reference starts its
// own. With folders A and A1, then groups A12 and A13, then folder B, A1 goes below A, A12 and A13
// below A1, and B at the top with parent -1. A group never becomes a parent, so A123 after a group
// A12 is its sibling. The rows must come sorted by reference, as treeRows gives them.
QList<GroupTreeNode> buildGroupTree(const QList<GroupTreeRow> &rows)
{
    QList<GroupTreeNode> nodes;
    struct Slot
    {
        QString text; // "[reference]"
        int node = -1;
    };
    // The open folders, one for each reference length: "A" in slot 1, "A1" in slot 2. Lengths over
    // 50 share the last slot. A folder is entered only when the next row proves to lie inside it,
    // except for the first row, which is entered at once.
    std::array<Slot, 51> levels{};
    const auto slotOf = [](const QString &reference) { return std::clamp<int>(int(reference.size()), 0, 50); };
    for (const GroupTreeRow &row : rows) {
        const QString reference = row.reference.trimmed();
        const QString bracketed = QLatin1Char('[') + reference + QLatin1Char(']');
        GroupTreeNode node;
        node.text = bracketed + QLatin1Char(' ') + ProperCase(row.name.toLower());
        // The key is the position counted from 1 and padded to five digits, such as "A00001", so
        // it differs for every node of the list.
        node.key = QStringLiteral("A%1").arg(nodes.size() + 1, 5, 10, QLatin1Char('0'));
        node.folder = row.folder();
        node.index = row.index;
        node.reference = reference;
        node.name = row.name;
        if (nodes.isEmpty()) {
            if (node.folder)
                levels[size_t(slotOf(reference))] = {bracketed, 0};
            nodes << node;
            continue;
        }
        // A reference into the list, which may move its nodes when it grows: it must not be used
        // after the append at the end of the loop.
        const GroupTreeNode &previous = nodes.last();
        int parent = -1, found = -1;
        bool movedAway = false;
        // Goes from the longest open reference to the shortest, so the innermost fitting folder is
        // found first. Dropping the closing bracket turns "[A1]" into the prefix "[A1", which fits
        // "[A12]". Each open folder passed over on the way means that the row has left it.
        for (int slot = 50; slot >= 0; --slot) {
            if (levels[size_t(slot)].node < 0)
                continue;
            if (bracketed.startsWith(levels[size_t(slot)].text.chopped(1), Qt::CaseInsensitive)) {
                parent = levels[size_t(slot)].node;
                found = slot;
                break;
            }
            movedAway = true;
        }
        // The row may fit the innermost open folder and still not continue the row before: after
        // A12, the row A13 fits A1 but does not start with "[A12". It then takes the folder found
        // above as parent and not the previous row.
        if (!movedAway && !bracketed.startsWith(QLatin1Char('[') + previous.reference, Qt::CaseInsensitive))
            movedAway = true;
        if (movedAway) {
            node.parent = parent;
            // Closes the folders deeper than the one found. When none was found, `found` is -1 and
            // all slots are emptied.
            for (int slot = found + 1; slot <= 50; ++slot)
                levels[size_t(slot)] = {};
        } else if (previous.folder) {
            node.parent = int(nodes.size()) - 1;
            levels[size_t(slotOf(previous.reference))] = {QLatin1Char('[') + previous.reference + QLatin1Char(']'),
                                                         int(nodes.size()) - 1};
        } else {
            node.parent = previous.parent;
        }
        nodes << node;
    }
    return nodes;
}

// Gives the index of another group whose field holds `text`, leaving out the group `except`
// itself, so a group does not collide with its own value. 0 means that none was found, and also
// that the database is closed or the query failed. With several matches the first row read counts.
qint32 GroupDatabase::otherGroupWith(GroupField field, const QString &text, qint32 except) const
{
    qint32 found = 0;
    if (!m_database.isOpen())
        return found;
    const QString sql = QStringLiteral("SELECT MasterGroupIndex FROM Groups WHERE %1 = ? AND MasterGroupIndex <> ?")
                            .arg(fieldName(field));
    try {
        const_cast<db::Database &>(m_database).readRows(sql, {db::Value(text), db::Value(except)},
                                                        [&](const db::RowValues &row) {
                                                            if (!found)
                                                                found = qint32(row.number(0));
                                                        });
    } catch (const db::Error &) {
    }
    return found;
}

// Changes one column of one group. An index that no group has changes nothing and still returns
// true, as an UPDATE without a matching row is no error. When the database is not open for
// writing, false comes back and `error` is left as it was.
bool GroupDatabase::setField(qint32 index, GroupField field, const db::Value &value, QString &error)
{
    if (!isOpenForWriting())
        return false;
    try {
        m_database.execute(QStringLiteral("UPDATE Groups SET %1 = ? WHERE MasterGroupIndex = ?").arg(fieldName(field)),
                           {value, db::Value(index)});
        return true;
    } catch (const db::Error &failure) {
        error = failure.description();
        return false;
    }
}

namespace {

QString documentField(GroupDocument document)
{
    return document == GroupDocument::WordText ? QStringLiteral("WinWord") : QStringLiteral("XtendedCalc");
}

} // namespace

// An empty result has several meanings: the field does not exist in this database, the group does
// not, its document is null or empty, or the reading failed.
QByteArray GroupDatabase::document(qint32 index, GroupDocument document) const
{
    if (!isOpen() || !hasDocumentField(document))
        return {};
    QByteArray bytes;
    try {
        const_cast<db::Database &>(m_database)
            .readRows(QStringLiteral("SELECT %1 FROM Groups WHERE MasterGroupIndex = ?").arg(documentField(document)),
                      {db::Value(index)}, [&bytes](const db::RowValues &row) {
                          if (!row.value(0).isNull())
                              bytes = row.value(0).toByteArray();
                      });
    } catch (const db::Error &) {
        return {};
    }
    return bytes;
}

bool GroupDatabase::setDocument(qint32 index, GroupDocument document, const QByteArray &bytes, QString &error)
{
    if (!isOpenForWriting() || !hasDocumentField(document))
        return false;
    try {
        // Empty bytes are stored as an empty text value, the same form that createGroup and
        // recordGroup give a group without a calculation sheet.
        m_database.execute(QStringLiteral("UPDATE Groups SET %1 = ? WHERE MasterGroupIndex = ?").arg(documentField(document)),
                           {bytes.isEmpty() ? db::Value(QString()) : db::Value(bytes), db::Value(index)});
        return true;
    } catch (const db::Error &failure) {
        error = failure.description();
        return false;
    }
}

// Adds the lines and numbers them from 1 in list order, the order in which linesOf gives them
// back. It has no transaction of its own and lets a database error through: the caller must hold
// the transaction, or a failure part way would leave some of the lines behind.
bool GroupDatabase::insertLines(qint32 index, const QList<GroupLine> &lines)
{
    QString sql = QStringLiteral("INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, ArticleReference, "
                                 "ArticleFamilly, ArticleSupplier, ArticleUserField, ArticleQuantity, ArticlePath, "
                                 "ArticleDatabase, ArticleFutureUse, AuxGroupIndex%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?%2)");
    sql = sql.arg(m_hasBatiPrix ? QStringLiteral(", BatiPrixQuantity") : QString(),
                  m_hasBatiPrix ? QStringLiteral(", ?") : QString());
    qint64 order = 0;
    for (const GroupLine &line : lines) {
        // The values follow the column list of the statement one by one: eleven, and
        // BatiPrixQuantity as a twelfth when the statement has its extra column and "?". A change
        // to one list needs the same change to the other.
        db::Params values{db::Value(++order), line.description, line.reference, line.family, line.supplier,
                          line.userField, line.quantity, db::Value(qint64(line.path)), line.database, line.futureUse,
                          db::Value(index)};
        if (m_hasBatiPrix)
            values << db::Value(line.batiPrixQuantity);
        m_database.execute(sql, values);
    }
    return true;
}

bool GroupDatabase::saveLines(qint32 index, const QList<GroupLine> &lines, QString &error)
{
    return replaceLines(index, nullptr, lines, error);
}

bool GroupDatabase::saveSheetAndLines(qint32 index, const QByteArray &sheet, const QList<GroupLine> &lines,
                                      QString &error)
{
    return replaceLines(index, &sheet, lines, error);
}

// Shared by saveLines and saveSheetAndLines. A null `sheet` leaves the stored calculation sheet
// alone, while an empty one clears it. The old lines are deleted and the new ones inserted within
// one transaction, so the sheet and the lines change together or not at all.
bool GroupDatabase::replaceLines(qint32 index, const QByteArray *sheet, const QList<GroupLine> &lines, QString &error)
{
    if (!isOpenForWriting())
        return false;
    try {
        db::TransactionGuard transaction(m_workspace);
        if (sheet)
            m_database.execute(QStringLiteral("UPDATE Groups SET %1 = ? WHERE MasterGroupIndex = ?")
                                   .arg(documentField(GroupDocument::CalculationSheet)),
                               {sheet->isEmpty() ? db::Value(QString()) : db::Value(*sheet), db::Value(index)});
        m_database.execute(QStringLiteral("DELETE FROM ArticlesInGroup WHERE AuxGroupIndex = ?"), {db::Value(index)});
        insertLines(index, lines);
        transaction.commit();
        return true;
    } catch (const db::Error &failure) {
        error = failure.description();
        return false;
    }
}

// Gives one more than the highest index, but at least 1000: after 1500 comes 1501, after 12 comes
// 1000. An empty table starts at 1001. Gaps left by deleted groups are not filled, except at the
// top: once the highest group is gone, its number is given again.
qint32 GroupDatabase::nextGroupIndex() const
{
    if (!m_database.isOpen())
        return 1001;
    qint64 highest = 0;
    bool any = false;
    try {
        const_cast<db::Database &>(m_database).readRows(
            // Each its own query: the highest index is read from its index, not by a walk of the table.
            QStringLiteral("SELECT EXISTS (SELECT 1 FROM Groups), (SELECT MAX(MasterGroupIndex) FROM Groups)"), {},
            [&](const db::RowValues &row) {
                any = row.number(0) > 0;
                highest = qint64(row.number(1));
            });
    } catch (const db::Error &) {
    }
    if (!any)
        return 1001;
    return qint32(std::max<qint64>(highest + 1, 1000));
}

// Creates a group with empty reference and unit and a price of 0. When `copyOf` is not 0, the
// calculation sheet and the article lines of that group are copied, and nothing else of it.
// `newIndex` is set before anything is written, so it means something only when the call returns
// true.
bool GroupDatabase::createGroup(const QString &name, qint32 copyOf, qint32 &newIndex, QString &error)
{
    if (!isOpenForWriting())
        return false;
    newIndex = nextGroupIndex();
    try {
        db::TransactionGuard transaction(m_workspace);
        // Stray lines that carry the new index go first.
        m_database.execute(QStringLiteral("DELETE FROM ArticlesInGroup WHERE AuxGroupIndex = ?"), {db::Value(newIndex)});
        db::Value sheet;
        if (copyOf != 0)
            m_database.readRows(QStringLiteral("SELECT XtendedCalc FROM Groups WHERE MasterGroupIndex = ?"),
                                {db::Value(copyOf)}, [&](const db::RowValues &row) { sheet = row.value(0); });
        m_database.execute(QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                                          "GroupSellingPrice, XtendedCalc) VALUES (?, ?, ?, ?, ?, ?)"),
                           {name, db::Value(newIndex), QString(), QString(), 0.0, sheet.isNull() ? db::Value(QString()) : sheet});
        if (copyOf != 0)
            insertLines(newIndex, linesOf(copyOf));
        transaction.commit();
        return true;
    } catch (const db::Error &failure) {
        error = failure.description();
        return false;
    }
}

// Deletes the lines with the group in one transaction, so that no lines stay behind under an index
// which nextGroupIndex may give out again. An index that does not exist deletes nothing and
// returns true.
bool GroupDatabase::deleteGroup(qint32 index, QString &error)
{
    if (!isOpenForWriting())
        return false;
    try {
        db::TransactionGuard transaction(m_workspace);
        m_database.execute(QStringLiteral("DELETE FROM ArticlesInGroup WHERE AuxGroupIndex = ?"), {db::Value(index)});
        m_database.execute(QStringLiteral("DELETE FROM Groups WHERE MasterGroupIndex = ?"), {db::Value(index)});
        transaction.commit();
        return true;
    } catch (const db::Error &failure) {
        error = failure.description();
        return false;
    }
}

// Adds a group with its lines and, when `replacing` is not 0, first deletes that group. Of
// `header` only name, reference, unit and price are used, and the calculation sheet starts empty.
// Outside a bulk load a failure undoes this group alone; inside one it undoes the whole load.
bool GroupDatabase::recordGroup(const GroupRow &header, const QList<GroupLine> &lines, qint32 replacing,
                                qint32 &newIndex, QString &error)
{
    if (!isOpenForWriting())
        return false;
    try {
        // In a bulk load the load's own transaction holds the group: an undo
        // point for each would write every page it touches twice.
        std::optional<db::TransactionGuard> transaction;
        if (!m_bulk)
            transaction.emplace(m_workspace);
        if (replacing != 0) {
            m_database.execute(QStringLiteral("DELETE FROM ArticlesInGroup WHERE AuxGroupIndex = ?"), {db::Value(replacing)});
            m_database.execute(QStringLiteral("DELETE FROM Groups WHERE MasterGroupIndex = ?"), {db::Value(replacing)});
        }
        // Taken after the deletion, so a replaced group that had the highest index gets the same
        // one again: with 1499 and 1500 stored, replacing 1500 gives 1500.
        newIndex = nextGroupIndex();
        m_database.execute(QStringLiteral("DELETE FROM ArticlesInGroup WHERE AuxGroupIndex = ?"), {db::Value(newIndex)});
        m_database.execute(QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                                          "GroupSellingPrice, XtendedCalc) VALUES (?, ?, ?, ?, ?, ?)"),
                           {header.name, db::Value(newIndex), header.reference, header.unit, header.price, QString()});
        insertLines(newIndex, lines);
        if (transaction)
            transaction->commit();
        return true;
    } catch (const db::Error &failure) {
        error = failure.description();
        if (m_bulk) {
            // The whole load is undone.
            m_bulk = false;
            try {
                m_workspace.rollback();
            } catch (const db::Error &) {
            }
        }
        return false;
    }
}

// Starts one transaction for many recordGroup calls, to be ended by commitBulkWrites; close undoes
// it otherwise. A second start while a load is running does nothing. The flag is set only once the
// transaction has begun, and a failure to begin it reaches the caller as a database error.
void GroupDatabase::beginBulkWrites()
{
    if (!isOpenForWriting() || m_bulk)
        return;
    m_workspace.beginTrans();
    m_bulk = true;
}

bool GroupDatabase::commitBulkWrites(QString &error)
{
    if (!m_bulk)
        return true;
    // Lowered before the commit, so that after a failure close does not try to undo the same load
    // once more.
    m_bulk = false;
    try {
        m_workspace.commitTrans();
        return true;
    } catch (const db::Error &failure) {
        error = failure.description();
        try {
            m_workspace.rollback();
        } catch (const db::Error &) {
        }
        return false;
    }
}

// --- State file -----------------------------------------------------------------------------

QString groupStateFileName(const QString &databasePath, int pathNum)
{
    // Cuts the four characters of the extension. The max keeps a shorter name from giving a
    // negative length, for which left() would return the whole name. The folder number, limited to
    // 0 to 99 and written with two digits, keeps databases of the same name in different folders
    // apart.
    const QString name = FileNameOfPath(databasePath.trimmed());
    return DataPath + ProperCase(name.left(std::max<qsizetype>(0, name.size() - 4))) + QStringLiteral(" - ")
           + QStringLiteral("%1").arg(std::clamp(pathNum, 0, 99), 2, 10, QLatin1Char('0')) + QStringLiteral(".STG");
}

// Reads up to twelve numbers, one a line, in the order writeGroupBrowserState writes them, and
// brings each into its range. Without a file the defaults stay. With one, a missing or unreadable
// line counts as 0 and not as the default, the splitter excepted: a file cut short gives position
// 0 and the least window size.
GroupBrowserState readGroupBrowserState(const QString &fileName, int screenWidth, int screenHeight)
{
    GroupBrowserState state;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return state;
    int values[12] = {};
    bool readable[12] = {};
    for (int line = 0; line < 12 && !file.atEnd(); ++line) {
        const QByteArray text = file.readLine(256).trimmed();
        bool ok = false;
        const int value = text.toInt(&ok);
        readable[line] = ok;
        values[line] = ok ? value : 0;
    }
    state.searchMode = values[0] < 0 || values[0] > 2 ? 0 : values[0];
    // The max keeps the upper limit from falling below the lower one on a small or unknown screen,
    // as std::clamp needs its limits in order. The width and height below are guarded in the same
    // way.
    state.top = std::clamp(values[1], 0, std::max(0, screenHeight - 1000));
    state.left = std::clamp(values[2], 0, std::max(0, screenWidth - 1000));
    // Mode 2 is the only one restored; a stored 1 comes back as 0. The splitter limits used
    // further down are those of mode 0.
    state.displayMode = values[3] == 2 ? 2 : 0;
    state.linesOnly = values[4] != 0;
    state.option2 = values[5] != 0;
    state.option3 = values[6] != 0;
    state.option4 = values[7] != 0;
    // At least the window's least size; at most the screen's (a damaged line
    // must not ask for a window that no screen shows, nor memory can paint).
    state.width = std::clamp(values[8], 12990, std::max(12990, screenWidth));
    state.height = std::clamp(values[9], 7365, std::max(7365, screenHeight));
    // Line 11: 0 or unreadable keeps the default; else clamped for the mode.
    if (readable[10] && values[10] != 0)
        state.splitter = std::clamp(values[10], 500, 5800);
    // Comes after the stored position has been read, as mode 2 overrides it.
    if (state.displayMode == 2)
        state.splitter = 500;
    state.option5 = values[11] != 0;
    return state;
}

// Keeps the splitter within the limits of the mode: 6500 becomes 5800 in mode 0 and stays 6500 in
// mode 1. Other modes leave the position as it is.
int splitterPositionForMode(int position, int displayMode)
{
    switch (displayMode) {
    case 0: return std::clamp(position, 500, 5800);
    case 1: return std::clamp(position, 750, 9000);
    default: return position;
    }
}

void writeGroupBrowserState(const QString &fileName, const GroupBrowserState &state)
{
    // Beside and renamed: a full disk leaves the former state, not an empty one.
    QByteArray bytes;
    // A number of 0 or more gets a blank where a negative one has its minus sign, so true is
    // written "-1" and false " 0". The reader trims the blank away.
    auto line = [&](int value) {
        bytes += (value >= 0 ? QByteArray(" ") : QByteArray()) + QByteArray::number(value) + "\r\n";
    };
    line(state.searchMode);
    line(state.top);
    line(state.left);
    line(state.displayMode);
    line(state.linesOnly ? -1 : 0);
    line(state.option2 ? -1 : 0);
    line(state.option3 ? -1 : 0);
    line(state.option4 ? -1 : 0);
    line(state.width);
    line(state.height);
    line(state.splitter);
    line(state.option5 ? -1 : 0);
    sys::writeFileWhole(fileName, bytes, sys::FolderFlush::No);
}

// --- Saved filters ---------------------------------------------------------------------------

QString groupFilterFileName(const QString &databasePath, int pathNum)
{
    const QString name = FileNameOfPath(databasePath.trimmed());
    const qsizetype bracket = name.indexOf(QLatin1Char('['));
    // A dated database loses its date with the rest of the name: "03 - TARIF [0101].KZB" in folder
    // 3 gives "03 - TARIF - 03.FLG", so later dates of the same database find the same filters.
    // Without a bracket only the extension is cut.
    const QString base = bracket > 0 ? name.left(bracket) : name.left(std::max<qsizetype>(0, name.size() - 4));
    return TempPath + base.trimmed() + QStringLiteral(" - ")
           + QStringLiteral("%1").arg(std::clamp(pathNum, 0, 99), 2, 10, QLatin1Char('0')) + QStringLiteral(".FLG");
}

// Gives the saved patterns in file order. Only the line ends are removed, so blanks around a
// pattern survive. A line that holds the text for "no filter" is left out but still counts towards
// the limit.
QStringList readGroupFilters(const QString &fileName, const QString &noFilterText)
{
    QStringList patterns;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return patterns;
    for (int line = 0; line < kSavedGroupFilters && !file.atEnd(); ++line) {
        QString text = QString::fromUtf8(file.readLine(1024));
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (text.trimmed().compare(noFilterText.trimmed(), Qt::CaseInsensitive) == 0)
            continue;
        patterns << text;
    }
    return patterns;
}

void writeGroupFilters(const QString &fileName, const QStringList &saved, const QString &applied)
{
    QByteArray bytes;
    bool present = false;
    int written = 0;
    // Goes through the list from its end, so the file holds the patterns in reverse: saved A and B
    // with C applied are written B, A, C. Blank entries are skipped and do not count towards the
    // 25.
    for (qsizetype entry = std::min<qsizetype>(saved.size(), kSavedGroupFilters) - 1; entry >= 0 && written < 25; --entry) {
        const QString pattern = saved.at(entry);
        if (pattern.trimmed().isEmpty())
            continue;
        bytes += pattern.toUtf8() + "\r\n";
        ++written;
        if (pattern.trimmed().compare(applied.trimmed(), Qt::CaseInsensitive) == 0)
            present = true;
    }
    // The applied pattern goes last unless one of the written ones equals it, apart from case and
    // outer blanks. One that was saved but fell outside the limits is therefore added here.
    if (!present)
        bytes += applied.toUtf8() + "\r\n";
    sys::writeFileWhole(fileName, bytes, sys::FolderFlush::No);
}

// --- Typed cells -----------------------------------------------------------------------------

std::optional<double> typedGroupNumber(const QString &text)
{
    QString plain = text.trimmed();
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    if (plain.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// With "Non" as the word, "non", "no" and "n" all count, in either case. An empty answer is not a
// no, which typedLineCell relies on to fall back to yes.
bool isNoWord(const QString &answer, const QString &no)
{
    const QString typed = answer.trimmed().toUpper();
    const QString word = no.trimmed().toUpper();
    return !typed.isEmpty() && (typed == word || typed == word.left(1) || typed == word.left(2));
}

// Completes a typed database name. A name without a known extension gets ".kzb", and a
// four-character date in brackets is replaced by a fixed mark: "03 - TARIF [0101].KZB" becomes "03
// - TARIF [~WEB].kzb", so the line does not depend on one date. A name that already has the mark
// comes out the same. `refusal` is 0 for an accepted name; a refused one is returned all the same.
QString groupLineDatabaseName(const QString &typed, int &refusal)
{
    refusal = 0;
    QString name = QuotesToApostrophes(typed.trimmed());
    if (!name.endsWith(QLatin1String(".KZB"), Qt::CaseInsensitive) && !name.endsWith(QLatin1String(".GRP"), Qt::CaseInsensitive))
        name += QStringLiteral(".kzb");
    if (name.endsWith(QLatin1String("].KZB"), Qt::CaseInsensitive)) {
        // The bracket must open exactly ten characters from the end, which leaves room for four
        // characters before "].KZB". The size test comes first so that the index cannot be
        // negative.
        if (name.size() < 10 || name.at(name.size() - 10) != QLatin1Char('[')) {
            refusal = 6003;
            return name;
        }
        name = name.left(name.size() - 9) + QStringLiteral("~WEB].kzb");
    }
    if (name.size() > 34)
        refusal = 3902;
    return name;
}

// Gives the text a cell takes after typing, with a refusal number when the entry is not accepted.
// Texts are trimmed first and cut to the column's length afterwards, so leading blanks use up none
// of it. The lengths are those that savedGroupLine applies again on saving.
TypedCell typedLineCell(int column, const QString &typed, bool groupLine, const QString &yes, const QString &no)
{
    TypedCell cell;
    const auto cut = [&](int length) { cell.text = QuotesToApostrophes(typed.trimmed().left(length)); };
    switch (column) {
    case 1:
        cell.text = typed;
        // A blank quantity is accepted here and becomes 0 when the line is saved.
        if (!typed.trimmed().isEmpty() && !typedGroupNumber(typed))
            cell.refusal = 5570;
        break;
    case 2: cut(255); break;
    case 3: cut(50); break;
    case 4:
    case 5:
    case 6: cut(20); break;
    case 7:
        cell.text = typed.trimmed();
        if (!cell.text.isEmpty()) {
            const std::optional<double> number = typedGroupNumber(cell.text);
            // The folder is rounded to a whole number before the range check: "2,4" gives 2 and
            // "10,4" gives 10, but "10,5" rounds to 11 and is refused. A blank cell passes without
            // a refusal.
            const long whole = number ? std::lround(*number) : 0;
            if (!number || whole < 1 || whole > 10)
                cell.refusal = 4046;
            else
                cell.text = QString::number(whole);
        }
        break;
    case 8: cell.text = groupLineDatabaseName(typed, cell.refusal); break;
    // Any entry that is not a no becomes yes, a blank one included. The line of a group has no
    // such answer, and its cell is emptied.
    case 9: cell.text = groupLine ? QString() : (isNoWord(typed, no) ? no : yes); break;
    case 10: cell.refusal = 1446; break;
    default: cell.text = typed; break;
    }
    return cell;
}

// Turns the cells of a row into the line to store, or nothing for a row to be left out. Columns 2
// to 6 decide whether a row is blank, so a row with only a quantity or a database is dropped.
// Columns count from 1 while the list counts from 0, and a missing cell reads as empty.
std::optional<GroupLine> savedGroupLine(const QStringList &cells, const QString &no)
{
    const auto cellText = [&](int column) { return cells.value(column - 1); };
    bool blank = true;
    for (int column = 2; column <= 6; ++column)
        if (!cellText(column).trimmed().isEmpty())
            blank = false;
    if (blank)
        return std::nullopt;
    GroupLine line;
    QString database = cellText(8).trimmed();
    const qsizetype open = database.indexOf(QLatin1Char('['));
    // True for exactly four characters between the brackets: in "03 - TARIF [0101].KZB" they stand
    // at 11 and 16. Such a line is kept only when it has a reference. The four characters are then
    // replaced by the mark that groupLineDatabaseName also uses.
    if (open >= 0 && database.indexOf(QLatin1Char(']')) == open + 5) {
        if (cellText(3).trimmed().isEmpty())
            return std::nullopt;
        database = database.left(open + 1) + QStringLiteral("~WEB") + database.mid(open + 5);
    }
    line.quantity = typedGroupNumber(cellText(1)).value_or(0);
    line.description = QuotesToApostrophes(cellText(2).trimmed().left(255));
    line.reference = QuotesToApostrophes(cellText(3).trimmed().left(50));
    line.family = QuotesToApostrophes(cellText(4).trimmed().left(20));
    line.supplier = QuotesToApostrophes(cellText(5).trimmed().left(20));
    line.userField = QuotesToApostrophes(cellText(6).trimmed().left(20));
    const std::optional<double> path = typedGroupNumber(cellText(7));
    // Here a folder that is not a whole number from 1 to 10 becomes 1 and is not rounded: "2,5"
    // gives 1, though typedLineCell would have turned it into 3 while typing.
    line.path = path && *path >= 1 && *path <= 10 && *path == std::floor(*path) ? int(*path) : 1;
    int refusal = 0;
    // The refusal is not looked at: the line is saved with the completed name, cut to 40
    // characters.
    line.database = groupLineDatabaseName(database, refusal).left(40);
    const bool groupLine = line.database.contains(QLatin1String(".GRP"), Qt::CaseInsensitive);
    // "N" needs a clear no on an article line. A line whose database name contains ".GRP" gets "O"
    // whatever its cell says.
    line.futureUse = !groupLine && isNoWord(cellText(9), no) ? QStringLiteral("N") : QStringLiteral("O");
    line.batiPrixQuantity = typedGroupNumber(cellText(10)).value_or(0);
    return line;
}

} // namespace kz
