/*
 * Looks after a register as a whole: decides when a backup is due, makes and names the copy,
 * compacts the database, and removes or repairs quotation rows. Backup and compacting take a
 * location and handle both files and server databases, while the two row-level functions work on
 * an open database in one transaction. A backup ends by writing its moment to Val03 of
 * SettingsTable, the setting that readSettings returns as lastSaveDate and from which backupDue
 * can count.
 */
#include "register_upkeep.h"

#include "register_settings.h"

#include "common/message_table.h"
#include "platform/db/location.h"
#include "platform/db/value.h"

#include <QFileInfo>
#include <QUrl>
#include <QStringList>
#include <algorithm>
#include <unordered_set>

namespace kz::mgt {

namespace {

constexpr qsizetype kServerNameSize = 63; // a server database's "folder/name"
constexpr int kBackupWord = 7736, kOfWord = 9918, kAtWord = 765, kReplacedWord = 1197;

// Lowers everything, then raises a letter that starts the text or follows a space: "backup OF
// my-file" becomes "Backup Of My-file".
QString properCase(const QString &text)
{
    QString cased = text.toLower();
    bool start = true;
    for (QChar &c : cased) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c == QLatin1Char(' ');
    }
    return cased;
}

// The name of a register in its folder, and its folder.
QString nameOf(const QString &location)
{
    const int slash = location.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? location.mid(slash + 1) : location;
}

QString folderOf(const QString &location)
{
    const int slash = location.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? location.left(slash) : QStringLiteral(".");
}

} // namespace

// Dates are day numbers. With frequency 2 and a last save at 45000, the backup falls due at 45007;
// a last save of 0 makes it due at once.
bool backupDue(int frequency, double lastSaveDate, double now)
{
    // Indexed by frequency, in days. Entries 0 and 5 are placeholders that the tests below keep
    // from being used.
    static constexpr double kDays[9] = {0, 1, 7, 30.5, 365, 0, 3.5, 15.25, 182.5};
    if (frequency < 1 || frequency > 8)
        return false;
    // Frequency 5 has no interval: it is due only while no save date is recorded.
    if (frequency == 5)
        return lastSaveDate <= 0.5;
    return lastSaveDate <= now - kDays[frequency];
}

QString backupName(const QString &registerName, const QDateTime &when)
{
    // Drops a four-character extension such as ".kzc"; the bound at 0 covers shorter names.
    const QString stem = registerName.left(std::max<qsizetype>(0, registerName.size() - 4));
    // The extension is added after properCase, so it is not recased. The time uses hyphens because
    // Windows file names cannot contain colons.
    return properCase(msg(kBackupWord) + QLatin1Char(' ') + stem + QLatin1Char(' ') + msg(kOfWord) + QLatin1Char(' ')
                      + when.toString(QStringLiteral("dd-MM-yy")) + QLatin1Char(' ') + msg(kAtWord) + QLatin1Char(' ')
                      + when.toString(QStringLiteral("HH-mm-ss")))
           + QStringLiteral(".kzc");
}

// A blank setting means the register's own folder. Trailing separators are removed, so
// "D:/Backups//" gives "D:/Backups", but a lone "/" is kept.
QString backupFolderOf(const QString &registerLocation, const QString &backupFolder)
{
    QString folder = backupFolder.trimmed();
    if (folder.isEmpty())
        folder = folderOf(registerLocation);
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

BackupOutcome backupRegister(const QString &location, const QString &folder, const QDateTime &when,
                             const std::function<void()> &wait)
{
    BackupOutcome outcome;
    QString name = backupName(nameOf(location), when);
    if (db::isServerLocation(folder)) {
        // A server's database names are short: the register's name and the moment, cut to fit.
        const QString plainFolder = QUrl::fromPercentEncoding(QUrl(folder).path().toUtf8()).mid(1);
        const QString moment = when.toString(QStringLiteral(" dd-MM-yy HH-mm-ss")) + QStringLiteral(".kzc");
        const QString stem = nameOf(QUrl::fromPercentEncoding(location.toUtf8()));
        // The moment takes 22 characters with its extension, and 4 more are reserved for a suffix
        // such as " (2)". A folder name of 3 characters thus leaves 63 - 3 - 1 - 22 - 4 = 33 for
        // the register's name.
        const int room = std::max(1, int(kServerNameSize - plainFolder.size() - 1 - moment.size() - 4));
        name = stem.left(std::max<qsizetype>(0, stem.size() - 4)).left(room).trimmed() + moment;
    }
    outcome.target = db::databaseLocation(folder, name);
    // Tries up to five times and looks for a free name afresh each time. The optional wait runs
    // between attempts, not after the last. An error from an earlier attempt stays in the outcome
    // even when a later one succeeds, so callers must go by done.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        try {
            // Two backups of one second keep both.
            const QString stem = name.left(name.size() - 4);
            outcome.target = db::databaseLocation(folder, name);
            for (int n = 2; db::databaseExists(outcome.target); ++n)
                outcome.target = db::databaseLocation(folder, stem + QStringLiteral(" (%1).kzc").arg(n));
            // As it stands, while colleagues keep it open and go on working.
            db::snapshotDatabase(location, outcome.target);
            outcome.done = true;
            break;
        } catch (const db::Error &error) {
            outcome.error = error.description();
        }
        if (attempt < 5 && wait)
            wait();
    }
    if (!outcome.done)
        return outcome;
    try {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(location);
        // Written to the register after the copy is taken, so the copy itself still carries the
        // previous date.
        database.execute(QStringLiteral("UPDATE SettingsTable SET Val03 = ?"), {db::dateSerial(when)});
        database.close();
    } catch (const db::Error &) {
        // The copy is made; the date is only a reminder.
    }
    return outcome;
}

// Returns the location of the kept copy, which lies in the register's own folder. Errors from
// compacting are passed on to the caller.
QString compactRegister(const QString &location, const QDateTime &when)
{
    // A server's database names are short: its kept copy is named by the register and the moment alone.
    const QString stamp = when.toString(QStringLiteral("dd.MM.yyyy HH.mm.ss"));
    const QString name = nameOf(location);
    const QString keptName = db::isServerLocation(location)
                                 ? name.left(std::max<qsizetype>(0, name.size() - 4)) + QLatin1Char(' ') + stamp + QStringLiteral(".kzc")
                                 : name + QLatin1Char(' ') + msg(kReplacedWord) + QLatin1Char(' ') + stamp + QStringLiteral(".kzc");
    const QString kept = db::databaseLocation(folderOf(location), keptName);
    db::Workspace::compactInPlace(location, kept);
    return kept;
}

// Deletes every quotation whose number is not in keep, so an empty list removes them all. The
// result counts quotations, not their versions or statements.
int flushQuotations(db::Workspace &workspace, db::Database &database, const std::vector<double> &keep)
{
    const std::unordered_set<double> kept(keep.begin(), keep.end());
    std::vector<double> gone;
    database.readRows(QStringLiteral("SELECT [QUO-VirtualNumber] FROM Quotation"), {}, [&](const db::RowValues &row) {
        const double key = row.number(0);
        if (!kept.count(key))
            gone.push_back(key);
    });
    // A register may not have its statement table yet, and a DELETE on a missing table would fail
    // the whole transaction.
    const bool statements = database.hasTable(QStringLiteral("TrackFollowTable"));
    db::TransactionGuard transaction(workspace);
    // By key, a batch of keys per statement.
    constexpr size_t kBatch = 200;
    // Batches limit the bound parameters per statement: 450 keys go as 200, 200 and 50. Dependent
    // rows are deleted before their quotations.
    for (size_t first = 0; first < gone.size(); first += kBatch) {
        const size_t count = std::min(kBatch, gone.size() - first);
        db::Params keys;
        QStringList marks;
        for (size_t i = 0; i < count; ++i) {
            keys << gone[first + i];
            marks << QStringLiteral("?");
        }
        const QString in = QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        database.execute(QStringLiteral("DELETE FROM VersionTable WHERE [VS-VirtualNumber]") + in, keys);
        if (statements)
            database.execute(QStringLiteral("DELETE FROM TrackFollowTable WHERE [QUO-VirtualNumber]") + in, keys);
        database.execute(QStringLiteral("DELETE FROM Quotation WHERE [QUO-VirtualNumber]") + in, keys);
    }
    transaction.commit();
    return int(gone.size());
}

// Resets references to missing lookup rows to 0, and unknown clients to blank. The result adds up
// the updates, so a quotation with two dangling references counts twice.
int repairDanglingNumbers(db::Workspace &workspace, db::Database &database)
{
    struct Lookup
    {
        const char *field, *table, *number;
    };
    static constexpr Lookup kLookups[] = {
        {"QUO-ProjectKindNumber", "ProjectKindTable", "ProjectKindNumber"},
        {"QUO-LastManageNumber", "WhoManageTable", "WhoManageNumber"},
        {"QUO-LastQuoteNumber", "WhoQuoteTable", "WhoQuoteNumber"},
    };
    db::TransactionGuard transaction(workspace);
    int changed = 0;
    // NULL is tested separately because a comparison with NULL is not true in SQL. A
    // QUO-LastManageNumber of 7 with no such row in WhoManageTable becomes 0, while an existing 0
    // is not counted.
    for (const Lookup &l : kLookups)
        changed += database.execute(
            QStringLiteral("UPDATE Quotation SET [%1] = 0 WHERE [%1] IS NULL OR ([%1] <> 0 AND NOT EXISTS "
                           "(SELECT 1 FROM %2 WHERE %2.[%3] = Quotation.[%1]))")
                .arg(QString::fromLatin1(l.field), QString::fromLatin1(l.table), QString::fromLatin1(l.number)));
    changed += database.execute(
        QStringLiteral("UPDATE Quotation SET [QUO-ClientNumber] = '' WHERE [QUO-ClientNumber] IS NULL OR "
                       "([QUO-ClientNumber] <> '' AND NOT EXISTS (SELECT 1 FROM Client WHERE Client.[CLI-Number] = "
                       "Quotation.[QUO-ClientNumber]))"));
    transaction.commit();
    return changed;
}

} // namespace kz::mgt
