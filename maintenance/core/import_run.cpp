/*
 * Builds an article database from staged records in a fixed order: move the old target aside,
 * create the new one, convert, merge, write. A Run object holds the state of one import, and the
 * articles pass from step to step in m_articles, so the created database gets its rows only in
 * write(). Each step returns false to stop the run; from the conversion on, a false or a db::Error
 * makes run() put the previous database back. A cancel, whether answered to a question or found by
 * a test, ends up in m_outcome.cancelled.
 */
#include "import_run.h"

#include "maintenance/core/ascii_stage.h"
#include "maintenance/core/duplicate_purge.h"

#include "common/databases/price_databases.h"
#include "common/message_table.h"
#include "common/separators.h"
#include "platform/db/database.h"
#include "platform/db/location.h"

#include <QSet>

namespace kz::maint {

namespace {

// The five stored key texts, as one text for the duplicate test.
QString storedKey(const PriceListArticle &article)
{
    // Without a separator, description "AB" with reference "C" and description "A" with reference
    // "BC" would give the same key.
    static const QChar kGap(0x1f);
    return article.description + kGap + article.reference + kGap + article.family + kGap + article.userField + kGap
        + article.supplier;
}

QString withFolderSeparator(const QString &folder)
{
    // An empty folder stays empty; adding a slash would turn it into the root folder.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

// One import. It keeps references to the request and the observer, so both must outlive it, and
// run() is meant for a single call because the articles and the outcome accumulate.
class Run
{
public:
    // The time is fixed once here, so that every record of the run is converted with the same date
    // and time.
    Run(const ImportRequest &request, ImportObserver &observer)
        : m_request(request), m_observer(observer),
          m_now(request.now.isValid() ? request.now : QDateTime::currentDateTime())
    {
        const ConversionDefinition &definition = request.definition;
        m_folder = withFolderSeparator(definition.targetFolder());
        m_name = definition.targetFileWithExtension();
        // Set before any step runs, so a failed outcome names its target too.
        m_outcome.targetPath = db::databaseLocation(m_folder, m_name);
        m_previousPath = db::databaseLocation(m_folder, kPreviousDatabaseName);
    }

    ImportOutcome run()
    {
        // A failed move returns without restorePrevious(), which would begin by deleting the
        // target, still the user's own database at that point. A failed create() has already done
        // its own restoring.
        if (!moveAside() || !create()) {
            m_outcome.failed = true;
            return m_outcome;
        }
        bool done = false;
        try {
            // The order matters: the merge changes the articles the conversion collected, and
            // write() stores the result. The first step that returns false keeps the later ones
            // from running.
            done = convertRecords() && mergePrevious() && write();
        } catch (const db::Error &error) {
            m_observer.warn(msg(5604) + QLatin1Char(' ') + m_outcome.targetPath + QStringLiteral("\n")
                            + error.description());
        }
        if (!done) {
            m_outcome.failed = true;
            restorePrevious();
            return m_outcome;
        }
        if (m_movedAside) {
            // The new database is complete by now, so a copy that cannot be removed does not fail
            // the import. The next run that moves a target aside removes it first.
            try {
                db::removeDatabase(m_previousPath);
            } catch (const db::Error &) {
            }
        }
        return m_outcome;
    }

private:
    bool moveAside()
    {
        try {
            if (!db::databaseExists(m_outcome.targetPath))
                return true;
            // A copy left by an earlier run would hold the name needed for the rename.
            db::removeDatabase(m_previousPath);
            db::renameDatabase(m_outcome.targetPath, m_previousPath);
            m_movedAside = true;
            return true;
        } catch (const db::Error &error) {
            m_observer.warn(msg(5604) + QLatin1Char(' ') + m_outcome.targetPath + QLatin1Char(' ') + msg(2347)
                            + QLatin1Char(' ') + m_previousPath + QLatin1Char('\n') + msg(1068) + QLatin1Char(' ')
                            + error.description());
            return false;
        }
    }

    bool create()
    {
        bool failed = false;
        // The creator reports through the failed argument, so a failure is handled here and not by
        // a catch.
        CreateArticleDatabase(m_folder, m_name, failed, true, ArticleDatabaseKind{}, m_request.quietCreation);
        if (failed) {
            restorePrevious();
            return false;
        }
        return true;
    }

    // The new database goes; the previous one takes its name back.
    void restorePrevious()
    {
        // An error in the removal is swallowed so that the rename below is still tried.
        try {
            db::removeDatabase(m_outcome.targetPath);
        } catch (const db::Error &) {
        }
        if (!m_movedAside)
            return;
        try {
            db::renameDatabase(m_previousPath, m_outcome.targetPath);
        } catch (const db::Error &error) {
            m_observer.warn(msg(5604) + QLatin1Char(' ') + m_previousPath + QLatin1Char(' ') + msg(2347)
                            + QLatin1Char(' ') + m_outcome.targetPath + QLatin1Char('\n') + msg(1068)
                            + QLatin1Char(' ') + error.description());
        }
    }

    // Once a cancel is seen it stays set, even if the observer later answers no. Steps and merge
    // callbacks test through this method so that the outcome records the cancel.
    bool cancelled()
    {
        if (m_observer.cancelRequested())
            m_outcome.cancelled = true;
        return m_outcome.cancelled;
    }

    // Asks the question of a record unless the user said to ask no more;
    // false when he cancels.
    bool ask(bool &askNoMore, const std::function<RunAnswer()> &question)
    {
        if (askNoMore)
            return true;
        const RunAnswer answer = question();
        if (answer == RunAnswer::Cancel) {
            m_outcome.cancelled = true;
            return false;
        }
        // No also goes on with the run, but the next record of the same kind asks again.
        if (answer == RunAnswer::Yes)
            askNoMore = true;
        return true;
    }

    bool convertRecords()
    {
        AsciiStageReader stage;
        if (!stage.open(m_request.stagePath.isEmpty() ? asciiStagePath() : m_request.stagePath)) {
            m_observer.warn(msg(2442) + QLatin1Char(' ') + asciiStagePath());
            return false;
        }
        // Built once for all records; the decimal separator is read here, before the loop.
        const RecordRules rules = recordRules(m_request.definition, DecimalSeparator, m_now);
        const int n = stage.count();
        m_articles.reserve(size_t(n));
        // Keys of the records accepted so far. A rejected record is not entered, so a later
        // readable one with the same key is still stored.
        QSet<QString> stored;
        stored.reserve(n);
        bool skipEmpty = false, skipDuplicates = false;
        bool askNoMore[4] = {};
        for (int k = 0; k < n; ++k) {
            // The stage counts its records from 1, the loop from 0.
            const ConvertedRecord record = convertRecord(stage.record(k + 1), rules, m_now);
            if (k % 14 == 0)
                m_observer.showRecord(k, n, record);
            bool rejected = false;
            // The errors are a bit set, tested as 1, 2, 4 and 8. A record with errors 5 asks two
            // questions, for bits 0 and 2, but is counted as skipped once. Each bit has its own
            // "ask no more" flag.
            for (int bit = 0; bit < 4; ++bit) {
                const auto error = ConversionError(1 << bit);
                if (!(record.errors & error))
                    continue;
                rejected = true;
                m_observer.showRecord(k, n, record);
                if (!ask(askNoMore[bit], [&] { return m_observer.askConversionError(error); }))
                    return false;
            }
            if (rejected) {
                ++m_outcome.skipped;
                if (cancelled())
                    return false;
                continue;
            }
            if (record.isEmpty()) {
                ++m_outcome.skipped;
                if (!skipEmpty)
                    m_observer.showRecord(k, n, record);
                if (!ask(skipEmpty, [this] { return m_observer.askEmpty(); }) || cancelled())
                    return false;
                continue;
            }
            // Two records are the same article when what is stored of their
            // keys is equal.
            const QString key = storedKey(record.article);
            // The first record of a key wins. Prices are not part of the key, so a repeat with
            // another price is dropped as well.
            if (stored.contains(key)) {
                ++m_outcome.skipped;
                if (!skipDuplicates)
                    m_observer.showRecord(k, n, record);
                if (!ask(skipDuplicates, [this] { return m_observer.askDuplicate(); }) || cancelled())
                    return false;
                continue;
            }
            stored.insert(key);
            m_articles.push_back(record.article);
            if (cancelled())
                return false;
        }
        // The end of the pass: the last record with the counter at n / n.
        if (n > 0)
            m_observer.showRecord(n, n, convertRecord(stage.record(n), rules, m_now));
        return true;
    }

    bool mergePrevious()
    {
        // A previous database that nothing is kept from is replaced.
        if (!m_movedAside || !mergesIntoPrevious(m_request.definition.merge))
            return true;
        // Set before the merge runs, so it is also true when the merge is cancelled.
        m_outcome.merged = true;
        std::vector<PriceListArticle> previous;
        {
            // The block ends the database and workspace objects before the merge, so neither is
            // still alive when the file is later removed or renamed.
            db::Workspace workspace;
            db::Database database = workspace.openDatabase(m_previousPath, {false, true, {}});
            previous = readArticles(database);
        }
        const MergeFlags &flags = m_request.definition.merge;
        // Stays empty when no purge is asked for; otherwise it has the marks of the previous
        // articles to leave out.
        std::vector<bool> skip;
        if (m_request.purgeDuplicates) {
            PurgeMarks marks = markDuplicateArticles(previous, flags);
            m_outcome.purged = marks.count;
            skip = std::move(marks.marked);
        }
        m_observer.mergeStarted(int(previous.size()));
        MergeProgress progress;
        progress.reached = [this](int done, int total) { m_observer.mergeReached(done, total); };
        progress.cancelRequested = [this] { return cancelled(); };
        // m_articles is changed in place: matched articles take over the kept fields and kept
        // vanished articles are appended. The currency is cut to three capitals, so "usd" becomes
        // "USD".
        m_outcome.merge = mergePreviousArticles(m_articles, previous, flags, m_request.definition.currency.left(3).toUpper(),
                                                skip, progress);
        return !m_outcome.merge.cancelled;
    }

    bool write()
    {
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(m_outcome.targetPath, {true, false, {}});
        db::TransactionGuard transaction(workspace);
        // The table is still empty: its indexes are built once its rows are
        // in, which is several times faster than keeping five indexes in
        // order row after row.
        db::TableDef table = articleTable(ArticleDatabaseKind{});
        // The index list must be copied before it is cleared, as the loop below builds the indexes
        // from the copy.
        const QList<db::IndexDef> indexes = table.indexes;
        table.indexes.clear();
        // The creator made this table with its indexes, so it is dropped and made again without
        // them.
        database.deleteTable(table.name);
        database.createTable(table);
        writeArticles(database, m_articles);
        for (const db::IndexDef &index : indexes)
            database.createIndex(table.name, index);
        transaction.commit();
        database.close();
        m_outcome.written = int(m_articles.size());
        // The last cancel test comes after the commit. A cancel found here makes run() delete the
        // finished database and bring the previous one back.
        return !cancelled();
    }

    const ImportRequest &m_request;
    ImportObserver &m_observer;
    QDateTime m_now;
    QString m_folder, m_name, m_previousPath;
    // True only once the rename has succeeded. It decides whether there is anything to merge, to
    // rename back or to remove at the end.
    bool m_movedAside = false;
    std::vector<PriceListArticle> m_articles;
    ImportOutcome m_outcome;
};

} // namespace

// Joins folder and name just as the Run constructor does, so a caller gets the path the import
// will write to.
QString importTargetPath(const ConversionDefinition &definition)
{
    return db::databaseLocation(withFolderSeparator(definition.targetFolder()), definition.targetFileWithExtension());
}

ImportOutcome runImport(const ImportRequest &request, ImportObserver &observer)
{
    return Run(request, observer).run();
}

} // namespace kz::maint
