#pragma once
// The selling prices of a group database put on the groups inserted from it:
// the head line of each group gets the group's selling price times a
// coefficient as its forced unit price (FreeDouble2), and its component
// lines are marked as carried by the head; the removal clears those forced
// prices again. No widget here: the window lives in estimatewindow/.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kz {

namespace db {
class Database;
}

// The coefficient typed by the user: a number from 0.05 to 5, 0 counting as
// 1 ("," and "." both read as the decimal separator). Nothing for any other
// text.
std::optional<double> groupPriceCoefficient(const QString &typed);

// The path of the group database a designation names ("03 - Groupes.GRP"):
// the database folder of its two-digit number followed by its file name.
// Nothing when the number names no folder, or the file part is not a plain
// file name inside that folder; `refusal` then tells why (empty when the
// designation is blank).
std::optional<QString> groupDatabasePath(const QString &designation, QString &refusal);

// The groups' selling prices by reference, read from a group database
// opened read-only.
class GroupPriceSource
{
public:
    virtual ~GroupPriceSource() = default;
    // The selling price of the group whose reference is `reference`; nothing
    // when no group has it. Engine errors reach the caller as db::Error.
    virtual std::optional<double> priceOf(const QString &reference) = 0;
};

// The prices of a group database file, opened read-only for the run. open()
// is false when the file cannot be opened or is no group database (a table
// Groups with its reference index and selling prices).
class GroupDatabasePrices : public GroupPriceSource
{
public:
    GroupDatabasePrices();
    ~GroupDatabasePrices() override;
    bool open(const QString &path);
    void close();
    std::optional<double> priceOf(const QString &reference) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The questions of a run; each is answered Yes (true) or No (false): a No
// stops the whole run.
enum class GroupPriceQuestion {
    BlankReference,    // the head line has no reference (Yes: go on with it)
    NotAGroupHead,     // the line of that database is no group head (Yes: pass it over)
    UnknownReference,  // no group of the database has its reference (Yes: pass it over)
    ZeroPrice,         // the group's price times the coefficient is 0 (Yes: pass it over)
};

struct GroupPriceRunHost
{
    // `line` is the line number, `taskPath` the task's tree path.
    std::function<bool(GroupPriceQuestion, int line, const QString &taskPath, const QString &reference)> ask;
    // The task being handled (its tree path), before its lines are read.
    std::function<void(const QString &taskPath)> showTask;
    // The number of lines written so far.
    std::function<void(int written)> showCount;
    // The tree path of the task at a screen position.
    std::function<QString(int position)> pathOf;
};

struct GroupPriceRunResult
{
    int written = 0;
    bool stopped = false; // a No stopped the run
};

// Walks every task without sub-tasks in screen order (never the total line)
// and, on its lines whose DatabaseSource is `designation` (case and blanks
// aside), writes the forced unit price: with `prices` the group's price times
// `coefficient`, rounded to 2 decimals, on each group head, and -1 on the
// following "G" lines of a written group that have a quantity; without
// `prices` (the removal) 0 on those lines and on the "G" lines after them.
// Engine errors reach the caller as db::Error, with the line being handled
// in `line`; what was written before stays (the caller's undo point takes
// the run back).
GroupPriceRunResult runGroupPrices(db::Database &estimate, const QString &designation, GroupPriceSource *prices,
                                   double coefficient, const GroupPriceRunHost &host, int &line);

} // namespace kz
