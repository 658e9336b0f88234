#include "alternate_quantities.h"

#include "platform/db/database.h"

namespace kz {

namespace {

struct TaskQuantity
{
    QString code;
    int position = 0;
    std::optional<double> quantity;
    bool option = false;
};

std::vector<TaskQuantity> tasksInScreenOrder(db::Database &database)
{
    std::vector<TaskQuantity> tasks;
    database.readRows(QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRQuantity, WPRIsAnOption FROM WordProc "
                                     "ORDER BY WPRPosOnScreen"),
                      {}, [&tasks](const db::RowValues &row) {
                          TaskQuantity task{row.value(0).toString(), row.value(1).toInt(), std::nullopt,
                                            row.value(3).toInt() == 1};
                          if (!row.value(2).isNull())
                              task.quantity = row.value(2).toDouble();
                          tasks.push_back(task);
                      });
    return tasks;
}

} // namespace

std::vector<AlternateWrite> applyAlternateSet(db::Workspace &workspace, db::Database &database,
                                              const std::function<double(int position)> &alternateOf,
                                              const std::function<void(const AlternateWrite &)> &beforeTask)
{
    std::vector<AlternateWrite> writes;
    for (const TaskQuantity &task : tasksInScreenOrder(database)) {
        if (task.quantity)
            writes.push_back({task.code, task.position, task.option ? 0.0 : alternateOf(task.position)});
    }
    const QString update = QStringLiteral("UPDATE WordProc SET WPRQuantity = ?, "
                                          "WPRIsAnOption = COALESCE(WPRIsAnOption, 0) WHERE WPRIndex = ?");
    db::TransactionGuard transaction(workspace);
    for (const AlternateWrite &write : writes) {
        if (beforeTask)
            beforeTask(write);
        database.execute(update, {write.quantity, write.code});
    }
    transaction.commit();
    return writes;
}

std::vector<AlternateWrite> keepAlternateSet(db::Workspace &workspace, db::Database &database, int set,
                                             const std::function<void(const AlternateWrite &)> &beforeTask)
{
    std::vector<AlternateWrite> writes;
    for (const TaskQuantity &task : tasksInScreenOrder(database))
        writes.push_back({task.code, task.position, task.quantity.value_or(0)});
    const QString update = QStringLiteral("UPDATE WordProc SET TheAlternateQty%1 = ? WHERE WPRIndex = ?").arg(set);
    db::TransactionGuard transaction(workspace);
    for (const AlternateWrite &write : writes) {
        if (beforeTask)
            beforeTask(write);
        database.execute(update, {write.quantity, write.code});
    }
    transaction.commit();
    return writes;
}

} // namespace kz
