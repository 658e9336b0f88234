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

constexpr int kHeaderFieldsCopied = 16;

QString referenceKey(const Value &reference)
{
    return reference.toString().trimmed().toUpper();
}

// The name of a downloaded field: the server's layout or ours.
QString sourceField(const Recordset &table, const char *serverName, const char *ourName)
{
    return table.fieldIndex(QString::fromLatin1(serverName)) >= 0 ? QString::fromLatin1(serverName)
                                                                  : QString::fromLatin1(ourName);
}

struct SourceArticle
{
    Value reference, description, family, supplier, userDefined, unit, hardPrice, priceOff, currency;
};

// Writes the downloaded fields; an article being updated gets only the
// fields whose value changes, so that its index entries stay where they are
// when the server changed nothing of them.
void writeDownloaded(Recordset &target, const SourceArticle &a, bool hasLastUserInformation, bool updating)
{
    const auto put = [&target, updating](QStringView field, const Value &value) {
        if (!updating || !(target.value(field) == value))
            target.setValue(field, value);
    };
    put(u"Description", a.description.toString().left(250));
    put(u"Familly", a.family.toString());
    put(u"Supplier", a.supplier.toString());
    put(u"UserDefinedField", a.userDefined.toString());
    put(u"Unit", a.unit.toString());
    put(u"HardPrice", a.hardPrice);
    put(u"PriceOff", a.priceOff);
    put(u"Currencies", a.currency.isNull() ? QStringLiteral("EUR") : a.currency.toString().toUpper());
    if (hasLastUserInformation)
        put(u"LastUserInformation", QString());
}

double headerDataDate(Database &source, Database &target)
{
    double dataDate = dateSerial(QDateTime::currentDateTime());
    if (!source.hasTable(QStringLiteral("Header")) || !target.hasTable(QStringLiteral("Header")))
        return dataDate;
    Recordset from = source.openTable(QStringLiteral("Header"));
    Recordset to = target.openTable(QStringLiteral("Header"));
    if (to.eof()) {
        to.addNew();
        to.update();
        to.moveFirst();
    }
    if (from.eof())
        return dataDate;
    to.edit();
    const int count = std::min({kHeaderFieldsCopied, from.fieldCount(), to.fieldCount()});
    for (int i = 0; i < count; ++i)
        to.setValue(i, from.value(i));
    if (to.fieldIndex(u"TransferDate") >= 0)
        to.setValue(u"TransferDate", dateSerial(QDateTime::currentDateTime()));
    to.update();
    to.moveFirst();
    if (to.fieldIndex(u"DataDate") >= 0 && !to.value(u"DataDate").isNull())
        dataDate = to.value(u"DataDate").toDouble();
    return dataDate;
}

} // namespace

MergeResult mergeDownloadedBase(const QString &sourcePath, const QString &targetPath, bool updateMode,
                                const MergeHooks &hooks)
{
    MergeResult result;
    const auto log = [&hooks](const QString &line) { hooks.logLine(line); };
    Workspace workspace;
    Database source, target;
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
            const bool narrow = description < 0 || articles.field(description).size < 250;
            articles.close();
            if (narrow) {
                target.close();
                log(msg(1759));
                bool enlargeFailed = false;
                UpgradeArticleBase(targetPath, enlargeFailed);
                if (enlargeFailed)
                    return fail(msg(3392));
                target = workspace.openDatabase(targetPath, {true, false, {}});
            }
        }
        TransactionGuard transaction(workspace);
        const double dataDate = headerDataDate(source, target);
        Recordset from = source.openTable(QStringLiteral("Articles"));
        Recordset to = target.openTable(QStringLiteral("Articles"));
        const bool hasLastUserInformation = to.fieldIndex(u"LastUserInformation") >= 0;
        const QString familyField = sourceField(from, "Family", "Familly");
        const QString currencyField = sourceField(from, "Currency", "Currencies");
        const int total = from.recordCount();
        const int step = int(std::nearbyint(total / 50.0));
        int counter = 0, percent = 0;
        // The local articles by reference, the first in reference order.
        QHash<QString, QString> byReference;
        // Every local article, and those the download reached: the others
        // are deleted at the end.
        QStringList localArticles;
        QSet<QString> reached;
        if (updateMode) {
            to.setIndex(QStringLiteral("IndexOnReference"));
            for (to.moveFirst(); !to.eof(); to.moveNext()) {
                const QString key = referenceKey(to.value(u"Reference"));
                const QString bookmark = to.bookmark();
                localArticles << bookmark;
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
            const SourceArticle a{from.value(u"Reference"), from.value(u"Description"), from.value(familyField),
                                  from.value(u"Supplier"),  from.value(u"UserDefinedField"), from.value(u"Unit"),
                                  from.value(u"HardPrice"), from.value(u"PriceOff"),     from.value(currencyField)};
            const QString key = referenceKey(a.reference);
            if (updateMode && key.isEmpty())
                continue;
            const auto found = updateMode ? byReference.constFind(key) : byReference.constEnd();
            if (found != byReference.constEnd()) {
                to.setBookmark(*found);
                reached.insert(*found);
                to.edit();
                writeDownloaded(to, a, hasLastUserInformation, true);
                if (!(to.value(u"BaseDate") == Value(dataDate)))
                    to.setValue(u"BaseDate", dataDate);
                if (to.value(u"AlterDate").isNull() || to.value(u"AlterDate").toDouble() < dataDate)
                    to.setValue(u"AlterDate", dataDate);
                to.update();
                ++result.updated;
            } else {
                to.addNew();
                to.setValue(u"Reference", a.reference.toString());
                writeDownloaded(to, a, hasLastUserInformation, false);
                to.setValue(u"SupplyKind", 0);
                to.setValue(u"WorkTime", 0.0);
                to.setValue(u"KindOfWork", 0);
                to.setValue(u"BaseDate", dataDate);
                to.setValue(u"AlterDate", dataDate);
                to.update();
                if (updateMode) {
                    byReference.insert(key, to.lastModified());
                    reached.insert(to.lastModified());
                }
                ++result.added;
            }
        }
        from.close();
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
    source.close();
    target.close();
    log(msg(5127) + QLatin1Char(' ') + targetPath + QStringLiteral("..."));
    // Compaction into a work file beside the target; only its final rename
    // makes the merge fail.
    const QFileInfo info(targetPath);
    const QString work = info.absolutePath() + QStringLiteral("/XTemp") + info.fileName();
    try {
        removeDatabaseFile(work);
    } catch (const Error &) {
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
