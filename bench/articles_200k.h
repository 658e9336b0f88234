/*
 * Builds a reproducible price database: a small pseudo-random generator with a fixed seed feeds a
 * function that composes one article, and a builder writes 200,000 of them to the Articles table.
 * The generator's state is the only link from one article to the next, so article n depends on all
 * the draws before it. The builder creates the file first, then reopens it and fills it within one
 * transaction.
 */
#pragma once
// The workload "articles-200k" (../shared/bench/articles-200k.md): the
// standard article database of 200,000 articles, built exactly as the
// workload describes it, for the benchmarks of the price databases.

#include "common/databases/price_databases.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QDate>
#include <QString>
#include <set>

namespace kz::articles200k {

// The workload's generator.
struct Generator
{
    quint64 x = 20260102;
    quint64 draw()
    {
        // The unsigned 64-bit product wraps modulo 2^64, which is part of the sequence; a signed
        // or narrower type would break it.
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the upper 31 bits, since the low bits of such a generator repeat with short
        // periods.
        return x >> 33;
    }
};

// Article n of the workload, from the generator's next draws.
struct GeneratedArticle
{
    QString description, reference, family, supplier, unit;
    double price = 0, discount = 0, workTime = 0;
    int supplyKind = 0;
};

// Takes exactly 12 draws per article, each in its own statement so that their order is fixed.
// Adding, dropping or reordering one changes this article and all later ones, and with them the
// results the benchmarks check.
inline GeneratedArticle nextArticle(Generator &g, int n)
{
    static const char *kW1[] = {"Plaque", "Cloison", "Tube", "Raccord", "Robinet", "Câble", "Gaine",
                                "Parpaing", "Brique", "Enduit", "Peinture", "Carrelage", "Dalle", "Poutre",
                                "Panneau", "Vis", "Cheville", "Joint", "Mortier", "Isolant"};
    static const char *kW2[] = {"plâtre", "cuivre", "PVC", "acier", "béton", "bois", "laine", "chêne", "zinc", "aluminium"};
    static const char *kUnits[] = {"u", "m", "m2", "m3", "kg", "h", "ens", "l"};
    static const QString F = QStringLiteral("ABCDEFGHIJKLMNOPQRST"), D = QStringLiteral("0123456789"),
                         L = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");
    GeneratedArticle article;
    // Letter, digit, letter: 20 * 10 * 25 = 5,000 possible codes.
    article.family = F[int(g.draw() % 20)];
    article.family += D[int(g.draw() % 10)];
    article.family += L[int(g.draw() % 25)];
    const int supplier = int(g.draw() % 250 + 1);
    const QString w1 = QString::fromUtf8(kW1[g.draw() % 20]);
    const QString w2 = QString::fromUtf8(kW2[g.draw() % 10]);
    article.description = w1 + QLatin1Char(' ') + w2 + QLatin1Char(' ') + QString::number(g.draw() % 400 + 10)
                          + QStringLiteral(" mm");
    // Zero padding makes text order follow number order; supplier 17 and n 42 give "017-000042".
    // As n never repeats, neither does a reference.
    article.reference = QStringLiteral("%1-%2").arg(supplier, 3, 10, QLatin1Char('0')).arg(n, 6, 10, QLatin1Char('0'));
    article.supplier = QStringLiteral("FOUR%1").arg(supplier, 3, 10, QLatin1Char('0'));
    article.unit = QString::fromLatin1(kUnits[g.draw() % 8]);
    article.price = double(g.draw() % 99999 + 1) / 100;
    // Evaluated left to right: a draw of 7 gives 7 % 4 = 3, then 15; the values are 0, 5, 10 and
    // 15.
    article.discount = double(g.draw() % 4 * 5);
    article.workTime = double(g.draw() % 500) / 100;
    article.supplyKind = int(g.draw() % 9 + 1);
    return article;
}

// Creates folder + fileName (folder ends with "/") with its 200,000 articles; its path.
inline QString buildArticles200k(const QString &folder, const QString &fileName)
{
    bool failed = false;
    ArticleDatabaseKind kind;
    kind.withHeader = true;
    CreateArticleDatabase(folder, fileName, failed, true, kind);
    const QString path = folder + fileName;
    Generator g;
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    {
        // Declared before the recordset, so destroyed after it; the block ends both before the
        // database is closed.
        db::TransactionGuard transaction(workspace);
        db::Recordset table = database.openTable(QStringLiteral("Articles"));
        const double day = db::dateSerial(QDate(2026, 1, 1));
        for (int n = 0; n < 200000; ++n) {
            const GeneratedArticle article = nextArticle(g, n);
            table.addNew();
            // Fields are addressed by position, so these numbers must match the column order of
            // the created table.
            table.setValue(0, article.description);
            table.setValue(1, article.reference);
            table.setValue(2, article.family);
            table.setValue(3, QString());
            table.setValue(4, article.supplier);
            table.setValue(5, article.unit);
            table.setValue(10, article.price);
            table.setValue(11, article.discount);
            table.setValue(8, article.workTime);
            table.setValue(9, qint64(1));
            table.setValue(7, qint64(article.supplyKind));
            table.setValue(6, QStringLiteral("EUR"));
            table.setValue(12, day);
            table.setValue(13, day);
            table.update();
        }
        transaction.commit();
    }
    database.close();
    return path;
}

} // namespace kz::articles200k
