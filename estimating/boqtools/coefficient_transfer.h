#pragma once
// The five bill coefficients given to a whole branch of the task tree: the
// chosen task and every task whose code begins with its pairs receive the
// five labels and values, all of them or none.

#include "estimating/quotation/bill_coefficients.h"

#include <QString>
#include <functional>
#include <vector>

namespace kz {

namespace db {
class Database;
class Workspace;
} // namespace db

// The level of a task code: its pairs counted from the first up to the
// first pair of value 0 ("FF" counts as a pair). "0102000000000000" is 2.
int taskCodeLevel(const QString &code);

struct BranchTask
{
    QString code;
    int position = 0;
};

// Writes `coefficients` (labels trimmed and cut to 40 characters) into task
// `code` and every task of its branch, in code order up to the first code
// beginning "FF", in one transaction of `workspace`. `beforeTask` is called
// before each task is written. Any failure rolls every write back and
// reaches the caller as db::Error; the tasks written are returned.
std::vector<BranchTask> TransferCoeffsToBranch(db::Workspace &workspace, db::Database &database, const QString &code,
                                               BillCoefficients coefficients,
                                               const std::function<void(const BranchTask &)> &beforeTask = {});

} // namespace kz
