#pragma once
// What the parts of the minute cell commit share (cell_commit.cpp,
// head_lines.cpp, quantity_commit.cpp, kind_column_commit.cpp): the commit
// in progress and its small steps. Private to the minute folder.
//
// The commit works on the line named by MinuteState's EditTaskCode and
// EditLineNumber, shown on MinuteCursor's EditRow; a step that works on
// another line (a sub-line, a member of a group) moves those three and puts
// them back before it returns (LineFocus).

#include "cell_commit.h"
#include "minute_cursor.h"
#include "minute_grid.h"
#include "minute_state.h"

#include "platform/db/recordset.h"

#include <QString>

namespace kz {

namespace sheet {
class Workbook;
}

struct CellCommit
{
    CellCommit(EstimateContext &estimate, QString &text);

    EstimateContext &estimate;
    QString &text;                 // the entry; what the cell shows at the end
    MinuteState &state;
    MinuteCursor &cursor;
    MinuteGridState &grid;
    sheet::Workbook &book;
    int field = 0;                 // what the edited column shows (EditedField)
    MinuteCommitOutcome outcome;
    // Rows whose look is applied again at the end (from the edited row).
    int lastRedrawnRow = 0;

    int row() const { return cursor.EditRow; }
    int line() const { return state.EditLineNumber; }
    bool inViewN() const;
    bool kindsAsColumns() const { return grid.ThereAreRowInColsShown != 0; }
    // The row kind letter of `row` ("C" head line, "H" sub-line) while kinds are shown as columns.
    QString rowKind(int row) const;
    bool onHeadLine() const { return kindsAsColumns() && !inViewN() && rowKind(row()) == QLatin1String("C"); }
    // The cell's former entry comes back.
    void refuse() { text = cursor.EditOldText; }
    // The text of field `field` in row `row` of the grid ("" when the field is not shown).
    QString cellText(int row, int field) const;
    double cellNumber(int row, int field) const;
};

// Moves the commit onto another line and row, and back when it ends.
class LineFocus
{
public:
    LineFocus(CellCommit &commit, int line, int row);
    ~LineFocus();
    LineFocus(const LineFocus &) = delete;
    LineFocus &operator=(const LineFocus &) = delete;

private:
    CellCommit &m_commit;
    int m_line, m_row;
};

// Line `line` of the commit's task, all its fields (at its end when there is none).
db::Recordset lineRecord(CellCommit &commit, int line);
// Writes `text` into field `field` of the commit's line (WriteMinuteFieldFromText).
void writeLineField(CellCommit &commit, int field, QString text);
// Computes the commit's line after its field `field` changed
// (ComputeMinuteLine); false when it could not and the line was put back.
bool computeLine(CellCommit &commit, int field);
// The commit's line read into the snapshot (ReadMinuteLineValues).
void snapshotLine(CellCommit &commit);
// `value` as the user reads it: no trailing zeros, the local decimal separator.
QString localNumberText(double value);
// The value of a text ParseTypedNumber gave back.
double valueOfLocalText(const QString &text);
// The number of decimals of minute quantities (GetNbDecRoundedQtyInMinutes).
int quantityDecimals(EstimateContext &estimate);
// SharedRoundedMinute of the estimate.
int sharedRoundedMinute(EstimateContext &estimate);
// FreeField of the commit's line, ten characters (Null: blanks).
QString lineFreeField(CellCommit &commit);

/* Branches of the commit */
// The quantity (field 4) with its group scopes; false when the commit ends
// there (the closing steps do not run).
bool commitQuantity(CellCommit &commit);
// A cell of a kind group (fields 1001 to 1199).
void commitKindColumn(CellCommit &commit);

/* Head lines and their sub-lines (kinds shown as columns) */
// The head row's text of field `field` goes to its sub-lines.
void copyTextToSubLines(CellCommit &commit, int field);
// The head line's quantity goes to its sub-lines, which are computed.
void copyQuantityToSubLines(CellCommit &commit);
// The head line's forced price (its stored text `stored`) rules its sub-lines.
void forcedPriceOfHeadLine(CellCommit &commit, const QString &stored);
// The rows of the sub-lines under the commit's row (the "H" rows below it).
int subLineCount(const CellCommit &commit, int limit = 1001);

} // namespace kz
