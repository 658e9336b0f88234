#pragma once
// A group on its way into an estimate: its lines, sub-groups expanded with
// their quantities multiplied, each line's article read afresh from its
// article database (opened read-only) and priced as the article transfer
// prices it (price sheet, supplier discounts), written as the group records
// of the transfer buffer (the one writer of estimating/articles) for the
// minute's insertion. No window here: the continue-question comes back to
// the browser through the callback, refusals through the answer.

#include "common/pricedb/article_pricing.h"
#include "common/pricedb/transfer_buffer.h"
#include "common/pricedb/group_database.h"
#include "common/pricedb/intelligroup.h"

#include <array>
#include <functional>

namespace kz {

// What a transfer tells while it runs: the sub-group it expands, each line
// as it asks for its article and what was found, the step or problem it is
// at. The group browser shows it on its progress panel.
class GroupTransferProgress
{
public:
    virtual ~GroupTransferProgress() = default;
    // A sub-group line being expanded: its file, folder slot, name and
    // reference, and its row among the group's lines.
    virtual void expanding(const QString &file, int slot, const QString &name, const QString &reference, int row) = 0;
    // A line: its number among those expected, and what it asks for (the
    // database file, its folder, description, reference, family, supplier,
    // user field).
    virtual void line(int number, int expected, const std::array<QString, 7> &asked) = 0;
    // The article found: description, reference, family, supplier, user
    // field, net unit price, hours, currency, kind of work.
    virtual void found(const std::array<QString, 9> &values) = 0;
    // The current step, or a problem (shown in red).
    virtual void status(const QString &text, bool problem) = 0;
};

struct GroupTransferRequest
{
    QString databasePath; // the group database
    int folderSlot = 1;   // its database folder
    GroupRow group;
    double quantity = 1;  // of the group
    // Price sheets, the estimate's discount context, and whether the
    // articles' texts and sheets go with their lines.
    TransferPricing pricing;
    // An IntelliGroup: its computed lines and header in place of the stored ones.
    const IntelliGroupSheet *intelligent = nullptr;
    // A sub-group line stays as the heading of its lines (the estimate's
    // option to cut groups of groups), else its lines take its place.
    bool subGroupHeadings = true;
    // The group's own line (its head records) goes before its lines; the
    // estimate's option "group header" off leaves it out.
    bool headRecords = true;
    // The estimate's options for new data: 0x40 forced selling prices of the
    // articles (-1 without), 0x20 no forced price but the group's own.
    qint32 newDataOptions = 0;
    // The keys a line's article is looked up by: description, reference,
    // family, supplier, user field (a dated database: the reference alone).
    std::array<bool, 5> matchKeys = {true, true, true, true, true};
    // Asked when an ordinary group gives no line to insert (none, or a single
    // line without description, reference, family, supplier and user field):
    // true inserts every row it has, false inserts nothing (the answer's
    // `declined`). Not asked by the group check, which takes every row.
    std::function<bool()> insertWithoutLines;
    // The estimate's variables, defined in the sheets of sub-groups that
    // compute their lines from a column their IntelliGroup hands down.
    EstimateVariablePairs variables;
    // Told of the run's progress (none: nobody watches).
    GroupTransferProgress *progress = nullptr;
};

// The answer of a transfer.
struct GroupTransferResult
{
    bool ok = false;
    int refusal = 0;      // the message number of a refused group (0: none)
    QString refusalText;  // the whole text to show
    int linesWithoutArticle = 0;
    int attachments = 0;  // article texts and sheets written beside the buffer
    bool declined = false; // the user chose not to insert a group without lines
    bool empty = false;    // the group's first line names no database: nothing to insert
};

// The lines a group is expected to insert once expanded: 0 for more than the
// most rows, or for a single line whose keys and user field are all blank.
int groupLinesExpected(const QList<GroupLine> &lines);

// Builds the records: the head record(s) of the group, then one record per
// line (a sub-group line as a heading, then its own lines). `continueAfter`
// is asked once, at the first line met with a problem (database unreadable
// or empty, article not found, price sheet that does not compute, discount
// checks failed); false stops the transfer (ok false, no refusal). A missing
// or unusable discount database stops it with refusal 4122.
// With `problems` (the group check) nothing is asked: every problem met is
// added to it, one text a problem, and the transfer goes on.
GroupTransferResult groupTransferRecords(const GroupTransferRequest &request, QList<TransferRecord> &records,
                                         const std::function<bool(const QString &problem)> &continueAfter,
                                         QStringList *problems = nullptr);

// The most rows a group may give once its sub-groups are expanded.
inline constexpr int kMaxExpandedRows = 5000;

// The head records of a group: its designation in parts of at most 250
// characters (cut at a blank between characters 125 and 250), the last part
// carrying the quantity, database, reference and unit.
QList<TransferRecord> groupHeadRecords(const QString &designation, double quantity, int slot, const QString &file,
                                       const QString &reference, const QString &unit, double sellingPrice = 0);

} // namespace kz
