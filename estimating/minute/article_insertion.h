#pragma once
// Articles transferred from a price database browser go into the open
// task's minute: MinuteInsertArticles reads the transfer buffer and writes
// one line per article at the cursor's line, the current line and the
// following ones moving down. The caller has set the undo point before
// (CommitAndBeginTrans), so one undo takes every line out again; the lines
// are written inside a savepoint of their own, so a failure leaves the
// minute as it was and says why.

#include <QString>

namespace kz {

class EstimateContext;
class MinuteEditGrid;

struct ArticleInsertion
{
    bool ImportWithNoPriceOff = false; // the discount folded into the unit price
    QString FileOfBase;                // the database's designation, the lines' source
    QString FileHandlingData;          // the buffer's path
    int LockTheConfig = 0;             // 3: lines taken from a locked database
};

// Inserts the buffer's articles at the cursor's line. True when the lines
// went in (an empty buffer included); the open minute's totals are then
// marked for recalculation when a quantity is not 0.
bool MinuteInsertArticles(EstimateContext &estimate, MinuteEditGrid &grid, const ArticleInsertion &insertion);

} // namespace kz
