#pragma once
// The estimate of the recalculation benchmarks: the root, 100 chapters and
// 10,000 tasks; every task 20 lines of supplies (kinds 1 to 6, two of them in
// currency 2) and hours (rates 1 to 3): 200,000 lines. With `suppliers`, the
// lines also name one of 250 suppliers and one of 250 families, and every
// task counts once (internal quantity 1), as the global calculation's
// environment feed reads them.

#include "common/estimatefile/estimate_database.h"
#include "platform/db/database.h"

#include <QFile>
#include <QString>

namespace kz::bench200k {

constexpr int kChapters = 100;
constexpr int kTasksPerChapter = 100;
constexpr int kLinesPerTask = 20;
constexpr int kSuppliers = 250;

inline QString twoHex(int n)
{
    return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
}

inline QString chapterCode(int chapter)
{
    return QStringLiteral("01") + twoHex(chapter + 1) + QStringLiteral("000000000000");
}

inline QString taskCode(int chapter, int task)
{
    return QStringLiteral("01") + twoHex(chapter + 1) + twoHex(task + 1) + QStringLiteral("0000000000");
}

inline void buildEstimate200k(const QString &path, bool suppliers = false)
{
    if (QFile::exists(path))
        return;
    CreateEstimateDatabase(path, true, true, false);
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    db::TransactionGuard guard(workspace);
    int position = 0;
    const QString task = QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, "
                                        "WPRQuantity, WPRDataIsWrong, WPRPRDataFromMinute) VALUES (?, ?, 'T', 'u', 1, 0, 0)");
    const QString line = QStringLiteral(
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity, PricePerUnit, LocalDouble, SupplyKind, "
        "PriceOff, TimePerUnit, TimeKind, FreeField, Supplier, Familly) VALUES (?, ?, 'Ligne', ?, ?, ?, ?, ?, ?, ?, '', ?, ?)");
    int lineCount = 0;
    database.execute(task, {QStringLiteral("0100000000000000"), position++});
    for (int chapter = 0; chapter < kChapters; ++chapter) {
        database.execute(task, {chapterCode(chapter), position++});
        for (int t = 0; t < kTasksPerChapter; ++t) {
            const QString code = taskCode(chapter, t);
            database.execute(task, {code, position++});
            database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Unit) VALUES (?, 0, 'RECALC!')"),
                             {code});
            for (int l = 1; l <= kLinesPerTask; ++l) {
                const int kind = l % 6 + 1;
                ++lineCount;
                const QString supplier = suppliers ? QStringLiteral("FOURNISSEUR %1").arg(lineCount * 7 % kSuppliers)
                                                   : QString();
                const QString family = suppliers ? QStringLiteral("Famille %1").arg(lineCount * 13 % kSuppliers)
                                                 : QString();
                database.execute(line, {code, l, double(l % 7) + 0.5, 12.345 + l, l % 4 == 0 ? 2 : 0, kind,
                                        l % 5 == 0 ? 10.0 : 0.0, l % 3 == 0 ? 0.75 : 0.0, l % 3 + 1, supplier,
                                        family});
            }
        }
    }
    if (suppliers)
        database.execute(QStringLiteral("UPDATE WordProc SET WPRInternalQuantity = 1"));
    guard.commit();
}

} // namespace kz::bench200k
