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
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return x >> 33;
    }
};

// Creates folder + fileName (folder ends with "/") with its 200,000 articles; its path.
inline QString buildArticles200k(const QString &folder, const QString &fileName)
{
    bool failed = false;
    ArticleDatabaseKind kind;
    kind.withHeader = true;
    CreateArticleDatabase(folder, fileName, failed, true, kind);
    const QString path = folder + fileName;
    static const char *kW1[] = {"Plaque", "Cloison", "Tube", "Raccord", "Robinet", "Câble", "Gaine",
                                "Parpaing", "Brique", "Enduit", "Peinture", "Carrelage", "Dalle", "Poutre",
                                "Panneau", "Vis", "Cheville", "Joint", "Mortier", "Isolant"};
    static const char *kW2[] = {"plâtre", "cuivre", "PVC", "acier", "béton", "bois", "laine", "chêne", "zinc", "aluminium"};
    static const char *kUnits[] = {"u", "m", "m2", "m3", "kg", "h", "ens", "l"};
    const QString F = QStringLiteral("ABCDEFGHIJKLMNOPQRST"), D = QStringLiteral("0123456789"),
                  L = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");
    Generator g;
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    {
        db::TransactionGuard transaction(workspace);
        db::Recordset table = database.openTable(QStringLiteral("Articles"));
        const double day = db::dateSerial(QDate(2026, 1, 1));
        for (int n = 0; n < 200000; ++n) {
            QString family = F[int(g.draw() % 20)];
            family += D[int(g.draw() % 10)];
            family += L[int(g.draw() % 25)];
            const int supplier = int(g.draw() % 250 + 1);
            const QString w1 = QString::fromUtf8(kW1[g.draw() % 20]);
            const QString w2 = QString::fromUtf8(kW2[g.draw() % 10]);
            const QString description = w1 + QLatin1Char(' ') + w2 + QLatin1Char(' ')
                                        + QString::number(g.draw() % 400 + 10) + QStringLiteral(" mm");
            table.addNew();
            table.setValue(0, description);
            table.setValue(1, QStringLiteral("%1-%2").arg(supplier, 3, 10, QLatin1Char('0')).arg(n, 6, 10, QLatin1Char('0')));
            table.setValue(2, family);
            table.setValue(3, QString());
            table.setValue(4, QStringLiteral("FOUR%1").arg(supplier, 3, 10, QLatin1Char('0')));
            table.setValue(5, QString::fromLatin1(kUnits[g.draw() % 8]));
            table.setValue(10, double(g.draw() % 99999 + 1) / 100);
            table.setValue(11, double(g.draw() % 4 * 5));
            table.setValue(8, double(g.draw() % 500) / 100);
            table.setValue(9, qint64(1));
            table.setValue(7, qint64(g.draw() % 9 + 1));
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
