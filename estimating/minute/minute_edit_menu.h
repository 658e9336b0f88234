#pragma once
// The minute's Edit menu (view M): one command, MMnuEditItem_Click, that
// takes an item number and works on the lines of the open task: cut, copy
// and paste of whole lines through the copy buffer (line_clipboard.h),
// the glossary (glossary_store.h: selected lines stored as a numbered entry,
// an entry inserted at the cursor's line), insertion and deletion of lines
// (line_insertion.h), the copy of the current cell down the following
// lines, print groups, and find.
//
// Every item runs inside one undo point that its caller made before
// (CommitAndBeginTrans with the item's caption, editItemUndoMessage; the
// glossary makes its own, captioned by what the user does), so one undo
// takes the whole command back. Every window is disabled while an item
// runs. The grid on screen is reached through MinuteEditGrid, which the
// minute panel of the window implements.

#include "platform/sheetview/sheet_printer.h"

#include <QString>

#include <optional>

namespace kz {

class EstimateContext;
struct RecapRange;
namespace sheet {
struct Area;
class Workbook;
}

// What the minute's menus need of the minute grid on screen.
class MinuteEditGrid
{
public:
    virtual ~MinuteEditGrid() = default;
    virtual sheet::Area selection() const = 0;
    virtual int activeRow() const = 0;
    virtual int activeColumn() const = 0;
    // Ends the cell edit in progress, if any.
    virtual void endCellEdit() = 0;
    // The task of the cursor's line becomes the open task when it is not.
    virtual void openTaskOfCursor() = 0;
    // ReloadMinuteGridAtTask: the grid is bound again and the cursor put on
    // (row, column); `selection`, when given, is selected again.
    virtual void reloadAt(int row, int column, const sheet::Area *selection) = 0;
    // FindTextInMinute: asks the text and the options of a search (LineFindState).
    // False when the user cancelled.
    virtual bool askTextToFind() = 0;
    // TroubleShootings: asks which checks the search for anomalies applies
    // (LineCheckOptions). False when the user cancelled.
    virtual bool askLineChecks() = 0;
    // Puts the cursor on line `line` of task `task` in grid column `column`
    // (the current one when 0), showing that task's minute when needed.
    virtual void showLine(const QString &task, int line, int column) = 0;
    // Glossary: the entry number the user chose, to store the selected
    // lines under (`store`) or to insert; 0 when he chose no entry, nothing
    // when he cancelled.
    virtual std::optional<int> askGlossaryEntry(bool store) = 0;
    // The caption of the estimate window.
    virtual QString windowCaption() const = 0;
    // The file of the estimate as the user knows it (its archive when it has
    // one); empty for an estimate not saved yet.
    virtual QString estimateFilePath() const = 0;
    // PortraitLanscape: "P" or "L" as the user chose, `preset` chosen at
    // first; empty when he cancelled.
    virtual QString askOrientation(const QString &preset) = 0;
    // Prints `sheet` of `book` with its page set-up and the job's `options`
    // through the print dialog (nothing printed when the user cancels it).
    virtual void printSheet(const sheet::Workbook &book, int sheet, const sheet::PrintOptions &options) = 0;
    // Whether the grid shows a selling-price column.
    virtual bool sellingPricesShown() const = 0;
    // StatMeUp: the estimate's statistics window for the lines handed over.
    virtual void showStatistics(const RecapRange &range) = 0;
    virtual void beep() = 0;
    // ReportData: the fields of the cursor's line carried to its like lines
    // over the whole estimate, as the user chooses them (modal).
    virtual void carryLineToLikeLines() = 0;
    // ModifAutomatique: the modification request dialog, preset with the
    // request `request` on the task `taskCode` (shown as the open task),
    // then the window following what the request changed (modal).
    virtual void modifyAutomatically(const QString &request, const QString &taskCode) = 0;
};

// The items of the menu.
namespace MinuteEditItem {
enum : int {
    Cut = 3, Copy = 4, Paste = 5, InsertBefore = 7, Delete = 8, CopyDown = 9, Glossary = 11, GroupForPrinting = 13,
    SeparateForPrinting = 14, Find = 19, CopyButton = 22, PasteButton = 23, CutButton = 24, InsertAfter = 70,
};
}

// A tool of the command bar in view M and the item it runs.
struct MinuteEditTool
{
    const char *tool;
    int item;
    int undoMessage; // the undo point's caption; 0: the pending changes are only committed
};
extern const MinuteEditTool kMinuteEditTools[12];

void MMnuEditItem_Click(EstimateContext &estimate, MinuteEditGrid &grid, int item);

// OnAconfig for lines `first` to `last` of the open task: 1 whole
// configuration blocks, 0 no block, -1 the lines cut a block or start on a
// further line of one, -2 the single first line of a block.
int OnAconfig(EstimateContext &estimate, MinuteEditGrid &grid, int first, int last);

// The lines a data command of the minute works on: the selected whole rows,
// or the cursor's line; nothing (the user told) when the cursor stands on a
// task's line 0 or on no line. The cursor's task is opened first.
//
// `markKindGroups`, for the commands that write lines into price databases:
// while kinds are shown as columns, the rows of a kind group describe one
// article in several kinds and would be taken for one article. A selection
// ending on a group's head row then grows over the group's folded rows, and
// the rows of every group selected are given "RECORD 001", "RECORD 002"...
// in their user field (grid and record), so that each becomes an article of
// its own. The selection as the user made it is kept, to be put back.
struct MinuteCommandRange
{
    int row = 0, column = 0;        // the cursor, to come back to
    sheet::Area selection;          // the selection as the command found it
    bool wholeRows = false;         // whole rows were selected
    int first = 0, last = 0;        // the lines, in order
    QString task;                   // the open task's code
    std::optional<sheet::Area> userSelection; // kept by the marking of kind groups
    // The selection the grid takes back after the command.
    const sheet::Area *selectionToRestore() const
    {
        return userSelection ? &*userSelection : first != last ? &selection : nullptr;
    }
};
std::optional<MinuteCommandRange> minuteCommandRange(EstimateContext &estimate, MinuteEditGrid &grid,
                                                     bool markKindGroups = false);

// How many lines of `range` there are, have at least one of the five keys,
// and have a key and name their source database.
struct MinuteLineKeys
{
    int lines = 0, withKey = 0, withKeyAndSource = 0;
};
MinuteLineKeys countLineKeys(EstimateContext &estimate, const MinuteCommandRange &range);

} // namespace kz
