// Minute lines into the price database of the workload "articles-200k", in
// the real estimate window (offscreen) of the workload "estimate-5000":
// - BM_LinesAddedAsArticles: 500 minute lines recorded as new articles
//   (the database decided, then written in one transaction, the lines
//   stamped);
// - BM_LinesReplacingArticles: the same 500 lines again, each replacing its
//   article;
// - BM_LinesUpdatingThreeSources: the 500 lines written back into their
//   articles in three databases of 200,000 articles;
// - BM_PlainInsertFiveHundred, BM_PlainReplaceFiveHundred: the peers, plain
//   SQLite with the suite's collation doing the same work with the same
//   statements: the 500 lines read (from a scratch database of their own),
//   a look-up by the keys per line, then in one transaction the article
//   found again and deleted when replacing and an INSERT of the fields the
//   suite writes, the database closed, the lines stamped;
// - BM_GroupOfTwoHundredLines: a group of 200 lines written into a group
//   database (header and lines in one transaction);
// - BM_RequestOverTwentyThousand: a request changing the price of the 20,000
//   articles whose family begins with "A" or "B";
// - BM_PlainUpdateTwentyThousand: the peer, plain SQLite's UPDATE of the same
//   articles;
// - BM_TwentyThousandLinesIntoANewDatabase: 20,000 minute lines meeting a
//   selection written into a new article database and linked to it.

#include "common/databases/price_databases.h"
#include "common/message_table.h"
#include "common/separators.h"
#include "common/pricedb/group_database.h"
#include "estimating/minute/lines_to_articles.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/modification_request.h"
#include "estimating/minute/modification_run.h"
#include "estimating/estimate/quotation_layout.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/sheet/workbook.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>
#include <sqlite3.h>

#include "articles_200k.h"
#include "estimate_5000.h"
#include "plain_sqlite.h"

using namespace kz;
using namespace kz::bench5000;

namespace {

// The SELECT in plainLines has the limit 500 written in its text, so a change here must be made
// there too.
constexpr int kLines = 500;

// Removed at the end of the run (a copy of the 200,000 articles is 150 MB).
std::unique_ptr<QTemporaryDir> g_folder;
// Empty until master() first builds the database.
QString g_master;

// Builds the database on the first call and returns the same path for the rest of the run. It also
// creates g_folder, so code that reads g_folder must have come through here first, directly or by
// freshCopy().
QString master()
{
    if (g_master.isEmpty()) {
        g_folder = std::make_unique<QTemporaryDir>();
        g_master = articles200k::buildArticles200k(g_folder->path() + QLatin1Char('/'), QStringLiteral("master.kzb"));
    }
    return g_master;
}

// A fresh copy of the 200,000 articles; its path.
QString freshCopy()
{
    // master() comes first because the next line reads the folder it creates. The copy has the
    // same name each time, so whoever used the former one must have closed it, and a path returned
    // earlier now leads to the new file. The removal is needed because QFile::copy refuses to
    // overwrite an existing file.
    const QString source = master();
    const QString copy = g_folder->path() + QStringLiteral("/Prive.kzb");
    QFile::remove(copy);
    QFile::copy(source, copy);
    return copy;
}

// The minute of the task `code` made anew: its line 0 and 500 lines of new
// articles, described `name` and their number.
void writePlaqueLines(db::Database &database, const QString &code, const QString &name)
{
    // Clearing the task first lets this be run on a task that already has lines, without line
    // numbers appearing twice.
    database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {code});
    database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, FreeField) VALUES (?, 0, '')"), {code});
    // Line n has the reference PM-n and the price 10 + n, from 11 to 510. The references repeat
    // from task to task, so only the name given by the caller keeps the articles of two tasks
    // apart.
    for (int line = 1; line <= kLines; ++line)
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Reference, Supplier, "
                                        "Familly, Unit, Quantity, PricePerUnit, FreeField) "
                                        "VALUES (?, ?, ?, ?, 'DUPONT', 'PLAQUES', 'u', 2, ?, '')"),
                         {code, line, name + QLatin1Char(' ') + QString::number(line), QStringLiteral("PM-%1").arg(line),
                          10.0 + line});
}

// The open estimate's first leaf with 500 lines of new articles; its code.
QString leafWithLines(EstimateContext &estimate)
{
    // The code read in the tree sheet is also the TaskIndex under which the minute stores the
    // lines.
    const int row = firstLeafRow(estimate.quotation());
    const QString code = estimate.quotation().text(kTreeSheet, row, TreeColumn::Code);
    writePlaqueLines(estimate.WPRObject(), code, QStringLiteral("Plaque maison"));
    return code;
}

LinesToArticlesRun runOver(const QString &code, const QString &path)
{
    LinesToArticlesRun run;
    run.TaskCode = code;
    run.FirstLine = 1;
    run.LastLine = kLines;
    run.folder = 1;
    run.fileName = QStringLiteral("Prive.kzb");
    run.path = path;
    run.overwrite = [](const ArticleKeys &) { return OverwriteAnswer::ReplaceAll; };
    run.replaceSingleArticle = [] { return true; };
    return run;
}

// One window serves all the passes, while the database is copied anew for each, outside the clock.
// When replacing, an untimed recording first puts the 500 articles into the copy, so that the
// measured one finds them there.
void recordLines(benchmark::State &state, bool replacing)
{
    Suite &suite = *theSuite;
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    EstimateContext &estimate = window->estimate();
    const QString code = leafWithLines(estimate);
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshCopy();
        if (replacing) {
            LinesToArticlesRun first = runOver(code, path);
            RecordLinesAsArticles(estimate, first);
        }
        LinesToArticlesRun run = runOver(code, path);
        state.ResumeTiming();
        const LinesToArticlesOutcome outcome = RecordLinesAsArticles(estimate, run);
        // The outcome and the count are both tested, so a run that left lines out does not pass
        // for a fast one. The break is needed because SkipWithError only marks the benchmark and
        // does not leave the loop.
        if (outcome != LinesToArticlesOutcome::Written || run.Recorded != kLines) {
            state.SkipWithError("the lines were not recorded");
            break;
        }
    }
    suite.close();
}

// The 500 lines written back into their articles, spread over three copies
// of the 200,000 articles (each holding the lines' articles), one
// transaction per database.
void BM_LinesUpdatingThreeSources(benchmark::State &state)
{
    Suite &suite = *theSuite;
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    EstimateContext &estimate = window->estimate();
    const QString code = leafWithLines(estimate);
    const QString names[3] = {QStringLiteral("Source1.kzb"), QStringLiteral("Source2.kzb"), QStringLiteral("Source3.kzb")};
    // One database holding the lines' articles, copied three times; the
    // lines, priced anew, name one of the copies each.
    master();
    // g_folder is null until master() has run, which is why that call stands just above.
    const QString withArticles = g_folder->path() + QStringLiteral("/withArticles.kzb");
    {
        // The articles are recorded once only, then the file is renamed, which spares another
        // large copy. QFile::rename refuses a target that exists, hence the removal before it.
        const QString path = freshCopy();
        LinesToArticlesRun first = runOver(code, path);
        RecordLinesAsArticles(estimate, first);
        QFile::remove(withArticles);
        QFile::rename(path, withArticles);
    }
    for (int line = 1; line <= kLines; ++line)
        estimate.WPRObject().execute(QStringLiteral("UPDATE Minute SET DatabaseSource = ?, PricePerUnit = ? "
                                                    "WHERE TaskIndex = ? AND LineNumber = ?"),
                                     {QStringLiteral("01 - ") + names[line % 3], 20.0 + line, code, line});
    for (auto _ : state) {
        state.PauseTiming();
        // Copied anew for each pass, because the pass before has already written the new prices
        // into its articles.
        for (const QString &name : names) {
            QFile::remove(g_folder->filePath(name));
            QFile::copy(withArticles, g_folder->filePath(name));
        }
        SourceUpdateRun run;
        run.TaskCode = code;
        run.FirstLine = 1;
        run.LastLine = kLines;
        const QString folder = g_folder->path() + QLatin1Char('/');
        // The folder number is ignored, as the three files lie in the same folder. The lambda
        // holds its own copy of the path.
        run.folderPath = [folder](int) { return folder; };
        state.ResumeTiming();
        UpdateSourceArticles(estimate, run);
        state.PauseTiming();
        // Both counts matter: 500 articles updated, and three databases touched.
        if (run.Updated != kLines || run.refreshed.size() != 3) {
            state.SkipWithError(qPrintable(QStringLiteral("the articles were not updated: %1 %2").arg(run.Updated).arg(run.Message)));
            break;
        }
        state.ResumeTiming();
    }
    // Four copies of the large database are freed here instead of taking up disk space until the
    // end of the run.
    for (const QString &name : names)
        QFile::remove(g_folder->filePath(name));
    QFile::remove(withArticles);
    suite.close();
}
BENCHMARK(BM_LinesUpdatingThreeSources)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LinesAddedAsArticles(benchmark::State &state)
{
    recordLines(state, false);
}
BENCHMARK(BM_LinesAddedAsArticles)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LinesReplacingArticles(benchmark::State &state)
{
    recordLines(state, true);
}
BENCHMARK(BM_LinesReplacingArticles)->Unit(benchmark::kMillisecond)->Iterations(10);

// The minute lines of the peer: the fields the suite reads of them, in a
// scratch database of their own (the estimate's file is held by its window).
QString peerLines()
{
    // Reads g_folder, so master() must have run before; plainLines sees to it by calling
    // freshCopy() first.
    const QString path = g_folder->path() + QStringLiteral("/lines.db");
    QFile::remove(path);
    plainsqlite::Plain scratch(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The script ends with BEGIN, so the 500 inserts below form one transaction, closed by the
    // COMMIT further down. KZ is not a collation of SQLite itself: the connection must have it
    // registered, or the index on TaskIndex could not be made.
    sqlite3_exec(scratch.db,
                 "PRAGMA journal_mode = WAL; CREATE TABLE Minute (TaskIndex TEXT COLLATE KZ, LineNumber INTEGER, "
                 "Description TEXT COLLATE KZ, Reference TEXT COLLATE KZ, Familly TEXT COLLATE KZ, Supplier TEXT COLLATE KZ, "
                 "UserDefinedField TEXT COLLATE KZ, Unit TEXT COLLATE KZ, FreeField TEXT COLLATE KZ, "
                 "DatabaseSource TEXT COLLATE KZ, PricePerUnit REAL, PriceOff REAL, CoeffOnPrice REAL, TimePerUnit REAL, "
                 "CoeffOnTime REAL, FreeDouble2 REAL, AlterDate REAL, ArticleDate REAL, FreeUSERTextField TEXT, "
                 "DataTextString BLOB, LocalDouble REAL, SupplyKind INTEGER, TimeKind INTEGER); "
                 "CREATE UNIQUE INDEX IndexOnTaskAndLine ON Minute (TaskIndex, LineNumber); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    // The task code is a fixed text that the SELECT and the stamping UPDATE of plainLines repeat;
    // the three must agree. The descriptions, references and prices are the ones leafWithLines
    // gives the suite.
    sqlite3_prepare_v2(scratch.db,
                       "INSERT INTO Minute (TaskIndex, LineNumber, Description, Reference, Supplier, Familly, Unit, "
                       "PricePerUnit, FreeField) VALUES ('0101000000000000', ?, ?, ?, 'DUPONT', 'PLAQUES', 'u', ?, '')",
                       -1, &insert, nullptr);
    for (int line = 1; line <= kLines; ++line) {
        const QByteArray description = QStringLiteral("Plaque maison %1").arg(line).toUtf8();
        const QByteArray reference = QStringLiteral("PM-%1").arg(line).toUtf8();
        sqlite3_bind_int(insert, 1, line);
        // SQLITE_TRANSIENT makes SQLite copy the text, since the byte arrays die at the end of
        // each turn while the binding stays in the statement.
        sqlite3_bind_text(insert, 2, description.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, reference.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 4, 10.0 + line);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(scratch.db, "COMMIT", nullptr, nullptr, nullptr);
    return path;
}

// A statement the peer runs; the benchmark stops on one that SQLite refuses
// (a peer that runs nothing would look fast).
sqlite3_stmt *prepared(benchmark::State &state, sqlite3 *db, const char *sql)
{
    // Stays null when SQLite refuses the text. The error is then recorded in the state, but the
    // caller still has to leave its loop by itself.
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        state.SkipWithError(sqlite3_errmsg(db));
    return statement;
}

// The same work as the suite, in plain SQLite with the suite's collation:
// the 500 lines read, each article looked up by its keys, then in one
// transaction found again and deleted when replacing, and inserted with the
// fields the suite writes; the database closed; the lines stamped.
void plainLines(benchmark::State &state, bool replacing)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Both files are made anew for each pass, because a pass changes both: articles are
        // written in one and lines stamped in the other.
        const QString path = freshCopy();
        if (replacing) {
            // The articles to replace, as the suite's first recording leaves them.
            plainsqlite::Plain first(path, SQLITE_OPEN_READWRITE);
            sqlite3_exec(first.db, "BEGIN", nullptr, nullptr, nullptr);
            for (int line = 1; line <= kLines; ++line) {
                // The first arg() fills both places of %1 with the line number, and the second
                // puts the price in %2. UserDefinedField is not named, so it gets the column's
                // default and not a text of its own.
                const QByteArray sql = QStringLiteral("INSERT INTO Articles (Description, Reference, Familly, Supplier, "
                                                      "Unit, HardPrice) VALUES ('Plaque maison %1', 'PM-%1', 'PLAQUES', "
                                                      "'DUPONT', 'u', %2)")
                                           .arg(line)
                                           .arg(10.0 + line)
                                           .toUtf8();
                sqlite3_exec(first.db, sql.constData(), nullptr, nullptr, nullptr);
            }
            sqlite3_exec(first.db, "COMMIT", nullptr, nullptr, nullptr);
        }
        const QString linesPath = peerLines();
        state.ResumeTiming();
        // The clock runs from here to the end of the scope below, so opening and closing the two
        // databases is measured along with the reading and writing.
        int written = 0;
        {
            plainsqlite::Plain lines(linesPath, SQLITE_OPEN_READWRITE);
            struct Line
            {
                int number;
                QByteArray description, reference, family, supplier, unit;
                double price;
            };
            std::vector<Line> read;
            sqlite3_stmt *select = prepared(
                state, lines.db,
                "SELECT LineNumber, Description, Reference, Familly, Supplier, UserDefinedField, Unit, FreeField, "
                "DatabaseSource, PricePerUnit, PriceOff, CoeffOnPrice, TimePerUnit, CoeffOnTime, FreeDouble2, AlterDate, "
                "FreeUSERTextField, DataTextString, LocalDouble, SupplyKind, TimeKind FROM Minute "
                "WHERE TaskIndex = '0101000000000000' AND LineNumber >= 1 AND LineNumber <= 500 ORDER BY LineNumber");
            while (select && sqlite3_step(select) == SQLITE_ROW) {
                // The bytes are copied, because SQLite's pointer does not outlive the next step. A
                // NULL column gives a null pointer and a length of 0, which makes an empty array.
                const auto text = [select](int c) {
                    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(select, c)),
                                      sqlite3_column_bytes(select, c));
                };
                // Only what the INSERT and the stamping need is kept, though the SELECT reads
                // more. Hence the gaps in the column numbers: 6 is Unit and 9 is PricePerUnit.
                read.push_back({sqlite3_column_int(select, 0), text(1), text(2), text(3), text(4), text(6),
                                sqlite3_column_double(select, 9)});
            }
            sqlite3_finalize(select);
            {
                // This scope closes the articles before the lines are stamped.
                plainsqlite::Plain articles(path, SQLITE_OPEN_READWRITE);
                // bindKeys fills the four marks in this order, for find and for again. The user
                // field is tested without a mark and may be NULL or empty, so an article recorded
                // with either form is found.
                const char *const keys = "Description = ? AND Reference = ? AND Familly = ? AND Supplier = ? "
                                         "AND (UserDefinedField IS NULL OR UserDefinedField = '')";
                sqlite3_stmt *find = prepared(
                    state, articles.db,
                    (QByteArray("SELECT BaseDate, length(SpreadSheet) FROM Articles WHERE ") + keys).constData());
                sqlite3_stmt *again =
                    prepared(state, articles.db, (QByteArray("SELECT rowid FROM Articles WHERE ") + keys).constData());
                sqlite3_stmt *remove = prepared(state, articles.db, "DELETE FROM Articles WHERE rowid = ?");
                sqlite3_stmt *insert = prepared(
                    state, articles.db,
                    "INSERT INTO Articles (Reference, Familly, UserDefinedField, Supplier, Description, Unit, Currencies, "
                    "SupplyKind, KindOfWork, WorkTime, PriceOff, HardPrice, BaseDate, AlterDate, LastUserInformation) "
                    "VALUES (?, ?, '', ?, ?, ?, '', 0, 0, 0, 0, ?, ?, 0, 'BENCH')");
                // prepared() has already recorded the error. No inner loop is open here, so the
                // break leaves the benchmark loop itself.
                if (!find || !again || !remove || !insert)
                    break;
                // SQLITE_STATIC spares a copy: SQLite reads the bytes of the Line in place, so the
                // vector must not be changed or freed while the statements use them.
                const auto bindKeys = [](sqlite3_stmt *statement, const Line &line) {
                    sqlite3_bind_text(statement, 1, line.description.constData(), int(line.description.size()), SQLITE_STATIC);
                    sqlite3_bind_text(statement, 2, line.reference.constData(), int(line.reference.size()), SQLITE_STATIC);
                    sqlite3_bind_text(statement, 3, line.family.constData(), int(line.family.size()), SQLITE_STATIC);
                    sqlite3_bind_text(statement, 4, line.supplier.constData(), int(line.supplier.size()), SQLITE_STATIC);
                };
                // All the look-ups are done before the first insert, so an article written in this
                // pass cannot count as found.
                std::vector<bool> found;
                for (const Line &line : read) {
                    bindKeys(find, line);
                    found.push_back(sqlite3_step(find) == SQLITE_ROW);
                    sqlite3_reset(find);
                }
                sqlite3_exec(articles.db, "BEGIN", nullptr, nullptr, nullptr);
                for (size_t n = 0; n < read.size(); ++n) {
                    const Line &line = read[n];
                    // The second look-up, inside the transaction, gives the rowid to delete. It is
                    // read before again is reset, since the reset ends the row. Only one row is
                    // deleted, even if several share the keys. A line that was not found goes
                    // straight to the INSERT.
                    if (found[n]) {
                        bindKeys(again, line);
                        if (sqlite3_step(again) == SQLITE_ROW) {
                            sqlite3_bind_int64(remove, 1, sqlite3_column_int64(again, 0));
                            sqlite3_step(remove);
                            sqlite3_reset(remove);
                        }
                        sqlite3_reset(again);
                    }
                    sqlite3_bind_text(insert, 1, line.reference.constData(), int(line.reference.size()), SQLITE_STATIC);
                    sqlite3_bind_text(insert, 2, line.family.constData(), int(line.family.size()), SQLITE_STATIC);
                    sqlite3_bind_text(insert, 3, line.supplier.constData(), int(line.supplier.size()), SQLITE_STATIC);
                    sqlite3_bind_text(insert, 4, line.description.constData(), int(line.description.size()), SQLITE_STATIC);
                    sqlite3_bind_text(insert, 5, line.unit.constData(), int(line.unit.size()), SQLITE_STATIC);
                    sqlite3_bind_double(insert, 6, line.price);
                    // The stamping UPDATE writes the same 46000 into ArticleDate, so an article
                    // and its line carry the same value.
                    sqlite3_bind_double(insert, 7, 46000);
                    // Only SQLITE_DONE counts as a row written, so a refused insert makes the
                    // total fall short of 500 and the pass is rejected at its end.
                    written += sqlite3_step(insert) == SQLITE_DONE ? 1 : 0;
                    sqlite3_reset(insert);
                }
                sqlite3_exec(articles.db, "COMMIT", nullptr, nullptr, nullptr);
                // Finalized before the connection goes, because SQLite does not fully close a
                // connection that still has statements.
                for (sqlite3_stmt *statement : {find, again, remove, insert})
                    sqlite3_finalize(statement);
            }
            // The lines now belong to the database.
            sqlite3_stmt *stamp = prepared(state, lines.db,
                                           "UPDATE Minute SET ArticleDate = 46000, DatabaseSource = '01 - Prive.kzb' "
                                           "WHERE TaskIndex = '0101000000000000' AND LineNumber = ?");
            // A second transaction, in the other file: the articles are committed before the lines
            // are marked as belonging to them.
            sqlite3_exec(lines.db, "BEGIN", nullptr, nullptr, nullptr);
            for (const Line &line : read) {
                sqlite3_bind_int(stamp, 1, line.number);
                sqlite3_step(stamp);
                sqlite3_reset(stamp);
            }
            sqlite3_exec(lines.db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_finalize(stamp);
        }
        if (written != kLines) {
            state.SkipWithError("the peer did not write the articles");
            break;
        }
    }
}

void BM_PlainInsertFiveHundred(benchmark::State &state)
{
    plainLines(state, false);
}
BENCHMARK(BM_PlainInsertFiveHundred)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PlainReplaceFiveHundred(benchmark::State &state)
{
    plainLines(state, true);
}
BENCHMARK(BM_PlainReplaceFiveHundred)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_GroupOfTwoHundredLines(benchmark::State &state)
{
    QTemporaryDir folder;
    QList<GroupLine> lines;
    for (int n = 1; n <= 200; ++n) {
        GroupLine line;
        line.description = QStringLiteral("Plaque maison %1").arg(n);
        line.reference = QStringLiteral("PM-%1").arg(n);
        // The quantities go round from 1 to 7: n = 1 gives 2, n = 6 gives 7 and n = 7 comes back
        // to 1.
        line.quantity = n % 7 + 1;
        line.path = 1;
        line.database = QStringLiteral("Prive.kzb");
        lines << line;
    }
    // Numbers the files, so each pass writes its group into a newly created database. Creating,
    // opening and closing that database stay outside the clock.
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bool failed = false;
        const QString name = QStringLiteral("Groupes%1.GRP").arg(++round);
        CreateGroupDatabase(folder.path() + QLatin1Char('/'), name, failed, true, false);
        GroupDatabase database;
        QString error;
        database.open(folder.filePath(name), error, true);
        GroupRow header;
        header.name = QStringLiteral("Cloison 72/48");
        header.reference = QStringLiteral("C72");
        state.ResumeTiming();
        qint32 index = 0;
        if (!database.recordGroup(header, lines, 0, index, error)) {
            state.SkipWithError("the group was not written");
            break;
        }
        state.PauseTiming();
        database.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GroupOfTwoHundredLines)->Unit(benchmark::kMillisecond)->Iterations(10);

// Stands in for the display a run reports to. It shows nothing and does not ask to stop, so a run
// goes to its end. It keeps the latest clause count, which overwrites the one before and is not a
// sum; the benchmarks read it afterwards to check the work.
class QuietDisplay : public ModificationRunDisplay
{
public:
    void showTask(const QString &) override {}
    void showExamined(int) override {}
    void showClauseCount(int, int count) override { changed = count; }
    bool stopRequested() override { return false; }
    int changed = 0;
};

void BM_RequestOverTwentyThousand(benchmark::State &state)
{
    // The words of the request come from the message table and its number takes the program's
    // decimal separator, so the factor reads 1.05 or 1,05 to suit. One arg() call puts in the
    // seven texts together, so a % inside one of them is not taken for another mark.
    const QString request = QStringLiteral(" %1 %2 %3 \"A\" %4 %2 %3 \"B\" %5 %6 = %6 * 1%7 ;")
                                .arg(msg(5979), msg(658), msg(1655), msg(5155), msg(974), msg(695),
                                     DecimalSeparator + QStringLiteral("05"));
    const CompileResult compiled = CompileRequest(request, QStringLiteral("Prive.kzb ; "), articleRequestFields(true));
    // The request is compiled once and run on each copy. A null request means that it was refused,
    // and the refusal's message is reported as the error.
    if (!compiled.request) {
        state.SkipWithError(qPrintable(compiled.refusal.message));
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass needs an untouched copy: on the same file, the prices would be multiplied by
        // 1.05 again and again.
        const QString path = freshCopy();
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {true, false, {}});
        QuietDisplay display;
        state.ResumeTiming();
        RunRequestOverArticles(workspace, database, *compiled.request, true, QStringLiteral("BENCH"), display);
        state.PauseTiming();
        database.close();
        // The limit lies a little under the 20,000 articles expected, so it need not match the
        // exact number and still catches a request that missed many.
        if (display.changed < 19000) {
            state.SkipWithError("the request changed too few articles");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RequestOverTwentyThousand)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainUpdateTwentyThousand(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshCopy();
        // Held by a pointer so that reset() can close it while the clock is stopped. The COMMIT,
        // on the other hand, is timed.
        auto plain = std::make_unique<plainsqlite::Plain>(path, SQLITE_OPEN_READWRITE);
        state.ResumeTiming();
        sqlite3_exec(plain->db, "BEGIN", nullptr, nullptr, nullptr);
        // substr() gives a value without the column's collation, so the letters are compared byte
        // for byte: a family beginning with a small "a" is not taken.
        sqlite3_exec(plain->db,
                     "UPDATE Articles SET HardPrice = HardPrice * 1.05, LastUserInformation = 'BENCH' "
                     "WHERE substr(Familly, 1, 1) IN ('A', 'B')",
                     nullptr, nullptr, nullptr);
        // The count is that of the latest change made through this connection, so it is read
        // straight after the UPDATE.
        const int changed = sqlite3_changes(plain->db);
        sqlite3_exec(plain->db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        plain.reset();
        if (changed < 19000) {
            state.SkipWithError("the peer changed too few articles");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainUpdateTwentyThousand)->Unit(benchmark::kMillisecond)->Iterations(5);

// 20,000 minute lines (500 in each of the first 40 leaf tasks) meeting a
// selection, written into a new article database and linked to it.
void BM_TwentyThousandLinesIntoANewDatabase(benchmark::State &state)
{
    Suite &suite = *theSuite;
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    EstimateContext &estimate = window->estimate();
    const sheet::Workbook &book = estimate.quotation();
    QStringList leaves;
    // Goes down the tree from the first leaf, keeps the rows whose label begins with "O" and stops
    // at 40 tasks or at the last row. The test row > 0 keeps it from reading when no valid first
    // row is given.
    for (int row = firstLeafRow(book); row > 0 && row <= book.lastRow(kTreeSheet) && leaves.size() < 40; ++row)
        if (book.text(kTreeSheet, row, TreeColumn::Label).startsWith(QLatin1Char('O')))
            leaves << book.text(kTreeSheet, row, TreeColumn::Code);
    // The task's code is part of each description. The 40 tasks share the references PM-1 to
    // PM-500, so without the code they would describe the same 500 articles 40 times over.
    for (const QString &code : leaves)
        writePlaqueLines(estimate.WPRObject(), code, QStringLiteral("Plaque ") + code);
    // Unlike the request of BM_RequestOverTwentyThousand, this one has a condition and no
    // assignment: it only picks lines, which is why it is compiled in Selection mode.
    const CompileResult compiled =
        CompileRequest(QStringLiteral(" %1 %2 %3 \"Plaque\" ;").arg(msg(5979), msg(653), msg(1655)), QStringLiteral("(tout)"),
                       minuteRequestFields(minuteGridState(estimate)), RequestRunMode::Selection);
    // Fewer than 40 tasks would make fewer than 20,000 lines, so the benchmark stops here. The
    // suite is closed on this way out too.
    if (!compiled.request || leaves.size() < 40) {
        state.SkipWithError("no selection to run");
        suite.close();
        return;
    }
    std::array<QString, 100> codes;
    QTemporaryDir folder;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The estimate stays the same from pass to pass and only the database is new, so each pass
        // writes into a file without the articles of the pass before.
        const QString name = QStringLiteral("Chantier%1.kzb").arg(++round);
        bool failed = false;
        CreateArticleDatabase(folder.path() + QLatin1Char('/'), name, failed, true, {}, true);
        QuietDisplay display;
        state.ResumeTiming();
        RunSelectionIntoDatabase(estimate, *compiled.request, QString(), folder.filePath(name),
                                 QStringLiteral("01 - ") + name, codes, display);
        state.PauseTiming();
        // 40 tasks of 500 lines make the 20,000 that must be reported.
        if (display.changed != 40 * kLines) {
            state.SkipWithError("the lines were not all written");
            break;
        }
        state.ResumeTiming();
    }
    suite.close();
}
BENCHMARK(BM_TwentyThousandLinesIntoANewDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    const int result = runSuiteBenchmarks(argc, argv);
    // The large files are removed here, before main returns, instead of when the global objects
    // are destroyed. The result is held meanwhile, so the exit code is the one the benchmarks
    // gave.
    g_folder.reset();
    return result;
}
