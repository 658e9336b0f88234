/*
 * Installs a downloaded discount database in place of the local one, carrying over the user's own
 * data when asked. installDiscountFile drives the work: it unpacks the archive, checks the result,
 * lets mergeLocalDiscounts write local rates and user tables into the unpacked copy, and then
 * exchanges the files by renaming. The local file keeps its name and content until the new one
 * lies complete beside it, so the order of these steps must stay. Database errors are caught on
 * the way and come back as texts in the result structures, with progress reported through the
 * hooks.
 */
#include "discounts.h"

#include "install.h"

#include "common/message_table.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/location.h"
#include "platform/db/recordset.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace kz::download {

using namespace kz::db;

namespace {

const QString kHeader = QStringLiteral("Header");
const QString kRemises = QStringLiteral("remises");
const QString kCurrentName = QStringLiteral("remises.rem");
const QString kOldName = QStringLiteral("Remises.old");
const QString kIncomingName = QStringLiteral("Temporary.tmp");

QString key(const Value &value)
{
    // Codes, families and names are compared in this form; the raw value is kept separately
    // wherever it must match a stored row in a WHERE clause.
    return value.toString().trimmed().toUpper();
}

// A database of the folder, its name compared without regard to case;
// empty when there is none.
QString existingDatabase(const QString &folder, const QString &name)
{
    // The exact name is tried first, so the folder is listed just when that fails. The location
    // returned carries the name as it is really spelled, which the later renames need.
    const QString exact = databaseLocation(folder, name);
    if (databaseExists(exact))
        return exact;
    const QStringList matches = listDatabases(folder, {name});
    return matches.isEmpty() ? QString() : databaseLocation(folder, matches.first());
}

bool hasIndex(const TableDef &table, const QString &name)
{
    for (const IndexDef &index : table.indexes)
        if (index.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The fields of `table` that both databases have, in the target's order.
QStringList sharedFields(Database &source, Database &target, const QString &table)
{
    const TableDef from = source.tableDef(table);
    QStringList names;
    // A field that one side lacks is left out, so files with different table layouts can still be
    // copied without naming an unknown column.
    for (const FieldDef &field : target.tableDef(table).fields)
        if (from.fieldIndex(field.name) >= 0)
            names << field.name;
    return names;
}

// Replaces the rows of one user table in `table` of the target by the
// source's rows of that code, field by field where both have the field.
void copyUserRows(Database &source, Database &target, const QString &table, const QString &codeField,
                  const QStringList &fields, const Value &code)
{
    // The code as the local file stores it; codes compare without regard to case.
    const QString where = QStringLiteral(" WHERE %1 = ?").arg(codeField);
    // The delete comes first so that a code present in both files does not end up with two sets of
    // rows. If the source has no rows for the code, the target has none afterwards either.
    target.execute(QStringLiteral("DELETE FROM ") + table + where, {code});
    const QString columns = fields.join(QStringLiteral(", "));
    QStringList marks;
    for (qsizetype i = 0; i < fields.size(); ++i)
        marks << QStringLiteral("?");
    // Columns and placeholders are built from the same list, and the SELECT below uses the same
    // column order, so the value at position i always belongs to field i.
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, marks.join(QStringLiteral(", ")));
    // The rows are gathered completely before the first insert, so no write to the target happens
    // while the source is still being read.
    QList<Params> rows;
    source.readRows(QStringLiteral("SELECT %1 FROM %2").arg(columns, table) + where, {code},
                    [&rows](const RowValues &row) {
                        Params values;
                        for (int i = 0; i < row.count(); ++i)
                            values << row.value(i);
                        rows << values;
                    });
    for (const Params &values : rows)
        target.execute(insert, values);
}

struct LocalHeader
{
    QString code;   // trimmed, upper case
    QString name;   // DatabaseName, trimmed, upper case
};

struct Rates
{
    // Kept as database values rather than numbers, so that a null rate stays distinct from a rate
    // of 0.
    Value current, before;
};

// The dated name of a catalogue row's file, without its extension.
QString catalogueName(const BaseRow &row)
{
    QString name = row.localFile.trimmed().toUpper();
    // Cuts whatever follows the last bracket: "ab[12].zip" becomes "AB[12]". A name without a
    // bracket stays whole, extension included.
    const qsizetype bracket = name.lastIndexOf(QLatin1Char(']'));
    if (bracket >= 0)
        name.truncate(bracket + 1);
    return name;
}

} // namespace

bool isDiscountDatabase(const QString &location)
{
    try {
        Workspace workspace;
        Database file = workspace.openDatabase(location, {false, true, {}});
        // Both tables are checked before the definition of "Header" is asked for. A file that
        // cannot be opened gives the same answer as one with the wrong structure: false.
        const bool ok = file.hasTable(kHeader) && file.hasTable(kRemises)
                        && hasIndex(file.tableDef(kHeader), QStringLiteral("NAMEIndex"));
        file.close();
        return ok;
    } catch (const Error &) {
        return false;
    }
}

bool localDiscountFileUsable(const QString &location)
{
    try {
        Workspace workspace;
        Database file = workspace.openDatabase(location, {true, false, {}});
        Recordset header = file.openTable(kHeader);
        header.setIndex(QStringLiteral("NAMEIndex"));
        // Table and file are closed before the answer is given, because the merge opens the same
        // file right afterwards.
        header.close();
        file.close();
        return true;
    } catch (const Error &) {
        return false;
    }
}

DiscountMergeResult mergeLocalDiscounts(const QString &downloadedPath, const QString &localLocation,
                                        const QList<BaseRow> &catalogue, const MergeHooks &hooks)
{
    DiscountMergeResult result;
    const auto log = [&hooks](const QString &line) { hooks.logLine(line); };
    const QString folder = QFileInfo(localLocation).path() + QLatin1Char('/');
    // Two workspaces keep the databases apart: the transaction below is opened on the one that
    // holds the downloaded file, and the local file stays outside it.
    Workspace workspace, localSpace;
    Database target, source;
    try {
        target = workspace.openDatabase(downloadedPath, {true, false, {}});
        log(msg(7367));
    } catch (const Error &) {
        result.failed = true;
        result.error = msg(2447) + QLatin1Char(' ') + folder + QLatin1Char(' ') + msg(6263);
        log(result.error);
        return result;
    }
    try {
        source = localSpace.openDatabase(localLocation, {false, true, {}});
    } catch (const Error &) {
        // The downloaded file is already open at this point and must be released, since the caller
        // removes it after a failure.
        target.close();
        result.failed = true;
        result.error = msg(2447) + QLatin1Char(' ') + folder + QLatin1Char(' ') + msg(5765);
        log(result.error);
        return result;
    }
    try {
        TransactionGuard transaction(workspace);
        // The local file, read once: its tables by code, the first of each
        // code in supplier name order, and the rates by code and family.
        QHash<QString, LocalHeader> localSuppliers;
        struct UserTable
        {
            Value storedCode;
            QString name;
        };
        QList<UserTable> userTables;
        QSet<QString> userCodes;
        // The order by supplier name matters: the contains checks below keep the first row of a
        // code and ignore later ones, so another order could select another table.
        source.readRows(QStringLiteral("SELECT SupplierCode, DatabaseName FROM Header ORDER BY SupplierName"), {},
                        [&](const RowValues &row) {
                            const QString code = key(row.value(0));
                            if (code.startsWith(QLatin1Char('@'))) {
                                if (!userCodes.contains(code)) {
                                    userCodes.insert(code);
                                    // The code is stored unchanged for the later WHERE clause,
                                    // while the set compares the normalised form, so "@a" and "@A"
                                    // are taken once.
                                    userTables.append({row.value(0), key(row.value(1))});
                                }
                            } else if (!localSuppliers.contains(code)) {
                                localSuppliers.insert(code, {code, key(row.value(1))});
                            }
                        });
        QHash<QString, Rates> localRates;
        source.readRows(QStringLiteral("SELECT code_fab, fampr, CurrentMonth, MonthBefore FROM remises"), {},
                        [&](const RowValues &row) {
                            if (row.value(1).isNull())
                                return;
                            // The separator character keeps pairs apart that would otherwise run
                            // together, such as code "A" with family "BC" and code "AB" with
                            // family "C". The lookup in the supplier loop must build its key in
                            // the same way.
                            const QString at = key(row.value(0)) + QChar(0x1f) + key(row.value(1));
                            if (!localRates.contains(at))
                                localRates.insert(at, {row.value(2), row.value(3)});
                        });
        // The downloaded families by supplier, as stored.
        QHash<QString, QList<QPair<Value, Value>>> downloadedFamilies;
        target.readRows(QStringLiteral("SELECT code_fab, fampr FROM remises ORDER BY code_fab, fampr"), {},
                        [&](const RowValues &row) {
                            downloadedFamilies[key(row.value(0))].append({row.value(0), row.value(1)});
                        });
        struct DownloadedHeader
        {
            Value storedCode;
            QString code, name;
        };
        // The headers are collected first because the loop over them updates the same table.
        QList<DownloadedHeader> downloaded;
        target.readRows(QStringLiteral("SELECT SupplierCode, DatabaseName FROM Header ORDER BY SupplierName"), {},
                        [&](const RowValues &row) {
                            downloaded.append({row.value(0), key(row.value(0)), key(row.value(1))});
                        });
        for (const DownloadedHeader &header : downloaded) {
            // A price database name must contain "[". One without it throws and so abandons the
            // whole merge, even for a user's "@" code, because this check comes before that test.
            const qsizetype bracket = header.name.indexOf(QLatin1Char('['));
            if (bracket < 0)
                throw Error(0, header.name);
            const QString base = header.name.left(bracket).trimmed();
            if (header.code.startsWith(QLatin1Char('@')))
                continue; // the user's own tables come whole below
            // A supplier the local file does not know is skipped, and keeps its downloaded rates
            // and its header note unchanged.
            const auto local = localSuppliers.constFind(header.code);
            if (local == localSuppliers.cend())
                continue;
            QString note = msg(1405);
            // The first catalogue row whose text up to the first dot equals the base name decides.
            // For the header "ACME[12]" the base is "ACME"; a row offering "ACME[13]" changes the
            // note, while the same dated name, or no matching row, leaves the default.
            for (const BaseRow &row : catalogue) {
                if (row.text.section(QLatin1Char('.'), 0, 0).trimmed().toUpper() != base)
                    continue;
                if (catalogueName(row) != header.name)
                    note = msg(6562);
                break;
            }
            target.execute(QStringLiteral("UPDATE Header SET Free1 = ? WHERE SupplierCode = ?"),
                           {note, header.storedCode});
            // Lets pending Qt events run between suppliers when a log is attached. This happens
            // inside the open transaction, so an event handler must not touch the downloaded file.
            if (hooks.log)
                QCoreApplication::processEvents();
            const bool sameVersion = local->name == header.name;
            if (sameVersion)
                log(msg(5698) + QLatin1Char(' ') + header.name + QLatin1Char(' ') + msg(1176));
            else
                log(msg(4703) + QLatin1Char(' ') + header.name + QLatin1Char(' ') + msg(6697));
            const QList<QPair<Value, Value>> families = downloadedFamilies.value(header.code);
            if (families.isEmpty()) {
                log(msg(4054) + QLatin1Char(' ') + header.code + QLatin1Char(' ') + msg(2595));
                continue;
            }
            for (const auto &[storedCode, family] : families) {
                if (family.isNull())
                    continue;
                const auto rates = localRates.constFind(header.code + QChar(0x1f) + key(family));
                if (rates == localRates.cend())
                    continue;
                // Suppose the local rates are 12 (current) and 10 (before), and the downloaded
                // ones 15 and 14. With the same version the row becomes 12 and 10, nulls being
                // copied too; with another version it becomes 15 and 12.
                if (sameVersion) {
                    target.execute(QStringLiteral("UPDATE remises SET CurrentMonth = ?, MonthBefore = ? "
                                                  "WHERE code_fab = ? AND fampr = ?"),
                                   {rates->current, rates->before, storedCode, family});
                } else {
                    // A null current rate falls back to the local previous one: null and 10 give
                    // 10. When both are null the downloaded value stays.
                    const Value before = !rates->current.isNull() ? rates->current : rates->before;
                    if (before.isNull())
                        continue;
                    target.execute(QStringLiteral("UPDATE remises SET MonthBefore = ? WHERE code_fab = ? AND fampr = ?"),
                                   {before, storedCode, family});
                }
            }
        }
        // Every table the user made, once, whatever the order of the files.
        if (!userTables.isEmpty()) {
            // The field lists are worked out once, as they depend on the two table layouts and not
            // on the user table being copied.
            const QStringList rateFields = sharedFields(source, target, kRemises);
            const QStringList headerFields = sharedFields(source, target, kHeader);
            for (const UserTable &user : std::as_const(userTables)) {
                log(msg(5698) + QLatin1Char(' ') + user.name + QLatin1Char(' ') + msg(1176));
                copyUserRows(source, target, kRemises, QStringLiteral("code_fab"), rateFields, user.storedCode);
                copyUserRows(source, target, kHeader, QStringLiteral("SupplierCode"), headerFields, user.storedCode);
            }
        }
        // Notes, rates and user tables become permanent together here; an error before this point
        // must leave none of them in the downloaded file.
        transaction.commit();
    } catch (const Error &error) {
        // The guard has already been destroyed when this handler runs, so the level is asked first
        // and a rollback is made just when a transaction is still open. An error in the rollback
        // is swallowed to keep the first one for the message.
        if (workspace.transactionLevel() > 0) {
            try {
                workspace.rollback();
            } catch (const Error &) {
            }
        }
        result.failed = true;
        result.error = error.description() + QLatin1Char(' ') + msg(2446);
        log(result.error);
    }
    // Reached after success and after a failed merge alike. The caller goes on to copy or remove
    // the downloaded file, so it must not stay open.
    source.close();
    target.close();
    return result;
}

DiscountInstallResult installDiscountFile(const DiscountInstallRequest &request, const MergeHooks &hooks)
{
    DiscountInstallResult result;
    const auto log = [&hooks](const QString &line) { hooks.logLine(line); };
    const QString folder = request.folder;
    const auto renameDatabase = [&request](const QString &from, const QString &to) {
        if (request.rename)
            request.rename(from, to);
        else
            db::renameDatabase(from, to);
    };
    const QString extraction = extractionPath(request.archivePath);
    // Used for tidying up on paths that already have a result; an error here must not replace the
    // message being returned or stop the installation.
    const auto removeQuietly = [](const QString &location) {
        try {
            removeDatabase(location);
        } catch (const Error &) {
        }
    };
    log(msg(1986) + QLatin1Char(' ') + request.archivePath + QLatin1Char(' ') + msg(6694) + QLatin1Char(' ')
        + extraction);
    QString unpacked = unpackSingleMember(request.archivePath, extraction);
    // An empty text from the unpacking means success, and the structure is checked just then. From
    // here on a non-empty text stands for either failure.
    if (unpacked.isEmpty() && !isDiscountDatabase(extraction))
        unpacked = msg(9419) + QLatin1Char(' ') + QFileInfo(request.archivePath).fileName();
    if (!unpacked.isEmpty()) {
        removeQuietly(extraction);
        result.error = msg(1988) + QStringLiteral("\n\n") + unpacked;
        return result;
    }
    log(msg(1989));
    QString local;
    try {
        // Holds the local file's real location, whatever its letter case, or stays empty when
        // there is none. The merge and both renames below depend on that difference.
        local = existingDatabase(folder, kCurrentName);
    } catch (const Error &error) {
        result.error = msg(3478) + QStringLiteral("\n\n") + error.description();
        return result;
    }
    if (!request.replace) {
        log(msg(5678));
        if (!local.isEmpty()) {
            log(msg(2854) + QLatin1Char(' ') + folder + msg(5766));
            log(msg(6286) + QLatin1Char(' ') + folder + kCurrentName + QStringLiteral("..."));
            // Checked before the merge so that an unusable local file gets its own message and
            // title, and the downloaded copy has not been changed yet.
            if (!localDiscountFileUsable(local)) {
                const QString text = msg(3271) + QLatin1Char(' ') + folder + kCurrentName;
                log(text);
                removeQuietly(extraction);
                result.error = text + QLatin1Char('\n') + msg(3116);
                result.title = msg(4708);
                return result;
            }
            log(msg(4684) + QLatin1Char(' ') + extraction + QLatin1Char(' ') + msg(1198) + QLatin1Char(' ') + local);
            const DiscountMergeResult merged = mergeLocalDiscounts(extraction, local, request.catalogue, hooks);
            // The local file was just read, so discarding the unpacked copy is enough to return to
            // the state before the installation.
            if (merged.failed) {
                log(msg(2448));
                removeQuietly(extraction);
                result.error = merged.error + QStringLiteral("\n\n") + msg(2448);
                return result;
            }
        } else {
            log(msg(2849));
        }
    }
    // The exchange: the new file beside the local one, then two renames.
    const QString incoming = databaseLocation(folder, kIncomingName);
    const QString current = databaseLocation(folder, kCurrentName);
    const QString old = databaseLocation(folder, kOldName);
    try {
        // Clears a leftover of an interrupted run, so the copy gets a free name. The slow copying
        // is done under this temporary name, and the current file is not involved if it fails.
        removeDatabase(incoming);
        copyDatabase(extraction, incoming);
    } catch (const Error &error) {
        removeQuietly(incoming);
        result.error = msg(3478) + QStringLiteral("\n\n") + error.description();
        return result;
    }
    removeQuietly(extraction);
    const bool keepOld = request.replace || !local.isEmpty();
    if (keepOld) {
        try {
            // The name must be free for the rename that follows, in whatever letter case it
            // exists, so one earlier generation is kept at most. A failure here still leaves the
            // current file in place.
            const QString previous = existingDatabase(folder, kOldName);
            if (!previous.isEmpty())
                removeDatabase(previous);
        } catch (const Error &) {
            removeQuietly(incoming);
            result.error = msg(3434) + QLatin1Char(' ') + folder + kOldName + QStringLiteral(" !");
            return result;
        }
        log(msg(5781) + QLatin1Char(' ') + folder + msg(5764) + QLatin1Char(' ') + folder + kOldName);
        try {
            renameDatabase(local.isEmpty() ? current : local, old);
        } catch (const Error &error) {
            removeQuietly(incoming);
            result.error = msg(3478) + QStringLiteral("\n\n") + error.description();
            return result;
        }
    }
    log(msg(5781) + QLatin1Char(' ') + folder + msg(6262) + QLatin1Char(' ') + folder + kCurrentName);
    try {
        renameDatabase(incoming, current);
    } catch (const Error &error) {
        // Puts the former file back under the name it had, including its letter case. If that
        // fails as well, the error reported is still the one of the rename that caused it.
        if (keepOld) {
            try {
                renameDatabase(old, local.isEmpty() ? current : local);
            } catch (const Error &) {
            }
        }
        removeQuietly(incoming);
        result.error = msg(3478) + QStringLiteral("\n\n") + error.description();
        return result;
    }
    log(msg(5126) + QLatin1Char(' ') + folder + kCurrentName + QStringLiteral("..."));
    // The new file is already in place, so a failed compaction is logged and the installation
    // still counts as successful.
    try {
        compactDatabase(current);
        log(msg(1662));
    } catch (const Error &) {
        log(msg(3384) + QLatin1Char(' ') + current);
    }
    log(msg(request.replace ? 5124 : 5123));
    result.ok = true;
    return result;
}

} // namespace kz::download
