#pragma once
// The cost decomposition of a task, a chapter or a range of minute lines:
// supplies summed by supply kind (with the forced selling amounts beside),
// labour and hours by hours kind, and the sums of the user-added numeric
// columns the minute shows. A chapter (or the estimate's root) adds up every
// leaf of its branch weighted by its quantity relative to the chapter, so the
// recap reads as one unit of the chapter. Reads the estimate only; engine
// errors reach the caller as db::Error.

#include "estimating/recalc/estimate_rates.h"

#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace kz {

namespace db {
class Database;
}

// The value a user-added field holds on a line that has no usable value for it.
inline constexpr double kNoAddedValue = -0.000123456789;
inline constexpr int kRecapAddedFields = 60;

struct RecapRequest
{
    QString task;              // 16-character code of the task, chapter or root
    // Line-range mode (the minute view): lines firstLine..lastLine of the task,
    // 0 meaning from the first line or to the last one.
    bool lineRange = false;
    int firstLine = 0, lastLine = 0;
    int EnvirWord = 0, ThirdEnvirWord = 0;
    // The user-added fields (ordinals 36..95) the minute grid shows.
    std::vector<int> addedFields;
};

struct RecapSums
{
    bool hasSubTasks = false;
    bool byTotal = false;       // a leaf priced by its total
    QString quantityText;       // the leaf's quantity as stored
    int position = 0;           // WPRPosOnScreen of the task
    QString label;
    std::array<double, 100> supply{}, forced{}, hours{}, labour{};
    std::array<double, kRecapAddedFields> added{};
    std::array<bool, kRecapAddedFields> addedMarked{};

    double supplyTotal() const;
    double forcedTotal() const;
    double labourTotal() const;
    double hoursTotal() const;
    double grandTotal() const { return supplyTotal() + labourTotal(); }
};

// A task as the per-sub-task recaps list it.
struct RecapTask
{
    QString code;
    int position = 0;
    QString label;
};

// The direct sub-tasks of task `code` in code order: the codes that begin
// with its head (up to its last pair that is not "00") and carry one pair
// more.
std::vector<RecapTask> directSubTasks(db::Database &database, const QString &code);

// `onTask` is told the label of each task as it is summed (the progress panel).
RecapSums buildRecap(db::Database &database, const RecapRequest &request, const EstimateRates &rates,
                     const std::function<void(const QString &)> &onTask = {});

} // namespace kz
