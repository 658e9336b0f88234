#pragma once
// The five alternate quantity sets of the tasks: a set made the tasks'
// quantities, or the quantities kept as a set, every task or none.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace kz {

namespace db {
class Database;
class Workspace;
} // namespace db

// A task as written: its screen position and the quantity it received.
struct AlternateWrite
{
    QString code;
    int position = 0;
    double quantity = 0;
};

// Gives every task in screen order the quantity `alternateOf` tells for its
// position (an option task 0; a task without quantity is left alone; a
// missing option mark becomes 0), in one transaction of `workspace`.
// `beforeTask` is called before each task is written. Any failure rolls
// every write back and reaches the caller as db::Error.
std::vector<AlternateWrite> applyAlternateSet(db::Workspace &workspace, db::Database &database,
                                              const std::function<double(int position)> &alternateOf,
                                              const std::function<void(const AlternateWrite &)> &beforeTask = {});

// Keeps every task's quantity (0 for none) in its alternate field `set`
// (1..5), in one transaction, as applyAlternateSet does.
std::vector<AlternateWrite> keepAlternateSet(db::Workspace &workspace, db::Database &database, int set,
                                             const std::function<void(const AlternateWrite &)> &beforeTask = {});

} // namespace kz
