/*
 * Stores, lists, reads back and deletes the snapshots of a report in a table of the estimate
 * database. A snapshot is known by its date to the second, which storeSnapshot chooses and returns
 * and which the reading and deleting functions take back. The database holds that date as a number
 * of days, so secondsOf and the half-second window of deleteSnapshot absorb the rounding of the
 * fraction. Storing and deleting open the estimate by its path, while the two reading functions
 * use a database the caller has open.
 */
#include "snapshots.h"

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/schema.h"

#include <cmath>
#include <set>

namespace kz::report {

namespace {

// The queries below spell out these field names, so a name changed here must be changed there too.
db::TableDef snapshotTable()
{
    db::TableDef table;
    table.name = kSnapshotTable;
    const auto field = [](const char *name, db::FieldType type, int size, db::Value fallback) {
        db::FieldDef def;
        def.name = QString::fromLatin1(name);
        def.type = type;
        def.size = size;
        def.defaultValue = std::move(fallback);
        return def;
    };
    table.fields = {field("SpreadsheetImage", db::FieldType::LongBinary, 0, db::Value()),
                    field("ThePhotoName", db::FieldType::Text, 255, QString()),
                    field("ThePhotoComment", db::FieldType::Text, 255, QString()),
                    field("ThePhotoDate", db::FieldType::Date, 0, 0),
                    field("SpreadsheetBook2", db::FieldType::LongBinary, 0, db::Value())};
    table.indexes = {db::IndexDef{QStringLiteral("PhotoIndex"), {QStringLiteral("ThePhotoDate")}, true, true}};
    return table;
}

// Drops the milliseconds, so that two moments within one second give the same key.
QDateTime toTheSecond(const QDateTime &moment)
{
    QDateTime second = moment;
    second.setTime(QTime(moment.time().hour(), moment.time().minute(), moment.time().second()));
    return second;
}

// A day has 86400 seconds, so 0.5 gives 43200. Rounding to the nearest matters: a time stored as a
// fraction may come back as 37814.9999999, which must still count as second 37815.
qint64 secondsOf(double serial)
{
    return qint64(std::llround(serial * 86400.0));
}

} // namespace

std::vector<Snapshot> readSnapshots(db::Database &estimate)
{
    std::vector<Snapshot> snapshots;
    if (!estimate.hasTable(kSnapshotTable))
        return snapshots;
    // The order by date is what makes the list run from the oldest to the newest.
    estimate.readRows(QStringLiteral("SELECT ThePhotoName, ThePhotoComment, ThePhotoDate FROM PhotoTable "
                                     "ORDER BY ThePhotoDate"),
                      {}, [&](const db::RowValues &row) {
                          snapshots.push_back({row.value(0).toString(), row.value(1).toString(),
                                               db::dateTimeFromSerial(row.value(2).toDouble())});
                      });
    return snapshots;
}

QDateTime storeSnapshot(const QString &estimatePath, const QString &name, const QString &comment,
                        const QByteArray &report, const QByteArray &profile, const QDateTime &now)
{
    // Checked before the database is opened, so a refused snapshot does not even create the table.
    if (report.isEmpty() || profile.isEmpty())
        throw db::Error(db::engine::kNoCurrentRecord, QStringLiteral("empty workbook"));
    db::Workspace workspace;
    db::Database estimate = workspace.openDatabase(estimatePath);
    // From here to the commit an exception leaves the estimate as it was, a newly created table
    // included.
    db::TransactionGuard transaction(workspace);
    if (!estimate.hasTable(kSnapshotTable))
        estimate.createTable(snapshotTable());
    // The date is the key: the next second free of another snapshot.
    std::set<qint64> taken;
    estimate.readRows(QStringLiteral("SELECT ThePhotoDate FROM PhotoTable"), {},
                      [&](const db::RowValues &row) { taken.insert(secondsOf(row.value(0).toDouble())); });
    // Moves on one second at a time: with 10:30:15 and 10:30:16 both taken, the snapshot gets
    // 10:30:17.
    QDateTime date = toTheSecond(now);
    while (taken.count(secondsOf(db::dateSerial(date))))
        date = date.addSecs(1);
    // Name and comment are trimmed and then cut to 255 characters, the size of their fields.
    estimate.execute(QStringLiteral("INSERT INTO PhotoTable (SpreadsheetImage, ThePhotoName, ThePhotoComment, "
                                    "ThePhotoDate, SpreadsheetBook2) VALUES (?, ?, ?, ?, ?)"),
                     {report, name.trimmed().left(255), comment.trimmed().left(255), db::dateSerial(date), profile});
    transaction.commit();
    // The caller needs this date, not `now`, to find the snapshot again, since it may have been
    // moved on.
    return date;
}

bool readSnapshotBooks(db::Database &estimate, const QDateTime &date, QByteArray &report, QByteArray &profile)
{
    if (!estimate.hasTable(kSnapshotTable))
        return false;
    bool found = false;
    const qint64 wanted = secondsOf(db::dateSerial(date));
    // The rows are compared here in whole seconds and not in the query, where an exact test on a
    // fraction could miss the row.
    estimate.readRows(QStringLiteral("SELECT ThePhotoDate, SpreadsheetImage, SpreadsheetBook2 FROM PhotoTable"), {},
                      [&](const db::RowValues &row) {
                          // The first match is kept. Without one, `report` and `profile` stay as
                          // the caller passed them.
                          if (found || secondsOf(row.value(0).toDouble()) != wanted)
                              return;
                          found = true;
                          report = row.value(1).toByteArray();
                          profile = row.value(2).toByteArray();
                      });
    return found && !report.isEmpty();
}

void deleteSnapshot(const QString &estimatePath, const QDateTime &date)
{
    db::Workspace workspace;
    db::Database estimate = workspace.openDatabase(estimatePath);
    if (!estimate.hasTable(kSnapshotTable))
        return;
    // Half a second is 0.5 / 86400 of a day. Keys lie at least one second apart, so the window
    // holds one snapshot and not its neighbours.
    const double serial = db::dateSerial(toTheSecond(date));
    // Within half a second of the key: the serial is a fraction of a day.
    estimate.execute(QStringLiteral("DELETE FROM PhotoTable WHERE ThePhotoDate > ? AND ThePhotoDate < ?"),
                     {serial - 0.5 / 86400, serial + 0.5 / 86400});
}

QString snapshotDateText(const QDateTime &date)
{
    // In Qt's format "MM" is the month and "mm" the minutes, so the case of the letters matters.
    return date.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

} // namespace kz::report
