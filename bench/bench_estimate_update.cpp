// The update of a whole estimate from its price database, in the real
// estimate window (offscreen): the estimate of the workload "estimate-5000"
// against the database of the workload "articles-200k" ("Tarif.KZB" in
// database folder 1).
//
// The workload's leaves hold one minute line each (one unit at the leaf's
// cost) that names no article; for the update to have work, each leaf's line
// is given, before the timing, the five keys of one article of the database
// (every 45th article, in order) and that database as its source, its price
// kept. Timed:
// - BM_UpdateEstimateFromDatabase: the user's "update the whole estimate"
//   in view A, the dialog answered as a user answers it (every undated
//   database, the default keys and options, OK), every leaf's line looked up
//   and written again from its article, the count told and the log window
//   closed;
// - BM_UpdateEstimateAndRecalculate: the same, then the recalculation of the
//   estimate that the update asks for (the totals shown anew).

#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/estimate_update_command.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <QPushButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include "articles_200k.h"
#include "estimate_5000.h"

using namespace kz;
using namespace kz::bench5000;

namespace {

struct PriceDatabase
{
    QTemporaryDir root;
    QString folder;
    // Description, reference, family, supplier of every 45th article.
    QList<std::array<QString, 4>> articles;
};

PriceDatabase *g_database = nullptr;

PriceDatabase &priceDatabase()
{
    if (g_database)
        return *g_database;
    auto *made = new PriceDatabase;
    made->folder = made->root.path() + QStringLiteral("/Bases/");
    QDir().mkpath(made->folder);
    const QString path = articles200k::buildArticles200k(made->folder, QStringLiteral("Tarif.KZB"));
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path, {false, true, {}});
    int row = 0;
    database.readRows(QStringLiteral("SELECT Description, Reference, Familly, Supplier FROM Articles"), {},
                      [&](const db::RowValues &values) {
                          if (row++ % 45 == 0)
                              made->articles.append({values.value(0).toString(), values.value(1).toString(),
                                                     values.value(2).toString(), values.value(3).toString()});
                      });
    database.close();
    g_database = made;
    return *made;
}

// Every leaf's line 1 names an article of the database, at the workload's
// cost; answers the number of leaves.
int linkLeavesToArticles(EstimateContext &estimate, const PriceDatabase &prices)
{
    db::Database &database = estimate.WPRObject();
    QList<std::pair<QString, double>> leaves;
    database.readRows(QStringLiteral("SELECT WPRIndex, WPRPRDataFromMinute FROM WordProc WHERE WPRLabel LIKE 'O%' "
                                     "ORDER BY WPRPosOnScreen"),
                      {}, [&](const db::RowValues &values) {
                          leaves.append({values.value(0).toString(), values.value(1).toDouble()});
                      });
    for (qsizetype n = 0; n < leaves.size(); ++n) {
        const auto &keys = prices.articles.at(n % prices.articles.size());
        database.execute(QStringLiteral("UPDATE Minute SET Description = ?, Reference = ?, Familly = ?, Supplier = ?, "
                                        "UserDefinedField = '', DatabaseSource = '01 - Tarif.KZB', PricePerUnit = ? "
                                        "WHERE TaskIndex = ? AND LineNumber = 1"),
                         {keys[0], keys[1], keys[2], keys[3], leaves[n].second, leaves[n].first});
    }
    return int(leaves.size());
}

// Answers the update's two windows as a user does: the choice of databases
// (every undated one, OK) and the log (closed).
void answerTheWindows()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *choice = qobject_cast<Transfer *>(modal)) {
        choice->button(2).click();
        choice->button(4).click();
    } else if (modal && modal->objectName() == QLatin1String("UpdateLog")) {
        static_cast<QDialog *>(modal)->reject();
    }
}

void updateEstimate(benchmark::State &state, bool recalculate)
{
    PriceDatabase &prices = priceDatabase();
    PathTable[1] = prices.folder;
    Suite &suite = *theSuite;
    QString archive;
    Poste *window = suite.openFresh(state, archive);
    if (!window)
        return;
    window->resize(1280, 900);
    window->show();
    EstimateContext &estimate = window->estimate();
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, &answerTheWindows);
    for (auto _ : state) {
        state.PauseTiming();
        const int leaves = linkLeavesToArticles(estimate, prices);
        window->MenuStrip(View::A);
        QCoreApplication::processEvents();
        suite.prompts().clear();
        answering.start(0);
        state.ResumeTiming();
        suite.click("ID_Actualisertoutledevis");
        if (recalculate)
            suite.click("ID_SommePR");
        state.PauseTiming();
        answering.stop();
        // The count told: every leaf's line updated.
        const QStringList told = suite.prompts().messageTexts();
        const QString expected = QString::number(leaves) + QLatin1Char(' ');
        if (leaves < 4000 || told.isEmpty() || !told.first().startsWith(expected)) {
            state.SkipWithError(qPrintable(QStringLiteral("the lines were not all updated: %1 leaves, told %2")
                                               .arg(leaves)
                                               .arg(told.join(QLatin1Char('|')))));
            break;
        }
        state.ResumeTiming();
    }
    suite.close();
}

void BM_UpdateEstimateFromDatabase(benchmark::State &state)
{
    updateEstimate(state, false);
}
BENCHMARK(BM_UpdateEstimateFromDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateEstimateAndRecalculate(benchmark::State &state)
{
    updateEstimate(state, true);
}
BENCHMARK(BM_UpdateEstimateAndRecalculate)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    const int result = runSuiteBenchmarks(argc, argv);
    delete g_database;
    g_database = nullptr;
    return result;
}
