#pragma once
// The structure of the environment's sheets as a user changes it in view E:
// cells, rows and columns inserted and deleted, page breaks, charts and form
// controls. Only the sheets whose layout is the user's take them: the
// build-up sheet, the totals sheet outside its fixed block (A1:H11) and the
// list sheets. Each routine says what the user is to be told: a message of
// the table, or a text, or nothing.

#include "platform/sheet/page_setup.h"

#include <QString>

namespace kz {

namespace sheet {
class Workbook;
}

struct StructureOutcome
{
    int message = 0;      // a message of the table to show; 0 none
    int title = 0;        // its title's message; 0 none
    QString text;         // or a text to show
    bool changed = false; // the workbook changed
    bool information = false; // shown as an information rather than a warning
};

// Whether the user may change the structure of sheet `sheetNumber`.
bool isUserLayoutSheet(int sheetNumber);

// EInsertMnu_Click: cells inserted at `selection`; whole columns or rows
// when the selection covers them, else cells shifted down (more rows than
// columns) or right (more columns than rows). An insertion that would push
// filled cells off the sheet is refused; the inserted cells are the user's.
StructureOutcome InsertEnvironmentCells(sheet::Workbook &book, int sheetNumber, const sheet::Area &selection);
// EKillMnu_Click: the cells of `selection` deleted, the others shifted up or
// left in the same way.
StructureOutcome DeleteEnvironmentCells(sheet::Workbook &book, int sheetNumber, const sheet::Area &selection);
// EInsertPB / ERemovePB: a page break added or removed before the one whole
// row or column selected.
StructureOutcome SetEnvironmentPageBreak(sheet::Workbook &book, int sheetNumber, const sheet::Area &selection,
                                         bool add);
// InsertANewChart: kind 0 a chart of the selection, 1 a check box, 2 a list
// box, anchored at the selection's first cell; `objectId` receives the new
// object's id.
StructureOutcome InsertEnvironmentObject(sheet::Workbook &book, int sheetNumber, const sheet::Area &selection,
                                         int kind, int &objectId);

} // namespace kz
