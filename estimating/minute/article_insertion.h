#pragma once
// Articles transferred from a price database browser go into a task's
// minute: MinuteInsertArticles reads the transfer buffer and writes one line
// per article
// - at the cursor's line of the open minute, the current line and the
//   following ones moving down;
// - or in place of the selected lines (the cursor's line when no whole lines
//   are selected), the quantities of the replaced lines kept when the user
//   agrees;
// - or, for a drop on a task row of the quotation sheet, at the end of that
//   task's minute, which stays closed.
// The caller has set the undo point before (CommitAndBeginTrans), so one
// undo takes every line out again (the replaced ones come back); the lines
// are written inside a savepoint of their own, so a failure leaves the
// minute as it was and says why.

#include "estimating/minutecolumns/line_attachments.h"

#include <QByteArray>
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
    bool ReplaceTheCurrentSelection = false; // the selected lines give way to the articles
    // The articles go at the end of the minute of the task TaskCurrentlyOpen
    // names, without the minute grid (a drop on a task row).
    bool InsertingFromBOQ = false;
    // The buffer holds group records: line 0 fixed-width (quantity, folder,
    // file, description), each line naming its own database.
    bool GroupInserting = false;
    // The buffer comes from a virtual database: each line takes the source
    // designation of its record (line 16) instead of FileOfBase.
    bool ThatWasAVDB = false;
    // The caller recalculates the open task's lines right after the
    // insertion when it leaves MinuteInErrorCalc set: the lines may go in
    // with the totals that calculation gives them.
    bool RecalculatedAfter = false;
};

// Inserts the buffer's articles. True when the lines went in (an empty
// buffer included); the minute's totals are then marked for recalculation
// (MinuteInErrorCalc) when a quantity is not 0 or lines were replaced.
bool MinuteInsertArticles(EstimateContext &estimate, MinuteEditGrid &grid, const ArticleInsertion &insertion);

// The bit of the estimate's option "NewData_Options" by which the lines a
// group database gives are marked as print groups.
constexpr int kMarkGroupLines = 0x10;

// The FreeField of a new line of a group record, from its family (record
// line 2) and extended data (line 20): the print group (character 3: "F"
// the group's own line, "G" its lines, when `newDataOptions` marks them),
// the configuration block (character 4, by `lockTheConfig` 0..3 as the
// insertion was asked; an article of a locked database "W") and a group's
// line in bold (character 6 "X").
QString GroupLineFreeField(const QString &family, const QString &extended, int newDataOptions, int lockTheConfig);

// Stores `bytes` as the attachment of kind `kind` of the line `line` of
// `task`; a sheet that `feeds` its line is marked to be recomputed. Empty
// when stored, else why not.
QString StoreAttachmentOnLine(EstimateContext &estimate, const QString &task, int line, AttachmentKind kind,
                              const QByteArray &bytes, bool feeds);

} // namespace kz
