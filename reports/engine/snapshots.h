#pragma once
// Snapshots of a report kept inside the estimate ("PhotoTable"): the report
// sheet and the profile workbook as they were shown, with a name, a comment
// and the moment they were taken, which is the snapshot's key.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace kz::db {
class Database;
}

namespace kz::report {

inline constexpr int kMaxSnapshots = 20;
inline const QString kSnapshotTable = QStringLiteral("PhotoTable");

struct Snapshot
{
    QString name, comment;
    QDateTime date;
};

// The snapshots of the estimate, oldest first; none without the table.
std::vector<Snapshot> readSnapshots(db::Database &estimate);

// Stores a snapshot in the estimate database at `estimatePath`, through a
// connection of its own that waits while another program writes: the
// table made when missing, the row and both workbooks in one transaction or
// nothing. Its date is `now` to the second, or the next second free of
// another snapshot. Returns the date stored; throws db::Error when nothing
// was stored (an empty workbook is refused).
QDateTime storeSnapshot(const QString &estimatePath, const QString &name, const QString &comment,
                        const QByteArray &report, const QByteArray &profile, const QDateTime &now);

// The two workbooks of the snapshot taken at `date`; false when there is
// none or its report is empty.
bool readSnapshotBooks(db::Database &estimate, const QDateTime &date, QByteArray &report, QByteArray &profile);

void deleteSnapshot(const QString &estimatePath, const QDateTime &date);

// "dd/MM/yyyy hh:mm:ss", as the album shows it.
QString snapshotDateText(const QDateTime &date);

} // namespace kz::report
