#pragma once
// Writing a workbook to a file, the one way every subsystem does it, and the
// read-back check behind it. In the main program a written file is read back
// into the scratch buffer workbook before it counts as written; the other
// programs of the suite take the write's word for it.
//
// The buffer workbooks (F1BookBuffer 0 and 1 of the main window) are scratch
// areas shared by the whole program: cleared before and after each use.

#include <QString>

namespace kz::sheet {
class Workbook;
}

namespace kz {

// A workbook as the routines see it: the workbook and the name and index of
// the control that shows it ("F1BookBuffer" 1 is the buffer itself; element 1
// of an estimate window's controls is its environment workbook).
struct WorkbookControl
{
    sheet::Workbook &workbook;
    QString controlName;
    int controlIndex = 0;
};

// The scratch buffer workbooks of the main program (element 0 or 1).
sheet::Workbook &bufferWorkbook(int element);

// Whether this program checks written workbooks by reading them back (the
// main program does; companions do not).
void setWorkbookReadBack(bool on);

// True when the file at `path` reads into the buffer workbook (always true
// for controls the check does not apply to).
bool WorkbookFileReadable(const WorkbookControl &control, const QString &path);
// Writes the workbook into `path` in `fileType` (12 own format, 11 and 4 Excel,
// 6 CSV), replacing the file only once the new one is complete (a failure
// leaves the old file as it was). True on FAILURE, as callers test it; shows nothing.
bool SaveWorkbookFile(const WorkbookControl &control, const QString &path, int fileType);

} // namespace kz
