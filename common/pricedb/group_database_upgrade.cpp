/*
 * Finds which older layout a group database has and brings it to the current one, either inside
 * the file or through a new file. The look answers a single stage, and a rebuild needs that stage
 * to know how to fill the columns the old Groups lacks. The rebuild copies everything into a fresh
 * file under the dated name and only then exchanges the two names, so both databases must be
 * closed before the renames. Database errors do not leave these functions: they become false with
 * a text, or Current from the look.
 */
#include "group_database_upgrade.h"

#include "common/databases/price_databases.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

#include <QDateTime>
#include <QFile>

namespace kz {

namespace {

constexpr int kWideDescription = 250;

// The first match wins: narrow lines, then the missing index, then the field count. A file with
// several old traits reports only the first, so after a widening a new look can still answer one
// of the Groups stages.
GroupLayoutStage stageOf(const db::Database &database)
{
    const db::TableDef lines = database.tableDef(QStringLiteral("ArticlesInGroup"));
    const int description = lines.fieldIndex(u"ArticleDescription");
    // A missing field has a negative index and is passed over, as is a size of 0. A width of 200
    // is narrow; 250 and 255 are not.
    if (description >= 0 && lines.fields[description].size > 0 && lines.fields[description].size < kWideDescription)
        return GroupLayoutStage::NarrowLines;
    const db::TableDef groups = database.tableDef(QStringLiteral("Groups"));
    bool referenceIndex = false;
    for (const db::IndexDef &index : groups.indexes)
        if (index.name.compare(QLatin1String("IndexOnGroupReference"), Qt::CaseInsensitive) == 0)
            referenceIndex = true;
    if (!referenceIndex)
        return GroupLayoutStage::NoReferenceIndex;
    // Reached only when the index exists. Up to 4 fields stop here, 5 stop at the next test, 6 or
    // more are current.
    if (groups.fields.size() < 5)
        return GroupLayoutStage::FourFields;
    if (groups.fields.size() < 6)
        return GroupLayoutStage::FiveFields;
    return GroupLayoutStage::Current;
}

// Every row of `table` of `from` into the same table of `to`, value by value
// over the fields both have by position.
void copyRowsByPosition(db::Database &from, db::Database &to, const QString &table, const QString &order)
{
    const db::TableDef target = to.tableDef(table);
    const int sourceFields = int(from.tableDef(table).fields.size());
    // Columns pair up by position under the target's names, so both layouts must agree on the
    // order of their shared fields. With 3 source and 5 target fields, the INSERT names the
    // target's first 3 and leaves the other 2 out; surplus source fields are dropped.
    const int fields = std::min<int>(sourceFields, int(target.fields.size()));
    if (fields == 0)
        return;
    QStringList names, marks;
    for (int field = 0; field < fields; ++field) {
        names << target.fields[field].name;
        marks << QStringLiteral("?");
    }
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    // Rows are gathered first and inserted after the read has ended, so the whole table is held in
    // memory meanwhile.
    QList<db::Params> rows;
    from.readRows(QStringLiteral("SELECT * FROM %1%2").arg(table, order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order),
                  {}, [&](const db::RowValues &row) {
                      db::Params values;
                      for (int field = 0; field < fields; ++field)
                          values << (field < row.count() ? row.value(field) : db::Value());
                      rows << values;
                  });
    for (const db::Params &values : rows)
        to.execute(insert, values);
}

// The groups of the old table, filled as the stage says.
void copyGroups(db::Database &from, db::Database &to, GroupLayoutStage stage)
{
    const int oldFields = int(from.tableDef(QStringLiteral("Groups")).fields.size());
    QList<db::Params> rows;
    from.readRows(QStringLiteral("SELECT * FROM Groups ORDER BY GroupName"), {}, [&](const db::RowValues &row) {
        const auto at = [&row](int field) { return field < row.count() ? row.value(field) : db::Value(); };
        // Name and index come from the old row at every stage. Each case below must add exactly
        // four values, to match the six placeholders of the INSERT.
        db::Params values{at(0), at(1)};
        switch (stage) {
        case GroupLayoutStage::NoReferenceIndex:
            // Nothing past the second field is read here: reference and unit both get the same
            // message text, price and lock get 0.
            values << db::Value(msg(5041)) << db::Value(msg(5041)) << db::Value(0.0) << db::Value(qint64(0));
            break;
        case GroupLayoutStage::FourFields:
            // The old reference is kept. A row (Bandes, 1001, ZB) becomes (Bandes, 1001, ZB, text
            // 2409, 0, 0).
            values << at(2) << db::Value(msg(2409)) << db::Value(0.0) << db::Value(qint64(0));
            break;
        default:
            // A table of 5 fields has no eighth one, so its lock is 0. Only a wider table passes
            // on field 7, and a Null there also becomes 0.
            values << at(2) << at(3) << at(4) << (oldFields > 7 && !at(7).isNull() ? at(7) : db::Value(qint64(0)));
            break;
        }
        rows << values;
    });
    for (const db::Params &values : rows)
        to.execute(QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                                  "GroupSellingPrice, LockTheGroup) VALUES (?, ?, ?, ?, ?, ?)"),
                   values);
}

} // namespace

GroupLayoutStage groupLayoutStage(const QString &path)
{
    try {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {false, true, {}});
        // A readable file without both tables also counts as Current, so it is not offered an
        // upgrade.
        if (!database.hasTable(QStringLiteral("Groups")) || !database.hasTable(QStringLiteral("ArticlesInGroup")))
            return GroupLayoutStage::Current;
        return stageOf(database);
    } catch (const db::Error &) {
        return GroupLayoutStage::Current;
    }
}

bool widenGroupLines(const QString &path, QString &error)
{
    try {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {true, false, {}});
        // The definition is read before the rename, so it still carries the original table name
        // when createTable uses it.
        db::TableDef lines = database.tableDef(QStringLiteral("ArticlesInGroup"));
        for (db::FieldDef &field : lines.fields) {
            if (field.name.compare(QLatin1String("ArticleDescription"), Qt::CaseInsensitive) == 0)
                field.size = 255;
            else if (field.name.compare(QLatin1String("ArticleReference"), Qt::CaseInsensitive) == 0)
                field.size = 50;
            field.required = false;
        }
        // The index list is replaced as a whole; other indexes of the old table are not carried
        // over.
        lines.indexes = {db::IndexDef{QStringLiteral("IndexOnArticleOrder"),
                                      {QStringLiteral("AuxGroupIndex"), QStringLiteral("ArticleOrder")}, true, true}};
        // Rename, creation, copy and removal belong together: an error on the way skips commit().
        db::TransactionGuard transaction(workspace);
        database.renameTable(QStringLiteral("ArticlesInGroup"), QStringLiteral("ArticlesInGroupBefore"));
        database.createTable(lines);
        QStringList columns;
        for (const db::FieldDef &field : lines.fields)
            columns << field.name;
        database.execute(QStringLiteral("INSERT INTO ArticlesInGroup (%1) SELECT %1 FROM ArticlesInGroupBefore")
                             .arg(columns.join(QStringLiteral(", "))));
        database.deleteTable(QStringLiteral("ArticlesInGroupBefore"));
        transaction.commit();
        database.close();
        return true;
    } catch (const db::Error &failure) {
        error = failure.description();
        return false;
    }
}

bool rebuildGroupDatabase(const QString &path, GroupLayoutStage stage, QString &keptName, QString &error)
{
    const QString folder = FolderOfPath(path), file = FileNameOfPath(path);
    const QDateTime now = QDateTime::currentDateTime();
    // The full file name stays in front, extension included: "A.GRP" gives a name that begins
    // "A.GRP " and ends ".GRP". Dots separate the time because Windows forbids colons in file
    // names. It is set before any work, so it means something only when the answer is true.
    keptName = file + QLatin1Char(' ') + msg(2253) + QLatin1Char(' ') + now.toString(QStringLiteral("dd.MM.yy"))
               + QLatin1Char(' ') + msg(767) + QLatin1Char(' ') + now.toString(QStringLiteral("hh.mm.ss"))
               + QStringLiteral(".GRP");
    const QString rebuilt = folder + keptName;
    try {
        db::Workspace workspace;
        // Opened exclusively, so a file in use fails here, before anything is created beside it.
        db::Database old = workspace.openDatabase(path, {true, true, {}});
        const bool batiPrix = old.hasTable(QStringLiteral("BatiPrix"));
        bool failed = false;
        QFile::remove(rebuilt);
        CreateGroupDatabase(folder, keptName, failed, true, batiPrix);
        if (failed) {
            error = rebuilt;
            return false;
        }
        {
            db::Workspace target;
            db::Database fresh = target.openDatabase(rebuilt, {true, false, {}});
            db::TransactionGuard transaction(target);
            copyGroups(old, fresh, stage);
            copyRowsByPosition(old, fresh, QStringLiteral("ArticlesInGroup"), QStringLiteral("AuxGroupIndex, ArticleOrder"));
            if (old.hasTable(QStringLiteral("TreeGroupsTable")))
                copyRowsByPosition(old, fresh, QStringLiteral("TreeGroupsTable"), {});
            if (batiPrix) {
                // The table is made from the old definition, so the copy by position covers all
                // its columns.
                fresh.createTable(old.tableDef(QStringLiteral("BatiPrix")));
                copyRowsByPosition(old, fresh, QStringLiteral("BatiPrix"), {});
            }
            transaction.commit();
            fresh.close();
        }
        old.close();
    } catch (const db::Error &failure) {
        error = failure.description();
        QFile::remove(rebuilt);
        return false;
    }
    // The rebuilt file takes the name, the old one the dated name.
    const QString parked = folder + QStringLiteral("TempGRP.TMP");
    // QFile::rename does not overwrite, so the parking name must be free, and `path` must be
    // vacated before the new file can take it.
    QFile::remove(parked);
    if (!QFile::rename(path, parked)) {
        error = path;
        QFile::remove(rebuilt);
        return false;
    }
    if (!QFile::rename(rebuilt, path)) {
        error = path;
        // The old file goes back to its own name before the failure is reported.
        QFile::rename(parked, path);
        QFile::remove(rebuilt);
        return false;
    }
    // The new file is already in place, so this is still a success; the caller learns the name
    // under which the old file really lies.
    if (!QFile::rename(parked, rebuilt))
        keptName = QStringLiteral("TempGRP.TMP");
    return true;
}

} // namespace kz
