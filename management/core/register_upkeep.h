#pragma once
// Looking after a register: its dated backups (at once, or when due as the
// register closes), its compaction with the former file kept under a dated
// name, the flush of the quotations the filter does not show, and the repair
// of quotations naming list entries or clients that are gone. Every copy,
// rename and compaction goes through the database layer, so a register on
// the firm's server is looked after as a file is.

#include "platform/db/database.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

namespace kz::mgt {

// Whether a backup is due at `now` (date serials) for frequency code 0 to 8
// (0 never, 1 daily, 2 weekly, 3 monthly, 4 yearly, 5 once, 6 twice a week,
// 7 every fortnight, 8 every six months; any other never).
bool backupDue(int frequency, double lastSaveDate, double now);

// The name of a backup of the register named `registerName` made at `when`:
// "Sauvegarde <name> Du dd-mm-yy À hh-nn-ss.kzc", each word capitalised.
QString backupName(const QString &registerName, const QDateTime &when);

// The folder a backup goes to: `backupFolder` (trimmed), else the register's own folder.
QString backupFolderOf(const QString &registerLocation, const QString &backupFolder);

struct BackupOutcome
{
    bool done = false;
    QString target;  // the copy's location
    QString error;   // the last failure's text
};

// Copies the register (closed by this program) to a dated backup in
// `folder` (on a server, whose names are short: the register's name cut to
// fit and the moment); a name taken already (two backups in one second) gets " (2)",
// " (3)"... Up to five attempts, `wait` between two. On success the
// register's SettingsTable keeps `when` as the date of its last backup.
BackupOutcome backupRegister(const QString &location, const QString &folder, const QDateTime &when,
                             const std::function<void()> &wait);

// Compacts the register in place; its former state is kept as
// "<location> remplacé par la version compactée le dd.mm.yyyy hh.nn.ss.kzc"
// beside it (the layer's compaction never leaves the register under another
// name). Returns the kept copy's location; an engine error reaches the caller.
QString compactRegister(const QString &location, const QDateTime &when);

// Deletes every quotation whose key is not in `keep`, with its versions and
// statements, in one transaction. Returns how many quotations went.
int flushQuotations(db::Workspace &workspace, db::Database &database, const std::vector<double> &keep);

// Quotations naming a list entry that is gone get 0, naming a client that
// is gone an empty client number; one transaction. Returns the rows changed.
int repairDanglingNumbers(db::Workspace &workspace, db::Database &database);

} // namespace kz::mgt
