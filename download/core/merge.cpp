/*
 * Merges a downloaded article database into a local working copy and then compacts that copy. One
 * transaction covers the header row, which yields the date stamped on the articles, and the
 * articles themselves. In update mode they are matched by normalised reference, changed in place
 * or added, and the local articles not reached are deleted; otherwise each downloaded row is
 * added. Field ordinals are looked up once per table before the loop. Compaction comes after the
 * commit, on closed databases, so most of its failures leave a valid merge.
 */
#include "merge.h"

#include "common/databases/price_checks.h"
#include "common/message_table.h"
#include "platform/db/database.h"
#include "platform/db/database_files.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cmath>

namespace kz::download {

using namespace kz::db;

namespace {

// An upper limit only: headerDataDate copies fewer fields when either table has fewer.
constexpr int kHeaderFieldsCopied = 16;

// The key articles are matched by: " ab12 " and "AB12" are the same article. The reference itself
// is stored as downloaded.
QString referenceKey(const Value &reference)
{
    return reference.toString().trimmed().toUpper();
}

// The ordinal of a field; 3265 when the table lacks it.
int ordinalOf(const Recordset &table, const QString &name)
{
    const int ordinal = table.fieldIndex(name);
    // The error reaches the catch in mergeDownloadedBase, so a table with an unexpected layout
    // ends as a failed merge before any article is written.
    if (ordinal < 0)
        throw Error(engine::kItemNotFound, QStringLiteral("Item '%1' not found in this collection").arg(name));
    return ordinal;
}

// The ordinal of a downloaded field: the server's layout or ours.
int sourceField(const Recordset &table, const char *serverName, const char *ourName)
{
    // The server's name wins when the table has both; when it has neither, the error names ours.
    const int server = table.fieldIndex(QString::fromLatin1(serverName));
    return server >= 0 ? server : ordinalOf(table, QString::fromLatin1(ourName));
}

// The downloaded fields read, by ordinal.
struct SourceFields
{
    // Built once per merge, so the loop reads by number instead of searching names for each row.
    // The constructor throws if a field is absent.
    int reference, description, family, supplier, userDefined, unit, hardPrice, priceOff, currency;
    explicit SourceFields(const Recordset &from)
        : reference(ordinalOf(from, QStringLiteral("Reference"))),
          description(ordinalOf(from, QStringLiteral("Description"))),
          family(sourceField(from, "Family", "Familly")),
          supplier(ordinalOf(from, QStringLiteral("Supplier"))),
          userDefined(ordinalOf(from, QStringLiteral("UserDefinedField"))),
          unit(ordinalOf(from, QStringLiteral("Unit"))),
          hardPrice(ordinalOf(from, QStringLiteral("HardPrice"))),
          priceOff(ordinalOf(from, QStringLiteral("PriceOff"))),
          currency(sourceField(from, "Currency", "Currencies"))
    {
    }
};

// The local fields written, by ordinal; -1 for a LastUserInformation the
// table lacks.
struct TargetFields
{
    int reference, description, family, supplier, userDefined, unit, hardPrice, priceOff, currency, supplyKind, workTime,
        kindOfWork, baseDate, alterDate, lastUserInformation;
    explicit TargetFields(const Recordset &to)
        : reference(ordinalOf(to, QStringLiteral("Reference"))),
          description(ordinalOf(to, QStringLiteral("Description"))),
          family(ordinalOf(to, QStringLiteral("Familly"))),
          supplier(ordinalOf(to, QStringLiteral("Supplier"))),
          userDefined(ordinalOf(to, QStringLiteral("UserDefinedField"))),
          unit(ordinalOf(to, QStringLiteral("Unit"))),
          hardPrice(ordinalOf(to, QStringLiteral("HardPrice"))),
          priceOff(ordinalOf(to, QStringLiteral("PriceOff"))),
          currency(ordinalOf(to, QStringLiteral("Currencies"))),
          supplyKind(ordinalOf(to, QStringLiteral("SupplyKind"))),
          workTime(ordinalOf(to, QStringLiteral("WorkTime"))),
          kindOfWork(ordinalOf(to, QStringLiteral("KindOfWork"))),
          baseDate(ordinalOf(to, QStringLiteral("BaseDate"))),
          alterDate(ordinalOf(to, QStringLiteral("AlterDate"))),
          lastUserInformation(to.fieldIndex(u"LastUserInformation"))
    {
    }
};

// The values of the record the cursor stands on at construction, so a new one is needed after each
// move.
struct SourceArticle
{
    Value reference, description, family, supplier, userDefined, unit, hardPrice, priceOff, currency;
    SourceArticle(const Recordset &from, const SourceFields &f)
        : reference(from.value(f.reference)), description(from.value(f.description)), family(from.value(f.family)),
          supplier(from.value(f.supplier)), userDefined(from.value(f.userDefined)), unit(from.value(f.unit)),
          hardPrice(from.value(f.hardPrice)), priceOff(from.value(f.priceOff)), currency(from.value(f.currency))
    {
    }
};

// Writes the downloaded fields; an article being updated gets only the
// fields whose value changes, so that its index entries stay where they are
// when the server changed nothing of them.
void writeDownloaded(Recordset &target, const TargetFields &f, const SourceArticle &a, bool updating)
{
    // A new record takes every value without comparison, since it has no earlier content worth
    // keeping.
    const auto put = [&target, updating](int field, const Value &value) {
        if (!updating || !(target.value(field) == value))
            target.setValue(field, value);
    };
    // Cut to the width that mergeDownloadedBase requires of the target before it starts.
    put(f.description, a.description.toString().left(250));
    put(f.family, a.family.toString());
    put(f.supplier, a.supplier.toString());
    put(f.userDefined, a.userDefined.toString());
    put(f.unit, a.unit.toString());
    put(f.hardPrice, a.hardPrice);
    put(f.priceOff, a.priceOff);
    // A Null currency becomes EUR, and "eur" is stored as "EUR". An empty text that is not Null
    // stays empty.
    put(f.currency, a.currency.isNull() ? QStringLiteral("EUR") : a.currency.toString().toUpper());
    if (f.lastUserInformation >= 0)
        put(f.lastUserInformation, QString());
}

// Copies the downloaded header into the target and returns the date to stamp on the articles: the
// DataDate found in the target afterwards, or the current time when a Header table, the source row
// or that value is absent.
double headerDataDate(Database &source, Database &target)
{
    double dataDate = dateSerial(QDateTime::currentDateTime());
    if (!source.hasTable(QStringLiteral("Header")) || !target.hasTable(QStringLiteral("Header")))
        return dataDate;
    Recordset from = source.openTable(QStringLiteral("Header"));
    Recordset to = target.openTable(QStringLiteral("Header"));
    // edit() below needs a current record, so an empty Header first gets a blank row.
    if (to.eof()) {
        to.addNew();
        to.update();
        to.moveFirst();
    }
    if (from.eof())
        return dataDate;
    to.edit();
    // Fields are copied by position and not by name, so both tables must agree on the order of
    // their first fields. With 20 fields on one side and 12 on the other, 12 are copied.
    const int count = std::min({kHeaderFieldsCopied, from.fieldCount(), to.fieldCount()});
    for (int i = 0; i < count; ++i)
        to.setValue(i, from.value(i));
    // Set after the copy, which may have put the server's own value in this field.
    if (to.fieldIndex(u"TransferDate") >= 0)
        to.setValue(u"TransferDate", dateSerial(QDateTime::currentDateTime()));
    to.update();
    to.moveFirst();
    if (to.fieldIndex(u"DataDate") >= 0 && !to.value(u"DataDate").isNull())
        dataDate = to.value(u"DataDate").toDouble();
    return dataDate;
}

} // namespace

// Changes the file at targetPath in place, so the caller passes a working copy. The result counts
// the articles added, updated and deleted. A result without failure may still belong to a file
// that could not be compacted.
MergeResult mergeDownloadedBase(const QString &sourcePath, const QString &targetPath, bool updateMode,
                                const MergeHooks &hooks)
{
    MergeResult result;
    const auto log = [&hooks](const QString &line) { hooks.logLine(line); };
    Workspace workspace;
    Database source, target;
    // Common exit for errors before compaction. A rollback that throws is ignored so that the
    // first error is the one reported, and both databases are closed because the caller deletes
    // their files next.
    const auto fail = [&](const QString &error) {
        if (workspace.transactionLevel() > 0) {
            try {
                workspace.rollback();
            } catch (const Error &) {
            }
        }
        source.close();
        target.close();
        result.failed = true;
        result.error = error;
        return result;
    };
    try {
        source = workspace.openDatabase(sourcePath, {true, false, {}});
        target = workspace.openDatabase(targetPath, {true, false, {}});
        {
            Recordset articles = target.openTable(QStringLiteral("Articles"));
            const int description = articles.fieldIndex(u"Description");
            // A missing Description counts as narrow, and testing it first keeps field() from
            // being called with -1. A width of 249 triggers the upgrade, 250 does not.
            const bool narrow = description < 0 || articles.field(description).size < 250;
            articles.close();
            if (narrow) {
                // The upgrade works on the file by its path, so the database is closed before it
                // and opened again after it.
                target.close();
                log(msg(1759));
                bool enlargeFailed = false;
                UpgradeArticleBase(targetPath, enlargeFailed);
                if (enlargeFailed)
                    return fail(msg(3392));
                target = workspace.openDatabase(targetPath, {true, false, {}});
            }
        }
        // Opened before the header is copied, so that a failure among the articles takes the new
        // header back too.
        TransactionGuard transaction(workspace);
        const double dataDate = headerDataDate(source, target);
        Recordset from = source.openTable(QStringLiteral("Articles"));
        Recordset to = target.openTable(QStringLiteral("Articles"));
        // Up to the end of the try block, "source" now means these ordinals and no longer the
        // Database of the same name.
        const SourceFields source(from);
        const TargetFields fields(to);
        const int total = from.recordCount();
        // Rows per report of 2 percent: 1000 rows give 20, and so 50 reports. Below 25 rows the
        // step is 0 and each row reports, so 10 rows end at 20 percent.
        const int step = int(std::nearbyint(total / 50.0));
        int counter = 0, percent = 0;
        // The local articles by reference, the first in reference order.
        QHash<QString, QString> byReference;
        // Every local article, and those the download reached: the others
        // are deleted at the end.
        QStringList localArticles;
        QSet<QString> reached;
        if (updateMode) {
            // The index fixes the order of the walk, and with it which of several local duplicates
            // is kept.
            to.setIndex(QStringLiteral("IndexOnReference"));
            for (to.moveFirst(); !to.eof(); to.moveNext()) {
                const QString key = referenceKey(to.value(fields.reference));
                const QString bookmark = to.bookmark();
                localArticles << bookmark;
                // Only the first of several local articles with one key can be found again. The
                // others are never reached and are deleted at the end.
                if (!byReference.contains(key))
                    byReference.insert(key, bookmark);
            }
        }
        for (from.moveFirst(); !from.eof(); from.moveNext()) {
            if (++counter >= step) {
                counter = 0;
                if (percent < 99) {
                    percent += 2;
                    if (hooks.progress)
                        hooks.progress(percent);
                }
            }
            const SourceArticle a(from, source);
            const QString key = referenceKey(a.reference);
            // An empty key cannot identify an article, so an update skips the row. When a new base
            // is filled, the row is added all the same.
            if (updateMode && key.isEmpty())
                continue;
            const auto found = updateMode ? byReference.constFind(key) : byReference.constEnd();
            if (found != byReference.constEnd()) {
                to.setBookmark(*found);
                reached.insert(*found);
                to.edit();
                // SupplyKind, WorkTime and KindOfWork are not written here, so the local values of
                // a known article survive the update.
                writeDownloaded(to, fields, a, true);
                if (!(to.value(fields.baseDate) == Value(dataDate)))
                    to.setValue(fields.baseDate, dataDate);
                const Value alterDate = to.value(fields.alterDate);
                // AlterDate only moves forward: a local date later than dataDate stays.
                if (alterDate.isNull() || alterDate.toDouble() < dataDate)
                    to.setValue(fields.alterDate, dataDate);
                to.update();
                ++result.updated;
            } else {
                to.addNew();
                to.setValue(fields.reference, a.reference.toString());
                writeDownloaded(to, fields, a, false);
                to.setValue(fields.supplyKind, 0);
                to.setValue(fields.workTime, 0.0);
                to.setValue(fields.kindOfWork, 0);
                to.setValue(fields.baseDate, dataDate);
                to.setValue(fields.alterDate, dataDate);
                to.update();
                if (updateMode) {
                    // A second downloaded row with the same reference then updates this article
                    // instead of adding another. When a new base is filled there is no such
                    // lookup, and both rows are added.
                    byReference.insert(key, to.lastModified());
                    reached.insert(to.lastModified());
                }
                ++result.added;
            }
        }
        from.close();
        // Possible only once the whole download has been read. Articles added by the loop are not
        // in this list, so they cannot be deleted here.
        for (const QString &bookmark : std::as_const(localArticles)) {
            if (reached.contains(bookmark))
                continue;
            to.setBookmark(bookmark);
            to.deleteRecord();
            ++result.deleted;
        }
        to.close();
        transaction.commit();
    } catch (const Error &error) {
        return fail(error.description());
    }
    // Compaction and the rename work on the files by path, so both databases must be closed first.
    source.close();
    target.close();
    log(msg(5127) + QLatin1Char(' ') + targetPath + QStringLiteral("..."));
    // Compaction into a work file beside the target; only its final rename
    // makes the merge fail.
    const QFileInfo info(targetPath);
    // For the working copy "~Acme [0226].kzb.part" this gives "XTemp~Acme [0226].kzb.part" in the
    // same folder.
    const QString work = info.absolutePath() + QStringLiteral("/XTemp") + info.fileName();
    try {
        removeDatabaseFile(work);
    } catch (const Error &) {
        // The merge is already committed, so the result is returned as a success and the target
        // stays uncompacted. The same holds when the compaction itself fails.
        log(msg(3423) + QLatin1Char(' ') + work);
        return result;
    }
    try {
        Workspace::compactDatabase(targetPath, work);
    } catch (const Error &) {
        log(msg(3384) + QLatin1Char(' ') + targetPath);
        try {
            removeDatabaseFile(work);
        } catch (const Error &) {
        }
        return result;
    }
    try {
        // Replaces the merged file with its compacted form. If this throws, the result is marked
        // as failed and the installer deletes the working copy.
        renameDatabaseFile(work, targetPath);
    } catch (const Error &error) {
        result.failed = true;
        result.error = msg(3475) + QLatin1Char(' ') + work + QLatin1Char(' ') + msg(2347) + QLatin1Char(' ') + targetPath;
        log(result.error);
        return result;
    }
    log(msg(1664));
    return result;
}

} // namespace kz::download
