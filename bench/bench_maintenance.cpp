// The maintenance program's sheet transfers, on the workload "articles-200k"
// (../shared/bench/articles-200k.md), its first 50,000 articles:
// - BM_ArticleSheetIntoNewDatabase: an article sheet of the 50,000 rows
//   transferred into a new ".KZB" (created with the forced selling price, as
//   the kind dialog proposes), each row checked, looked up and written, the
//   status column emptied first;
// - BM_PlainInsertArticles: the floor, plain SQLite inserting the same
//   50,000 rows into a new article database of the same layout (same
//   indexes, same collation) in one transaction;
// - BM_GroupSheetIntoNewDatabase: 5,000 groups of 10 lines each, every line
//   an article of the 50,000-article database looked up by its reference,
//   into a new ".GRP";
// - BM_PlainInsertGroups: the floor, plain SQLite inserting the same 5,000
//   groups and 50,000 lines, their texts known beforehand, in one transaction.
// - BM_AsciiStage: the 200,000 articles written as a ";"-separated price
//   list (price_list_200k.h) turned into the ASCII stage of the file
//   converter, fields in slots of 50 characters;
// - BM_PlainCsvStage: the floor, a plain loop that reads the same list line
//   by line, splits it at ";" and writes each line's fields blank-padded
//   into fixed records.
// - BM_Import: the stage of that list (built once, untimed) imported into a
//   new ".KZB" by the import runner: every record cut into its fields,
//   converted and checked against the stored keys, then written;
// - BM_Merge: the same import into last month's database of the same
//   200,000 articles (copied in place, untimed): moved aside, purged of
//   duplicate references, merged by reference keeping discounts and
//   vanished articles, written, the previous database removed;
// - BM_PlainInsertPriceList: the floor, plain SQLite inserting the 200,000
//   rows into a new article database of the same layout in one transaction;
//   BM_PlainInsertPriceListThenIndex the same rows into the bare table, the
//   indexes built afterwards.
// The main program's export of the same database is BM_ExportFiftyThousandArticles
// of bench_exchange.

#include "maintenance/core/ascii_stage.h"
#include "maintenance/core/article_sheet_transfer.h"
#include "maintenance/core/group_sheet_transfer.h"
#include "maintenance/core/import_run.h"

#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/separators.h"
#include "common/pricedb/exchange_sheet_layout.h"
#include "common/pricedb/exchange_templates.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/sheet/workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "articles_200k.h"
#include "plain_sqlite.h"
#include "price_list_200k.h"

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using namespace kz;

namespace {

// Group lines pick their article modulo this count, so every index they compute falls inside the
// generated set. The benchmarks also compare the number of rows written with it.
constexpr int kArticles = 50000;
constexpr int kGroups = 5000;
constexpr int kLinesPerGroup = 10;

// Holds the two filled sheets, the generated articles and a temporary folder with the databases.
// The folder is removed with everything in it when the object is destroyed, so paths built from
// `base` are valid only while the object lives.
struct Workload
{
    QTemporaryDir folder;
    QString base; // folder path with "/"
    std::vector<articles200k::GeneratedArticle> articles;
    sheet::Workbook articleSheet;
    sheet::Workbook groupSheet;
    QString priceList; // the 50,000 articles, for the group lines

    // The steps depend on each other: the articles fill the article sheet, that sheet fills
    // Tarif.KZB, and the group sheet then names references stored there. The constructor also sets
    // the program-wide PathTable, so the group transfer needs this object built beforehand.
    Workload()
    {
        base = folder.path() + QLatin1Char('/');
        // One generator is carried through the whole loop, with n counting up from 0;
        // priceListArticles starts the same way, with a fresh generator at 0.
        articles200k::Generator g;
        articles.reserve(kArticles);
        for (int n = 0; n < kArticles; ++n)
            articles.push_back(articles200k::nextArticle(g, n));
        namespace col = exchange::article;
        makeArticleSheetTemplate(articleSheet);
        // The first data row belongs to the template, so only 49,999 rows are added, after it. The
        // loop below then fills rows kFirstDataRow to kFirstDataRow + 49,999.
        articleSheet.insertRows(1, exchange::kFirstDataRow + 1, kArticles - 1);
        for (int n = 0; n < kArticles; ++n) {
            const articles200k::GeneratedArticle &a = articles[size_t(n)];
            const int row = exchange::kFirstDataRow + n;
            articleSheet.setText(1, row, col::kDescription, a.description);
            articleSheet.setText(1, row, col::kReference, a.reference);
            articleSheet.setText(1, row, col::kUnit, a.unit);
            articleSheet.setNumber(1, row, col::kCostPrice, a.price);
            articleSheet.setNumber(1, row, col::kDiscount, a.discount);
            articleSheet.setText(1, row, col::kCurrency, QStringLiteral("EUR"));
            articleSheet.setNumber(1, row, col::kSupplyKind, a.supplyKind);
            articleSheet.setNumber(1, row, col::kLabourTime, a.workTime);
            // The same value for each row; the plain INSERT statements write the constant 1 as
            // KindOfWork to match.
            articleSheet.setNumber(1, row, col::kLabourKind, 1);
            articleSheet.setText(1, row, col::kFamily, a.family);
            articleSheet.setText(1, row, col::kSupplier, a.supplier);
        }
        // The price list the group lines name, in database folder 1.
        QDir().mkpath(base + QStringLiteral("bases1"));
        priceList = base + QStringLiteral("bases1/Tarif.KZB");
        bool failed = false;
        CreateArticleDatabase(base + QStringLiteral("bases1/"), QStringLiteral("Tarif.KZB"), failed, true, {}, true);
        maint::TransferObserver quiet;
        // newDatabase is left at its default here, whereas the measured transfer sets it to true.
        maint::ArticleTransfer transfer;
        transfer.targetPath = priceList;
        maint::transferArticleSheet(articleSheet, transfer, quiet);

        namespace gcol = exchange::group;
        makeGroupSheetTemplate(groupSheet);
        // One row per group line, less the row the template already has: 5,000 * 10 - 1 = 49,999
        // rows added.
        groupSheet.insertRows(1, exchange::kFirstDataRow + 1, kGroups * kLinesPerGroup - 1);
        for (int group = 0; group < kGroups; ++group) {
            // A group takes ten consecutive rows and has no heading row of its own: its name,
            // reference, unit and price share the row of its first line. Group 3, for example,
            // starts at kFirstDataRow + 30.
            const int first = exchange::kFirstDataRow + group * kLinesPerGroup;
            // Padded to four digits, "Ouvrage 0001" to "Ouvrage 5000". BM_PlainInsertGroups builds
            // the same names and references and must be changed along with these.
            groupSheet.setText(1, first, gcol::kName, QStringLiteral("Ouvrage %1").arg(group + 1, 4, 10, QLatin1Char('0')));
            groupSheet.setText(1, first, gcol::kReference, QStringLiteral("G%1").arg(group + 1, 4, 10, QLatin1Char('0')));
            groupSheet.setText(1, first, gcol::kUnit, QStringLiteral("m2"));
            groupSheet.setNumber(1, first, gcol::kPrice, 100 + group);
            for (int line = 0; line < kLinesPerGroup; ++line) {
                const int row = first + line;
                const int article = (group * 7919 + line * 104729) % kArticles;
                groupSheet.setText(1, row, gcol::kLineReference, articles[size_t(article)].reference);
                groupSheet.setNumber(1, row, gcol::kQuantity, line + 1);
                // Named without its extension, while the plain insert of the group lines stores
                // 'Tarif.KZB'. Together with folder number 1 it designates the database written
                // above into bases1.
                groupSheet.setText(1, row, gcol::kDatabase, QStringLiteral("Tarif"));
                groupSheet.setNumber(1, row, gcol::kFolder, 1);
                groupSheet.setText(1, row, gcol::kNormalLine, QStringLiteral("X"));
            }
        }
        // Eleven entries, so that folder numbers 1 to 10 serve directly as indexes; entry 0 stays
        // empty. Only bases1 is created on disk by this constructor.
        PathTable = QStringList(11);
        for (int n = 1; n <= 10; ++n)
            PathTable[n] = base + QStringLiteral("bases%1/").arg(n);
    }
};

// Builds the workload at the first call and returns the same object afterwards. main makes that
// first call before the benchmarks run, which keeps the cost out of the measured times.
Workload &workload()
{
    static Workload instance;
    return instance;
}

// Returns the path of `name` in the workload folder after clearing what an earlier pass left
// there. A file that does not exist is no error: the results of the removals are ignored.
QString freshPath(const QString &name)
{
    const QString path = workload().base + name;
    QFile::remove(path);
    // SQLite keeps its write-ahead log and shared-memory index beside the database under these
    // names. Left behind, they would sit next to a new database they do not belong to.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    return path;
}

// The removal of the old file and the creation of the empty database lie inside the timed loop.
// BM_PlainInsertArticles times the same two steps, so the difference between the two results comes
// from the transfer itself.
void BM_ArticleSheetIntoNewDatabase(benchmark::State &state)
{
    Workload &w = workload();
    for (auto _ : state) {
        const QString path = freshPath(QStringLiteral("Nouveau.KZB"));
        bool failed = false;
        ArticleDatabaseKind kind;
        // Must agree with the kind used in BM_PlainInsertArticles, whose statement names the
        // SellingPriceForced column.
        kind.forcedSellingPrice = true;
        CreateArticleDatabase(w.base, QStringLiteral("Nouveau.KZB"), failed, true, kind, true);
        maint::TransferObserver quiet;
        maint::ArticleTransfer transfer;
        transfer.targetPath = path;
        transfer.newDatabase = true;
        const maint::TransferOutcome outcome = maint::transferArticleSheet(w.articleSheet, transfer, quiet);
        // A transfer that drops rows would look faster than it is, so the benchmark reports an
        // error instead of a time unless all 50,000 rows were written and none refused.
        if (outcome.rowsWritten != kArticles || outcome.refusedRows)
            state.SkipWithError("not every row was written");
    }
}
// The fixed count makes the library run the loop body once instead of repeating it until its
// minimum time is reached.
BENCHMARK(BM_ArticleSheetIntoNewDatabase)->Unit(benchmark::kMillisecond)->Iterations(1);

// Plain SQLite inserting `articles` into the new article database at `path`
// in one transaction; `sql` binds description, reference, family, supplier,
// unit, then supply kind, work time, price and discount (in that order, those
// it names).
void plainInsert(benchmark::State &state, const QString &path,
                 const std::vector<articles200k::GeneratedArticle> &articles, const char *sql, bool supplyKind)
{
    // Opened without SQLITE_OPEN_CREATE: the database and its Articles table must already exist,
    // which is why the callers run CreateArticleDatabase first.
    plainsqlite::Plain plain(path, SQLITE_OPEN_READWRITE);
    // Without an explicit transaction SQLite would commit after each row, and the time would
    // mostly measure commits.
    sqlite3_exec(plain.db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(plain.db, sql, -1, &insert, nullptr);
    for (const articles200k::GeneratedArticle &a : articles) {
        // The order is that of parameters 1 to 5 in both INSERT statements. SQLITE_TRANSIENT makes
        // SQLite copy each text, so the bindings do not point into these arrays once they are
        // destroyed at the end of the pass.
        const QByteArray texts[] = {a.description.toUtf8(), a.reference.toUtf8(), a.family.toUtf8(),
                                    a.supplier.toUtf8(), a.unit.toUtf8()};
        for (int i = 0; i < 5; ++i)
            sqlite3_bind_text(insert, i + 1, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
        // The numbers follow the five texts. With a supply kind they take parameters 6 to 9,
        // without it 6 to 8, so `supplyKind` must be true exactly when `sql` has a placeholder for
        // it; otherwise every later value would shift by one column.
        int next = 6;
        if (supplyKind)
            sqlite3_bind_int(insert, next++, a.supplyKind);
        sqlite3_bind_double(insert, next++, a.workTime);
        sqlite3_bind_double(insert, next++, a.price);
        sqlite3_bind_double(insert, next, a.discount);
        if (sqlite3_step(insert) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(plain.db));
        // A statement must be reset before it can be bound and stepped again. The old bindings
        // survive the reset and are overwritten by the next article.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(plain.db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_PlainInsertArticles(benchmark::State &state)
{
    Workload &w = workload();
    for (auto _ : state) {
        const QString path = freshPath(QStringLiteral("Plain.KZB"));
        bool failed = false;
        ArticleDatabaseKind kind;
        kind.forcedSellingPrice = true;
        CreateArticleDatabase(w.base, QStringLiteral("Plain.KZB"), failed, true, kind, true);
        // Nine placeholders, supply kind included, hence the `true` at the end. The remaining
        // columns are constants, the same for each row.
        plainInsert(state, path, w.articles,
                    "INSERT INTO Articles (Description, Reference, Familly, UserDefinedField, Supplier, Unit, "
                    "Currencies, SupplyKind, WorkTime, KindOfWork, HardPrice, PriceOff, BaseDate, AlterDate, "
                    "SellingPriceForced) VALUES (?, ?, ?, '', ?, ?, 'EUR', ?, ?, 1, ?, ?, 46023, 46023, 0)",
                    true);
    }
}
BENCHMARK(BM_PlainInsertArticles)->Unit(benchmark::kMillisecond)->Iterations(1);

// Relies on the Tarif.KZB and the PathTable entries that the Workload constructor prepared, since
// the sheet gives only a reference, a database name and a folder number for each line.
void BM_GroupSheetIntoNewDatabase(benchmark::State &state)
{
    Workload &w = workload();
    for (auto _ : state) {
        const QString path = freshPath(QStringLiteral("Ouvrages.GRP"));
        bool failed = false;
        CreateGroupDatabase(w.base, QStringLiteral("Ouvrages.GRP"), failed, true, false);
        maint::TransferObserver quiet;
        maint::GroupTransfer transfer;
        transfer.targetPath = path;
        transfer.newDatabase = true;
        const maint::TransferOutcome outcome = maint::transferGroupSheet(w.groupSheet, transfer, quiet);
        // The group itself counts as a written row besides its ten lines, so the expected total is
        // 5,000 * 11 = 55,000.
        if (outcome.rowsWritten != kGroups * (kLinesPerGroup + 1) || outcome.refusedRows)
            state.SkipWithError("not every group or line was written");
    }
}
BENCHMARK(BM_GroupSheetIntoNewDatabase)->Unit(benchmark::kMillisecond)->Iterations(1);

// Writes what the group sheet describes, but takes the article texts straight from memory. The
// lookup by reference is therefore part of the measured transfer and not of this floor.
void BM_PlainInsertGroups(benchmark::State &state)
{
    Workload &w = workload();
    for (auto _ : state) {
        const QString path = freshPath(QStringLiteral("Plain.GRP"));
        bool failed = false;
        CreateGroupDatabase(w.base, QStringLiteral("Plain.GRP"), failed, true, false);
        plainsqlite::Plain plain(path, SQLITE_OPEN_READWRITE);
        sqlite3_exec(plain.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *group = nullptr, *line = nullptr;
        sqlite3_prepare_v2(plain.db,
                           "INSERT INTO Groups (GroupName, GroupReference, MasterGroupIndex, GroupSellingPrice, "
                           "GroupUnit) VALUES (?, ?, ?, ?, 'm2')",
                           -1, &group, nullptr);
        sqlite3_prepare_v2(plain.db,
                           "INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, ArticleReference, "
                           "ArticleFamilly, ArticleSupplier, ArticleUserField, ArticleQuantity, ArticlePath, "
                           "ArticleDatabase, ArticleFutureUse, AuxGroupIndex) VALUES (?, ?, ?, ?, ?, '', ?, 1, "
                           "'Tarif.KZB', '', ?)",
                           -1, &line, nullptr);
        for (int g = 0; g < kGroups; ++g) {
            const QByteArray name = QStringLiteral("Ouvrage %1").arg(g + 1, 4, 10, QLatin1Char('0')).toUtf8();
            const QByteArray reference = QStringLiteral("G%1").arg(g + 1, 4, 10, QLatin1Char('0')).toUtf8();
            sqlite3_bind_text(group, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(group, 2, reference.constData(), int(reference.size()), SQLITE_TRANSIENT);
            // The number that ties a group to its lines: it goes into MasterGroupIndex here and
            // into AuxGroupIndex of the ten lines below. It runs from 1001 to 6000, one value per
            // group.
            sqlite3_bind_int(group, 3, 1001 + g);
            sqlite3_bind_double(group, 4, 100 + g);
            sqlite3_step(group);
            sqlite3_reset(group);
            for (int l = 0; l < kLinesPerGroup; ++l) {
                // The same formula as in the Workload constructor, so both benchmarks store the
                // same article on the same line. Change the two together.
                const articles200k::GeneratedArticle &a = w.articles[size_t((g * 7919 + l * 104729) % kArticles)];
                const QByteArray texts[] = {a.description.toUtf8(), a.reference.toUtf8(), a.family.toUtf8(),
                                            a.supplier.toUtf8()};
                sqlite3_bind_int(line, 1, l + 1);
                for (int i = 0; i < 4; ++i)
                    sqlite3_bind_text(line, i + 2, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
                // Quantity equals the position in the group, 1 to 10, as in the group sheet.
                sqlite3_bind_double(line, 6, l + 1);
                sqlite3_bind_int(line, 7, 1001 + g);
                if (sqlite3_step(line) != SQLITE_DONE)
                    state.SkipWithError(sqlite3_errmsg(plain.db));
                sqlite3_reset(line);
            }
        }
        sqlite3_finalize(group);
        sqlite3_finalize(line);
        sqlite3_exec(plain.db, "COMMIT", nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_PlainInsertGroups)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- The ASCII stage of a 200,000-line price list ------------------------------

struct PriceListFile
{
    // Must stay declared before `path`: members are initialised in declaration order, and the
    // initialiser of `path` asks this folder for its location.
    QTemporaryDir folder;
    QString path = folder.path() + QStringLiteral("/tarif.csv");
    PriceListFile() { articles200k::writePriceList200k(path); }
};

// The list is written at the first call, before the caller enters its timed loop, and then shared
// by the two stage benchmarks and ImportWorkload.
PriceListFile &priceListFile()
{
    static PriceListFile instance;
    return instance;
}

// The process's peak resident memory so far, in megabytes.
double peakMegabytes()
{
    // On Linux ru_maxrss is given in kilobytes, hence the division by 1024. The value is a
    // high-water mark of the whole process and never falls, so a benchmark's peak_MB includes the
    // peaks of those run before it; to judge one alone, run it alone with a filter.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Answers the stage builder with fixed values, so no one has to respond during a run. A warning is
// kept in `failure`, where BM_AsciiStage picks it up as its error text; a second warning replaces
// the first.
class QuietStage : public maint::StageObserver
{
public:
    bool progress(int) override { return false; }
    int choose(Choice, const QStringList &) override { return 0; }
    void warn(const QString &text) override { failure = text; }
    void inform(const QString &) override {}
    QString failure;
};

// The stage of the ";"-separated price list, built as the conversion run does.
maint::StageRequest priceListStage(const PriceListFile &list, const QString &stagePath)
{
    // The source is given as a folder ending in "/" plus a separate file name. Only the stage path
    // differs between callers: BM_AsciiStage and ImportWorkload write to different files, so
    // neither overwrites the other's stage.
    maint::StageRequest request;
    request.sourceFolder = list.folder.path() + QLatin1Char('/');
    request.sourceFileName = QStringLiteral("tarif.csv");
    request.sourceKind = maint::SeparatedLines;
    request.separatorCode = ';';
    request.fromRun = true;
    request.stagePath = stagePath;
    return request;
}

void BM_AsciiStage(benchmark::State &state)
{
    PriceListFile &list = priceListFile();
    const maint::StageRequest request = priceListStage(list, list.folder.path() + QStringLiteral("/KZ-ASCII.TMP"));
    // Declared outside the loop because the record count is read after it.
    maint::StageOutcome outcome;
    for (auto _ : state) {
        QuietStage observer;
        outcome = maint::buildAsciiStage(request, observer, 0);
        if (outcome.failed)
            state.SkipWithError(observer.failure.toUtf8().constData());
    }
    state.counters["records"] = outcome.count;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_AsciiStage)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlainCsvStage(benchmark::State &state)
{
    PriceListFile &list = priceListFile();
    // fopen takes bytes, so the Qt path is first converted to the encoding the system uses for
    // file names.
    const QByteArray source = QFile::encodeName(list.path);
    const QByteArray target = QFile::encodeName(list.folder.path() + QStringLiteral("/plain.TMP"));
    // Eight slots of 50 characters give a record body of 400 bytes, the same slot layout
    // ImportWorkload describes in its zones.
    constexpr int kWidth = 50, kFields = 8, kLength = kWidth * kFields;
    int records = 0;
    for (auto _ : state) {
        records = 0;
        FILE *in = std::fopen(source.constData(), "rb");
        FILE *out = std::fopen(target.constData(), "wb");
        // A line has to fit in 2047 characters. fgets would return a longer one in pieces, and
        // each piece would become a record of its own.
        char line[2048];
        // The third and fourth bytes are the body length, low byte first: 400 is 0x0190, so they
        // hold 0x90 and 0x01. These four bytes are set once and kept, since the loop rewrites only
        // what follows them.
        char record[kLength + 4] = {8, 0, char(kLength & 0xFF), char(kLength >> 8)};
        while (std::fgets(line, sizeof line, in)) {
            // Blanking the whole body first provides the padding: a short, empty or absent field
            // simply leaves the rest of its slot as blanks, and nothing remains of the previous
            // line.
            std::memset(record + 4, ' ', kLength);
            char *field = line;
            for (int k = 0; k < kFields && field; ++k) {
                // Stops at the separator or at the line end, so "ab;c\r\n" gives "ab", then "c"
                // without its line break. If neither is found, as on a last line without a line
                // break, the field runs to the end of the string.
                char *end = std::strpbrk(field, ";\r\n");
                const size_t size = end ? size_t(end - field) : std::strlen(field);
                // A field longer than its slot is cut at 50 bytes, so it cannot run into the next
                // one.
                std::memcpy(record + 4 + k * kWidth, field, std::min<size_t>(size, kWidth));
                // Only a ";" leads to another field. After a line end the pointer becomes null,
                // which ends the loop before all eight slots are filled if the line is short.
                field = end && *end == ';' ? end + 1 : nullptr;
            }
            std::fwrite(record, 1, sizeof record, out);
            ++records;
        }
        std::fclose(in);
        std::fclose(out);
    }
    state.counters["records"] = records;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_PlainCsvStage)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- The import of that stage, new and merged ---------------------------------------

struct ImportWorkload
{
    QString folder;       // the target folder, with "/"
    QString stagePath;
    maint::ConversionDefinition definition;
    QString previous;     // last month's database, kept aside
    // Becomes true only at the end of the constructor. If the stage or the first import fails, the
    // constructor returns early and BM_Import and BM_Merge report an error instead of measuring.
    bool ready = false;

    // The order matters: the stage has to exist before the definition is used, and last month's
    // database is itself made by an import with that definition, under another target name.
    ImportWorkload()
    {
        PriceListFile &list = priceListFile();
        folder = list.folder.path() + QStringLiteral("/bases/");
        QDir().mkpath(folder);
        // TempPath and DecimalSeparator are program-wide settings. They are set before the first
        // import and stay changed for the rest of the process.
        TempPath = list.folder.path() + QLatin1Char('/');
        DecimalSeparator = QStringLiteral(",");
        stagePath = list.folder.path() + QStringLiteral("/import-stage.TMP");
        const maint::StageRequest request = priceListStage(list, stagePath);
        QuietStage observer;
        if (maint::buildAsciiStage(request, observer, 0).failed)
            return;
        definition = maint::newConversionDefinition(QStringLiteral("01 - Pose"), QStringLiteral("01 - Fourniture"),
                                                    QStringLiteral("01 - ") + folder);
        // The fields in the order of the list, each in its slot of 50.
        const int textSlots[] = {1, 0, 2, 3, 4}; // description, reference, family, supplier, unit
        // Read in parallel with textSlots: entry i of one belongs to entry i of the other. The
        // list starts with the reference, so Reference takes slot 0 and Description slot 1.
        const int textFields[] = {maint::Description, maint::Reference, maint::Family, maint::Supplier, maint::Unit};
        // Zones count characters from 1 and include both ends. Description in slot 1 covers 51 to
        // 100, Reference in slot 0 covers 1 to 50.
        for (int i = 0; i < 5; ++i)
            definition.textZones[textFields[i]] = {textSlots[i] * 50 + 1, textSlots[i] * 50 + 50, 0, 0};
        const int numberFields[] = {maint::CostPrice, maint::Discount, maint::WorkTime};
        // The numbers occupy the last three slots: cost price 251 to 300, discount 301 to 350,
        // work time 351 to 400, which is the end of the record.
        for (int i = 0; i < 3; ++i) {
            definition.numberZones[numberFields[i]].from = (5 + i) * 50 + 1;
            definition.numberZones[numberFields[i]].to = (6 + i) * 50;
        }
        // Last month's database: the same list imported once.
        definition.targetFileName = QStringLiteral("Previous");
        maint::ImportObserver quiet;
        // request200k copies the definition as it stands, so the target name has to be set before
        // this call.
        maint::ImportRequest run = request200k();
        if (maint::runImport(run, quiet).written != articles200k::kPriceListLines)
            return;
        previous = folder + QStringLiteral("Previous.KZB");
        // From here on requests aim at Tarif.KZB, which leaves Previous.KZB untouched as the
        // source BM_Merge copies from.
        definition.targetFileName = QStringLiteral("Tarif");
        ready = true;
    }

    // Returns a separate request with its own copy of the definition, so a caller can change
    // options without affecting the other benchmarks. The constructor already uses it, before
    // `ready` is set.
    maint::ImportRequest request200k() const
    {
        maint::ImportRequest request;
        request.definition = definition;
        request.stagePath = stagePath;
        request.quietCreation = true;
        return request;
    }
};

// The first call builds the stage and imports the whole list once, which takes time. Callers fetch
// the object before their timed loop, so none of that is measured.
ImportWorkload &importWorkload()
{
    static ImportWorkload instance;
    return instance;
}

void BM_Import(benchmark::State &state)
{
    ImportWorkload &w = importWorkload();
    if (!w.ready) {
        state.SkipWithError("the workload could not be built");
        return;
    }
    maint::ImportOutcome outcome;
    for (auto _ : state) {
        state.PauseTiming();
        // Tarif.KZB may remain from an earlier pass or from BM_Merge. With it gone, the import has
        // nothing to merge with and creates the database.
        db::removeDatabase(w.folder + QStringLiteral("Tarif.KZB"));
        state.ResumeTiming();
        maint::ImportObserver quiet;
        outcome = maint::runImport(w.request200k(), quiet);
        if (outcome.failed || outcome.written != articles200k::kPriceListLines)
            state.SkipWithError("not every record was imported");
    }
    state.counters["articles"] = outcome.written;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Merge(benchmark::State &state)
{
    ImportWorkload &w = importWorkload();
    if (!w.ready) {
        state.SkipWithError("the workload could not be built");
        return;
    }
    maint::ImportRequest request = w.request200k();
    // Set on the local request only; w.definition keeps its own options, so BM_Import is not
    // affected whichever of the two runs first.
    request.definition.merge[maint::ReferencesMustMatch] = true;
    request.definition.merge[maint::KeepDiscounts] = true;
    request.definition.merge[maint::KeepVanishedArticles] = true;
    request.purgeDuplicates = true;
    maint::ImportOutcome outcome;
    for (auto _ : state) {
        state.PauseTiming();
        // The import aims at Tarif.KZB, so a database has to be there under that name for it to
        // merge into. Previous.KZB is only read and can serve every pass.
        db::copyDatabase(w.previous, w.folder + QStringLiteral("Tarif.KZB"));
        state.ResumeTiming();
        maint::ImportObserver quiet;
        outcome = maint::runImport(request, quiet);
        // Last month's database came from the same stage, so each record should find its reference
        // there. A smaller count means the merge did less work than the benchmark claims.
        if (outcome.failed || outcome.merge.updated != articles200k::kPriceListLines)
            state.SkipWithError("the merge did not match every article");
    }
    state.counters["updated"] = outcome.merge.updated;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond)->Iterations(1);

// The articles of the price list, and the plain statement that stores one.
std::vector<articles200k::GeneratedArticle> priceListArticles()
{
    // Generated up front and held in memory, so the floors time only the database work. The count
    // is that of the price list, not the kArticles used by the sheets.
    std::vector<articles200k::GeneratedArticle> articles;
    articles200k::Generator g;
    for (int n = 0; n < articles200k::kPriceListLines; ++n)
        articles.push_back(articles200k::nextArticle(g, n));
    return articles;
}
// Eight placeholders: supply kind is the constant 1 here, so plainInsert has to be called with
// `supplyKind` false.
constexpr const char *kPriceListInsert =
    "INSERT INTO Articles (Description, Reference, Familly, UserDefinedField, Supplier, Unit, "
    "Currencies, SupplyKind, WorkTime, KindOfWork, HardPrice, PriceOff, BaseDate, AlterDate, "
    "LastUserInformation) VALUES (?, ?, ?, '', ?, ?, 'EUR', 1, ?, 1, ?, ?, 46023, 46023, '')";

// Takes only the folder from the import workload. The constructor creates it before any step that
// can fail, so `ready` is not tested here.
void BM_PlainInsertPriceList(benchmark::State &state)
{
    ImportWorkload &w = importWorkload();
    const std::vector<articles200k::GeneratedArticle> articles = priceListArticles();
    for (auto _ : state) {
        state.PauseTiming();
        db::removeDatabase(w.folder + QStringLiteral("Plain.KZB"));
        state.ResumeTiming();
        bool failed = false;
        // A default kind, unlike the forced selling price of BM_PlainInsertArticles; accordingly
        // kPriceListInsert does not name SellingPriceForced.
        CreateArticleDatabase(w.folder, QStringLiteral("Plain.KZB"), failed, true, ArticleDatabaseKind{}, true);
        plainInsert(state, w.folder + QStringLiteral("Plain.KZB"), articles,
                    kPriceListInsert,
                    false);
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_PlainInsertPriceList)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same floor as a plain SQLite program would best write it: the rows go
// into the bare table and the five sort indexes are built afterwards, as the
// import itself does.
void BM_PlainInsertPriceListThenIndex(benchmark::State &state)
{
    ImportWorkload &w = importWorkload();
    const std::vector<articles200k::GeneratedArticle> articles = priceListArticles();
    const QString path = w.folder + QStringLiteral("Plain.KZB");
    for (auto _ : state) {
        state.PauseTiming();
        db::removeDatabase(path);
        state.ResumeTiming();
        bool failed = false;
        CreateArticleDatabase(w.folder, QStringLiteral("Plain.KZB"), failed, true, ArticleDatabaseKind{}, true);
        // Outlives the block below, because the CREATE INDEX statements read there are run again
        // only after the rows are in.
        QList<QByteArray> indexes;
        {
            // The block ends this connection object before plainInsert opens its own on the same
            // file.
            plainsqlite::Plain plain(path, SQLITE_OPEN_READWRITE);
            sqlite3_stmt *list = nullptr;
            // SQLite stores the original CREATE INDEX text in sqlite_master. Indexes it made
            // itself for a UNIQUE or PRIMARY KEY constraint have a null sql and cannot be dropped,
            // so they are left out and stay in force during the insert.
            sqlite3_prepare_v2(plain.db,
                               "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Articles' "
                               "AND sql IS NOT NULL",
                               -1, &list, nullptr);
            QList<QByteArray> names;
            while (sqlite3_step(list) == SQLITE_ROW) {
                // The pointer from sqlite3_column_text is valid only until the next step, so the
                // text is copied into a QByteArray at once.
                names.append(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)));
                indexes.append(reinterpret_cast<const char *>(sqlite3_column_text(list, 1)));
            }
            // The query must be finished before the drops: SQLite refuses to drop an index while a
            // SELECT is still running on the connection. That is why the names are collected
            // first.
            sqlite3_finalize(list);
            for (const QByteArray &name : names)
                sqlite3_exec(plain.db, ("DROP INDEX \"" + name + "\"").constData(), nullptr, nullptr, nullptr);
        }
        plainInsert(state, path, articles,
                    kPriceListInsert,
                    false);
        // Opened once plainInsert has committed. No transaction is begun here, so each index is
        // built and committed on its own, and all of it counts in the measured time.
        plainsqlite::Plain plain(path, SQLITE_OPEN_READWRITE);
        for (const QByteArray &index : indexes)
            if (sqlite3_exec(plain.db, index.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                state.SkipWithError(sqlite3_errmsg(plain.db));
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_PlainInsertPriceListThenIndex)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the library's own options, such as a filter, out of argc and argv.
    benchmark::Initialize(&argc, argv);
    // Builds the sheets and Tarif.KZB now, even if a filter selects none of the benchmarks that
    // use them. The price list and the import workload are built only when a benchmark first asks
    // for them.
    workload();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
