/*
 * Gives one set of five labels and values to a task and its branch. The branch is first read into
 * a list by comparing code prefixes, then its tasks are updated one by one in a transaction that
 * is committed after the last.
 */
#include "coefficient_transfer.h"

#include "platform/db/database.h"

namespace kz {

namespace {

constexpr int kLabelLength = 40;

} // namespace

int taskCodeLevel(const QString &code)
{
    int level = 0;
    for (int start = 0; start + 2 <= code.size(); start += 2) {
        const QString pair = code.mid(start, 2);
        bool ok = false;
        // Pairs are read as hexadecimal, so "0A" counts; a pair that is not hexadecimal converts
        // to 0 and ends the count as "00" does.
        if (pair.compare(QLatin1String("FF"), Qt::CaseInsensitive) != 0 && pair.toInt(&ok, 16) == 0)
            break;
        ++level;
    }
    return level;
}

std::vector<BranchTask> TransferCoeffsToBranch(db::Workspace &workspace, db::Database &database, const QString &code,
                                               BillCoefficients coefficients,
                                               const std::function<void(const BranchTask &)> &beforeTask)
{
    const QString head = code.left(2 * taskCodeLevel(code));
    std::vector<BranchTask> branch;
    database.readRows(QStringLiteral("SELECT WPRIndex, WPRPosOnScreen FROM WordProc WHERE WPRIndex >= ? "
                                     "ORDER BY WPRIndex"),
                      {code}, [&branch, &head, ended = false](const db::RowValues &row) mutable {
                          const QString task = row.value(0).toString();
                          // The rows come in code order, so the first one outside the branch ends
                          // it for good: from "0101000000000000" the head is "0101", and
                          // "0102000000000000" closes the list.
                          ended = ended || !task.startsWith(head) || task.startsWith(QLatin1String("FF"));
                          if (!ended)
                              branch.push_back({task, row.value(1).toInt()});
                      });
    db::Params values;
    for (int n = 0; n < 5; ++n) {
        QString &label = coefficients.labels[size_t(n)];
        label = label.trimmed().left(kLabelLength);
        // Label and value alternate in the order of the statement's placeholders; the task code
        // must come last.
        values << label << coefficients.values[size_t(n)];
    }
    const QString update = QStringLiteral(
        "UPDATE WordProc SET WPRBordText01 = ?, WPRBordValue01 = ?, WPRBordText02 = ?, WPRBordValue02 = ?, "
        "WPRBordText03 = ?, WPRBordValue03 = ?, WPRBordText04 = ?, WPRBordValue04 = ?, WPRBordText05 = ?, "
        "WPRBordValue05 = ? WHERE WPRIndex = ?");
    db::TransactionGuard transaction(workspace);
    for (const BranchTask &task : branch) {
        if (beforeTask)
            beforeTask(task);
        db::Params row = values;
        row << task.code;
        database.execute(update, row);
    }
    transaction.commit();
    return branch;
}

} // namespace kz
