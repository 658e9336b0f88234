// Groups into an estimate, over three article databases of the workload
// "articles-200k" (one built, two copies of it) and the estimate of the
// workload "estimate-5000", offscreen:
// - BM_GroupTransfer: a group of 200 lines once its sub-groups (two deep)
//   are expanded, each line's article read afresh from its database and
//   priced, the records written to the transfer buffer;
// - BM_GroupInsertion: that buffer inserted at the cursor of a minute of 500
//   lines of the real estimate window (undo point, insertion, the task's
//   recalculation, the grid bound again); an undo between iterations, not
//   counted, takes the lines out again;
// - BM_GroupCheck1000: the check of 1,000 groups of 20 lines, every line's
//   article looked up;
// - BM_Lookups200 and BM_PlainLookups200: the 200 lines' bound queries of
//   the transfer, through the database layer and through plain SQLite on the
//   same files.

#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/pricedb/article_browser_core.h"
#include "common/pricedb/transfer_buffer.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/minute_view.h"
#include "common/pricedb/group_database.h"
#include "common/pricedb/group_transfer.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_transactions.h"
#include "platform/db/database.h"
#include "platform/db/database_files.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "articles_200k.h"
#include "estimate_5000.h"
#include "plain_sqlite.h"

using namespace kz;
using namespace kz::bench5000;

namespace {

// Times the same article lines along several routes: through the group expansion, into an open
// minute, as a bulk check, out of a virtual database and as bare queries. The benchmarks share one
// set of databases in a temporary folder, built by the first that asks and kept for the rest,
// outside the timed loops. Group and virtual rows store their place as path number 1 and a file
// name, so PathTable[1] must point at that folder before a transfer runs. Records pass from the
// transfer step to the insertion through the transfer buffer file. The loops check their results,
// so a run that found too little is reported as an error.
const char *const kDatabases[] = {"Tarif A.KZB", "Tarif B.KZB", "Tarif C.KZB"};
constexpr int kMinuteLines = 500;

struct Libraries
{
    // QTemporaryDir deletes its folder when destroyed, so this object has to outlive every
    // benchmark that opens a file below it.
    QTemporaryDir root;
    QString folder;  // database folder 1
    QString library; // the group database
    QList<std::pair<QString, QString>> articles; // description, reference: 400 of them
    GroupRow large;  // the group of 200 lines
    QList<GroupRow> checked; // the 1,000 groups of the check
};

// Set only at the end of libraries(), once the files are written and the groups read back, so a
// non-null pointer means a complete set.
Libraries *g_libraries = nullptr;

// The three databases and the group library, built at the first use.
Libraries &libraries()
{
    if (g_libraries)
        return *g_libraries;
    auto *made = new Libraries;
    made->folder = made->root.path() + QStringLiteral("/Bases/");
    QDir().mkpath(made->folder);
    // One database is built and the other two are file copies. All three therefore hold the same
    // articles, and an article sampled from the first can be looked up in any of them.
    const QString first = articles200k::buildArticles200k(made->folder, QString::fromLatin1(kDatabases[0]));
    for (int copy = 1; copy < 3; ++copy)
        db::copyDatabaseFile(first, made->folder + QString::fromLatin1(kDatabases[copy]));
    {
        // This scope ends the workspace used for sampling before the group library is created and
        // filled through another one.
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(first, {false, true, {}});
        int row = 0;
        database.readRows(QStringLiteral("SELECT Description, Reference FROM Articles"), {}, [&](const db::RowValues &values) {
            // Takes one article in 499 so that the sample spreads over the whole table: the 400th
            // is row 399 * 499 = 199,101, just inside 200,000. A wider step would leave fewer than
            // 400, and largeGroupLookups() counts on 400.
            if (row++ % 499 == 0 && made->articles.size() < 400)
                made->articles.append({values.value(0).toString(), values.value(1).toString()});
        });
    }
    bool failed = false;
    CreateGroupDatabase(made->folder, QStringLiteral("Lib.GRP"), failed, true, false);
    made->library = made->folder + QStringLiteral("Lib.GRP");
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(made->library);
    // One transaction holds all the inserts, 1,003 groups and 20,200 lines. Without it SQLite
    // would commit each insert on its own, which is far slower.
    db::TransactionGuard transaction(workspace);
    // Runs on through all the groups and is never reset. The first 198 values go to the large
    // group and its sub-groups, and largeGroupLookups() repeats exactly that sequence.
    int pick = 0;
    auto group = [&](qint32 index, const QString &name, const QString &reference) {
        database.execute(QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                                        "GroupSellingPrice) VALUES (?, ?, ?, 'u', 0)"),
                         {name, qint64(index), reference});
    };
    auto line = [&](qint32 index, int order, const QString &description, const QString &reference, double quantity,
                    const QString &file) {
        // A line belongs to its group through AuxGroupIndex, which holds the group's
        // MasterGroupIndex. ArticlePath is always 1, the PathTable entry the benchmarks set.
        database.execute(QStringLiteral("INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, ArticleReference, "
                                        "ArticleQuantity, ArticlePath, ArticleDatabase, ArticleFutureUse, AuxGroupIndex) "
                                        "VALUES (?, ?, ?, ?, 1, ?, 'O', ?)"),
                         {qint64(order), description, reference, quantity, file, qint64(index)});
    };
    auto articleLines = [&](qint32 index, int count) {
        for (int order = 1; order <= count; ++order, ++pick) {
            // Article and database turn at different rates. Pick 1 gives article 1 in database 1,
            // and pick 401 gives article 1 again but in database 2, because 400 is not a multiple
            // of 3.
            const auto &[description, reference] = made->articles.at(pick % made->articles.size());
            line(index, order, description, reference, 1.5, QString::fromLatin1(kDatabases[pick % 3]));
        }
    };
    // 140 lines and "Sous 1"; "Sous 1": 30 lines and "Sous 2"; "Sous 2": 28 lines.
    group(1, QStringLiteral("Grand"), QStringLiteral("G"));
    articleLines(1, 140);
    // A sub-group line names the group library where an article line names an article database,
    // and repeats the name and reference of the group it stands for. Both must match the group
    // inserted below.
    line(1, 141, QStringLiteral("Sous 1"), QStringLiteral("S1"), 2, QStringLiteral("Lib.GRP"));
    group(2, QStringLiteral("Sous 1"), QStringLiteral("S1"));
    articleLines(2, 30);
    line(2, 31, QStringLiteral("Sous 2"), QStringLiteral("S2"), 3, QStringLiteral("Lib.GRP"));
    group(3, QStringLiteral("Sous 2"), QStringLiteral("S2"));
    articleLines(3, 28);
    // Indexes start at 1001 to keep these groups apart from the three above; the selection after
    // reading back relies on that gap.
    for (qint32 index = 1001; index <= 2000; ++index) {
        group(index, QStringLiteral("Contrôle %1").arg(index), QStringLiteral("C%1").arg(index));
        articleLines(index, 20);
    }
    // Commit and close come before GroupDatabase opens the same file, so that it reads the
    // finished rows.
    transaction.commit();
    database.close();
    GroupDatabase groups;
    QString error;
    groups.open(made->library, error);
    for (const GroupRow &row : groups.groups(GroupOrder::Name)) {
        if (row.name == QLatin1String("Grand"))
            made->large = row;
        if (row.index > 1000)
            made->checked << row;
    }
    g_libraries = made;
    return *made;
}

GroupTransferRequest largeGroup()
{
    Libraries &made = libraries();
    // Set on each call, not only when the files are built, so that a benchmark does not depend on
    // what ran before it or on what an opened estimate left in the table.
    PathTable[1] = made.folder;
    return {made.library, 1, made.large, 2, {}};
}

void BM_GroupTransfer(benchmark::State &state)
{
    const GroupTransferRequest request = largeGroup();
    for (auto _ : state) {
        QList<TransferRecord> records;
        const GroupTransferResult result = groupTransferRecords(request, records, [](const QString &) { return true; });
        QString error;
        writeTransferBuffer(transferBufferPath(), records, &error);
        state.PauseTiming();
        // The three groups hold 140 + 30 + 28 = 198 article lines and two sub-group lines, 200 in
        // all; the transfer is expected to give one record more than that. The check is made with
        // the clock stopped.
        if (!result.ok || records.size() != 201 || result.linesWithoutArticle != 0)
            state.SkipWithError("the group did not transfer whole");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GroupTransfer)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_GroupInsertion(benchmark::State &state)
{
    const GroupTransferRequest request = largeGroup();
    QList<TransferRecord> records;
    // The records are made once, before the loop, so the cost of expanding the group is not
    // counted in the insertion.
    groupTransferRecords(request, records, [](const QString &) { return true; });
    Suite &suite = *theSuite;
    QString code;
    Poste *window = minuteOfFirstLeaf(suite, state, kMinuteLines, &code);
    if (!window)
        return;
    EstimateContext &estimate = window->estimate();
    sheet::SheetView &grid = window->minuteView().grid();
    // The row is looked up by task code and line number because the place of a line in the grid
    // depends on what is loaded; zero or less is taken as not found.
    const int middle = rowOfMinuteLine(estimate.workbook(kMinuteWorkbook), code, kMinuteLines / 2);
    if (middle <= 0) {
        state.SkipWithError("the minute is not shown");
        return;
    }
    QString error;
    MinuteTransfer transfer;
    transfer.designation = QStringLiteral("01 - Lib.GRP");
    transfer.groupInserting = true;
    for (auto _ : state) {
        state.PauseTiming();
        // The buffer is written again and the cursor put back before each insertion, so that every
        // iteration starts from the same state whatever the last one and its undo left behind.
        writeTransferBuffer(transferBufferPath(), records, &error);
        grid.setActiveCell(middle, 4);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const bool inserted = transferIntoMinute(transfer);
        // Pending events run inside the timed part, so that the work the insertion leaves in the
        // event queue, such as repainting, is counted with it.
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (!inserted) {
            state.SkipWithError("the group did not go in");
            break;
        }
        // The undo keeps the minute at 500 lines. Without it each iteration would insert into a
        // minute some 200 lines longer than the last and the times would climb. The reload then
        // shows the restored lines in the grid.
        RollBackTheTrans(estimate);
        window->minuteView().reload();
        state.ResumeTiming();
    }
    suite.close();
}
BENCHMARK(BM_GroupInsertion)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_GroupCheck1000(benchmark::State &state)
{
    Libraries &made = libraries();
    // This benchmark does not go through largeGroup(), so it sets the path itself; the lines' path
    // number 1 needs it even when this one runs alone.
    PathTable[1] = made.folder;
    for (auto _ : state) {
        int problems = 0;
        for (const GroupRow &group : made.checked) {
            QList<TransferRecord> records;
            QStringList found;
            // The records are dropped after each group and no buffer is written; only the problems
            // gathered in the list count. One iteration goes through 1,000 * 20 = 20,000 lines.
            groupTransferRecords({made.library, 1, group, 0, {}}, records, [](const QString &) { return true; }, &found);
            problems += int(found.size());
        }
        state.PauseTiming();
        // Every line was made from an article present in all three databases, so a single problem
        // means that the data or the lookup is wrong.
        if (problems != 0)
            state.SkipWithError("problems found");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GroupCheck1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The bound query of a line: its description and reference, as the transfer asks it.
constexpr const char *kLookup = "SELECT * FROM Articles WHERE Description = ? AND Reference = ? ORDER BY Description, Reference";

// The 200 lookups of the large group: 140 + 30 + 28 article lines (and two headings).
QList<std::pair<int, int>> largeGroupLookups()
{
    // Replays the picks of articleLines() for the large group: pick 140, the first line of "Sous
    // 1", gives database 140 % 3 = 2 and article 140. A change to the group sizes, their order or
    // the sample must be made here too.
    QList<std::pair<int, int>> lookups; // database, article
    for (int pick = 0; pick < 198; ++pick)
        lookups.append({pick % 3, pick % 400});
    return lookups;
}

// A virtual database of 100 rows, each a copy of an article of one of the
// three databases (in turn); built once.
QString favourites()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    Libraries &made = libraries();
    bool failed = false;
    CreateArticleDatabase(made.folder, QStringLiteral("Favoris.VDB"), failed, true, {false, false, false, true}, true);
    path = made.folder + QStringLiteral("Favoris.VDB");
    // The rows are held in memory so that the source is closed before the virtual database is
    // opened for writing.
    QList<db::Params> rows;
    {
        db::Workspace workspace;
        db::Database source = workspace.openDatabase(made.folder + QString::fromLatin1(kDatabases[0]), {false, true, {}});
        int n = 0;
        source.readRows(QStringLiteral("SELECT Description, Reference, Familly, UserDefinedField, Supplier, Unit, Currencies, "
                                       "SupplyKind, WorkTime, KindOfWork, HardPrice, PriceOff FROM Articles"),
                        {}, [&](const db::RowValues &values) {
                            // One row in 1,999 spreads the 100 rows over the table: the last is
                            // row 99 * 1,999 = 197,901 of 200,000.
                            if (n++ % 1999 != 0 || rows.size() >= 100)
                                return;
                            db::Params row;
                            // The twelve fields are copied by position, so the SELECT above and
                            // the first twelve columns of the INSERT below must keep the same
                            // order.
                            for (int field = 0; field < 12; ++field)
                                row << values.value(field);
                            rows << row;
                        });
    }
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    db::TransactionGuard transaction(workspace);
    for (qsizetype k = 0; k < rows.size(); ++k) {
        db::Params params = rows[k];
        // Adds the last two of the 14 values, the source's path number and file name. All rows
        // were read from the first database, but row k may name database k % 3 because the copies
        // hold the same articles.
        params << qint64(1) << QString::fromLatin1(kDatabases[k % 3]);
        database.execute(QStringLiteral("INSERT INTO Articles (Description, Reference, Familly, UserDefinedField, Supplier, "
                                        "Unit, Currencies, SupplyKind, WorkTime, KindOfWork, HardPrice, PriceOff, "
                                        "DatabaseSourcePath, DatabaseSourceName) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         params);
    }
    transaction.commit();
    return path;
}

// 100 rows of a virtual database transferred: each row's source found
// (three databases of 200,000 articles), its article sought and priced, the
// row compared with it, the records written to the transfer buffer.
void BM_VirtualTransfer100(benchmark::State &state)
{
    const QString path = favourites();
    PathTable[1] = libraries().folder;
    ArticleBrowserCore core;
    if (!core.open(path, 1)) {
        state.SkipWithError("virtual database not opened");
        return;
    }
    core.sizeColumns({}, true);
    QStringList bookmarks;
    // Walks the browser page by page until 100 different bookmarks are held. Past the last row of
    // a page it asks for the next one and starts again at row 1; a page-down that returns 0 ends
    // the walk early.
    for (int row = 1; bookmarks.size() < 100; ++row) {
        if (row > core.rowCount()) {
            if (core.repage(ArticleBrowserCore::PageKey::PageDown, core.rowCount(), 50) == 0)
                break;
            row = 1;
        }
        const QString bookmark = core.page()[row - 1].bookmark;
        // Pages may share rows, so a bookmark already held is passed over and not counted twice.
        if (!bookmarks.contains(bookmark))
            bookmarks << bookmark;
    }
    int records = 0;
    for (auto _ : state) {
        // The selection is filled and cleared inside the timed loop, so both are part of the
        // measured time; clearing it gives every iteration the same 100 rows.
        for (const QString &bookmark : bookmarks)
            core.selection().add(bookmark, QStringLiteral("1"));
        VirtualTransfer transfer;
        const QList<TransferRecord> written = core.virtualTransferRecords(1, transfer);
        QString error;
        writeTransferBuffer(transferBufferPath(), written, &error);
        records = int(written.size());
        core.selection().clear();
    }
    state.counters["records"] = records;
}
BENCHMARK(BM_VirtualTransfer100)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Lookups200(benchmark::State &state)
{
    Libraries &made = libraries();
    // Declared before the databases so that it is destroyed after them. Everything is opened ahead
    // of the loop, which leaves only the queries in the measured time.
    db::Workspace workspace;
    std::vector<db::Database> databases;
    for (const char *name : kDatabases)
        databases.push_back(workspace.openDatabase(made.folder + QString::fromLatin1(name), {false, true, {}}));
    const QList<std::pair<int, int>> lookups = largeGroupLookups();
    for (auto _ : state) {
        int found = 0;
        for (const auto &[database, article] : lookups) {
            const auto &[description, reference] = made.articles.at(article);
            db::Recordset row = databases[size_t(database)].openRecordset(QString::fromLatin1(kLookup),
                                                                          {description, reference},
                                                                          db::RecordsetType::Snapshot);
            if (!row.eof()) {
                ++found;
                // Every field of the row is read, and DoNotOptimize keeps the compiler from
                // dropping reads whose values are not used.
                for (int field = 0; field < row.fieldCount(); ++field)
                    benchmark::DoNotOptimize(row.value(field));
            }
        }
        // The count to reach is 198, the article lines only; the two sub-group lines have no
        // article to look up.
        if (found != lookups.size())
            state.SkipWithError("an article was not found");
    }
}
BENCHMARK(BM_Lookups200)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PlainLookups200(benchmark::State &state)
{
    Libraries &made = libraries();
    std::vector<std::unique_ptr<plainsqlite::Plain>> databases;
    for (const char *name : kDatabases)
        databases.push_back(std::make_unique<plainsqlite::Plain>(made.folder + QString::fromLatin1(name)));
    const QList<std::pair<int, int>> lookups = largeGroupLookups();
    for (auto _ : state) {
        int found = 0;
        for (const auto &[database, article] : lookups) {
            const auto &[description, reference] = made.articles.at(article);
            // Sends the same SQL text and the same pairs as BM_Lookups200, so the difference
            // between the two is the cost of the database layer. The conversion to UTF-8 is done
            // per lookup and is counted.
            found += databases[size_t(database)]->rows(kLookup, {description.toUtf8(), reference.toUtf8()});
        }
        if (found != lookups.size())
            state.SkipWithError("an article was not found");
    }
}
BENCHMARK(BM_PlainLookups200)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // The BENCHMARK lines register their functions during static initialisation, so they are all
    // known before main starts.
    return kz::bench5000::runSuiteBenchmarks(argc, argv);
}
