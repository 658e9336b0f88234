/*
 * Copies quotation rows into TrackFollowTable, and lists, reads and deletes the copies. Recording
 * first reads the quotations and their highest statement numbers in lots, then builds each new row
 * in memory as the quotation's fields followed by moment, name and number, and inserts the rows
 * together. A statement is addressed by its quotation's key and its number, so a table without the
 * number column has to pass through numberStatements before the other calls. Each call that writes
 * does so in a transaction of its own.
 */
#include "statements.h"

#include "platform/db/batch.h"

#include <QHash>

namespace kz::mgt {

namespace {

const QString kTrack = QStringLiteral("TrackFollowTable");
const QString kNumber = QStringLiteral("StatementNumber");
const QString kNumberIndex = QStringLiteral("IndexOnEstimateAndNumber");

StatementHeading headingOf(const db::Recordset &rows)
{
    return {rows.value(kNumber).toInt(), rows.value(u"RecordingDate").toDouble(), rows.value(u"StatementName").toString()};
}

// `condition` goes into the SQL as it is, with its values in `params`. The fields are taken by
// position from SELECT *, which relies on the table beginning with the quotation's fields.
std::optional<Statement> statementWhere(db::Database &database, const QString &condition, const db::Params &params)
{
    db::Recordset rows = database.openRecordset(QStringLiteral("SELECT * FROM TrackFollowTable WHERE ") + condition, params,
                                                db::RecordsetType::Snapshot);
    if (rows.eof())
        return std::nullopt;
    Statement statement;
    statement.heading = headingOf(rows);
    const int count = std::min(kStatementQuotationFields, rows.fieldCount());
    statement.fields.reserve(size_t(count));
    for (int ordinal = 0; ordinal < count; ++ordinal)
        statement.fields.push_back(rows.value(ordinal));
    return statement;
}

// Gives 0 when there is no statement, as numbers begin at 1; latestStatement relies on this.
int lastNumber(db::Database &database, double virtualNumber)
{
    int last = 0;
    database.readRows(QStringLiteral("SELECT MAX(StatementNumber) FROM TrackFollowTable WHERE [QUO-VirtualNumber] = ?"),
                      {virtualNumber}, [&last](const db::RowValues &row) { last = int(row.number(0)); });
    return last;
}

} // namespace

// Cuts first and trims after, so leading blanks use up room: "  Janvier" cut to 4 gives "Ja".
QString statementText(const QString &text, int size)
{
    return text.left(size).trimmed();
}

void numberStatements(db::Workspace &workspace, db::Database &database)
{
    // With the column there, its numbers are taken as given, so a second call does nothing.
    if (!database.hasTable(kTrack) || database.tableDef(kTrack).fieldIndex(kNumber) >= 0)
        return;
    db::TransactionGuard transaction(workspace);
    // The column has to exist before the query below names it.
    database.appendField(kTrack, db::numberField(kNumber, db::FieldType::Long, 0));
    {
        // In the order of recording, each quotation's statements from 1.
        db::Recordset rows = database.openRecordset(
            QStringLiteral("SELECT [QUO-VirtualNumber], RecordingDate, StatementNumber FROM TrackFollowTable "
                           "ORDER BY [QUO-VirtualNumber], RecordingDate"));
        // A key not yet met starts at 0, so rows with the keys 5, 5, 8 get 1, 2, 1.
        QHash<double, int> counts;
        for (; !rows.eof(); rows.moveNext()) {
            rows.edit();
            rows.setValue(kNumber, ++counts[rows.value(0).toDouble()]);
            rows.update();
        }
    }
    database.createIndex(kTrack, db::IndexDef{kNumberIndex, {QStringLiteral("QUO-VirtualNumber"), kNumber}, false, true});
    transaction.commit();
}

StatementRecording recordStatements(db::Workspace &workspace, db::Database &database,
                                    const QList<StatementRequest> &requests, const QString &name, double moment)
{
    StatementRecording done;
    const QString kept = statementText(name, 250);
    db::TransactionGuard transaction(workspace);
    // The quotations asked for and their last statement numbers, read a few
    // hundred at a time; then the statements written together.
    const db::TableDef quotationDef = database.tableDef(QStringLiteral("Quotation"));
    // The values and the field names below are both cut at this count and so stay in step.
    const int count = std::min(kStatementQuotationFields, int(quotationDef.fields.size()));
    const int key = quotationDef.fieldIndex(u"QUO-VirtualNumber");
    QHash<double, db::Params> quotations;
    QHash<double, int> numbers;
    constexpr int kLot = 200;
    // 450 requests are read as lots of 200, 200 and 50, which bounds the number of parameters in a
    // query.
    for (int first = 0; first < requests.size(); first += kLot) {
        db::Params keys;
        for (int i = first; i < std::min(int(requests.size()), first + kLot); ++i)
            keys << requests[i].virtualNumber;
        QStringList marks(keys.size(), QStringLiteral("?"));
        const QString in = QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        database.readRows(QStringLiteral("SELECT * FROM Quotation WHERE [QUO-VirtualNumber]") + in, keys,
                          [&quotations, count, key](const db::RowValues &row) {
                              db::Params values;
                              values.reserve(count);
                              for (int ordinal = 0; ordinal < count; ++ordinal)
                                  values << row.value(ordinal);
                              if (!quotations.contains(row.number(key)))
                                  quotations.insert(row.number(key), values);
                          });
        // A quotation without statements has no row here and so no entry in `numbers`; the
        // increment below then starts it at 1.
        database.readRows(QStringLiteral("SELECT [QUO-VirtualNumber], MAX(StatementNumber) FROM TrackFollowTable "
                                         "WHERE [QUO-VirtualNumber]") + in + QStringLiteral(" GROUP BY [QUO-VirtualNumber]"),
                          keys, [&numbers](const db::RowValues &row) { numbers.insert(row.number(0), int(row.number(1))); });
    }
    std::vector<db::Params> rows;
    rows.reserve(size_t(requests.size()));
    for (const StatementRequest &request : requests) {
        const auto quotation = quotations.constFind(request.virtualNumber);
        if (quotation == quotations.constEnd()) {
            // Only the loop ends: the rows built so far are still inserted and committed.
            done.missing = request.virtualNumber;
            break;
        }
        // A copy, because the same quotation may be asked for twice with other values.
        db::Params values = *quotation;
        for (const auto &[ordinal, value] : request.values)
            if (ordinal >= 0 && ordinal < count)
                values[ordinal] = value;
        // The order must match the three names added to `fields` below. Raising the number in the
        // hash serves a quotation asked for twice: with 3 as the last number, its two statements
        // get 4 and 5.
        values << moment << kept << ++numbers[request.virtualNumber];
        rows.push_back(std::move(values));
        ++done.recorded;
    }
    QStringList fields;
    for (int ordinal = 0; ordinal < count; ++ordinal)
        fields << quotationDef.fields[ordinal].name;
    fields << QStringLiteral("RecordingDate") << QStringLiteral("StatementName") << kNumber;
    db::insertRows(database, kTrack, fields, std::move(rows));
    transaction.commit();
    return done;
}

QList<StatementHeading> statementHeadings(db::Database &database, double virtualNumber)
{
    QList<StatementHeading> headings;
    database.readRows(QStringLiteral("SELECT StatementNumber, RecordingDate, StatementName FROM TrackFollowTable "
                                     "WHERE [QUO-VirtualNumber] = ? ORDER BY StatementNumber"),
                      {virtualNumber}, [&headings](const db::RowValues &row) {
                          headings.append({int(row.number(0)), row.number(1), row.value(2).toString()});
                      });
    return headings;
}

std::optional<Statement> readStatement(db::Database &database, double virtualNumber, int number)
{
    return statementWhere(database, QStringLiteral("[QUO-VirtualNumber] = ? AND StatementNumber = ?"), {virtualNumber, number});
}

std::optional<Statement> latestStatement(db::Database &database, double virtualNumber)
{
    const int last = lastNumber(database, virtualNumber);
    return last > 0 ? readStatement(database, virtualNumber, last) : std::nullopt;
}

// Numbers are not closed up after a deletion. As the next number is the highest plus one, deleting
// 1 out of 1 and 2 leaves 3 as the next, while deleting 2 frees it for the next statement.
bool deleteStatement(db::Workspace &workspace, db::Database &database, double virtualNumber, int number)
{
    db::TransactionGuard transaction(workspace);
    const int deleted = database.execute(
        QStringLiteral("DELETE FROM TrackFollowTable WHERE [QUO-VirtualNumber] = ? AND StatementNumber = ?"),
        {virtualNumber, number});
    transaction.commit();
    return deleted > 0;
}

} // namespace kz::mgt
