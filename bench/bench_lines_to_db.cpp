// Minute lines into the price database of the workload "articles-200k", in
// the real estimate window (offscreen) of the workload "estimate-5000":
// - BM_LinesAddedAsArticles: 500 minute lines recorded as new articles
//   (the database decided, then written in one transaction, the lines
//   stamped);
// - BM_LinesReplacingArticles: the same 500 lines again, each replacing its
//   article;
// - BM_PlainInsertFiveHundred, BM_PlainReplaceFiveHundred: the peers, plain
//   SQLite running the statements on the articles (a look-up by the keys and
//   an INSERT per line; a DELETE by the keys before it when replacing) in one
//   transaction; the peers neither read nor stamp the minute lines;
// - BM_GroupOfTwoHundredLines: a group of 200 lines written into a group
//   database (header and lines in one transaction);
// - BM_RequestOverTwentyThousand: a request changing the price of the 20,000
//   articles whose family begins with "A" or "B";
// - BM_PlainUpdateTwentyThousand: the peer, plain SQLite's UPDATE of the same
//   articles.

#include "common/databases/price_databases.h"
#include "common/message_table.h"
#include "common/separators.h"
#include "estimating/groups/group_database.h"
#include "estimating/minute/lines_to_articles.h"
#include "estimating/minute/modification_request.h"
#include "estimating/minute/modification_run.h"
#include "estimating/estimate/quotation_layout.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/sheet/workbook.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "articles_200k.h"
#include "estimate_5000.h"

using namespace kz;
using namespace kz::bench5000;

namespace {

constexpr int kLines = 500;

QTemporaryDir *g_folder = nullptr;
QString g_master;

QString master()
{
    if (g_master.isEmpty()) {
        g_folder = new QTemporaryDir;
        g_master = articles200k::buildArticles200k(g_folder->path() + QLatin1Char('/'), QStringLiteral("master.kzb"));
    }
    return g_master;
}

// A fresh copy of the 200,000 articles; its path.
QString freshCopy()
{
    const QString source = master();
    const QString copy = g_folder->path() + QStringLiteral("/Prive.kzb");
    QFile::remove(copy);
    QFile::copy(source, copy);
    return copy;
}

// The open estimate's first leaf with 500 lines of new articles; its code.
QString leafWithLines(EstimateContext &estimate)
{
    const int row = firstLeafRow(estimate.quotation());
    const QString code = estimate.quotation().text(kTreeSheet, row, TreeColumn::Code);
    db::Database &database = estimate.WPRObject();
    database.execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {code});
    database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, FreeField) VALUES (?, 0, '')"), {code});
    for (int line = 1; line <= kLines; ++line)
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Reference, Supplier, "
                                        "Familly, Unit, Quantity, PricePerUnit, FreeField) "
                                        "VALUES (?, ?, ?, ?, 'DUPONT', 'PLAQUES', 'u', 2, ?, '')"),
                         {code, line, QStringLiteral("Plaque maison %1").arg(line), QStringLiteral("PM-%1").arg(line),
                          10.0 + line});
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
        if (outcome != LinesToArticlesOutcome::Written || run.Recorded != kLines) {
            state.SkipWithError("the lines were not recorded");
            break;
        }
    }
    suite.close();
}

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

void plainLines(benchmark::State &state, bool replacing)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshCopy();
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *remove = nullptr, *insert = nullptr, *find = nullptr;
        sqlite3_prepare_v2(db, "SELECT BaseDate, length(SpreadSheet) FROM Articles WHERE Description = ? AND Reference = ? "
                               "AND Familly = ? AND Supplier = ? AND (UserDefinedField IS NULL OR UserDefinedField = '')",
                           -1, &find, nullptr);
        sqlite3_prepare_v2(db, "DELETE FROM Articles WHERE Description = ? AND Reference = ? AND Familly = ? AND Supplier = ?",
                           -1, &remove, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO Articles (Description, Reference, Familly, Supplier, Unit, HardPrice) "
                               "VALUES (?, ?, 'PLAQUES', 'DUPONT', 'u', ?)",
                           -1, &insert, nullptr);
        for (int line = 1; line <= kLines; ++line) {
            const QByteArray description = QStringLiteral("Plaque maison %1").arg(line).toUtf8();
            const QByteArray reference = QStringLiteral("PM-%1").arg(line).toUtf8();
            sqlite3_bind_text(find, 1, description.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(find, 2, reference.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(find, 3, "PLAQUES", -1, SQLITE_STATIC);
            sqlite3_bind_text(find, 4, "DUPONT", -1, SQLITE_STATIC);
            while (sqlite3_step(find) == SQLITE_ROW) {
            }
            sqlite3_reset(find);
            if (replacing) {
                sqlite3_bind_text(remove, 1, description.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(remove, 2, reference.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(remove, 3, "PLAQUES", -1, SQLITE_STATIC);
                sqlite3_bind_text(remove, 4, "DUPONT", -1, SQLITE_STATIC);
                sqlite3_step(remove);
                sqlite3_reset(remove);
            }
            sqlite3_bind_text(insert, 1, description.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, reference.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, 10.0 + line);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(remove);
        sqlite3_finalize(insert);
        sqlite3_finalize(find);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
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
        line.quantity = n % 7 + 1;
        line.path = 1;
        line.database = QStringLiteral("Prive.kzb");
        lines << line;
    }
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
    const QString request = QStringLiteral(" %1 %2 %3 \"A\" %4 %2 %3 \"B\" %5 %6 = %6 * 1%7 ;")
                                .arg(msg(5979), msg(658), msg(1655), msg(5155), msg(974), msg(695),
                                     DecimalSeparator + QStringLiteral("05"));
    const CompileResult compiled = CompileRequest(request, QStringLiteral("Prive.kzb ; "), articleRequestFields(true));
    if (!compiled.request) {
        state.SkipWithError(qPrintable(compiled.refusal.message));
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshCopy();
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path, {true, false, {}});
        QuietDisplay display;
        state.ResumeTiming();
        RunRequestOverArticles(workspace, database, *compiled.request, true, QStringLiteral("BENCH"), display);
        state.PauseTiming();
        database.close();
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
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        state.ResumeTiming();
        sqlite3_exec(db,
                     "BEGIN; UPDATE Articles SET HardPrice = HardPrice * 1.05, LastUserInformation = 'BENCH' "
                     "WHERE substr(Familly, 1, 1) IN ('A', 'B'); COMMIT;",
                     nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainUpdateTwentyThousand)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return runSuiteBenchmarks(argc, argv);
}
